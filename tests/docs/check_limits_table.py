"""The map's table of limits against the code: every name it gives is defined in the file it names,
with the value it states where the code gives a number, and every constant of the entry's limits
headers is in the table. A limit renamed, moved to another value or added without the map fails here.
A file the tree has no copy of is looked for among the framework files relied on without a copy
(third_party/framework-relied-on.sha256), in the framework's module folder.

    check_limits_table.py SOURCE_DIR [FRAMEWORK_MODULES_DIR]
"""
# SPDX-License-Identifier: GPL-3.0-or-later

import pathlib
import re
import subprocess
import sys

TABLE_HEADING = "## Every limit"
# Headers whose every constant is a limit the table must list.
LIMIT_HEADERS = ("KwEntryLimits.h", "KwBoundedWait.h", "KwHostIdleTimers.h", "KwTiledPaintCache.h")
UNITS_TO_BASE = {"ms": 1, "s": 1000, "µs": 1, "pixels": 1, "rows": 1, "passes": 1, "hz": 1}


def table_rows(text):
    section = text.split(TABLE_HEADING, 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("|")]
    cells = [[c.strip() for c in row.strip("|").split("|")] for row in rows[2:]]
    return [c for c in cells if len(c) >= 4]


def project_files(root):
    """The project's own files: those git tracks, so that builds, and other checkouts kept inside the
    tree (git worktrees), never count; every file but builds where the tree is not a git checkout."""
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "-z"], capture_output=True)
    if listed.returncode == 0 and listed.stdout:
        return [root / name for name in listed.stdout.decode().split("\0") if name]
    return [p for p in root.glob("**/*")
            if not any(part.startswith("build") or part.startswith(".") for part in p.relative_to(root).parts)]


def find_file(root, name, framework=None):
    found = [p for p in project_files(root) if p.name == name]
    if not found and framework is not None:
        relied_on = (root / "third_party" / "framework-relied-on.sha256").read_text().splitlines()
        found = [framework / line.split()[1] for line in relied_on
                 if not line.startswith("#") and len(line.split()) == 2 and line.split()[1].endswith("/" + name)]
    return found


def numbers_in(cell):
    """The numbers of a value cell, with the unit after each, outside any backticks."""
    plain = re.sub(r"`[^`]*`", "", cell).replace(",", "")
    return [(float(n), (u or "").lower()) for n, u in re.findall(r"(\d+(?:\.\d+)?)\s*(ms|s|µs|pixels|rows|passes|hz)?\b", plain)]


def check_row(root, framework, row, problems):
    name_cell, value_cell, file_cell = row[0], row[1], row[2]
    files = re.findall(r"`([^`]+)`", file_cell)
    if not files:
        problems.append(f"row {name_cell!r}: no file named")
        return set()
    paths = find_file(root, files[0], framework)
    if len(paths) != 1:
        problems.append(f"row {name_cell!r}: {files[0]} found {len(paths)} times under {root}")
        return set()
    code = paths[0].read_text(errors="replace")
    snippets = re.findall(r"`([^`]+)`", name_cell)
    identifiers = [s for s in snippets if re.fullmatch(r"\w+", s)]
    numbers = numbers_in(value_cell)
    for s in snippets:
        if s not in identifiers and s not in code:
            problems.append(f"{files[0]}: no `{s}`")
    for index, ident in enumerate(identifiers):
        definition = re.search(rf"\b{ident}\s*(?:=\s*([^;,]+)|\{{\s*([^}}]+)\}})", code)
        if definition is None:
            problems.append(f"{files[0]}: `{ident}` is not defined there")
            continue
        rhs = (definition.group(1) or definition.group(2)).strip()
        if re.fullmatch(r"\w+", rhs) and not rhs.isdigit():
            if f"`{rhs}`" not in value_cell:
                problems.append(f"{ident}: defined as {rhs}, the table does not say so")
            continue
        literal = re.fullmatch(r"(\d+)", rhs) or re.search(r"milliseconds\s*\(\s*(\d+)\s*\)", rhs) \
            or re.fullmatch(r"(\d+)", rhs.strip("{} "))
        if literal is None or not numbers:
            continue
        value, unit = numbers[min(index, len(numbers) - 1)]
        stated = value * UNITS_TO_BASE.get(unit, 1)
        if stated != float(literal.group(1)):
            problems.append(f"{ident}: {literal.group(1)} in {files[0]}, {value_cell!r} in the table")
    return set(identifiers)


def main():
    root = pathlib.Path(sys.argv[1])
    framework = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    text = (root / "docs" / "architecture.md").read_text()
    problems = []
    listed = set()
    rows = table_rows(text)
    if not rows:
        problems.append("docs/architecture.md has no table under " + TABLE_HEADING)
    for row in rows:
        listed |= check_row(root, framework, row, problems)
    for header in LIMIT_HEADERS:
        for path in find_file(root, header):
            for ident in re.findall(r"constexpr\s+[\w:<>]+\s+(\w+)\s*[={]", path.read_text()):
                if ident not in listed:
                    problems.append(f"{header}: `{ident}` is not in the map's table of limits")
    for p in problems:
        print(p)
    print(f"{len(rows)} rows checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
