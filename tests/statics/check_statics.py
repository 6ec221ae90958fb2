"""Fails when the plug-in's own code keeps a static that the exit destroys.

A host may exit with instances open: the exit runs the library's static destructors while the
plug-in's threads still read what they keep (docs/architecture.md, "A host that exits with an
instance still open"). So nothing of the plug-in's own code in static storage is destroyed at exit,
and clang's -Werror=exit-time-destructors stops a build where a new one is made; GCC has no such
warning, so this looks at what the compiler made. Every static with a destructor is registered
for the exit by a call of __cxa_atexit (__cxa_thread_atexit for a thread_local, at its thread's
end) beside the construction: the objects of the plug-in's own files are disassembled and the two
arguments of each such call followed back to the destructor and the object they name.

Three kinds are let be: the streams' initialiser that <iostream> puts in every file that includes
it (GCC 12; later releases keep it in the library), the framework's statics (their names are in
namespace juce: made in inline functions of its headers, or in its VST2 wrapper, which the entry
compiles inside its own file), and a static marked where it is made, in the file compiled:

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wexit-time-destructors")
    static T name;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

which is how clang is told the same; the static's name and its type's (where its destructor is
named) must be the marked one's. A registration whose object cannot be named is reported with what
can be (the destructor, the function). Only x86-64 objects are read; others are not checked.

    check_statics.py BUILD_DIR SOURCE_LIST_FILE
        the files of the list compiled in BUILD_DIR (by compile_commands.json), each checked once
    check_statics.py --object OBJECT SOURCE
        one object compiled from SOURCE (the tests' fixtures)
"""
# SPDX-License-Identifier: GPL-3.0-or-later

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

REGISTRARS = {"__cxa_atexit": "at exit", "__cxa_thread_atexit": "at its thread's end"}
STREAMS_INIT_DTOR = "_ZNSt8ios_base4InitD1Ev"
MARK = re.compile(r'JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE\s*\(\s*"-Wexit-time-destructors"\s*\)(.*?)'
                  r'JUCE_END_IGNORE_WARNINGS_GCC_LIKE', re.S)
# A declaration in a marked block: its type and the name it makes.
DECLARED = re.compile(r"\bstatic\s+(?:inline\s+|const\s+|thread_local\s+)*([\w:<>, ]+?)\s*[&*]?\s*\b(\w+)\s*(?:[;({=]|\[)")

# The System V calling convention's argument and scratch registers, and how the shorter names of
# each register map to its full one.
SCRATCH = ("rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11")
REGISTER_NAMES = {}
for full, *short in (("rax", "eax", "ax", "al"), ("rbx", "ebx", "bx", "bl"), ("rcx", "ecx", "cx", "cl"),
                     ("rdx", "edx", "dx", "dl"), ("rsi", "esi", "si", "sil"), ("rdi", "edi", "di", "dil"),
                     ("rbp", "ebp", "bp", "bpl"), ("rsp", "esp", "sp", "spl")):
    for name in (full, *short):
        REGISTER_NAMES[name] = full
for n in range(8, 16):
    for suffix in ("", "d", "w", "b"):
        REGISTER_NAMES[f"r{n}{suffix}"] = f"r{n}"

FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*([^#\t]*?)\s*(?:#\s*[0-9a-f]+ <([^>]+)>)?"
                         r"(?:\t[0-9a-f]+: (R_X86_64_\w+)\t(\S+?)([+-]0x[0-9a-f]+)?)?$")
REGISTRAR_RELOCATION = re.compile(r"\s(?:" + "|".join(REGISTRARS) + r")(?:[+-]0x[0-9a-f]+)?$")
SYMBOL = re.compile(r"^([0-9a-f]+) (.{7}) (\S+)\t([0-9a-f]+) (?:\.hidden )?(\S+)$")


class Value:
    """What a register holds as far as it is followed: the address base + offset, where base is a
    symbol or a section; base None: nothing known."""

    def __init__(self, base=None, offset=0):
        self.base, self.offset = base, offset

    def plus(self, n):
        return Value(self.base, self.offset + n) if self.base else self


UNKNOWN = Value()


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def demangle(names):
    names = sorted(set(n for n in names if n))
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(names, out))


