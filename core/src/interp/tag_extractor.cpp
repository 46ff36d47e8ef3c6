/*
 * Turns marked-content operators into text on the writer. begin_tag writes an opening tag and
 * pushes its name, end_tag pops the latest name and writes its closing tag, and do_tag writes an
 * opening tag without pushing. Property lists become attributes whose values are the typed text
 * built by the recursive append_value and append_dict pair, with keys sorted so the same list
 * always prints the same way. quote_text escapes the names and keys that go inside that text.
 */
#include "interp/tag_extractor.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>

#include "utils/numeric.h"
#include "utils/text.h"

namespace vantrel::interp {

namespace {

// Space is the only separator kept as it is; other separators, controls, format and private-use
// characters, surrogates and unassigned code points count as not printing, and quote_text escapes
// them.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, char32_t c) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

void append_value(std::string& out, const PDFStackValue& v);

void append_dict(std::string& out, const PropertyList& d) {
  std::vector<const PropertyList::value_type*> entries;
  entries.reserve(d.size());
  for (const auto& e : d) entries.push_back(&e);
  // Sorting pointers leaves the dictionary untouched and makes the output independent of its
  // iteration order.
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
  out += "Dict({";
  bool first = true;
  for (const auto* e : entries) {
    if (!first) out += ", ";
    first = false;
    out += quote_text(e->first);
    out += ": ";
    append_value(out, e->second);
  }
  out += "})";
}

void append_value(std::string& out, const PDFStackValue& v) {
  switch (v.kind()) {
    case PDFStackValue::Kind::Int:
      out += "Int(" + std::to_string(*v.if_int()) + ")";
      break;
    case PDFStackValue::Kind::Real:
      out += "Real(" + utils::format_shortest_debug(*v.if_real()) + ")";
      break;
    case PDFStackValue::Kind::Bool:
      out += *v.if_bool() ? "Bool(true)" : "Bool(false)";
      break;
    case PDFStackValue::Kind::Name:
      out += "Name(" + quote_text(*v.if_name()) + ")";
      break;
    case PDFStackValue::Kind::String: {
      out += "String([";
      bool first = true;
      // Each byte prints as an unsigned decimal, so bytes above 127 read 128 to 255, never
      // negative.
      for (unsigned char b : *v.if_string()) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(b);
      }
      out += "])";
      break;
    }
    case PDFStackValue::Kind::Array: {
      out += "Array([";
      bool first = true;
      for (const PDFStackValue& e : *v.if_array()) {
        if (!first) out += ", ";
        first = false;
        append_value(out, e);
      }
      out += "])";
      break;
    }
    case PDFStackValue::Kind::Dict:
      append_dict(out, *v.if_dict());
      break;
  }
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = utils::next_code_point(text, i);
    switch (c) {
      case U'\\':
        out += "\\\\";
        // continue goes on to the next code point (next_code_point has already advanced i) and
        // skips the check below.
        continue;
      case U'"':
        out += "\\\"";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    // A grapheme-extending mark such as a combining accent prints, yet it is escaped so it cannot
    // merge with the quote or escape before it.
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) || !is_printable(c)) {
      append_hex_escape(out, c);
    } else {
      utils::append_utf8(out, c);  // an invalid byte comes out as U+FFFD
    }
  }
  out += '"';
  return out;
}

std::string stack_value_text(const PDFStackValue& v) {
  std::string out;
  append_value(out, v);
  return out;
}

TagExtractor::TagExtractor(std::unique_ptr<ByteWriter> outfp, std::string codec)
    : outfp_(std::move(outfp)), codec_(std::move(codec)) {}

void TagExtractor::write_open_tag(const parser::PSLiteral& tag, const PropertyList* props) {
  std::string line = "<" + utils::enc(tag.name());
  if (props) {
    std::vector<const PropertyList::value_type*> entries;
    entries.reserve(props->size());
    for (const auto& e : *props) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* e : entries) {
      line += ' ';
      line += utils::enc(e->first);
      line += "=\"";
      // The value goes through stack_value_text first, so the quotes and backslashes that text
      // holds reach enc like any other characters.
      line += utils::enc(stack_value_text(e->second));
      line += '"';
    }
  }
  line += '>';
  (void)outfp_->write_all(line);
}

void TagExtractor::begin_tag(const parser::PSLiteral& tag, const PropertyList* props) {
  write_open_tag(tag, props);
  // The push happens even when the write failed, so a later end_tag still pairs with this tag.
  stack_.push_back(tag);
}

void TagExtractor::end_tag() {
  // An end_tag without a matching begin_tag writes nothing.
  if (stack_.empty()) return;
  parser::PSLiteral tag = std::move(stack_.back());
  stack_.pop_back();
  (void)outfp_->write_all("</" + utils::enc(tag.name()) + ">");
}

void TagExtractor::do_tag(const parser::PSLiteral& tag, const PropertyList* props) {
  // No push: a lone tag gets no closing tag, and the next end_tag closes the enclosing begin_tag
  // instead.
  write_open_tag(tag, props);
}

void TagExtractor::write(std::string_view text) { (void)outfp_->write_all(text); }

void TagExtractor::flush() { (void)outfp_->flush(); }

}  // namespace vantrel::interp
