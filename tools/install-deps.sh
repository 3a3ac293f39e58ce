#!/bin/sh
# Installs the Debian packages Atelier needs to build, test and run, when
# they are missing. Debian 12 or later.
set -eu
packages="g++ cmake ninja-build pkg-config libgtk2.0-dev libgtest-dev libbenchmark-dev xvfb xauth xdotool"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
