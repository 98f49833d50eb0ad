#!/usr/bin/env python3
"""Makes the installer's payload files.

  genpayload.py own CATALOGUE OUTDIR            the installer's own files, from tables.py
  genpayload.py standin CATALOGUE OUTDIR NAME.. stand-ins of the listed sizes
  genpayload.py pad PROGRAM OUTFILE SIZE        a built program padded with zeros to SIZE

Each file is written as OUTDIR/<payload name>.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import tables  # noqa: E402

CRLF = b"\r\n"


# --- Texts --------------------------------------------------------------------------------
def text(lines, final_break=True):
    data = CRLF.join(l.encode("ascii") for l in lines)
    return data + CRLF if final_break else data


def profile(sections):
    lines = []
    for section, keys in sections:
        lines.append("[" + section + "]")
        lines += [k + "=" + v for k, v in keys]
    return text(lines)


def sound(blocks, column):
    lines = []
    for section, keys in blocks:
        if section is None:
            lines.append("")
            continue
        lines.append("[" + section + "]")
        lines += [k.ljust(column) + "= " + v for k, v in keys]
    return text(lines)


# --- PIF ----------------------------------------------------------------------------------
PIF_BASIC_SIZE = 0x171
PIF_HEADER_SIZE = 22
PIF_LAST = 0xFFFF


def put_fields(buf, fields, where):
    """Writes (offset, kind, value) fields into the bytearray buf; raises on a misfit."""
    for off, kind, value in fields:
        kind, _, n = kind.partition(":")
        n = int(n) if n else 0
        if kind == "b":
            data = struct.pack("<B", value)
        elif kind == "w":
            data = struct.pack("<H", value)
        elif kind == "d":
            data = struct.pack("<I", value)
        elif kind == "raw":
            data = value
        elif kind == "fill":
            data = bytes([value]) * n
        elif kind in ("z", "a"):
            raw = value.encode("cp1252")
            if len(raw) >= n:
                raise ValueError("%s: %r does not fit %d bytes" % (where, value, n))
            data = raw + b"\0" * (n - len(raw))
        elif kind == "s":
            raw = value.encode("cp1252")
            if len(raw) > n:
                raise ValueError("%s: %r does not fit %d bytes" % (where, value, n))
            data = raw + b" " * (n - len(raw))
        elif kind == "u":
            if len(value) >= n:
                raise ValueError("%s: %r does not fit %d characters" % (where, value, n))
            data = value.encode("utf-16-le") + b"\0\0" * (n - len(value))
        else:
            raise ValueError("%s: unknown field kind %s" % (where, kind))
        if off + len(data) > len(buf):
            raise ValueError("%s: field at %#x runs past the end" % (where, off))
        buf[off:off + len(data)] = data


def pif(layout):
    basic = bytearray(PIF_BASIC_SIZE)
    put_fields(basic, layout["basic"], "basic section")
    out = bytearray(basic)
    chain = [("MICROSOFT PIFEX", None, None)] + layout["sections"]
    for i, (name, length, fields) in enumerate(chain):
        header_at = len(out)
        if length is None:  # the basic section's own header
            data_at, data = 0, b""
            length = PIF_BASIC_SIZE
        else:
            data_at = header_at + PIF_HEADER_SIZE
            data = bytearray(length)
            put_fields(data, fields, name)
        last = i == len(chain) - 1
        next_at = PIF_LAST if last else header_at + PIF_HEADER_SIZE + len(data)
        raw_name = name.encode("ascii")
        out += raw_name + b"\0" * (16 - len(raw_name))
        out += struct.pack("<HHH", next_at, data_at, length)
        out += data
    return bytes(out)


# --- Shell links --------------------------------------------------------------------------
LINK_CLSID = bytes.fromhex("0114020000000000C000000000000046")
MY_COMPUTER = bytes.fromhex("E04FD020EA3A6910A2D808002B30309D")

HAS_TARGET_ID_LIST = 0x0001
HAS_LINK_INFO = 0x0002
HAS_RELATIVE_PATH = 0x0008
HAS_WORKING_DIR = 0x0010
HAS_ICON_LOCATION = 0x0040
IS_UNICODE = 0x0080
HAS_EXP_ICON = 0x4000

CONSOLE_SIGNATURE = 0xA0000002
ICON_ENVIRONMENT_SIGNATURE = 0xA0000007
DRIVE_FIXED = 3
ATTR_DIRECTORY = 0x10


def _id_item(body):
    return struct.pack("<H", len(body) + 2) + body


def _file_item(name, is_folder, attributes):
    raw = name.encode("cp1252") + b"\0"
    if len(raw) % 2:
        raw += b"\0"
    kind = 0x31 if is_folder else 0x32
    return _id_item(struct.pack("<BBIHHH", kind, 0, 0, 0, 0, attributes) + raw)


def id_list(path, attributes):
    """My Computer, the drive, then one item per folder and the file itself."""
    drive, rest = path[:3], path[3:]
    items = _id_item(b"\x1f\x50" + MY_COMPUTER)
    items += _id_item(b"\x2f" + drive.encode("ascii") + b"\0" * 19)
    parts = rest.split("\\")
    for p in parts[:-1]:
        items += _file_item(p, True, ATTR_DIRECTORY)
    items += _file_item(parts[-1], False, attributes)
    items += b"\0\0"
    return struct.pack("<H", len(items)) + items


def link_info(path):
    label = b"\0"
    volume = struct.pack("<IIII", 16 + len(label), DRIVE_FIXED, 0, 16) + label
    base = path.encode("cp1252") + b"\0"
    suffix = b"\0"
    header = 0x1C
    base_at = header + len(volume)
    suffix_at = base_at + len(base)
    size = suffix_at + len(suffix)
    return struct.pack("<IIIIIII", size, header, 1, header, base_at, 0, suffix_at) + \
        volume + base + suffix


def _string(s):
    return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def _utf16_field(s, chars):
    return s.encode("utf-16-le") + b"\0\0" * (chars - len(s))


def console_block(c):
    face = _utf16_field(c["face"], 32)
    body = struct.pack("<HH", c["fill"], c["popup_fill"])
    body += struct.pack("<hhhhhh", *c["buffer"], *c["window"], *c["origin"])
    body += struct.pack("<II", 0, 0)
    body += struct.pack("<HH", *c["font_size"])  # width in the low word, height in the high
    body += struct.pack("<II", c["font_family"], c["font_weight"]) + face
    body += struct.pack("<IIIII", c["cursor_size"], c["full_screen"], c["quick_edit"],
                        c["insert_mode"], c["auto_position"])
    body += struct.pack("<III", c["history_size"], c["history_buffers"], c["history_no_dup"])
    body += struct.pack("<16I", *c["colours"])
    return struct.pack("<II", 8 + len(body), CONSOLE_SIGNATURE) + body


def icon_environment_block(path):
    ansi = path.encode("cp1252")
    body = ansi + b"\0" * (260 - len(ansi)) + _utf16_field(path, 260)
    return struct.pack("<II", 8 + len(body), ICON_ENVIRONMENT_SIGNATURE) + body


def shell_link(layout):
    flags = HAS_TARGET_ID_LIST | HAS_LINK_INFO | HAS_WORKING_DIR | IS_UNICODE
    if layout["relative"]:
        flags |= HAS_RELATIVE_PATH
    if layout["icon"]:
        flags |= HAS_ICON_LOCATION
    if layout["icon_env"]:
        flags |= HAS_EXP_ICON
    icon_index = layout["icon"][1] if layout["icon"] else 0
    out = struct.pack("<I", 0x4C) + LINK_CLSID
    out += struct.pack("<II", flags, layout["attributes"])
    out += struct.pack("<QQQ", 0, 0, 0)
    out += struct.pack("<IiIHHII", 0, icon_index, layout["show"], 0, 0, 0, 0)
    out += id_list(layout["target"], layout["attributes"])
    out += link_info(layout["target"])
    if layout["relative"]:
        out += _string(layout["relative"])
    out += _string(layout["workdir"])
    if layout["icon"]:
        out += _string(layout["icon"][0])
    if layout["console"]:
        out += console_block(layout["console"])
    if layout["icon_env"]:
        out += icon_environment_block(layout["icon_env"])
    out += struct.pack("<I", 0)
    return out


# --- Stand-ins ----------------------------------------------------------------------------
def icon_48x48x8():
    """A 48 x 48, 256-colour icon of 3,774 bytes: a gold V on a dark blue vault door."""
    w = h = 48
    palette = bytearray(256 * 4)
    colours = {0: (0, 0, 0), 1: (96, 32, 0), 2: (0, 200, 255), 3: (160, 160, 160)}
    for i, (b, g, r) in colours.items():
        palette[i * 4:i * 4 + 3] = bytes((b, g, r))
    pixels = bytearray()
    for row in range(h):            # bottom-up
        y = h - 1 - row
        for x in range(w):
            d = (x - 23.5) ** 2 + (y - 23.5) ** 2
            c = 0
            if d < 23 ** 2:
                c = 3 if d > 20 ** 2 else 1
                # the V: two strokes meeting at the bottom
                if 10 <= y <= 38 and (abs(x - (12 + (y - 10) * 0.42)) < 3 or
                                      abs(x - (35 - (y - 10) * 0.42)) < 3):
                    c = 2
            pixels.append(c)
    mask_row = (w + 31) // 32 * 4
    mask = bytearray()
    for row in range(h):
        y = h - 1 - row
        bits = bytearray(mask_row)
        for x in range(w):
            if (x - 23.5) ** 2 + (y - 23.5) ** 2 >= 23 ** 2:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    image = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 8, 0, len(pixels) + len(mask),
                        0, 0, 0, 0) + palette + pixels + mask
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 8, len(image), 6 + 16)
    return head + entry + image


def filler(name, size):
    """Recognisable bytes of the given size, different for every name."""
    unit = ("[stand-in for %s, not for release] " % name).encode("ascii")
    return (unit * (size // len(unit) + 1))[:size]


# --- Files --------------------------------------------------------------------------------
def own_payload(name):
    if name in tables.BATCH:
        lines, final = tables.BATCH[name]
        return text(lines, final)
    if name in tables.PROFILE:
        return profile(tables.PROFILE[name])
    if name in tables.SOUND:
        return sound(tables.SOUND[name], tables.SOUND_KEY_COLUMN)
    if name in tables.RAW:
        return tables.RAW[name]
    if name in tables.PIF:
        return pif(tables.PIF[name])
    if name in tables.LINK:
        return shell_link(tables.LINK[name])
    raise KeyError("no table holds the payload " + name)


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def check_size(row, data):
    if row["bytes"] is not None and len(data) != row["bytes"]:
        raise SystemExit("genpayload: %s is %d bytes, the catalogue says %d"
                         % (row["name"], len(data), row["bytes"]))


def main(argv):
    if len(argv) >= 3 and argv[0] == "own":
        rows, out = catalogue.read(argv[1]), argv[2]
        os.makedirs(out, exist_ok=True)
        for row in rows:
            if row["origin"] == "own":
                data = own_payload(row["name"])
                check_size(row, data)
                write(os.path.join(out, row["name"]), data)
        return 0
    if len(argv) >= 3 and argv[0] == "standin":
        rows = {r["name"]: r for r in catalogue.read(argv[1])}
        out = argv[2]
        os.makedirs(out, exist_ok=True)
        for name in argv[3:]:
            row = rows[name]
            data = icon_48x48x8() if row["origin"] == "picture" else filler(name, row["bytes"])
            check_size(row, data)
            write(os.path.join(out, name), data)
        return 0
    if len(argv) == 4 and argv[0] == "pad":
        with open(argv[1], "rb") as f:
            data = f.read()
        size = int(argv[3])
        if len(data) > size:
            raise SystemExit("genpayload: %s is %d bytes, more than the %d of its payload"
                             % (argv[1], len(data), size))
        write(argv[2], data + b"\0" * (size - len(data)))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
