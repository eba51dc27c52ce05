#pragma once

// A server entry of an agent's registered config file, as discovery gives it, for planner tests.

#include "model/ServerConfig.h"

#include <string>
#include <utility>

namespace torvik::test {

/// The stdio entry "github" with the command "npx", read from the agent's registered file `path`.
inline ServerConfig registeredEntry(std::string label, std::string path) {
  ServerConfig c;
  c.id = "reg:" + label + ":github";
  c.name = "github";
  c.source = {std::move(label), std::move(path)};
  c.command = "npx";
  return c;
}

} // namespace torvik::test
