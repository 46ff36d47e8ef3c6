// Objects written in PDF syntax and parsed back come out equal: numbers,
// names with "#" escapes, strings in both forms, references and nesting.
#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/objects.h"
#include "parser/pdf_parser.h"
#include "token_dump.h"

using namespace vantrel;
using model::PDFObject;

namespace {

// Builds random objects and writes them as PDF text, choosing at random the whitespace, the name
// escapes and the form of each string. The random numbers come from the caller's generator, held
// by reference.
class Writer {
 public:
  explicit Writer(std::mt19937& rng) : rng_(rng) {}

  void write(const PDFObject& o, std::string& out) {
    using model::ObjKind;
    switch (o.kind()) {
      case ObjKind::Null: out += "null"; break;
      case ObjKind::Bool: out += o.as_bool() ? "true" : "false"; break;
      case ObjKind::Int: out += std::to_string(o.as_int()); break;
      case ObjKind::Real: {
        char buf[64];
        // Random reals are multiples of 1/8, which three fixed decimals write exactly: -12345/8
        // gives "-1543.125".
        auto r = std::to_chars(buf, buf + sizeof buf, o.as_num(), std::chars_format::fixed, 3);
        out.append(buf, r.ptr);
        break;
      }
      case ObjKind::Name: write_name(o.as_name(), out); break;
      case ObjKind::String: write_string(o.as_string(), out); break;
      case ObjKind::Array:
        out += "[";
        for (auto& e : o.as_array()) {
          write(e, out);
          out += pick(2) ? " " : "\n";
        }
        out += "]";
        break;
      case ObjKind::Dict:
        out += "<<";
        for (auto& [k, v] : o.as_dict()) {
          write_name(k, out);
          out += " ";
          write(v, out);
          // The "%c\r" separator is a comment ended by a carriage return, so the parser must skip
          // comments between dictionary entries.
          out += pick(2) ? " " : "%c\r";
        }
        out += ">>";
        break;
      case ObjKind::Ref:
        out += std::to_string(o.as_ref().objid) + " " + std::to_string(o.as_ref().genno) + " R";
        break;
      // Writes nothing for a stream, which random never produces.
      case ObjKind::Stream: break;
    }
  }

  PDFObject random(int depth) {
    // Cases 8 (array) and the default (dictionary) can come up only while depth > 0, so the
    // nesting stops after four levels when started from 4.
    switch (pick(depth > 0 ? 10 : 8)) {
      case 0: return PDFObject();
      case 1: return PDFObject(pick(2) == 1);
      // rng_() gives 32-bit values; subtracting 2^31 maps them onto -2^31 .. 2^31-1.
      case 2: return PDFObject(static_cast<std::int64_t>(rng_()) - (std::int64_t{1} << 31));
      // Gives -100000/8 .. 99999/8, that is -12500.0 .. 12499.875 in steps of 0.125.
      case 3: return PDFObject(static_cast<double>(static_cast<int>(rng_() % 200000) - 100000) / 8);
      case 4: return PDFObject::name(random_name());
      case 5: return PDFObject::string(random_bytes());
      // The generation number is 0 two times in three, otherwise any 32-bit value.
      case 6: return PDFObject(model::PDFObjRef{static_cast<std::uint32_t>(rng_()), rng_() % 3 ? 0u : static_cast<std::uint32_t>(rng_())});
      case 7: return PDFObject(static_cast<std::int64_t>(pick(100)));
      case 8: {
        model::Array a;
        for (int n = pick(5); n > 0; --n) a.push_back(random(depth - 1));
        return PDFObject(std::move(a));
      }
      default: {
        model::Dict d;
        // insert_or_assign keeps the last value for a repeated name, so the dictionary, and its
        // written form, holds each key once.
        for (int n = pick(5); n > 0; --n) d.insert_or_assign(random_name(), random(depth - 1));
        return PDFObject(std::move(d));
      }
    }
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  std::string random_bytes() {
    std::string s;
    // Three bytes in four come from a set that includes parentheses, backslash, CR, LF, space and
    // %; the rest are any byte.
    for (int n = pick(12); n > 0; --n) s.push_back(static_cast<char>(pick(4) ? "ab()\\\r\n %"[pick(10)] : pick(256)));
    return s;
  }

  // Name text: bytes mapped onto U+0000..U+00FF.
  std::string random_name() {
    std::string s;
    for (int n = pick(8); n > 0; --n) {
      unsigned b = pick(3) ? static_cast<unsigned>("AZaz09#/ ()"[pick(11)]) : static_cast<unsigned>(pick(256));
      if (b < 0x80) {
        s.push_back(static_cast<char>(b));
      } else {
        // A byte of 0x80 or more becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
        s.push_back(static_cast<char>(0xC0 | (b >> 6)));
        s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
    return s;
  }

  void write_name(const std::string& text, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    out += "/";
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned b = static_cast<unsigned char>(text[i]);
      // Reverses random_name's two-byte form: (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) gives 0xE9 again.
      // The next byte is consumed here as well.
      if (b >= 0x80) b = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
      // A regular character is printable ASCII that is neither a delimiter nor '#'. One in four
      // regular characters is escaped anyway, so the parser's decoding of # escapes is exercised.
      bool regular = b > 0x20 && b < 0x7F && std::string_view("#%()/<>[]{}").find(static_cast<char>(b)) == std::string_view::npos;
      if (regular && pick(4)) {
        out.push_back(static_cast<char>(b));
      } else {
        out.push_back('#');
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
      }
    }
  }

  // One string in three is written in hex, with random spaces between digit pairs. Other strings
  // are written as literals, where parentheses and backslashes are escaped and other bytes are
  // sometimes written as three-digit octal.
  void write_string(const std::string& bytes, std::string& out) {
    static const char* hex = "0123456789abcdef";
    if (pick(3) == 0) {
      out += "<";
      for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
        if (pick(4) == 0) out += " ";
      }
      out += ">";
      return;
    }
    out += "(";
    for (unsigned char c : bytes) {
      if (c == '(' || c == ')' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (pick(5) == 0) {
        char buf[5];
        // Five bytes hold a backslash, three octal digits and the terminator; 255 is written as
        // \377.
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    out += ")";
  }

  std::mt19937& rng_;
};

}  // namespace

TEST(RoundTrip, WrittenObjectsParseBackEqual) {
  std::mt19937 rng(4242);
  Writer w(rng);
  for (int i = 0; i < 3000; ++i) {
    // Depth 4 allows up to four levels of arrays and dictionaries inside the top object.
    PDFObject o = w.random(4);
    std::string text;
    w.write(o, text);
    parser::PDFParser p(text);
    PDFObject back = p.parse_object();
    // A failure shows the text that was written, followed by dumps of the parsed object and the
    // original.
    ASSERT_TRUE(back == o) << text << "\n" << vantrel::testing::dump(back) << "\n" << vantrel::testing::dump(o);
  }
}
