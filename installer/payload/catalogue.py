#!/usr/bin/env python3
"""The one reader of catalogue.tsv, the list of VS1SETUP.EXE's payloads.

  catalogue.py CATALOGUE OUTDIR   writes the rows in the forms the build and the tests read:
                                  OUTDIR/catalogue.cmake  CMake variables, for include()
                                  OUTDIR/payload_catalogue.h  a C++ table
                                  (a file whose contents would not change is left alone)

The Python scripts import it: read(path) gives the rows as dicts, in file order, with
"bytes" None where the catalogue gives no size ("-").
"""
import os
import sys

COLUMNS = ("name", "bytes", "origin", "file", "target", "when", "by")


def read(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != len(COLUMNS):
                raise SystemExit("%s:%d: %d columns, not the %d of %s"
                                 % (path, number, len(cols), len(COLUMNS), ", ".join(COLUMNS)))
            row = dict(zip(COLUMNS, cols))
            row["bytes"] = None if row["bytes"] == "-" else int(row["bytes"])
            rows.append(row)
    return rows


def cmake(rows):
    out = ["# The payloads of catalogue.tsv, written by catalogue.py: do not edit.",
           "# VS_PAYLOADS lists the names in catalogue order; per name, its BYTES (empty where",
           "# the catalogue gives no size), ORIGIN and FILE.",
           "set(VS_PAYLOADS \"%s\")" % ";".join(r["name"] for r in rows)]
    for r in rows:
        for key, value in (("BYTES", "" if r["bytes"] is None else str(r["bytes"])),
                           ("ORIGIN", r["origin"]), ("FILE", r["file"])):
            out.append("set(VS_PAYLOAD_%s_%s \"%s\")" % (r["name"], key, value))
    return "\n".join(out) + "\n"


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def header(rows):
    out = ["// The payloads of catalogue.tsv, written by catalogue.py: do not edit.",
           "#pragma once",
           "",
           "struct TCatalogueRow {",
           "    const char* Name;",
           "    const char* Origin;   // own, built, picture, program or supplied",
           "    const char* Target;   // spelt as the run that writes it spells the path",
           "    const char* By;       // the run that writes it: Install, Finish or Service",
           "};",
           "",
           "inline constexpr TCatalogueRow kCatalogue[] = {"]
    for r in rows:
        out.append("    {%s}," % ", ".join(c_string(r[k]) for k in ("name", "origin", "target", "by")))
    out.append("};")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    rows, out = read(argv[0]), argv[1]
    os.makedirs(out, exist_ok=True)
    write_if_changed(os.path.join(out, "catalogue.cmake"), cmake(rows))
    write_if_changed(os.path.join(out, "payload_catalogue.h"), header(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
