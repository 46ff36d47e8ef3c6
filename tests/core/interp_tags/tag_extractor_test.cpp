/*
 * Tests TagExtractor, which writes begin, do and end tags as XML-like text to a ByteWriter. It
 * also covers the helpers stack_value_text and quote_text, which render property values and escape
 * text. Rig gives the extractor ownership of a StringWriter but keeps a raw pointer to it, so
 * tests can read what was written. The cases check unmatched end tags, attribute ordering and
 * escaping, and the text form of each value type. They also check quote escaping by Unicode
 * category, and that writer failures are ignored while the tag stack still changes.
 */
#include "interp/tag_extractor.h"

#include <gtest/gtest.h>


namespace vantrel::interp {
namespace {

using parser::PSLiteral;

struct Rig {
  StringWriter* out;
  TagExtractor dev;
  Rig() : Rig(std::make_unique<StringWriter>()) {}
  // out must be taken before w is moved; this works because out is declared before dev and so is
  // initialized first.
  explicit Rig(std::unique_ptr<StringWriter> w) : out(w.get()), dev(std::move(w)) {}
};

// Fails every call, counting them.
class BrokenWriter final : public ByteWriter {
 public:
  // Returning false reports every write as failed.
  bool write_all(std::string_view) override {
    ++writes;
    return false;
  }
  bool flush() override {
    ++flushes;
    return false;
  }
  int writes = 0;
  int flushes = 0;
};

TEST(TagExtractor, OpensClosesAndIgnoresUnmatchedEnds) {
  Rig r;
  r.dev.end_tag();  // nothing open: nothing written
  r.dev.begin_tag(PSLiteral("P"), nullptr);
  r.dev.begin_tag(PSLiteral("Span"), nullptr);
  r.dev.end_tag();
  PropertyList empty;
  // do_tag writes an opening tag but pushes nothing, so the next end_tag closes P.
  r.dev.do_tag(PSLiteral("Artifact"), nullptr);
  r.dev.end_tag();  // closes P, not Artifact
  // The tag name is escaped in both its opening and closing form, and an empty property list
  // writes no attributes.
  r.dev.begin_tag(PSLiteral("a&b"), &empty);
  r.dev.end_tag();
  r.dev.end_tag();
  EXPECT_EQ(r.out->out, "<P><Span></Span><Artifact></P><a&amp;b></a&amp;b>");
  EXPECT_TRUE(r.dev.stack().empty());
}

TEST(TagExtractor, AttributesInByteOrderEscaped) {
  Rig r;
  PropertyList props;
  props.emplace("MCID", PDFStackValue(std::int64_t{0}));
  props.emplace("Lang", PDFStackValue::name("en"));
  r.dev.begin_tag(PSLiteral("Span"), &props);
  r.dev.end_tag();
  // Attributes are sorted by key ("Lang" before "MCID"), with values in stack_value_text form and
  // their quotes escaped as &quot;.
  EXPECT_EQ(r.out->out, "<Span Lang=\"Name(&quot;en&quot;)\" MCID=\"Int(0)\"></Span>");

  Rig k;
  PropertyList keys;
  // In byte order '<' sorts before capitals, and capitals before lower case, which gives <x>, B,
  // Tag, a, b; with no end_tag, only the opening tag is written.
  for (const char* key : {"b", "B", "a", "Tag", "<x>"}) keys.emplace(key, PDFStackValue(true));
  k.dev.begin_tag(PSLiteral("T"), &keys);
  EXPECT_EQ(k.out->out,
            "<T &lt;x&gt;=\"Bool(true)\" B=\"Bool(true)\" Tag=\"Bool(true)\" a=\"Bool(true)\" b=\"Bool(true)\">");
}

TEST(TagExtractor, ValueTextForms) {
  PropertyList inner;
  inner.emplace("K", PDFStackValue(std::int64_t{3}));
  inner.emplace("A", PDFStackValue::string(""));
  const struct {
    PDFStackValue v;
    const char* want;
  } cases[] = {
      {PDFStackValue(std::int64_t{-5}), "Int(-5)"},
      {PDFStackValue(2.5), "Real(2.5)"},
      {PDFStackValue(1.0), "Real(1.0)"},
      {PDFStackValue(1e20), "Real(1e20)"},
      {PDFStackValue(false), "Bool(false)"},
      {PDFStackValue::name("P"), "Name(\"P\")"},
      {PDFStackValue::name("a\nb"), "Name(\"a\\nb\")"},
      {PDFStackValue::string("Hi"), "String([72, 105])"},
      {PDFStackValue::string(std::string("\xff\x00", 2)), "String([255, 0])"},
      {PDFStackValue::string(""), "String([])"},
      {PDFStackValue(PDFStackValue::Array{PDFStackValue(std::int64_t{1}), PDFStackValue(true)}),
       "Array([Int(1), Bool(true)])"},
      {PDFStackValue(PDFStackValue::Array{}), "Array([])"},
      {PDFStackValue(PropertyList{}), "Dict({})"},
      {PDFStackValue(inner), "Dict({\"A\": String([]), \"K\": Int(3)})"},
  };
  for (const auto& c : cases) EXPECT_EQ(stack_value_text(c.v), c.want);
}

TEST(TagExtractor, QuotedTextEscapes) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"plain 'x'", "\"plain 'x'\""},
      {"a\\b\"c", "\"a\\\\b\\\"c\""},
      {"\r\t", "\"\\r\\t\""},
      {"\x01", "\"\\u{1}\""},
      {"soft\xC2\xAD", "\"soft\\u{ad}\""},          // Cf
      {"nb\xC2\xA0sp", "\"nb\\u{a0}sp\""},          // Zs other than space
      {"e\xCC\x81", "\"e\\u{301}\""},                // grapheme extender
      {"\xE2\x80\xA8", "\"\\u{2028}\""},              // Zl
      {"caf\xC3\xA9 \xE4\xB8\xAD", "\"caf\xC3\xA9 \xE4\xB8\xAD\""},
      {"\xEE\x80\x80", "\"\\u{e000}\""},              // private use
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // printable astral
  };
  for (const auto& c : cases) EXPECT_EQ(quote_text(c.in), c.want) << c.in;
  EXPECT_EQ(quote_text(std::string("a\0b", 3)), "\"a\\0b\"");
}

TEST(TagExtractor, WriteFailuresAreDroppedAndTheStackStillMoves) {
  auto w = std::make_unique<BrokenWriter>();
  BrokenWriter* broken = w.get();
  TagExtractor dev(std::move(w), "latin-1");
  dev.begin_tag(PSLiteral("P"), nullptr);
  EXPECT_EQ(dev.stack().size(), 1u);
  dev.end_tag();
  EXPECT_TRUE(dev.stack().empty());
  dev.write("x");
  dev.flush();
  // The three failed writes are the opening tag, the closing tag and "x"; the stack still pushed
  // and popped despite each failure.
  EXPECT_EQ(broken->writes, 3);
  EXPECT_EQ(broken->flushes, 1);
  // The codec comes from the second constructor argument, and the page number starts at zero.
  EXPECT_EQ(dev.codec(), "latin-1");
  EXPECT_EQ(dev.pageno(), 0u);
  dev.increment_pageno();
  EXPECT_EQ(dev.pageno(), 1u);
}

}  // namespace
}  // namespace vantrel::interp
