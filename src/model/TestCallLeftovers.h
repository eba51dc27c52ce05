#pragma once

#include "platform/UserDefaults.h"

#include <filesystem>

namespace torvik::TestCallLeftovers {

/// Removes what the retired test-call feature left behind, once per store (flag
/// "testCallLeftoversRemoved"): its four preference keys and the "test-requests" folder inside
/// the data folder. A folder that cannot be removed is left; the flag is set all the same.
void remove(UserDefaults& store, const std::filesystem::path& directory);

} // namespace torvik::TestCallLeftovers
