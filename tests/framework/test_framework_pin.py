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
        ("src/widgets/KwWindowTie.cpp", ["KwWindowTie.cpp reaches JUCE 7.0.5's XWindowSystem"]),
        ("third_party/juce-gui-basics/KwXWindowTree.cpp", ["KwXWindowTree.cpp asks through JUCE 7.0.5's loaded Xlib"]),
    ]
    modules = {}
    for _, copy, changed in copies():
        modules.setdefault(changed.split("/")[0], []).append(copy_phrase(copy))
    for module, phrases in sorted(modules.items()):
        found.append((os.path.join(OVERLAY, module, module + ".cpp"), phrases))
    return found


def framework_like(root, changes):
    """A modules folder that is the framework's own but for the given files: links to its files,
    with each path of `changes` written anew (bytes) or left out (None)."""
    parents = {os.path.dirname(path) for path in changes}
    for path in list(parents):
        while path:
            path = os.path.dirname(path)
            parents.add(path)
    for folder, dirs, files in os.walk(MODULES):
        relative = os.path.relpath(folder, MODULES)
        relative = "" if relative == "." else relative
        if relative not in parents:
            continue
        os.makedirs(os.path.join(root, relative), exist_ok=True)
        for name in dirs + files:
            path = os.path.join(relative, name)
            if path not in parents and path not in changes:
                os.symlink(os.path.join(folder, name), os.path.join(root, path))
    for path in sorted(parents):
        os.makedirs(os.path.join(root, path), exist_ok=True)
    for path, data in changes.items():
        if data is not None:
            with open(os.path.join(root, path), "wb") as f:
                f.write(data)


def framework_file(path):
    with open(os.path.join(MODULES, path), "rb") as f:
        return f.read()


RELEASE_HEADER = os.path.join("juce_core", "system", "juce_StandardHeader.h")


def modules_of_another_release(root, build_number):
    """The framework's modules but for the release's build number, in the one header that states it."""
    faked, count = re.subn(rb"(#define JUCE_BUILDNUMBER\s+)\d+", rb"\g<1>%d" % build_number,
                           framework_file(RELEASE_HEADER))
    assert count == 1, "the framework states its release elsewhere now"
    framework_like(root, {RELEASE_HEADER: faked})


def overlay_of_another_release(root, modules):
    """The build's overlay, linked file by file, but for the header that states the release, taken
    from `modules`: a module compiled from the overlay includes its own headers from there, and
    juce_core's own include that one."""
    for folder, _, files in os.walk(OVERLAY):
        relative = os.path.relpath(folder, OVERLAY)
        os.makedirs(os.path.join(root, relative), exist_ok=True)
        for name in files:
            path = os.path.normpath(os.path.join(relative, name))
            target = os.path.join(modules, path) if path == RELEASE_HEADER else os.path.join(folder, name)
            os.symlink(target, os.path.join(root, path))


def lines_put_back(patch, run=3):
    """Runs of `run` lines in a hunk that the patch takes out and puts back, whatever their indent;
    a run of braces and short keywords alone is no sign of it."""
    with open(patch, encoding="utf-8") as f:
        hunks = re.split(r"^@@.*$", f.read(), flags=re.MULTILINE)[1:]
    found = []
    for hunk in hunks:
        def runs(sign):
            found_runs, block = set(), []
            for line in hunk.splitlines() + [" "]:
                if line.startswith(sign):
                    if line[1:].strip():
                        block.append(line[1:].strip())
                    continue
                found_runs |= {tuple(block[i:i + run]) for i in range(len(block) - run + 1)
                               if any(len(l) >= 12 for l in block[i:i + run])}
                block = []
            return found_runs
        found += sorted(runs("-") & runs("+"))
    return found


def compile_commands():
    """(the source's path, its compile line, its folder) for each entry of the build's compile_commands.json."""
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
            yield os.path.normpath(os.path.join(entry["directory"], entry["file"])), args, entry["directory"]


def compile_line(source_file, modules=MODULES):
    """The build's own compile line for the file, against the given modules, without its output and
    dependency files."""
    # The overlay's files are links into the framework's folder: paths are compared as written.
    path = os.path.normpath(os.path.join(SOURCE, source_file))
    _, args, directory = next(c for c in compile_commands() if c[0] == path)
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
        elif arg in ("-I" + MODULES, MODULES):
            line.append(arg.replace(MODULES, modules))
        else:
            line.append(arg)
    return line, directory


def syntax_check_line(source_file, modules):
    line, directory = compile_line(source_file, modules)
    return line + ["-fsyntax-only"], directory


