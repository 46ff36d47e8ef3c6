// A tiny TrueType program for the font tests.
#pragma once

#include <string>

namespace vantrel::testing {

// A TrueType font program with only a table directory and a 'cmap' table
// holding one (3, 1) format 4 subtable: 'A'..'Z' -> glyphs 36..61.
inline std::string tiny_truetype() {
  std::string b;
  auto u16 = [&b](unsigned v) { b += char(v >> 8); b += char(v & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v >> 16); u16(v & 0xFFFF); };
  u32(0x00010000); u16(1); u16(16); u16(0); u16(0);           // header, one table
  u32(0x636D6170); u32(0); u32(28); u32(0);                    // 'cmap' at 28
  u16(0); u16(1);                                              // version, one record
  u16(3); u16(1); u32(12);                                     // (3, 1) at +12
  u16(4); u16(32); u16(0);                                     // format 4
  u16(4); u16(0); u16(0); u16(0);                              // segCountX2 = 4
  u16(0x5A); u16(0xFFFF); u16(0);                              // endCode, pad
  u16(0x41); u16(0xFFFF);                                      // startCode
  u16(static_cast<unsigned>(-29) & 0xFFFF); u16(1);            // idDelta
  u16(0); u16(0);                                              // idRangeOffset
  return b;
}

}  // namespace vantrel::testing
