#include "interp/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/page.h"
#include "document_pages/pages_pdf.h"
#include "error/input_limits.h"
#include "interp/recording_device.h"
#include "interp/resource_manager.h"
#include "model/shared_bytes.h"
#include "hang_deadline.h"
#include "interp_test_peer.h"

using Peer = vantrel::interp::PDFPageInterpreterTestPeer;

namespace vantrel::interp {
namespace {

using testing::RecordingDevice;
using Log = std::vector<std::string>;

struct Harness {
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  RecordingDevice dev;
  PDFPageInterpreter interp{rm, dev};
};

// Content run without a page around it, the device's log starting empty so
// that it shows only what the content did.
struct ContentHarness : Harness {
  ContentHarness() {
    interp.init_state(utils::MATRIX_IDENTITY);
    dev.log.clear();
  }
};

document::PDFPage page_with(std::optional<document::Box> box, std::int64_t rotate, double user_unit) {
  document::PDFPage p;
  p.pageid = 7;
  p.mediabox = box;
  p.rotate = rotate;
  p.user_unit = user_unit;
  return p;
}

TEST(Interpreter, PageFrameWithoutContent) {
  Harness r;
  r.interp.process_page(page_with(std::nullopt, 0, 1.0), nullptr);
  EXPECT_EQ(r.dev.log, (Log{"begin_page 7 0 0 612 792 | 1 0 0 1 0 0", "set_ctm 1 0 0 1 0 0", "end_page 7"}));
}

TEST(Interpreter, PageMatrixByRotationAndUserUnit) {
  struct Case {
    document::Box box;
    std::int64_t rotate;
    double unit;
    std::string ctm;
  } cases[] = {
      {{0, 0, 612, 792}, 90, 1, "0 -1 1 0 0 612"},
      {{0, 0, 612, 792}, 270, 1, "0 1 -1 0 792 0"},
      {{0, 0, 612, 792}, 180, 1, "-1 0 0 -1 612 792"},
      {{0, 0, 612, 792}, 45, 1, "1 0 0 1 0 0"},
      {{10, 20, 110, 220}, 0, 1, "1 0 0 1 -10 -20"},
      // Rotation is taken modulo 360, into 0..359.
      {{0, 0, 612, 792}, -90, 1, "0 1 -1 0 792 0"},
      {{0, 0, 612, 792}, -270, 1, "0 -1 1 0 0 612"},
      {{0, 0, 612, 792}, 450, 1, "0 -1 1 0 0 612"},
      {{0, 0, 612, 792}, 720 + 180, 1, "-1 0 0 -1 612 792"},
      {{0, 0, 612, 792}, -360, 1, "1 0 0 1 0 0"},
      // UserUnit scales the translation too: the box corner maps to the origin.
      {{10, 20, 110, 220}, 0, 2, "2 0 0 2 -20 -40"},
      {{10, 20, 110, 220}, 90, 2, "0 -2 2 0 -40 220"},
  };
  for (const auto& c : cases) {
    Harness r;
    r.interp.process_page(page_with(c.box, c.rotate, c.unit), nullptr);
    ASSERT_EQ(r.dev.log.size(), 3u);
    EXPECT_EQ(r.dev.log[1], "set_ctm " + c.ctm) << c.rotate << " " << c.unit;
    EXPECT_EQ(r.dev.log[0].substr(r.dev.log[0].find('|') + 2), c.ctm);
  }
}

TEST(Interpreter, ContentStreamsOfTheDocumentRunAsOneSequence) {
  using document::pages_test::stream_body;
  auto doc = document::pages_test::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 5 0 R 6 0 R] >>"},
      {4, stream_body("0 0 m 10 10 l")},
      {5, stream_body(" S 2 0 0 2 0 0")},
      {6, stream_body("cm")},
  });
  auto page = document::PDFPage::get_page_by_index(*doc, 0);
  Harness r;
  r.interp.process_page(page, doc);
  EXPECT_EQ(r.dev.log, (Log{"begin_page 3 0 0 100 100 | 1 0 0 1 0 0", "set_ctm 1 0 0 1 0 0",
                            "paint_path S-- m(0 0) l(10 10)", "set_ctm 2 0 0 2 0 0", "end_page 3"}));
}

TEST(Interpreter, OperandsAreClearedAfterEveryOperator) {
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  r.interp.execute({"1 2 3 Q 4 foo 5 6 1 0 0 1 0 0 cm 1 2 3 4 5 6 7 8 9 null S"});
  EXPECT_EQ(r.dev.log, (Log{"set_ctm 1 0 0 1 0 0", "set_ctm 1 0 0 1 0 0", "paint_path S--"}));
  EXPECT_EQ(r.interp.ctm(), utils::MATRIX_IDENTITY);
}

