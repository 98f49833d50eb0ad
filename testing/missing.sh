#!/bin/sh
# Ends a test that needs a tool or a set-up step that is not there: missing.sh WHAT
# Run on its own (ctest on a machine without the tool), the test is skipped with the reason
# (exit 77); in the full run it fails with it (exit 1), because scripts/test.sh installs
# every tool and sets everything up first and says so with VS_FULL_RUN=1.
# A test script ends with it: exec sh testing/missing.sh "xorriso not found"
if [ "${VS_FULL_RUN:-0}" = 1 ]; then
    echo "FAILED: $* (the full run, scripts/test.sh, provides it)"
    exit 1
fi
echo "skipped: $*"
exit 77
