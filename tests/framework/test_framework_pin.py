"""The JUCE release the plug-in relies on is pinned. Under another release every place that uses
its internals stops the build with a message of its own, and the changed copies of its event and
GUI modules differ from the framework's files only by the patches kept beside them.

Run by ctest with ORVIK_SOURCE_DIR, ORVIK_BUILD_DIR (its compile_commands.json gives the real
compile lines) and JUCE_MODULES_DIR."""
import json
import os
import re
import shlex
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("ORVIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("ORVIK_BUILD_DIR", os.path.join(SOURCE, "build"))
MODULES = os.environ.get("JUCE_MODULES_DIR", "/usr/share/juce/modules")

# Each place that relies on the release's internals, and a phrase of its own message.
PLACES = (
    ("third_party/vst2/entry/KwVst2Entry.cpp", "KwVst2Entry.cpp is made for JUCE 7.0.5"),
    ("third_party/juce-events/juce_events.cpp", "changed copies of JUCE 7.0.5's juce_events.cpp and juce_Timer.cpp"),
    ("third_party/juce-gui-basics/juce_gui_basics.cpp",
     "changed copies of JUCE 7.0.5's juce_gui_basics.cpp, juce_linux_Windowing.cpp and juce_linux_XWindowSystem.cpp"),
    ("src/plugin/KwParamBase.cpp", "KwParamBase.cpp reaches JUCE 7.0.5's AudioProcessorValueTreeState"),
    ("third_party/vst2/entry/KwQuietMessageLoop.cpp", "KwQuietMessageLoop.cpp is made for JUCE 7.0.5"),
    ("third_party/vst2/entry/KwInstanceClose.cpp", "KwInstanceClose.cpp is made for JUCE 7.0.5"),
    ("src/editor/KwWindowManagerAtoms.cpp", "KwWindowManagerAtoms.cpp renews JUCE 7.0.5's XWindowSystem atoms"),
)

# The framework's files that third_party holds changed copies of, and the folder of each copy.
COPIES = (
    ("juce_events/juce_events.cpp", "juce_events.cpp", "juce-events"),
    ("juce_events/messages/juce_MessageManager.cpp", "juce_MessageManager.cpp", "juce-events"),
    ("juce_events/timers/juce_Timer.cpp", "juce_Timer.cpp", "juce-events"),
    ("juce_events/native/juce_linux_Messaging.cpp", "juce_linux_Messaging.cpp", "juce-events"),
    ("juce_gui_basics/juce_gui_basics.cpp", "juce_gui_basics.cpp", "juce-gui-basics"),
    ("juce_gui_basics/native/juce_linux_Windowing.cpp", "juce_linux_Windowing.cpp", "juce-gui-basics"),
    ("juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp", "juce_linux_XWindowSystem.cpp", "juce-gui-basics"),
)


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
    path = os.path.realpath(os.path.join(SOURCE, source_file))
    entry = next(e for e in entries if os.path.realpath(e["file"]) == path)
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


class FrameworkPinTest(unittest.TestCase):
    def test_another_release_stops_the_build_where_its_internals_are_used(self):
        with tempfile.TemporaryDirectory() as modules:
            modules_of_another_release(modules, 6)
            for source_file, phrase in PLACES:
                with self.subTest(place=source_file):
                    line, directory = syntax_check_line(source_file, modules)
                    result = subprocess.run(line, cwd=directory, capture_output=True, text=True, timeout=300)
                    self.assertNotEqual(result.returncode, 0, "compiled against JUCE 7.0.6")
                    errors = [l for l in result.stderr.splitlines() if "error" in l]
                    self.assertTrue(errors, result.stderr[-2000:])
                    # The place's own message comes first, before anything the other release breaks.
                    self.assertIn(phrase, errors[0], result.stderr[-2000:])

    def test_event_module_copies_differ_from_the_framework_only_by_their_patches(self):
        for framework_file, copy, folder in COPIES:
            with self.subTest(copy=copy), tempfile.TemporaryDirectory() as work:
                # The framework's sources have Windows line ends; the copies and patches do not.
                original = os.path.join(work, copy)
                with open(os.path.join(MODULES, framework_file), "rb") as f:
                    data = f.read().replace(b"\r\n", b"\n")
                with open(original, "wb") as f:
                    f.write(data)
                patched = os.path.join(work, copy + ".patched")
                patch = os.path.join(SOURCE, "third_party", folder, copy + ".patch")
                result = subprocess.run(["patch", "--quiet", "--force", "-o", patched, original, patch],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                with open(patched, "rb") as f, open(os.path.join(SOURCE, "third_party", folder, copy), "rb") as g:
                    self.assertEqual(f.read(), g.read(), f"{copy} differs from the framework's beyond {copy}.patch")


if __name__ == "__main__":
    unittest.main()
