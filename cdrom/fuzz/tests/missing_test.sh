#!/bin/sh
# run_fuzz.sh without clang or without libFuzzer's runtime: skipped (77) when run on its
# own, failed (1) in the full run (VS_FULL_RUN=1), with what is missing named either way.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_missing_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A clang++ that compiles but has no libFuzzer to link.
cat > "$work/clang++" <<'SH'
#!/bin/sh
echo "/usr/bin/ld: cannot find /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a" >&2
exit 1
SH
chmod +x "$work/clang++"

fail=0
# clang++            VS_FULL_RUN exit  all that it says (the rest of the line)
while read -r clangxx full want_rc want; do
    name="$clangxx, VS_FULL_RUN=$full"
    [ "$clangxx" = standin ] && clangxx="$work/clang++"
    want=$(echo "$want" | sed "s|WORK|$work|")
    rc=0
    out=$(CLANGXX=$clangxx VS_FULL_RUN=$full sh "$here/../run_fuzz.sh" "$work/run" 1 volume 2>&1) || rc=$?
    if [ "$rc" != "$want_rc" ]; then
        echo "FAILED: $name: exit status $rc, wanted $want_rc: $out"; fail=1
    elif [ "$out" != "$want" ]; then
        echo "FAILED: $name: said '$out', wanted '$want'"; fail=1
    else
        echo "ok: $name: $out"
    fi
done <<'TABLE'
/nonexistent/clang++ 0 77 skipped: run_fuzz: /nonexistent/clang++ not found (clang): no fuzzing
/nonexistent/clang++ 1 1  FAILED: run_fuzz: /nonexistent/clang++ not found (clang): no fuzzing (the full run, scripts/test.sh, provides it)
standin              0 77 skipped: run_fuzz: WORK/clang++ cannot link libFuzzer (libclang-rt-dev): no fuzzing
standin              1 1  FAILED: run_fuzz: WORK/clang++ cannot link libFuzzer (libclang-rt-dev): no fuzzing (the full run, scripts/test.sh, provides it)
TABLE
exit $fail
