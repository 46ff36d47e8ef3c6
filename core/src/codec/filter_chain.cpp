#include "codec/filter_chain.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "codec/ascii85.h"
#include "codec/ccitt_fax.h"
#include "codec/flate.h"
#include "codec/lzw.h"
#include "codec/predictor.h"
#include "codec/runlength.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::codec {
namespace {

using utils::chars::equals_ignoring_case;

bool is_name(std::string_view name, std::string_view full, std::string_view abbr) {
  return equals_ignoring_case(name, full) || (!abbr.empty() && equals_ignoring_case(name, abbr));
}

enum class Step { Flate, Lzw, Ascii85, AsciiHex, RunLength, CcittFax, EndOfChain, Unchanged };

Step step_of(std::string_view name) {
  if (is_name(name, "FlateDecode", "Fl")) return Step::Flate;
  if (is_name(name, "LZWDecode", "LZW")) return Step::Lzw;
  if (is_name(name, "ASCII85Decode", "A85")) return Step::Ascii85;
  if (is_name(name, "ASCIIHexDecode", "AHx")) return Step::AsciiHex;
  if (is_name(name, "RunLengthDecode", "RL")) return Step::RunLength;
  if (is_ccitt_fax_decode(name)) return Step::CcittFax;
  if (is_dct_decode(name) || is_jpx_decode(name) || is_jbig2_decode(name)) return Step::EndOfChain;
  return Step::Unchanged;
}

std::optional<std::int64_t> int_param(const model::Dict& d, std::string_view key) {
  auto it = d.find(key);
  if (it == d.end() || !it->second.is_int()) return std::nullopt;
  return it->second.as_int();
}

bool bool_param(const model::Dict& d, std::string_view key) {
  auto it = d.find(key);
  return it != d.end() && it->second.is_bool() && it->second.as_bool();
}

// Group 4 data to packed rows. Lines past `max_output` bytes, or past
// "Rows" when it is given, are dropped rather than refused: coders often
// leave data after the last row, and the image shows only its height.
std::string ccitt_g4_decode(std::string_view data, const model::Dict& params, std::size_t max_output) {
  const std::int64_t columns = int_param(params, "Columns").value_or(1728);
  if (columns < 1 || static_cast<std::uint64_t>(columns) > limits::kMaxCcittWidth) {
    throw PdfError::decode("invalid CCITTFaxDecode Columns: " + std::to_string(columns));
  }
  const std::int64_t rows = int_param(params, "Rows").value_or(0);
  const std::uint64_t rowbytes = (static_cast<std::uint64_t>(columns) + 7) / 8;
  if (rows > 0 && static_cast<std::uint64_t>(rows) <= max_output / rowbytes) {
    max_output = static_cast<std::size_t>(static_cast<std::uint64_t>(rows) * rowbytes);
  }
  // BlackIs1 false (the default) means 0 bits are black, so the decoder's
  // set bits are the white pixels; true sets the black ones.
  CCITTFaxDecoder decoder(static_cast<std::size_t>(columns), bool_param(params, "EncodedByteAlign"),
                          bool_param(params, "BlackIs1"), max_output);
  decoder.feedbytes(data);
  return decoder.close();
}

// A file's integer as the unsigned size the predictors take (negatives wrap).
std::uint64_t as_size(std::int64_t v) { return static_cast<std::uint64_t>(v); }

void apply_predictor_step(std::string& data, const model::Dict& params, std::optional<std::size_t> limit) {
  const auto predictor = int_param(params, "Predictor");
  if (!predictor) return;
  const std::int64_t colors = int_param(params, "Colors").value_or(1);
  const std::int64_t columns = int_param(params, "Columns").value_or(1);
  const std::int64_t bpc = int_param(params, "BitsPerComponent").value_or(8);
  if (*predictor == 2) {
    if (bpc == 8) data = apply_tiff_predictor(as_size(colors), as_size(columns), data);
    enforce_max_len(data.size(), limit);
  } else if (*predictor >= 10) {
    // The output never exceeds the input it undoes, so without a limit
    // nothing can grow here.
    data = apply_png_predictor(data, as_size(columns), as_size(colors), as_size(bpc), PredictorMode::Strict,
                               limit.value_or(std::numeric_limits<std::size_t>::max()));
  }
}

}  // namespace

