// The document's stream decoding: decryption here, then the filter chain of
// codec/filter_chain.h with the stream's entries read through the document.
// Streams are read the recovering way (FlateDecode alone); page and form
// content, font programs and ToUnicode maps through their complete chain.
#include "document/document.h"

#include <cstdint>

#include "codec/filter_chain.h"
#include "document/security/security_handler.h"
#include "error/error.h"
#include "model/hash.h"
#include "model/resolver.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

model::Bytes PDFDocument::decode_stream(const model::PDFStream& stream) const {
  return decode_stream_with_objid(stream, stream.objid().value_or(0),
                                  static_cast<std::uint16_t>(stream.genno().value_or(0)));
}

model::Bytes PDFDocument::decrypted_data(const model::PDFStream& stream, std::uint32_t objid,
                                         std::uint16_t genno) const {
  // Cross-reference streams are stored unencrypted, however they were
  // fetched; their own entries are direct.
  const PDFObject* type = model::entry_as_written(stream.attrs, "Type");
  const bool xref = type != nullptr && type->if_name() != nullptr && *type->if_name() == "XRef";
  if (!stream.rawdata_decrypted() && security_handler_ && !xref)
    return security_handler_->decrypt_stream(objid, genno, stream.get_rawdata(), stream.attrs, this);
  return model::Bytes(stream.get_rawdata());
}

std::size_t PDFDocument::StreamKeyHash::operator()(const StreamKey& k) const noexcept {
  const std::uint64_t v[4] = {k.raw, k.size, k.attrs, k.objgen};
  return static_cast<std::size_t>(model::seeded_hash(v, sizeof v));
}

PDFDocument::StreamKey PDFDocument::stream_key(const model::PDFStream& stream) const {
  StreamKey key;
  const std::string_view raw = stream.get_rawdata();
  const std::string_view file = data_.as_slice();
  // Compared as addresses: raw data outside the file may sit anywhere.
  const auto at = reinterpret_cast<std::uintptr_t>(raw.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(file.data());
  if (!raw.empty() && at >= begin && at - begin <= file.size() && raw.size() <= file.size() - (at - begin)) {
    // The file never changes while the document lives: one place, one stream.
    key.raw = at;
    key.size = raw.size();
  } else {
    key.raw = model::seeded_hash(raw.data(), raw.size());
    key.size = raw.size() | (std::uint64_t{1} << 63);
  }
  key.attrs = model::fingerprint(stream.attrs);
  if (!stream.rawdata_decrypted() && security_handler_) {
    // Decryption depends on the number and generation (decode_stream).
    key.objgen = (std::uint64_t{stream.objid().value_or(0)} << 32 | (stream.genno().value_or(0) & 0xFFFFu)) + 1;
  }
  return key;
}

model::Bytes PDFDocument::decode_stream_with_objid(const model::PDFStream& stream, std::uint32_t objid,
                                                   std::uint16_t genno) const {
  return apply_filters(decrypted_data(stream, objid, genno), stream);
}

model::Bytes PDFDocument::decode_content_stream(const model::PDFStream& stream, std::size_t max_bytes) const {
  const codec::RecoveringEntries entries = codec::recovering_entries(stream, this);
  if (!entries.filter || codec::is_flate_alone(*entries.filter)) return decode_stream_prefix(stream, max_bytes);
  // Content written through a chain (ASCII85 then Flate is a common default
  // of PDF writers) would otherwise reach the interpreter still encoded and
  // the page would come out empty; font programs and ToUnicode maps so
  // written would lose their encodings and text.
  const std::uint32_t objid = stream.objid().value_or(0);
  const auto genno = static_cast<std::uint16_t>(stream.genno().value_or(0));
  try {
    model::Bytes out =
        codec::decode_data_limited(decrypted_data(stream, objid, genno), codec::get_filters(stream, this), std::nullopt);
    if (out.size() > max_bytes) out.resize(max_bytes);
    return out;
  } catch (const PdfError&) {
    return decode_stream_prefix(stream, max_bytes);
  }
}

model::Bytes PDFDocument::decode_stream_prefix(const model::PDFStream& stream, std::size_t max_bytes) const {
  const std::uint32_t objid = stream.objid().value_or(0);
  const auto genno = static_cast<std::uint16_t>(stream.genno().value_or(0));
  return apply_filters(decrypted_data(stream, objid, genno), stream, max_bytes);
}

model::Bytes PDFDocument::apply_filters(model::Bytes data, const model::PDFStream& stream,
                                        std::size_t max_bytes) const {
  const codec::RecoveringEntries entries = codec::recovering_entries(stream, this);
  return codec::decode_flate_recovering(std::move(data), entries.filter ? &*entries.filter : nullptr,
                                        entries.parms ? &*entries.parms : nullptr, max_bytes);
}

}  // namespace vantrel::document
