#!/bin/sh
# Runs xorriso with the arguments given: the one way the build and the tests call it.
# xorriso 1.5.4 has been seen to crash now and then on an input it takes cleanly on the next
# run. A run that died of a signal, or that reports one itself ("UNIX-SIGNAL": it catches
# the signal, prints its ABORT lines and exits 1), is run again, up to three runs in all;
# every retry is said on standard error. Any other failure ends the script at once with
# xorriso's status and its own message. A run that works says nothing: xorriso prints its
# banner on standard error even with -quiet.
# Usage: run_xorriso.sh XORRISO-ARGS...   (exit 77 when xorriso is not installed)
set -u
if ! command -v xorriso >/dev/null 2>&1; then
    echo "run_xorriso: xorriso not found" >&2
    exit 77
fi
err=$(mktemp "${TMPDIR:-/tmp}/run_xorriso.XXXXXX") || exit 1
trap 'rm -f "$err"' EXIT
runs=3
run=1
while :; do
    rc=0
    xorriso "$@" 2>"$err" || rc=$?
    [ $rc -eq 0 ] && exit 0
    crashed=""
    if [ $rc -gt 128 ]; then
        crashed="died of signal $((rc - 128))"
    elif grep -q 'UNIX-SIGNAL' "$err"; then
        crashed="reported $(grep -m 1 -o 'UNIX-SIGNAL: *[A-Z0-9]*' "$err" | tr -s ' ')"
    fi
    if [ -z "$crashed" ] || [ $run -ge $runs ]; then
        cat "$err" >&2
        [ -n "$crashed" ] && echo "run_xorriso: xorriso $crashed in each of $runs runs" >&2
        exit $rc
    fi
    echo "run_xorriso: xorriso $crashed (exit $rc, run $run of $runs): running it again" >&2
    run=$((run + 1))
done
