// Shared helpers of the device tests: fonts built from small dictionaries,
// and a page recorded by an aggregator and read back as layout items.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arena/page_arena.h"
#include "font/pdf_font.h"
#include "layout/devices.h"
#include "model/objects.h"

namespace vantrel::layout::testing {

using model::Array;
using model::Dict;
using model::PDFObject;

inline PDFObject name(const char* n) { return PDFObject::name(n); }

// Built one entry at a time: a braced list of pairs holding PDFObjects makes
// GCC warn about copies it cannot follow.
template <class... Entries>
Dict dict(Entries&&... entries) {
  Dict d;
  (d.emplace(std::forward<Entries>(entries).first, std::forward<Entries>(entries).second), ...);
  return d;
}

template <class V>
std::pair<const char*, PDFObject> kv(const char* k, V v) {
  return {k, PDFObject(std::move(v))};
}

// A simple font: codes 65 ('A') and 32 (' ') 500 and 250 glyph units wide,
// every other code 1000 (listed up to 65, the descriptor's MissingWidth
// beyond); descent 0 unless given.
inline std::shared_ptr<const font::PDFCIDFont> simple_font(double descent = 0.0) {
  Array widths;
  for (int c = 32; c <= 65; ++c) widths.emplace_back(c == 65 ? 500 : c == 32 ? 250 : 1000);
  Dict fd;
  fd.emplace("Descent", PDFObject(descent * 1000));
  fd.emplace("MissingWidth", PDFObject(1000));
  Dict font_dict;
  font_dict.emplace("Subtype", name("Type1"));
  font_dict.emplace("BaseFont", name("TestFont"));
  font_dict.emplace("FirstChar", PDFObject(32));
  font_dict.emplace("Widths", PDFObject(std::move(widths)));
  font_dict.emplace("FontDescriptor", PDFObject(std::move(fd)));
  return std::make_shared<const font::PDFCIDFont>(font::PDFCIDFont::create(font_dict, std::nullopt));
}

// A two-byte Identity font (horizontal or vertical); code 0x20 is 600 wide
// like every other code.
inline std::shared_ptr<const font::PDFCIDFont> identity_font(bool vertical) {
  Dict fd;
  fd.emplace("Descent", PDFObject(0));
  Dict font_dict;
  font_dict.emplace("Subtype", name("Type0"));
  font_dict.emplace("BaseFont", name("CIDTest"));
  font_dict.emplace("Encoding", name(vertical ? "Identity-V" : "Identity-H"));
  font_dict.emplace("DW", PDFObject(600));
  font_dict.emplace("FontDescriptor", PDFObject(std::move(fd)));
  return std::make_shared<const font::PDFCIDFont>(
      font::PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr));
}

struct PageRecorder {
  arena::PageArena arena;
  PDFPageAggregator dev{std::nullopt, 1, arena};

  PageRecorder() { dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY); }

  const LTPage& finish() {
    dev.end_page(0);
    return dev.get_result();
  }
};

template <class T>
std::vector<const T*> items_of(const std::vector<LTItem>& items) {
  std::vector<const T*> out;
  for (const LTItem& it : items) {
    if (const T* p = std::get_if<T>(&it)) out.push_back(p);
  }
  return out;
}

inline void expect_rect_near(const Rect& got, const Rect& want, double tol = 1e-9) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tol) << "coordinate " << i;
}

inline void expect_matrix_near(const Matrix& got, const Matrix& want, double tol = 1e-9) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

}  // namespace vantrel::layout::testing
