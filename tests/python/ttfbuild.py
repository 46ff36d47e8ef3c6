"""Builds small TrueType programs for the font tests: empty glyphs, a 'cmap'
table with the subtables asked for and a 'post' table naming the glyphs."""
import struct

# Indices of a few names in the standard Macintosh glyph order.
MAC_NAMES = {".notdef": 0, "space": 3, "A": 36, "B": 37, "a": 68, "Agrave": 173, "Atilde": 174}


def _format4(mapping):
    """A format 4 subtable: one segment per code (plus the closing one)."""
    codes = sorted(mapping)
    ends, starts, deltas = [], [], []
    for c in codes:
        ends.append(c)
        starts.append(c)
        deltas.append((mapping[c] - c) & 0xFFFF)
    ends.append(0xFFFF)
    starts.append(0xFFFF)
    deltas.append(1)
    n = len(ends)
    body = struct.pack(">HHHH", 2 * n, 0, 0, 0)
    body += struct.pack(">%dH" % n, *ends) + b"\0\0" + struct.pack(">%dH" % n, *starts)
    body += struct.pack(">%dH" % n, *deltas) + struct.pack(">%dH" % n, *([0] * n))
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def _format0(mapping):
    glyphs = bytes(mapping.get(c, 0) for c in range(256))
    return struct.pack(">HHH", 0, 262, 0) + glyphs


def _cmap(subtables):
    """subtables: [(platform, encoding, {code: glyph})]; (1, 0) as format 0."""
    head = struct.pack(">HH", 0, len(subtables))
    bodies = b""
    offset = 4 + 8 * len(subtables)
    for platform, encoding, mapping in subtables:
        body = _format0(mapping) if platform == 1 else _format4(mapping)
        head += struct.pack(">HHI", platform, encoding, offset + len(bodies))
        bodies += body
    return head + bodies


def _post(names, version):
    header = struct.pack(">IIhhIIIII", version, 0, 0, 0, 0, 0, 0, 0, 0)
    if version != 0x00020000:
        return header
    index, extra = [], []
    for n in names:
        if n in MAC_NAMES:
            index.append(MAC_NAMES[n])
        else:
            index.append(258 + len(extra))
            extra.append(n)
    out = header + struct.pack(">H", len(names)) + struct.pack(">%dH" % len(names), *index)
    for n in extra:
        out += bytes([len(n)]) + n.encode("ascii")
    return out


def truetype(names, subtables, post_version=0x00020000):
    """names: the glyph names in glyph order (glyph 0 is .notdef)."""
    n = len(names)
    tables = {
        b"cmap": _cmap(subtables),
        b"glyf": b"\0" * 4,
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 1000, 800, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0,
                             0, 0, 0, 0, 0, n),
        b"hmtx": struct.pack(">%dH" % (2 * n), *([500, 0] * n)),
        b"loca": struct.pack(">%dH" % (n + 1), *([0] * (n + 1))),
        b"maxp": struct.pack(">IH", 0x00005000, n),
        b"post": _post(names, post_version),
    }
    tags = sorted(tables)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 128, 3, len(tags) * 16 - 128)
    offset = 12 + 16 * len(tags)
    data = b""
    for tag in tags:
        body = tables[tag]
        out += struct.pack(">4sIII", tag, 0, offset + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    return out + data
