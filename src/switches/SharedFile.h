#pragma once

#include "model/ServerSource.h"
#include "model/SwitchPlan.h"

#include <filesystem>
#include <string>
#include <vector>

/// One config file that several agents read: a path that is a symbolic link to another agent's
/// file (a dotfiles set-up, or one agent's file linked into another's folder). A switch writes
/// the file the link leads to, so it changes every agent that reads it, and its preview must say
/// so; a file that two names share as a hard link is never written, since replacing it under one
/// name would part it from the other.
namespace torvik::SharedFile {

/// The name under which planners gather the edits of one file: the path its links lead to, or
/// the path itself when it leads nowhere (a missing file, a dangling link).
std::string key(const std::string& path);

/// Names in each change of an agent's file every other agent of `readers` (the agent catalogue:
/// label and config path) whose path reaches the same file through links, with a line that says
/// so. An entry parked outside the file is kept for each of them that parks its entries the same
/// way too, so that the server shows as off there as well, and it is taken out of their stores
/// again when it is turned on. A change is refused, with its reason among the plan's problems,
/// when another agent reaches its file under a second name (a hard link), or when torvik keeps
/// another entry of that name turned off for one of them.
void nameEveryReader(SwitchPlan& plan,
                     const std::vector<ServerSource>& readers,
                     const std::filesystem::path& parkedDirectory);

} // namespace torvik::SharedFile
