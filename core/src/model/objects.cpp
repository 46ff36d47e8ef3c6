#include "model/objects.h"

#include "error/error.h"

namespace vantrel::model {

namespace {
[[noreturn]] void type_fail(const char* expected, const PDFObject& o) {
  throw PdfError::type_error(expected, o.type_name());
}
}  // namespace

const char* kind_word(ObjKind k) noexcept {
  static const char* const words[] = {"null", "bool",  "int",  "real",   "name",
                                      "string", "array", "dict", "stream", "ref"};
  return words[static_cast<unsigned>(k)];
}

StreamBox::StreamBox(PDFStream s) : p_(std::make_unique<PDFStream>(std::move(s))) {}
StreamBox::StreamBox(const StreamBox& o) : p_(std::make_unique<PDFStream>(*o.p_)) {}
StreamBox& StreamBox::operator=(const StreamBox& o) {
  if (this != &o) p_ = std::make_unique<PDFStream>(*o.p_);
  return *this;
}
StreamBox::~StreamBox() = default;
bool operator==(const StreamBox& a, const StreamBox& b) { return *a.p_ == *b.p_; }

PDFObject::PDFObject(PDFStream s) : v_(StreamBox(std::move(s))) {}

bool PDFObject::as_bool() const {
  if (auto* p = std::get_if<bool>(&v_)) return *p;
  type_fail("bool", *this);
}
std::int64_t PDFObject::as_int() const {
  if (auto* p = std::get_if<std::int64_t>(&v_)) return *p;
  type_fail("int", *this);
}
double PDFObject::as_num() const {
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
  for (auto k : keys)
    if (auto* o = get(k)) return o;
  return nullptr;
}
const PDFObject* PDFStream::get_any(std::initializer_list<std::string_view> keys) const {
  return get_any(std::span<const std::string_view>(keys.begin(), keys.size()));
}
std::string_view PDFStream::get_data() const noexcept {
  if (data_) return *data_;
  return rawdata_.view();
}
void PDFStream::set_rawdata_decrypted(Bytes decrypted) {
  rawdata_ = SharedBytes::from_string(std::move(decrypted));
  rawdata_decrypted_ = true;
  data_.reset();
}
bool operator==(const PDFStream& a, const PDFStream& b) {
  return a.attrs == b.attrs && a.rawdata_ == b.rawdata_ && a.rawdata_decrypted_ == b.rawdata_decrypted_ &&
         a.data_ == b.data_ && a.objid_ == b.objid_ && a.genno_ == b.genno_;
}

}  // namespace vantrel::model
