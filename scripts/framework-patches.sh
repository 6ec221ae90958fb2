#!/usr/bin/env bash
# The changed copies of the framework's files in third_party/juce-*/, each kept beside the patch
# that makes it from the framework's file (the patch's header names that file, under the modules
# folder). See docs/framework-release.md.
#
#   bash scripts/framework-patches.sh refresh
#       After a change to a copy: writes its patch again, against the installed framework's file.
#   bash scripts/framework-patches.sh reapply MODULES_DIR
#       Moving to another release: applies every patch to that release's files (MODULES_DIR is its
#       modules folder), writes the copies from what applied (a hunk that did not apply is left in
#       a .rej file beside its copy), and reports each patch that did not apply cleanly and each
#       file the plug-in relies on without a copy that changed. Exits with 1 when any did.
#
# The framework's files have Windows line ends, the copies and patches Unix ones. JUCE_MODULES_DIR
# names the installed framework's modules (Debian's by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
installed="${JUCE_MODULES_DIR:-/usr/share/juce/modules}"
relied_on="$root/third_party/framework-relied-on.sha256"

usage() {
    sed -n '5,12p' "$0" | sed 's/^# \{0,1\}//' >&2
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

case "${1:-}" in
refresh)
    for patch in "$root"/third_party/juce-*/*.patch; do
        changed="$(changed_file "$patch")"
        copy="${patch%.patch}"
        unix_copy "$installed/$changed" "$work/original"
        # diff exits with 1 when the files differ, as a copy's do.
        diff -u --label "a/$changed" --label "b/$changed" "$work/original" "$copy" >"$patch" || [ $? -eq 1 ]
        echo "${patch#"$root"/}"
    done
    ;;
reapply)
    modules="${2:-}"
    [ -n "$modules" ] && [ -d "$modules" ] || usage
    modules="$(cd "$modules" && pwd)"
    faults=0
    for patch in "$root"/third_party/juce-*/*.patch; do
        changed="$(changed_file "$patch")"
        copy="${patch%.patch}"
        name="${patch#"$root"/}"
        if [ ! -f "$modules/$changed" ]; then
            echo "NOT APPLIED  $name: $changed is not in this release (moved or renamed: change the patch's header)"
            faults=$((faults + 1))
            continue
        fi
        unix_copy "$modules/$changed" "$work/original"
        rm -f "$copy.rej"
        if output="$(patch --force --no-backup-if-mismatch -o "$copy" -r "$copy.rej" "$work/original" "$patch" 2>&1)"; then
            if grep -q -e "offset" -e "fuzz" <<<"$output"; then
                echo "MOVED        $name: applied, but not where it was ($(grep -c -e offset -e fuzz <<<"$output") hunk(s)); read the copy"
            else
                echo "APPLIED      $name"
            fi
        else
            echo "NOT APPLIED  $name: $(grep -c "^Hunk #.* FAILED" <<<"$output") hunk(s) failed, left in ${copy#"$root"/}.rej"
            faults=$((faults + 1))
        fi
    done
    while read -r sum path; do
        [ -n "$sum" ] && [ "${sum:0:1}" != "#" ] || continue
        if [ ! -f "$modules/$path" ]; then
            echo "RELIED ON    $path is not in this release"
            faults=$((faults + 1))
        elif [ "$(sha256sum <"$modules/$path" | cut -d ' ' -f 1)" != "$sum" ]; then
            echo "RELIED ON    $path changed: check what relies on it (third_party/framework-relied-on.sha256)"
            faults=$((faults + 1))
        fi
    done <"$relied_on"
    if [ "$faults" -gt 0 ]; then
        echo "$faults patch(es) or relied-on file(s) need a look (docs/framework-release.md)"
        exit 1
    fi
    echo "every patch applied and no relied-on file changed"
    ;;
*)
    usage
    ;;
esac