TEST(Interpreter, SaveStackRestoresTheCtmAndStates) {
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  r.interp.execute({"q 2 0 0 2 0 0 cm 1 w 0.5 g /F9 10 Tf Q"});
  EXPECT_EQ(r.dev.log, (Log{"set_ctm 1 0 0 1 0 0", "set_ctm 2 0 0 2 0 0", "set_ctm 1 0 0 1 0 0"}));
  EXPECT_EQ(r.interp.ctm(), utils::MATRIX_IDENTITY);
  EXPECT_EQ(r.interp.graphicstate().linewidth, 0.0);
  EXPECT_EQ(r.interp.graphicstate().ncolor, model::Color(model::Color::Gray{0}));
  EXPECT_FALSE(r.interp.textstate().fontname);
  EXPECT_EQ(Peer::gstack_depth(r.interp), 0u);
}

TEST(Interpreter, FormStateIsSetAsideAndPutBack) {
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  r.interp.execute({"q 1 0 0 rg 3 w 5 5 m"});
  InterpreterState saved = r.interp.snapshot_state();
  r.interp.render_contents({}, {"Q Q 0 0 1 rg 9 9 l 2 0 0 2 0 0 cm q"}, Matrix{1, 0, 0, 1, 10, 20});
  EXPECT_EQ(Peer::gstack_depth(r.interp), 1u);
  r.interp.restore_state(std::move(saved));
  EXPECT_EQ(Peer::gstack_depth(r.interp), 1u);
  EXPECT_EQ(r.interp.graphicstate().ncolor, model::Color(model::Color::Rgb{1, 0, 0}));
  EXPECT_EQ(r.interp.graphicstate().linewidth, 3.0);
  ASSERT_EQ(r.interp.curpath().size(), 1u);
  EXPECT_EQ(r.dev.log.back(), "set_ctm 1 0 0 1 0 0");
  r.dev.log.clear();
  r.interp.execute({"Q S"});
  EXPECT_EQ(r.dev.log, (Log{"set_ctm 1 0 0 1 0 0", "paint_path S-- m(5 5)"}));
}

TEST(Interpreter, ParseMatrix) {
  using model::PDFObject;
  const PDFObject ok(model::Array{PDFObject(2), PDFObject(0.5), PDFObject(0), PDFObject(2), PDFObject(10),
                                  PDFObject(20), PDFObject::name("extra")});
  EXPECT_EQ(PDFPageInterpreter::parse_matrix(&ok), (Matrix{2, 0.5, 0, 2, 10, 20}));
  const PDFObject shortm(model::Array{PDFObject(1), PDFObject(0)});
  const PDFObject bad(model::Array{PDFObject(1), PDFObject(0), PDFObject(0), PDFObject(1), PDFObject(0),
                                   PDFObject(model::PDFObjRef{3, 0})});
  const PDFObject name = PDFObject::name("M");
  for (const PDFObject* o : {&shortm, &bad, &name, static_cast<const PDFObject*>(nullptr)})
    EXPECT_EQ(PDFPageInterpreter::parse_matrix(o), utils::MATRIX_IDENTITY);
}

// Hostile content: bounded time and memory.
TEST(Interpreter, AMillionSavesUnderAHugeDashStayBounded) {
  std::string dash = "[";
  for (int i = 0; i < 200000; ++i) dash += "1 ";
  dash += "] 0 d /" + std::string(100000, 'n') + " ri ";
  std::string qs;
  for (int i = 0; i < 1000000; ++i) qs += "q ";
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  // Copying the state at every q would take hours; past the cap a q copies
  // nothing.
  EXPECT_TRUE(vantrel::testing::ends_before_hang_deadline([&] { r.interp.execute({dash + qs + "1 w" + qs}); }));
  // Each saved state holds about 1.7 MB here: the stack stops at the byte cap.
  EXPECT_LE(Peer::gstack_depth(r.interp), limits::kMaxSaveStackBytes / 1600000);
  EXPECT_GT(Peer::gstack_depth(r.interp), 0u);
}

