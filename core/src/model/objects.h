// PDF values: PDFObject (one value), PDFObjRef (an indirect reference) and
// PDFStream (a dictionary with shared raw bytes). Plain data; resolution of
// references belongs to the document store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "model/hash.h"
#include "model/ordered_dict.h"
#include "model/shared_bytes.h"

namespace vantrel::model {

class PDFObject;
class PDFStream;

// Owned byte string (a PDF string's bytes as stored, decoded stream data).
using Bytes = std::string;
using Array = std::vector<PDFObject>;
// Keys in the file's order.
using Dict = OrderedDict<PDFObject>;

struct PDFObjRef {
  std::uint32_t objid = 0;
  std::uint32_t genno = 0;
  friend bool operator==(const PDFObjRef&, const PDFObjRef&) = default;
};

// Kinds in declaration order; the order is part of the contract.
enum class ObjKind : std::uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict, Stream, Ref };

struct NullT {
  friend bool operator==(NullT, NullT) { return true; }
};
struct NameT {
  std::string text;  // without the slash; bytes of parsed names mapped onto U+0000..U+00FF (UTF-8)
  friend bool operator==(const NameT&, const NameT&) = default;
};
struct StringT {
  Bytes bytes;  // as stored, no text decoding
  friend bool operator==(const StringT&, const StringT&) = default;
};

// A deep-copying owner of a stream, so that PDFObject stays small.
class StreamBox {
 public:
  explicit StreamBox(PDFStream s);
  StreamBox(const StreamBox& o);
  StreamBox(StreamBox&&) noexcept = default;
  StreamBox& operator=(const StreamBox& o);
  StreamBox& operator=(StreamBox&&) noexcept = default;
  ~StreamBox();
  PDFStream& get() noexcept { return *p_; }
  const PDFStream& get() const noexcept { return *p_; }
  // True only for a box whose stream was moved out (it may be destroyed
  // or assigned to, nothing else).
  bool moved_from() const noexcept { return !p_; }
  friend bool operator==(const StreamBox& a, const StreamBox& b);

 private:
  std::unique_ptr<PDFStream> p_;
};

const char* kind_word(ObjKind k) noexcept;

// A seeded hash of a value: kinds, numbers, names, strings, containers in
// order, stream bytes. Equal values of the same layout hash alike; a value of
// more than 65,536 nodes hashes as unique (it is never found equal).
std::uint64_t fingerprint(const PDFObject& obj);
std::uint64_t fingerprint(const Dict& dict);

class PDFObject {
 public:
  using Value = std::variant<NullT, bool, std::int64_t, double, NameT, StringT, Array, Dict, StreamBox,
                             PDFObjRef>;

  PDFObject() = default;
  PDFObject(NullT) {}
  PDFObject(bool b) : v_(b) {}
  PDFObject(std::int64_t i) : v_(i) {}
  PDFObject(int i) : v_(std::int64_t{i}) {}
  PDFObject(double d) : v_(d) {}
  PDFObject(NameT n) : v_(std::move(n)) {}
  PDFObject(StringT s) : v_(std::move(s)) {}
  PDFObject(Array a) : v_(std::move(a)) {}
  PDFObject(Dict d) : v_(std::move(d)) {}
  PDFObject(PDFStream s);
  PDFObject(PDFObjRef r) : v_(r) {}
  PDFObject(const char*) = delete;  // would silently become a Bool

  // Copies (deep, except a stream's raw bytes), destruction and comparison
  // walk nested values with a work list rather than recursion, so nesting
  // depth is bounded by memory, not by the thread's stack.
  PDFObject(const PDFObject& o);
  PDFObject(PDFObject&&) noexcept = default;
  PDFObject& operator=(const PDFObject& o);
  // A container takes o through a temporary, since o may live inside it
  // (a = std::move(a.as_array()[0])) and would die with the old payload.
  PDFObject& operator=(PDFObject&& o) noexcept {
    if (this == &o) return *this;
    const auto k = kind();
    if (k == ObjKind::Array || k == ObjKind::Dict || k == ObjKind::Stream) {
      Value tmp(std::move(o.v_));
      v_ = std::move(tmp);
    } else {
      v_ = std::move(o.v_);
    }
    return *this;
  }
  ~PDFObject() {
    // Only an array, a dictionary or a stream can hold nested values.
    const auto k = kind();
    if (k == ObjKind::Array || k == ObjKind::Dict || k == ObjKind::Stream) release_nested();
  }

