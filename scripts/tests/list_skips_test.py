#!/usr/bin/env python3
"""scripts/list-skips.py on a JUnit file of each kind of skip a run can hold."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "list-skips.py")

# A test skipped by its skip code, a GoogleTest case that CTest ran alone, a Wine suite that
# passed with one skipped case among others (Windows line ends, the summary listing it again),
# a Python unittest run, and tests that skipped nothing.
JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="t" tests="6" failures="0" skipped="2">
  <testcase name="scripts_runs_32bit" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>skipped: no user namespaces here
</system-out>
  </testcase>
  <testcase name="XorrisoImage.VolumeFileNames" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>Running main() from gtest_main.cc
Note: Google Test filter = XorrisoImage.VolumeFileNames
[ RUN      ] XorrisoImage.VolumeFileNames
/src/volume_images_test.cpp:49: Skipped
xorriso not found: the ISO 9660 image cannot be made

[  SKIPPED ] XorrisoImage.VolumeFileNames (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] XorrisoImage.VolumeFileNames
</system-out>
  </testcase>
  <testcase name="vs1setup_wine_test" status="run">
    <system-out>[ RUN      ] Pages.Welcome\r
[       OK ] Pages.Welcome (812 ms)\r
[ RUN      ] EverySetUp/Install.ClickedThroughFromWelcomeToFinish/BaseGlidos\r
Z:\\src\\install_e2e_test.cpp(238): Skipped\r
the sample CD is not mapped as CD-ROM drive D:\r
\r
[  SKIPPED ] EverySetUp/Install.ClickedThroughFromWelcomeToFinish/BaseGlidos (3 ms)\r
[ RUN      ] Pages.Finish\r
[       OK ] Pages.Finish (40 ms)\r
[  PASSED  ] 2 tests.\r
[  SKIPPED ] 1 test, listed below:\r
[  SKIPPED ] EverySetUp/Install.ClickedThroughFromWelcomeToFinish/BaseGlidos\r
</system-out>
  </testcase>
  <testcase name="payload_formats" status="run">
    <system-out>test_header (__main__.Links.test_header) ... ok
test_lnkinfo (__main__.Links.test_lnkinfo) ... skipped 'lnkinfo (liblnk-utils) not installed'

OK (skipped=1)
</system-out>
  </testcase>
  <testcase name="run_xorriso" status="run">
    <system-out>ok: crash-once
</system-out>
  </testcase>
  <testcase name="quiet" status="run"/>
</testsuite>
"""


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines()


class ListSkips(unittest.TestCase):
    def test_every_kind_of_skip_once_with_its_reason(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "results.xml")
            with open(path, "w") as f:
                f.write(JUNIT)
            rc, lines = run(f"win64={path}")
        self.assertEqual(rc, 0)
        self.assertEqual(lines, [
            "  win64: scripts_runs_32bit: skipped: no user namespaces here",
            "  win64: XorrisoImage.VolumeFileNames: xorriso not found: the ISO 9660 image cannot be made",
            "  win64: vs1setup_wine_test: EverySetUp/Install.ClickedThroughFromWelcomeToFinish/BaseGlidos: "
            "the sample CD is not mapped as CD-ROM drive D:",
            "  win64: payload_formats: __main__.Links.test_lnkinfo: lnkinfo (liblnk-utils) not installed",
        ])

    def test_a_run_without_results_is_said(self):
        rc, lines = run("host=/nonexistent/results.xml")
        self.assertEqual(rc, 0)
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("  host: /nonexistent/results.xml: no test results to read"), lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
