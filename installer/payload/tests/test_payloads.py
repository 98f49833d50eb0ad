#!/usr/bin/env python3
"""Checks the payload files of a build against their published formats and fixed texts,
with readers that are not the generator's: the expected texts are written out here, the
PIF files are walked by the parser below, the shell links are read by lnkinfo and the
icon by ImageMagick's identify.

  test_payloads.py PAYLOADS_TSV CATALOGUE_TSV [unittest options]
"""
import functools
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import catalogue  # noqa: E402

PAYLOADS = {}
CATALOGUE = {}


def needs(tool, package):
    """A test that reads with TOOL: skipped where it is not installed, but failed in the full
    run (VS_FULL_RUN=1), where scripts/test.sh has installed every tool first."""
    if shutil.which(tool):
        return lambda test: test
    what = f"{tool} ({package}) not installed"
    if os.environ.get("VS_FULL_RUN") != "1":
        return unittest.skip(what)

    def failing(test):
        @functools.wraps(test)
        def fail(self):
            self.fail(f"{what} (the full run, scripts/test.sh, provides it)")
        return fail
    return failing


def data(name):
    with open(PAYLOADS[name], "rb") as f:
        return f.read()


def crlf(text, final=True):
    lines = text.split("\n")
    return ("\r\n".join(lines) + ("\r\n" if final else "")).encode("ascii")


SERVICE = '"Vault Seeker Deluxe Setup Multiprocessor Helper"'

VALT_VLP = """[program]
workdir=C:\\Valtseek
params=
executable=C:\\Valtseek\\VALT.EXE
icon=C:\\VALTSEEK\\vs1.ico,0
[winnt.pmode]
useCLIPOPF=no
[winnt.dos]
autoexec=c:\\valtseek\\vdmcdrom.exe
useAutoexec=yes
[vdms.midi]
sysExLed=Scroll Lock
[winnt.dosbox]
exitClose=yes
[vdms.gameport]
enabled=no
[winnt.storage]
useCDROM=yes
[winnt.scheduling]
detectIdle=yes
idlePrio=41
compatHWEmu=yes
[vdms.sb.fm]
enabled=no
[winnt.video]
useVESA=yes"""

HMISET = """
[DIGITAL]
DeviceName  = {device}
DeviceIRQ   = {irq}
DeviceDMA   = 1
DevicePort  = 0x220
DeviceID    = 0xe016

[MIDI]
DeviceName  = No MIDI Device
DevicePort  = 0xffffffff
DeviceID    = 0xffffffff"""

VALTVDM_BAT = """@echo off
cls
echo -----------------------------------------------
echo Vault Seeker Deluxe Setup v1.06 (build 64)
echo -----------------------------------------------
echo.
echo Preparing VDMSound environment...
echo.
IF NOT EXIST DOSDRV.EXE GOTO MISSINGVDM
dosdrv.exe
echo.
echo Now Starting Vault Seeker Original...
echo.

IF EXIST VALT.EXE GOTO STARTEXE
echo ERROR: Could not load Vault Seeker executable.
echo        VALT.EXE could not found.
GOTO FAILED

:MISSINGVDM
echo ERROR: VDMSound could not be loaded.
echo        DOSDRV.EXE is missing.
GOTO FAILED

:STARTEXE
VALT.EXE
GOTO END

:FAILED
echo.
PAUSE
echo.

:END"""


