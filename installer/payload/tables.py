"""Contents of the installer's own payload files, as data.

genpayload.py turns these tables into the exact bytes of each file. Texts are ASCII; lines
end with CR LF. Every key here is a payload name of catalogue.tsv.
"""

INSTALL_DIR = "C:\\VALTSEEK"
SERVICE_DISPLAY_NAME = "Vault Seeker Deluxe Setup Multiprocessor Helper"

# --- Batch texts ------------------------------------------------------------------------
# (lines, final line break). The service batches call the service program and net.exe by
# full path: the install folder may be writable by other users.
SERVICE_EXE = INSTALL_DIR + "\\VSDSSVCS.EXE"
NET_EXE = "%SystemRoot%\\system32\\net.exe"

BATCH = {
    "VSDSSTART_BAT": ([
        "@echo off",
        SERVICE_EXE + " -install -silent",
        NET_EXE + ' start "' + SERVICE_DISPLAY_NAME + '"',
    ], False),
    "VSDSSTOP_BAT": ([
        "@echo off",
        NET_EXE + ' stop "' + SERVICE_DISPLAY_NAME + '"',
        SERVICE_EXE + " -uninstall -silent",
    ], False),
}


def _game_batch(edition, exe, what):
    return [
        "@echo off",
        "cls",
        "echo " + "-" * 47,
        "echo Vault Seeker Deluxe Setup v1.06 (build 64)",
        "echo " + "-" * 47,
        "echo.",
        "echo Preparing VDMSound environment...",
        "echo.",
        "IF NOT EXIST DOSDRV.EXE GOTO MISSINGVDM",
        "dosdrv.exe",
        "echo.",
        "echo Now Starting Vault Seeker " + edition + "...",
        "echo.",
        "",
        "IF EXIST " + exe + " GOTO STARTEXE",
        "echo ERROR: Could not load " + what + " executable.",
        "echo        " + exe + " could not found.",
        "GOTO FAILED",
        "",
        ":MISSINGVDM",
        "echo ERROR: VDMSound could not be loaded.",
        "echo        DOSDRV.EXE is missing.",
        "GOTO FAILED",
        "",
        ":STARTEXE",
        exe,
        "GOTO END",
        "",
        ":FAILED",
        "echo.",
        "PAUSE",
        "echo.",
        "",
        ":END",
    ]


BATCH["VALTVDM_BAT"] = (_game_batch("Original", "VALT.EXE", "Vault Seeker"), True)
BATCH["VSLDVDM_BAT"] = (_game_batch("Lost Depths", "VALTLD.EXE", "Vault Seeker Gold"), True)

# --- VDMSound launch profiles: (section, [(key, value)]) in file order -------------------
def _profile(exe, icon):
    return [
        ("program", [("workdir", "C:\\Valtseek"), ("params", ""),
                     ("executable", "C:\\Valtseek\\" + exe),
                     ("icon", "C:\\VALTSEEK\\" + icon + ",0")]),
        ("winnt.pmode", [("useCLIPOPF", "no")]),
        ("winnt.dos", [("autoexec", "c:\\valtseek\\vdmcdrom.exe"), ("useAutoexec", "yes")]),
        ("vdms.midi", [("sysExLed", "Scroll Lock")]),
        ("winnt.dosbox", [("exitClose", "yes")]),
        ("vdms.gameport", [("enabled", "no")]),
        ("winnt.storage", [("useCDROM", "yes")]),
        ("winnt.scheduling", [("detectIdle", "yes"), ("idlePrio", "41"), ("compatHWEmu", "yes")]),
        ("vdms.sb.fm", [("enabled", "no")]),
        ("winnt.video", [("useVESA", "yes")]),
    ]


PROFILE = {
    "VALT_VLP": _profile("VALT.EXE", "vs1.ico"),
    "VALTLD_VLP": _profile("VALTLD.EXE", "vs1gold.ico"),
}

# --- Sound configurations: [(section or None for an empty line, [(key, value)])] --------
def _hmiset(device, irq):
    return [
        (None, []),
        ("DIGITAL", [("DeviceName", device), ("DeviceIRQ", irq), ("DeviceDMA", "1"),
                     ("DevicePort", "0x220"), ("DeviceID", "0xe016")]),
        (None, []),
        ("MIDI", [("DeviceName", "No MIDI Device"), ("DevicePort", "0xffffffff"),
                  ("DeviceID", "0xffffffff")]),
    ]


