/*
 * Tests how marked-content property operands become PropertyList values. The operand can be an
 * inline dictionary token, or a name looked up in the resources' Properties dictionary, which is
 * held inline or by reference through a document. The tests also cover how properties_dict borrows
 * that dictionary, the bound on work over shared objects, and the per-type table of
 * pdfobject_to_stackvalue. make_doc adds a catalog, so each test's numbered objects resolve
 * through a real opened document. Values that cannot convert are expected to be dropped, never
 * kept as placeholders.
 */
#include "interp/marked_content.h"

#include <gtest/gtest.h>

#include <map>

#include "document/pdf_builder.h"
#include "error/input_limits.h"

namespace vantrel::interp {
namespace {

using document::testing::build_pdf;
using document::testing::open_pdf;
using model::PDFObject;
using parser::PSToken;

using V = PDFStackValue;

// Shorthand for an integer stack value, so expected lists read compactly.
V i(std::int64_t v) { return V(v); }

// The map is taken by value, so adding the catalog leaves the caller's map alone; emplace keeps
// any object 1 the caller supplied.
std::shared_ptr<document::PDFDocument> make_doc(std::map<std::uint32_t, std::string> objects) {
  objects.emplace(1, "<< /Type /Catalog >>");
  return open_pdf(build_pdf(objects).bytes);
}

TEST(MarkedContent, InlineDictionaryOperand) {
  PSToken::Dict d;
  d.emplace("MCID", PSToken(3));
  d.emplace("X", PSToken(PSToken::Array{PSToken(1), PSToken::literal("a"), PSToken::string("b"), PSToken(true),
                                        PSToken(parser::Keyword::from_bytes("foo"))}));
  d.emplace("K", PSToken(parser::Keyword::from_bytes("bar")));
  d.emplace("R", PSToken(0.5));
  const PSToken op(d);
  // No name lookup happens for a dictionary operand, so empty resources and no document are
  // enough.
  PropertyList got = props_from_token(&op, {}, nullptr);
  PropertyList want;
  want.emplace("MCID", i(3));
  // The keyword entry K and the keyword inside X are absent here: both are dropped during
  // conversion.
  want.emplace("X", V(V::Array{i(1), V::name("a"), V::string("b"), V(true)}));
  want.emplace("R", V(0.5));
  EXPECT_EQ(got, want);
}

TEST(MarkedContent, NamedListsThroughTheResources) {
  auto doc = make_doc({
      {2, "<< /MC0 << /MCID 5 /Lang (en) >> /MC1 4 0 R /MC2 [1 2] /MC3 6 0 R >>"},
      {4, "<< /MCID 7 /Nested << /Deep 8 0 R >> >>"},
      {6, "<< /Self 6 0 R /Kept 1 >>"},  // refers to itself
      {8, "(deep)"},
  });
  // A copy of object 2 lets res_direct hold Properties inline, while res_ref holds only a
  // reference that needs the document to resolve.
  const model::Dict direct = doc->getobj(2).as_dict();
  model::Dict res_direct;
  res_direct.emplace("Properties", PDFObject(direct));
  model::Dict res_ref;
  res_ref.emplace("Properties", PDFObject(model::PDFObjRef{2, 0}));

  const PSToken mc0 = PSToken::literal("MC0"), mc1 = PSToken::literal("MC1"), mc2 = PSToken::literal("MC2"),
                mc3 = PSToken::literal("MC3"), mc9 = PSToken::literal("MC9");
  PropertyList want0;
  want0.emplace("MCID", i(5));
  want0.emplace("Lang", V::string("en"));
  EXPECT_EQ(props_from_token(&mc0, res_direct, nullptr), want0);
  EXPECT_EQ(props_from_token(&mc0, res_ref, doc.get()), want0);
  // Without a document the reference to object 2 cannot be followed, so nothing is found.
  EXPECT_TRUE(props_from_token(&mc0, res_ref, nullptr).empty());  // no document

  PropertyList nested;
  nested.emplace("Deep", V::string("deep"));
  PropertyList want1;
  want1.emplace("MCID", i(7));
  want1.emplace("Nested", V(nested));
  // MC1 is itself a reference, and Deep is a second reference two levels down; both resolve
  // through the document.
  EXPECT_EQ(props_from_token(&mc1, res_direct, doc.get()), want1);
  EXPECT_TRUE(props_from_token(&mc1, res_direct, nullptr).empty());

  PropertyList want3;
  want3.emplace("Kept", i(1));
  // Object 6 refers to itself, so its Self entry is left out and only Kept survives.
  EXPECT_EQ(props_from_token(&mc3, res_direct, doc.get()), want3);  // the cycle is cut

  EXPECT_TRUE(props_from_token(&mc2, res_direct, doc.get()).empty());  // not a dictionary
  EXPECT_TRUE(props_from_token(&mc9, res_direct, doc.get()).empty());
  EXPECT_TRUE(props_from_token(&mc0, {}, doc.get()).empty());
  // A null operand yields an empty list rather than failing.
  EXPECT_TRUE(props_from_token(nullptr, res_direct, doc.get()).empty());
  const PSToken number(4);
  EXPECT_TRUE(props_from_token(&number, res_direct, doc.get()).empty());
}

TEST(MarkedContent, PropertiesAreBorrowedNotCopied) {
  auto doc = make_doc({{2, "<< /MC0 << /MCID 1 >> >>"}});
  model::Dict res;
  res.emplace("Properties", doc->getobj(2));
  std::shared_ptr<const PDFObject> holder;
  // With an inline Properties dictionary, the result points into res itself and holder stays null.
  EXPECT_EQ(properties_dict(res, doc.get(), holder), res.at("Properties").if_dict());
  EXPECT_EQ(holder, nullptr);
  // insert_or_assign is needed because emplace would not replace the existing Properties entry.
  res.insert_or_assign("Properties", PDFObject(model::PDFObjRef{2, 0}));
  const model::Dict* a = properties_dict(res, doc.get(), holder);
  std::shared_ptr<const PDFObject> holder2;
  const model::Dict* b = properties_dict(res, doc.get(), holder2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // the document's cached object both times
}

// Values in a converted value, itself included.
std::size_t values(const V& v) {
  // Counts the value itself, then recursively every array element and dictionary entry.
  std::size_t n = 1;
  if (const auto* a = std::get_if<V::Array>(&v.value))
    for (const V& e : *a) n += values(e);
  if (const auto* d = std::get_if<V::Dict>(&v.value))
    for (const auto& [k, e] : *d) n += values(e);
  return n;
}

// The conversion visits a bounded number of values, whatever the number of
// paths through shared objects (2^60 here).
TEST(MarkedContent, FanOutOfSharedObjectsEndsQuickly) {
  std::map<std::uint32_t, std::string> objs;
  // Objects 10 to 69 each point twice to the next object, ending at object 70, so following every
  // path from object 10 would reach object 70 2^60 times.
  for (std::uint32_t k = 0; k < 60; ++k)
    objs.emplace(10 + k, "<< /A " + std::to_string(11 + k) + " 0 R /B " + std::to_string(11 + k) + " 0 R >>");
  objs.emplace(70, "1");
  objs.emplace(2, "<< /MC0 10 0 R >>");
  auto doc = make_doc(objs);
  model::Dict res;
  res.emplace("Properties", PDFObject(model::PDFObjRef{2, 0}));
  const PSToken mc0 = PSToken::literal("MC0");
  PropertyList got = props_from_token(&mc0, res, doc.get());
  EXPECT_GE(got.size(), 1u);  // what the budget allowed; the rest is left out
  // Counting the converted tree checks that the node budget, and not the number of paths, bounded
  // the work.
  EXPECT_LE(values(V(got)), limits::kMaxResolvedNodes);
}

TEST(MarkedContent, ObjectConversionTable) {
  model::Dict d;
  d.emplace("N", PDFObject());
  d.emplace("S", PDFObject(model::PDFStream(model::Dict{}, model::Bytes("x"))));
  d.emplace("I", PDFObject(-2));
  const struct {
    PDFObject obj;
    std::optional<V> want;
  } cases[] = {
      {PDFObject(), std::nullopt},
      {PDFObject(true), V(true)},
      {PDFObject(7), i(7)},
      {PDFObject(1.5), V(1.5)},
      {PDFObject::name("n"), V::name("n")},
      {PDFObject::string("s"), V::string("s")},
      {PDFObject(model::Array{PDFObject(), PDFObject(1)}), V(V::Array{i(1)})},
      {PDFObject(model::PDFStream(model::Dict{}, model::Bytes("x"))), std::nullopt},
      {PDFObject(model::PDFObjRef{3, 0}), std::nullopt},  // no document
      {PDFObject(d), V(PropertyList{{"I", i(-2)}})},
  };
  // A null document makes every reference unresolvable, as the reference case expects.
  for (const auto& c : cases) EXPECT_EQ(pdfobject_to_stackvalue(c.obj, nullptr), c.want);
}

}  // namespace
}  // namespace vantrel::interp
