"""The JUCE release the plug-in is made for is pinned, in three ways. Under another release every
place that uses its internals stops the build with a message of its own. The changed copies of
its files (third_party/juce-*/) differ from the framework's files only by the patches kept beside
them, and every patch still applies: the list of copies is the patches present, each naming the
file it changes in its header. And the files the plug-in relies on without a copy are the ones
it was checked against (third_party/framework-relied-on.sha256).

Run by ctest with ORVIK_SOURCE_DIR, ORVIK_BUILD_DIR (its compile_commands.json gives the real
compile lines) and JUCE_MODULES_DIR."""
import glob
import hashlib
import json
import os
import re
import shlex
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.environ.get("ORVIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD = os.path.abspath(os.environ.get("ORVIK_BUILD_DIR", os.path.join(SOURCE, "build")))
MODULES = os.environ.get("JUCE_MODULES_DIR", "/usr/share/juce/modules")
OVERLAY = os.path.join(BUILD, "framework-overlay")
RELIED_ON = os.path.join(SOURCE, "third_party", "framework-relied-on.sha256")


def copies():
    """(patch, copy, the framework file it changes under the modules folder) for every patch present."""
    found = []
    for patch in sorted(glob.glob(os.path.join(SOURCE, "third_party", "juce-*", "*.patch"))):
        with open(patch, encoding="utf-8") as f:
            changed = next(m.group(1) for m in (re.match(r"\+\+\+ b/(\S+)", line) for line in f) if m)
        found.append((patch, patch[: -len(".patch")], changed))
    return found


def copy_phrase(copy):
    return "%s is a changed copy of JUCE 7.0.5's" % os.path.relpath(copy, SOURCE)


def places():
    """Each compiled file that relies on the release's internals, and the phrases of its messages.
    The modules with changed copies compile from the overlay, where each copy stops the build."""
    found = [
        ("third_party/vst2/entry/KwVst2Entry.cpp", ["KwVst2Entry.cpp is made for JUCE 7.0.5"]),
        ("src/plugin/KwParamBase.cpp", ["KwParamBase.cpp reaches JUCE 7.0.5's AudioProcessorValueTreeState"]),
        ("third_party/vst2/entry/KwQuietMessageLoop.cpp", ["KwQuietMessageLoop.cpp is made for JUCE 7.0.5"]),
        ("third_party/vst2/entry/KwInstanceClose.cpp", ["KwInstanceClose.cpp is made for JUCE 7.0.5"]),
        ("third_party/vst2/entry/KwBecomeMessageThread.cpp", ["KwBecomeMessageThread.cpp is made for JUCE 7.0.5"]),
        ("src/editor/KwWindowManagerAtoms.cpp", ["KwWindowManagerAtoms.cpp renews JUCE 7.0.5's XWindowSystem atoms"]),
    ]
    modules = {}
    for _, copy, changed in copies():
        modules.setdefault(changed.split("/")[0], []).append(copy_phrase(copy))
    for module, phrases in sorted(modules.items()):
        found.append((os.path.join(OVERLAY, module, module + ".cpp"), phrases))
    return found


def modules_of_another_release(root, build_number):
    """A module folder that is the framework's own but for the release's build number: links to
    its files, with a changed copy of the one header that states the release."""
    header = os.path.join("juce_core", "system", "juce_StandardHeader.h")
    keep = {os.path.dirname(os.path.dirname(header)), os.path.dirname(header)}
    for folder, dirs, files in os.walk(MODULES):
        relative = os.path.relpath(folder, MODULES)
        relative = "" if relative == "." else relative
        if relative not in keep and relative != "":
            continue
        os.makedirs(os.path.join(root, relative), exist_ok=True)
        for name in dirs + files:
            path = os.path.join(relative, name)
            if path in keep or path == header:
                continue
            os.symlink(os.path.join(folder, name), os.path.join(root, path))
    with open(os.path.join(MODULES, header), encoding="utf-8", newline="") as f:
        text = f.read()
    faked, count = re.subn(r"(#define JUCE_BUILDNUMBER\s+)\d+", rf"\g<1>{build_number}", text)
    assert count == 1, "the framework states its release elsewhere now"
    with open(os.path.join(root, header), "w", encoding="utf-8", newline="") as f:
        f.write(faked)


def syntax_check_line(source_file, modules):
    """The build's own compile line for the file, checking syntax only, against the given modules."""
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    # The overlay's files are links into the framework's folder: paths are compared as written.
    path = os.path.normpath(os.path.join(SOURCE, source_file))
    entry = next(e for e in entries if os.path.normpath(os.path.join(e["directory"], e["file"])) == path)
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    line, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MT", "-MF"):
            skip = True
        elif arg == "-MD":
            pass
        elif arg == "-I" + MODULES:
            line.append("-I" + modules)
        else:
            line.append(arg)
    return line + ["-fsyntax-only"], entry["directory"]


class AnotherRelease(unittest.TestCase):
    def test_stops_the_build_where_its_internals_are_used(self):
        with tempfile.TemporaryDirectory() as modules:
            modules_of_another_release(modules, 6)
            for source_file, phrases in places():
                with self.subTest(place=os.path.relpath(source_file, SOURCE)):
                    line, directory = syntax_check_line(source_file, modules)
                    result = subprocess.run(line, cwd=directory, capture_output=True, text=True, timeout=300)
                    self.assertNotEqual(result.returncode, 0, "compiled against JUCE 7.0.6")
                    errors = [l for l in result.stderr.splitlines() if "error" in l]
                    self.assertTrue(errors, result.stderr[-2000:])
                    # The place's own message comes first, before anything the other release breaks.
                    self.assertTrue(any(p in errors[0] for p in phrases), result.stderr[-2000:])
                    for phrase in phrases:
                        self.assertTrue(any(phrase in e for e in errors), phrase)


class ChangedCopies(unittest.TestCase):
    def test_there_are_copies(self):
        self.assertTrue(copies(), "no patch found in third_party/juce-*/")

    def test_each_is_the_framework_file_with_its_patch_applied(self):
        for patch, copy, changed in copies():
            with self.subTest(copy=os.path.relpath(copy, SOURCE)), tempfile.TemporaryDirectory() as work:
                # The framework's sources have Windows line ends; the copies and patches do not.
                original = os.path.join(work, "original")
                with open(os.path.join(MODULES, changed), "rb") as f:
                    data = f.read().replace(b"\r\n", b"\n")
                with open(original, "wb") as f:
                    f.write(data)
                patched = os.path.join(work, "patched")
                # No fuzz: a patch that applies only near where it was no longer describes the copy.
                result = subprocess.run(["patch", "--force", "--fuzz=0", "-r", os.devnull, "-o", patched, original, patch],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, "%s no longer applies to %s:\n%s"
                                 % (os.path.basename(patch), changed, result.stdout + result.stderr))
                self.assertNotIn("offset", result.stdout, result.stdout)
                with open(patched, "rb") as f, open(copy, "rb") as g:
                    self.assertEqual(f.read(), g.read(), "%s differs from %s beyond its patch" % (copy, changed))


class ReliedOnFiles(unittest.TestCase):
    def test_are_the_ones_the_plug_in_was_checked_against(self):
        with open(RELIED_ON, encoding="utf-8") as f:
            listed = [line.split() for line in f if line.strip() and not line.startswith("#")]
        self.assertTrue(listed)
        for digest, path in listed:
            with self.subTest(file=path):
                with open(os.path.join(MODULES, path), "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest,
                                     "%s changed: check what relies on it, then write its sum again" % path)


if __name__ == "__main__":
    unittest.main()
