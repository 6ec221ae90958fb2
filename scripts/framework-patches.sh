#!/usr/bin/env bash
# The changed copies of the framework's files in third_party/juce-*/, each kept beside the patch
# that makes it from the framework's file (the patch's header names that file, under the modules
# folder; its first line is that file's SHA-256). See docs/framework-release.md.
#
#   bash scripts/framework-patches.sh refresh
#       After a change to a copy: writes every patch again against the installed framework's files,
#       once these are the files the patches were made against; else writes nothing.
#   bash scripts/framework-patches.sh reapply MODULES_DIR
#       Moving to another release (MODULES_DIR is its modules folder): merges each copy's changes
#       into that release's file (the file the patch was made against is the base), and reports
#       what changed, what conflicts, what moved (with its new path where one is found) and which
#       files relied on without a copy changed. When every copy merged, writes the copies and their
#       patches for that release; else leaves the tree as it was and keeps the merged copies, the
#       conflicts marked, in a folder it names. Exits with 1 when anything needs a look.
#   bash scripts/framework-patches.sh adopt MODULES_DIR FOLDER
#       After resolving reapply's conflicts in FOLDER: writes the copies from there and their
#       patches for that release, once no conflict is left; else writes nothing.
#
# The framework's files have Windows line ends, the copies and patches Unix ones. JUCE_MODULES_DIR
# names the framework's modules the copies are made from: by default the ones a build in build/
# brought in (a distribution with another release, see scripts/fetch-framework.sh), else Debian's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
brought="$root/build/framework-release/root/usr/share/juce/modules"
if [ -d "$brought" ]; then
    installed="${JUCE_MODULES_DIR:-$brought}"
else
    installed="${JUCE_MODULES_DIR:-/usr/share/juce/modules}"
fi
relied_on="$root/third_party/framework-relied-on.sha256"
pin_line="framework file's SHA-256:"

