#!/bin/sh
# The XorrisoImage cases of the driver's tests when their image cannot be made: with an
# xorriso that fails, every case fails with its status and message and none is skipped;
# without xorriso, every case is skipped, or fails in the full run (VS_FULL_RUN=1).
# xorriso_image_test.sh DRIVER_TESTS_PROGRAM
set -u
tests=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/xorriso_image_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/failing" "$work/none"
cat > "$work/failing/xorriso" <<'SH'
#!/bin/sh
echo "xorriso : FAILURE : Cannot acquire drive 'stdio:/no/such/folder/sample.iso'" >&2
exit 5
SH
chmod +x "$work/failing/xorriso"
# Without xorriso: a PATH of the tools make_iso.sh uses, and no more.
for t in sh rm mkdir mktemp grep tr cat printf dirname; do
    ln -s "$(command -v "$t")" "$work/none/$t"
done
cases=$("$tests" --gtest_list_tests --gtest_filter='XorrisoImage.*' | grep -c '^  ')
[ "$cases" -gt 0 ] || { echo "FAILED: no XorrisoImage cases in $tests"; exit 1; }

fail=0
# xorriso  VS_FULL_RUN  cases that end so  what the output holds (the rest of the line)
while read -r xorriso full ending message; do
    if [ "$xorriso" = failing ]; then path="$work/failing:$PATH"; else path="$work/none"; fi
    out=$(PATH=$path VS_FULL_RUN=$full "$tests" --gtest_filter='XorrisoImage.*' 2>&1)
    name="$xorriso xorriso, VS_FULL_RUN=$full"
    # The result line of each case (the summary lists them again, without a time).
    failed=$(echo "$out" | grep -c '^\[  FAILED  \] XorrisoImage\..* ([0-9]* ms)$')
    skipped=$(echo "$out" | grep -c '^\[  SKIPPED \] XorrisoImage\..* ([0-9]* ms)$')
    if [ "$ending" = failed ]; then want_failed=$cases want_skipped=0; else want_failed=0 want_skipped=$cases; fi
    if [ "$failed" != "$want_failed" ] || [ "$skipped" != "$want_skipped" ]; then
        echo "FAILED: $name: $failed of $cases cases failed and $skipped skipped, wanted every one $ending:"
        echo "$out" | sed 's/^/    /'; fail=1
    elif ! echo "$out" | grep -qF -- "$message"; then
        echo "FAILED: $name: no '$message' in:"; echo "$out" | sed 's/^/    /'; fail=1
    else
        echo "ok: $name: all $cases cases $ending"
    fi
done <<'TABLE'
failing 0 failed  make_iso.sh failed (exit 5):
failing 0 failed  xorriso : FAILURE : Cannot acquire drive 'stdio:/no/such/folder/sample.iso'
none    0 skipped xorriso not found: the ISO 9660 image cannot be made
none    1 failed  xorriso not found: the ISO 9660 image cannot be made (the full run, scripts/test.sh, provides it)
TABLE
exit $fail