TEST(Interpreter, SkippedSavesKeepTheirRestoresAway) {
  // Past the cap a q saves nothing and its Q restores nothing, so outer
  // saves stay matched with their own Q.
  std::string big = "[";
  for (int i = 0; i < 400000; ++i) big += "1 ";
  big += "] 0 d ";
  std::string qs, Qs;
  for (int i = 0; i < 40; ++i) {
    qs += "q ";
    Qs += "Q ";
  }
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  r.interp.execute({"7 w " + big + qs + "1 w " + Qs});
  EXPECT_LT(Peer::gstack_depth(r.interp), 40u);
  EXPECT_EQ(Peer::gstack_depth(r.interp), 0u);
  EXPECT_EQ(r.interp.graphicstate().linewidth, 7.0);
}

// Runs a nested content (as a form would) at every paint_path.
class NestingDevice : public RecordingDevice {
 public:
  PDFPageInterpreter* interp = nullptr;
  std::string inner;
  int depth = 0;
  void paint_path(const model::PDFGraphicState& gs, bool s, bool f, bool e,
                  std::span<const PathSegment> path) override {
    RecordingDevice::paint_path(gs, s, f, e, path);
    if (depth >= 10) return;
    ++depth;
    InterpreterState saved = interp->snapshot_state();
    interp->render_contents({}, {inner}, utils::MATRIX_IDENTITY);
    interp->restore_state(std::move(saved));
    --depth;
  }
};

TEST(Interpreter, OperatorBudgetCountsNestedRunsAndEndsThePage) {
  auto rm = PDFResourceManager::with_caching(false);
  NestingDevice dev;
  PDFPageInterpreter in(rm, dev);
  dev.interp = &in;
  // Ten paintings per run, ten levels deep: 10^10 operators unbounded.
  dev.inner = "0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S 0 0 m S";
  in.init_state(utils::MATRIX_IDENTITY);
  Peer::set_operator_budget(in, 1000);
  in.execute({dev.inner + " 9 w"});
  EXPECT_TRUE(in.budget_exhausted());
  EXPECT_EQ(in.operators_executed(), 1000u);
  // The page's own operators after the budget do not run either.
  EXPECT_EQ(in.graphicstate().linewidth, 0.0);
}

TEST(Interpreter, APageEndsWhenItsBudgetIsSpent) {
  ContentHarness r;
  Peer::set_operator_budget(r.interp, 3);
  r.interp.execute({"0 0 m S 1 1 m S 2 2 m S"});
  EXPECT_EQ(r.dev.log, (Log{"paint_path S-- m(0 0)"}));
}

TEST(Interpreter, OperatorBudgetEndsThePage) {
  // Budget the content by operators: a run stops when it is spent.
  std::string ops;
  for (int i = 0; i < 1000; ++i) ops += "0 0 m S ";
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  r.interp.execute({ops});
  EXPECT_EQ(r.interp.operators_executed(), 2000u);
  EXPECT_FALSE(r.interp.budget_exhausted());
}

// Bytes shown, subpaths painted and figures all spend the page's marks; the
// string that crosses the budget is cut there, and the page ends.
TEST(Interpreter, MarksBudgetCutsTheStringAndEndsThePage) {
  struct Case {
    const char* content;
    std::uint64_t budget;
    Log log;
  };
  const std::vector<Case> cases = {
      {"(abcdef) Tj (gh) Tj 0 0 m S", 4, {"render_string DeviceGray (abcd)"}},
      {"[(ab) -5 (cdef)] TJ (x) Tj", 3, {"render_string DeviceGray (ab) -5 (c)"}},
      {"0 0 m 1 1 l 2 2 m 3 3 l S (x) Tj", 1, {}},
      {"0 0 m S 1 1 m S (ab) Tj", 3, {"paint_path S-- m(0 0)", "paint_path S-- m(1 1)", "render_string DeviceGray (a)"}},
  };
  for (const Case& c : cases) {
    ContentHarness r;
    Peer::set_mark_budget(r.interp, c.budget);
    r.interp.execute({c.content});
    EXPECT_EQ(r.dev.log, c.log) << c.content;
    EXPECT_TRUE(r.interp.budget_exhausted()) << c.content;
  }
}

