// Cost of the XObject and marked-content operator families through the
// interpreter (null device, no document): a small form drawn over and over,
// an image XObject, an inline image, and BDC/EMC with an inline property
// list and with one named in the resources.
#include <string>

#include <benchmark/benchmark.h>

#include "interp/interpreter.h"
#include "interp/resource_manager.h"

namespace vantrel::interp {
namespace {

model::Dict resources() {
  using model::PDFObject;
  auto box = PDFObject(model::Array{PDFObject(0), PDFObject(0), PDFObject(10), PDFObject(10)});
  model::Dict form;
  form.insert_or_assign("Subtype", PDFObject::name("Form"));
  form.insert_or_assign("BBox", box);
  model::Dict image;
  image.insert_or_assign("Subtype", PDFObject::name("Image"));
  image.insert_or_assign("Width", PDFObject(8));
  image.insert_or_assign("Height", PDFObject(8));
  model::Dict xobjects;
  xobjects.insert_or_assign("Fm0", PDFObject(model::PDFStream(form, model::Bytes("0 0 m 10 10 l S"))));
  xobjects.insert_or_assign("Im0", PDFObject(model::PDFStream(image, model::Bytes(64, 'x'))));
  model::Dict mc0;
  mc0.insert_or_assign("MCID", PDFObject(5));
  mc0.insert_or_assign("Lang", PDFObject::string("en"));
  model::Dict props;
  props.insert_or_assign("MC0", PDFObject(std::move(mc0)));
  model::Dict res;
  res.insert_or_assign("XObject", PDFObject(std::move(xobjects)));
  res.insert_or_assign("Properties", PDFObject(std::move(props)));
  return res;
}

const char* kUnits[] = {
    "/Fm0 Do\n",
    "/Im0 Do\n",
    "BI /W 2 /H 2 /BPC 8 /CS /G ID\nabcd\nEI\n",
    "/P <</MCID 3 /Alt (x)>> BDC EMC\n",
    "/Span /MC0 BDC EMC\n",
};
const char* kNames[] = {"form Do", "image Do", "inline image", "BDC inline", "BDC named"};

void BM_XObjectFamily(benchmark::State& state) {
  std::string content;
  while (content.size() < (1u << 20)) content += kUnits[state.range(0)];
  const model::Dict res = resources();
  std::uint64_t ops = 0;
  for (auto _ : state) {
    auto rm = PDFResourceManager::with_caching(false);
    PDFNullDevice dev;
    PDFPageInterpreter in(rm, dev);
    in.render_contents(res, {content}, utils::MATRIX_IDENTITY);
    ops += in.operators_executed();
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XObjectFamily)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::interp
