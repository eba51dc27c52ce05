#pragma once

#include <string_view>

namespace torvik {

/// Names the calling thread for debuggers and `ps`; Linux keeps at most 15 bytes, so longer
/// names are cut.
void setCurrentThreadName(std::string_view name);

} // namespace torvik
