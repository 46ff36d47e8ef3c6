// Limits on what a hostile PDF can make the core do. Reaching one is handled
// like the nearest defined failure (skip, truncate or report), never a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::limits {

// Nesting of arrays, dictionaries and procedures, in parsing and in every
// recursive walk over objects (copy, destruction, comparison, conversion).
inline constexpr std::size_t kMaxNesting = 512;

// Entries one cross-reference section reads: the number of indirect objects
// a PDF file may have. A compressed cross-reference stream with one-byte
// entries would otherwise turn a small file into billions of stored entries.
inline constexpr std::uint64_t kMaxXRefEntries = 8388607;

// Entries the sections of one /Prev chain hold in all, newest first: a
// file, not only each of its sections, has at most as many indirect objects
// as one section may list. An entry that a newer section gives the same
// costs nothing here (a run of such numbers counts once), so a chain of many
// full tables of one file stays far below it. Past it the older sections'
// entries are dropped and the chain counts as cut, as a broken /Prev does:
// the object scan then serves what the dropped entries would have found.
inline constexpr std::uint64_t kMaxXRefChainEntries = kMaxXRefEntries;

// White space and comments skipped before an object's header at the offset
// its cross-reference entry gives. Past it the entry counts as wrong and the
// object-header scan finds the object, so the cap bounds only how far many
// entries into one blank region each read, never what is found. An object
// header itself has no bound on its length (leading zeros, lines of white
// space between its parts): the document remembers each long run its
// headers hold, so that entries leading into one run read it once in all.
inline constexpr std::size_t kMaxObjectOffsetSkip = 1024;

// Bytes searched for "%PDF-" at the start of a file: offsets of a file with
// bytes before its header count from there. Further on, a "%PDF-" is more
// likely inside another file's data than this file's header.
inline constexpr std::size_t kMaxHeaderSearch = 1024;

// Blanks (space, tab, form feed, NUL) read after the keyword "stream" while
// looking for the end of its line, where the data begin. Writers put one or
// two; past the cap the data begin right after the keyword, as they do when
// no line end follows the blanks.
inline constexpr std::size_t kMaxStreamLineBlanks = 1024;

// How far on either side of where a stream's /Length lands the reader looks
// for the "endstream" nearest to it, when the length does not land on the
// keyword. Lengths seen off are off by a few bytes (a line end counted or
// not, a writer's rounding); a window much wider would reach into the next
// objects and take another stream's end for this one's.
inline constexpr std::size_t kStreamLengthSlack = 1024;

// Nested indirect-object fetches on one thread (/Length references, object streams).
inline constexpr std::size_t kMaxFetchDepth = 64;

// Decoded size of one stream; decoders stop and truncate here while decoding.
inline constexpr std::size_t kMaxDecodedStream = std::size_t{256} << 20;

// Codes one width array entry or one code range may cover.
inline constexpr std::uint32_t kMaxCodeRange = 65536;

// Code assignments one font's width table (W or Widths) may make in total;
// the rest of the array is ignored. Bounds both the memory and the time a
// hostile W array can take (each range is already capped at kMaxCodeRange).
inline constexpr std::size_t kMaxWidthEntries = std::size_t{1} << 18;

// Code assignments the cidrange lines of one ToUnicode CMap may make in
// total; later cidrange codes are skipped. Each line is already capped at
// kMaxCodeRange codes, but a 25-byte line can still ask for all 65,536, so
// without a total a few kilobytes of lines filled gigabytes. A fuzzing build
// (fuzz/, VANTREL_FUZZING) takes a smaller total: nearly every input the
// fuzzer makes from a CMap with one such line reaches the total, and at
// 2^18 assignments each run took tens of milliseconds, so the CMap readers
// were hardly fuzzed; the paths are the same, only the point where the
// total stops them comes sooner.
#ifdef VANTREL_FUZZING
inline constexpr std::size_t kMaxCidRangeEntries = std::size_t{1} << 12;
#else
inline constexpr std::size_t kMaxCidRangeEntries = std::size_t{1} << 18;
#endif

