// Groups whose classes and functions are not built yet register nothing.
// Building a group: delete its definition here and define it in the group's
// own source, adding the names in the order the module's __all__ must list.
#include "groups.h"

namespace vantrel::py {}  // namespace vantrel::py