class ObjectFile:
    """An object's symbols, by name and by where they lie."""

    def __init__(self, path):
        self.by_section = {}  # section -> [(start, size, name)]
        self.symbols = set()
        self.data = set()  # the objects defined here
        self.functions = {}  # the functions defined here -> their sections
        for line in run(["objdump", "-tw", path]).splitlines():
            m = SYMBOL.match(line)
            if not m:
                continue
            value, flags, section, size, name = m.groups()
            if flags[5:7] == "df":  # the file's name
                continue
            self.by_section.setdefault(section, []).append((int(value, 16), int(size, 16), name))
            self.symbols.add(name)
            if flags[6] == "F":
                self.functions[name] = section
            elif section != "*UND*":
                self.data.add(name)

    def symbol_at(self, value):
        """The symbol an address names: a section's offset is looked up among the section's symbols."""
        if value.base is None or value.base == "0":
            return None
        if self.is_section(value.base):
            for start, size, name in self.by_section.get(value.base, ()):
                if name != value.base and start <= value.offset < start + max(size, 1):
                    return name
            return None
        return value.base

    def is_section(self, base):
        return base is not None and base.startswith(".") and base in self.by_section

    def array_of(self, values):
        """The array that a function the compiler made to destroy one (GCC's __tcf_N) names: it
        destroys the elements from the last down, from the array's end (which may be where the
        next object starts) to its start."""
        at = {(v.base, v.offset) for v in values if self.is_section(v.base)}
        spanned = {name for section, offset in at for start, size, name in self.by_section[section]
                   if start == offset and size and (section, start + size) in at}
        # Or, where it destroys each element in its place, what it names inside the array.
        inside = {n for n in map(self.symbol_at, values) if n in self.data and not n.startswith("_ZGV")}
        for found in (spanned, inside):
            if len(found) == 1:
                return found.pop()
        return None


def registrations(path):
    """[(registrar, destructor, object, function)] for each call in the object that registers a
    destructor: names mangled, None where not known."""
    obj = ObjectFile(path)
    # Only the sections that call a registrar are read: in most files, the one that runs the
    # file's static constructors.
    calling, section = set(), None
    for line in run(["objdump", "-rw", path]).splitlines():
        if line.startswith("RELOCATION RECORDS FOR ["):
            section = line[len("RELOCATION RECORDS FOR ["):-2]
        elif REGISTRAR_RELOCATION.search(line):
            calling.add(section)
    bodies = disassembled(path, calling)
    found = []
    for function, body in bodies.items():
        if any(r in body for r in REGISTRARS):
            found += walk(obj, function, body)[0]
    result = []
    for registrar, destructor, target, function in found:
        destructor = obj.symbol_at(destructor)
        target = obj.symbol_at(target)
        if target is None and destructor in obj.functions and not destructor.startswith("_Z"):
            if destructor not in bodies:
                bodies.update(disassembled(path, {obj.functions[destructor]}))
            target = obj.array_of(walk(obj, destructor, bodies[destructor])[1])
            destructor = None
        result.append((registrar, destructor, target, function))
    return result


def disassembled(path, sections):
    """{function: its instructions} of the sections named."""
    if not sections:
        return {}
    listing = run(["objdump", "-drw", "--no-show-raw-insn"] + [f"--section={s}" for s in sorted(sections)] + [path])
    return dict(functions(listing))


def functions(listing):
    """(name, body) of each function in a disassembly."""
    name, lines = None, []
    for line in listing.splitlines() + [""]:
        m = FUNCTION.match(line)
        if (m or line.startswith("Disassembly of section")) and name:
            yield name, "\n".join(lines)
            name, lines = None, []
        if m:
            name = m.group(1)
        elif name:
            lines.append(line)
    if name:
        yield name, "\n".join(lines)


def relocated(kind, target, addend):
    """The address an instruction's relocation names: a displacement from the instruction's end
    (rip-relative, its last field) is 4 bytes short of it."""
    if kind == "R_X86_64_TLSLD":  # the module's block of thread-local storage, not a variable
        return UNKNOWN
    addend = int(addend or "0", 16)
    return Value(target, addend + 4 if kind in ("R_X86_64_PC32", "R_X86_64_GOTPCREL", "R_X86_64_GOTPCRELX",
                                                "R_X86_64_REX_GOTPCRELX", "R_X86_64_TLSGD") else addend)


