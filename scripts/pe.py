"""A small reader of PE files (Windows programs and DLLs): headers, imports, exports and the
resource tree, enough to check the built deliverables from their files."""
import struct

RT_RCDATA = 10
RT_VERSION = 16
MACHINES = {0x14C: "i386", 0x8664: "x86-64"}
SUBSYSTEMS = {2: "gui", 3: "console"}


class PE:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError(f"{path}: no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        self.machine, nsect, _, _, _, optsize, self.characteristics = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        self.pe32plus = magic == 0x20B
        self.subsystem = struct.unpack_from("<H", d, opt + 68)[0]
        ddir = opt + (112 if self.pe32plus else 96)
        ndirs = struct.unpack_from("<I", d, ddir - 4)[0]
        self.dirs = [struct.unpack_from("<II", d, ddir + 8 * i) for i in range(ndirs)]
        self.sections = []
        s = opt + optsize
        for i in range(nsect):
            name, vsize, va, rsize, rptr = struct.unpack_from("<8sIIII", d, s + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), va, max(vsize, rsize), rptr, rsize))

    @property
    def dll(self):
        return bool(self.characteristics & 0x2000)

    def off(self, rva):
        for _, va, size, rptr, _ in self.sections:
            if va <= rva < va + size:
                return rva - va + rptr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def cstr(self, rva):
        o = self.off(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("latin-1")

    def imports(self):
        rva, size = self.dirs[1]
        out = []
        if not rva:
            return out
        o = self.off(rva)
        while True:
            desc = struct.unpack_from("<IIIII", self.data, o)
            if not any(desc):
                return out
            out.append(self.cstr(desc[3]))
            o += 20

    def exports(self):
        """(module name, {ordinal: name})"""
        rva, _ = self.dirs[0]
        if not rva:
            return None, {}
        o = self.off(rva)
        (_, _, _, _, name, base, nfuncs, nnames, funcs, names, ords) = struct.unpack_from("<IIHHIIIIIII", self.data, o)
        result = {}
        for i in range(nnames):
            nrva = struct.unpack_from("<I", self.data, self.off(names) + 4 * i)[0]
            ordinal = struct.unpack_from("<H", self.data, self.off(ords) + 2 * i)[0] + base
            result[ordinal] = self.cstr(nrva)
        return self.cstr(name), result

    def resources(self):
        """{(type, name): bytes} with type and name as int or upper-case str (first language)."""
        rva, _ = self.dirs[2]
        if not rva:
            return {}
        base = self.off(rva)
        d = self.data

        def entries(o):
            named, ids = struct.unpack_from("<HH", d, o + 12)
            for i in range(named + ids):
                nid, target = struct.unpack_from("<II", d, o + 16 + 8 * i)
                if nid & 0x80000000:
                    so = base + (nid & 0x7FFFFFFF)
                    n = struct.unpack_from("<H", d, so)[0]
                    key = d[so + 2:so + 2 + 2 * n].decode("utf-16-le")
                else:
                    key = nid
                yield key, target

        out = {}
        for tkey, t in entries(base):
            for nkey, n in entries(base + (t & 0x7FFFFFFF)):
                for _, leaf in entries(base + (n & 0x7FFFFFFF)):
                    drva, dsize = struct.unpack_from("<II", d, base + (leaf & 0x7FFFFFFF))
                    out[(tkey, nkey)] = d[self.off(drva):self.off(drva) + dsize]
                    break
        return out

    def version_strings(self):
        """{table id: {key: value}} from the version resource's StringFileInfo."""
        blob = next((v for (t, _), v in self.resources().items() if t == RT_VERSION), None)
        if blob is None:
            return {}

        def node(o):
            length, vlen, vtype = struct.unpack_from("<HHH", blob, o)
            kend = o + 6
            while blob[kend:kend + 2] != b"\0\0":
                kend += 2
            key = blob[o + 6:kend].decode("utf-16-le")
            value = (kend + 2 + 3) & ~3
            vsize = 2 * vlen if vtype == 1 else vlen
            text = blob[value:value + vsize].decode("utf-16-le").rstrip("\0") if vtype == 1 else None
            return key, text, (value + vsize + 3) & ~3, o + length

        def children(o):
            _, _, child, end = node(o)
            while child + 6 <= end:
                length = struct.unpack_from("<H", blob, child)[0]
                if length == 0:
                    break
                yield child
                child = (child + length + 3) & ~3

        tables = {}
        for c in children(0):
            if node(c)[0] == "StringFileInfo":
                for t in children(c):
                    tables[node(t)[0]] = {node(e)[0]: node(e)[1] or "" for e in children(t)}
        return tables