bool is_dct_decode(std::string_view name) { return is_name(name, "DCTDecode", "DCT"); }
bool is_jpx_decode(std::string_view name) { return is_name(name, "JPXDecode", "JPX"); }
bool is_jbig2_decode(std::string_view name) { return is_name(name, "JBIG2Decode", ""); }
bool is_ccitt_fax_decode(std::string_view name) { return is_name(name, "CCITTFaxDecode", "CCF"); }

bool decodes_ccitt_g4(const model::Dict& params) {
  const auto k = int_param(params, "K");
  return k && *k < 0;
}

bool selects_predictor(const model::Dict& params) {
  const auto p = int_param(params, "Predictor");
  return p && (*p == 2 || *p >= 10);
}

namespace {

// The parameters the decoders of the chain read (besides JBIG2Globals, which
// the image writer reads through the rule itself).
constexpr std::string_view kParamKeys[] = {"Predictor", "Colors",           "Columns",   "BitsPerComponent",
                                           "EarlyChange", "K",             "Rows",      "EncodedByteAlign",
                                           "BlackIs1"};

// Reads the entries of one chain through the rule, counting the references
// it follows; a reference that does not resolve marks the chain unreadable.
class ChainReader {
 public:
  explicit ChainReader(const model::ValueResolver* resolver) : resolver_(resolver) {}

  model::ReadValue read(const model::PDFObject& value) {
    if (!value.is_ref()) return model::ReadValue(&value);
    model::ReadValue v;
    if (budget_ > 0) {
      --budget_;
      v = model::read_value(value, resolver_);
    }
    if (!v) unreadable_ = true;
    return v;
  }

  // A parameter dictionary with the entries the decoders read made direct.
  // One given in place is copied whole, as it stands besides those; one
  // given by reference keeps only those entries, so that many references to
  // one large dictionary cost no more than the entries read.
  model::Dict params(const model::Dict& d, bool by_reference) {
    model::Dict out;
    if (!by_reference) out = d;
    for (std::string_view key : kParamKeys) {
      auto it = d.find(key);
      if (it == d.end()) continue;
      if (!by_reference && !it->second.is_ref()) continue;
      // One that does not resolve makes the chain unreadable.
      if (model::ReadValue v = read(it->second)) out.insert_or_assign(std::string(key), *v);
    }
    if (by_reference) {
      if (auto it = d.find("JBIG2Globals"); it != d.end()) out.insert_or_assign("JBIG2Globals", it->second);
    }
    return out;
  }

  bool unreadable() const { return unreadable_; }

 private:
  const model::ValueResolver* resolver_;
  std::size_t budget_ = limits::kMaxResolvedNodes;
  bool unreadable_ = false;
};

}  // namespace

