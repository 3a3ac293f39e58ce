#!/bin/sh
# Installs Atelier into a temporary prefix and starts the installed program
# from another folder: it must find its own data there, take a relative
# picture path from where the user stands, and the command-line tool too.
# Usage: installation.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) without a
# display or xdotool.
set -eu
build=$1
source=$2
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
command -v xdotool > /dev/null || { echo "no xdotool: skipped"; exit 77; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/atelier-install-XXXXXX")
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
    rm -rf "$tmp"
}
trap finish EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

for f in bin/atelier bin/atelier-cli bin/atelier-parallel share/man/man1/atelier.1 share/man/man1/atelier-cli.1 \
         share/atelier/gtk_image_example_2.24.glade share/atelier/images/ovra.jpg \
         share/applications/atelier.desktop share/icons/hicolor/64x64/apps/atelier.png; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for k in 01 02 03 04 05 06; do [ -f "$prefix/share/atelier/img/blur$k.png" ] || fail "icon blur$k.png"; done
i=0
while [ $i -le 50 ]; do
    n=$(printf "%02d" $i)
    [ -f "$prefix/share/atelier/img/f$n.png" ] || fail "icon f$n.png is not installed"
    i=$((i + 1))
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/share/applications/atelier.desktop" || fail "the .desktop file"
fi

[ -x "$prefix/bin/atelier-parallel" ] || fail "atelier-parallel is not executable"
# --help and --version answer without a display, as atelier-cli's do.
DISPLAY= "$prefix/bin/atelier" --version | grep -q '^atelier [0-9]' || fail "atelier --version"
DISPLAY= "$prefix/bin/atelier" --help | grep -q '^Usage:' || fail "atelier --help"

# Somewhere else, with a picture of the user's own under a relative name.
elsewhere="$tmp/elsewhere"
mkdir "$elsewhere"
cp "$source/tests/data/coffee.png" "$elsewhere/photo.png"
cd "$elsewhere"

# Starts the installed program with the arguments given, waits for its
# window, checks its trace and that it said nothing on standard error.
starts() {
    expected=$1
    shift
    "$prefix/bin/atelier" "$@" > "$tmp/out" 2> "$tmp/err" &
    pid=$!
    waited=0
    # The toolkit marks an unmapped leader window with the pid at once:
    # only a visible window means the program is up.
    until xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1; do
        kill -0 "$pid" 2> /dev/null || { cat "$tmp/err" >&2; fail "atelier $* ended at start-up"; }
        [ $waited -lt 400 ] || fail "atelier $*: no window after 20 s"
        sleep 0.05
        waited=$((waited + 1))
    done
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    # The next instance starts once the server has let go of this one's
    # windows: a GTK+ 2 program mapping its own while another client's
    # window under the pointer is being destroyed can die of BadWindow.
    waited=0
    while xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1; do
        [ $waited -lt 400 ] || fail "atelier $*: its window stays 20 s after its end"
        sleep 0.05
        waited=$((waited + 1))
    done
    pid=""
    [ "$(cat "$tmp/out")" = "Opening file: '$expected'" ] || fail "atelier $*: trace '$(cat "$tmp/out")'"
    if grep -E "CRITICAL|WARNING" "$tmp/err"; then fail "atelier $*: toolkit messages"; fi
}
starts photo.png photo.png
starts images/ovra.jpg

# A relative picture that is not where the user stands is not looked for in
# the program's data.
if "$prefix/bin/atelier" ovra.jpg > "$tmp/out" 2> "$tmp/err"; then fail "atelier ovra.jpg started"; fi
grep -q "'ovra.jpg'" "$tmp/err" || fail "the message does not name ovra.jpg: $(cat "$tmp/err")"

"$prefix/bin/atelier-cli" grey photo.png grey.png > /dev/null || fail "atelier-cli grey"
[ -s grey.png ] || fail "atelier-cli wrote no grey.png"
echo "installed into $prefix and started from $elsewhere"