SOUND = {
    "HMISET5_CFG": _hmiset("Sound Blaster 16/AWE32", "5"),
    "HMISET5SB_CFG": _hmiset("Soundblaster", "5"),
    "HMISET7_CFG": _hmiset("Sound Blaster 16/AWE32", "7"),
    "HMISET7SB_CFG": _hmiset("Soundblaster", "7"),
}
SOUND_KEY_COLUMN = 12

# --- The game's settings file, as it is -------------------------------------------------
RAW = {
    "SETTINGS_DAT": bytes.fromhex(
        "FF 00 A5 00 48 00 50 00 4B 00 4D 00 47 00 49 00 4F 00 4E 00 9C 00 51 00 52 00 4C 00"
        " 53 00 04 00 00 00 01 00 00 00 00 00 00 00 00 00 F0 3F"),
}

# --- PIF files ----------------------------------------------------------------------------
# Each file: its basic section and its extension sections in file order. Fields are
# (offset, kind, value) with kinds "b" byte, "w" 16-bit word, "d" 32-bit word,
# "z:N" text in an N-byte field zero-filled, "s:N" text filled with blanks, "raw" bytes,
# "u:N"/"a:N" text in an N-character UTF-16 / ANSI field, "fill:N" N copies of one byte.
PIF_CONFIG_NT = "%SystemRoot%\\SYSTEM32\\CONFIG.NT"
PIF_AUTOEXEC_NT = "%SystemRoot%\\SYSTEM32\\AUTOEXEC.NT"


def _basic(checksum, title, max_kb, min_kb, program, flags_16f, flags_170, blanks):
    fields = [
        (0x01, "b", checksum),
        (0x02, "s:30", title),
        (0x20, "w", max_kb),
        (0x22, "w", min_kb),
        (0x24, "z:63", program),
        (0x63, "b", 0x10),
        (0xE5, "raw", bytes([0x00, 0x01, 0x00, 0xFF, 0x19, 0x50, 0x00, 0x00, 0x07, 0x00])),
        (0x16F, "b", flags_16f),
        (0x170, "b", flags_170),
    ]
    if blanks:  # the program field after its zero and the start folder after its first byte
        end = 0x24 + len(program) + 1
        fields.append((end, "fill:%d" % (0x63 - end), 0x20))
        fields.append((0x66, "fill:%d" % (0xA5 - 0x66), 0x20))
    return fields


def _win386(ld):
    fields = [
        (0x00, "w", 640), (0x02, "w", 0), (0x04, "w", 100), (0x06, "w", 50),
        (0x08, "w", 0xFFFF), (0x0A, "w", 0), (0x0C, "w", 0xFFFF), (0x0E, "w", 0),
        (0x10, "d", 0x01001FEA), (0x14, "w", 0x001F),
    ]
    if ld:
        fields += [(0x20, "w", 100), (0x22, "w", 50), (0x2A, "fill:%d" % (0x68 - 0x2A), 0x20)]
    return fields


def _vmm(icon, ld):
    fields = [
        (0x58, "z:80", icon), (0xA8, "w", 0),
        (0xAA, "w", 0x0032), (0xB6, "w", 0x0032),
        (0xB8, "raw", b"\x01\x01"),
        (0xC4, "w", 0x0FE0),
    ]
    for i, v in enumerate([0x0005, 0x0019, 0x0003, 0x00C8, 0x03E8, 0x0002, 0x000A, 0x0001]):
        fields.append((0xC8 + 2 * i, "w", v))
    fields.append((0xDE, "w", 0x0414 if ld else 0x0404))
    for i, v in enumerate([0x0008, 0x000C, 0x0008, 0x000C] if ld else
                          [0x0007, 0x000C, 0x0007, 0x000C]):
        fields.append((0xE2 + 2 * i, "w", v))
    fields += [(0xEA, "z:32", "Terminal"), (0x10A, "z:32", "Lucida Console")]
    if ld:
        fields.append((0x12A, "w", 0x04E4))
    fields.append((0x12C, "w", 0x0003))
    if not ld:
        for i, v in enumerate([0x0050, 0x0019, 0x0230, 0x012C]):
            fields.append((0x130 + 2 * i, "w", v))
    fields += [(0x13C, "w", 0x0016), (0x1AA, "w", 0x0001)]
    return fields