class Texts(unittest.TestCase):
    def test_service_batches_call_programs_by_full_path(self):
        self.assertEqual(data("VSDSSTART_BAT"), crlf(
            "@echo off\nC:\\VALTSEEK\\VSDSSVCS.EXE -install -silent\n"
            "%SystemRoot%\\system32\\net.exe start " + SERVICE, final=False))
        self.assertEqual(data("VSDSSTOP_BAT"), crlf(
            "@echo off\n%SystemRoot%\\system32\\net.exe stop " + SERVICE + "\n"
            "C:\\VALTSEEK\\VSDSSVCS.EXE -uninstall -silent", final=False))

    def test_launch_profiles(self):
        self.assertEqual(data("VALT_VLP"), crlf(VALT_VLP))
        gold = VALT_VLP.replace("VALT.EXE", "VALTLD.EXE").replace("vs1.ico", "vs1gold.ico")
        self.assertEqual(data("VALTLD_VLP"), crlf(gold))
        self.assertEqual((len(data("VALT_VLP")), len(data("VALTLD_VLP"))), (443, 449))

    def test_sound_configurations(self):
        cases = [("HMISET5_CFG", "Sound Blaster 16/AWE32", "5", 220),
                 ("HMISET5SB_CFG", "Soundblaster", "5", 210),
                 ("HMISET7_CFG", "Sound Blaster 16/AWE32", "7", 220),
                 ("HMISET7SB_CFG", "Soundblaster", "7", 210)]
        for name, device, irq, size in cases:
            with self.subTest(name):
                self.assertEqual(data(name), crlf(HMISET.format(device=device, irq=irq)))
                self.assertEqual(len(data(name)), size)

    def test_settings(self):
        self.assertEqual(data("SETTINGS_DAT"), bytes.fromhex(
            "FF00A50048005000 4B004D0047004900 4F004E009C005100 52004C0053000400"
            "0000 0100 0000 0000 0000 0000 F03F".replace(" ", "")))

    def test_game_batches(self):
        self.assertEqual(data("VALTVDM_BAT"), crlf(VALTVDM_BAT))
        gold = VALTVDM_BAT.split("\n")
        for line, text in [(12, "echo Now Starting Vault Seeker Lost Depths..."),
                           (15, "IF EXIST VALTLD.EXE GOTO STARTEXE"),
                           (16, "echo ERROR: Could not load Vault Seeker Gold executable."),
                           (17, "echo        VALTLD.EXE could not found."),
                           (26, "VALTLD.EXE")]:
            gold[line - 1] = text
        self.assertEqual(len(gold), 34)
        self.assertEqual(data("VSLDVDM_BAT"), crlf("\n".join(gold)))


# --- PIF: an independent walk of Microsoft's program information file format -------------
def pif_sections(raw):
    """[(name, header offset, data offset, length)] following the chain from 171h."""
    out, at, seen = [], 0x171, set()
    while at != 0xFFFF:
        if at in seen or at + 22 > len(raw):
            raise ValueError("broken section chain at %#x" % at)
        seen.add(at)
        name = raw[at:at + 16].split(b"\0")[0].decode("ascii")
        nxt, data_at, length = struct.unpack_from("<HHH", raw, at + 16)
        out.append((name, at, data_at, length))
        at = nxt
    return out


def zstr(b, encoding="cp1252"):
    if encoding == "utf-16-le":
        for i in range(0, len(b), 2):
            if b[i:i + 2] == b"\0\0":
                return b[:i].decode(encoding)
    return b.split(b"\0")[0].decode(encoding)


def expect(length, fields):
    """The bytes of a section from {offset: bytes}, everything else zero."""
    buf = bytearray(length)
    for off, b in fields.items():
        buf[off:off + len(b)] = b
    return bytes(buf)


def w(*values):
    return struct.pack("<%dH" % len(values), *values)


def ztext(s, n):
    return s.encode("ascii").ljust(n, b"\0")


def utext(s, n):
    return s.encode("utf-16-le").ljust(2 * n, b"\0")


PIF_LAYOUT = {
    "VALT_PIF": (967, [("MICROSOFT PIFEX", 0x171, 0, 0x171), ("WINDOWS 386 3.0", 0x187, 0x19D, 0x68),
                       ("WINDOWS VMM 4.0", 0x205, 0x21B, 0x1AC)]),
    "VALTXP_PIF": (2829, [("MICROSOFT PIFEX", 0x171, 0, 0x171), ("WINDOWS 386 3.0", 0x187, 0x19D, 0x68),
                          ("WINDOWS VMM 4.0", 0x205, 0x21B, 0x1AC),
                          ("WINDOWS NT  4.0", 0x3C7, 0x3DD, 0x68C),
                          ("WINDOWS NT  3.1", 0xA69, 0xA7F, 0x8E)]),
    "VALTLD_PIF": (2855, [("MICROSOFT PIFEX", 0x171, 0, 0x171), ("WINDOWS 386 3.0", 0x187, 0x19D, 0x68),
                          ("WINDOWS 286 3.0", 0x205, 0x21B, 6),
                          ("WINDOWS NT  3.1", 0x221, 0x237, 0x8C),
                          ("WINDOWS NT  4.0", 0x2C3, 0x2D9, 0x68C),
                          ("WINDOWS VMM 4.0", 0x965, 0x97B, 0x1AC)]),
}


