// Visual order for word and cell texts under the default directions.
#pragma once

#include <string>

namespace vantrel::table {

// Each line put into visual order by the bidirectional algorithm, then the
// Arabic presentation forms composed (NFKC) when any occur.
std::string reorder_for_output(std::string text);

}  // namespace vantrel::table
