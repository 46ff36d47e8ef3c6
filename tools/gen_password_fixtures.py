"""Writes the encrypted fixtures of tests/fixtures/encryption whose
passwords or dictionaries other readers accept but a plain reading of the
standard's tables would not: non-ASCII passwords under RC4 and AES-128,
revision 3 with a 40-bit key (/V 1) and revision 2 under /V 2, revision 6
with /O and /U zero-padded to 127 bytes, and encryption that covers only
embedded files (/StmF and /StrF /Identity, an /EFF filter).

Each starts from plain.pdf (made by make_fixtures.sh), so the tests decrypt
the same known texts. Needs qpdf and the venv's `cryptography`; the tests
need neither. qpdf draws the revision 6 salts at random, so those files
differ from run to run; the others come out the same:

    .venv/bin/python tools/gen_password_fixtures.py
"""
import hashlib
import os
import re
import subprocess
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdfwriter import classic_pdf  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "encryption")
PADDING = bytes.fromhex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a")
DOC_ID = bytes.fromhex("00112233445566778899aabbccddeeff")
P = -4


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def md5(data):
    return hashlib.md5(data).digest()


def pad(password):
    return (password + PADDING)[:32]


def owner_entry(owner, user, r, n):
    """/O from the owner and user passwords (bytes) for revision r and an
    n-byte key. Under revision 3 and later the rounds hash the key's n bytes,
    as pdftotext, qpdf and mutool expect of a key shorter than 16 bytes."""
    h = md5(pad(owner))
    if r >= 3:
        for _ in range(50):
            h = md5(h[:n])
    key = h[:n]
    x = rc4(key, pad(user))
    if r >= 3:
        for i in range(1, 20):
            x = rc4(bytes(b ^ i for b in key), x)
    return x


def file_key(user, o, r, n, encrypt_metadata=True):
    h = md5(pad(user) + o + (P & 0xFFFFFFFF).to_bytes(4, "little") + DOC_ID
            + (b"" if encrypt_metadata else b"\xff" * 4))
    if r >= 3:
        for _ in range(50):
            h = md5(h[:n])
    return h[:n]


def user_entry(key, r):
    if r == 2:
        return rc4(key, PADDING)
    x = rc4(key, md5(PADDING + DOC_ID))
    for i in range(1, 20):
        x = rc4(bytes(b ^ i for b in key), x)
    return x + bytes(16)


def object_key(key, num, aes=False):
    return md5(key + num.to_bytes(3, "little") + b"\0\0" + (b"sAlT" if aes else b""))[:min(len(key) + 5, 16)]


def aes_cbc_with_iv(key, data, iv):
    """The IV, then `data` padded and encrypted with AES-CBC under a 16- or
    32-byte key: a string or stream under an AES crypt filter."""
    n = 16 - len(data) % 16
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + enc.update(data + bytes([n]) * n) + enc.finalize()


def hexstr(b):
    return b"<" + b.hex().encode() + b">"


def plain_objects():
    """plain.pdf's objects by number, and its trailer entries after /Size."""
    data = open(os.path.join(HERE, "plain.pdf"), "rb").read()
    objects = {int(m.group(1)): m.group(2)
               for m in re.finditer(rb"(\d+) 0 obj\n(.*?)\nendobj\n", data, re.S)}
    trailer = re.search(rb"trailer\n<< /Size \d+ (.*?) >>", data, re.S).group(1)
    return objects, trailer


def encrypt_objects(objects, crypt):
    """Every stream's data and the one literal string, through crypt(num, data)."""
    out = {}
    for num, body in objects.items():
        m = re.match(rb"(<<.*?)/Length \d+ >>\nstream\n(.*)endstream$", body, re.S)
        if m:
            data = crypt(num, m.group(2))
            body = m.group(1) + b"/Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        else:
            body = re.sub(rb"\(([^)]*)\)", lambda s: hexstr(crypt(num, s.group(1))), body)
        out[num] = body
    return out


def write(name, objects, trailer):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(classic_pdf(objects, trailer, version=b"1.7", marker=False))
    print(name)


def rc4_file(name, v, r, length_entry, n, user, owner):
    """A file encrypted with RC4 under /V v, /R r, an n-byte key and /Length
    length_entry (none when None)."""
    objects, trailer = plain_objects()
    o = owner_entry(owner, user, r, n)
    key = file_key(user, o, r, n)
    objects = encrypt_objects(objects, lambda num, data: rc4(object_key(key, num), data))
    length = b"" if length_entry is None else b" /Length %d" % length_entry
    objects[8] = (b"<< /Filter /Standard /V %d /R %d%s /O %s /U %s /P %d >>"
                  % (v, r, length, hexstr(o), hexstr(user_entry(key, r)), P))
    write(name, objects, trailer + b" /Encrypt 8 0 R /ID [%s %s]" % (hexstr(DOC_ID), hexstr(DOC_ID)))


