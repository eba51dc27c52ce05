/*
 * Converts a desktop application's record to JSON and back, so that what toJSON() writes
 * fromJSON() accepts.
 */
#include "model/HostApp.h"

#include <nlohmann/json.hpp>

namespace torvik {

nlohmann::json HostApp::toJSON() const {
  nlohmann::json value = nlohmann::json::object();
  value["name"] = name;
  value["bundlePath"] = bundlePath;
  // An absent identifier leaves the key out instead of writing null.
  if (bundleID) {
    value["bundleID"] = *bundleID;
  }
  return value;
}

std::optional<HostApp> HostApp::fromJSON(const nlohmann::json& value) {
  if (!value.is_object()) {
    return std::nullopt;
  }
  const auto name = value.find("name");
  const auto path = value.find("bundlePath");
  if (name == value.end() || !name->is_string() || path == value.end() || !path->is_string()) {
    return std::nullopt;
  }
  HostApp app{name->get<std::string>(), path->get<std::string>(), std::nullopt};
  // Null counts as missing, but another non-text value rejects the whole record: a "bundleID" of 5
  // gives nothing, not an application without an identifier.
  if (const auto id = value.find("bundleID"); id != value.end() && !id->is_null()) {
    if (!id->is_string()) {
      return std::nullopt;
    }
    app.bundleID = id->get<std::string>();
  }
  return app;
}

} // namespace torvik
