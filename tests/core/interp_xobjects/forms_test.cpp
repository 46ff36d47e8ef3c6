/*
 * Drives the page interpreter over small one-page documents built from object text, and checks the
 * calls a recording device receives for XObject Do operators, inline images and marked-content
 * operators. make_page assembles the catalog, page tree, page and content stream around the
 * objects a test adds. Harness runs one page and keeps only the calls between begin_page and
 * end_page. The tests cover skipped XObjects, nested form matrices and resources, the recursion
 * and nesting caps, and how the operator budget bounds fan-out and large forms. One test checks
 * the debug trace that an environment variable switches on.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "document/page.h"
#include "document_pages/pages_pdf.h"
#include "error/input_limits.h"
#include "font/pdf_font.h"
#include "interp/interpreter.h"
#include "interp/recording_device.h"
#include "interp/resource_manager.h"
#include "interp/tag_extractor.h"
#include "interp_test_peer.h"

using Peer = vantrel::interp::PDFPageInterpreterTestPeer;

namespace vantrel::interp {
namespace {

using Log = std::vector<std::string>;
using Objects = std::map<std::uint32_t, std::string>;

// Also names the font of each shown string and writes property lists out.
class Device : public vantrel::testing::RecordingDevice {
 public:
  // Forwards to the recording device first so the log gains its entry, then appends the font's
  // name to that same last entry: "?" when the font reports no name, and "none" when no font is
  // set, as when Tf named a font the current resources lack.
  void render_string(model::PDFTextState& ts, std::span<const PDFTextSeqItem> seq, const model::PDFColorSpace& ncs,
                     const model::PDFGraphicState& gs) override {
    RecordingDevice::render_string(ts, seq, ncs, gs);
    log.back() += " font " + (ts.font ? std::string(ts.font->fontname().value_or("?")) : std::string("none"));
  }
  void begin_tag(const parser::PSLiteral& tag, const PropertyList* props) override {
    // Logs the tag name and, when a property list came with it, that list's text as a stack value;
    // a tag without properties, as from BMC, logs the name alone.
    log.push_back("begin_tag " + tag.name() + (props ? " " + stack_value_text(PDFStackValue(*props)) : ""));
  }
  void render_image(std::string_view name, const model::PDFStream& s) override {
    // Keeps a copy of each image stream so tests can check its attributes and raw bytes once the
    // page is done.
    RecordingDevice::render_image(name, s);
    images.push_back(s);
  }
  std::vector<model::PDFStream> images;
};

// Wraps data as stream object text whose /Length is the byte count of data, with dict's entries
// added after it; "abc" gives /Length 3.
std::string stream(std::string_view data, std::string_view dict = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + std::string(dict) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

// Every form made here has the box [0 0 100 100], which is why the figures of these forms log 0 0
// 100 100.
std::string form(std::string_view content, std::string_view extra = "") {
  return stream(content, std::string("/Type /XObject /Subtype /Form /BBox [0 0 100 100] ") + std::string(extra));
}

// A one-page document: object 3 is the page, with `resources` and the
// content stream (object 4); the test adds objects from 10 on.
struct Page {
  std::shared_ptr<document::PDFDocument> doc;
  document::PDFPage page;
};

// map::emplace keeps an entry already present, so a test that supplies any of objects 1 to 4
// itself keeps its own text over the defaults below.
Page make_page(std::string_view resources, std::string_view content, Objects more = {}) {
  more.emplace(1, "<< /Type /Catalog /Pages 2 0 R >>");
  more.emplace(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  more.emplace(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(resources) +
                      " /Contents 4 0 R >>");
  more.emplace(4, stream(content));
  auto doc = document::pages_test::open_objects(more);
  auto page = document::PDFPage::get_page_by_index(*doc, 0);
  return Page{doc, page};
}

struct Harness {
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  Device dev;
  PDFPageInterpreter interp{rm, dev};

  // The device calls between begin_page and end_page.
  Log page(const Page& p) {
    // The device log is never cleared here, so a second call on one harness returns earlier
    // entries too unless the test clears dev.log first.
    interp.process_page(p.page, p.doc);
    // Drops the first and last entries (begin_page and end_page); this assumes the log holds at
    // least those two.
    Log out(dev.log.begin() + 1, dev.log.end() - 1);
    return out;
  }
};

// The identity CTM set at the start of each page, since the media box starts at the origin; forms
// drawn from the page content log it again after their end_figure, when the page CTM comes back.
const char* kPageCtm = "set_ctm 1 0 0 1 0 0";

TEST(XObjects, ImageBecomesAFigureHoldingOneImage) {
  auto p = make_page("<< /XObject << /Im0 10 0 R >> >>", "/Im0 Do",
                     {{10, stream("abc", "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8")}});
  Harness r;
  // An image XObject becomes a figure with a unit box and the current CTM, around one
  // render_image; unlike a form, no set_ctm follows it.
  EXPECT_EQ(r.page(p), (Log{kPageCtm, "begin_figure Im0 0 0 1 1 | 1 0 0 1 0 0", "render_image Im0",
                            "end_figure Im0"}));
  ASSERT_EQ(r.dev.images.size(), 1u);
  EXPECT_EQ(r.dev.images[0].get_rawdata(), "abc");  // as stored, not decoded
}

TEST(XObjects, UnusableXObjectsMakeNoDeviceCall) {
  // Each entry fails in one way: no Height, no BBox, a three-number BBox, a BBox reference to no
  // object, the PS subtype, a number as Subtype. The content adds a name absent from the
  // resources, a number operand and a Do with no operand. None reaches the device, so only the
  // page CTM is logged.
  auto p = make_page(
      "<< /XObject << /NoH 10 0 R /NoBBox 11 0 R /Short 12 0 R /LostBox 13 0 R /PS 14 0 R /Bad 15 0 R >> >>",
      "/NoH Do /NoBBox Do /Short Do /LostBox Do /PS Do /Bad Do /Absent Do 5 Do Do",
      {{10, stream("x", "/Subtype /Image /Width 1")},
       {11, stream("0 0 m 1 1 l S", "/Subtype /Form")},
       {12, stream("0 0 m 1 1 l S", "/Subtype /Form /BBox [0 0 10]")},
       {13, stream("0 0 m 1 1 l S", "/Subtype /Form /BBox 16 0 R")},  // names no object
       {14, stream("x", "/Subtype /PS /BBox [0 0 1 1]")},
       {15, stream("x", "/Subtype 7 /Width 1 /Height 1")}});
  Harness r;
  EXPECT_EQ(r.page(p), (Log{kPageCtm}));
}

// Every entry the interpreter reads, and every element of its arrays, may be
// given by reference: the page must come out as with the values in place.
TEST(XObjects, EntriesGivenByReferenceReadAsInPlace) {
  const std::string content = "/Fm0 Do /Im0 Do";
  auto direct = make_page("<< /XObject << /Fm0 10 0 R /Im0 11 0 R >> >>", content,
                          {{10, stream("0 0 m 1 1 l S", "/Subtype /Form /BBox [0 0 1 10] /Matrix [2 0 0 2 5 0]")},
                           {11, stream("x", "/Subtype /Image /Width 1 /Height 1")}});
  // The twin moves each value into objects 20 to 26, down to single elements of the box and matrix
  // arrays, so any read that skipped resolving a reference would change the log.
  auto twin = make_page("<< /XObject << /Fm0 10 0 R /Im0 11 0 R >> >>", content,
                        {{10, stream("0 0 m 1 1 l S", "/Subtype 20 0 R /BBox 21 0 R /Matrix [2 0 0 23 0 R 22 0 R 0]")},
                         {11, stream("x", "/Subtype 24 0 R /Width 25 0 R /Height 25 0 R")},
                         {20, "/Form"},
                         {21, "[0 0 25 0 R 26 0 R]"},
                         {22, "5"},
                         {23, "2"},
                         {24, "/Image"},
                         {25, "1"},
                         {26, "10"}});
  Harness a, b;
  const Log want = a.page(direct);
  // The form's matrix [2 0 0 2 5 0] times the identity page CTM gives the set_ctm line; after the
  // figure the page CTM is set back before the image runs.
  EXPECT_EQ(want, (Log{kPageCtm, "begin_figure Fm0 0 0 1 10 | 2 0 0 2 5 0", "set_ctm 2 0 0 2 5 0",
                       "paint_path S-- m(0 0) l(1 1)", "end_figure Fm0", kPageCtm,
                       "begin_figure Im0 0 0 1 1 | 1 0 0 1 0 0", "render_image Im0", "end_figure Im0"}));
  EXPECT_EQ(b.page(twin), want);
}

TEST(XObjects, FormFrameMatrixAndRestoredState) {
  // Inside: an unbalanced q, a cm and an unfinished path; a fresh state
  // (fill colour black, not the red in force at the Do).
  auto p = make_page("<< /XObject << /Fm0 10 0 R >> >>",
                     "1 0 0 rg 3 w 5 5 m /Fm0 Do 6 6 l f",
                     {{10, form("0 0 m 1 1 l f q 3 0 0 3 0 0 cm 7 7 m", "/Matrix [2 0 0 2 10 20]")}});
  Harness r;
  // Inside the form, cm multiplies 3 0 0 3 0 0 into 2 0 0 2 10 20, giving 6 0 0 6 10 20. The
  // form's unfinished 7 7 m is never painted. The page's path begun at 5 5 survives the form and
  // is filled after it, ending at 6 6.
  EXPECT_EQ(r.page(p), (Log{kPageCtm, "begin_figure Fm0 0 0 100 100 | 2 0 0 2 10 20", "set_ctm 2 0 0 2 10 20",
                            "paint_path -F- m(0 0) l(1 1)", "set_ctm 6 0 0 6 10 20", "end_figure Fm0",
                            "set_ctm 1 0 0 1 0 0", "paint_path -F- m(5 5) l(6 6)"}));
  ASSERT_EQ(r.dev.painted.size(), 2u);
  // The form's fill uses gray 0 and width 0 though the page set red and width 3 before the Do; the
  // page's later fill still has both.
  EXPECT_EQ(r.dev.painted[0].ncolor, model::Color(model::Color::Gray{0}));
  EXPECT_EQ(r.dev.painted[0].linewidth, 0.0);
  EXPECT_EQ(r.dev.painted[1].ncolor, model::Color(model::Color::Rgb{1, 0, 0}));
  EXPECT_EQ(r.dev.painted[1].linewidth, 3.0);
  // The q left open inside the form is dropped when the form ends, and no form stays on the
  // XObject stack.
  EXPECT_EQ(Peer::gstack_depth(r.interp), 0u);
  EXPECT_TRUE(r.interp.xobj_stack().empty());
}

TEST(XObjects, NestedFormsWithMatricesAndResourcesOfTheirOwn) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /";
  // Page: F1. Fm1: resources of its own with F2, Fm2 and Fm3. Fm2: none
  // (uses Fm1's). Fm3: its own by reference, with F3 only.
  auto q = make_page("<< /Font << /F1 20 0 R >> /XObject << /Fm1 10 0 R >> >>",
                     "BT /F1 1 Tf (a) Tj ET /Fm1 Do BT /F1 1 Tf (d) Tj ET",
                     {{10, form("BT /F1 1 Tf (b) Tj /F2 1 Tf (b) Tj ET /Fm2 Do",
                                "/Matrix [1 0 0 1 5 0] /Resources << /Font << /F2 21 0 R >> /XObject << /Fm2 11 0 R "
                                "/Fm3 12 0 R >> >>")},
                      {11, form("BT /F2 1 Tf (c) Tj ET /Fm3 Do", "/Matrix [2 0 0 2 0 0]")},
                      {12, form("BT /F2 1 Tf (e) Tj /F3 1 Tf (e) Tj ET", "/Resources 13 0 R")},
                      {13, "<< /Font << /F3 22 0 R >> >>"},
                      {20, font + "Alpha >>"},
                      {21, font + "Beta >>"},
                      {22, font + "Gamma >>"}});
  Harness r;
  // Fm1 has resources of its own, so /F1 inside it finds nothing and logs font none. Fm2 has none,
  // so it reads Fm1's: it gets Beta and reaches Fm3 through Fm1's XObject entry. CTMs compose
  // inward: Fm2's 2 0 0 2 0 0 after Fm1's 1 0 0 1 5 0 gives 2 0 0 2 5 0. Each end_figure is
  // followed by the CTM of the level outside it.
  EXPECT_EQ(r.page(q), (Log{kPageCtm,
                            "render_string DeviceGray (a) font Alpha",
                            "begin_figure Fm1 0 0 100 100 | 1 0 0 1 5 0",
                            "set_ctm 1 0 0 1 5 0",
                            "render_string DeviceGray (b) font none",
                            "render_string DeviceGray (b) font Beta",
                            "begin_figure Fm2 0 0 100 100 | 2 0 0 2 0 0",
                            "set_ctm 2 0 0 2 5 0",
                            "render_string DeviceGray (c) font Beta",
                            "begin_figure Fm3 0 0 100 100 | 1 0 0 1 0 0",
                            "set_ctm 2 0 0 2 5 0",
                            "render_string DeviceGray (e) font none",
                            "render_string DeviceGray (e) font Gamma",
                            "end_figure Fm3",
                            "set_ctm 2 0 0 2 5 0",
                            "end_figure Fm2",
                            "set_ctm 1 0 0 1 5 0",
                            "end_figure Fm1",
                            "set_ctm 1 0 0 1 0 0",
                            "render_string DeviceGray (d) font Alpha"}));
}

TEST(XObjects, FormsThatDrawThemselvesRunOnce) {
  auto p = make_page("<< /XObject << /Fm0 10 0 R /A 11 0 R >> >>", "/Fm0 Do /Fm0 Do /A Do",
                     {{10, form("0 0 m 1 1 l S /Fm0 Do")},
                      // A draws B, B draws A (both through the page's resources).
                      {11, form("/B Do", "/Resources << /XObject << /B 12 0 R >> >>")},
                      {12, form("/A Do 2 2 m 3 3 l S", "/Resources << /XObject << /A 11 0 R >> >>")}});
  Harness r;
  // A form already being drawn is skipped when drawn again from within itself: Fm0's inner Do and
  // B's Do of A make no device call, not even set_ctm. The same form drawn twice in turn from the
  // page runs both times.
  EXPECT_EQ(r.page(p), (Log{kPageCtm,
                            "begin_figure Fm0 0 0 100 100 | 1 0 0 1 0 0",
                            "set_ctm 1 0 0 1 0 0",
                            "paint_path S-- m(0 0) l(1 1)",
                            "end_figure Fm0",
                            "set_ctm 1 0 0 1 0 0",
                            "begin_figure Fm0 0 0 100 100 | 1 0 0 1 0 0",  // twice in a row: twice
                            "set_ctm 1 0 0 1 0 0",
                            "paint_path S-- m(0 0) l(1 1)",
                            "end_figure Fm0",
                            "set_ctm 1 0 0 1 0 0",
                            "begin_figure A 0 0 100 100 | 1 0 0 1 0 0",
                            "set_ctm 1 0 0 1 0 0",
                            "begin_figure B 0 0 100 100 | 1 0 0 1 0 0",
                            "set_ctm 1 0 0 1 0 0",
                            "paint_path S-- m(2 2) l(3 3)",
                            "end_figure B",
                            "set_ctm 1 0 0 1 0 0",
                            "end_figure A",
                            "set_ctm 1 0 0 1 0 0"}));
}

TEST(XObjects, NestedFormsOfOneNameAreToldApartByObject) {
  // Each level's resources name the next form Fm0, as some producers write
  // them; the text sits in the innermost one. /Self names the page's Fm0
  // object under another name, and the innermost form draws it again.
  auto p = make_page("<< /XObject << /Fm0 10 0 R >> >>", "/Fm0 Do",
                     {{10, form("/Fm0 Do", "/Resources << /XObject << /Fm0 11 0 R >> >>")},
                      {11, form("/Fm0 Do", "/Resources << /XObject << /Fm0 12 0 R >> >>")},
                      {12, form("0 0 m 1 1 l S /Self Do", "/Resources << /XObject << /Self 10 0 R >> >>")}});
  Harness r;
  Log log = r.page(p);
  // The three objects share the name Fm0 but are distinct, so all three run; only object 10 drawn
  // again under /Self is refused, which leaves one path and no entry naming Self.
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin_figure Fm0 0 0 100 100 | 1 0 0 1 0 0"), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "paint_path S-- m(0 0) l(1 1)"), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.find("Self") != s.npos; }), 0);
}

TEST(XObjects, FormsDrawnAgainKeepTheirOwnResources) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /";
  // A and B hold different fonts under one name, directly; C and D share
  // a Resources object; E has none and takes the page's.
  auto p = make_page("<< /Font << /F1 20 0 R >> /XObject << /A 10 0 R /B 11 0 R /C 12 0 R /D 13 0 R /E 14 0 R >> >>",
                     "/A Do /B Do /C Do /A Do /D Do /B Do /E Do",
                     {{10, form("BT /F1 1 Tf (a) Tj ET", "/Resources << /Font << /F1 21 0 R >> >>")},
                      {11, form("BT /F1 1 Tf (b) Tj ET", "/Resources << /Font << /F1 22 0 R >> >>")},
                      {12, form("BT /F1 1 Tf (c) Tj ET", "/Resources 15 0 R")},
                      {13, form("BT /F1 1 Tf (d) Tj ET", "/Resources 15 0 R")},
                      {14, form("BT /F1 1 Tf (e) Tj ET")},
                      {15, "<< /Font << /F1 23 0 R >> >>"},
                      {20, font + "Page >>"},
                      {21, font + "Alpha >>"},
                      {22, font + "Beta >>"},
                      {23, font + "Gamma >>"}});
  // Collects the last word of each render_string entry, which is the font name Device appended,
  // each followed by a space.
  auto fonts = [](const Log& log) {
    std::string out;
    for (const std::string& s : log)
      if (s.rfind("render_string", 0) == 0) out += s.substr(s.rfind(' ') + 1) + " ";
    return out;
  };
  Harness r;
  // Each form reads its own resources on every run. A gives Alpha both times, C and D share object
  // 15 and both give Gamma, and E falls back to the page's font, Page.
  EXPECT_EQ(fonts(r.page(p)), "Alpha Beta Gamma Alpha Gamma Beta Page ");
  // The same interpreter on another document whose objects bear the same
  // numbers: nothing kept from the first applies.
  auto q = make_page("<< /XObject << /C 12 0 R >> >>", "/C Do",
                     {{12, form("BT /F1 1 Tf (c) Tj ET", "/Resources 15 0 R")},
                      {15, "<< /Font << /F1 23 0 R >> >>"},
                      {23, font + "Delta >>"}});
  // Cleared so that Harness::page slices out only the second document's calls.
  r.dev.log.clear();
  EXPECT_EQ(fonts(r.page(q)), "Delta ");
}

TEST(XObjects, ChainsOfDistinctFormsStopAtTheNestingCap) {
  Objects objs;
  constexpr int kChain = 100;
  // Form k draws form k+1 through its own resources; the last one names object 110, which does not
  // exist.
  for (int k = 0; k < kChain; ++k) {
    const std::string next = "/X" + std::to_string(k + 1);
    objs.emplace(10 + k, form(next + " Do", "/Resources << /XObject << " + next + " " + std::to_string(11 + k) +
                                                " 0 R >> >>"));
  }
  auto p = make_page("<< /XObject << /X0 10 0 R >> >>", "/X0 Do", objs);
  Harness r;
  Log log = r.page(p);
  // Every form in the chain is a distinct object, so the recursion check never applies, and the
  // count shows where the nesting cap stops the chain.
  const auto figures = std::count_if(log.begin(), log.end(), [](const std::string& s) {
    return s.rfind("begin_figure", 0) == 0;
  });
  EXPECT_EQ(static_cast<std::size_t>(figures), limits::kMaxFormNesting);
}

// Counts the form runs of a page, and nothing else.
class FigureCounter : public PDFDevice {
 public:
  // Only begin_figure is counted; every other device call is left to the base class.
  void begin_figure(std::string_view, const Rect&, const Matrix&) override { ++figures; }
  std::uint64_t figures = 0;
};

// However the forms fan out, the page ends after a bounded number of form
// runs: each is charged a fixed setup cost against the budget besides its
// operators.
TEST(XObjects, FanOutEndsWithinTheOperatorBudget) {
  // Ten levels, each form drawing the next ten times: 10^10 form runs.
  Objects objs;
  // N0 to N9 are objects 10 to 19, each drawing the next ten times; N9's N10 is object 20, a plain
  // form that paints one path.
  for (int k = 0; k < 10; ++k) {
    const std::string next = "/N" + std::to_string(k + 1);
    std::string content;
    for (int i = 0; i < 10; ++i) content += next + " Do ";
    objs.emplace(10 + k, form(content + "0 0 m 1 1 l S",
                              "/Resources << /XObject << " + next + " " + std::to_string(11 + k) + " 0 R >> >>"));
  }
  objs.emplace(20, form("0 0 m 1 1 l S"));
  auto p = make_page("<< /XObject << /N0 10 0 R >> >>", "/N0 Do", objs);
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  FigureCounter dev;
  PDFPageInterpreter interp{rm, dev};
  interp.process_page(p.page, p.doc);
  // The budget, not the fan-out, ends the page.
  EXPECT_TRUE(interp.budget_exhausted());
  EXPECT_GT(dev.figures, 0u);
  // Each form run costs at least kFormRunOperators, so no more than kMaxPageOperators divided by
  // that many runs can have begun.
  EXPECT_LE(dev.figures, limits::kMaxPageOperators / limits::kFormRunOperators);
}

TEST(XObjects, ALargeFormDrawnOverAndOverIsChargedForItsBytes) {
  // 512 KB of blanks around one operator, drawn 100,000 times: 50 GB read
  // if only operators counted.
  std::string content;
  // Each "/Big Do " is 8 bytes, so the page content is 800,000 bytes.
  for (int i = 0; i < 100000; ++i) content += "/Big Do ";
  auto p = make_page("<< /XObject << /Big 10 0 R >> >>", content,
                     {{10, form(std::string(512 * 1024, ' ') + "0 0 m")}});
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  FigureCounter dev;
  PDFPageInterpreter interp{rm, dev};
  interp.process_page(p.page, p.doc);
  EXPECT_TRUE(interp.budget_exhausted());
  // The bytes read are bounded by the budget: a run is charged for them.
  EXPECT_GT(dev.figures, 0u);
  // Each run of 524,288 bytes is charged 524,288 / kFormContentBytesPerOperator operators, so the
  // runs begun cannot exceed the budget divided by that charge.
  EXPECT_LE(dev.figures, limits::kMaxPageOperators / (512 * 1024 / limits::kFormContentBytesPerOperator));
}

std::string deflate(std::string_view data) {
  // compressBound gives the largest size compress may write; compress then sets n to the size it
  // used, and the string is cut to that.
  uLongf n = compressBound(data.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(n);
  return out;
}

TEST(XObjects, WithoutADocumentFormsRunFromTheirStoredBytes) {
  model::Dict attrs;
  attrs.emplace("Subtype", model::PDFObject::name("Form"));
  attrs.emplace("BBox", model::PDFObject(model::Array{model::PDFObject(0), model::PDFObject(0), model::PDFObject(1),
                                                      model::PDFObject(1)}));
  model::Dict plain_attrs = attrs;
  attrs.emplace("Filter", model::PDFObject::name("FlateDecode"));
  const std::string packed = deflate("0 0 m 1 1 l S");
  model::Dict xobjects;
  xobjects.emplace("Z", model::PDFObject(model::PDFStream(attrs, model::Bytes(packed))));
  xobjects.emplace("P", model::PDFObject(model::PDFStream(plain_attrs, model::Bytes("0 0 m 2 2 l S"))));
  model::Dict res;
  res.emplace("XObject", model::PDFObject(std::move(xobjects)));
  Harness r;
  // render_contents takes resources, content and a CTM directly, with no page or document, so
  // there is no begin_page or end_page and the log below is compared whole.
  r.interp.render_contents(res, {"/Z Do /P Do"}, utils::MATRIX_IDENTITY);
  // Z carries a FlateDecode filter, yet its figure holds no paint call, while P, stored plain,
  // paints its path from 0 0 to 2 2.
  EXPECT_EQ(r.dev.log, (Log{kPageCtm, "begin_figure Z 0 0 1 1 | 1 0 0 1 0 0", "set_ctm 1 0 0 1 0 0",
                            "end_figure Z", "set_ctm 1 0 0 1 0 0", "begin_figure P 0 0 1 1 | 1 0 0 1 0 0",
                            "set_ctm 1 0 0 1 0 0", "paint_path S-- m(0 0) l(2 2)", "end_figure P",
                            "set_ctm 1 0 0 1 0 0"}));
}

TEST(XObjects, TraceOnStandardErrorOnlyForExactlyOne) {
  // These 123 blanks plus the 16 bytes of "/Fm0 Do /Nope Do" give the "data len 139" in the trace.
  const std::string content(123, ' ');
  auto p = make_page("<< /XObject << /Fm0 10 0 R >> >>", "/Fm0 Do",
                     {{10, form(content + "/Fm0 Do /Nope Do")}});
  // Only the value exactly "1" turns the trace on; "true" and "01" leave standard error empty.
  // With the trace on, the form's own Do of Fm0 is logged and then refused as recursive, and
  // /Nope, being absent, logs only its Do line.
  const struct {
    const char* value;
    const char* want;
  } cases[] = {
      {"1",
       "Do XObject: Fm0\nDo Form XObject: Fm0\nDo Form XObject: Fm0 data len 139\n"
       "Do XObject: Fm0\nSkip recursive Form XObject: Fm0\nDo XObject: Nope\n"},
      {"true", ""},
      {"01", ""},
  };
  for (const auto& c : cases) {
    // Set before each Harness runs its page, and unset after the loop so that later tests run
    // without the trace.
    setenv("VANTREL_DEBUG_XOBJ", c.value, 1);
    Harness r;
    ::testing::internal::CaptureStderr();
    r.page(p);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.want) << c.value;
  }
  unsetenv("VANTREL_DEBUG_XOBJ");
}

TEST(InlineImages, NamedInContentOrderAcrossForms) {
  auto p = make_page("<< /XObject << /Fm0 10 0 R >> >>",
                     "BI /W 4 /H 4 /BPC 8 /CS /G ID\nabcdefghijklmnop\nEI /Fm0 Do",
                     {{10, form("BI /W 1 /H 1 /IM true /F /AHx /DP << /Columns 8 /Sub [1 2] >> ID\n00>\nEI")}});
  Harness r;
  // Inline images are named inline0, inline1 in content order, the count going on into the form.
  // Each becomes a unit-box figure with no set_ctm after it. The first holds 16 bytes: 4 by 4
  // samples of 8 bits, one gray component.
  EXPECT_EQ(r.page(p), (Log{kPageCtm, "begin_figure inline0 0 0 1 1 | 1 0 0 1 0 0", "render_image inline0",
                            "end_figure inline0", "begin_figure Fm0 0 0 100 100 | 1 0 0 1 0 0",
                            "set_ctm 1 0 0 1 0 0", "begin_figure inline1 0 0 1 1 | 1 0 0 1 0 0",
                            "render_image inline1", "end_figure inline1", "end_figure Fm0",
                            "set_ctm 1 0 0 1 0 0"}));
  ASSERT_EQ(r.dev.images.size(), 2u);
  const model::Dict& a = r.dev.images[0].attrs;
  // Abbreviated keys come out under their full names, while values such as the colour space G and
  // the filter AHx keep their abbreviated form.
  EXPECT_EQ(a.at("Width"), model::PDFObject(4));
  EXPECT_EQ(a.at("Height"), model::PDFObject(4));
  EXPECT_EQ(a.at("BitsPerComponent"), model::PDFObject(8));
  EXPECT_EQ(a.at("ColorSpace"), model::PDFObject::name("G"));
  const model::Dict& b = r.dev.images[1].attrs;
  EXPECT_EQ(b.at("ImageMask"), model::PDFObject(true));
  EXPECT_EQ(b.at("Filter"), model::PDFObject::name("AHx"));
  EXPECT_EQ(b.at("DecodeParms").as_dict().at("Columns"), model::PDFObject(8));
  // An array nested inside DecodeParms reads as null.
  EXPECT_TRUE(b.at("DecodeParms").as_dict().at("Sub").is_null());
}

TEST(MarkedContent, OperatorsAndPropertyLists) {
  auto p = make_page("<< /Properties << /MC0 << /MCID 5 /Lang (en) >> /MC1 11 0 R >> /XObject << /Fm0 10 0 R >> >>",
                     "/P <</MCID 3 /X [1 /a (b) true]>> BDC EMC /Span /MC0 BDC /Span /MC1 BDC /Span /MC9 BDC "
                     "/Artifact BMC /OC BDC BDC BMC /X MP /X <</A 1>> DP EMC EMC /Fm0 Do",
                     {{10, form("/Span /MC0 BDC EMC", "/Resources << /Properties << /MC0 << /MCID 9 >> >> >>")},
                      {11, "<< /MCID 6 >>"}});
  Harness r;
  // Direct dicts, names looked up in Properties, and a reference (MC1 to object 11) all give
  // property lists; the unknown name MC9 gives an empty one. /OC BDC, which lacks its list, BDC
  // and BMC without operands, MP and DP make no call. Inside Fm0, MC0 resolves in the form's own
  // Properties and gives MCID 9, not 5.
  EXPECT_EQ(r.page(p),
            (Log{kPageCtm,
                 "begin_tag P Dict({\"MCID\": Int(3), \"X\": Array([Int(1), Name(\"a\"), String([98]), Bool(true)])})",
                 "end_tag",
                 "begin_tag Span Dict({\"Lang\": String([101, 110]), \"MCID\": Int(5)})",
                 "begin_tag Span Dict({\"MCID\": Int(6)})",
                 "begin_tag Span Dict({})",
                 "begin_tag Artifact",
                 "end_tag",
                 "end_tag",
                 "begin_figure Fm0 0 0 100 100 | 1 0 0 1 0 0",
                 "set_ctm 1 0 0 1 0 0",
                 "begin_tag Span Dict({\"MCID\": Int(9)})",
                 "end_tag",
                 "end_figure Fm0",
                 "set_ctm 1 0 0 1 0 0"}));
}

TEST(TagExtractor, PageOutputByteForByte) {
  auto p = make_page("<< /Properties << /MC0 << /Lang /en /Alt (a<b) /R 0.5 >> >> >>",
                     "/P <</MCID 0>> BDC /Span /MC0 BDC EMC EMC /Artifact BMC (x) Tj EMC EMC");
  auto w = std::make_unique<StringWriter>();
  StringWriter* out = w.get();
  TagExtractor dev(std::move(w));
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  PDFPageInterpreter interp{rm, dev};
  interp.process_page(p.page, p.doc);
  // Tags nest as elements, and each property becomes an attribute holding its stack-value text,
  // with quotes escaped as &quot; and keys in sorted order. The shown string adds nothing, and the
  // last EMC, with no tag left open, closes no element.
  EXPECT_EQ(out->out,
            "<P MCID=\"Int(0)\"><Span Alt=\"String([97, 60, 98])\" Lang=\"Name(&quot;en&quot;)\" R=\"Real(0.5)\">"
            "</Span></P><Artifact></Artifact>");
}

}  // namespace
}  // namespace vantrel::interp
