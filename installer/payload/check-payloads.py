#!/usr/bin/env python3
"""Checks from the PE file of VS1SETUP.EXE that it holds every payload of the catalogue as
an RCDATA resource under its name, byte for byte the file the build took it from.

  check-payloads.py VS1SETUP.EXE PAYLOADS_TSV CATALOGUE_TSV [--all]

--all: a program of this tree that is not linked in (its target is missing) is a failure.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pe import PE  # noqa: E402
from catalogue import read as read_catalogue  # noqa: E402

RT_RCDATA = 10


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    exe, payloads_tsv, catalogue_tsv = argv[:3]
    require_all = "--all" in argv[3:]
    sources = {}
    with open(payloads_tsv) as f:
        for line in f:
            if line.strip():
                name, path = line.rstrip("\n").split("\t")
                sources[name] = path
    catalogue = {row["name"]: row["origin"] for row in read_catalogue(catalogue_tsv)}
    resources = {name: data for (kind, name), data in PE(exe).resources().items()
                 if kind == RT_RCDATA}
    problems, passed = [], 0
    for name, origin in catalogue.items():
        if name not in sources:
            msg = "%s: not linked in (its program's target is not in this tree)" % name
            if origin == "built" and not require_all:
                print("check-payloads: " + msg)
                continue
            problems.append(msg)
            continue
        if name not in resources:
            problems.append("%s: no RCDATA resource of that name" % name)
            continue
        with open(sources[name], "rb") as f:
            want = f.read()
        if resources[name] != want:
            problems.append("%s: %d bytes in the program, %d in %s" % (
                name, len(resources[name]), len(want), sources[name]))
            continue
        passed += 1
    for name in sorted(set(resources) - set(catalogue)):
        problems.append("%s: an RCDATA resource the catalogue does not list" % name)
    for p in problems:
        print("check-payloads: FAILED " + p)
    print("check-payloads: %s: %d payloads checked, %d problems" % (exe, passed, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
