/*
 * Converts between keyword ids and their text. An unrecognised word keeps its bytes, which
 * display_name shows as decimal byte values: "ab" becomes Unknown([97, 98]).
 */
#include "parser/keyword.h"

namespace vantrel::parser {

Keyword Keyword::from_bytes(std::string_view word) {
  Keyword k(lookup(word));
  if (k.id_ == Unknown) k.unknown_.assign(word.data(), word.size());
  return k;
}

const char* Keyword::name_of(Id id) noexcept { return id < kNamedCount ? kNames[id] : "Unknown"; }

std::string Keyword::display_name() const {
  if (id_ != Unknown) return kNames[id_];
  std::string s = "Unknown([";
  for (std::size_t i = 0; i < unknown_.size(); ++i) {
    if (i) s += ", ";
    s += std::to_string(static_cast<unsigned char>(unknown_[i]));
  }
  s += "])";
  return s;
}

}  // namespace vantrel::parser
