// The predefined CMaps and collection CID-to-Unicode tables that fonts use
// when they carry no usable map of their own, read from the same data files
// as cmap_data.h reads. The core does not know where those files live: its
// embedder hands it the directories, once, before fonts are built.
//
// Each table is read at most once per process and name, then shared
// read-only by every font and thread; tables are never freed, so a pointer
// handed out stays valid for the life of the process (also in threads that
// outlive static destructors).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "font/cmap.h"
#include "font/unicode_map.h"

namespace vantrel::font {

// The directories searched, in order. Tables already read stay as they are;
// without a call, nothing is found.
void set_predefined_cmap_directories(std::vector<std::filesystem::path> dirs);

// The CMap "<name>.json.gz", or nullptr when no directory holds a readable
// one. The name is a file name: one holding "/" finds nothing.
const CMap* predefined_cmap(std::string_view name);

// What a CMap name stands for, wherever a font names one (its /Encoding, the
// /CMapName of a stream, or a CMap a stream uses): OneByteIdentityH/V and
// Identity-H/V (DLIdent-H/V too) are identities of one and two bytes; with
// `read_files`, a name whose data file is found is that predefined CMap;
// without the file, a CJK two-byte name maps every two-byte code to the CID
// of the same value; any other name maps nothing. The writing mode is the
// name's (a final "V").
DynCMap named_cmap(std::string_view name, bool read_files);

// The CID-to-Unicode table of one of the collections Adobe-Japan1,
// Adobe-GB1, Adobe-CNS1 and Adobe-Korea1 for the writing mode asked, or
// nullptr (another collection, or no readable file).
const UnicodeMap* collection_unicode_map(std::string_view collection, bool vertical);

}  // namespace vantrel::font