class AnotherRelease(unittest.TestCase):
    def test_stops_the_build_where_its_internals_are_used(self):
        with tempfile.TemporaryDirectory() as modules, tempfile.TemporaryDirectory() as overlay:
            modules_of_another_release(modules, 6)
            overlay_of_another_release(overlay, modules)
            for source_file, phrases in places():
                with self.subTest(place=os.path.relpath(source_file, SOURCE)):
                    line, directory = syntax_check_line(source_file, modules)
                    line = [arg.replace(OVERLAY, overlay) for arg in line]
                    result = subprocess.run(line, cwd=directory, capture_output=True, text=True, timeout=300)
                    self.assertNotEqual(result.returncode, 0, "compiled against JUCE 7.0.6")
                    errors = [l for l in result.stderr.splitlines() if "error" in l]
                    self.assertTrue(errors, result.stderr[-2000:])
                    # The place's own message comes first, before anything the other release breaks.
                    self.assertTrue(any(p in errors[0] for p in phrases), result.stderr[-2000:])
                    for phrase in phrases:
                        self.assertTrue(any(phrase in e for e in errors), phrase)

    def test_every_file_reaching_the_x_internals_is_among_the_places_checked(self):
        reaching = sources_reaching_x_internals()
        self.assertIn("src/widgets/KwWindowTie.cpp", reaching)
        checked = {os.path.relpath(os.path.join(SOURCE, place), SOURCE) for place, _ in places()}
        self.assertEqual([p for p in reaching if p not in checked], [],
                         "give each a guard of its own and add it to places()")


def sources_reaching_x_internals():
    """The plug-in's own sources (not the changed copies) that ask for the framework's X11
    declarations: its display, its loaded Xlib, its window system and lock are its internals."""
    found = []
    copied = {copy for _, copy, _ in copies()}
    for folder in ("src", "third_party"):
        for path in glob.glob(os.path.join(SOURCE, folder, "**", "*.cpp"), recursive=True):
            if path in copied:
                continue
            with open(path, encoding="utf-8") as f:
                if re.search(r"^#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1$", f.read(), re.M):
                    found.append(os.path.relpath(path, SOURCE))
    return sorted(found)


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


    def test_each_leaves_the_framework_lines_it_keeps_where_they_stand(self):
        # Framework lines taken out and put back (re-indented into a new block, or moved) make a
        # patch larger than its change, and each of them a conflict in the next release.
        for patch, copy, _ in copies():
            with self.subTest(patch=os.path.relpath(patch, SOURCE)):
                self.assertEqual(lines_put_back(patch), [])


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