// Codes, segments and subheaders one TrueType 'cmap' table may make the
// reader visit, summed over subtables. An honest table visits a few times
// 65,536 at most; overlapping segments could ask for 2^31 per subtable, and
// thousands of records at distinct offsets could each ask for 8,192 empty
// subheaders or 32,767 empty segments. Reading stops there and keeps what it read.
inline constexpr std::size_t kMaxCmapCodeVisits = 64 * std::size_t{kMaxCodeRange};

// Bytes of an embedded Type 1 program's clear-text part read for its
// built-in encoding, and the `dup code /name put` entries taken from it.
// A real header with a full 256-entry encoding is a few kilobytes; a
// program declaring a clear-text length of megabytes, or an encoding of a
// million entries, is read only this far and keeps what was read.
inline constexpr std::size_t kMaxType1ClearText = std::size_t{1} << 18;
inline constexpr std::size_t kMaxType1EncodingEntries = 4096;

// Operands one DICT of an embedded compact (CFF) program may stack before
// its operator, when the program is read for a simple font's built-in
// encoding. The format allows 48; a longer run is a damaged program, and the
// font keeps its default encoding. Every other count of the program is a
// field of one or two bytes, and every offset and size is checked against the
// program's length before it is used.
inline constexpr std::size_t kMaxCffDictOperands = 48;

// Largest Unicode scalar value a ToUnicode destination may reach.
inline constexpr std::uint32_t kMaxUnicode = 0x10FFFF;

// Characters of one page label.
inline constexpr std::size_t kMaxLabelLength = 4096;

// Depth of trees and chains a file can make cyclic (page tree, number trees,
// Kids, DecodeParms, property lists); each also keeps a visited set.
inline constexpr std::size_t kMaxTreeDepth = 64;

// Kids entries one page-tree walk reads in total. /Pages nodes that share one
// large /Kids array by reference would otherwise make the walk quadratic in a
// file of a few megabytes; real trees read each kid once, far below this.
inline constexpr std::size_t kMaxPageTreeKids = std::size_t{1} << 24;

// Nesting of Form XObjects.
inline constexpr std::size_t kMaxFormNesting = 64;

// Bytes of the /O and /U entries of an encryption dictionary (48 in a
// conforming file, 127 at most in practice). Longer ones are refused: under
// revision 6 /U enters every round of the iterated hash, 64 times over.
inline constexpr std::size_t kMaxEncryptPasswordEntry = 4096;

// Fonts one document keeps built (by font dictionary object) for reuse on
// later pages and forms, and their estimated total size. Past either, fonts
// are still built for each page but no longer kept: a file with many large
// ToUnicode maps cannot make the cache hold them all.
inline constexpr std::size_t kMaxCachedFonts = 4096;
inline constexpr std::size_t kMaxCachedFontBytes = std::size_t{128} << 20;

// Bytes of the files one export of a document's images (one
// extract_pages_with_images call) writes in all. Each image is already
// capped, but not how often a page draws it: a 153 KB page drawing a fax
// image of 16,777,216 x 64 pixels eight times wrote 1.07 GB. An image whose
// file would pass the total is not written and is counted among the exports
// that failed; the images that fit are written as they would be without it.
inline constexpr std::uint64_t kMaxImageExportBytes = std::uint64_t{1} << 30;

// What one document keeps of the font streams its fonts name (parsed
// ToUnicode maps, TrueType character maps, built-in encodings), by stream,
// and their estimated total size. Fonts naming one stream share one
// reading of it; past either bound the least recently used readings go
// (the newest stays whatever its size) and are read again when named again.
inline constexpr std::size_t kMaxFontDataCacheEntries = 4096;
inline constexpr std::size_t kMaxFontDataCacheBytes = std::size_t{64} << 20;

// Estimated bytes that one document's readings of embedded CMap streams
// (a composite font's /Encoding stream and those it uses) keep at once,
// wherever they are held: the font-data cache, fonts, pages. A stream used
// by many fonts is read once and shared beneath each font's own ranges,
// so a font costs its own lines only; this bounds what no sharing covers,
// such as thousands of fonts each with a stream of their own. A reading
// that does not fit maps nothing (the font reads its /CMapName as a name)
// until others are dropped.
inline constexpr std::size_t kMaxEmbeddedCMapBytes = std::size_t{64} << 20;

