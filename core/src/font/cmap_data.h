// Predefined CMaps and CID-to-Unicode tables, read at run time from
// gzip-compressed JSON data files ("<name>.json.gz", the Unicode tables as
// "to-unicode-<collection>.json.gz"; layout in cmap_json.h).
//
// Names come from callers and, through them, from PDF files: a lookup never
// leaves the directories it is given. A name that is absolute, has a ".."
// component or holds a NUL byte is not looked up at all, and a file found is
// taken only when its canonical path (symbolic links resolved) lies inside
// the canonical directory.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "font/cmap.h"
#include "font/cmap_json.h"

namespace vantrel::font {

// The canonical path of `file_name` in the first directory of `dirs` that
// holds it inside itself; nothing when none does. A directory that cannot be
// canonicalised (the empty path, say) is passed over.
std::optional<std::filesystem::path> find_cmap_json_path(std::span<const std::filesystem::path> dirs,
                                                         std::string_view file_name);

// The decompressed bytes of the first gzip member of the file at `path`;
// later members and trailing bytes are not read. Throws PdfError
// InvalidArgument with the whole message as text(): "failed to open <path>:
// <reason>" or "failed to parse <path>: <reason>" (also past
// limits::kMaxCMapDataBytes decompressed bytes).
struct CMapDataText {
  std::string bytes;  // the text, then kJsonPadding zero bytes
  std::string_view text() const { return std::string_view(bytes).substr(0, bytes.size() - kJsonPadding); }
};
CMapDataText read_cmap_data_text(const std::filesystem::path& path);

// Finds, reads and parses "<name>.json.gz" from `dirs`: a CMap's name, or
// "to-unicode-" and a collection's name for its Unicode map. Throws PdfError
// CMapNotFound (carrying `name`) when no directory gives the file, otherwise
// PdfError InvalidArgument as read_cmap_data_text and CMapJson::parse do.
CMapJson load_cmap_json(std::span<const std::filesystem::path> dirs, std::string_view name);

}  // namespace vantrel::font