PREFIXES = {"data16", "rex.W", "rex", "lock", "notrack", "bnd", "cs", "ds"}


def walk(obj, function, body):
    """Follows the registers through a function's instructions in their order, which for the code
    around a static's construction is the order they run in: [(registrar, destructor, object,
    function)] with the two as Values, and every address a register held or an instruction named."""
    registers, stack = {}, {}
    found, seen = [], []
    for line in body.splitlines():
        m = INSTRUCTION.match(line)
        if not m:
            continue
        seen.extend(v for v in registers.values() if v.base)
        _, mnemonic, operands, comment, kind, target, addend = m.groups()
        words = (mnemonic + " " + operands).split()
        while words and words[0] in PREFIXES:
            words.pop(0)
        if not words:
            continue
        mnemonic, operands = words[0], "".join(words[1:])
        value = relocated(kind, target, addend) if kind else None
        if value and value.base:
            seen.append(value)
        slot = re.search(r",(-?0x[0-9a-f]+|)\((%rsp|%rbp)\)$", operands)
        if slot:
            # A register kept in the frame across calls: a large function's (and an unoptimised
            # one's) frame stays where it is.
            stored = re.fullmatch(r"%(\w+),.*", operands) if mnemonic in ("mov", "movq") else None
            stack[slot.group(0)[1:]] = registers.get(REGISTER_NAMES.get(stored.group(1)), UNKNOWN) if stored else UNKNOWN
            continue
        dest = re.search(r"%(\w+)$", operands)
        dest = REGISTER_NAMES.get(dest.group(1)) if dest else None
        if mnemonic in ("call", "jmp") and kind and target in REGISTRARS:
            found.append((target, registers.get("rdi", UNKNOWN), registers.get("rsi", UNKNOWN), function))
        if mnemonic == "call" or (mnemonic == "jmp" and kind):
            result = registers.get("rdi", UNKNOWN) if kind and target == "__tls_get_addr" else UNKNOWN
            for r in SCRATCH:
                registers.pop(r, None)
            registers["rax"] = result
            continue
        if dest is None or mnemonic in ("push", "pop"):
            # A pop restores a register for the code that runs after a return, not for the code
            # placed after it.
            continue
        source = re.match(r"(-?0x[0-9a-f]+|)\(%(\w+)\)", operands)
        if mnemonic.startswith("lea"):
            if value:
                registers[dest] = value
            elif "(%rip)" in operands and comment:
                registers[dest] = Value(comment.split("+")[0])
            elif source and "," not in source.group(0):
                base = registers.get(REGISTER_NAMES.get(source.group(2)), UNKNOWN)
                registers[dest] = base.plus(int(source.group(1) or "0", 16))
            else:
                registers[dest] = UNKNOWN
        elif mnemonic.startswith("mov") and kind and "GOTPCREL" in kind:
            registers[dest] = value
        elif mnemonic in ("mov", "movq") and re.fullmatch(r"(-?0x[0-9a-f]+|)\((%rsp|%rbp)\),%\w+", operands):
            registers[dest] = stack.get(operands.rsplit(",", 1)[0], UNKNOWN)
        elif mnemonic in ("mov", "movq") and re.fullmatch(r"%(\w+),%\w+", operands):
            registers[dest] = registers.get(REGISTER_NAMES.get(operands[1:].split(",")[0]), UNKNOWN)
        elif mnemonic in ("add", "addq") and kind and kind.startswith("R_X86_64_DTPOFF"):
            registers[dest] = value
        elif mnemonic in ("add", "addq", "sub", "subq") and operands.startswith("$") and not kind:
            n = int(operands[1:].split(",")[0], 16)
            registers[dest] = registers.get(dest, UNKNOWN).plus(n if mnemonic.startswith("add") else -n)
        elif mnemonic == "xor" and re.fullmatch(r"%(\w+),%\1", operands):
            registers[dest] = Value("0")
        else:
            registers[dest] = UNKNOWN
    return found, seen


