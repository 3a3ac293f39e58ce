#!/bin/sh
# Installs the Debian packages Atelier needs to build, test, cross-check and
# run, when they are missing. Debian 12 or later. A package manager busy
# with another installation is waited for (up to ten minutes) rather than
# failing.
set -eu
packages="g++ cmake ninja-build pkg-config libgtk2.0-dev libgtest-dev libbenchmark-dev xvfb xauth xdotool
python3-numpy python3-opencv desktop-file-utils parallel rsync man-db
clang libclang-rt-14-dev libomp-dev imagemagick"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
wait_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_lock update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait_lock install -y -qq $missing
