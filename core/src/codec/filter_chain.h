// The chain of stream filters: the one place where a stream's "Filter" and
// "DecodeParms" entries are decoded, for every caller, and where filter names
// are told apart. Both entries, their elements and the parameters the
// decoders read are taken through the reading rule of model/resolver.h: a
// value given by reference reads as the value in place would. It reads a
// chain in one of two ways:
// - The complete chain (decode_data_limited, decode_stream_data_limited):
//   the filters it knows in order (names in any letter case, with their
//   abbreviations), PNG and TIFF predictors, stopping in front of the
//   filters whose data are written out as they stand (DCT, JPX, JBIG2).
//   CCITT fax data are decoded when they are Group 4 (K < 0) and otherwise
//   left as they are. Damaged data fail, and so does a chain that cannot be
//   read (a reference in it that does not resolve). The image writer reads
//   images, palettes and JBIG2 globals through it; the document reads page
//   and form content, font programs and ToUnicode maps through it when the
//   chain is more than FlateDecode alone (and falls back to the recovering
//   reading when it fails).
// - The recovering reading (decode_flate_recovering): FlateDecode alone,
//   named exactly or Fl, keeping what precedes damage, and a PNG or TIFF
//   predictor undone leniently; every other filter is handed on as stored. The document
//   decodes every other stream through it (decryption is the document's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"
#include "model/resolver.h"

namespace vantrel::codec {

// One filter of a stream and the parameters paired with it.
struct FilterEntry {
  std::string name;
  std::optional<model::Dict> params;
};
using FilterList = std::vector<FilterEntry>;

// "Filter" and "DecodeParms", paired by position; a single parameter entry
// serves every filter. Filter elements that are not names are left out but
// still count for the pairing. References are followed through `resolver`
// (the entries, their elements and the parameters the decoders read; a
// JBIG2Globals entry stays as stored); any of these references that does
// not resolve, or any reference without a resolver, makes the chain
// unreadable: PdfError::decode "unreadable filter chain". The references
// one call follows are bounded by limits::kMaxResolvedNodes (past it they
// read as unresolved).
FilterList get_filters(const model::PDFStream& stream, const model::ValueResolver* resolver = nullptr);

bool is_dct_decode(std::string_view name);
bool is_jpx_decode(std::string_view name);
bool is_jbig2_decode(std::string_view name);
bool is_ccitt_fax_decode(std::string_view name);
// Whether CCITTFaxDecode parameters select Group 4 coding (an integer K < 0).
bool decodes_ccitt_g4(const model::Dict& params);

// Decodes the stream's stored bytes (already decrypted) through `filters`.
// With a limit, a step whose output exceeds it fails with
// PdfError::decode("decoded data exceeds expected size (n > limit)"); the
// limit is lowered to limits::kMaxDecodedStream when above it. Without one,
// every step's output is cut at limits::kMaxDecodedStream. Damaged Flate
// data, a PNG row type above 4 and CCITT Columns below 1 or above
// limits::kMaxCcittWidth fail too (PdfError::decode). Group 4 output is cut
// at the limit (or the cap) and at "Rows" instead of failing.
std::string decode_stream_data_limited(const model::PDFStream& stream, const FilterList& filters,
                                       std::optional<std::size_t> limit);
// The same over bytes given apart from their stream (already decrypted).
std::string decode_data_limited(std::string data, const FilterList& filters, std::optional<std::size_t> limit);

// Whether a "Predictor" parameter selects a predictor step (2, or 10 and up).
bool selects_predictor(const model::Dict& params);

// The recovering reading of a stream's bytes (already decrypted), given its
// "Filter" and "DecodeParms" entries as recovering_entries reads them (null
// when absent). The data are inflated only when the filter is the name
// FlateDecode (or its abbreviation Fl), or an array of that one name; damaged
// data give what precedes the damage, the output is cut at
// limits::kMaxDecodedStream. Then, whatever the filter was, the parameters (a
// dictionary, or the first element of an array when it is one) undo a PNG
// predictor when "Predictor" is 10 or more, and the TIFF predictor when it is
// 2 over 8-bit samples; their integers read as unsigned sizes (a negative one
// counts as very large); PNG rows of an unknown type are kept as they are.
// Never fails.
// With `max_bytes`, the first that many bytes of that output, decoded no
// further than they need (through a predictor's whole rows).
std::string decode_flate_recovering(std::string data, const model::PDFObject* filter,
                                    const model::PDFObject* parms, std::size_t max_bytes = SIZE_MAX);
// Whether a "Filter" entry (references followed) is FlateDecode alone, as
// the recovering reading names it: the name exactly or Fl, or an array of
// one of them alone.
bool is_flate_alone(const model::PDFObject& filter);

// The stream's "Filter" and "DecodeParms" as the recovering reading takes
// them, read through `resolver`: the filter as the name FlateDecode when it
// is FlateDecode (or Fl) alone, else as a null object (any other value, or one that
// does not resolve); the parameters as a dictionary of the predictor's
// entries (Predictor, Columns, Colors, BitsPerComponent) when the entry, or
// its first element, is a dictionary. Absent entries stay absent.
struct RecoveringEntries {
  std::optional<model::PDFObject> filter;
  std::optional<model::PDFObject> parms;
};
RecoveringEntries recovering_entries(const model::PDFStream& stream, const model::ValueResolver* resolver);

}  // namespace vantrel::codec
