#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet, through apt; quick and
# silent when every one is there. The one place the scripts install packages from.
#   bash scripts/ensure-packages.sh PACKAGE...
#   bash scripts/ensure-packages.sh --lists
# brings apt's package lists up to date and installs nothing: a fresh container's lists are empty,
# and no package has a candidate to read until they are filled.
# With ORVIK_APT_SIMULATE=1 apt only reports what it would do (apt-get --simulate), and nothing
# on the machine changes.
set -euo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
# Another apt run (a second build at the same time) holds the package lock for a while: wait.
wait_for_lock=(-o DPkg::Lock::Timeout=600)

if [ "${1:-}" = --lists ]; then
    echo "Updating apt's package lists"
    [ -n "${ORVIK_APT_SIMULATE:-}" ] || $sudo apt-get "${wait_for_lock[@]}" update -qq
    exit 0
fi

missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ -n "${ORVIK_APT_SIMULATE:-}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install --simulate -qq "${missing[@]}"
    exit 0
fi
$sudo apt-get "${wait_for_lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}"