// The page's bytes bound what marks never count: a path that is built but
// not painted, one subpath of many segments, and what marks cost. Past the
// bytes the path is dropped (or the string cut) and the page ends; a path
// painted or dropped gives back what it took while it was built.
TEST(Interpreter, ByteBudgetBoundsPathsAndMarksAndEndsThePage) {
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  constexpr std::uint64_t seg = limits::kPageBytesPerPathSegment;
  struct Case {
    std::string content;
    std::uint64_t budget;
    std::size_t logged;  // device calls made
    bool ended;
  };
  const std::vector<Case> cases = {
      // 1,000 rectangles never painted: dropped at 100 segments.
      {repeat("0 0 1 1 re ", 1000), 100 * seg, 0, true},
      // One subpath of 1,000 segments, stroked: dropped while it is built.
      {"0 0 m " + repeat("1 1 l ", 1000) + "S", 100 * seg, 0, true},
      // The same path, dropped by n, leaves the bytes for what follows.
      {"0 0 m " + repeat("1 1 l ", 50) + "n " + repeat("0 0 m 1 1 l S ", 3), 100 * seg, 3, false},
      // Painted paths keep costing what their items cost.
      {repeat("0 0 m 1 1 l S ", 10),
       3 * (limits::kPageBytesPerPaintedSubpath + 2 * limits::kPageBytesPerPaintedSegment), 3, true},
      // Codes shown cost a character's bytes each: the string is cut.
      {"(abcdefgh) Tj (x) Tj", 5 * limits::kPageBytesPerGlyph, 1, true},
  };
  for (const Case& c : cases) {
    ContentHarness r;
    Peer::set_byte_budget(r.interp, c.budget);
    r.interp.execute({c.content});
    EXPECT_EQ(r.dev.log.size(), c.logged) << c.content.substr(0, 40);
    EXPECT_EQ(r.interp.budget_exhausted(), c.ended) << c.content.substr(0, 40);
    EXPECT_LE(r.interp.curpath().size() * seg, c.budget);
  }
  Harness r;
  r.interp.init_state(utils::MATRIX_IDENTITY);
  Peer::set_byte_budget(r.interp, 1000 * seg);
  r.interp.execute({"0 0 m " + repeat("1 1 l ", 99) + "n"});
  EXPECT_EQ(r.interp.bytes_left(), 1000 * seg);
  Peer::set_byte_budget(r.interp, 5 * limits::kPageBytesPerGlyph);
  r.dev.log.clear();
  r.interp.execute({"BT (abcdefgh) Tj ET"});
  EXPECT_EQ(r.dev.log, (Log{"render_string DeviceGray (abcde)"}));
}

// Marked content nests up to a cap: a BMC or BDC past it opens nothing and
// its EMC closes nothing, so the device's levels stay matched; every open
// level is charged to the page's bytes.
TEST(Interpreter, MarkedContentNestingIsCappedAndStaysMatched) {
  const std::size_t cap = limits::kMaxMarkedContentNesting;
  std::string content;
  for (std::size_t i = 0; i < cap + 100; ++i) content += i % 2 ? "/P BMC " : "/Q <</MCID 1>> BDC ";
  for (std::size_t i = 0; i < cap + 100; ++i) content += "EMC ";
  content += "EMC /R BMC";
  ContentHarness r;
  r.interp.execute({content});
  std::size_t begins = 0, ends = 0;
  for (const std::string& line : r.dev.log) {
    begins += line.rfind("begin_tag", 0) == 0;
    ends += line == "end_tag";
  }
  // The cap's levels, one unmatched EMC passed on as before, and /R.
  EXPECT_EQ(begins, cap + 1);
  EXPECT_EQ(ends, cap + 1);
  EXPECT_EQ(r.interp.marked_content_depth(), 1u);
  EXPECT_EQ(r.interp.bytes_left(), limits::kMaxPageBytes - limits::kPageBytesPerMarkedContentLevel);
  EXPECT_FALSE(r.interp.budget_exhausted());
}

// A 3.5 KB file whose one Tj shows 3 MB of text (gigabytes of characters
// unbounded): the page gets the codes its marks and bytes allow, then ends.
TEST(Interpreter, MarksBudgetBoundsOneHugeCompressedString) {
  const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/hostile/one_tj_of_megabytes.pdf";
  auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(path), "", 16);
  const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, 0);
  struct Counter : RecordingDevice {
    std::uint64_t bytes = 0;
    void render_string(model::PDFTextState&, std::span<const PDFTextSeqItem> seq, const model::PDFColorSpace&,
                       const model::PDFGraphicState&) override {
      for (const auto& item : seq)
        if (const std::string* b = item.if_bytes()) bytes += b->size();
    }
  };
  auto rm = PDFResourceManager::with_caching(false);
  Counter dev;
  PDFPageInterpreter in(rm, dev);
  in.process_page(page, doc);
  EXPECT_EQ(dev.bytes, std::min(limits::kMaxPageMarks, limits::kMaxPageBytes / limits::kPageBytesPerGlyph));
}

}  // namespace
}  // namespace vantrel::interp