def marked(source):
    """{(type, name)} of the statics marked in a file as keeping their destructors, each type by
    the last part of its name."""
    try:
        with open(source, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return set()
    return {(unqualified(kind.strip()), name) for block in MARK.findall(text) for kind, name in DECLARED.findall(block)}


def unqualified(name):
    """The last part of a demangled name: `f()::x` -> x, `ns::Holder::member` -> member."""
    name = re.sub(r"<.*>", "", name) if name.endswith(">") else name
    depth, cut = 0, 0
    for i, c in enumerate(name):
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            cut = i + 2
    return re.sub(r"\[abi:\w+\]", "", name[cut:])


def findings(path, source, let_be=None):
    """[(object, destructor, function, registrar)] for each static of the source's own that the exit
    destroys, names demangled, the object or the destructor None where not known; let_be, a dict,
    counts the registrations let be by their kind."""
    found = registrations(path)
    names = demangle([n for r in found for n in r[1:]])
    keep = marked(source)
    let_be = {} if let_be is None else let_be
    result = []
    for registrar, destructor, target, function in found:
        streams = destructor == STREAMS_INIT_DTOR
        target, destructor = names.get(target), names.get(destructor)
        # A marked static's destructor, where one is named, is its type's.
        kind = unqualified(destructor.rsplit("::~", 1)[0]) if destructor and "::~" in destructor else None
        if streams:
            why = "the streams' initialiser"
        elif target and target.startswith("juce::"):
            why = "the framework's"
        elif target and any(name == unqualified(target) and kind in (None, t) for t, name in keep):
            why = "marked"
        else:
            result.append((target, destructor, names.get(function, function), registrar))
            continue
        let_be[why] = let_be.get(why, 0) + 1
    return sorted(set(result), key=str)


def message(source, finding):
    target, destructor, function, registrar = finding
    what = f"static {target}" if target else "a static that could not be named"
    by = f", by {destructor}" if destructor else ""
    return f"{source}: {what} is destroyed {REGISTRARS[registrar]}{by} (registered in {function})"


def is_x86_64(path):
    return "file format elf64-x86-64" in run(["objdump", "-f", path])


def objects_of(build, sources):
    """(object, source) for each source compiled in the build: the first compile whose object is there."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    by_source = {}
    for entry in commands:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        output = entry.get("output") or args[args.index("-o") + 1]
        by_source.setdefault(source, []).append(os.path.normpath(os.path.join(entry["directory"], output)))
    pairs, missing = [], []
    for source in sources:
        built = [o for o in by_source.get(source, ()) if os.path.isfile(o)]
        if built:
            pairs.append((built[0], source))
        else:
            missing.append(source)
    return pairs, missing


def main(argv):
    if len(argv) == 4 and argv[1] == "--object":
        pairs = [(argv[2], argv[3])]
    elif len(argv) == 3:
        with open(argv[2]) as f:
            listed = [line.strip() for line in f if line.strip().endswith(".cpp")]
        pairs, missing = objects_of(argv[1], [os.path.normpath(s) for s in listed])
        if missing:
            print("Not compiled in this build, so not checked:\n  " + "\n  ".join(missing))
            return 2
    else:
        print(__doc__)
        return 2
    if pairs and not is_x86_64(pairs[0][0]):
        print(f"{pairs[0][0]} is not an x86-64 object: not checked")
        return 77
    let_be = [{} for _ in pairs]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        reports = list(pool.map(lambda p: [message(p[1][1], f) for f in findings(*p[1], p[0])],
                                zip(let_be, pairs)))
    tally = {}
    for counts in let_be:
        for why, n in counts.items():
            tally[why] = tally.get(why, 0) + n
    print(f"{len(pairs)} objects checked; registrations let be: "
          + (", ".join(f"{n} {why}" for why, n in sorted(tally.items())) or "none"))
    reported = [line for report in reports for line in report]
    for line in reported:
        print(line)
    if reported:
        print("\nA host's exit destroys these while the plug-in's threads may still read them: make them "
              "once and never destroy them (static auto& x = *new T), or give them no destructor. A static "
              "whose destructor must end a thread of its own is marked where it is made "
              "(JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE (\"-Wexit-time-destructors\")).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