def attachments_only_file(name, user, owner):
    """Revision 4 where only embedded files are encrypted (AES-128 under
    /EFF); pages, strings and streams are stored in the clear."""
    objects, trailer = plain_objects()
    o = owner_entry(owner, user, 4, 16)
    key = file_key(user, o, 4, 16)
    attachment = b"attached words, readable with the password\n"
    sealed = aes_cbc_with_iv(object_key(key, 11, aes=True), attachment, bytes(range(16)))
    objects[1] = objects[1].replace(b" >>", b" /Names << /EmbeddedFiles 9 0 R >> >>", 1)
    objects[9] = b"<< /Names [(note.txt) 10 0 R] >>"
    objects[10] = b"<< /Type /Filespec /F (note.txt) /EF << /F 11 0 R >> >>"
    objects[11] = (b"<< /Type /EmbeddedFile /Length %d >>\nstream\n" % len(sealed)) + sealed + b"\nendstream"
    objects[8] = (b"<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent /EFOpen"
                  b" /Length 16 >> >> /StmF /Identity /StrF /Identity /EFF /StdCF /O %s /U %s /P %d >>"
                  % (hexstr(o), hexstr(user_entry(key, 4)), P))
    write(name, objects, trailer + b" /Encrypt 8 0 R /ID [%s %s]" % (hexstr(DOC_ID), hexstr(DOC_ID)))


def qpdf_file(name, user, owner, bits, *options):
    subprocess.run(["qpdf", "--static-id", "--static-aes-iv", "--object-streams=disable", "--compress-streams=n", "--allow-weak-crypto",
                    "--encrypt", user, owner, str(bits), *options, "--", os.path.join(HERE, "plain.pdf"),
                    os.path.join(HERE, name)], check=True)
    print(name)


def edited_r6_file(name, edit):
    """A revision 6 file from qpdf (passwords "user" and "owner") whose
    encryption dictionary's hex strings edit(entry) rewrites: entry(key)
    reads one, and edit returns {key: new value}."""
    qpdf_file(name, "user", "owner", 256)
    path = os.path.join(HERE, name)
    data = open(path, "rb").read()

    def entry(key):
        return bytes.fromhex(re.search(rb"/%s <([0-9a-f]+)>" % key, data).group(1).decode())

    for key, value in edit(entry).items():
        data = re.sub(rb"/%s <[0-9a-f]+>" % key, lambda m: b"/%s %s" % (key, hexstr(value)), data)
    # Offsets after the encryption dictionary moved: a fresh table.
    objects = {int(m.group(1)): m.group(2)
               for m in re.finditer(rb"\n(\d+) 0 obj\n(.*?)\nendobj", data, re.S)}
    trailer = re.search(rb"trailer <<\s*(.*?)\s*>>\s*startxref", data, re.S).group(1)
    trailer = re.sub(rb"\s*/Size \d+", b"", trailer)
    with open(path, "wb") as f:
        f.write(classic_pdf(objects, trailer, version=b"1.7", marker=False))


def padded_entries(entry):
    """/O and /U zero-padded to 127 bytes: the hashes and salts stay in
    their first 48 bytes."""
    return {b"O": entry(b"O") + bytes(79), b"U": entry(b"U") + bytes(79)}


def r6_hash(password, salt, extra):
    """The iterated hash of revision 6 over a prepared password."""
    k = hashlib.sha256(password + salt + extra).digest()
    n = 0
    while True:
        n += 1
        enc = Cipher(algorithms.AES(k[:16]), modes.CBC(k[16:32])).encryptor()
        e = enc.update((password + k + extra) * 64) + enc.finalize()
        k = (hashlib.sha256, hashlib.sha384, hashlib.sha512)[sum(e[:16]) % 3](e).digest()
        if n >= 64 and e[-1] <= n - 32:
            return k[:32]


def aes256_nopad(key, data, decrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(bytes(16)))
    op = c.decryptor() if decrypt else c.encryptor()
    return op.update(data) + op.finalize()


def owner_over_long_u(entry):
    """/U zero-padded to 127 bytes and the owner entries made over all of it,
    as some readers (pdfminer.six among them) take them: the owner password
    must keep opening such a file with the same key."""
    o, u, ue = entry(b"O"), entry(b"U"), entry(b"UE")
    file_key = aes256_nopad(r6_hash(b"user", u[40:48], b""), ue, decrypt=True)
    long_u = u + bytes(79)
    o_salts = o[32:48]
    return {b"O": r6_hash(b"owner", o_salts[:8], long_u) + o_salts, b"U": long_u,
            b"OE": aes256_nopad(r6_hash(b"owner", o_salts[8:], long_u), file_key, decrypt=False)}


def main():
    # qpdf stores passwords under revisions 2 to 4 in PDFDocEncoding.
    qpdf_file("r2_rc4_40_user_hotel.pdf", "h\u00f4tel", "\u00e2ge", 40)
    qpdf_file("r3_rc4_128_user_hotel.pdf", "h\u00f4tel", "\u00e2ge", 128, "--use-aes=n")
    qpdf_file("r4_aes_128_user_hotel.pdf", "h\u00f4tel", "\u20acuro", 128, "--use-aes=y")
    rc4_file("v1_r3_rc4_40.pdf", 1, 3, None, 5, b"user", b"owner")
    rc4_file("v2_r2_rc4_40.pdf", 2, 2, 40, 5, b"user", b"owner")
    edited_r6_file("r6_aes_256_padded_entries.pdf", padded_entries)
    edited_r6_file("r6_aes_256_owner_over_long_u.pdf", owner_over_long_u)
    attachments_only_file("r4_identity_attachments_only.pdf", b"user", b"owner")


if __name__ == "__main__":
    main()