FilterList get_filters(const model::PDFStream& stream, const model::ValueResolver* resolver) {
  ChainReader reader(resolver);
  // Each element with the value that holds it alive when it came through a
  // reference.
  std::vector<model::ReadValue> names;
  model::ReadValue filter;
  if (const model::PDFObject* f = stream.get("Filter")) {
    filter = reader.read(*f);
    if (filter.name()) {
      names.push_back(filter);
    } else if (const model::Array* arr = filter.array()) {
      for (const auto& e : *arr) names.push_back(reader.read(e));
    }
  }
  if (reader.unreadable()) throw PdfError::decode("unreadable filter chain");
  if (names.empty()) return {};

  std::vector<std::optional<model::Dict>> parms;
  if (const model::PDFObject* p = stream.get("DecodeParms")) {
    const model::ReadValue v = reader.read(*p);
    if (const model::Dict* d = v.dict()) {
      parms.push_back(reader.params(*d, p->is_ref()));
    } else if (const model::Array* arr = v.array()) {
      for (const auto& e : *arr) {
        const model::ReadValue ev = reader.read(e);
        if (const model::Dict* d = ev.dict()) {
          parms.push_back(reader.params(*d, p->is_ref() || e.is_ref()));
        } else {
          parms.emplace_back();
        }
      }
    }
  }
  if (reader.unreadable()) throw PdfError::decode("unreadable filter chain");

  FilterList out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string* name = names[i].name();
    if (!name) continue;
    const std::optional<model::Dict>* d = nullptr;
    if (parms.size() == 1 && names.size() > 1) {
      d = &parms[0];
    } else if (i < parms.size()) {
      d = &parms[i];
    }
    FilterEntry e;
    // A name longer than any filter's names none the chain knows; kept whole
    // it would be copied once for every reference to it.
    e.name = names[i].holder() ? name->substr(0, limits::kMaxFilterNameBytes) : *name;
    if (d && *d) e.params = **d;
    out.push_back(std::move(e));
  }
  return out;
}

std::string decode_stream_data_limited(const model::PDFStream& stream, const FilterList& filters,
                                       std::optional<std::size_t> limit) {
  return decode_data_limited(std::string(stream.get_rawdata()), filters, limit);
}

std::string decode_data_limited(std::string data, const FilterList& filters, std::optional<std::size_t> limit) {
  if (limit && *limit > limits::kMaxDecodedStream) limit = limits::kMaxDecodedStream;
  // Decoders stop one byte past a given limit, so that going over it is seen
  // without building the rest; without a limit they cut at the stream cap.
  const std::size_t cap = limit ? *limit + 1 : limits::kMaxDecodedStream;

  for (const FilterEntry& f : filters) {
    switch (step_of(f.name)) {
      case Step::EndOfChain:
        return data;
      case Step::Flate:
        data = flate_decode_limited(data, limit);
        break;
      case Step::Lzw: {
        std::int32_t early = 1;
        if (f.params) {
          if (auto v = int_param(*f.params, "EarlyChange")) early = *v == 0 ? 0 : 1;
        }
        data = lzw::lzwdecode_with_earlychange(data, early, cap);
        enforce_max_len(data.size(), limit);
        break;
      }
      case Step::Ascii85:
        data = ascii85::ascii85decode(data, cap);
        enforce_max_len(data.size(), limit);
        break;
      case Step::AsciiHex:
        data = ascii85::asciihexdecode(data, cap);
        enforce_max_len(data.size(), limit);
        break;
      case Step::RunLength:
        data = runlength::rldecode(data, cap);
        enforce_max_len(data.size(), limit);
        break;
      case Step::CcittFax:
        // Group 3 (K >= 0, the default) has no decoder here: its code is
        // left as it is, and the image writer writes it as such.
        if (f.params && decodes_ccitt_g4(*f.params)) {
          data = ccitt_g4_decode(data, *f.params, limit.value_or(limits::kMaxDecodedStream));
        }
        break;
      case Step::Unchanged:
        break;
    }
    if (f.params) apply_predictor_step(data, *f.params, limit);
  }
  return data;
}

namespace {

// FlateDecode as the recovering reading names it: exactly, or by the
// abbreviation that inline images use and some writers put on any stream.
bool is_flate_name(const std::string* name) { return name && (*name == "FlateDecode" || *name == "Fl"); }

}  // namespace

bool is_flate_alone(const model::PDFObject& filter) {
  if (const std::string* n = filter.if_name()) return is_flate_name(n);
  if (const model::Array* a = filter.if_array()) return a->size() == 1 && is_flate_name((*a)[0].if_name());
  return false;
}

