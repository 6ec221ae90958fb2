#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
    build-essential cmake ninja-build pkg-config ccache python3
    juce-modules-source fst-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxcb1-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxext-dev libxcomposite-dev libxtst-dev libasound2-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth fonts-open-sans
    openbox  # the window manager one editor test runs under
)

# scripts/fetch-fonts.sh brings Nunito Sans in with npm. A machine that has an npm command keeps
# it: Debian's npm package conflicts with a Node.js installed from elsewhere (NodeSource's
# includes its own npm).
if ! command -v npm >/dev/null; then
    packages+=(npm)
fi

"$root/scripts/ensure-packages.sh" "${packages[@]}"
