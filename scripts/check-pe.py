#!/usr/bin/env python3
"""Checks the i686 deliverables of a cross build from their files: PE machine type,
subsystem, that every imported DLL is one Windows ships in its system folder, the exports
of the driver, and the version block. Usage: check-pe.py BUILD_DIR [--all]
--all: a deliverable that is not built is a failure (CI); otherwise it is listed."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe import PE, MACHINES, SUBSYSTEMS  # noqa: E402

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "version.dll", "msvcrt.dll",
    "ws2_32.dll", "wsock32.dll", "shlwapi.dll", "winmm.dll", "ntdll.dll",
}

# file (relative to the build folder), kind, extra imports allowed, version strings required
DELIVERABLES = [
    ("installer/VS1SETUP.exe", "gui", set(),
     {"040904E4": {"FileVersion": "1.0.6.92", "ProductVersion": "1.0.0.0",
                   "FileDescription": "Vault Seeker Deluxe Setup",
                   "OriginalFilename": "VS1SETUP.EXE"}}),
    ("service/VSDSSVCS.exe", "gui", set(),
     {"040904E4": {"FileVersion": "1.0.0.5", "ProductVersion": "1.0.0.0",
                   "FileDescription": "Vault Seeker Deluxe Setup Service",
                   "OriginalFilename": "VSDSSVCS.EXE"}}),
    ("cdrom/driver/VDMCDROM.dll", "dll", {"ntvdm.exe"},
     {"040904B0": {"FileVersion": "1, 0, 0, 5", "InternalName": "vdmcdrom",
                   "OriginalFilename": "vdmcdrom.dll"}}),
]
DRIVER_EXPORTS = {1: "VDDDispatch", 2: "VDDInitialize", 3: "VDDRegisterInit"}


def find(build, rel):
    folder, name = os.path.split(os.path.join(build, rel))
    if os.path.isdir(folder):
        for f in os.listdir(folder):
            if f.lower() == name.lower():
                return os.path.join(folder, f)
    return None


def check(path, kind, extra, versions):
    problems = []
    pe = PE(path)
    if MACHINES.get(pe.machine) != "i386":
        problems.append(f"machine {pe.machine:#x}, not i386")
    if kind == "dll":
        if not pe.dll:
            problems.append("not a DLL")
    elif pe.dll:
        problems.append("a DLL, not a program")
    if kind == "gui" and SUBSYSTEMS.get(pe.subsystem) != "gui":
        problems.append(f"subsystem {pe.subsystem}, not the GUI subsystem")
    for dll in pe.imports():
        if dll.lower() not in SYSTEM_DLLS | extra:
            problems.append(f"imports {dll}, which Windows does not ship")
    tables = pe.version_strings()
    if not tables:
        problems.append("no version block")
    for table, want in versions.items():
        got = tables.get(table)
        if got is None:
            problems.append(f"no version string table {table} (has {sorted(tables)})")
            continue
        for key, value in want.items():
            if got.get(key) != value:
                problems.append(f"version {table}/{key} is {got.get(key)!r}, not {value!r}")
    if kind == "dll":
        module, exports = pe.exports()
        if (module or "").lower() != "vdmcdrom.dll":
            problems.append(f"export module name {module!r}")
        if exports != DRIVER_EXPORTS:
            problems.append(f"exports {exports}, not {DRIVER_EXPORTS}")
    return pe, problems


def main():
    build = sys.argv[1]
    require_all = "--all" in sys.argv
    failed = False
    for rel, kind, extra, versions in DELIVERABLES:
        path = find(build, rel)
        if path is None:
            print(f"check-pe: {rel}: not built{' (FAILED)' if require_all else ''}")
            failed |= require_all
            continue
        pe, problems = check(path, kind, extra, versions)
        name = os.path.basename(path)
        if problems:
            failed = True
            for p in problems:
                print(f"check-pe: {name}: FAILED: {p}")
        else:
            print(f"check-pe: {name}: i386 {SUBSYSTEMS.get(pe.subsystem, pe.subsystem)}"
                  f"{' DLL' if pe.dll else ''}, imports {', '.join(sorted(d.upper() for d in pe.imports()))}: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
