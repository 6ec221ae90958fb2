#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it in the stack.

The folders of src/ form a stack: each may include its own files and those of the folders
listed before it, unless NARROWER says it may include fewer. A folder that is not listed fails
too, so a new folder is given its place before it is used. Below the whole stack lies
third_party/ (the VST2 entry, the framework's changed files): it includes nothing of src/. Its
folders use only their own files and those of seam/, the headers that the entry and the
framework's changed copies share, which uses none of theirs. The copies are compiled from an
overlay of the framework's module folder, so they reach seam/ through the include path only.
Usage: check_layers.py SRC_DIR [THIRD_PARTY_DIR]"""
import os
import re
import sys

STACK = ["dsp", "params", "fxnodes", "engine", "plugin",
         "resources", "lookandfeel", "widgets", "fxunit", "panels", "editor"]
# Folders that may use less than everything below them.
NARROWER = {
    "dsp": set(),
    "params": set(),
    "fxnodes": {"dsp"},
    "resources": set(),
    "lookandfeel": {"resources"},
    "widgets": {"resources", "lookandfeel"},
}
# The folders of third_party/ and the ones each may use besides itself.
THIRD_PARTY = {
    "seam": set(),
    "vst2": {"seam"},
    "juce-audio-processors": set(),
    "juce-core": {"seam"},
    "juce-events": {"seam"},
    "juce-graphics": {"seam"},
    "juce-gui-basics": {"seam"},
}
SHARED = "seam"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Below the stack, an include in angle brackets that names a file of src/ counts too.
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def allowed(folder):
    if folder in NARROWER:
        return NARROWER[folder]
    return set(STACK[:STACK.index(folder)])


def target_of(src, including_file, text):
    """The file under src an include names (beside the includer first, as the compiler looks),
    or None for files outside src (the framework, generated headers)."""
    for candidate in (os.path.join(os.path.dirname(including_file), text), os.path.join(src, text)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(candidate) and os.path.commonpath([candidate, src]) == src:
            return candidate
    return None


def third_party_target(third_party, including_file, text):
    """The file under third_party an include names: beside the includer, then through the include
    path that both sides have (the shared folder), or None."""
    for candidate in (os.path.join(os.path.dirname(including_file), text), os.path.join(third_party, SHARED, text)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(candidate) and os.path.commonpath([candidate, third_party]) == third_party:
            return candidate
    return None


def third_party_faults(src, third_party):
    """Includes under third_party/ that reach a file of src/, or a folder of third_party/ that the
    includer's may not use, or the shared folder by a relative path."""
    faults = []
    for folder in sorted(os.listdir(third_party)):
        if os.path.isdir(os.path.join(third_party, folder)) and folder not in THIRD_PARTY:
            faults.append("third_party/%s/ has no place below the stack (tests: check_layers.py THIRD_PARTY)" % folder)
    for dirpath, _, names in os.walk(third_party):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            where = os.path.relpath(path, os.path.dirname(third_party))
            folder = os.path.relpath(path, third_party).split(os.sep)[0]
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = ANY_INCLUDE.match(line)
                    if not m:
                        continue
                    if target_of(src, path, m.group(1)):
                        faults.append("%s:%d includes \"%s\": third_party/ may not use src/" % (where, number, m.group(1)))
                        continue
                    target = third_party_target(third_party, path, m.group(1))
                    if not target:
                        continue
                    used = os.path.relpath(target, third_party).split(os.sep)[0]
                    if used != folder and used not in THIRD_PARTY.get(folder, set()):
                        faults.append("%s:%d includes \"%s\": third_party/%s may not use third_party/%s"
                                      % (where, number, m.group(1), folder, used))
                    elif used == SHARED and folder != SHARED and ".." in m.group(1).split("/"):
                        faults.append("%s:%d includes \"%s\": the shared headers are reached through the include path"
                                      % (where, number, m.group(1)))
    return faults


def main():
    src = os.path.abspath(sys.argv[1])
    faults = []
    if len(sys.argv) > 2:
        faults += third_party_faults(src, os.path.abspath(sys.argv[2]))
    for folder in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, folder)) and folder not in STACK:
            faults.append("src/%s/ has no place in the stack (tests: check_layers.py STACK)" % folder)
    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            folder = os.path.relpath(path, src).split(os.sep)[0]
            if folder not in STACK:
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    target = m and target_of(src, path, m.group(1))
                    if not target:
                        continue
                    used = os.path.relpath(target, src).split(os.sep)[0]
                    if used != folder and used not in allowed(folder):
                        faults.append("src/%s:%d includes \"%s\": %s may not use %s"
                                      % (os.path.relpath(path, src), number, m.group(1), folder, used))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) run up the stack: %s" % (len(faults), " < ".join(STACK)))
        return 1
    print("every include runs down the stack")
    return 0


if __name__ == "__main__":
    sys.exit(main())