def basic_expected(ld):
    program = "C:\\VALTSEEK\\valtld.exe" if ld else "C:\\VALTSEEK\\VALT.EXE"
    f = {0x01: bytes([0xC9 if ld else 0x78]),
         0x02: (b"valtld.exe" if ld else b"VALT").ljust(30, b" "),
         0x20: w(128, 128) if ld else w(640, 0),
         0x24: ztext(program, 63),
         0x63: b"\x10",
         0xE5: bytes.fromhex("000100FF195000000700"),
         0x16F: b"\xE0\x20" if ld else b"\0\0"}
    if ld:
        f[0x24] = (program.encode() + b"\0").ljust(63, b" ")
        f[0x65] = b"\0" + b" " * 63
    return expect(0x171, f)


def win386_expected(ld):
    f = {0: w(640, 0, 100, 50, 0xFFFF, 0, 0xFFFF, 0) + struct.pack("<I", 0x01001FEA) + w(0x1F)}
    if ld:
        f[0x20] = w(100, 50)
        f[0x2A] = b" " * (0x68 - 0x2A)
    return expect(0x68, f)


def vmm_expected(icon, ld):
    f = {0x58: ztext(icon, 80), 0xAA: w(0x32), 0xB6: w(0x32), 0xB8: b"\x01\x01",
         0xC4: w(0x0FE0), 0xC8: w(5, 0x19, 3, 0xC8, 0x3E8, 2, 0xA, 1),
         0xDE: w(0x0414 if ld else 0x0404),
         0xE2: w(8, 0xC, 8, 0xC) if ld else w(7, 0xC, 7, 0xC),
         0xEA: ztext("Terminal", 32), 0x10A: ztext("Lucida Console", 32),
         0x12C: w(3), 0x13C: w(0x16), 0x1AA: w(1)}
    if ld:
        f[0x12A] = w(0x04E4)
    else:
        f[0x130] = w(0x50, 0x19, 0x230, 0x12C)
    return expect(0x1AC, f)


def nt31_expected(length):
    return expect(length, {0x0C: ztext("%SystemRoot%\\SYSTEM32\\CONFIG.NT", 64),
                           0x4C: ztext("%SystemRoot%\\SYSTEM32\\AUTOEXEC.NT", 64)})


def nt40_expected(program, own, title):
    return expect(0x68C, {0x004: utext(program, 128), 0x104: ztext(program, 128),
                          0x274: utext(own, 80), 0x314: ztext(own, 80),
                          0x364: utext(title, 30), 0x3A0: ztext(title, 30),
                          0x3BE: utext("PIFMGR.DLL", 80), 0x45E: ztext("PIFMGR.DLL", 80)})


class Pif(unittest.TestCase):
    def sections(self, name):
        raw = data(name)
        size, layout = PIF_LAYOUT[name]
        self.assertEqual(len(raw), size)
        got = pif_sections(raw)
        self.assertEqual(got, layout)
        last = got[-1]
        self.assertEqual(last[2] + last[3], len(raw), "the last section ends the file")
        return raw, {n: raw[d:d + l] for n, _, d, l in got}

    def test_section_chains_and_every_byte(self):
        cases = [("VALT_PIF", False, "PIFMGR.DLL"), ("VALTXP_PIF", False, "C:\\VALTSEEK\\vs1.ico"),
                 ("VALTLD_PIF", True, "C:\\VALTSEEK\\vs1gold.ico")]
        for name, ld, icon in cases:
            with self.subTest(name):
                raw, s = self.sections(name)
                self.assertEqual(raw[:0x171], basic_expected(ld))
                self.assertEqual(s["WINDOWS 386 3.0"], win386_expected(ld))
                self.assertEqual(s["WINDOWS VMM 4.0"], vmm_expected(icon, ld))
                self.assertEqual(zstr(s["WINDOWS VMM 4.0"][0x58:0xA8]), icon)
                if ld:
                    self.assertEqual(s["WINDOWS 286 3.0"], bytes(6))
                if name != "VALT_PIF":
                    nt31 = s["WINDOWS NT  3.1"]
                    self.assertEqual(nt31, nt31_expected(0x8C if ld else 0x8E))
                    lower = "valtld" if ld else "valt"
                    program = "C:\\VALTSEEK\\valtld.exe" if ld else "C:\\VALTSEEK\\VALT.EXE"
                    nt40 = s["WINDOWS NT  4.0"]
                    self.assertEqual(nt40, nt40_expected(program, "C:\\VALTSEEK\\%s.pif" % lower,
                                                         "valtld.exe" if ld else "VALT"))
                    # the UTF-16 and ANSI copies of each text agree
                    for u, a, n in [(0x004, 0x104, 128), (0x274, 0x314, 80), (0x364, 0x3A0, 30),
                                    (0x3BE, 0x45E, 80)]:
                        self.assertEqual(zstr(nt40[u:u + 2 * n], "utf-16-le"), zstr(nt40[a:a + n]))

    def test_base_desktop_pif_differs_only_by_icon_and_nt_sections(self):
        _, base = self.sections("VALT_PIF")
        _, xp = self.sections("VALTXP_PIF")
        self.assertEqual(data("VALT_PIF")[:0x171], data("VALTXP_PIF")[:0x171])
        self.assertEqual(base["WINDOWS 386 3.0"], xp["WINDOWS 386 3.0"])
        a, b = base["WINDOWS VMM 4.0"], xp["WINDOWS VMM 4.0"]
        self.assertEqual(a[:0x58] + a[0xA8:], b[:0x58] + b[0xA8:])


