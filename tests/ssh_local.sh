#!/bin/sh
# Stands in for ssh to a machine in the tests: drops ssh's options and the
# host name and runs the command here, from the home folder as a remote
# login shell would, so that GNU parallel's --transferfile, --return and
# --cleanup really copy and remove files.
while [ $# -gt 0 ]; do
    case $1 in
        -o|-p|-l|-i|-F|-S) shift 2 ;;
        -*) shift ;;
        *) break ;;
    esac
done
shift
[ "${1-}" = "--" ] && shift
cd "$HOME" || exit 255
exec sh -c "$*"
