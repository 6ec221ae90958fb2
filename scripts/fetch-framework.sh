#!/usr/bin/env bash
# Brings the framework release the plug-in is made for into the folder given (the build's own) where
# the machine has another release or none: Debian 12's packages named in
# third_party/framework-packages.sha256, downloaded by apt from the Debian archive the machine's apt
# uses, checked against those sums, unpacked, and their CMake package moved to where they lie.
# Prints the folder of that CMake package (for JUCE_DIR). Quick when the folder holds them already.
#   bash scripts/fetch-framework.sh DEST
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:?usage: fetch-framework.sh DEST}"
sums="$root/third_party/framework-packages.sha256"
# Debian 12, the release whose archive carries the pinned packages.
suite=bookworm

fail() { echo "fetch-framework: $*" >&2; exit 1; }

mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
unpacked="$dest/root"
stamp="$dest/unpacked.sha256"

cmake_package() {
    local found=("$unpacked"/usr/lib/*/cmake/JUCE-*)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}/JUCEConfig.cmake" ] || return 1
    echo "${found[0]}"
}

# The unpacked packages stay while the sums they were checked against are the same.
if [ -f "$stamp" ] && cmp -s "$stamp" "$sums" && cmake_package >/dev/null; then
    cmake_package
    exit 0
fi

command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
    fail "apt-get and dpkg-deb are needed to bring Debian's packages"
arch="$(dpkg --print-architecture)"
mapfile -t pinned < <(grep -E "^[0-9a-f]{64}  [^ ]+_(all|$arch)\.deb$" "$sums")
printf '%s\n' "${pinned[@]}" | grep -q "_$arch\.deb$" ||
    fail "$sums pins no package for the $arch architecture"
files=("${pinned[@]#*  }")
mirror="$("$root/scripts/debian-mirror.sh")"

# A private apt: its own source list, lists and cache in the build, the machine's untouched.
apt_dir="$dest/apt"
debs="$dest/debs"
rm -rf "$apt_dir" "$debs"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$debs"
echo "deb $mirror $suite main" >"$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Architectures::=$arch" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
)
wanted=()
for f in "${files[@]}"; do
    IFS=_ read -r name version _ <<<"${f%.deb}"
    wanted+=("$name=$version")
done
echo "fetch-framework: bringing ${wanted[*]} from $mirror $suite" >&2
apt-get -qq --error-on=any "${apt_options[@]}" update >&2 || fail "apt could not read $suite from $mirror"
(cd "$debs" && apt-get -qq "${apt_options[@]}" download "${wanted[@]}" >&2) ||
    fail "apt could not download ${wanted[*]} from $mirror"
(cd "$debs" && printf '%s\n' "${pinned[@]}" | sha256sum --quiet --strict --check >&2) ||
    fail "a package in $debs differs from its sum in $sums"

rm -rf "$unpacked.new"
for f in "${files[@]}"; do
    dpkg-deb -x "$debs/$f" "$unpacked.new"
done
# The CMake package names its files by their installed paths under /usr: the unpacked ones.
prefix="$(printf '%s' "$unpacked/usr" | sed 's/[\\|&]/\\&/g')"
config_dir=("$unpacked.new"/usr/lib/*/cmake/JUCE-*)
sed -i -e "s|\"/usr/|\"$prefix/|g" -e "s|\"/usr\"|\"$prefix\"|g" "${config_dir[0]}"/*.cmake
if grep -l '"/usr[/"]' "${config_dir[0]}"/*.cmake >&2; then
    fail "the CMake package above still names files under /usr"
fi
rm -rf "$unpacked" "$apt_dir" "$debs"
mv "$unpacked.new" "$unpacked"
cp "$sums" "$stamp"
cmake_package
