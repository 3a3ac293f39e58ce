#!/bin/sh
# Installs the Debian packages Atelier needs, when they are missing. Debian
# 12 or later. A package manager busy with another installation is waited
# for (up to ten minutes) rather than failing.
#
#   install-deps.sh           everything: build, run, test, benchmark, cross-check
#   install-deps.sh --window  only what building and running the window needs
#
# The readers of WebP (webp-pixbuf-loader), HEIC and AVIF (heif-gdk-pixbuf)
# are optional: installed where the distribution has them, skipped without
# failing where it has not.
set -eu
window="g++ cmake ninja-build pkg-config libgtk2.0-dev libexiv2-dev libpng-dev libjpeg-dev zlib1g-dev"
packages="$window libgtest-dev libbenchmark-dev xvfb xauth xdotool
python3-numpy python3-opencv desktop-file-utils parallel rsync openssh-server openssh-client man-db bash-completion exiv2
clang libclang-rt-14-dev libomp-dev imagemagick"
optional="webp-pixbuf-loader heif-gdk-pixbuf"
case ${1:-} in
    --window) packages=$window ;;
    "") ;;
    *) echo "usage: install-deps.sh [--window]" >&2; exit 2 ;;
esac
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=""
for p in $packages; do installed "$p" || missing="$missing $p"; done
# An optional package is asked for only where the package lists know it,
# so that a distribution without it does not update them at every run.
known() { apt-cache show "$1" > /dev/null 2>&1; }
missing_optional=""
for p in $optional; do installed "$p" || ! known "$p" || missing_optional="$missing_optional $p"; done
[ -z "$missing$missing_optional" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
wait_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_lock update -qq
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait_lock install -y -qq $missing
fi
for p in $optional; do
    installed "$p" && continue
    if known "$p"; then
        echo "Installing (optional): $p"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait_lock install -y -qq "$p" ||
            echo "install-deps.sh: optional $p not installed; its formats are not read" >&2
    else
        echo "install-deps.sh: optional $p is not in this distribution; its formats are not read" >&2
    fi
done
