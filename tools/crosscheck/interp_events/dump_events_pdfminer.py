# Prints the device events of every page as pdfminer.six reports them (see README.md).
import sys
from pdfminer.pdfparser import PDFParser
from pdfminer.pdfdocument import PDFDocument
from pdfminer.pdfpage import PDFPage
from pdfminer.pdfinterp import PDFResourceManager, PDFPageInterpreter
from pdfminer.pdfdevice import PDFDevice
def num(v):
    v = float(v)
    if v == 0: v = 0.0
    if v.is_integer() and abs(v) < 1e16: return str(int(v))
    return repr(v)
class Dev(PDFDevice):
    def set_ctm(self, m): print("ctm " + " ".join(num(x) for x in m))
    def paint_path(self, gs, s, f, e, path):
        o = "path " + ("S" if s else "-") + ("F" if f else "-") + ("E" if e else "-") + " lw " + num(gs.linewidth)
        for seg in path:
            o += " " + seg[0] + "".join(" " + num(x) for x in seg[1:])
        print(o)
    def render_string(self, ts, seq, ncs, gs):
        if ts.font is None: return
        o = "text %s %s %s %s" % (ncs.name, num(ts.fontsize), num(ts.matrix[4]), num(ts.matrix[5]))
        for it in seq:
            if isinstance(it, bytes): o += " <" + it.hex() + ">"
            else: o += " " + num(it)
        print(o)
    def begin_figure(self, *a): pass
with open(sys.argv[1], "rb") as fp:
    doc = PDFDocument(PDFParser(fp))
    for i, page in enumerate(PDFPage.create_pages(doc)):
        print("page %d" % i)
        rm = PDFResourceManager(caching=True)
        dev = Dev(rm)
        PDFPageInterpreter(rm, dev).process_page(page)
