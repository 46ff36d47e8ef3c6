// A device that writes every call it receives as one line of text, so that
// interpreter tests can state the expected calls as a list.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include "interp/device.h"
#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::testing {

// Negative zero prints as 0.
inline std::string num(double d) {
  // Comparing -0.0 with 0 is true under IEEE rules, so this assignment swaps negative zero for
  // positive zero before formatting.
  if (d == 0) d = 0;
  char buf[64];
  // With no format argument std::to_chars writes the shortest text that reads back as the same
  // double, so 2.0 prints as 2 and 0.5 as 0.5, the form the expected log lines use.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Joins with single spaces and no leading or trailing space, e.g. {2, 0, 0, 2, 15, 25} gives "2 0
// 0 2 15 25".
inline std::string nums(std::initializer_list<double> v) {
  std::string out;
  for (double d : v) out += (out.empty() ? "" : " ") + num(d);
  return out;
}

// Every override appends exactly one line to log, in call order; paint_path and render_string also
// keep their full arguments in painted and strings for checks the text cannot express.
class RecordingDevice : public interp::PDFDevice {
 public:
  std::vector<std::string> log;
  std::vector<std::vector<interp::PDFTextSeqItem>> strings;  // each render_string's sequence
  std::vector<model::PDFGraphicState> painted;               // each paint_path's state
  // Moves the text position like a device that renders (x += 10 per call).
  bool advance_text = false;

  void set_ctm(const interp::Matrix& m) override {
    log.push_back("set_ctm " + nums({m[0], m[1], m[2], m[3], m[4], m[5]}));
  }
  void begin_page(std::uint32_t id, const interp::Rect& b, const interp::Matrix& m) override {
    log.push_back("begin_page " + std::to_string(id) + " " + nums({b[0], b[1], b[2], b[3]}) + " | " +
                  nums({m[0], m[1], m[2], m[3], m[4], m[5]}));
  }
  void end_page(std::uint32_t id) override { log.push_back("end_page " + std::to_string(id)); }
  void begin_figure(std::string_view name, const interp::Rect& b, const interp::Matrix& m) override {
    log.push_back("begin_figure " + std::string(name) + " " + nums({b[0], b[1], b[2], b[3]}) + " | " +
                  nums({m[0], m[1], m[2], m[3], m[4], m[5]}));
  }
  void end_figure(std::string_view name) override { log.push_back("end_figure " + std::string(name)); }
  // The three flag characters are S or -, F or -, E or -, so a plain stroke logs "S--" and an
  // even-odd fill "-FE"; each segment then follows as m(x y), l(x y), c(six numbers) or h.
  void paint_path(const model::PDFGraphicState& gs, bool stroke, bool fill, bool evenodd,
                  std::span<const interp::PathSegment> path) override {
    std::string s = "paint_path";
    s += stroke ? " S" : " -";
    s += fill ? "F" : "-";
    s += evenodd ? "E" : "-";
    for (const auto& seg : path) {
      std::visit(
          [&s](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, interp::PathSegment::MoveTo>) s += " m(" + nums({v.x, v.y}) + ")";
            if constexpr (std::is_same_v<T, interp::PathSegment::LineTo>) s += " l(" + nums({v.x, v.y}) + ")";
            if constexpr (std::is_same_v<T, interp::PathSegment::CurveTo>)
              s += " c(" + nums({v.x1, v.y1, v.x2, v.y2, v.x3, v.y3}) + ")";
            if constexpr (std::is_same_v<T, interp::PathSegment::ClosePath>) s += " h";
          },
          seg.value);
    }
    log.push_back(s);
    // The state is pushed by value, so later operators cannot change what a test reads from
    // painted.
    painted.push_back(gs);
  }
  void render_image(std::string_view name, const model::PDFStream&) override {
    log.push_back("render_image " + std::string(name));
  }
  void render_string(model::PDFTextState& ts, std::span<const interp::PDFTextSeqItem> seq,
                     const model::PDFColorSpace& ncs, const model::PDFGraphicState&) override {
    // The printed space is the non-stroking one; items print as (bytes) or a bare number, e.g.
    // "render_string DeviceGray (A) -250 (B) 3".
    std::string s = "render_string " + ncs.name;
    for (const auto& item : seq) {
      if (const auto* b = item.if_bytes()) s += " (" + *b + ")";
      if (const auto* n = item.if_number()) s += " " + num(*n);
    }
    log.push_back(s);
    strings.emplace_back(seq.begin(), seq.end());
    // ts is the interpreter's own text state, so this shift of 10 per call is what the interpreter
    // works from next.
    if (advance_text) ts.linematrix[0] += 10;
  }
  void begin_tag(const parser::PSLiteral& tag, const interp::PropertyList* props) override {
    log.push_back("begin_tag " + tag.name() + (props ? " props " + std::to_string(props->size()) : ""));
  }
  void end_tag() override { log.push_back("end_tag"); }
};

}  // namespace vantrel::testing
