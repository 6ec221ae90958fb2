"""The check of statics destroyed at exit, on small files compiled here by the build's compiler:
each kind of static with a destructor is found and named, and what the exit may keep (the marked
statics, the framework's, those made once and never destroyed, those without a destructor, the
streams' initialiser) is not."""
# SPDX-License-Identifier: GPL-3.0-or-later

import os
import re
import pathlib
import subprocess
import tempfile
import unittest

import check_statics

# The plug-in's sources see the framework's macro; here it is only the mark.
PRELUDE = """#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#define JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE(...)
#define JUCE_END_IGNORE_WARNINGS_GCC_LIKE
struct Worker { Worker(); ~Worker(); int n = 0; };
"""

# (what, its code, the names of the statics the check must report). All are compiled as one file,
# as the plug-in's files hold many functions; @ in a case stands for its number, which keeps the
# names of one case apart from another's.
CASES = [
    ("a namespace-scope object", "static std::string kept@ ('x', 40);\nconst std::string& use@() { return kept@; }",
     {"kept@"}),
    ("an object in a named namespace", "namespace mine { std::vector<int> kept@ (3); }", {"kept@"}),
    ("a function's static", "const std::string& use@ (int n) { static std::string kept@ (size_t (n), 'x'); return kept@; }",
     {"kept@"}),
    ("a function's static of a class of the file's own", "Worker& use@() { static Worker kept@; return kept@; }",
     {"kept@"}),
    ("a static member", "struct Holder@ { static std::map<int, int> kept@; };\nstd::map<int, int> Holder@::kept@;",
     {"kept@"}),
    ("an inline static member", "struct Holder@ { inline static std::string kept@ = std::string (40, 'x'); };\n"
     "std::string& use@() { return Holder@::kept@; }", {"kept@"}),
    ("an array", "static std::string kept@[3];\nstd::string& use@ (int i) { return kept@[i]; }", {"kept@"}),
    ("a function's static array", "std::string& use@ (int i) { static std::string kept@[2]; return kept@[i]; }",
     {"kept@"}),
    ("a thread_local, destroyed at its thread's end",
     "std::string& use@() { thread_local std::string kept@ (40, 'x'); return kept@; }", {"kept@"}),
    ("a static made in an inline function of the file's own",
     "inline Worker& shared@() { static Worker kept@; return kept@; }\nint use@() { return shared@().n; }", {"kept@"}),
    ("a static of a marked one's name in another function, of another type",
     "Worker& keeper@() {\n  JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE (\"-Wexit-time-destructors\")\n"
     "  static Worker threads@;\n  JUCE_END_IGNORE_WARNINGS_GCC_LIKE\n  return threads@; }\n"
     "std::string& other@() { static std::string threads@ (40, 'x'); return threads@; }", {"threads@"}),
    ("a marked static", "Worker& keeper@() {\n  JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE (\"-Wexit-time-destructors\")\n"
     "  static Worker marked@;\n  JUCE_END_IGNORE_WARNINGS_GCC_LIKE\n  return marked@; }", set()),
    ("the framework's static, made in an inline function of its headers",
     "namespace juce { inline std::string& empty@() { static std::string kept@ (40, 'x'); return kept@; } }\n"
     "std::string& use@() { return juce::empty@(); }", set()),
    ("an object made once and never destroyed",
     "std::string& use@() { static auto& kept@ = *new std::string (40, 'x'); return kept@; }", set()),
    ("statics without a destructor", "static std::atomic<int> count@;\nstatic std::mutex lock@;\n"
     "int use@() { std::lock_guard<std::mutex> hold (lock@); return ++count@; }", set()),
    ("the streams' initialiser (GCC 12 registers it in each file that includes <iostream>)",
     "void use@() { std::cout << 1; }", set()),
]

# The plug-in is built optimised; a debug build keeps every value in the frame. GCC 12 registers
# the streams' initialiser in each file that includes <iostream>, GCC 13 and later in none: the
# table is compiled with it and without it.
BUILDS = (("-O3", True), ("-O0", True), ("-O3", False))
STREAMS = "std::cout"


class FindsEachKindOfStatic(unittest.TestCase):
    def test_cases(self):
        compiler = os.environ.get("ORVIK_CXX", "c++")
        with tempfile.TemporaryDirectory() as folder:
            for level, streams in BUILDS:
                cases = [(n, case) for n, case in enumerate(CASES) if streams or STREAMS not in case[1]]
                code = "\n".join(c.replace("@", str(n)) for n, (_, c, _) in cases)
                source = pathlib.Path(folder, f"statics{level}{'-streams' if streams else ''}.cpp")
                source.write_text(("#include <iostream>\n" if streams else "") + PRELUDE + code + "\n")
                obj = source.with_suffix(".o")
                subprocess.run([compiler, "-std=gnu++17", level, "-fPIC", "-fvisibility=hidden",
                                "-fvisibility-inlines-hidden", "-c", str(source), "-o", str(obj)], check=True)
                found = check_statics.findings(str(obj), str(source))
                messages = [check_statics.message(str(source), f) for f in found]
                names = {check_statics.unqualified(f[0]) for f in found if f[0]}
                build = f"{level}{' with <iostream>' if streams else ''}"
                with self.subTest(build=build, what="every static found is a case's, named, with its file"):
                    self.assertTrue(all(re.fullmatch(r"[a-z]+[0-9]+", name) for name in names), messages)
                    self.assertTrue(all(m.startswith(str(source) + ": static ") for m in messages), messages)
                for n, (what, _, expected) in cases:
                    with self.subTest(build=build, what=what):
                        of_case = {name for name in names if re.fullmatch(r"[a-z]+" + str(n), name)}
                        self.assertEqual(of_case, {e.replace("@", str(n)) for e in expected}, messages)


if __name__ == "__main__":
    unittest.main()
