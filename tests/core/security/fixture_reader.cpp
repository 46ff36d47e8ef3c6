/*
 * Parses a PDF test file just far enough to rebuild its encryption setup. It scans the raw text
 * for generation-0 "N 0 obj" headers and parses each object with a small recursive Reader. Stream
 * bodies are cut by a direct /Length, or up to "endstream" when there is none. The trailer, or
 * failing that a stream's attributes holding /Encrypt, then supplies the /Encrypt dictionary and
 * the /ID strings. When /Encrypt is a reference, it is resolved through the parsed objects.
 */
#include "fixture_reader.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

using vantrel::model::Array;
using vantrel::model::Bytes;
using vantrel::model::Dict;
using vantrel::model::PDFObject;
using vantrel::model::PDFObjRef;
using vantrel::model::PDFStream;

namespace fixture {
namespace {

// Cursor over the file text; s must outlive the Reader, and each method advances pos past what it
// consumed. Reads through s.at throw std::out_of_range on truncated input.
struct Reader {
  const std::string& s;
  std::size_t pos;

  void skip_ws() {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  }
  bool delim(char c) const { return std::isspace(static_cast<unsigned char>(c)) || std::string("<>[]/()").find(c) != std::string::npos; }
  std::string word() {
    std::size_t b = pos;
    while (pos < s.size() && !delim(s[pos])) ++pos;
    // Returns an empty string when pos already sits on a delimiter.
    return s.substr(b, pos - b);
  }
  // Expects a hex digit; letters map case-insensitively, e.g. 'B' gives 11.
  static int hexval(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }

  // Starts on the '(' and returns the unescaped bytes, leaving pos after the matching ')'.
  // Unescaped parentheses nest and are kept, e.g. "(a(b)c)" yields a(b)c.
  Bytes literal() {
    Bytes b;
    int depth = 0;
    ++pos;
    for (;;) {
      char ch = s.at(pos++);
      if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        // Post-decrement: only a ')' seen at depth 0 ends the string.
        if (depth-- == 0) return b;
      } else if (ch == '\\') {
        ch = s.at(pos++);
        switch (ch) {
          case 'n': b += '\n'; continue;
          case 'r': b += '\r'; continue;
          case 't': b += '\t'; continue;
          case 'b': b += '\b'; continue;
          case 'f': b += '\f'; continue;
          // A backslash before CR, LF or CRLF is a line continuation and adds nothing.
          case '\r':
            if (s.at(pos) == '\n') ++pos;
            continue;
          case '\n': continue;
          // Other escapes fall through: octal digits are decoded below, and anything else, such as
          // \( or \\, is appended as the bare character.
          default: break;
        }
        if (ch >= '0' && ch <= '7') {
          int v = ch - '0';
          // At most three octal digits in all, e.g. \101 gives 'A'.
          for (int k = 0; k < 2 && s.at(pos) >= '0' && s.at(pos) <= '7'; ++k) v = v * 8 + (s[pos++] - '0');
          b += static_cast<char>(v);
          continue;
        }
      }
      b += ch;
    }
  }

  // Parses one value, dispatching on its first character; dictionaries and arrays recurse into
  // value() for their elements.
  PDFObject value() {
    skip_ws();
    const char c = s.at(pos);
    if (c == '/') {
      ++pos;
      return PDFObject::name(word());
    }
    if (c == '<' && s.at(pos + 1) == '<') {
      pos += 2;
      Dict d;
      for (;;) {
        skip_ws();
        if (s.compare(pos, 2, ">>") == 0) {
          pos += 2;
          return PDFObject(std::move(d));
        }
        // The key is read in its own statement, so it is parsed before its value; a repeated key
        // replaces the earlier one.
        std::string key = value().as_name();
        d[key] = value();
      }
    }
    if (c == '<') {
      ++pos;
      Bytes b;
      std::string digits;
      while (s.at(pos) != '>') {
        if (std::isxdigit(static_cast<unsigned char>(s[pos]))) digits += s[pos];
        ++pos;
      }
      ++pos;
      // An odd digit count is padded with a 0, so <ABC> gives the bytes AB C0.
      if (digits.size() % 2) digits += '0';
      for (std::size_t i = 0; i < digits.size(); i += 2)
        b += static_cast<char>(hexval(digits[i]) * 16 + hexval(digits[i + 1]));
      return PDFObject::string(b);
    }
    if (c == '(') return PDFObject::string(literal());
    if (c == '[') {
      ++pos;
      Array a;
      for (;;) {
        skip_ws();
        if (s.at(pos) == ']') {
          ++pos;
          return PDFObject(std::move(a));
        }
        a.push_back(value());
      }
    }
    std::string w = word();
    if (w == "true" || w == "false") return PDFObject(w == "true");
    if (w == "null") return PDFObject();
    // An integer, or "num gen R".
    std::size_t save = pos;
    // Looks ahead for "gen R", so "12 0 R" becomes a reference. Otherwise pos is restored: in "[1
    // 2 3]" the 2 stays its own element.
    skip_ws();
    std::string w2 = word();
    skip_ws();
    if (!w2.empty() && std::isdigit(static_cast<unsigned char>(w2[0])) && pos < s.size() && s[pos] == 'R') {
      ++pos;
      return PDFObject(PDFObjRef{static_cast<std::uint32_t>(std::stoul(w)), static_cast<std::uint32_t>(std::stoul(w2))});
    }
    pos = save;
    // A token with '.' is a real, so "128.0" is a double; others, such as "-4", are 64-bit
    // integers.
    if (w.find('.') != std::string::npos) return PDFObject(std::stod(w));
    return PDFObject(static_cast<std::int64_t>(std::stoll(w)));
  }
};

}  // namespace