// References one DecodeParms value or one property list may have resolved
// (and values the property-list conversion may visit) in total. Besides the
// visited path and the depth cap, this bounds a value whose references fan
// out to shared objects level after level, which would otherwise be walked
// once per path through them (exponential in the depth).
inline constexpr std::size_t kMaxResolvedNodes = std::size_t{1} << 16;

// Links of reference chains, and objects that no fetch finds, that one
// document remembers (each table at most 8 MiB). A file naming the head of a
// long chain, or a missing object, in every element of a large array then
// costs one lookup per element; past the count, further ones are walked or
// searched again each time they are named, as before.
inline constexpr std::size_t kMaxRememberedLookups = std::size_t{1} << 18;

// Bytes of a filter name that a filter chain keeps of a name it reached
// through a reference. Every filter name the chains know is shorter (PDF's
// own names are at most 127 bytes), so a longer one names no filter either
// way; kept whole, one long name that many references name would be copied
// once per reference.
inline constexpr std::size_t kMaxFilterNameBytes = 127;

// Buckets of the table edge sweep. Their count follows the spread of the
// vertical edges' x positions over the bucket width, so two edges at 0 and
// 1e9 would ask for hundreds of millions; the count is held to four per
// vertical edge within these bounds and the buckets widened to match (the
// crossings found are the same).
inline constexpr std::uint64_t kMinTableSweepBuckets = 64;
inline constexpr std::uint64_t kMaxTableSweepBuckets = std::uint64_t{1} << 16;

// Crossings (pairs of a vertical and a horizontal edge) one page's table
// sweep records. Every vertical rule can cross every horizontal one, so a
// content stream of a few tens of thousands of long lines would ask for
// billions; past the cap the sweep stops and the page keeps the crossings
// found above that point. A dense real table has a few tens of thousands;
// at the cap the rest of the page still takes about a second and 250 MB.
inline constexpr std::size_t kMaxTableIntersectionPairs = std::size_t{1} << 20;

// Character grid of one layout-preserving table cell (columns times rows,
// from the cell's size). A larger cell gets the plain cell text instead of
// a grid of spaces the size of its coordinates. The same bound holds for the
// grid of vertical text lines (longest line times lines), past which the
// lines are given one per row.
inline constexpr std::uint64_t kMaxTableLayoutGridCells = std::uint64_t{1} << 22;

// Bytes one CMap or Unicode map data file may decompress to. The shipped
// files are below 1 MiB; the JSON parser holds the whole text and several
// times its size in its own tables, so a larger file is refused as malformed
// instead of being read.
inline constexpr std::size_t kMaxCMapDataBytes = std::size_t{16} << 20;

// Nesting of the JSON value in a CMap or Unicode map data file. The shipped
// files nest four levels (document, CODE2CID, two code bytes); a deeper file
// is refused as malformed, which also bounds the recursive code-tree walk.
inline constexpr std::size_t kMaxCMapDataDepth = 32;

// Pixels per line of a CCITT Group 4 parser or decoder made from Python.
// Both lines of the parser are allocated at this length up front, so a width
// near 2^64 (or 2^31) would ask for memory no caller meant; real fax and
// bi-level image lines are a few tens of thousands of pixels wide.
inline constexpr std::size_t kMaxCcittWidth = std::size_t{1} << 24;

// Decoded bytes of an Indexed image's lookup table read from a stream. A
// table holds at most 256 entries of at most 4 components; a stream that
// inflates far beyond that is refused (the image's indices are written
// instead) rather than decoded up to the stream cap for every image drawn.
inline constexpr std::size_t kMaxLookupTableBytes = std::size_t{64} << 10;

// Content interpretation: operators one page may execute, those of the forms
// it draws included (a q is charged extra for the bytes it copies). Past it
// the page ends as though its content ended, keeping what was drawn; a form
// drawing another form ten times, ten levels deep, would otherwise run for
// hours. Real pages stay below a few million.
inline constexpr std::uint64_t kMaxPageOperators = std::uint64_t{1} << 26;

