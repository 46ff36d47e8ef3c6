#include "interp/content_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/input_limits.h"
#include "hang_deadline.h"
#include "parser/token_dump.h"

namespace vantrel::interp {
namespace {

using testing::dump;
using testing::escape_bytes;

std::string dump_ct(const ContentToken& t) {
  switch (t.kind) {
    case ContentToken::Kind::Operand: return dump(t.token);
    case ContentToken::Kind::Keyword: return "kw:" + escape_bytes(t.as_keyword().as_bytes());
    case ContentToken::Kind::InlineImage:
      return "II" + testing::dump_map(t.dict, [](const parser::PSToken& v) { return dump(v); }) + "(" +
             escape_bytes(t.data) + ")";
  }
  return "?";
}

// "pos:token" items joined by spaces.
std::string run(std::vector<std::string> streams, bool with_pos = true, bool memos = true) {
  PDFContentParser p(std::move(streams));
  if (!memos) p.disable_recovery_memos();
  std::string out;
  while (auto t = p.next_with_pos()) {
    if (!out.empty()) out += ' ';
    if (with_pos) out += std::to_string(t->first) + ":";
    out += dump_ct(t->second);
  }
  EXPECT_FALSE(p.next_with_pos());
  return out;
}

struct Case {
  std::vector<std::string> in;
  std::string want;
};

void check(const std::vector<Case>& cases, bool with_pos) {
  for (const auto& c : cases) {
    std::string label;
    for (auto& s : c.in) label += "[" + escape_bytes(s) + "]";
    EXPECT_EQ(run(c.in, with_pos), c.want) << label;
  }
}

TEST(ContentTokens, PositionsAndNumbers) {
  check({
            {{"1 0 0 1 50 50 cm"}, "0:i1 2:i0 4:i0 6:i1 8:i50 11:i50 14:kw:cm"},
            {{"1. .5 -.5 +5 +.5 Q"}, "0:r1 3:r0.5 6:r-0.5 10:i5 13:r0.5 17:kw:Q"},
            {{"+- --5 -"}, "0:kw:+- 3:kw:--5 7:kw:-"},
            {{"q +. Q"}, "0:kw:q 3:kw:. 5:kw:Q"},
            {{"5a 1.2.3 1e5"}, "0:i5 1:kw:a 3:r1.2 6:r0.3 9:i1 10:kw:e5"},
            {{"true false null"}, "0:true 5:false 11:kw:null"},
            // Numbers too long for 64 bits read as the object lexer reads
            // them, never wrapped: an integer becomes a real of its value.
            {{"99999999999999999999 w"}, "0:r1e+20 21:kw:w"},
            {{"-9223372036854775808 9223372036854775807 w"}, "0:i-9223372036854775808 21:i9223372036854775807 41:kw:w"},
            {{"0.1234567890123456789012 w"}, "0:r0.12345678901234568 25:kw:w"},
        },
        true);
}

TEST(ContentTokens, NamesStringsAndHex) {
  check({
            {{"/A#20B /A#zz /A#4 / /A#E9 x"}, "/A B /Azz /A4 / /A\\xef\\xbf\\xbd kw:x"},
            {{"(a(b)c) (a\\)b) (\\101) (\\0053) (\\q) (a\\\nb) (x\\\r\ny) Tj"},
             "(a(b)c) (a)b) (A) (\\x053) (q) (ab) (xy) kw:Tj"},
            {{"(\\n\\r\\t\\b\\f\\777) Tj"}, "(\\x0a\\x0d\\x09\\x08\\x0c\\xff) kw:Tj"},
            {{"<48 65> <> <414> <A> Tj"}, "(He) () (A@) (\\xa0) kw:Tj"},
            {{"<41z> Tj"}, "(A) kw:z kw:> kw:Tj"},
        },
        false);
}

TEST(ContentTokens, RecoveryFollowsTheRestartRule) {
  check({
            {{"q (abc"}, "0:kw:q 3:kw:abc"},
            {{"q %a\n("}, "0:kw:q 3:kw:a"},
            {{"q ) Q"}, "0:kw:q 2:kw: 2:kw: 4:kw:Q"},
            {{"q <41"}, "0:kw:q 3:i41"},
            {{"1 2"}, "0:i1 2:i2"},
            {{"[1 2"}, ""},
            {{"q  (a (b"}, "0:kw:q 4:kw:a 7:kw:b"},
        },
        true);
}

TEST(ContentTokens, StreamBoundaries) {
  // Streams are split only between tokens: a boundary ends a number, name
  // or operator as white space would, while strings and comments go on.
  check({
            {{"q 1 0 0 1 0 0 c", "m Q"}, "kw:q i1 i0 i0 i1 i0 i0 kw:c kw:m kw:Q"},
            {{"Q", "1 0 0 1 0 0 cm"}, "kw:Q i1 i0 i0 i1 i0 i0 kw:cm"},
            {{"BT /F1 12 T", "f"}, "kw:BT /F1 i12 kw:T kw:f"},
            {{"10 0 d", "0 Q"}, "i10 i0 kw:d i0 kw:Q"},
            {{"[] 0 d", "1 g"}, "[] i0 kw:d i1 kw:g"},
            {{"[] 0 d", "2 w"}, "[] i0 kw:d i2 kw:w"},
            {{"(One) Tj", "ET"}, "(One) kw:Tj kw:ET"},
            {{"(One)Tj", "ET BT"}, "(One) kw:Tj kw:ET kw:BT"},
            {{"tr", "ue 1", "", "2 w"}, "kw:tr kw:ue i1 i2 kw:w"},
            {{"(ab", "c) Tj"}, "(abc) kw:Tj"},
            {{"<4", "1> Tj"}, "(A) kw:Tj"},
            {{"/Na", "me 1 w"}, "/Na kw:me i1 kw:w"},
            {{"/", "A w"}, "/ kw:A kw:w"},
            {{"/A#4", "1 w"}, "/A4 i1 kw:w"},
            {{"q", "", "Q"}, "kw:q kw:Q"},
            {{"q <", "<"}, "kw:q ()"},
            {{"%comment", " still\n1 w"}, "i1 kw:w"},
            {{"3.1", "4 w"}, "r3.1 i4 kw:w"},
            {{"1.", "5 w"}, "r1 i5 kw:w"},
            {{"q -", "5 w"}, "kw:q kw:- i5 kw:w"},
            {{"q -", ".5 w"}, "kw:q kw:- r0.5 kw:w"},
            {{"q -", "x w"}, "kw:q kw:- kw:x kw:w"},
            {{"7", "", "8 -1", "2 w"}, "i7 i8 i-1 i2 kw:w"},
        },
        false);
}

// Operations read one after another, as the interpreter reads them: each
// operator sees only its own operands, and an array keeps only its own
// items, whatever arrays came before it.
TEST(ContentTokens, OperationsInSequence) {
  PDFContentParser p({"[(a) 1 (b) 2 (c)] TJ [(d)] TJ [] TJ [[1 2] [3]] x 4 5 m [(e) -1] TJ"});
  parser::Keyword kw;
  parser::PSToken::Dict dict;
  std::string data;
  std::vector<std::string> got;
  while (p.next_operation(kw, dict, data) == PDFContentParser::Step::Keyword) {
    std::string line = std::string(kw.as_bytes()) + ":";
    for (const auto& t : p.operands()) line += " " + dump(t);
    got.push_back(line);
  }
  const std::vector<std::string> want = {
      "TJ: [(a) i1 (b) i2 (c)]", "TJ: [(d)]", "TJ: []", "x: [[i1 i2] [i3]]", "m: i4 i5", "TJ: [(e) i-1]",
  };
  EXPECT_EQ(got, want);
}

TEST(ContentTokens, ArraysDictionariesAndProcedures) {
  check({
            {{"[1 2 [3]] TJ"}, "0:[i1 i2 [i3]] 10:kw:TJ"},
            {{"{1 2 add} x"}, "0:[i1 i2 kw:Unknown([97, 100, 100])] 10:kw:x"},
            {{"<< /A 1 /B >> x"}, "0:{A:i1} 14:kw:x"},
            {{"<< 1 /A 2 >> x"}, "0:{A:i2} 13:kw:x"},
            {{"[1 2 >> x"}, "8:kw:x"},
            {{"] x"}, "2:kw:x"},
        },
        true);
}

TEST(ContentTokens, InlineImages) {
  check({
            {{"BI /W 2 /H 1 /BPC 8 /CS /G ID AB\nEI Q"}, "II{BPC:i8 CS:/G H:i1 W:i2}(AB) kw:Q"},
            {{"BI /W 2 ID AB EI Q"}, "II{W:i2}(AB ) kw:Q"},
            {{"1 2 BI /W 1 ID \n\n x\r\nEI Q"}, "II{W:i1}(x) kw:Q"},
            {{"BI /F /A85 ID ab~> EI Q"}, "II{F:/A85}(ab) kw:Q"},
            {{"BI /F [/A85 /LZW] ID abEI x~> EI Q"}, "II{F:[/A85 /LZW]}(abEI x) kw:Q"},
            {{"BI /Filter /ASCII85Decode ID ab~>\nQ"}, "II{Filter:/ASCII85Decode}(ab) kw:Q"},
            {{"BI /F /AHx ID ab~> EI Q"}, "II{F:/AHx}(ab~> ) kw:Q"},
            {{"BI /F /a85 ID ab EI Q"}, "II{F:/a85}(ab ) kw:Q"},
            {{"BI /W 1 ID aEIb EI"}, "II{W:i1}(aEIb )"},
            {{"BI /W 1 ID abc"}, "II{W:i1}(abc)"},
            {{"BI /W 1 ID xy", "z EI", "Q"}, "II{W:i1}(xyz ) kw:Q"},
            {{"BI /W 1 q /X"}, "/W i1 kw:Qq /X"},
        },
        false);
  check({{{"BI /W 2 /H 1 /BPC 8 /CS /G ID AB\nEI Q"}, "27:II{BPC:i8 CS:/G H:i1 W:i2}(AB) 36:kw:Q"},
         {{"1 2 BI /W 1 ID x EI Q"}, "12:II{W:i1}(x ) 20:kw:Q"},
         {{"BI /F /A85 ID ab~> EI Q"}, "11:II{F:/A85}(ab) 22:kw:Q"}},
        true);
}

TEST(ContentTokens, NextGivesWhatNextWithPosGives) {
  PDFContentParser p({"1 2 m"});
  std::vector<std::string> got;
  while (auto t = p.next()) got.push_back(dump_ct(*t));
  EXPECT_EQ(got, (std::vector<std::string>{"i1", "i2", "kw:m"}));
}

TEST(ContentTokens, DeepNestingIsDroppedUpToItsCloser) {
  std::string s(600, '[');
  s += "1";
  s += std::string(600, ']');
  s += " 5 w";
  // The outer 512 levels stay; the levels past them are dropped whole.
  EXPECT_EQ(run({s}, false), std::string(512, '[') + std::string(512, ']') + " i5 kw:w");
  std::string t(300, '[');
  t += std::string(300, ']');
  const std::string got = run({t + " x"}, false);
  EXPECT_EQ(got.substr(0, 3), "[[[");
  EXPECT_EQ(got.substr(got.size() - 4), "kw:x");
}

// Hostile content ends. Rescanning from every byte of a bad stretch, as the
// restart rule reads, would take hours over these 4 MiB; the recovery memos
// make it linear. Nothing counts the lexer's steps, so a deadline far past
// any machine's linear run is the check (the tokens themselves are checked
// against a plain rescan on small inputs below).
TEST(ContentTokens, HostileContentEndsInLinearTime) {
  const std::size_t n = 4 << 20;
  std::vector<std::string> hostile = {
      std::string(n, '('), std::string(n, '['), "q" + std::string(n, ' ') + "(", std::string(n, '<'),
      "<" + std::string(n, 'a'),
  };
  std::string strings;
  while (strings.size() < n) strings += "(abc (d\\) ";
  hostile.push_back(strings);
  std::string comments;
  while (comments.size() < n) comments += "%\t\n";
  hostile.push_back(comments + "(");
  for (const std::string& h : hostile) {
    EXPECT_TRUE(vantrel::testing::ends_before_hang_deadline([&] {
      PDFContentParser p({h});
      while (p.next_with_pos()) {
      }
    })) << escape_bytes(h.substr(0, 16));
  }
}

TEST(ContentTokens, HostileStringsGiveTheTokensOfAPlainRescan) {
  // Small enough to check against the rule by hand: each "(" that cannot
  // close is passed by one byte.
  EXPECT_EQ(run({"((("}, true), "");
  EXPECT_EQ(run({"(() x"}, true), "1:() 4:kw:x");
  EXPECT_EQ(run({"\\((( x"}, true), "0:kw:\\x5c 5:kw:x");
  EXPECT_EQ(run({"(\\(() x"}, true), "1:kw:\\x5c 3:() 6:kw:x");
  EXPECT_EQ(run({"%\t\n%\t\n("}, true), "");
  EXPECT_EQ(run({"%ab\n%c d\n("}, true), "1:kw:ab 5:kw:c 7:kw:d");
  EXPECT_EQ(run({"<61 62"}, true), "1:i61 4:i62");
}

TEST(ContentTokens, PendingTokensStayBounded) {
  const std::size_t cap = limits::kMaxContentOperands;
  std::string ones;
  for (std::size_t i = 0; i < 5 * cap / 2; ++i) ones += "1 ";
  {
    // Operands without an operator: at most twice the cap are held, the newest.
    PDFContentParser p({ones + "7"});
    std::size_t n = 0;
    std::string last;
    while (auto t = p.next_with_pos()) {
      ++n;
      last = dump_ct(t->second);
    }
    EXPECT_GE(n, cap);
    EXPECT_LE(n, 2 * cap);
    EXPECT_EQ(last, "i7");
  }
  {
    // An operator still gets its operands from the top.
    PDFContentParser p({ones + "2 0 0 2 5 6 cm"});
    parser::Keyword kw;
    parser::PSToken::Dict dict;
    std::string data;
    ASSERT_EQ(p.next_operation(kw, dict, data), PDFContentParser::Step::Keyword);
    EXPECT_EQ(kw, parser::Keyword::Cm);
    const auto& ops = p.operands();
    ASSERT_GE(ops.size(), 6u);
    EXPECT_LE(ops.size(), 2 * cap);
    EXPECT_EQ(dump(ops[ops.size() - 6]), "i2");
    EXPECT_EQ(dump(ops.back()), "i6");
  }
  {
    // An open array keeps the cap's worth of items.
    PDFContentParser p({"[" + ones + "] TJ"});
    auto t = p.next_with_pos();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->second.token.if_array());
    EXPECT_EQ(t->second.token.if_array()->size(), cap);
  }
}

TEST(ContentTokens, RecoveryMemosChangeNoToken) {
  // Random short contents over the bytes that matter to recovery, in one or
  // several streams, against plain rescans.
  const std::string alphabet = "()\\%\n\r\t <>a1[]/.+-07EI";
  std::uint64_t x = 88172645463325252ull;
  auto rnd = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> streams(1 + rnd() % 3);
    for (auto& s : streams) {
      const std::size_t len = rnd() % 40;
      for (std::size_t k = 0; k < len; ++k) s.push_back(alphabet[rnd() % alphabet.size()]);
    }
    ASSERT_EQ(run(streams, true, true), run(streams, true, false)) << escape_bytes(streams[0]);
  }
}

}  // namespace
}  // namespace vantrel::interp