// Binary mode keeps stream bytes, CR and LF included, exactly as stored.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Fixture load(const std::string& name) {
  return load_path(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/encryption/" + name);
}

// Throws when the file cannot be read or has no /Encrypt entry.
Fixture load_path(const std::string& path) {
  const std::string data = read_file(path);
  Fixture fx;
  // Top-level objects: "N 0 obj" at the start of a line.
  for (std::size_t at = data.find(" 0 obj"); at != std::string::npos; at = data.find(" 0 obj", at + 1)) {
    std::size_t b = at;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(data[b - 1]))) --b;
    // A match counts only when digits precede it and they start the file or follow a line break,
    // so "x 0 obj" and mid-line matches are skipped.
    if (b == at || (b > 0 && data[b - 1] != '\n' && data[b - 1] != '\r')) continue;
    const auto num = static_cast<std::uint32_t>(std::stoul(data.substr(b, at - b)));
    // Parsing resumes after the 6-character " 0 obj".
    Reader r{data, at + 6};
    PDFObject obj = r.value();
    r.skip_ws();
    if (data.compare(r.pos, 6, "stream") == 0) {
      std::size_t start = r.pos + 6;
      // Data starts after the stream keyword and an optional CR then LF.
      if (data[start] == '\r') ++start;
      if (data[start] == '\n') ++start;
      Dict attrs = obj.as_dict();
      std::size_t len = 0;
      // Only a direct integer /Length is trusted; otherwise the body runs to "endstream" minus
      // trailing CR/LF.
      if (auto l = attrs.find("Length"); l != attrs.end() && l->second.is_int()) {
        len = static_cast<std::size_t>(l->second.as_int());
      } else {
        len = data.find("endstream", start) - start;
        while (len > 0 && (data[start + len - 1] == '\n' || data[start + len - 1] == '\r')) --len;
      }
      // try_emplace keeps the first object seen under each number.
      fx.objects.try_emplace(num, PDFStream(std::move(attrs), Bytes(data.substr(start, len))));
      continue;
    }
    fx.objects.try_emplace(num, std::move(obj));
  }
  Dict trailer;
  // The last "trailer" keyword wins; without one, the highest-numbered stream whose attributes
  // hold /Encrypt stands in for the trailer.
  if (std::size_t at = data.rfind("trailer"); at != std::string::npos) {
    Reader t{data, at + 7};
    trailer = t.value().as_dict();
  } else {
    for (const auto& [num, obj] : fx.objects)
      if (obj.is_stream() && obj.as_stream().attrs.count("Encrypt")) trailer = obj.as_stream().attrs;
  }
  const PDFObject& enc = trailer.at("Encrypt");
  if (enc.is_ref()) {
    // encrypt_objid stays 0 for an inline dictionary.
    fx.encrypt_objid = enc.as_ref().objid;
    fx.encrypt = fx.objects.at(fx.encrypt_objid).as_dict();
  } else {
    fx.encrypt = enc.as_dict();
  }
  // Only string elements of /ID are kept; without /ID, ids stays empty.
  if (auto it = trailer.find("ID"); it != trailer.end())
    for (const PDFObject& e : it->second.as_array())
      if (e.is_string()) fx.ids.push_back(e.as_string());
  return fx;
}

}  // namespace fixture
