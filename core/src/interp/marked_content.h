// Property lists of marked content: conversion of content operands and of
// document objects into property values, and the lookup of a named list in
// the resources' /Properties dictionary.
//
// References are followed through the document at every level; a reference
// already on the current conversion path is cut (left out), and a conversion
// stops descending past kMaxTreeDepth levels and after kMaxResolvedNodes
// values, so reference cycles and fan-outs of shared objects end quickly.
#pragma once

#include <memory>
#include <optional>

#include "interp/device.h"
#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::interp {

// None for null, streams and references that cannot be followed (no
// document, a failed resolution, a reference on its own path).
std::optional<PDFStackValue> pdfobject_to_stackvalue(const model::PDFObject& obj, const document::PDFDocument* doc);

// The /Properties dictionary of `resources`, borrowed: from `resources`
// itself, or from the document's cached object, which `holder` keeps alive.
// Null when absent or unusable. Nothing is copied.
const model::Dict* properties_dict(const model::Dict& resources, const document::PDFDocument* doc,
                                   std::shared_ptr<const model::PDFObject>& holder);

// The property list of a BDC operand: an inline dictionary converted, or a
// name looked up in the resources' /Properties; empty otherwise.
PropertyList props_from_token(const parser::PSToken* operand, const model::Dict& resources,
                              const document::PDFDocument* doc);

}  // namespace vantrel::interp
