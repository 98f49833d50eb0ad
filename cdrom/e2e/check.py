#!/usr/bin/env python3
"""End-to-end checks of the CD-ROM extension through vdmcdrom-run.

Each area runs the DOS test programs of this folder (CDLIST, VOLNAMES, DIRENTRY, READSECT,
AUDIO) in the emulated DOS box with drive letters mapped to the test discs, and compares
what they print with what the discs say it must be, read here from the image files by a
small reader of our own, or, for audio, with where the scripted player must be.

    check.py --run vdmcdrom-run --programs DIR --images DIR AREA

AREA: drives, volnames, direntry, sectors, audio, options. Exit status 0 when every case
passes, 1 when one fails, 77 when a disc the area needs is missing (no xorriso), but 1 in
the full run (VS_FULL_RUN=1: scripts/test.sh installs xorriso and makes every disc first).
"""
import argparse
import os
import subprocess
import sys

SECTOR = 2048
# Ends a test for a disc that is not there: skipped (77), or failed in the full run.
MISSING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "missing.sh")


class Missing(Exception):
    pass


class Runner:
    def __init__(self, run, programs, images):
        self.run_path, self.programs, self.images = run, programs, images
        self.failures = 0

    def image(self, name):
        path = os.path.join(self.images, name)
        if not os.path.isfile(path):
            raise Missing(path)
        return path

    def run(self, program, args, drives=(), extra=()):
        """Runs a program with drives [(letter, image name)]; gives what it wrote. The test
        programs end with 0 on every command line given here; any other status fails."""
        command = [self.run_path]
        for letter, name in drives:
            command += ["--drive", f"{letter}={self.image(name)}"]
        command += list(extra)
        command += [os.path.join(self.programs, program)] + list(args)
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if done.stderr:
            sys.stderr.write(done.stderr.decode("latin-1"))
        if done.returncode != 0:
            self.failures += 1
            print(f"FAIL  {program} {[os.fsencode(a) for a in args]}: exit status {done.returncode}")
        return done.stdout

    def expect(self, case, got, want):
        """Compares two outputs (bytes, or lists of lines) line by line."""
        got_lines = got.split(b"\r\n") if isinstance(got, bytes) else got
        want_lines = want.split(b"\r\n") if isinstance(want, bytes) else want
        if got_lines == want_lines:
            print(f"ok    {case}")
            return
        self.failures += 1
        print(f"FAIL  {case}")
        for i in range(max(len(got_lines), len(want_lines))):
            g = got_lines[i] if i < len(got_lines) else b"<none>"
            w = want_lines[i] if i < len(want_lines) else b"<none>"
            if g != w:
                print(f"      line {i + 1}:\n        got      {g!r}\n        expected {w!r}")

    def check(self, case, condition, detail=""):
        if condition:
            print(f"ok    {case}")
        else:
            self.failures += 1
            print(f"FAIL  {case}{': ' + detail if detail else ''}")


def lines(*items):
    """The output of a program: lines of text joined by CR LF, ending with one."""
    return b"".join((i.encode("latin-1") if isinstance(i, str) else i) + b"\r\n" for i in items)


# ------------------------------------------------------------------------------------------
# The disc images, read independently of the driver
# ------------------------------------------------------------------------------------------

class Disc:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()

    def sector(self, n):
        return self.data[n * SECTOR:(n + 1) * SECTOR]

    def descriptors(self):
        """(format, type, sector bytes) of each volume descriptor from sector 16 to the
        terminator; format "iso" or "hs"."""
        n = 16
        while True:
            s = self.sector(n)
            if s[1:6] == b"CD001":
                fmt, kind = "iso", s[0]
            elif s[9:14] == b"CDROM":
                fmt, kind = "hs", s[8]
            else:
                return
            yield fmt, kind, s
            if kind == 0xFF:
                return
            n += 1

    def volume(self, kanji=False):
        """The descriptor MSCDEX uses: the primary one, or the shift-Kanji supplementary one."""
        for fmt, kind, s in self.descriptors():
            if kanji and fmt == "iso" and kind == 2 and s[7] & 1 and s[88:91] == b"$+:":
                return Volume(fmt, s)
        for fmt, kind, s in self.descriptors():
            if kind == 1:
                return Volume(fmt, s)
        raise ValueError("no primary volume descriptor")


