// The shared, immutable things a document hands out: resolved objects,
// built pages and simple-font code maps. Holders keep them alive on their
// own, whatever the document's caches drop.
#pragma once

#include <memory>

#include "font/encoding_db.h"
#include "model/objects.h"

namespace vantrel::document {

class PDFPage;

using SharedObject = std::shared_ptr<const model::PDFObject>;
using SharedPage = std::shared_ptr<const PDFPage>;
using SharedEncodingMap = std::shared_ptr<const font::EncodingMap>;

}  // namespace vantrel::document
