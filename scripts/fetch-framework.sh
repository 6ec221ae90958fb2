#!/usr/bin/env bash
# Brings the framework release the plug-in is made for into the folder given (the build's own) where
# the machine has another release or none: Debian 12's packages named in
# third_party/framework-packages.sha256 for this machine's architecture, downloaded by apt from the
# first Debian archive of a list that serves them, checked against those sums, unpacked, and their
# CMake package moved to where they lie. Quick when the folder holds them already: then every
# unpacked file is checked against the sum it had when it was unpacked.
#   bash scripts/fetch-framework.sh DEST
# On success prints the folder of that CMake package (for JUCE_DIR). Otherwise prints what happened
# and what to do, and exits with 1 when the packages could not be brought, 2 when the folder
# unpacked earlier is damaged.
# The archives are tried in order: ORVIK_DEBIAN_ARCHIVES when set (addresses separated by spaces,
# each with apt's [options] before it if needed, or the full path of a folder holding the two pinned
# package files themselves), else the archive the machine's apt uses
# (scripts/debian-mirror.sh, or ORVIK_DEBIAN_MIRROR), Debian's own, and Debian's archive of old
# releases, which takes a release's packages once the main archive drops them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:?usage: fetch-framework.sh DEST}"
sums="$root/third_party/framework-packages.sha256"
# Debian 12, the release whose archive carries the pinned packages.
suite=bookworm
debian_archives=(http://deb.debian.org/debian http://archive.debian.org/debian)

say() { echo "fetch-framework: $*" >&2; }
# What happened and what to do, on stdout for configure to show in its message.
stop() {
    local code="$1"
    shift
    printf '%s\n' "$@"
    exit "$code"
}

mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
unpacked="$dest/root"
stamp="$dest/unpacked.sha256"
# Every unpacked file's SHA-256, taken as it was unpacked: what a later configure checks.
contents="$dest/unpacked-files.sha256"

cmake_package() {
    local found=("$unpacked"/usr/lib/*/cmake/JUCE-*)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}/JUCEConfig.cmake" ] || return 1
    echo "${found[0]}"
}

# The unpacked packages stay while the sums they were checked against are the same, and while each
# of their files is as it was unpacked (1900 files, 30 MB: about 0.2 s).
if [ -f "$stamp" ] && cmp -s "$stamp" "$sums" && [ -f "$contents" ] && cmake_package >/dev/null; then
    if damaged="$(cd "$unpacked" && sha256sum --quiet --strict --check "$contents" 2>/dev/null)"; then
        cmake_package
        exit 0
    fi
    mapfile -t damaged <<<"$damaged"
    stop 2 "The framework unpacked in $unpacked is damaged: these files are not what Debian 12's packages held when they were unpacked there (${#damaged[@]} in all):" \
        "$(printf '  %s\n' "${damaged[@]:0:10}" | sed 's|^  \./|  |; s/: FAILED open or read$/: gone/; s/: FAILED$/: changed/')" \
        "Remove the folder ($dest) and configure again: the packages are brought and unpacked anew."
fi

command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
    stop 1 "apt-get and dpkg-deb are needed to bring Debian's packages, and this machine has not both."
arch="$(dpkg --print-architecture)"
mapfile -t pinned < <(grep -E "^[0-9a-f]{64}  [^ ]+_(all|$arch)\.deb$" "$sums")
# Read from the file, not piped: under pipefail a grep -q that has its line and leaves fails the
# writer of the next one (SIGPIPE), and with it the test, at random on a busy machine.
if ! grep -qE "^[0-9a-f]{64}  [^ ]+_$arch\.deb$" "$sums"; then
    built="$(sed -n 's/^[0-9a-f]\{64\}  [^ ]*_\([a-z0-9]*\)\.deb$/\1/p' "$sums" | grep -vx all | tr '\n' ' ')"
    stop 1 "Debian 12 builds the framework's packages for ${built% }, not for this machine's $arch."
fi
files=("${pinned[@]#*  }")

archives=()
if [ -n "${ORVIK_DEBIAN_ARCHIVES:-}" ]; then
    # An entry's [options] go with the address after them.
    # Split on spaces without globbing: "[trusted=yes]" is a pattern to the shell.
    read -ra words <<<"$ORVIK_DEBIAN_ARCHIVES"
    pending=""
    for word in "${words[@]}"; do
        if [[ -n "$pending" && "$pending" != *"]" ]] || [[ -z "$pending" && "$word" == "["* ]]; then
            pending+="${pending:+ }$word"
            continue
        fi
        archives+=("${pending:+$pending }$word")
        pending=""
    done
else
    machine="$("$root/scripts/debian-mirror.sh" 2>/dev/null)" && archives+=("$machine")
    for a in "${debian_archives[@]}"; do
        [[ " ${archives[*]} " == *" $a "* ]] || archives+=("$a")
    done
fi

# A private apt: its own source list, lists and cache in the build, the machine's untouched.
apt_dir="$dest/apt"
debs="$dest/debs"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::State::status=$apt_dir/status" -o "APT::Architectures::=$arch" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
    -o Acquire::Retries=1 -o Acquire::http::Timeout=30
)
wanted=()
for f in "${files[@]}"; do
    IFS=_ read -r name version _ <<<"${f%.deb}"
    wanted+=("$name=$version")
done
# apt's first error says what went wrong; its last only that something did.
first_error() { { grep -m 1 '^E: ' || echo; } | sed 's/^E: //'; }

# What each archive did, and which of the ways it failed.
tried=() unreachable=0 lacking=0 folder_lacking=0 broken=0 unlike=0

# A folder that holds the package files themselves, brought by hand where there is no network.
bring_from_folder() {
    local f missing=()
    for f in "${files[@]}"; do
        cp "$1/$f" "$debs/" 2>/dev/null || missing+=("$f")
    done
    [ ${#missing[@]} -eq 0 ] && return
    tried+=("$1: a folder without ${missing[*]}")
    folder_lacking=$((folder_lacking + 1))
    return 1
}

bring_from_archive() {
    local out w missing=()
    # Only the package index: the translations of its descriptions (6 MB of Debian 12's 15 MB) and
    # whatever else the machine's apt is set to read (DEP-11, Contents) are of no use here, and a
    # local mirror kept without them would fail the update.
    local options="[target=Packages]" address="$1"
    if [[ "$1" == "["* ]]; then
        options="[target=Packages ${1#[}" options="${options%%]*}]" address="${1#*]}" address="${address# }"
    fi
    echo "deb $options $address $suite main" >"$apt_dir/sources.list"
    if ! out="$(apt-get -qq --error-on=any "${apt_options[@]}" update 2>&1)"; then
        tried+=("$1: its index of $suite could not be read ($(first_error <<<"$out"))")
        unreachable=$((unreachable + 1))
        return 1
    fi
    if ! apt-cache "${apt_options[@]}" show "${wanted[@]}" >/dev/null 2>&1; then
        for w in "${wanted[@]}"; do
            apt-cache "${apt_options[@]}" show "$w" >/dev/null 2>&1 || missing+=("$w")
        done
        tried+=("$1: reached; its $suite holds no ${missing[*]}")
        lacking=$((lacking + 1))
        return 1
    fi
    if ! out="$(cd "$debs" && apt-get -qq "${apt_options[@]}" download "${wanted[@]}" 2>&1)"; then
        tried+=("$1: reached, but the download stopped ($(first_error <<<"$out"))")
        broken=$((broken + 1))
        return 1
    fi
}

brought=""
for archive in "${archives[@]}"; do
    rm -rf "$apt_dir" "$debs"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$debs"
    : >"$apt_dir/status"
    say "bringing ${wanted[*]} (Debian 12, $suite) from $archive"
    if [[ "$archive" == /* ]]; then
        bring_from_folder "$archive" || continue
    else
        bring_from_archive "$archive" || continue
    fi
    wrong=()
    for line in "${pinned[@]}"; do
        found="$(sha256sum <"$debs/${line#*  }" | cut -c1-64)"
        [ "$found" = "${line%%  *}" ] || wrong+=("${line#*  } has SHA-256 $found, not ${line%%  *}")
    done
    if [ ${#wrong[@]} -gt 0 ]; then
        tried+=("$archive: served packages unlike their pins in third_party/framework-packages.sha256 (not used):$(printf '\n    %s' "${wrong[@]}")")
        unlike=$((unlike + 1))
        continue
    fi
    brought="$archive"
    break
done

if [ -z "$brought" ]; then
    rm -rf "$apt_dir" "$debs"
    what="Debian 12's packages of the framework (${wanted[*]}) could not be brought into the build:"
    if [ "$unlike" -gt 0 ]; then
        todo="Files other than the pinned ones were served (apt checks a download against the archive's own signed index: such an archive carries other packages under these names, a mirror that is not Debian's or a rebuilt package). Name an archive or folder that holds Debian's own in ORVIK_DEBIAN_ARCHIVES."
    elif [ "$broken" -gt 0 ]; then
        todo="A download was cut or arrived damaged (apt checks each file against the archive's signed index): configure again, or name another archive in ORVIK_DEBIAN_ARCHIVES."
    elif [ "$folder_lacking" -gt 0 ]; then
        todo="A folder named in ORVIK_DEBIAN_ARCHIVES must hold these two files, as Debian 12's archive serves them: ${files[*]}. Another revision of 7.0.5 (7.0.5+ds-2, say) is not taken from a folder, whose files must be the pinned ones: install that package on the machine instead, and configure takes it when the files the plug-in relies on match."
    elif [ "$unreachable" -eq 0 ]; then
        todo="Each archive was reached and none holds them any more: name one that does in ORVIK_DEBIAN_ARCHIVES (a mirror of Debian's archive of old releases), or a folder that holds the two files."
    else
        todo="Either let scripts/fetch-framework.sh reach a Debian archive (ORVIK_DEBIAN_ARCHIVES names the archives to try, in order, a local mirror included), or bring the two files (${files[*]}) by hand into a folder and name it (its full path) in ORVIK_DEBIAN_ARCHIVES."
    fi
    stop 1 "$what" "$(printf '  %s\n' "${tried[@]}")" "$todo"
fi

rm -rf "$unpacked.new"
for f in "${files[@]}"; do
    dpkg-deb -x "$debs/$f" "$unpacked.new"
done
# The CMake package names its files by their installed paths under /usr: the unpacked ones.
prefix="$(printf '%s' "$unpacked/usr" | sed 's/[\\|&]/\\&/g')"
config_dir=("$unpacked.new"/usr/lib/*/cmake/JUCE-*)
sed -i -e "s|\"/usr/|\"$prefix/|g" -e "s|\"/usr\"|\"$prefix\"|g" "${config_dir[0]}"/*.cmake
if grep -l '"/usr[/"]' "${config_dir[0]}"/*.cmake >&2; then
    stop 1 "The CMake package in ${config_dir[0]} still names files under /usr after its move: the package is laid out unlike Debian 12's."
fi
(cd "$unpacked.new" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) >"$contents.new"
rm -rf "$unpacked" "$apt_dir" "$debs"
mv "$unpacked.new" "$unpacked"
mv "$contents.new" "$contents"
cp "$sums" "$stamp"
say "unpacked in $unpacked"
cmake_package
