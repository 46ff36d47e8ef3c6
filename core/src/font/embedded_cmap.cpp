/*
 * Reads an embedded CMap program in a single pass over its tokens. Reader keeps the last three
 * operands in a sliding window. The words begincidchar/begincidrange and their end words switch
 * entry mode; def and usecmap read the window, and each operator empties it. Entries become ranges
 * in a CodeRanges::Builder, which run finishes at the end. combine_embedded_cmaps then lays a
 * chain of these readings over a base map, with the font's own reading winning.
 */
#include "font/embedded_cmap.h"

#include <algorithm>
#include <cstdint>

#include "error/input_limits.h"
#include "font/cmap_tokens.h"
#include "font/predefined_cmaps.h"

namespace vantrel::font {

namespace {

using K = CMapTokenKind;

// Bytes are read big-endian; callers pass at most four, so the value fits.
std::uint32_t be_value(std::string_view b) noexcept {
  std::uint32_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

class Reader {
 public:
  EmbeddedCMap run(std::string_view data) {
    CMapTokenizer tokens(data);
    CMapToken t;
    while (tokens.next(t)) {
      switch (t.kind) {
        case K::Word: word(t); break;
        case K::HexString:
        case K::LiteralString:
          // Outside a block a string is not kept as an operand, so def and usecmap never see one.
          if (block_ != Block::None) push(t);
          break;
        default: push(t); break;
      }
    }
    out_.codes = std::move(codes_).finish();
    return std::move(out_);
  }

 private:
  enum class Block : std::uint8_t { None, CidChar, CidRange };

  // The last three operands, the latest at the end.
  void push(const CMapToken& t) {
    // Once the window is full, the oldest operand is dropped, keeping the latest three at
    // positions 0..2.
    if (nops_ == 3) {
      ops_[0] = ops_[1];
      ops_[1] = ops_[2];
      nops_ = 2;
    }
    ops_[nops_++] = t;
  }

  void word(const CMapToken& t) {
    const std::string_view w = t.text;
    if (w == "begincidchar") {
      block_ = Block::CidChar;
    } else if (w == "begincidrange") {
      block_ = Block::CidRange;
    } else if (w == "endcidchar" || w == "endcidrange") {
      block_ = Block::None;
    } else if (w == "def") {
      definition();
    } else if (w == "usecmap") {
      // Only a Name as the latest operand is taken as the used CMap's name.
      if (nops_ >= 1 && ops_[nops_ - 1].kind == K::Name) out_.usecmap = std::string(ops_[nops_ - 1].text);
    } else if (block_ != Block::None) {
      entry(w);
    } else {
      // Words outside a block, such as the 1 in "/WMode 1 def", are kept as operands, and the
      // window is not cleared.
      push(t);
      return;
    }
    // Clearing the window after every operator keeps each entry from reusing the operands of the
    // one before it.
    nops_ = 0;
  }

  // "/CMapName /name def" and "/WMode n def".
  void definition() {
    if (nops_ < 2 || ops_[nops_ - 2].kind != K::Name) return;
    const std::string_view key = ops_[nops_ - 2].text;
    const CMapToken& value = ops_[nops_ - 1];
    if (key == "CMapName" && value.kind == K::Name) {
      out_.name = std::string(value.text);
    } else if (key == "WMode" && value.kind == K::Word) {
      // Any number other than 1 means horizontal; a word that is not a number leaves vertical
      // unset.
      if (auto v = word_value(value.text)) out_.vertical = *v == 1;
    }
  }

  // "<code> cid" in a cidchar block, "<lo> <hi> cid" in a cidrange block.
  void entry(std::string_view number) {
    const auto cid = word_value(number);
    const std::size_t codes = block_ == Block::CidChar ? 1 : 2;
    // Inside a block every word is handled as a CID. A word that is not a number, or one with too
    // few operands before it, adds nothing, and the window is still cleared.
    if (!cid || nops_ < codes) return;
    const CMapToken* c = ops_ + (nops_ - codes);
    for (std::size_t i = 0; i < codes; ++i)
      if (c[i].kind != K::HexString && c[i].kind != K::LiteralString) return;
    std::string lo;
    if (!string_token_bytes(c[0], lo) || lo.empty() || lo.size() > 4) return;
    const std::uint32_t first = be_value(lo);
    if (block_ == Block::CidChar) {
      codes_.assign(lo.size(), first, first, *cid);
      return;
    }
    std::string hi;
    if (!string_token_bytes(c[1], hi) || hi.size() != lo.size()) return;
    const std::uint32_t last_asked = be_value(hi);
    if (last_asked < first) return;
    const std::uint32_t last =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(last_asked, std::uint64_t{first} + limits::kMaxCodeRange - 1));
    codes_.assign(lo.size(), first, last, *cid);  // CIDs wrap modulo 2^32
  }

  EmbeddedCMap out_;
  CodeRanges::Builder codes_;
  Block block_ = Block::None;
  CMapToken ops_[3];
  std::size_t nops_ = 0;
};

}  // namespace

EmbeddedCMap parse_embedded_cmap(std::string_view data) { return Reader().run(data); }

std::shared_ptr<const CodeRangeCMap> combine_embedded_cmaps(const std::vector<EmbeddedCMap>& chain,
                                                            const std::optional<std::string>& base_name) {
  // An empty chain returns null before any base map is looked up.
  if (chain.empty()) return nullptr;
  // With no base_name, the base is a default DynCMap.
  return combine_embedded_cmaps(chain, base_name ? named_cmap(*base_name, true) : DynCMap());
}

std::shared_ptr<const CodeRangeCMap> combine_embedded_cmaps(const std::vector<EmbeddedCMap>& chain, DynCMap base) {
  if (chain.empty()) return nullptr;
  // Each reading over those it uses: the farthest first, the font's own last.
  CodeRanges::Builder builder;
  // The chain is walked from its back so that chain.front(), the font's own reading, is assigned
  // last and wins where ranges overlap.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) builder.assign(it->codes);
  const std::optional<std::string>& name = chain.front().name;
  // A /WMode in the program decides the mode; otherwise the mode comes from the /CMapName, and it
  // is horizontal when there is no name.
  const bool vertical = chain.front().vertical.value_or(name && CMapDB::is_vertical(*name));
  auto map = std::make_shared<const CodeRangeCMap>(std::move(builder).finish(), std::move(base), name, vertical);
  if (!map->maps_anything()) return nullptr;
  return map;
}

}  // namespace vantrel::font
