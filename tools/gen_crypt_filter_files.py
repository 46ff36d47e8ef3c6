#!/usr/bin/env python3
"""Writes small encrypted files one of whose page content streams is
governed by its own crypt filter, each beside its plain twin (the same
objects unencrypted), which it must read as on every road:

    .venv/bin/python tools/gen_crypt_filter_files.py [OUTDIR]

(it needs the venv's `cryptography`, as tools/gen_password_fixtures.py does).

Handlers: revision 4 with the crypt filters /V2 (RC4) and /AESV2, and
revision 5 with /AESV3; user password "user", owner password "owner". The
page's /Contents are two streams: the first under /StmF, the second one
whose first filter is /Crypt, in one of these forms (FORMS):
- with no /DecodeParms, with /Name /Identity, or given by reference (an
  object holding the name /Crypt): stored in the clear;
- [/Crypt /FlateDecode]: compressed, and stored so;
- with the /Name /StdCF, directly, or in a chain whose parameters are
  given by reference: under that filter, while /StmF is /Identity, so that
  the first stream is in the clear and the second is not. (mutool reads
  no other crypt filter names than /Identity and /StdCF, in /StmF and
  /StrF as in streams; pdftotext decrypts such a stream under /StmF,
  whatever it names.)
The catalog's page label prefix is a string under /StrF. mutool reads
every file "Hello" / "world!" with either password and refuses a wrong
one; so does pdftotext, but for the files whose stream names /StdCF. The
salts and keys are fixed, so the files come out the same on every run. The
tests (tests/python/test_crypt_filters.py) build the files in memory.
"""

import hashlib
import os
import sys
import zlib

from gen_damaged_pdfs import HELVETICA
from gen_password_fixtures import (DOC_ID, P, aes256_nopad, aes_cbc_with_iv, file_key, hexstr, object_key,
                                   owner_entry, rc4, user_entry)
from pdfwriter import classic_pdf, save

