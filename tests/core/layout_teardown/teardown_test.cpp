// Layout trees are torn down in destructors, where an allocation failure
// could only end the process: teardown must take no memory at all. This
// binary replaces the global allocation functions so that a test can make
// every allocation fail while a tree dies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "layout/types.h"
#include "failing_new.h"


namespace {

using namespace vantrel::layout;

const vantrel::utils::Matrix kId = vantrel::utils::MATRIX_IDENTITY;

// Shapes: a chain, a fan of fans, and a chain whose every third figure opens
// a fan; each figure also holds a character, so that every list is wide.
void fill(LTLayoutContainer& root, const std::string& shape) {
  const auto figure = [] {
    LTFigure f("f", {0, 0, 1, 1}, kId);
    f.container.add(LTAnno("x"));
    return f;
  };
  if (shape == "wide") {
    for (int i = 0; i < 100; ++i) {
      root.add(figure());
      auto& f = *std::get<Owned<LTFigure>>(root.items.back());
      for (int k = 0; k < 100; ++k) f.container.add(figure());
    }
    return;
  }
  LTLayoutContainer* c = &root;
  for (int i = 0; i < 20000; ++i) {
    c->add(LTAnno("a"));
    c->add(figure());
    c->add(LTAnno("b"));
    LTLayoutContainer& next = std::get<Owned<LTFigure>>(c->items[c->items.size() - 2])->container;
    if (shape == "mixed" && i % 3 == 0) {
      for (int k = 0; k < 10; ++k) next.add(figure());
    }
    c = &next;
  }
}

TEST(Teardown, NestedFiguresAndGroupsDieWithoutAllocating) {
  for (const char* shape : {"deep", "wide", "mixed"}) {
    SCOPED_TRACE(shape);
    const std::size_t before = g_live;
    {
      LTPage page(1, {0, 0, 1, 1}, 0);
      fill(page.container, shape);
      g_fail = true;
    }
    g_fail = false;
    EXPECT_EQ(g_live, before);
  }
  const std::size_t before = g_live;
  {
    LTTextGroup root;
    LTTextGroup* g = &root;
    for (int i = 0; i < 20000; ++i) {
      g->elements.emplace_back(TextBoxType(LTTextBoxHorizontal()));
      g->elements.emplace_back(Owned<LTTextGroup>(LTTextGroup()));
      for (int k = 0; i % 5 == 0 && k < 5; ++k) {
        LTTextGroup leaf;
        leaf.elements.emplace_back(TextBoxType(LTTextBoxHorizontal()));
        g->elements.emplace_back(Owned<LTTextGroup>(std::move(leaf)));
      }
      g = std::get<Owned<LTTextGroup>>(g->elements[1]).get();
    }
    g_fail = true;
  }
  g_fail = false;
  EXPECT_EQ(g_live, before);
}

}  // namespace
