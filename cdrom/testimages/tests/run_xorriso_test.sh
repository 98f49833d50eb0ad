#!/bin/sh
# run_xorriso.sh, through make_iso.sh, against a stand-in xorriso on PATH: a crash (reported
# by xorriso itself, or a death by signal) is run again, up to three runs in all, each retry
# said; any other failure fails at once with xorriso's message; no xorriso is the skip code.
# The PATH holds only the stand-in and the few tools the scripts use, never the real xorriso.
set -u
here=$(cd "$(dirname "$0")" && pwd)
make_iso="$here/../make_iso.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/run_xorriso_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
ulimit -c 0   # the stand-in's SIGSEGV leaves no core file

mkdir "$work/tools"
for t in sh rm mkdir mktemp grep tr cat printf dirname; do
    ln -s "$(command -v "$t")" "$work/tools/$t"
done
# The stand-in: STANDIN_MODE says how each run goes; every run adds a line to runs.
cat > "$work/standin" <<'SH'
#!/bin/sh
echo run >> "$STANDIN_RUNS"
n=$(grep -c . "$STANDIN_RUNS")
crash() {
    echo 'xorriso 1.5.4 : RockRidge filesystem manipulator, libburnia project.' >&2
    printf '\n\nUNIX-SIGNAL:  SIGSEGV  errno= 0\n' >&2
    echo 'xorriso : ABORT : Trying to shut down busy drives' >&2
    echo 'xorriso : ABORT : Program done. Even if you do not see a shell prompt.' >&2
    exit 1
}
case "$STANDIN_MODE:$n" in
    crash-once:1 | crash-always:*) crash ;;
    segv-once:1) kill -SEGV $$ ;;
    error:*) echo "xorriso : FAILURE : Cannot acquire drive 'stdio:/no/such/folder/sample.iso'" >&2; exit 5 ;;
esac
out=""
while [ $# -gt 0 ]; do
    [ "$1" = -o ] && out=$2
    shift
done
echo 'xorriso 1.5.4 : RockRidge filesystem manipulator, libburnia project.' >&2
printf 'CD001' > "$out"
SH

fail=0 failed=0
check() { # case what got wanted
    if [ "$3" != "$4" ]; then echo "FAILED: $1: $2 is '$3', wanted '$4'"; failed=1; fi
}
has() { # case file text
    grep -qF -- "$3" "$2" || { echo "FAILED: $1: no '$3' in its output:"; sed 's/^/    /' "$2"; failed=1; }
}

# mode       exit runs retries image  its standard error holds (the rest of the line)
while read -r mode want_rc want_runs want_retries want_image message; do
    d="$work/$mode"
    mkdir -p "$d/bin" "$d/out"
    [ "$mode" = missing ] || cp "$work/standin" "$d/bin/xorriso"
    chmod +x "$d/bin/"* 2>/dev/null
    : > "$d/runs"
    rc=0
    PATH="$d/bin:$work/tools" STANDIN_MODE=$mode STANDIN_RUNS="$d/runs" \
        sh "$make_iso" "$d/out" >"$d/stdout" 2>"$d/stderr" || rc=$?
    check "$mode" "exit status" "$rc" "$want_rc"
    check "$mode" "runs of xorriso" "$(grep -c . "$d/runs")" "$want_runs"
    check "$mode" "retries said" "$(grep -c 'running it again' "$d/stderr")" "$want_retries"
    image=no
    [ -s "$d/out/sample.iso" ] && image=yes
    check "$mode" "image made" "$image" "$want_image"
    has "$mode" "$d/stderr" "$message"
    [ -e "$d/out/sample.tree" ] && { echo "FAILED: $mode: the source tree is left behind"; failed=1; }
    if [ $failed = 0 ]; then echo "ok: $mode"; else fail=1 failed=0; fi
done <<'TABLE'
crash-once   0  2 1 yes run_xorriso: xorriso reported UNIX-SIGNAL: SIGSEGV (exit 1, run 1 of 3): running it again
segv-once    0  2 1 yes run_xorriso: xorriso died of signal 11 (exit 139, run 1 of 3): running it again
crash-always 1  3 2 no  run_xorriso: xorriso reported UNIX-SIGNAL: SIGSEGV in each of 3 runs
error        5  1 0 no  xorriso : FAILURE : Cannot acquire drive 'stdio:/no/such/folder/sample.iso'
missing      77 0 0 no  run_xorriso: xorriso not found
TABLE
exit $fail