// Bytes the q/Q save stack of one content run may hold (about 160,000 saved
// states of the usual size, far deeper than real content nests). A q past it
// saves nothing, and its matching Q restores nothing, so that a million q, or
// a few q under a huge dash array or name, cannot exhaust memory.
inline constexpr std::size_t kMaxSaveStackBytes = std::size_t{64} << 20;

// Tokens content may hold waiting: operands before their operator, and the
// items of open arrays, dictionaries and procedures together. A held token
// takes some 64 bytes, so a stream of "1 1 1 ..." (a few hundred kilobytes
// when compressed, 256 MiB decoded) would otherwise hold gigabytes. Past it
// the oldest pending operands are dropped (operators take theirs from the
// top; only sc, scn and an inline-image dictionary read them all), and items
// of open containers past it are not kept.
inline constexpr std::size_t kMaxContentOperands = std::size_t{1} << 18;

// Work of the best-first pair search of hierarchical text-box grouping for
// one page or figure: entries pushed onto its queue plus a sixteenth of the
// elements its in-between tests visit. Its tree bounds weaken as merged
// groups pile up in the trees, so n boxes can take about n^2 queue
// operations: 1,000 boxes take about a million (a quarter of a second),
// 1,500 about two million. Past this the boxes are ordered by position, as
// without boxes_flow, numbered in that order and gathered under one flat group.
inline constexpr std::size_t kMaxGroupingQueueEntries = std::size_t{1} << 21;

// Neighbour lines the box grouping of one page or figure may consider in all
// (the lines its overlap searches return, summed over the page's lines).
// Real pages see a handful per line; many lines piled on one spot would see
// each other, n^2 in time and in kept member lists. Past it, each remaining
// line takes only itself as neighbour (it stays in the box it joined, if any);
// a search stops as soon as it finds more lines than are left, so the work
// is bounded too, not only what is kept.
inline constexpr std::size_t kMaxLineNeighbourCandidates = std::size_t{1} << 24;

// The document's caches and decoding work (one block for the cache and
// object-stream budgets, the page content cap and per-code text).
//
// Estimated bytes of the objects one document's object cache holds, besides
// its entry count: many cross-reference entries naming one large object
// could otherwise keep about a gigabyte of copies. Oldest first out.
inline constexpr std::size_t kMaxObjectCacheBytes = std::size_t{256} << 20;

// Decoded object streams one document keeps (at least the two newest, so an
// object stream larger than this is kept rather than inflated per object).
inline constexpr std::size_t kMaxObjStmCacheBytes = std::size_t{64} << 20;

// Decoded bytes one document may spend inflating object streams again after
// the cache dropped them, on top of four times what their first inflations
// decoded. Past it, objects in a dropped stream are "not found" (with the
// reason), so fetches alternating between large object streams cannot
// repeat gigabytes of inflation per object.
inline constexpr std::uint64_t kMaxObjStmReinflateBytes = std::uint64_t{1} << 30;

// Decoded content one page presents (/Contents elements summed, a stream
// listed again counted again, though decoded once): the rest is dropped, as
// for a damaged stream.
inline constexpr std::size_t kMaxPageContentBytes = std::size_t{256} << 20;

// Pairs one number-tree walk reads in total. Nodes sharing one large /Nums
// array by reference would otherwise cost nodes x pairs; the walk ends there
// as if the tree stopped. Real trees hold one pair per page or per
// marked-content parent, far below this (4,194,304).
inline constexpr std::size_t kMaxNumberTreePairs = std::size_t{1} << 22;

// Bytes of text (UTF-8) one character code may map to (a ToUnicode
// destination, a Differences glyph name's text); longer text is cut at a
// character boundary. Real ligatures and decompositions take a few dozen.
inline constexpr std::size_t kMaxCodeTextBytes = 1024;

