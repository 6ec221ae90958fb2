#!/usr/bin/env bash
# Runs the README's two commands as a new user would on a fresh Debian: makes a root of the release
# with debootstrap from the Debian archive this machine's apt uses (made once, kept in a cache outside
# the clone), copies it afresh for each run, puts a fresh clone of the current commit in it, and runs
# bash scripts/install-and-demo.sh, then bash scripts/test.sh, inside it with chroot. Fails when either
# fails. Needs root (with sudo when not run as root). Uncommitted changes are not in the clone.
#   bash scripts/debian-check.sh [RELEASE]     trixie (Debian 13) unless named: bookworm (Debian 12)
#   taskset -c 0,1 bash scripts/debian-check.sh  on two cores, as CI has them
# The cache is /var/cache/kw-orvik2-debian/<release>/ (ORVIK_DEBIAN_CHECK_CACHE): base/ the root as
# debootstrap made it, debs/ the packages apt brought in earlier runs, ccache/ the compiler's cache
# of earlier runs (cold, the first command alone took 74 min on a busy machine; remove it for a cold
# run), run/ the last run's root.
set -euo pipefail
# Read whole before it runs: the check takes long, and bash would read an edited file's new bytes at
# the old offsets.
{
root="$(cd "$(dirname "$0")/.." && pwd)"
release="${1:-trixie}"

if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env "$0" "$@"
fi

cache="${ORVIK_DEBIAN_CHECK_CACHE:-/var/cache/kw-orvik2-debian}/$release"
base="$cache/base"
run="$cache/run"
commit="$(git -C "$root" rev-parse HEAD)"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "debian-check: the working tree has uncommitted changes; the check runs commit $commit" >&2
fi
mirror="$("$root/scripts/debian-mirror.sh")"

# What is mounted inside the run's root, deepest first; nothing is removed while one is there.
mounts_inside() { findmnt -rn -o TARGET | awk -v r="$run/" 'index($0, r) == 1' | sort -r; }
unmount_all() {
    local m
    for m in $(mounts_inside); do
        umount "$m" 2>/dev/null || umount -l "$m"
    done
}

if [ ! -f "$base/etc/os-release" ]; then
    "$root/scripts/ensure-packages.sh" debootstrap
    rm -rf "$base.new"
    mkdir -p "$cache"
    echo "debian-check: making a $release root from $mirror (once)"
    debootstrap "$release" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { echo "debian-check: debootstrap failed, see $cache/debootstrap.log" >&2; exit 1; }
    mv "$base.new" "$base"
fi

unmount_all
if [ -n "$(mounts_inside)" ]; then
    echo "debian-check: something is still mounted under $run; not removing it" >&2
    exit 1
fi
rm -rf "$run"
cp -a "$base" "$run"
trap unmount_all EXIT

# The machine's network settings: its resolver, its apt's proxies, its certificate bundle and npm's
# settings (a proxy that signs with its own authority is trusted the same way inside).
cp -L /etc/resolv.conf "$run/etc/resolv.conf"
# No service a package brings is started inside.
printf '#!/bin/sh\nexit 101\n' >"$run/usr/sbin/policy-rc.d"
chmod 0755 "$run/usr/sbin/policy-rc.d"
apt-config dump | grep -E '^Acquire::([a-z]+::Proxy|Check-Valid-Until|Check-Date) ' \
    >"$run/etc/apt/apt.conf.d/90machine-archive" || true
# The suites an installed Debian has: the release, its updates and its security updates.
{
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    if security="$("$root/scripts/debian-mirror.sh" -security 2>/dev/null)"; then
        echo "deb $security $release-security main"
    fi
} >"$run/etc/apt/sources.list"
machine_ca=/etc/ssl/certs/ca-certificates.crt
if [ -f "$machine_ca" ]; then
    install -D -m 0644 "$machine_ca" "$run/etc/ssl/machine-ca.crt"
fi
inside_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
if [ -f "$run/etc/ssl/machine-ca.crt" ]; then
    inside_env+=(NODE_EXTRA_CA_CERTS=/etc/ssl/machine-ca.crt npm_config_cafile=/etc/ssl/machine-ca.crt)
fi
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    if [ -n "${!v:-}" ]; then inside_env+=("$v=${!v}"); fi
done
if command -v npm >/dev/null; then
    user_npmrc="$(npm config get userconfig 2>/dev/null || true)"
    global_npmrc="$(npm config get globalconfig 2>/dev/null || true)"
    if [ -f "$user_npmrc" ]; then cp "$user_npmrc" "$run/root/.npmrc"; fi
    if [ -f "$global_npmrc" ]; then cp "$global_npmrc" "$run/etc/npmrc"; fi
elif [ -f "$HOME/.npmrc" ]; then
    cp "$HOME/.npmrc" "$run/root/.npmrc"
fi

mkdir -p "$cache/debs" "$cache/ccache" "$run/root/.cache/ccache"
mount --bind "$cache/debs" "$run/var/cache/apt/archives"
mount --bind "$cache/ccache" "$run/root/.cache/ccache"
mount -t proc proc "$run/proc"
mount -t sysfs sysfs "$run/sys"
mount --bind /dev "$run/dev"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$run/dev/pts"
mount -t tmpfs tmpfs "$run/dev/shm"

git clone -q --no-checkout "$root" "$run/root/kw-orvik2"
git -C "$run/root/kw-orvik2" checkout -q --detach "$commit"

inside() {
    local started=$SECONDS status=0
    echo "debian-check: $release: $1"
    chroot "$run" /usr/bin/env -i "${inside_env[@]}" bash -c "cd /root/kw-orvik2 && $1" || status=$?
    echo "debian-check: $release: $1 $([ $status -eq 0 ] && echo passed || echo "FAILED ($status)") after $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
    return $status
}
inside "bash scripts/install-and-demo.sh"
inside "bash scripts/test.sh"
exit
}
