#!/usr/bin/env bash
# Brings the fonts that the plug-in embeds into the folder given (the build's own), and checks
# every file against the sums kept in src/resources/fonts/SHA256SUMS. Quick when they are there.
#   bash scripts/fetch-fonts.sh DEST
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:?usage: fetch-fonts.sh DEST}"
sums="$root/src/resources/fonts/SHA256SUMS"

# Nunito Sans 3.101 as static TrueType files (SIL Open Font License 1.1).
nunito_package="@expo-google-fonts/nunito-sans@0.4.2"
nunito_weights=(200ExtraLight 300Light 400Regular 600SemiBold 700Bold 900Black)
# Open Sans Bold 1.10 (Apache License 2.0), from Debian's fonts-open-sans.
open_sans_bold=/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf

fonts_match() { (cd "$dest" && sha256sum --quiet --check "$sums" >/dev/null 2>&1); }

mkdir -p "$dest"
if fonts_match; then
    exit 0
fi

if [ ! -f "$open_sans_bold" ]; then
    "$root/scripts/install-deps.sh"
fi
cp "$open_sans_bold" "$dest/OpenSans-Bold.ttf"

# The packages bring npm where the machine has none (a configure run without scripts/build.sh).
command -v npm >/dev/null || "$root/scripts/install-deps.sh"
command -v npm >/dev/null || { echo "fetch-fonts: npm is needed to bring in Nunito Sans" >&2; exit 1; }
echo "fetch-fonts: bringing Nunito Sans ($nunito_package) through npm" >&2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent --prefer-offline "$nunito_package" >/dev/null && tar -xzf ./*.tgz)
for weight in "${nunito_weights[@]}"; do
    cp "$work/package/$weight/NunitoSans_$weight.ttf" "$dest/"
done

if ! (cd "$dest" && sha256sum --quiet --check "$sums"); then
    echo "fetch-fonts: a font file in $dest differs from its recorded sum" >&2
    exit 1
fi
