#include "font/predefined_cmaps.h"

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "error/error.h"
#include "font/cmap_data.h"
#include "font/cmap_json.h"
#include "model/hash.h"

namespace vantrel::font {
namespace {

namespace fs = std::filesystem;

// Each writing mode is built when first asked for (most documents never
// ask for the vertical one), from a fresh read of the file.
struct UnicodeTables {
  std::array<bool, 2> read{};
  std::array<const UnicodeMap*, 2> map{};
};

// Entries are made only for names whose file was found, so the maps grow no
// larger than the directories' contents whatever names documents use; a
// file that fails to read is remembered as nullptr and not read again.
struct Store {
  std::mutex mutex;
  std::vector<fs::path> dirs;
  std::unordered_map<std::string, const CMap*, model::SeededHash, std::equal_to<>> cmaps;
  std::unordered_map<std::string, UnicodeTables, model::SeededHash, std::equal_to<>> unicode;
};

Store& store() {
  static Store* const s = new Store();  // never destroyed: see the header
  return *s;
}

constexpr std::array<std::string_view, 4> kCollections = {"Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1",
                                                          "Adobe-Korea1"};

// The parsed file, or nothing when no directory holds it. A file that is
// there but unreadable throws PdfError.
std::optional<CMapJson> read_json(const std::vector<fs::path>& dirs, std::string_view name) {
  try {
    return load_cmap_json(dirs, name);
  } catch (const PdfError& e) {
    if (e.kind() == ErrorKind::CMapNotFound) return std::nullopt;
    throw;
  }
}


}  // namespace

void set_predefined_cmap_directories(std::vector<fs::path> dirs) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.dirs = std::move(dirs);
}

// Reading under the lock keeps each file read once; it happens once per
// name and process, and the threads waiting meanwhile need that table too
// or only briefly another.
const CMap* predefined_cmap(std::string_view name) {
  // A predefined name is a plain file name. Paths are refused so that one
  // file has one name: "./X" and "sub/../X" would each read and keep a copy.
  if (name.find('/') != std::string_view::npos) return nullptr;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (auto it = s.cmaps.find(name); it != s.cmaps.end()) return it->second;
  if (s.dirs.empty()) return nullptr;
  const CMap* table = nullptr;
  try {
    std::optional<CMapJson> json = read_json(s.dirs, name);
    if (!json) return nullptr;
    table = new CMap(json->to_cmap(name));
  } catch (const PdfError&) {
    table = nullptr;
  }
  s.cmaps.emplace(std::string(name), table);
  return table;
}

DynCMap named_cmap(std::string_view name, bool read_files) {
  const bool v = CMapDB::is_vertical(name);
  if (CMapDB::is_identity_cmap_byte(name)) return IdentityCMapByte{v};
  if (CMapDB::is_identity_cmap(name)) return IdentityCMap{v};
  if (read_files) {
    if (const CMap* predefined = predefined_cmap(name)) return PredefinedCMap{predefined};
  }
  CMap m;
  m.attrs.emplace("CMapName", std::string(name));
  m.set_vertical(v);
  if (CMapDB::is_cjk_2byte_cmap(name)) m.add_cid_range(std::string_view("\0\0", 2), "\xFF\xFF", 0);
  return m;
}

const UnicodeMap* collection_unicode_map(std::string_view collection, bool vertical) {
  bool known = false;
  for (std::string_view c : kCollections) known = known || c == collection;
  if (!known) return nullptr;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.unicode.find(collection);
  if (it != s.unicode.end() && it->second.read[vertical]) return it->second.map[vertical];
  if (s.dirs.empty()) return nullptr;
  const UnicodeMap* table = nullptr;
  try {
    std::optional<CMapJson> json = read_json(s.dirs, "to-unicode-" + std::string(collection));
    if (!json) return nullptr;
    table = new UnicodeMap(json->to_unicode_map(collection, vertical).map);
  } catch (const PdfError&) {
    table = nullptr;
  }
  if (it == s.unicode.end()) it = s.unicode.emplace(std::string(collection), UnicodeTables{}).first;
  it->second.read[vertical] = true;
  it->second.map[vertical] = table;
  return table;
}

}  // namespace vantrel::font
