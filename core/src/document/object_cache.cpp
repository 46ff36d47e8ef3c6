/*
 * Estimates the bytes an object tree holds by walking it with a per-thread work list instead of
 * recursion. Each node adds sizeof(model::PDFObject); names, strings and dictionary keys add their
 * length only past 15 bytes, so a 20-byte name adds 20 and a 10-byte one adds nothing.
 */
#include "document/object_cache.h"

#include <vector>

#include "utils/thread_scratch.h"

namespace vantrel::document {

std::size_t estimated_size(const model::PDFObject& obj) {
  // A walk with a work list: nesting is bounded by memory, not the stack.
  std::size_t total = 0;
  // Reused per thread: the cache estimates every object it stores.
  static utils::ThreadScratch<std::vector<const model::PDFObject*>> scratch;
  std::vector<const model::PDFObject*>& work = scratch.get();
  work.clear();
  work.push_back(&obj);
  auto add_dict = [&](const model::Dict& d) {
    for (const auto& [k, v] : d) {
      total += sizeof(std::pair<std::string, model::PDFObject>) + (k.size() > 15 ? k.size() : 0);
      work.push_back(&v);
    }
  };
  while (!work.empty()) {
    const model::PDFObject* o = work.back();
    work.pop_back();
    total += sizeof(model::PDFObject);
    if (const std::string* n = o->if_name()) {
      total += n->size() > 15 ? n->size() : 0;
    } else if (const model::Bytes* s = o->if_string()) {
      total += s->size() > 15 ? s->size() : 0;
    } else if (const model::Array* a = o->if_array()) {
      for (const model::PDFObject& e : *a) work.push_back(&e);
    } else if (const model::Dict* d = o->if_dict()) {
      add_dict(*d);
    } else if (const model::PDFStream* st = o->if_stream()) {
      total += sizeof(model::PDFStream);
      // Raw data count only once decrypted; raw data that are not decrypted are left out.
      if (st->rawdata_decrypted()) total += st->get_rawdata().size();
      if (st->data()) total += st->data()->size();
      add_dict(st->attrs);
    }
  }
  // Past 4096 pointers the list's memory is released rather than kept for the thread's later
  // calls.
  if (work.capacity() > 4096) work = {};  // a huge object's list is not kept
  return total;
}

std::size_t estimated_size(const model::Dict& dict) {
  std::size_t total = 0;
  for (const auto& [k, v] : dict)
    total += sizeof(std::pair<std::string, model::PDFObject>) + (k.size() > 15 ? k.size() : 0) + estimated_size(v);
  return total;
}

}  // namespace vantrel::document