  static PDFObject name(std::string text) { return PDFObject(NameT{std::move(text)}); }
  static PDFObject string(Bytes bytes) { return PDFObject(StringT{std::move(bytes)}); }

  ObjKind kind() const noexcept { return static_cast<ObjKind>(v_.index()); }
  const char* type_name() const noexcept { return kind_word(kind()); }

  bool is_null() const noexcept { return kind() == ObjKind::Null; }
  bool is_bool() const noexcept { return kind() == ObjKind::Bool; }
  bool is_int() const noexcept { return kind() == ObjKind::Int; }
  bool is_real() const noexcept { return kind() == ObjKind::Real; }
  bool is_number() const noexcept { return is_int() || is_real(); }
  bool is_name() const noexcept { return kind() == ObjKind::Name; }
  bool is_string() const noexcept { return kind() == ObjKind::String; }
  bool is_array() const noexcept { return kind() == ObjKind::Array; }
  bool is_dict() const noexcept { return kind() == ObjKind::Dict; }
  bool is_stream() const noexcept { return kind() == ObjKind::Stream; }
  bool is_ref() const noexcept { return kind() == ObjKind::Ref; }

  // Typed accessors: exactly one kind each (as_num also takes Int); otherwise
  // PdfError TypeError(expected, got).
  bool as_bool() const;
  std::int64_t as_int() const;
  double as_num() const;
  const std::string& as_name() const;
  const Bytes& as_string() const;
  const Array& as_array() const;
  Array& as_array();
  const Dict& as_dict() const;
  Dict& as_dict();
  const PDFStream& as_stream() const;
  PDFStream& as_stream();
  const PDFObjRef& as_ref() const;

  // Non-throwing views: nullptr when the kind differs.
  const std::string* if_name() const noexcept {
    auto* n = std::get_if<NameT>(&v_);
    return n ? &n->text : nullptr;
  }
  const Bytes* if_string() const noexcept {
    auto* s = std::get_if<StringT>(&v_);
    return s ? &s->bytes : nullptr;
  }
  const Array* if_array() const noexcept { return std::get_if<Array>(&v_); }
  const Dict* if_dict() const noexcept { return std::get_if<Dict>(&v_); }
  const PDFStream* if_stream() const noexcept;
  const PDFObjRef* if_ref() const noexcept { return std::get_if<PDFObjRef>(&v_); }

  const Value& value() const noexcept { return v_; }
  Value& value() noexcept { return v_; }

  // Same kind and equal payloads; reals compare as floats (NaN equals
  // nothing), dictionaries whatever their order, streams by their bytes.
  friend bool operator==(const PDFObject& a, const PDFObject& b);

 private:
  struct Tree;
  void release_nested() noexcept;

  Value v_;
};

class PDFStream {
 public:
  PDFStream() = default;
  PDFStream(Dict attrs, Bytes raw);
  PDFStream(Dict attrs, SharedBytes raw);

  Dict attrs;

  const PDFObject* get(std::string_view key) const;
  const PDFObject* get_any(std::span<const std::string_view> keys) const;
  const PDFObject* get_any(std::initializer_list<std::string_view> keys) const;

  // Decoded bytes when present, otherwise the raw bytes.
  std::string_view get_data() const noexcept;
  std::string_view get_rawdata() const noexcept { return rawdata_.view(); }
  const SharedBytes& rawdata_bytes() const noexcept { return rawdata_; }

  void set_objid(std::uint32_t objid, std::uint32_t genno) {
    objid_ = objid;
    genno_ = genno;
  }
  void set_rawdata_decrypted(Bytes decrypted);
  void set_data(Bytes decoded) { data_ = std::move(decoded); }

  bool rawdata_decrypted() const noexcept { return rawdata_decrypted_; }
  const std::optional<Bytes>& data() const noexcept { return data_; }
  std::optional<std::uint32_t> objid() const noexcept { return objid_; }
  std::optional<std::uint32_t> genno() const noexcept { return genno_; }

  friend bool operator==(const PDFStream& a, const PDFStream& b);

 private:
  friend class PDFObject;
  friend bool operator==(const PDFObject& a, const PDFObject& b);
  // Everything but `attrs`, which the object walks copy and compare themselves.
  PDFStream copy_without_attrs() const;
  bool equal_except_attrs(const PDFStream& o) const noexcept;

  SharedBytes rawdata_;
  bool rawdata_decrypted_ = false;
  std::optional<Bytes> data_;
  std::optional<std::uint32_t> objid_;
  std::optional<std::uint32_t> genno_;
};

}  // namespace vantrel::model
