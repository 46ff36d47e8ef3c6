#include "parser/pdf_parser.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "error/error.h"
#include "error/input_limits.h"
#include "utils/text.h"

namespace vantrel::parser {

using model::PDFObject;

namespace {

// An array or dictionary being read; the parser keeps a stack of them
// instead of recursing, so nesting costs heap, not thread stack.
struct Open {
  explicit Open(bool dict_) : is_dict(dict_) {}
  bool is_dict;
  bool has_key = false;
  model::Array array;
  model::Dict dict;
  std::string key;
};

[[noreturn]] void unexpected_keyword(const PSBaseParser& base, const Keyword& kw) {
  throw PdfError::token(base.tell(), "unexpected keyword: " + kw.display_name());
}

}  // namespace

PDFParser PDFParser::from_bytes(std::string_view bytes) {
  return PDFParser(model::SharedBytes::copy_of(bytes));
}

std::optional<PositionedToken> PDFParser::take() {
  if (lookahead_.empty()) return base_.next_token();
  std::optional<PositionedToken> t(std::move(lookahead_.back()));
  lookahead_.pop_back();
  return t;
}

std::optional<PositionedToken> PDFParser::take_quietly() {
  try {
    return take();
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

namespace {

// A real that the lexer made of an integer too large for 64 bits (or one
// written with a point whose value is as large): no number an object or a
// generation can have.
bool beyond_64_bits(double v) noexcept { return !(std::fabs(v) < 0x1p63) && !std::isnan(v); }

// Whether `n` is an object number in 32 bits, read as unsigned (the usual)
// or as signed (-1 is 4294967295). A number outside both would wrap onto
// an object the reference does not name.
bool fits_32_bits(std::int64_t n) noexcept { return n >= INT32_MIN && n <= std::int64_t{UINT32_MAX}; }

}  // namespace

PDFObject PDFParser::finish_number(PSToken number) {
  const std::int64_t* n = number.if_int();
  std::optional<PositionedToken> second = take_quietly();
  if (!second) return n ? PDFObject(*n) : PDFObject(*number.if_real());
  const std::int64_t* g = second->second.if_int();
  const double* big_gen = second->second.if_real();
  if (!g && !(big_gen && beyond_64_bits(*big_gen))) {
    lookahead_.push_back(std::move(*second));
    return n ? PDFObject(*n) : PDFObject(*number.if_real());
  }
  std::optional<PositionedToken> third = take_quietly();
  if (third && third->second.is_keyword(Keyword::R)) {
    // A reference whose numbers do not fit names no object: null, as a
    // reference that no table lists reads. Otherwise the low 32 bits of
    // each: -1 gives 4294967295.
    if (!n || !g || !fits_32_bits(*n)) return PDFObject();
    return PDFObject(model::PDFObjRef{static_cast<std::uint32_t>(*n), static_cast<std::uint32_t>(*g)});
  }
  if (third) lookahead_.push_back(std::move(*third));
  lookahead_.push_back(std::move(*second));
  return n ? PDFObject(*n) : PDFObject(*number.if_real());
}

PDFObject PDFParser::parse_object() {
  std::vector<Open> open;
  for (;;) {
    PDFObject value;
    if (!open.empty() && open.back().is_dict && !open.back().has_key) {
      // A key, or the end of the dictionary.
      std::optional<PositionedToken> next = take();
      if (!next) throw PdfError::unexpected_eof();
      PSToken* t = &next->second;
      if (t->is_keyword(Keyword::DictEnd)) {
        value = PDFObject(std::move(open.back().dict));
        open.pop_back();
      } else if (const std::string* name = t->if_literal()) {
        open.back().key = *name;
        open.back().has_key = true;
        continue;
      } else {
        throw PdfError::token(base_.tell(), "expected name as dict key");
      }
    } else {
      std::optional<PositionedToken> next = take();
      if (!next) throw PdfError::unexpected_eof();
      PSToken* t = &next->second;
      switch (t->kind()) {
        case TokenKind::Int:
          value = finish_number(std::move(*t));
          break;
        case TokenKind::Real:
          // Only a real as large as no integer can be may start a
          // reference that names nothing; any other is a number.
          value = beyond_64_bits(*t->if_real()) ? finish_number(std::move(*t)) : PDFObject(*t->if_real());
          break;
        case TokenKind::Bool:
          value = PDFObject(*t->if_bool());
          break;
        case TokenKind::Literal:
          value = PDFObject::name(*t->if_literal());
          break;
        case TokenKind::String:
          value = PDFObject::string(std::move(*t->if_string()));
          break;
        case TokenKind::Array:
        case TokenKind::Dict:
          throw PdfError::token(base_.tell(), "unexpected compound token");
        case TokenKind::Keyword: {
          const Keyword& kw = *t->if_keyword();
          switch (kw.id()) {
            case Keyword::ArrayStart:
            case Keyword::DictStart:
              if (open.size() >= limits::kMaxNesting)
                throw PdfError::token(base_.tell(), "nesting deeper than " +
                                                        std::to_string(limits::kMaxNesting) + " levels");
              open.emplace_back(kw.id() == Keyword::DictStart);
              continue;
            case Keyword::ArrayEnd:
              if (open.empty() || open.back().is_dict) unexpected_keyword(base_, kw);
              value = PDFObject(std::move(open.back().array));
              open.pop_back();
              break;
            case Keyword::True:
              value = PDFObject(true);
              break;
            case Keyword::False:
              value = PDFObject(false);
              break;
            case Keyword::Null:
              break;
            case Keyword::Unknown: {
              // A bare word that is no keyword reads as a name; its bytes
              // map onto U+0000..U+00FF like the bytes of a parsed name.
              std::string text;
              for (char c : kw.as_bytes()) utils::append_latin1(text, static_cast<unsigned char>(c));
              value = PDFObject::name(std::move(text));
              break;
            }
            default:
              unexpected_keyword(base_, kw);
          }
          break;
        }
      }
    }
    // Hand the finished value to the innermost open container, or return it.
    if (open.empty()) return value;
    Open& top = open.back();
    if (top.is_dict) {
      top.dict.insert_or_assign(std::move(top.key), std::move(value));
      top.key.clear();
      top.has_key = false;
    } else {
      top.array.push_back(std::move(value));
    }
  }
}

}  // namespace vantrel::parser