class FrameworkWarnings(unittest.TestCase):
    """The framework's own warnings stay out of the build's output; the project's own stay in."""

    def test_the_framework_compiles_quietly_and_its_headers_are_system_headers(self):
        framework = (os.path.normpath(MODULES) + os.sep, os.path.normpath(OVERLAY) + os.sep)
        seen = {"framework": 0, "own": 0}
        for path, args, _ in compile_commands():
            if path.startswith(framework):
                seen["framework"] += 1
                with self.subTest(framework_file=path):
                    self.assertIn("-w", args)
            elif path.startswith(os.path.join(SOURCE, "src") + os.sep):
                seen["own"] += 1
                with self.subTest(own_file=path):
                    self.assertNotIn("-w", args)
                    self.assertNotIn("-I" + MODULES, args)
                    self.assertIn(MODULES, [b for a, b in zip(args, args[1:]) if a == "-isystem"])
        self.assertTrue(seen["framework"] and seen["own"], seen)

    def test_a_framework_template_inlined_into_the_plug_in_warns_nowhere(self):
        # The meter's faces are called through the framework's ListenerList, whose iterator GCC takes
        # for a dangling pointer (GCC 12 and 14): the warning's place is the framework's header.
        line, directory = compile_line("src/engine/KwMeterLevel.cpp")
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run(line + ["-o", os.path.join(work, "meter.o")], cwd=directory,
                                    capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        framework_warnings = [l for l in result.stderr.splitlines() if l.startswith(MODULES) and "warning:" in l]
        self.assertEqual(framework_warnings, [])


PINS = os.path.join(SOURCE, "third_party", "framework-pins.cmake")
SCRIPT = os.path.join(SOURCE, "scripts", "framework-patches.sh")
TIMER = "juce_events/timers/juce_Timer.cpp"
MESSAGING = "juce_events/native/juce_linux_Messaging.cpp"
X_HEADER = "juce_gui_basics/native/x11/juce_linux_XWindowSystem.h"
PROCESSOR_STORE = "juce_audio_processors/utilities/juce_AudioProcessorValueTreeState.h"


def with_line(path, line):
    """The framework's file with a line of its own at the end, as a Debian revision might add."""
    return framework_file(path) + line.encode() + b"\r\n"


def with_timer_thread_named(name):
    """The timer file with the line the timer patch changes changed too: the copy's change conflicts."""
    text = framework_file(TIMER)
    changed = text.replace(b'Thread ("JUCE Timer")', b'Thread ("%s")' % name.encode())
    assert changed != text, "the framework names its timer thread elsewhere now"
    return changed


def source_copy(root):
    """The script and what it works on, in a tree of their own."""
    os.makedirs(os.path.join(root, "scripts"))
    subprocess.run(["cp", SCRIPT, os.path.join(root, "scripts")], check=True)
    os.makedirs(os.path.join(root, "third_party"))
    for entry in glob.glob(os.path.join(SOURCE, "third_party", "juce-*")) + [RELIED_ON, PINS]:
        subprocess.run(["cp", "-r", entry, os.path.join(root, "third_party")], check=True)


def tree(root):
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                found[os.path.relpath(os.path.join(folder, name), root)] = f.read()
    return found


def check_pins(modules, source=SOURCE):
    return subprocess.run(["cmake", "-DJUCE_MODULES_DIR=" + modules, "-P", os.path.join(source, "third_party", "framework-pins.cmake")],
                          capture_output=True, text=True, timeout=60)


def run_script(root, *args, modules=MODULES):
    return subprocess.run(["bash", os.path.join(root, "scripts", "framework-patches.sh")] + list(args),
                          capture_output=True, text=True, timeout=300, env=dict(os.environ, JUCE_MODULES_DIR=modules))


class ConfigurePins(unittest.TestCase):
    """What configure checks before anything is built (third_party/framework-pins.cmake)."""

    def test_pass_on_the_release_the_copies_are_made_against(self):
        result = check_pins(MODULES)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_stop_on_a_pinned_file_that_changed_or_went(self):
        cases = [
            ("a copied file with a line more", {TIMER: with_line(TIMER, "// packaged")}, TIMER),
            ("a relied-on file with a line more", {PROCESSOR_STORE: with_line(PROCESSOR_STORE, "// packaged")}, PROCESSOR_STORE),
            ("a relied-on file gone", {X_HEADER: None}, X_HEADER),
        ]
        for case, changes, named in cases:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as modules:
                framework_like(modules, changes)
                result = check_pins(modules)
                self.assertNotEqual(result.returncode, 0, case)
                self.assertIn(named, result.stderr)

    def test_refuse_a_patch_of_a_framework_header(self):
        header = "juce_gui_basics/components/juce_Component.h"
        with tempfile.TemporaryDirectory() as root:
            source_copy(root)
            copy = os.path.join(root, "third_party", "juce-gui-basics", "juce_Component.h")
            with open(copy, "wb") as f:
                f.write(framework_file(header).replace(b"\r\n", b"\n") + b"// changed\n")
            with open(copy + ".patch", "w", encoding="utf-8") as f:
                f.write("framework file's SHA-256: %s\n--- a/%s\n+++ b/%s\n"
                        % (hashlib.sha256(framework_file(header)).hexdigest(), header, header))
            result = check_pins(MODULES, root)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("juce_Component.h, a header", result.stderr.replace("\n", " "))


class PatchesScript(unittest.TestCase):
    """scripts/framework-patches.sh, run on a tree of its own against made-up releases."""

    def test_refresh_writes_nothing_against_another_release(self):
        cases = [
            ("a copied file changed", {TIMER: with_line(TIMER, "// packaged")}),
            ("a copied file gone", {MESSAGING: None}),
            ("a relied-on file changed", {PROCESSOR_STORE: with_line(PROCESSOR_STORE, "// packaged")}),
        ]
        for case, changes in cases:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as modules:
                source_copy(root)
                # A copy changed since its patch was written: a refresh would write that patch.
                with open(os.path.join(root, "third_party", "juce-events", "juce_Timer.cpp"), "a", encoding="utf-8") as f:
                    f.write("// changed\n")
                before = tree(root)
                framework_like(modules, changes)
                result = run_script(root, "refresh", modules=modules)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertEqual(tree(root), before)
                self.assertIn("nothing written", result.stderr)
        with tempfile.TemporaryDirectory() as root:
            source_copy(root)
            with open(os.path.join(root, "third_party", "juce-events", "juce_Timer.cpp"), "a", encoding="utf-8") as f:
                f.write("// changed\n")
            result = run_script(root, "refresh")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(os.path.join(root, "third_party", "juce-events", "juce_Timer.cpp.patch"), encoding="utf-8") as f:
                self.assertIn("+// changed\n", f.read())

    def test_reapply_leaves_the_tree_as_it_was_when_a_copy_does_not_merge_and_names_moved_files(self):
        moved_messaging = "juce_events/native/juce_Messaging_linux.cpp"
        moved_header = "juce_gui_basics/native/juce_XWindowSystem_linux.h"
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as modules:
            source_copy(root)
            before = tree(root)
            framework_like(modules, {TIMER: with_timer_thread_named("Timers"), MESSAGING: None,
                                     moved_messaging: framework_file(MESSAGING), X_HEADER: None,
                                     moved_header: framework_file(X_HEADER)})
            result = run_script(root, "reapply", modules)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertEqual(tree(root), before)
            self.assertRegex(result.stdout, r"CONFLICT +third_party/juce-events/juce_Timer.cpp")
            self.assertRegex(result.stdout, r"NOT FOUND .*%s.*now %s" % (MESSAGING, moved_messaging))
            self.assertRegex(result.stdout, r"RELIED ON .*%s.*now %s" % (X_HEADER, moved_header))
            kept = re.search(r"are in (\S+):", result.stdout).group(1)
            self.addCleanup(subprocess.run, ["rm", "-rf", kept])
            with open(os.path.join(kept, "third_party", "juce-events", "juce_Timer.cpp"), encoding="utf-8") as f:
                merged = f.read()
            self.assertIn("<<<<<<< ", merged)
            self.assertIn('Thread ("Timers")', merged)

    def test_reapply_writes_every_copy_and_patch_for_a_release_they_merge_into(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as modules:
            source_copy(root)
            changes = {changed: with_line(changed, "// the release's own") for _, _, changed in copies()}
            changes[PROCESSOR_STORE] = with_line(PROCESSOR_STORE, "// the release's own")
            framework_like(modules, changes)
            result = run_script(root, "reapply", modules)
            # The copies merged; the relied-on file that changed still needs a look.
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn("the copies are written for this release", result.stdout)
            self.assertRegex(result.stdout, r"RELIED ON +%s changed.*: %s  %s"
                             % (PROCESSOR_STORE, hashlib.sha256(changes[PROCESSOR_STORE]).hexdigest(), PROCESSOR_STORE))
            for patch, copy, changed in copies():
                with self.subTest(copy=os.path.relpath(copy, SOURCE)):
                    written = os.path.join(root, os.path.relpath(copy, SOURCE))
                    with open(written, encoding="utf-8") as f, open(copy, encoding="utf-8") as g:
                        self.assertEqual(f.read(), g.read() + "// the release's own\n")
                    with open(written + ".patch", encoding="utf-8") as f:
                        self.assertEqual(f.readline(), "framework file's SHA-256: %s\n" % hashlib.sha256(changes[changed]).hexdigest())
            # Once its sum is written again, configure takes the new release.
            with open(os.path.join(root, "third_party", "framework-relied-on.sha256"), "r+", encoding="utf-8") as f:
                sums = f.read().replace(hashlib.sha256(framework_file(PROCESSOR_STORE)).hexdigest(),
                                        hashlib.sha256(changes[PROCESSOR_STORE]).hexdigest())
                f.seek(0)
                f.write(sums)
            result = check_pins(modules, root)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_adopt_takes_the_resolved_copies_only_once_no_conflict_is_marked(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as modules:
            source_copy(root)
            release_timer = with_timer_thread_named("Timers")
            framework_like(modules, {TIMER: release_timer})
            result = run_script(root, "reapply", modules)
            kept = re.search(r"are in (\S+):", result.stdout).group(1)
            self.addCleanup(subprocess.run, ["rm", "-rf", kept])
            before = tree(root)
            result = run_script(root, "adopt", modules, kept)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertEqual(tree(root), before)
            # Resolved: the copy's side of each conflict.
            merged = os.path.join(kept, "third_party", "juce-events", "juce_Timer.cpp")
            with open(merged, encoding="utf-8") as f:
                resolved = re.sub(r"^<<<<<<< .*\n((?:.*\n)*?)(?:\|{7} .*\n(?:.*\n)*?)?=======\n(?:.*\n)*?>>>>>>> .*\n", r"\1",
                                  f.read(), flags=re.MULTILINE)
            with open(merged, "w", encoding="utf-8") as f:
                f.write(resolved)
            result = run_script(root, "adopt", modules, kept)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            patch = os.path.join(root, "third_party", "juce-events", "juce_Timer.cpp.patch")
            with open(patch, encoding="utf-8") as f:
                self.assertEqual(f.readline(), "framework file's SHA-256: %s\n" % hashlib.sha256(release_timer).hexdigest())
            self.assertEqual(check_pins(modules, root).returncode, 0)


if __name__ == "__main__":
    unittest.main()