// What one run of a Form XObject costs against the page's operator budget
// (kMaxPageOperators) besides its own operators: a fixed charge for setting
// it up (decoding, loading its resources, saving and restoring the state),
// and one operator per so many bytes of its decoded content, which is
// decoded and read again on every run. A 3 KB page whose forms draw each
// other ten times over ten levels took 30 s to spend the budget on
// operators alone; a form of a megabyte of blanks, drawn over and over,
// would have read gigabytes while running next to no operators.
inline constexpr std::uint64_t kFormRunOperators = 256;
inline constexpr std::uint64_t kFormContentBytesPerOperator = 16;

// Loaded resources of distinct forms one page interpreter keeps for forms
// drawn again (by object number), and their estimated total size; further
// ones are loaded on every run. Forms whose own resources dictionaries name
// one shared XObject dictionary load all of its entries each: 1,024 forms
// under a dictionary of 20,000 (a file of 500 KB) kept 3.4 GB of maps.
inline constexpr std::size_t kMaxKeptFormResources = 1024;
inline constexpr std::size_t kMaxKeptFormResourcesBytes = std::size_t{64} << 20;

// Marks one page may draw, those of its forms included: bytes of strings
// shown (a character code takes one byte or more), subpaths painted, and
// images and forms drawn (each a figure). Devices keep an item of some
// hundred bytes per mark, and neither the operator budget nor the content
// size bounds them: one Tj of a few megabytes of text (kilobytes when
// compressed) made gigabytes of characters. Past it the string is cut, the
// path or figure is left out, and the page ends as though its content ended
// there, keeping what was drawn. Dense real pages draw some hundred
// thousand marks.
inline constexpr std::uint64_t kMaxPageMarks = std::uint64_t{1} << 20;

// Bytes one page's interpretation and layout may hold: the current path
// while it is built, the open marked-content levels, and every character,
// painted path, image and figure as the devices and layout analysis keep
// them, each charged at the costs below. Counts alone did not bound memory:
// a path never painted grew without limit (24 million `re`, 7 GB), one
// subpath of 44 million segments was a single mark (9 GB), a page at the
// mark cap still took 1.4 to 5 GB through the text, layout and XML roads
// depending on what the marks were, and 36 million unmatched BMC held
// 1.5 GB. Past the budget the page ends as at the mark cap: the string is
// cut, the path or figure left out, and nothing after it runs. The costs
// are what the layout roads were measured to hold per item, so a page at
// the budget costs a small multiple of it through any road, Python objects
// included. Dense real pages use a few tens of MiB.
inline constexpr std::uint64_t kMaxPageBytes = std::uint64_t{256} << 20;
// A segment of the current path (a segment record, with the slack of a
// growing list), charged while the path is built and given back when it is
// painted or dropped.
inline constexpr std::uint64_t kPageBytesPerPathSegment = 128;
// A painted path: each subpath made into an item, and each of its segments
// kept as points and as the original path, by the devices and by layout.
inline constexpr std::uint64_t kPageBytesPerPaintedSubpath = 1024;
inline constexpr std::uint64_t kPageBytesPerPaintedSegment = 256;
// A character code shown (per byte of the string): the character as the
// devices record it and as layout keeps it in its lines and boxes.
inline constexpr std::uint64_t kPageBytesPerGlyph = 1536;
// A figure (a form or image drawn) and, besides its figure, an image.
inline constexpr std::uint64_t kPageBytesPerFigure = 2048;
inline constexpr std::uint64_t kPageBytesPerImage = 2048;
// An open marked-content level.
inline constexpr std::uint64_t kPageBytesPerMarkedContentLevel = 64;

// Open marked-content levels (BMC and BDC without their EMC) one page may
// nest, forms included. A BMC or BDC past it opens nothing and its EMC
// closes nothing, so the levels in force stay as they were; real tagged
// content nests a few dozen levels.
inline constexpr std::size_t kMaxMarkedContentNesting = 512;

// Bytes of a name from the file that an error message quotes (PDF's own
// limit on a name's length); a longer one is cut and marked with "...".
inline constexpr std::size_t kMaxQuotedNameBytes = 127;

}  // namespace vantrel::limits