RecoveringEntries recovering_entries(const model::PDFStream& stream, const model::ValueResolver* resolver) {
  RecoveringEntries out;
  if (const model::PDFObject* f = stream.get("Filter")) {
    const model::ReadValue v = model::read_value(*f, resolver);
    bool flate = false;
    if (const std::string* n = v.name()) {
      flate = is_flate_name(n);
    } else if (const model::Array* a = v.array(); a && a->size() == 1) {
      const model::ReadValue first = model::read_element(*a, 0, resolver);
      flate = is_flate_name(first.name());
    }
    out.filter = flate ? model::PDFObject::name("FlateDecode") : model::PDFObject();
  }
  if (const model::PDFObject* p = stream.get("DecodeParms")) {
    const model::ReadValue v = model::read_value(*p, resolver);
    model::ReadValue first;
    if (const model::Array* a = v.array(); a && !a->empty()) {
      first = model::read_element(*a, 0, resolver);
    }
    const model::Dict* d = v.dict() ? v.dict() : first.dict();
    model::Dict parms;
    if (d) {
      for (std::string_view key : {"Predictor", "Columns", "Colors", "BitsPerComponent"}) {
        if (model::ReadValue e = model::read_entry(*d, key, resolver)) parms.insert_or_assign(std::string(key), *e);
      }
    }
    // Anything but a dictionary reads as no parameters, as a null does.
    out.parms = d ? model::PDFObject(std::move(parms)) : model::PDFObject();
  }
  return out;
}

namespace {

// An integer parameter as an unsigned size: negative values wrap, so they
// read as very large ones.
std::uint64_t uint_param(const model::Dict& parms, std::string_view key, std::uint64_t dflt) {
  auto it = parms.find(key);
  if (it == parms.end() || !it->second.is_int()) return dflt;
  return static_cast<std::uint64_t>(it->second.as_int());
}

}  // namespace

std::string decode_flate_recovering(std::string data, const model::PDFObject* filter,
                                    const model::PDFObject* parms_obj, std::size_t max_bytes) {
  // The predictor's parameters, when they select one: PNG (10 and up), or
  // TIFF (2) over 8-bit samples, the one kind the TIFF step undoes.
  const model::Dict* parms = nullptr;
  bool tiff = false;
  if (parms_obj) {
    parms = parms_obj->if_dict();
    if (const model::Array* a = parms_obj->if_array(); a && !a->empty()) parms = (*a)[0].if_dict();
    if (parms) {
      auto pred = parms->find("Predictor");
      const std::uint64_t p = pred == parms->end() || !pred->second.is_int()
                                  ? 0
                                  : static_cast<std::uint64_t>(pred->second.as_int());
      tiff = p == 2 && uint_param(*parms, "BitsPerComponent", 8) == 8;
      if (p < 10 && !tiff) parms = nullptr;
    }
  }
  const std::uint64_t columns = parms ? uint_param(*parms, "Columns", 1) : 0;
  const std::uint64_t colors = parms ? uint_param(*parms, "Colors", 1) : 0;
  const std::uint64_t bpc = parms ? uint_param(*parms, "BitsPerComponent", 8) : 0;

  // Only as much is decoded as the first `max_bytes` need: the rest of the
  // data cannot change them (the TIFF step keeps the length).
  std::size_t input_cap = limits::kMaxDecodedStream;
  if (max_bytes < input_cap) {
    const std::uint64_t need =
        parms && !tiff ? png_predictor_input_for(max_bytes, columns, colors, bpc) : max_bytes;
    input_cap = static_cast<std::size_t>(std::min<std::uint64_t>(need, input_cap));
  }
  if (filter && is_flate_alone(*filter)) {
    // Damaged data give what precedes the damage.
    data = inflate_zlib(data, input_cap, FlateDamage::Recover).value_or(std::string());
  } else if (data.size() > input_cap && max_bytes != SIZE_MAX) {
    data.resize(input_cap);
  }
  if (tiff) {
    data = apply_tiff_predictor(colors, columns, data);
  } else if (parms) {
    data = apply_png_predictor(data, columns, colors, bpc, PredictorMode::Lenient, limits::kMaxDecodedStream);
  }
  if (data.size() > max_bytes) data.resize(max_bytes);
  return data;
}

}  // namespace vantrel::codec
