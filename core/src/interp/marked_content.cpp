/*
 * Turns BDC operands and document objects into the property values passed to the device's
 * begin_tag. token_value converts parsed content tokens and drops keywords and containers nested
 * too deep. ObjectWalk converts document objects and follows references through the document,
 * keeping the chain of references it is inside and a node budget shared by the whole conversion.
 * props_from_token chooses between the two: an inline dictionary goes through token_value, and a
 * name is looked up in /Properties through properties_dict and then converted by
 * pdfobject_to_stackvalue.
 */
#include "interp/marked_content.h"

#include <vector>

#include "document/document.h"
#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::interp {

using document::PDFDocument;
using model::PDFObject;
using parser::PSToken;

namespace {

// An element that converts to nothing, such as a keyword or a container at the depth cap, is left
// out of its array or dictionary; the value around it is still returned.
std::optional<PDFStackValue> token_value(const PSToken& t, std::size_t depth) {
  switch (t.kind()) {
    case parser::TokenKind::Int:
      return PDFStackValue(*t.if_int());
    case parser::TokenKind::Real:
      return PDFStackValue(*t.if_real());
    case parser::TokenKind::Bool:
      return PDFStackValue(*t.if_bool());
    case parser::TokenKind::Literal:
      return PDFStackValue::name(*t.if_literal());
    case parser::TokenKind::String:
      return PDFStackValue::string(*t.if_string());
    case parser::TokenKind::Keyword:
      return std::nullopt;
    case parser::TokenKind::Array: {
      if (depth >= limits::kMaxNesting) return std::nullopt;
      PDFStackValue::Array out;
      for (const PSToken& e : *t.if_array())
        if (auto v = token_value(e, depth + 1)) out.push_back(std::move(*v));
      return PDFStackValue(std::move(out));
    }
    case parser::TokenKind::Dict: {
      if (depth >= limits::kMaxNesting) return std::nullopt;
      PropertyList out;
      for (const auto& [k, e] : *t.if_dict())
        if (auto v = token_value(e, depth + 1)) out.insert_or_assign(k, std::move(*v));
      return PDFStackValue(std::move(out));
    }
  }
  return std::nullopt;
}

// One conversion of a document object: the references on the current path,
// the depth and the values left to visit.
struct ObjectWalk {
  const PDFDocument* doc;
  std::vector<std::uint32_t> path;
  // One budget serves the whole walk, so it bounds the total number of values visited, and a
  // shared object is counted each time it is reached.
  std::size_t budget = limits::kMaxResolvedNodes;

  std::optional<PDFStackValue> run(const PDFObject& obj, std::size_t depth) {
    // The budget is taken before the kind is checked, so nulls and streams use it up too.
    if (budget == 0 || depth >= limits::kMaxTreeDepth) return std::nullopt;
    --budget;
    switch (obj.kind()) {
      case model::ObjKind::Null:
      case model::ObjKind::Stream:
        return std::nullopt;
      case model::ObjKind::Bool:
        return PDFStackValue(obj.as_bool());
      case model::ObjKind::Int:
        return PDFStackValue(obj.as_int());
      case model::ObjKind::Real:
        return PDFStackValue(obj.as_num());
      case model::ObjKind::Name:
        return PDFStackValue::name(*obj.if_name());
      case model::ObjKind::String:
        return PDFStackValue::string(*obj.if_string());
      case model::ObjKind::Array: {
        PDFStackValue::Array out;
        for (const PDFObject& e : *obj.if_array())
          if (auto v = run(e, depth + 1)) out.push_back(std::move(*v));
        return PDFStackValue(std::move(out));
      }
      case model::ObjKind::Dict: {
        PropertyList out;
        for (const auto& [k, e] : *obj.if_dict())
          if (auto v = run(e, depth + 1)) out.insert_or_assign(k, std::move(*v));
        return PDFStackValue(std::move(out));
      }
      case model::ObjKind::Ref: {
        if (!doc) return std::nullopt;
        const std::uint32_t objid = obj.if_ref()->objid;
        // path holds only the references above this value, because each one is popped after its
        // target is converted. A repeat among siblings is therefore converted again, and only a
        // reference back to an ancestor is cut. For example, [5 0 R 5 0 R] converts object 5
        // twice, while object 5 holding 5 0 R cuts the inner one.
        for (std::uint32_t seen : path)
          if (seen == objid) return std::nullopt;
        const model::ReadValue target = model::read_value(obj, doc);
        if (!target) return std::nullopt;
        path.push_back(objid);
        // Each reference counts as a level, so chains of references also reach kMaxTreeDepth.
        auto out = run(*target, depth + 1);
        path.pop_back();
        return out;
      }
    }
    return std::nullopt;
  }
};

}  // namespace

std::optional<PDFStackValue> pdfobject_to_stackvalue(const PDFObject& obj, const PDFDocument* doc) {
  // Every call starts with an empty path and the full budget.
  ObjectWalk walk{doc, {}};
  return walk.run(obj, 0);
}

const model::Dict* properties_dict(const model::Dict& resources, const PDFDocument* doc,
                                   std::shared_ptr<const PDFObject>& holder) {
  model::ReadValue value = model::read_entry(resources, "Properties", doc);
  const model::Dict* d = value.dict();
  // holder is set only when a dictionary was found, and it keeps a cached object alive for as long
  // as the caller uses the returned pointer.
  if (d) holder = value.holder();
  return d;
}

PropertyList props_from_token(const PSToken* operand, const model::Dict& resources, const PDFDocument* doc) {
  if (!operand) return {};
  if (const PSToken::Dict* d = operand->if_dict()) {
    PropertyList out;
    for (const auto& [k, e] : *d)
      if (auto v = token_value(e, 1)) out.insert_or_assign(k, std::move(*v));
    return out;
  }
  if (const std::string* name = operand->if_literal()) {
    std::shared_ptr<const PDFObject> holder;
    const model::Dict* props = properties_dict(resources, doc, holder);
    if (!props) return {};
    auto it = props->find(*name);
    if (it == props->end()) return {};
    // A named entry that is not a dictionary, or that converts to nothing, gives an empty list.
    if (auto v = pdfobject_to_stackvalue(it->second, doc)) {
      if (auto* dict = std::get_if<PropertyList>(&v->value)) return std::move(*dict);
    }
  }
  return {};
}

}  // namespace vantrel::interp