USER = b"user"
OWNER = b"owner"
CONTENT = (b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET", b"BT /F1 12 Tf 72 700 Td (world!) Tj ET")
LABEL = b"Page-"
ENCRYPT = 9

# Name: (V, the method of /StdCF).
HANDLERS = {
    "R4 /V2": (4, b"V2"),
    "R4 /AESV2": (4, b"AESV2"),
    "R5 /AESV3": (5, b"AESV3"),
}

# Name: (/Filter, /DecodeParms or None, objects they refer to, whether the
# stream names a filter of /CF, whether its data are compressed). %s in
# the parameters stands for that filter's name.
FORMS = {
    "/Crypt, no /DecodeParms": (b"/Crypt", None, {}, False, False),
    "/Crypt /Name /Identity": (b"/Crypt", b"<< /Type /CryptFilterDecodeParms /Name /Identity >>", {}, False, False),
    "/Filter by reference": (b"7 0 R", None, {7: b"/Crypt"}, False, False),
    "[/Crypt /FlateDecode]": (b"[/Crypt /FlateDecode]", None, {}, False, True),
    "/Crypt /Name /StdCF": (b"/Crypt", b"<< /Type /CryptFilterDecodeParms /Name /%s >>", {}, True, False),
    "[/Crypt /FlateDecode], /Name /StdCF by reference": (b"[/Crypt /FlateDecode]", b"8 0 R",
                                                         {8: b"[<< /Name /%s >> null]"}, True, True),
}

CASES = {f"{h}, {f}": (h, f) for h in HANDLERS for f in FORMS}

# What mutool draw -F txt reads of every case with either password, its
# line break after the form feed left out (pdftotext: the same words).
MUTOOL_TEXT = "Hello\n\nworld!\n\n\f"


def r5_entries(file_key32):
    """/U, /UE, /O, /OE and /Perms of revision 5 for the two passwords."""
    u_salts, o_salts = b"uvalsalt" + b"ukeysalt", b"ovalsalt" + b"okeysalt"
    u = hashlib.sha256(USER + u_salts[:8]).digest() + u_salts
    ue = aes256_nopad(hashlib.sha256(USER + u_salts[8:]).digest(), file_key32, decrypt=False)
    o = hashlib.sha256(OWNER + o_salts[:8] + u).digest() + o_salts
    oe = aes256_nopad(hashlib.sha256(OWNER + o_salts[8:] + u).digest(), file_key32, decrypt=False)
    perms = aes256_nopad(file_key32, (P & 0xFFFFFFFF).to_bytes(4, "little") + b"\xff" * 4 + b"Tadb" + bytes(4),
                         decrypt=False)
    return {b"U": u, b"UE": ue, b"O": o, b"OE": oe, b"Perms": perms}


def sealed(method, key, num, data):
    """`data` of object `num` under crypt filter method `method`."""
    iv = hashlib.md5(b"iv %d" % num).digest()
    if method == b"V2":
        return rc4(object_key(key, num), data)
    if method == b"AESV2":
        return aes_cbc_with_iv(object_key(key, num, aes=True), data, iv)
    if method == b"AESV3":
        return aes_cbc_with_iv(key, data, iv)
    return data


def stream(attrs, data):
    return b"<< " + attrs + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def crypt_filter_file(case, plain=False, own_name=None):
    """The file of `case` (a key of CASES), or its plain twin. `own_name`
    replaces the name of the filter the stream names (one /CF lacks)."""
    handler, form = CASES[case]
    v, method = HANDLERS[handler]
    filter_entry, parms, referred, names_filter, flate = FORMS[form]
    named = own_name or b"StdCF"
    own_data = zlib.compress(CONTENT[1]) if flate else CONTENT[1]
    own_attrs = b"/Filter " + filter_entry
    if parms is not None:
        own_attrs += b" /DecodeParms " + (parms % named if b"%s" in parms else parms)
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D /P %s >>] >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents [4 0 R 5 0 R] >>",
        6: HELVETICA,
    }
    objects.update({n: (body % named if b"%s" in body else body) for n, body in referred.items()})
    if plain:
        objects[1] %= b"(" + LABEL + b")"
        objects[4] = stream(b"", CONTENT[0])
        objects[5] = stream(own_attrs, own_data)
        return classic_pdf(objects)

    if v == 4:
        o = owner_entry(OWNER, USER, 4, 16)
        key = file_key(USER, o, 4, 16)
        entries = b"/O %s /U %s" % (hexstr(o), hexstr(user_entry(key, 4)))
    else:
        key = hashlib.sha256(b"the file key of a crypt filter fixture").digest()
        entries = b" ".join(b"/%s %s" % (k, hexstr(val)) for k, val in r5_entries(key).items())
    objects[1] %= hexstr(sealed(method, key, 1, LABEL))
    # Where the stream names /StdCF, /StmF is /Identity.
    objects[4] = stream(b"", sealed(None if names_filter else method, key, 4, CONTENT[0]))
    objects[5] = stream(own_attrs, sealed(method if names_filter else None, key, 5, own_data))
    objects[ENCRYPT] = (b"<< /Filter /Standard /V %d /R %d /Length %d /CF << /StdCF << /CFM /%s /Length %d >> >>"
                        b" /StmF /%s /StrF /StdCF %s /P %d >>"
                        % (v, v, 256 if v == 5 else 128, method, 32 if v == 5 else 16,
                           b"Identity" if names_filter else b"StdCF", entries, P))
    return classic_pdf(objects, b"/Root 1 0 R /Encrypt %d 0 R /ID [%s %s]" % (ENCRYPT, hexstr(DOC_ID),
                                                                              hexstr(DOC_ID)), version=b"1.7")


def file_name(case):
    return "".join(c if c.isalnum() else "_" for c in case).strip("_").lower()


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "crypt_filter_files"
    os.makedirs(outdir, exist_ok=True)
    for case in CASES:
        save(outdir, file_name(case) + ".pdf", crypt_filter_file(case))
        save(outdir, file_name(case) + "_plain.pdf", crypt_filter_file(case, plain=True))


if __name__ == "__main__":
    main()
