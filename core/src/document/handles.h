// The shared, immutable things a document hands out: resolved objects and
// built pages. Holders keep them alive on their
// own, whatever the document's caches drop.
#pragma once

#include <memory>

#include "model/objects.h"

namespace vantrel::document {

class PDFPage;

using SharedObject = std::shared_ptr<const model::PDFObject>;
using SharedPage = std::shared_ptr<const PDFPage>;

}  // namespace vantrel::document