# --- Shell links ----------------------------------------------------------------------------
def lnkinfo(path):
    out = subprocess.run(["lnkinfo", path], capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in out.splitlines():
        if ":" in line and line.startswith("\t") and not line.startswith("\t\t"):
            k, _, v = line.strip().partition(":")
            fields.setdefault(k.strip(), v.strip())
    return out, fields


LINKS = {
    "VALTVDM_LNK": ("C:\\VALTSEEK\\ValtVDM.bat", None, "%SystemDrive%\\VALTSEEK\\vs1.ico", 0x40D3),
    "VSLDVDM_LNK": ("C:\\VALTSEEK\\VsldVDM.bat", None, "%SystemDrive%\\VALTSEEK\\vs1gold.ico", 0x40D3),
    "NOVDD_LNK": ("C:\\VALTSEEK\\dgvoodoo.exe", ".\\dgvoodoo.exe", None, 0x9B),
}


def extra_blocks(raw):
    """{signature: block} of the extra data, found by walking the file's structures."""
    flags = struct.unpack_from("<I", raw, 0x14)[0]
    at = 0x4C
    if flags & 0x1:
        at += 2 + struct.unpack_from("<H", raw, at)[0]
    if flags & 0x2:
        at += struct.unpack_from("<I", raw, at)[0]
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):
        if flags & bit:
            at += 2 + 2 * struct.unpack_from("<H", raw, at)[0]
    blocks = {}
    while True:
        size = struct.unpack_from("<I", raw, at)[0]
        if size < 4:
            break
        blocks[struct.unpack_from("<I", raw, at + 4)[0]] = raw[at:at + size]
        at += size
    assert at + 4 == len(raw), "the terminal block ends the file"
    return blocks


