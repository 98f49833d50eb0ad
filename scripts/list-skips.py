#!/usr/bin/env python3
"""Lists every test and test case that a ctest run skipped, with its reason, from the
JUnit files of the run (ctest --output-junit, with the whole output of passed tests kept):

    list-skips.py LABEL=FILE...

A test is skipped as a whole by its skip code, or, for a GoogleTest case that CTest runs
alone, by the case's skip line. A Wine suite is one CTest test for a whole program, and a
suite that passed may have skipped cases inside it: those are read from its output, as are
the skipped cases of a Python unittest run. Prints nothing when nothing was skipped.
"""
import re
import sys
import xml.etree.ElementTree as ET

RUN = re.compile(r"^\[ RUN      \] (\S+)")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")
UNITTEST_SKIPPED = re.compile(r"^(\w+) \(([\w.]+)\) \.\.\. skipped '(.*)'$")


def skipped_cases(output):
    """[(case, reason)] of the GoogleTest and unittest cases that the output says skipped."""
    cases, lines = [], []
    for line in output.splitlines():
        line = line.rstrip("\r")
        if RUN.match(line):
            lines = []
            continue
        m = GTEST_SKIPPED.match(line)
        if m:
            # The reason stands between the "file:line: Skipped" line and this one.
            at = max((i for i, text in enumerate(lines) if text.endswith("Skipped")), default=-1)
            reason = " ".join(text.strip() for text in lines[at + 1:] if text.strip())
            cases.append((m.group(1), reason))
            continue
        m = UNITTEST_SKIPPED.match(line)
        if m:
            # Python 3.11 names the case in full in the brackets, older ones its class.
            case = m.group(2) if m.group(2).endswith("." + m.group(1)) else f"{m.group(2)}.{m.group(1)}"
            cases.append((case, m.group(3)))
            continue
        lines.append(line)
    return cases


def test_reason(output, fallback):
    """The reason a test that skipped as a whole gives: its "skipped:" line, else its last."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for line in lines:
        if line.lower().startswith("skipped"):
            return line
    return lines[-1] if lines else fallback


def skips(path):
    """[(test, case or None, reason)] of one JUnit file."""
    found = []
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        inside = skipped_cases(output)
        whole = case.find("skipped")
        if whole is not None and not inside:
            found.append((name, None, test_reason(output, whole.get("message", ""))))
        for inner, reason in inside:
            found.append((name, None if inner == name else inner, reason))
    return found


def main(args):
    rows = []
    for arg in args:
        label, _, path = arg.partition("=")
        try:
            rows += [(label,) + row for row in skips(path)]
        except (OSError, ET.ParseError) as e:
            rows.append((label, path, None, f"no test results to read ({e})"))
    for label, test, case, reason in rows:
        print(f"  {label}: {test}{': ' + case if case else ''}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
