// Do (Form and Image XObjects) and inline images.
#include "interp/interpreter.h"

#include <algorithm>

#include "document/document.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "interp/xobjects.h"

namespace vantrel::interp {

using model::PDFObject;
using model::PDFStream;

namespace {

bool subtype_is(const PDFStream& s, std::string_view want, const model::ValueResolver* resolver) {
  return model::read_entry(s, "Subtype", resolver).is_name(want);
}

// One trace line: the name between a fixed head and tail.
void trace(std::string_view head, std::string_view name, std::string_view tail = {}) {
  if (!debug_xobj_enabled()) return;
  std::string line(head);
  line += name;
  line += tail;
  trace_xobj(line);
}

}  // namespace

void PDFPageInterpreter::do_Do(std::string name) {
  trace("Do XObject: ", name);
  // The stream belongs to the resources in force; a form replaces them, so
  // they are held here until the Do ends.
  const SharedResources keep = resources_;
  const PDFStream* xobj = keep ? keep->find_xobject(name) : nullptr;
  if (!xobj) return;
  const model::ValueResolver* resolver = doc_.get();
  if (subtype_is(*xobj, "Form", resolver) && model::read_entry(*xobj, "BBox", resolver)) {
    run_form(name, *xobj, keep);
    return;
  }
  if (subtype_is(*xobj, "Image", resolver) && model::read_entry(*xobj, "Width", resolver) &&
      model::read_entry(*xobj, "Height", resolver)) {
    if (take_marks(1, limits::kPageBytesPerFigure + limits::kPageBytesPerImage) == 0) return;
    device_.begin_figure(name, kUnitSquare, kIdentityMatrix);
    device_.render_image(name, *xobj);
    device_.end_figure(name);
  }
}

void PDFPageInterpreter::run_form(const std::string& name, const PDFStream& xobj, const SharedResources& outer) {
  // A form already running is not run again inside itself. A form known by
  // its object number is recognised by that number: files often give each
  // nested form's resources a form of the same name (Fm0 within Fm0), and
  // comparing names alone would drop those forms and all their text. A form
  // without a number is recognised by its name.
  const std::optional<std::uint32_t> objid = outer ? outer->xobject_objid(name) : std::nullopt;
  const bool running =
      objid ? std::find(xobj_objids_.begin(), xobj_objids_.end(), objid) != xobj_objids_.end()
            : std::find(xobj_stack_.begin(), xobj_stack_.end(), name) != xobj_stack_.end();
  if (running) {
    trace("Skip recursive Form XObject: ", name);
    return;
  }
  // Distinct names can still chain deeply; past the cap the form is passed
  // over like a recursive one.
  if (xobj_stack_.size() >= limits::kMaxFormNesting) return;
  trace("Do Form XObject: ", name);
  const std::optional<Rect> bbox = parse_bbox(xobj.get("BBox"), doc_.get());
  if (!bbox) return;
  const Matrix matrix = parse_matrix(xobj.get("Matrix"), doc_.get());

  std::string data;
  if (doc_) {
    try {
      data = doc_->decode_content_stream(xobj);
    } catch (const PdfError&) {
      trace("Do Form XObject: ", name, " decode failed");
      return;
    }
  } else {
    data = std::string(xobj.get_data());
  }
  trace("Do Form XObject: ", name, " data len " + std::to_string(data.size()));

  // A run costs more than its operators: see kFormRunOperators. Past the
  // budget the page ends here, as it would at its next operator.
  if (!charge(limits::kFormRunOperators + data.size() / limits::kFormContentBytesPerOperator)) return;
  // Its figure is a mark of the page.
  if (take_marks(1, limits::kPageBytesPerFigure) == 0) return;

  const SharedResources resources = form_resources(name, xobj, outer);
  const Matrix form_ctm = utils::mult_matrix(matrix, ctm_);
  InterpreterState saved = snapshot_state();
  xobj_stack_.push_back(name);
  xobj_objids_.push_back(objid);
  device_.begin_figure(name, *bbox, matrix);
  std::vector<std::string> streams;
  streams.push_back(std::move(data));
  // render_contents with resources already loaded.
  resources_ = resources;
  init_state(form_ctm);
  execute(std::move(streams));
  device_.end_figure(name);
  xobj_stack_.pop_back();
  xobj_objids_.pop_back();
  restore_state(std::move(saved));
}

SharedResources PDFPageInterpreter::form_resources(const std::string& name, const PDFStream& xobj,
                                                   const SharedResources& outer) {
  // Without a usable Resources entry a form runs with the resources in
  // force: loading the same dictionary again would give the same maps.
  const SharedResources fallback = outer ? outer : std::make_shared<const PageResources>();
  // Kept by the object the entry names, so the entry is taken as written.
  const PDFObject* entry = model::entry_as_written(xobj.attrs, "Resources");
  if (!entry || !(entry->is_dict() || (entry->is_ref() && doc_))) return fallback;

  // Where loaded resources are kept: by the Resources object, or for a
  // dictionary inside the form by the form's object. Only for the document
  // they came from, since objects are known by number within one document.
  std::optional<std::uint64_t> key;
  if (doc_) {
    if (const model::PDFObjRef* ref = entry->if_ref()) {
      key = std::uint64_t{1} << 32 | ref->objid;
    } else if (auto objid = outer ? outer->xobject_objid(name) : std::nullopt) {
      key = std::uint64_t{2} << 32 | *objid;
    }
  }
  if (key) {
    if (form_resources_doc_.lock() != doc_) {
      form_resources_.clear();
      form_resources_bytes_ = 0;
      form_resources_doc_ = doc_;
    }
    if (auto it = form_resources_.find(*key); it != form_resources_.end()) return it->second;
  }

  const model::ReadValue value = model::read_value(*entry, doc_.get());
  const model::Dict* dict = value.dict();
  if (!dict) return fallback;
  SharedResources loaded = init_resources_shared(*dict, doc_.get());
  if (key && form_resources_.size() < limits::kMaxKeptFormResources) {
    const std::size_t bytes = estimated_size(*loaded);
    if (bytes <= limits::kMaxKeptFormResourcesBytes - form_resources_bytes_) {
      form_resources_.emplace(*key, loaded);
      form_resources_bytes_ += bytes;
    }
  }
  return loaded;
}

void PDFPageInterpreter::do_inline_image(parser::PSToken::Dict dict, std::string data) {
  const PDFStream stream = inline_image_stream(dict, std::move(data));
  const std::string name = inline_image_name(inline_image_id_++);
  if (take_marks(1, limits::kPageBytesPerFigure + limits::kPageBytesPerImage) == 0) return;
  device_.begin_figure(name, kUnitSquare, kIdentityMatrix);
  device_.render_image(name, stream);
  device_.end_figure(name);
}

}  // namespace vantrel::interp