class Volume:
    def __init__(self, fmt, s):
        self.fmt = fmt
        iso = fmt == "iso"
        self.block_size = int.from_bytes(s[128:130] if iso else s[136:138], "little")
        self.root = s[156:190] if iso else s[180:214]
        fields = [(702, 37), (739, 37), (776, 37)] if iso else [(726, 32), (758, 32)]
        self.names = [self.file_name(s[at:at + size]) for at, size in fields]
        if not iso:
            self.names.append(b"")   # High Sierra has no bibliographic file

    @staticmethod
    def file_name(field):
        """A file identifier field up to its zero byte or first blank."""
        return field.split(b"\0")[0].split(b" ")[0]

    def flags(self, record):
        return record[25] if self.fmt == "iso" else record[24]


def records(disc, directory):
    """The records of a directory given by its own record, as stored."""
    extent = int.from_bytes(directory[2:6], "little")
    size = int.from_bytes(directory[10:14], "little")
    for n in range((size + SECTOR - 1) // SECTOR):
        s = disc.sector(extent + n)
        at = 0
        while at < min(SECTOR, size - n * SECTOR) and s[at]:
            yield s[at:at + s[at]]
            at += s[at]


def identifier(record):
    return record[33:33 + record[32]]


def lookup(disc, volume, path):
    """The record of a path of 8.3 names ("\\DATA\\FILE.DAT", "" for the root's own record)."""
    record = volume.root
    for component in (path.split(b"\\")[1:] if path else [b"."]):
        want = {b".": b"\0", b"..": b"\1"}.get(component, component.upper())
        for r in records(disc, record):
            name = identifier(r).split(b";")[0]
            if (name if len(name) == 1 else name.rstrip(b".")).upper() == want:   # "NOEXT." is NOEXT
                record = r
                break
        else:
            raise KeyError(path)
    return record


def entry_line(volume, record):
    """DIRENTRY's line for the copy-mode answer made from a record."""
    ident = identifier(record)
    name, _, version = ident.partition(b";")
    number = 0
    for c in version:
        number = (number * 10 + c - 0x30) & 0xFFFF
    su_at = 33 + (len(ident) & ~1) + 1
    su = record[su_at:record[0]]
    return (b"ax=%04X xattr=%02X extent=%08X blocksize=%04X size=%08X date=%s flags=%02X unit=%02X "
            b"gap=%02X seq=%04X namelen=%02X name=%s version=%04X sulen=%02X su=%s"
            % (1 if volume.fmt == "iso" else 0, record[1], int.from_bytes(record[2:6], "little"),
               volume.block_size, int.from_bytes(record[10:14], "little"),
               record[18:25].hex().upper().encode(),
               volume.flags(record), record[26], record[27], int.from_bytes(record[28:30], "little"),
               len(name), name.split(b"\0")[0], number, len(su), su.hex().upper().encode()))


def read_dump(output):
    """READSECT's output: its first line and the bytes of its dump."""
    first, _, rest = output.partition(b"\r\n")
    return first, bytes.fromhex(rest.replace(b"\r\n", b"").decode())


def compare(got, want):
    """"OK", or "MISMATCH" with the first byte that differs."""
    if got == want:
        return "OK"
    if len(got) != len(want):
        return f"MISMATCH: {len(got)} bytes, expected {len(want)}"
    at = next(i for i in range(len(got)) if got[i] != want[i])
    return f"MISMATCH at byte {at} (sector {at // SECTOR}, offset {at % SECTOR}): " \
           f"{got[at]:02X}, expected {want[at]:02X}"


# ------------------------------------------------------------------------------------------
# The areas
# ------------------------------------------------------------------------------------------

def drives(r):
    """Drive count, letters, device list, device header, drive check and version."""
    cases = [
        ("two drives given out of order", [("G", "highsierra.iso"), ("E", "shiftjis.iso")],
         lines("count=0002 first=E: cx=0004", "letters= E: G:", "units= 00@VDMCDROM 01@VDMCDROM",
               "header first=E: units=02", "check= E: G:", "version=0217")),
        ("first and last letter", [("Z", "highsierra.iso"), ("A", "shiftjis.iso")],
         lines("count=0002 first=A: cx=0000", "letters= A: Z:", "units= 00@VDMCDROM 01@VDMCDROM",
               "header first=A: units=02", "check= A: Z:", "version=0217")),
        # Without a drive the driver does not register and the resident program answers:
        # no drives, CX as given, carry for the lists, no drive passes the check.
        ("no drive", [],
         lines("count=0000 cx=1234", "letters= error=150D", "units= error=1501", "check=", "version=0000")),
    ]
    for case, given, want in cases:
        out = r.run("CDLIST.COM", [], given)
        r.expect(f"CDLIST {case}", out, want)


def volnames(r):
    """Copyright, abstract and bibliographic file names, and the descriptor preference."""
    def names(image, kanji=False):
        v = Disc(r.image(image)).volume(kanji)
        return [b"copyright=" + v.names[0], b"abstract=" + v.names[1], b"biblio=" + v.names[2]]

    cases = [
        ("ISO 9660 by xorriso", "sample.iso", ["E:"], names("sample.iso")),
        ("High Sierra", "highsierra.iso", ["E:"], names("highsierra.iso")),
        ("shift-Kanji preferred before the first reading", "shiftjis.iso", ["e:", "k", "n"],
         [b"preference=0201"] + names("shiftjis.iso", kanji=True)),
        # The names read first stay cached for the process whatever the preference says.
        ("preference changed after the first reading", "shiftjis.iso", ["E:", "n", "k", "n", "p", "n"],
         names("shiftjis.iso") + [b"preference=0201"] + names("shiftjis.iso") + [b"preference=0100"]
         + names("shiftjis.iso")),
        ("shift-Kanji preferred on a disc without it", "sample.iso", ["E:", "k", "n"],
         [b"preference=0201"] + names("sample.iso")),
        ("not a CD-ROM drive", "sample.iso", ["F:"],
         [b"copyright= error=000F", b"abstract= error=000F", b"biblio= error=000F"]),
    ]
    for case, image, args, want in cases:
        out = r.run("VOLNAMES.COM", args, [("E", image)])
        r.expect(f"VOLNAMES {case}", out, want + [b""])


def direntry(r):
    """Directory entries in copy mode and as stored, found through paths of every kind."""
    found = [
        ("sample.iso", b"\\README.TXT"),
        ("sample.iso", b"\\readme.txt"),
        ("sample.iso", b"\\DATA"),
        ("sample.iso", b"\\DATA\\FILE.DAT"),
        ("sample.iso", b"\\DATA\\SUB\\DEEP.BIN"),
        ("sample.iso", b"\\DATA\\.."),
        ("sample.iso", b"\\MANY\\F099.TXT"),        # far into a folder of several sectors
        ("sample.iso", b"\\LONGFILENAME.TXT"),
        ("sample.iso", b"\\DATA\\LONGDIRECTORYNAME\\INNER.TXT"),
        ("sample.iso", b"\\NOEXT"),
        ("sample.iso", b""),                        # the root's own entry
        ("highsierra.iso", b"\\DATA\\SUB\\DEEP.BIN"),
        ("highsierra.iso", b"\\DATA"),
        ("shiftjis.iso", b"\\\x83\x41\x83\x43.TXT"),
    ]
    for image, path in found:
        disc = Disc(r.image(image))
        volume = disc.volume()
        record = lookup(disc, volume, path)
        out = r.run("DIRENTRY.COM", [b"E:", b"c"] + ([path] if path else []), [("E", image)])
        r.expect(f"DIRENTRY copy {image} {path!r}", out, lines(entry_line(volume, record)))
        out = r.run("DIRENTRY.COM", [b"E:", b"r"] + ([path] if path else []), [("E", image)])
        r.expect(f"DIRENTRY raw {image} {path!r}", out,
                 lines(b"ax=%04X raw=" % (volume.fmt == "iso") + record.hex().upper().encode()))

    # Names compared in their 8.3 form: a long name by its first eleven characters, and "?"
    # matching any character.
    disc = Disc(r.image("sample.iso"))
    for asked, path in [(b"\\LONGFILENAM", b"\\LONGFILENAME.TXT"),
                        (b"\\DATA\\F???.DAT", b"\\DATA\\FILE.DAT")]:
        want = entry_line(disc.volume(), lookup(disc, disc.volume(), path))
        out = r.run("DIRENTRY.COM", [b"E:", b"c", asked], [("E", "sample.iso")])
        r.expect(f"DIRENTRY {asked!r} finds {path!r}", out, lines(want))

    not_found = [b"\\", b"\\DATA\\", b"\\NOSUCH.TXT", b"\\README.TXT\\X", b"\\*.TXT", b"DATA",
                 b"\\DATA\\\\FILE.DAT"]
    for path in not_found:
        out = r.run("DIRENTRY.COM", [b"E:", b"c", path], [("E", "sample.iso")])
        r.expect(f"DIRENTRY {path!r} not found", out, lines("ax= error=0002"))
    out = r.run("DIRENTRY.COM", ["F:", "c", "\\README.TXT"], [("E", "sample.iso")])
    r.expect("DIRENTRY not a CD-ROM drive", out, lines("ax= error=000F"))


def sectors(r):
    """Sector reads (1508h) and volume descriptors (1505h) against the image's own bytes."""
    disc = Disc(r.image("sample.iso"))
    total = len(disc.data) // SECTOR
    for first, count in [(16, 1), (18, 3), (total - 40, 40), (total - 1, 1)]:
        out = r.run("READSECT.COM", ["E:", "s", str(first), str(count)], [("E", "sample.iso")])
        head, data = read_dump(out)
        r.check(f"READSECT {count} sectors from {first}: ax", head == b"ax=0000", repr(head))
        verdict = compare(data, disc.data[first * SECTOR:(first + count) * SECTOR])
        r.check(f"READSECT {count} sectors from {first}: {verdict}", verdict == "OK")

    # Nothing is read: no sectors asked for, no such drive, sectors past the disc's end.
    for case, args, head_want in [("no sectors", ["E:", "s", "16", "0"], b"ax=0000"),
                                  ("not a CD-ROM drive", ["F:", "s", "16", "1"], b"ax= error=000F"),
                                  ("past the end", ["E:", "s", str(total), "1"], b"ax= error=0015"),
                                  ("far past the end", ["E:", "s", "4294967295", "1"], b"ax= error=0015")]:
        out = r.run("READSECT.COM", args, [("E", "sample.iso")])
        head, data = read_dump(out)
        r.check(f"READSECT {case}: {head.decode()}", head == head_want and data == b"\xFF" * len(data),
                f"expected {head_want.decode()} and the buffer untouched")

    # The descriptors in order, and one past the terminator.
    for image in ["sample.iso", "highsierra.iso", "shiftjis.iso"]:
        disc = Disc(r.image(image))
        kinds = [kind for _, kind, _ in disc.descriptors()]
        for index in range(len(kinds) + 1):
            out = r.run("READSECT.COM", ["E:", "v", str(index)], [("E", image)])
            head, data = read_dump(out)
            if index < len(kinds):
                want = b"ax=%04X" % {1: 1, 0xFF: 0xFF}.get(kinds[index], 0)
            else:
                want = b"ax= error=000B"   # the sector is read but is no descriptor
            verdict = compare(data, disc.sector(16 + index))
            r.check(f"READSECT {image} descriptor {index}: {head.decode()}, {verdict}",
                    head == want and verdict == "OK", f"expected {want.decode()}")


def msf(lba):
    """A logical sector as minute:second:frame, sector 0 at 00:02:00."""
    x = lba + 150
    return f"{x // 4500:02}:{x // 75 % 60:02}:{x % 75:02}"


def duration(frames):
    """A number of frames as minute:second:frame."""
    return f"{frames // 4500:02}:{frames // 75 % 60:02}:{frames % 75:02}"


def audio(r):
    """Audio play, pause, resume and stop against the scripted player of the fake drive.

    The disc: a data track over the image, audio tracks 2 and 3 at sectors 2000 and 5000,
    lead-out 9000. Every call into the driver first moves the clock on 1 s, 75 frames of
    play, so where the player stands follows from how many requests came since it started.
    """
    step = 75
    toc = ["--toc", "E=d0,a2000,a5000,9000", "--clock-step", "1000"]
    drive = [("E", "sample.iso")]

    out = r.run("AUDIO.COM", ["E:", "t"], drive, toc)
    r.expect("AUDIO table of contents", out, lines(
        "volsize status=0100 sectors=%08X" % 9000,
        f"disc status=0100 first=01 last=03 leadout={msf(9000)}",
        f"track=01 status=0100 start={msf(0)} control=41",
        f"track=02 status=0100 start={msf(2000)} control=01",
        f"track=03 status=0100 start={msf(5000)} control=01"))

    # Play 10 s of track 2; request k after the play sees the player at start + k steps.
    start, count, track = 2050, 750, 2000
    at = lambda k: start + k * step
    def q(status, k):
        return (f"qchannel status={status} ctladr=01 track=02 index=01 "
                f"rel={duration(at(k) - track)} abs={msf(at(k))}")
    out = r.run("AUDIO.COM", ["E:", "p", str(start), str(count)], drive, toc)
    r.expect("AUDIO play, pause, resume, stop", out, lines(
        "play status=0300",
        f"info status=0300 paused=0000 start={msf(start)} end={msf(start + count)}",
        q("0300", 2),
        "stop status=0100",                         # request 3 pauses at start + 3 steps
        f"info status=0100 paused=0001 start={msf(at(3))} end={msf(start + count)}",
        q("0100", 3),                               # paused: the player stays
        "resume status=0100",                       # playing again from request 6 on
        q("0300", 4),                               # request 7: one step after the resume
        "stop status=0100",                         # pauses
        "stop status=0100",                         # stops
        "info status=0100 paused=0000 start=00:00:00 end=00:00:00",
        "resume status=810C"))                      # nothing paused to resume

    # 160 frames of track 3 end between the second (150) and the third (225) request.
    out = r.run("AUDIO.COM", ["E:", "w", "5000", "160"], drive, toc)
    r.expect("AUDIO play to the end", out, lines(
        "play status=0300", "wait polls=0003",
        "info status=0100 paused=0000 start=00:00:00 end=00:00:00",
        f"qchannel status=0100 ctladr=01 track=03 index=01 rel={duration(160)} abs={msf(5160)}"))

    # Without a scripted disc: one data track over the whole image, and a clock that stands.
    total = len(Disc(r.image("sample.iso")).data) // SECTOR
    out = r.run("AUDIO.COM", ["E:", "t"], drive)
    r.expect("AUDIO default table of contents", out, lines(
        "volsize status=0100 sectors=%08X" % total,
        f"disc status=0100 first=01 last=01 leadout={msf(total)}",
        f"track=01 status=0100 start={msf(0)} control=41"))
    out = r.run("AUDIO.COM", ["F:", "w", "0", "10"], drive)
    r.expect("AUDIO not a CD-ROM drive", out, lines(
        "play error=000F", "wait polls=0001", "info error=000F", "qchannel error=000F"))


def options(r):
    """vdmcdrom-run's options for the scripted drive: refused values end the run with 255."""
    program = os.path.join(r.programs, "CDLIST.COM")
    bad = [
        (["--toc", "F=d0,900", program], "--toc for drive F: without --drive"),
        (["--toc", "E=d0", program], "bad table of contents"),
        (["--toc", "E=d0,a300,200", program], "bad table of contents"),
        (["--toc", "E=d0,a300,a300,900", program], "bad table of contents"),
        (["--toc", "E=x0,900", program], "bad table of contents"),
        (["--toc", "E", program], "bad table of contents"),
        (["--clock-step", "-5", program], "bad clock step"),
        (["--clock-step"], "missing value after --clock-step"),
    ]
    for args, message in bad:
        done = subprocess.run([r.run_path, "--drive", f"E={r.image('sample.iso')}"] + args,
                              capture_output=True, timeout=60)
        r.check(f"vdmcdrom-run {' '.join(args[:2])}: status {done.returncode}",
                done.returncode == 255 and message.encode() in done.stderr, f"stderr {done.stderr!r}")


AREAS = {f.__name__: f for f in (drives, volnames, direntry, sectors, audio, options)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run", required=True)
    parser.add_argument("--programs", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("area", choices=sorted(AREAS))
    args = parser.parse_args()
    r = Runner(args.run, args.programs, args.images)
    try:
        AREAS[args.area](r)
    except Missing as e:
        sys.stdout.flush()
        return subprocess.call(["sh", MISSING, f"no {e}"])
    return 1 if r.failures else 0


if __name__ == "__main__":
    sys.exit(main())