usage() {
    sed -n '6,19p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# The framework file a patch changes, from its header.
changed_file() {
    sed -n 's|^+++ b/\([^[:space:]]*\).*|\1|p' "$1" | head -n 1
}

# The framework's file, with Unix line ends, into the file given.
unix_copy() {
    tr -d '\r' <"$1" >"$2"
}

sum_of() {
    sha256sum <"$1" | cut -d ' ' -f 1
}

# Where a file the framework no longer has may have gone: the files of the release with the same
# name, or with the same words in another order (juce_linux_Messaging.cpp, juce_Messaging_linux.cpp).
new_paths() {
    [ -f "$work/release-files" ] || (cd "$1" && find . -type f -printf '%P\n') >"$work/release-files"
    awk -v missing="$2" '
        function words(path,   name, parts, n, i, j, t) {
            name = path; sub(/.*\//, "", name)
            n = split(name, parts, /[_.]/)
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && parts[j - 1] > parts[j]; j--) { t = parts[j]; parts[j] = parts[j - 1]; parts[j - 1] = t }
            t = ""
            for (i = 1; i <= n; i++) t = t " " parts[i]
            return t
        }
        BEGIN { wanted = words(missing); extension = missing; sub(/.*\./, "", extension) }
        { e = $0; sub(/.*\./, "", e) }
        e == extension && words($0) == wanted { found = found (found == "" ? "" : " ") $0 }
        END { print found }' "$work/release-files"
}

moved_note() {
    local found
    found="$(new_paths "$1" "$2")"
    if [ -n "$found" ]; then
        echo "moved or renamed? now $found"
    else
        echo "no file of that name in the release"
    fi
}

# Writes the given copies and their patches against MODULES_DIR's files: all of them into a work
# folder first, then each into place.
write_copies() {
    local modules="$1" from="$2" patch changed copy relative staged="$work/staged"
    mkdir -p "$staged"
    for patch in "$root"/third_party/juce-*/*.patch; do
        changed="$(changed_file "$patch")"
        copy="${patch%.patch}"
        relative="${copy#"$root"/}"
        mkdir -p "$staged/$(dirname "$relative")"
        cp "$from/$relative" "$staged/$relative"
        unix_copy "$modules/$changed" "$work/release-file"
        {
            echo "$pin_line $(sum_of "$modules/$changed")"
            # diff exits with 1 when the files differ, as a copy's do.
            diff -u --label "a/$changed" --label "b/$changed" "$work/release-file" "$staged/$relative" || [ $? -eq 1 ]
        } >"$staged/$relative.patch"
    done
    for patch in "$root"/third_party/juce-*/*.patch; do
        relative="${patch#"$root"/}"
        relative="${relative%.patch}"
        for file in "$relative" "$relative.patch"; do
            # A file left as it was keeps its time, and the build does not compile it again.
            if ! cmp -s "$staged/$file" "$root/$file"; then
                cp "$staged/$file" "$root/$file.new"
                mv "$root/$file.new" "$root/$file"
                echo "written      $file"
            fi
        done
    done
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

case "${1:-}" in
refresh)
    # The installed framework must be the release the patches were made against (their sums, and
    # every file relied on): a patch written against another would be a diff of two releases.
    if ! cmake -DJUCE_MODULES_DIR="$installed" -P "$root/third_party/framework-pins.cmake" >"$work/check" 2>&1; then
        cat "$work/check" >&2
        echo "nothing written: refresh writes the patches against the release they were made against; to move to another, see reapply" >&2
        exit 1
    fi
    write_copies "$installed" "$root"
    ;;
reapply)
    modules="${2:-}"
    [ -n "$modules" ] && [ -d "$modules" ] || usage
    modules="$(cd "$modules" && pwd)"
    merged="$work/merged"
    faults=0
    for patch in "$root"/third_party/juce-*/*.patch; do
        changed="$(changed_file "$patch")"
        copy="${patch%.patch}"
        name="${copy#"$root"/}"
        mkdir -p "$merged/$(dirname "$name")"
        if [ ! -f "$modules/$changed" ]; then
            echo "NOT FOUND    $name: $changed is not in this release ($(moved_note "$modules" "$changed")): name its new path in the patch's header and run again"
            faults=$((faults + 1))
            continue
        fi
        if [ "$(sum_of "$modules/$changed")" = "$(sed -n "s/^$pin_line //p" "$patch")" ]; then
            echo "SAME         $name"
            cp "$copy" "$merged/$name"
            continue
        fi
        # The file the copy was made from is the copy with its patch taken back.
        if ! patch --silent --force --fuzz=0 --reverse -o "$work/base" -r /dev/null "$copy" "$patch" >/dev/null; then
            echo "NOT APPLIED  $name: the copy and its patch disagree (bash scripts/framework-patches.sh refresh, on the release they were made against)"
            faults=$((faults + 1))
            continue
        fi
        unix_copy "$modules/$changed" "$work/release-file"
        # diff3 (diffutils, on every Debian system) exits with 1 on a conflict, 2 on trouble.
        status=0
        diff3 --merge --label "KW-ORVIK2's copy" --label "the release it was made against" --label "this release" \
            "$copy" "$work/base" "$work/release-file" >"$merged/$name" || status=$?
        [ "$status" -le 1 ] || exit 2
        conflicts="$(grep -c '^<<<<<<< ' "$merged/$name" || true)"
        if [ "$conflicts" -eq 0 ]; then
            echo "MERGED       $name: the release changed its file; the copy's changes went in without conflict: read them"
        else
            echo "CONFLICT     $name: $conflicts place(s) where the release changed what the copy changes"
            faults=$((faults + 1))
        fi
    done
    relied_faults=0
    while read -r sum path; do
        [ -n "$sum" ] && [ "${sum:0:1}" != "#" ] || continue
        if [ ! -f "$modules/$path" ]; then
            echo "RELIED ON    $path is not in this release ($(moved_note "$modules" "$path")): check what relies on it"
            relied_faults=$((relied_faults + 1))
        elif [ "$(sum_of "$modules/$path")" != "$sum" ]; then
            echo "RELIED ON    $path changed: check what relies on it, then its line is: $(sum_of "$modules/$path")  $path"
            relied_faults=$((relied_faults + 1))
        fi
    done <"$relied_on"
    if [ "$faults" -gt 0 ]; then
        kept="$(mktemp -d "${TMPDIR:-/tmp}/framework-reapply.XXXXXX")"
        cp -r "$merged/." "$kept"
        echo "$faults copy(ies) need a look; the tree is left as it was. The merged copies, conflicts marked, are in $kept:"
        echo "resolve them there (a copy not found: after naming its new path, run reapply again), then"
        echo "    bash scripts/framework-patches.sh adopt $modules $kept"
        exit 1
    fi
    write_copies "$modules" "$merged"
    if [ "$relied_faults" -gt 0 ]; then
        echo "the copies are written for this release; $relied_faults relied-on file(s) need a look (docs/framework-release.md)"
        exit 1
    fi
    echo "the copies are written for this release, and no relied-on file changed"
    ;;
adopt)
    modules="${2:-}"
    folder="${3:-}"
    [ -n "$modules" ] && [ -d "$modules" ] && [ -n "$folder" ] && [ -d "$folder" ] || usage
    left=0
    for patch in "$root"/third_party/juce-*/*.patch; do
        changed="$(changed_file "$patch")"
        name="${patch%.patch}"
        name="${name#"$root"/}"
        if [ ! -f "$folder/$name" ] || [ ! -f "$modules/$changed" ]; then
            echo "MISSING      $name: not in $folder, or $changed not in the release"
            left=$((left + 1))
        elif grep -q -E '^(<{7}|>{7}|\|{7})( |$)|^={7}$' "$folder/$name"; then
            echo "CONFLICT     $name: still marked in $folder/$name"
            left=$((left + 1))
        fi
    done
    if [ "$left" -gt 0 ]; then
        echo "nothing written"
        exit 1
    fi
    write_copies "$modules" "$folder"
    ;;
*)
    usage
    ;;
esac
