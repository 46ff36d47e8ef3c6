/*
 * Implements PDFObject's copy, equality and release through the shared tree_walk routines, its
 * typed accessors, PDFStream's lookups and byte handling, and a seeded structural fingerprint.
 * Tree tells those walks which children a node has, and how to copy or compare a node's own
 * payload apart from them. Each walk then handles the children itself. A typed accessor called on
 * the wrong kind throws a PdfError type error naming both kinds.
 */
#include "model/objects.h"

#include <atomic>

#include <utility>
#include <vector>

#include "error/error.h"
#include "model/tree_walk.h"

namespace vantrel::model {

namespace {
[[noreturn]] void type_fail(const char* expected, const PDFObject& o) {
  throw PdfError::type_error(expected, o.type_name());
}
}  // namespace

const char* kind_word(ObjKind k) noexcept {
  static const char* const words[] = {"null", "bool",  "int",  "real",   "name",
                                      "string", "array", "dict", "stream", "ref"};
  // The index is the enum value, which follows the Value variant order; for example, Int is 2 and
  // gives "int".
  return words[static_cast<unsigned>(k)];
}

StreamBox::StreamBox(PDFStream s) : p_(std::make_unique<PDFStream>(std::move(s))) {}
// Each copy owns a fresh PDFStream built from the source's stream.
StreamBox::StreamBox(const StreamBox& o) : p_(std::make_unique<PDFStream>(*o.p_)) {}
StreamBox& StreamBox::operator=(const StreamBox& o) {
  if (this != &o) p_ = std::make_unique<PDFStream>(*o.p_);
  return *this;
}
StreamBox::~StreamBox() = default;
// This compares the pointed-to streams, not the pointers.
bool operator==(const StreamBox& a, const StreamBox& b) { return *a.p_ == *b.p_; }

PDFObject::PDFObject(PDFStream s) : v_(StreamBox(std::move(s))) {}

// Children of a value for the shared walks: an array's elements and the
// entries of a dictionary or of a stream's attributes.
struct PDFObject::Tree {
  static Array* array(PDFObject& o) noexcept { return std::get_if<Array>(&o.v_); }
  static Dict* dict(PDFObject& o) noexcept {
    if (auto* d = std::get_if<Dict>(&o.v_)) return d;
    // A stream exposes its attribute dictionary as its children. A moved-from box has none.
    if (auto* s = std::get_if<StreamBox>(&o.v_); s && !s->moved_from()) return &s->get().attrs;
    return nullptr;
  }
  // Gives d the node without its children: an empty container, a stream carrying everything but
  // attrs, or a full copy of a leaf. The walk then fills in the children.
  static void copy_shell(const PDFObject& s, PDFObject& d) {
    if (std::holds_alternative<Array>(s.v_)) {
      d.v_.emplace<Array>();
    } else if (std::holds_alternative<Dict>(s.v_)) {
      d.v_.emplace<Dict>();
    } else if (auto* st = std::get_if<StreamBox>(&s.v_); st && !st->moved_from()) {
      d.v_.emplace<StreamBox>(st->get().copy_without_attrs());
    } else {
      d.v_ = s.v_;
    }
  }
  // Containers match on kind alone, because the walk compares their contents. Two moved-from
  // streams count as equal, while one alone does not.
  static bool same_shell(const PDFObject& a, const PDFObject& b) noexcept {
    if (a.v_.index() != b.v_.index()) return false;
    if (std::holds_alternative<Array>(a.v_) || std::holds_alternative<Dict>(a.v_)) return true;
    if (auto* as = std::get_if<StreamBox>(&a.v_)) {
      const auto& bs = std::get<StreamBox>(b.v_);
      if (as->moved_from() || bs.moved_from()) return as->moved_from() && bs.moved_from();
      return as->get().equal_except_attrs(bs.get());
    }
    return a.v_ == b.v_;
  }
};

PDFObject::PDFObject(const PDFObject& o) { tree_walk::deep_copy<Tree>(o, *this); }

PDFObject& PDFObject::operator=(const PDFObject& o) {
  if (this != &o) {
    // The copy is taken first, so o, which may be nested inside this object, is read before the
    // move releases the old payload.
    PDFObject tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

void PDFObject::release_nested() noexcept { tree_walk::release_nested<Tree>(*this); }

bool operator==(const PDFObject& a, const PDFObject& b) { return tree_walk::deep_equal<PDFObject::Tree>(a, b); }

bool PDFObject::as_bool() const {
  if (auto* p = std::get_if<bool>(&v_)) return *p;
  // type_fail always throws, so control never falls off the end.
  type_fail("bool", *this);
}
std::int64_t PDFObject::as_int() const {
  if (auto* p = std::get_if<std::int64_t>(&v_)) return *p;
  type_fail("int", *this);
}
double PDFObject::as_num() const {
  // An Int widens to double; for example, 3 gives 3.0.
  if (auto* p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
  if (auto* p = std::get_if<double>(&v_)) return *p;
  type_fail("number", *this);
}
const std::string& PDFObject::as_name() const {
  if (auto* p = std::get_if<NameT>(&v_)) return p->text;
  type_fail("name", *this);
}
const Bytes& PDFObject::as_string() const {
  if (auto* p = std::get_if<StringT>(&v_)) return p->bytes;
  type_fail("string", *this);
}
const Array& PDFObject::as_array() const {
  if (auto* p = std::get_if<Array>(&v_)) return *p;
  type_fail("array", *this);
}
Array& PDFObject::as_array() {
  if (auto* p = std::get_if<Array>(&v_)) return *p;
  type_fail("array", *this);
}
const Dict& PDFObject::as_dict() const {
  if (auto* p = std::get_if<Dict>(&v_)) return *p;
  type_fail("dict", *this);
}
Dict& PDFObject::as_dict() {
  if (auto* p = std::get_if<Dict>(&v_)) return *p;
  type_fail("dict", *this);
}
const PDFStream& PDFObject::as_stream() const {
  if (auto* p = std::get_if<StreamBox>(&v_)) return p->get();
  type_fail("stream", *this);
}
PDFStream& PDFObject::as_stream() {
  if (auto* p = std::get_if<StreamBox>(&v_)) return p->get();
  type_fail("stream", *this);
}
const PDFObjRef& PDFObject::as_ref() const {
  if (auto* p = std::get_if<PDFObjRef>(&v_)) return *p;
  type_fail("ref", *this);
}
const PDFStream* PDFObject::if_stream() const noexcept {
  auto* p = std::get_if<StreamBox>(&v_);
  return p ? &p->get() : nullptr;
}

PDFStream::PDFStream(Dict a, Bytes raw) : attrs(std::move(a)), rawdata_(SharedBytes::from_string(std::move(raw))) {}
PDFStream::PDFStream(Dict a, SharedBytes raw) : attrs(std::move(a)), rawdata_(std::move(raw)) {}

const PDFObject* PDFStream::get(std::string_view key) const {
  auto it = attrs.find(key);
  return it == attrs.end() ? nullptr : &it->second;
}
const PDFObject* PDFStream::get_any(std::span<const std::string_view> keys) const {
  // Keys are tried in the order given, and the first one present wins, even when later keys are
  // present too.
  for (auto k : keys)
    if (auto* o = get(k)) return o;
  return nullptr;
}
const PDFObject* PDFStream::get_any(std::initializer_list<std::string_view> keys) const {
  return get_any(std::span<const std::string_view>(keys.begin(), keys.size()));
}
std::string_view PDFStream::get_data() const noexcept {
  // Once set_data has stored decoded bytes, they take the place of the raw ones.
  if (data_) return *data_;
  return rawdata_.view();
}
void PDFStream::set_rawdata_decrypted(Bytes decrypted) {
  rawdata_ = SharedBytes::from_string(std::move(decrypted));
  rawdata_decrypted_ = true;
  // Decoded data came from the old raw bytes, so it is dropped here.
  data_.reset();
}
// Used by copy_shell; the tree walk copies the attributes itself.
PDFStream PDFStream::copy_without_attrs() const {
  PDFStream s;
  s.rawdata_ = rawdata_;  // shared, never copied
  s.rawdata_decrypted_ = rawdata_decrypted_;
  s.data_ = data_;
  s.objid_ = objid_;
  s.genno_ = genno_;
  return s;
}
bool PDFStream::equal_except_attrs(const PDFStream& o) const noexcept {
  return rawdata_ == o.rawdata_ && rawdata_decrypted_ == o.rawdata_decrypted_ && data_ == o.data_ &&
         objid_ == o.objid_ && genno_ == o.genno_;
}
bool operator==(const PDFStream& a, const PDFStream& b) {
  // Full equality adds the attribute dictionaries, compared entry by entry as PDFObject values.
  return a.equal_except_attrs(b) && a.attrs == b.attrs;
}

namespace {

// Mixes `v` into `h` (the xxHash of the pair, seeded per process).
void mix(std::uint64_t& h, const void* data, std::size_t len) {
  const std::uint64_t part = seeded_hash(data, len);
  const std::uint64_t pair[2] = {h, part};
  // Hashing the pair (running value, part) makes the result depend on order: mixing A then B
  // differs from mixing B then A.
  h = seeded_hash(pair, sizeof pair);
}

std::uint64_t fingerprint_walk(const PDFObject* root, const Dict* root_dict) {
  constexpr std::size_t kMaxNodes = std::size_t{1} << 16;
  // This counter is shared by every call and thread, and each oversized value takes the next
  // number.
  static std::atomic<std::uint64_t> unique{0};
  std::uint64_t h = 0;
  std::size_t nodes = 0;
  std::vector<const PDFObject*> work;
  // The entry count and the keys are hashed now, while the values join the work list, so all keys
  // of a dictionary go in before any of its values.
  auto add_dict = [&](const Dict& d) {
    const std::uint64_t n = d.size();
    mix(h, &n, sizeof n);
    // Pushed in reverse so that values come off the list in key order.
    for (auto it = d.end(); it != d.begin();) {
      --it;
      work.push_back(&it->second);
    }
    for (const auto& [k, v] : d) mix(h, k.data(), k.size());
  };
  if (root_dict) {
    add_dict(*root_dict);
  } else {
    work.push_back(root);
  }
  while (!work.empty()) {
    if (++nodes > kMaxNodes) {
      // Setting the top bit on a fresh counter value gives each oversized value a different final
      // input.
      const std::uint64_t u = unique.fetch_add(1) | (std::uint64_t{1} << 63);
      mix(h, &u, sizeof u);
      return h;
    }
    const PDFObject* o = work.back();
    work.pop_back();
    const auto kind = static_cast<std::uint8_t>(o->kind());
    // The kind byte goes in first, so Int 1 and Real 1.0, or the name and the string "a", hash
    // from different inputs.
    mix(h, &kind, 1);
    const PDFObject::Value& v = o->value();
    if (auto* b = std::get_if<bool>(&v)) {
      const std::uint8_t x = *b;
      mix(h, &x, 1);
    } else if (auto* i = std::get_if<std::int64_t>(&v)) {
      mix(h, i, sizeof *i);
    } else if (auto* r = std::get_if<double>(&v)) {
      mix(h, r, sizeof *r);
    } else if (auto* n = std::get_if<NameT>(&v)) {
      mix(h, n->text.data(), n->text.size());
    } else if (auto* s = std::get_if<StringT>(&v)) {
      mix(h, s->bytes.data(), s->bytes.size());
    } else if (auto* a = std::get_if<Array>(&v)) {
      const std::uint64_t n = a->size();
      mix(h, &n, sizeof n);
      // Elements are pushed last to first, so the first element comes off next and array order is
      // kept.
      for (auto it = a->rbegin(); it != a->rend(); ++it) work.push_back(&*it);
    } else if (auto* d = std::get_if<Dict>(&v)) {
      add_dict(*d);
    } else if (auto* st = std::get_if<StreamBox>(&v)) {
      // A stream hashes its raw bytes, not its decoded data, before its attributes.
      const std::string_view raw = st->get().get_rawdata();
      mix(h, raw.data(), raw.size());
      add_dict(st->get().attrs);
    } else if (auto* ref = std::get_if<PDFObjRef>(&v)) {
      // The object number and the generation are hashed together as one eight-byte block.
      const std::uint32_t x[2] = {ref->objid, ref->genno};
      mix(h, x, sizeof x);
    }
  }
  return h;
}

}  // namespace

std::uint64_t fingerprint(const PDFObject& obj) { return fingerprint_walk(&obj, nullptr); }
// The root dictionary gets no kind byte of its own, so this differs from the fingerprint of the
// same dictionary wrapped in a PDFObject.
std::uint64_t fingerprint(const Dict& dict) { return fingerprint_walk(nullptr, &dict); }

}  // namespace vantrel::model