class Links(unittest.TestCase):
    @needs("lnkinfo", "liblnk-utils")
    def test_lnkinfo_reads_target_folder_and_icon(self):
        for name, (target, relative, icon, _) in LINKS.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, name + ".lnk")
                shutil.copyfile(PAYLOADS[name], path)
                out, f = lnkinfo(path)
                self.assertEqual(f.get("Local path"), target, out)
                self.assertEqual(f.get("Working directory"), "C:\\VALTSEEK", out)
                self.assertEqual(f.get("Drive type"), "Fixed (3)", out)
                self.assertEqual(f.get("Relative path"), relative, out)
                self.assertEqual(f.get("Icon location"), icon, out)
                self.assertIn("Name\t\t\t: " + target.split("\\")[-1], out)

    def test_header_and_console_block(self):
        for name, (target, relative, icon, flags) in LINKS.items():
            with self.subTest(name):
                raw = data(name)
                self.assertEqual(raw[:20], bytes.fromhex("4C000000" "0114020000000000C000000000000046"))
                got_flags, attributes = struct.unpack_from("<II", raw, 0x14)
                self.assertEqual(got_flags, flags)
                self.assertEqual(attributes, 0x20)
                icon_index, show, hotkey = struct.unpack_from("<iIH", raw, 0x38)
                self.assertEqual((icon_index, show, hotkey), (0, 1, 0))
                blocks = extra_blocks(raw)
                if icon is None:
                    self.assertEqual(blocks, {})
                    continue
                self.assertEqual(set(blocks), {0xA0000002, 0xA0000007})
                env = blocks[0xA0000007]
                self.assertEqual(len(env), 0x314)
                self.assertEqual(zstr(env[8:268]), icon)
                self.assertEqual(zstr(env[268:788], "utf-16-le"), icon)
                c = blocks[0xA0000002]
                self.assertEqual(len(c), 0xCC)
                self.assertEqual(struct.unpack_from("<HH6h", c, 8), (0x07, 0xF5, 80, 300, 80, 25, 0, 0))
                self.assertEqual(struct.unpack_from("<HHII", c, 0x20), (8, 12, 0x30, 400))
                self.assertEqual(zstr(c[0x2C:0x6C], "utf-16-le"), "Terminal")
                self.assertEqual(struct.unpack_from("<8I", c, 0x6C), (25, 1, 0, 1, 1, 50, 4, 0))
                self.assertEqual(struct.unpack_from("<16I", c, 0x8C), (
                    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                    0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                    0x00FFFF, 0xFFFFFF))

    def test_golden_bytes(self):
        # The values the shell would record (item data, volume serial, times) are ours to
        # choose: these digests pin them.
        golden = {
            "VALTVDM_LNK": GOLDEN_LNK.get("VALTVDM_LNK"),
            "VSLDVDM_LNK": GOLDEN_LNK.get("VSLDVDM_LNK"),
            "NOVDD_LNK": GOLDEN_LNK.get("NOVDD_LNK"),
        }
        for name, digest in golden.items():
            with self.subTest(name):
                self.assertEqual(hashlib.sha256(data(name)).hexdigest(), digest)


GOLDEN_LNK = {}


# --- Icons and the catalogue ---------------------------------------------------------------
class Icons(unittest.TestCase):
    @needs("identify", "imagemagick")
    def test_one_48x48_image_of_256_colours(self):
        raw = data("VS1_ICO")
        self.assertEqual(raw, data("VS1GOLD_ICO"))
        self.assertEqual(len(raw), 3774)
        out = subprocess.run(["identify", "-format", "%m %w %h|", "ICO:" + PAYLOADS["VS1_ICO"]],
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(out, "ICO 48 48|")
        count, = struct.unpack_from("<H", raw, 4)
        width, height, colours, _, planes, bits = struct.unpack_from("<BBBBHH", raw, 6)
        self.assertEqual((count, width, height, colours, bits), (1, 48, 48, 0, 8))


class Catalogue(unittest.TestCase):
    def test_every_composed_name_is_linked(self):
        for build in ("131", "140"):
            for suffix in ("", "SB"):
                names = ["GLIDE2X_" + build + "_DLL", "GLIDE2X_" + build + "_OVL",
                         "DGVOODOO_" + build + "_EXE", "DGVOODOO_" + build + "_VXD",
                         "DGVOODOOSETUP_" + build + "_EXE", "GLIDE2X_VDD_" + build + "_DLL",
                         "HMISET5" + suffix + "_CFG", "HMISET7" + suffix + "_CFG"]
                for n in names:
                    with self.subTest(build=build, suffix=suffix, name=n):
                        self.assertIn(n, CATALOGUE)
                        self.assertIn(n, PAYLOADS)

    def test_sizes_and_presence(self):
        for name, row in CATALOGUE.items():
            with self.subTest(name):
                if row["origin"] == "built" and name not in PAYLOADS:
                    continue   # that program's target is not in this tree
                self.assertIn(name, PAYLOADS)
                self.assertRegex(name, r"^[A-Z0-9_]+$")
                if row["bytes"] is not None:
                    self.assertEqual(os.path.getsize(PAYLOADS[name]), row["bytes"])


def load(payloads_tsv, catalogue_tsv):
    with open(payloads_tsv) as f:
        for line in f:
            if line.strip():
                name, path = line.rstrip("\n").split("\t")
                PAYLOADS[name] = path
    CATALOGUE.update((row["name"], row) for row in catalogue.read(catalogue_tsv))
    golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden.sha256")
    with open(golden) as f:
        for line in f:
            if line.strip():
                digest, name = line.split()
                GOLDEN_LNK[name] = digest


if __name__ == "__main__":
    load(sys.argv[1], sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
