// Marked content: BMC, BDC and EMC reach the device; MP and DP do nothing.
// Open levels are capped (kMaxMarkedContentNesting) and charged to the
// page's bytes: a BMC or BDC past either opens nothing, and its EMC closes
// nothing, so the device's levels stay matched.
#include "error/input_limits.h"
#include "interp/interpreter.h"
#include "interp/marked_content.h"

namespace vantrel::interp {

bool PDFPageInterpreter::open_marked_content() noexcept {
  if (mc_depth_ >= limits::kMaxMarkedContentNesting || !take_bytes(limits::kPageBytesPerMarkedContentLevel)) {
    ++mc_skipped_;
    return false;
  }
  ++mc_depth_;
  return true;
}

void PDFPageInterpreter::do_BMC(Args& args) {
  std::optional<std::string> name = pop_name(args);
  if (!name || !open_marked_content()) return;
  const parser::PSLiteral tag(std::move(*name));
  device_.begin_tag(tag, nullptr);
}

void PDFPageInterpreter::do_BDC(Args& args) {
  std::optional<parser::PSToken> operand;
  if (!args.empty()) {
    operand = std::move(args.back());
    args.pop_back();
  }
  std::optional<std::string> name = pop_name(args);
  if (!name || !open_marked_content()) return;
  const parser::PSLiteral tag(std::move(*name));
  // The named list is looked up in the resources in force, borrowed.
  static const model::Dict kNoResources;
  const model::Dict& resources = resources_ ? resources_->resources : kNoResources;
  const PropertyList props = props_from_token(operand ? &*operand : nullptr, resources, doc_.get());
  device_.begin_tag(tag, &props);
}

void PDFPageInterpreter::do_EMC() {
  if (mc_skipped_ > 0) {
    --mc_skipped_;
    return;
  }
  if (mc_depth_ > 0) {
    --mc_depth_;
    bytes_left_ += limits::kPageBytesPerMarkedContentLevel;
  }
  device_.end_tag();
}

}  // namespace vantrel::interp
