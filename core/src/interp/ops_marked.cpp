// Marked content: BMC, BDC and EMC reach the device; MP and DP do nothing.
#include "interp/interpreter.h"
#include "interp/marked_content.h"

namespace vantrel::interp {

void PDFPageInterpreter::do_BMC(Args& args) {
  std::optional<std::string> name = pop_name(args);
  if (!name) return;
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
  if (!name) return;
  const parser::PSLiteral tag(std::move(*name));
  // The named list is looked up in the resources in force, borrowed.
  static const model::Dict kNoResources;
  const model::Dict& resources = resources_ ? resources_->resources : kNoResources;
  const PropertyList props = props_from_token(operand ? &*operand : nullptr, resources, doc_.get());
  device_.begin_tag(tag, &props);
}

void PDFPageInterpreter::do_EMC() { device_.end_tag(); }

}  // namespace vantrel::interp
