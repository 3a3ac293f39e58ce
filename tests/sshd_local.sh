#!/bin/sh
# A throw-away ssh server on the loopback address, for the tests of the
# multi-machine script against a real ssh: Debian's sshd as a non-daemon on
# a free port, with its own host key, one user key and a configuration in
# a folder of the test's; every login runs its command from HOME, a folder
# the test gives.
#
#   sshd_local.sh start DIR HOME   prints the ssh command that logs in there
#   sshd_local.sh stop DIR
#
# Exit status 77 when no server can be started here (no sshd, no free
# port, no privilege-separation folder for root).
set -eu
what=$1
dir=$2
case $what in
    stop)
        [ -f "$dir/sshd.pid" ] && kill "$(cat "$dir/sshd.pid")" 2>/dev/null
        exit 0 ;;
    start) home=$3 ;;
    *) echo "usage: $0 start DIR HOME | stop DIR" >&2; exit 2 ;;
esac
sshd=/usr/sbin/sshd
[ -x "$sshd" ] && command -v ssh >/dev/null && command -v ssh-keygen >/dev/null || exit 77
# Run as root, sshd wants the folder its privilege separation uses.
if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then mkdir -p /run/sshd 2>/dev/null || exit 77; fi
ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" </dev/null
ssh-keygen -q -t ed25519 -N '' -f "$dir/user_key" </dev/null
cp "$dir/user_key.pub" "$dir/authorized_keys"
client="ssh -i $dir/user_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR -o ConnectTimeout=10"
for attempt in 1 2 3 4 5; do
    port=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000 ))
    cat > "$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
MaxStartups 100:30:200
MaxSessions 100
ForceCommand cd '$home' && HOME='$home' exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
CONFIG
    "$sshd" -D -e -f "$dir/sshd_config" </dev/null >"$dir/sshd.log" 2>&1 &
    echo $! > "$dir/sshd.pid"
    for wait in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        if $client -p "$port" 127.0.0.1 true </dev/null 2>/dev/null; then
            echo "$client -p $port"
            exit 0
        fi
        kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null || break  # the port was taken
        sleep 0.25
    done
    kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
done
exit 77