def _nt31():
    return [(0x0C, "z:64", PIF_CONFIG_NT), (0x4C, "z:64", PIF_AUTOEXEC_NT)]


def _nt40(program, own_path, title, icon):
    return [
        (0x004, "u:128", program), (0x104, "a:128", program),
        (0x274, "u:80", own_path), (0x314, "a:80", own_path),
        (0x364, "u:30", title), (0x3A0, "a:30", title),
        (0x3BE, "u:80", icon), (0x45E, "a:80", icon),
    ]


# (name, data length, fields); the basic section has no name of its own in the chain: its
# header "MICROSOFT PIFEX" points at offset 0.
PIF = {
    "VALT_PIF": {
        "basic": _basic(0x78, "VALT", 640, 0, "C:\\VALTSEEK\\VALT.EXE", 0x00, 0x00, False),
        "sections": [
            ("WINDOWS 386 3.0", 0x68, _win386(False)),
            ("WINDOWS VMM 4.0", 0x1AC, _vmm("PIFMGR.DLL", False)),
        ],
    },
    "VALTXP_PIF": {
        "basic": _basic(0x78, "VALT", 640, 0, "C:\\VALTSEEK\\VALT.EXE", 0x00, 0x00, False),
        "sections": [
            ("WINDOWS 386 3.0", 0x68, _win386(False)),
            ("WINDOWS VMM 4.0", 0x1AC, _vmm("C:\\VALTSEEK\\vs1.ico", False)),
            ("WINDOWS NT  4.0", 0x68C, _nt40("C:\\VALTSEEK\\VALT.EXE", "C:\\VALTSEEK\\valt.pif",
                                              "VALT", "PIFMGR.DLL")),
            ("WINDOWS NT  3.1", 0x8E, _nt31()),
        ],
    },
    "VALTLD_PIF": {
        "basic": _basic(0xC9, "valtld.exe", 128, 128, "C:\\VALTSEEK\\valtld.exe", 0xE0, 0x20, True),
        "sections": [
            ("WINDOWS 386 3.0", 0x68, _win386(True)),
            ("WINDOWS 286 3.0", 0x6, []),
            ("WINDOWS NT  3.1", 0x8C, _nt31()),
            ("WINDOWS NT  4.0", 0x68C, _nt40("C:\\VALTSEEK\\valtld.exe",
                                              "C:\\VALTSEEK\\valtld.pif", "valtld.exe",
                                              "PIFMGR.DLL")),
            ("WINDOWS VMM 4.0", 0x1AC, _vmm("C:\\VALTSEEK\\vs1gold.ico", True)),
        ],
    },
}

# --- Shell links --------------------------------------------------------------------------
CONSOLE = {
    "fill": 0x07, "popup_fill": 0xF5,
    "buffer": (80, 300), "window": (80, 25), "origin": (0, 0),
    "font_size": (8, 12), "font_family": 0x30, "font_weight": 400, "face": "Terminal",
    "cursor_size": 25, "full_screen": 1, "quick_edit": 0, "insert_mode": 1,
    "auto_position": 1, "history_size": 50, "history_buffers": 4, "history_no_dup": 0,
    "colours": [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                0x00FFFF, 0xFFFFFF],
}

LINK = {
    "VALTVDM_LNK": {
        "target": "C:\\VALTSEEK\\ValtVDM.bat", "relative": None, "workdir": "C:\\VALTSEEK",
        "icon": ("C:\\VALTSEEK\\vs1.ico", 0), "icon_env": "%SystemDrive%\\VALTSEEK\\vs1.ico",
        "show": 1, "attributes": 0x20, "console": CONSOLE,
    },
    "VSLDVDM_LNK": {
        "target": "C:\\VALTSEEK\\VsldVDM.bat", "relative": None, "workdir": "C:\\VALTSEEK",
        "icon": ("C:\\VALTSEEK\\vs1gold.ico", 0),
        "icon_env": "%SystemDrive%\\VALTSEEK\\vs1gold.ico",
        "show": 1, "attributes": 0x20, "console": CONSOLE,
    },
    "NOVDD_LNK": {
        "target": "C:\\VALTSEEK\\dgvoodoo.exe", "relative": ".\\dgvoodoo.exe",
        "workdir": "C:\\VALTSEEK", "icon": None, "icon_env": None,
        "show": 1, "attributes": 0x20, "console": None,
    },
}
