/*
 * Tests how the model's resolver reads values. An entry or array element reads the same whether it
 * is written in place or reached through a chain of references. It reads as absent when a
 * reference names nothing, when there is no resolver, or when the chain never ends. MapResolver
 * supplies a fixed table of objects. EndlessChain supplies a chain without end, and its call count
 * shows how far a read follows one. read_numbers, which reads the four numbers of a box or matrix,
 * is checked the same way.
 */
#include "model/resolver.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "error/input_limits.h"
#include "map_resolver.h"

namespace vantrel::model {
namespace {

using test_refs::MapResolver;
using test_refs::ref;

// Shorthand for a name object, used both in the resolver's table and in the expected cases.
PDFObject name(std::string text) { return PDFObject::name(std::move(text)); }

// A resolver that hands back the reference it was asked about, renumbered:
// a chain that never ends unless the document would cut it.
class EndlessChain final : public ValueResolver {
 public:
  // Each answer is a reference to the next object number, so following it asks again without end;
  // only a depth bound in the reader stops the walk.
  std::shared_ptr<const PDFObject> resolve_value(const PDFObjRef& r) const override {
    ++calls;
    return std::make_shared<const PDFObject>(PDFObjRef{r.objid + 1, 0});
  }
  // Counted from a const method, hence mutable; the test compares it with the fetch depth limit.
  mutable std::size_t calls = 0;
};

TEST(ReadingRule, AValueReadsAsInPlaceWhateverItsRoad) {
  // Object 2 is a reference to 1, and object 3 is an array holding a reference to 2, so "a chain"
  // resolves 2 to 1 to the name Type0.
  const MapResolver objects({
      {1, name("Type0")},
      {2, ref(1)},  // a resolver handing back another reference is followed
      {3, PDFObject(Array{ref(2), PDFObject(7)})},
  });
  struct Case {
    const char* what;
    PDFObject value;
    const MapResolver* resolver;
    std::optional<std::string> want;  // the name read, or absent
  };
  const Case cases[] = {
      {"in place", name("Type0"), &objects, "Type0"},
      {"by reference", ref(1), &objects, "Type0"},
      {"a chain", ref(2), &objects, "Type0"},
      {"names nothing", ref(99), &objects, std::nullopt},
      {"no resolver", ref(1), nullptr, std::nullopt},
      {"in place without a resolver", name("Type0"), nullptr, "Type0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict d;
    d.emplace("Subtype", c.value);
    // read_entry follows references through the resolver; with a null resolver, only a value
    // written in place can read.
    const ReadValue v = read_entry(d, "Subtype", c.resolver);
    EXPECT_EQ(v.is_name("Type0"), c.want.has_value());
    // name() is empty unless the value read is a name, so this compares the read name, or its
    // absence, with the expected one.
    EXPECT_EQ(v.name() ? std::optional<std::string>(*v.name()) : std::nullopt, c.want);
    EXPECT_FALSE(v.is_name("Type1"));
    // Taken as written, the entry stays what the file wrote.
    ASSERT_NE(entry_as_written(d, "Subtype"), nullptr);
    // entry_as_written does no resolving, so a reference comes back as the reference itself.
    EXPECT_EQ(*entry_as_written(d, "Subtype"), c.value);
  }
  EXPECT_EQ(entry_as_written(Dict{}, "Subtype"), nullptr);
  // Elements alike.
  const ReadValue arr = read_value(ref(3), &objects);
  ASSERT_TRUE(arr.array());
  EXPECT_TRUE(read_element(*arr.array(), 0, &objects).is_name("Type0"));
  EXPECT_EQ(read_element(*arr.array(), 1, &objects).integer(), 7);
  // Index 2 is past the end of the two-element array and reads as absent rather than failing.
  EXPECT_FALSE(read_element(*arr.array(), 2, &objects));
}

TEST(ReadingRule, AChainThatNeverEndsReadsAsAbsent) {
  const EndlessChain chain;
  EXPECT_FALSE(read_value(ref(1), &chain));
  // The reader gives up after a bounded number of steps: at most one call more than the fetch
  // depth limit.
  EXPECT_LE(chain.calls, limits::kMaxFetchDepth + 1);
}

TEST(ReadingRule, NumbersOfBoxesAndMatrices) {
  const MapResolver objects({{1, PDFObject(2.5)}, {2, name("x")}});
  struct Case {
    const char* what;
    Array array;
    std::optional<std::array<double, 4>> want;
  };
  const Case cases[] = {
      {"in place", Array{PDFObject(0), PDFObject(1), PDFObject(2.5), PDFObject(3)}, {{0, 1, 2.5, 3}}},
      {"an element by reference", Array{PDFObject(0), ref(1), PDFObject(2), PDFObject(3)}, {{0, 2.5, 2, 3}}},
      {"longer: the first four", Array{PDFObject(0), PDFObject(1), PDFObject(2), PDFObject(3), PDFObject(4)},
       {{0, 1, 2, 3}}},
      {"shorter", Array{PDFObject(0), PDFObject(1), PDFObject(2)}, std::nullopt},
      {"a name by reference", Array{PDFObject(0), ref(2), PDFObject(2), PDFObject(3)}, std::nullopt},
      {"names nothing", Array{PDFObject(0), ref(9), PDFObject(2), PDFObject(3)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<double, 4> got{};
    // read_numbers takes the first four elements and follows references. It fails when there are
    // fewer than four, or when one resolves to a non-number or to nothing.
    const bool ok = read_numbers(c.array, got, &objects);
    EXPECT_EQ(ok, c.want.has_value());
    // The output is checked only on success; its contents after a failed read are not specified by
    // the test.
    if (ok && c.want) {
      EXPECT_EQ(got, *c.want);
    }
  }
}

}  // namespace
}  // namespace vantrel::model
