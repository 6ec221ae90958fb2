#!/usr/bin/env bash
# Prints the address of the Debian archive this machine's apt installs its release from (the
# entry of its sources that serves the release by its code name, not its updates or security
# suites), or the address in ORVIK_DEBIAN_MIRROR when that is set. Fails when none is found.
#   bash scripts/debian-mirror.sh [-security]   the archive of the release's suite of that ending
set -euo pipefail
ending="${1:-}"

if [ -n "${ORVIK_DEBIAN_MIRROR:-}" ] && [ -z "$ending" ]; then
    echo "${ORVIK_DEBIAN_MIRROR%/}"
    exit 0
fi

codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
if [ -z "$codename" ]; then
    echo "debian-mirror: /etc/os-release names no release; set ORVIK_DEBIAN_MIRROR to a Debian archive" >&2
    exit 1
fi
codename+="$ending"

# Where apt keeps its sources, as apt itself is configured (APT_CONFIG included).
sourcelist=/etc/apt/sources.list
sourceparts=/etc/apt/sources.list.d/
eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
shopt -s nullglob
mirror="$(
    {
        # One-line sources: deb [options] URI SUITE COMPONENT...
        for f in "$sourcelist" "$sourceparts"/*.list; do
            [ -f "$f" ] || continue
            sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
                awk -v want="$codename" '$1 == "deb" && $3 == want { print $2 }'
        done
        # deb822 sources: stanzas of Types, URIs, Suites (and Enabled) fields.
        for f in "$sourceparts"/*.sources; do
            awk -v want="$codename" '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " want " "))
                        print uri
                    types = ""; uris = ""; suites = ""; enabled = ""; uri = ""
                }
                /^[ \t]*#/ { next }
                /^[ \t]*$/ { flush(); next }
                {
                    field = tolower($1); $1 = ""; sub(/^ +/, "")
                    if (field == "types:") types = $0
                    else if (field == "uris:") { uris = $0; split($0, u, " "); uri = u[1] }
                    else if (field == "suites:") suites = $0
                    else if (field == "enabled:") enabled = tolower($0)
                }
                END { flush() }' "$f"
        done
    } | sed -n 1p  # reads to the end: head would leave, and the next file's reader die of SIGPIPE
)"

if [ -z "$mirror" ]; then
    echo "debian-mirror: no apt source of this machine serves '$codename'; set ORVIK_DEBIAN_MIRROR to a Debian archive" >&2
    exit 1
fi
echo "${mirror%/}"
