#!/usr/bin/env python3
"""Windows' classic colours in a Wine prefix's user hive.

Windows 2000 and XP in the classic style ship the system colours below (the "Windows
Standard" scheme); Wine's default scheme is a light one of its own, in which a button face
is near-white and the hot-track colour of link labels light grey.

  classic-colours.py write USER.REG   writes them into the file (no Wine server may run)
  classic-colours.py check USER.REG   exit status 0 when the file holds them all
  classic-colours.py reg FILE.REG     writes them as a file for `reg import`
"""
import re
import sys

KEY = r"Control Panel\Colors"

# HKCU\Control Panel\Colors of Windows 2000 and XP, classic style.
COLOURS = {
    "ActiveBorder": "212 208 200",
    "ActiveTitle": "10 36 106",
    "AppWorkSpace": "128 128 128",
    "Background": "58 110 165",
    "ButtonAlternateFace": "181 181 181",
    "ButtonDkShadow": "64 64 64",
    "ButtonFace": "212 208 200",
    "ButtonHilight": "255 255 255",
    "ButtonLight": "212 208 200",
    "ButtonShadow": "128 128 128",
    "ButtonText": "0 0 0",
    "GradientActiveTitle": "166 202 240",
    "GradientInactiveTitle": "192 192 192",
    "GrayText": "128 128 128",
    "Hilight": "10 36 106",
    "HilightText": "255 255 255",
    "HotTrackingColor": "0 0 128",
    "InactiveBorder": "212 208 200",
    "InactiveTitle": "128 128 128",
    "InactiveTitleText": "212 208 200",
    "InfoText": "0 0 0",
    "InfoWindow": "255 255 225",
    "Menu": "212 208 200",
    "MenuBar": "212 208 200",
    "MenuHilight": "10 36 106",
    "MenuText": "0 0 0",
    "Scrollbar": "212 208 200",
    "TitleText": "255 255 255",
    "Window": "255 255 255",
    "WindowFrame": "0 0 0",
    "WindowText": "0 0 0",
}


def section(text):
    """The span of the key's values in a hive file (after its header line and its
    #time line), or None when the file has no such key."""
    name = KEY.replace("\\", "\\\\")
    head = re.search(r"^\[" + re.escape(name) + r"\][^\n]*\n(?:#[^\n]*\n)*", text, re.M | re.I)
    if head is None:
        return None
    end = re.compile(r"^\s*$|^\[", re.M).search(text, head.end())
    return head.end(), end.start() if end else len(text)


def values(text, span):
    """The key's string values, by name in lower case."""
    found = {}
    for m in re.finditer(r'^"([^"]+)"="([^"]*)"$', text[span[0]:span[1]], re.M):
        found[m.group(1).lower()] = m.group(2)
    return found


def write(path):
    text = open(path, encoding="latin-1").read()
    span = section(text)
    if span is None:
        text = text.rstrip("\n") + "\n\n[" + KEY.replace("\\", "\\\\") + "] 0\n"
        span = (len(text), len(text))
    kept = [line for line in text[span[0]:span[1]].splitlines(keepends=True)
            if not any(line.lower().startswith('"' + n.lower() + '"=') for n in COLOURS)]
    lines = "".join(f'"{n}"="{v}"\n' for n, v in COLOURS.items())
    text = text[:span[0]] + lines + "".join(kept) + text[span[1]:]
    open(path, "w", encoding="latin-1").write(text)


def check(path):
    text = open(path, encoding="latin-1").read()
    span = section(text)
    have = values(text, span) if span else {}
    return all(have.get(n.lower()) == v for n, v in COLOURS.items())


def reg(path):
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\" + KEY + "]"]
    lines += [f'"{n}"="{v}"' for n, v in COLOURS.items()]
    open(path, "w", encoding="latin-1", newline="\r\n").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "check", "reg"):
        sys.exit(__doc__)
    verb, target = sys.argv[1], sys.argv[2]
    if verb == "write":
        write(target)
    elif verb == "reg":
        reg(target)
    else:
        sys.exit(0 if check(target) else 1)
