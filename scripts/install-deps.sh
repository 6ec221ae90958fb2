#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, on Debian 12 and 13. Safe to
# run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
    build-essential cmake ninja-build pkg-config ccache python3
    fst-dev
    libpng-dev libjpeg-dev  # the framework's image loaders: its CMake package links them
    libfreetype-dev libfontconfig1-dev libx11-dev libxcb1-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxext-dev libxcomposite-dev libxtst-dev libasound2-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth fonts-open-sans
    openbox  # the window manager one editor test runs under
    locales  # the sources of a locale with a decimal comma, which a preset file test builds
)

# scripts/fetch-fonts.sh brings Nunito Sans in with npm. A machine that has an npm command keeps
# it: Debian's npm package conflicts with a Node.js installed from elsewhere (NodeSource's
# includes its own npm).
if ! command -v npm >/dev/null; then
    packages+=(npm)
fi

# The framework: the distribution's package where its archive carries the release the plug-in is
# made for, whatever the packaging revision (Debian 12's 7.0.5+ds-1, Ubuntu 24.04's 7.0.5+ds-2):
# configure takes it when its files match the pins, and names each that does not. Elsewhere (Debian
# 13 has 8.0.6) configure brings Debian 12's packages of that release into the build
# (scripts/fetch-framework.sh) and the machine's own is left out.
framework=juce-modules-source
release="$(sed -n "s/^[0-9a-f]\{64\}  $framework""_\([0-9.]*\).*/\1/p" \
    "$root/third_party/framework-packages.sha256" | head -n 1)"
# A Debian version is [epoch:]upstream[-revision]; a repacked upstream ends +ds or ~ds.
of_release() { [[ "${1#*:}" =~ ^${release//./\\.}([+~-]|$) ]]; }
installed="$(dpkg-query -W -f='${Version}' "$framework" 2>/dev/null || true)"
candidate() { apt-cache policy "$framework" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }'; }
if of_release "$installed"; then
    packages+=("$framework")
else
    # Apt knows no candidate of any package before its lists are read (a fresh container's are
    # empty): read them first, or the machine's own 7.0.5 would be passed over for a download.
    wanted="$(candidate)"
    if [ -z "$wanted" ]; then
        "$root/scripts/ensure-packages.sh" --lists
        wanted="$(candidate)"
    fi
    if of_release "$wanted"; then
        packages+=("$framework")
    fi
fi

"$root/scripts/ensure-packages.sh" "${packages[@]}"
