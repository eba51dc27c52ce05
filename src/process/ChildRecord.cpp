#include "process/ChildRecord.h"

#include "platform/Json.h"

#include <limits>

namespace torvik {

namespace {

nlohmann::json processJson(pid_t pid, StartTime started) {
  return nlohmann::json{{"pid", pid}, {"started", started.ticks}};
}

// One {"pid": …, "started": …} object: a pid the kernel can hand out, a start time in ticks.
std::optional<TreeMember> processFrom(const nlohmann::json& value) {
  if (!value.is_object() || value.size() != 2 || !value.contains("pid") || !value.contains("started")) {
    return std::nullopt;
  }
  const auto& pid = value["pid"];
  const auto& started = value["started"];
  if (!pid.is_number_unsigned() || !started.is_number_unsigned() || pid.get<uint64_t>() == 0 ||
      pid.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  return TreeMember{static_cast<pid_t>(pid.get<uint64_t>()), StartTime{started.get<uint64_t>()}};
}

} // namespace

std::string ChildRecord::encode() const {
  nlohmann::json listed = nlohmann::json::array();
  for (const auto& child : children) {
    listed.push_back(processJson(child.pid, child.started));
  }
  return Json::dump(nlohmann::json{{"children", listed}, {"parent", processJson(parent.pid, parent.started)}},
                    2) +
         "\n";
}

std::optional<ChildRecord> ChildRecord::decode(std::string_view text) {
  const auto document = Json::parseObject(text);
  if (!document || document->size() != 2 || !document->contains("parent") ||
      !document->contains("children") || !(*document)["children"].is_array()) {
    return std::nullopt;
  }
  const auto parent = processFrom((*document)["parent"]);
  if (!parent) {
    return std::nullopt;
  }
  ChildRecord record{ChildMarker::Instance{parent->pid, parent->started}, {}};
  for (const auto& value : (*document)["children"]) {
    const auto child = processFrom(value);
    if (!child) {
      return std::nullopt;
    }
    record.children.push_back(*child);
  }
  return record;
}

std::optional<ChildRecord> ChildRecord::read(const std::filesystem::path& path) {
  const auto text = FileIO::readRegularFile(path, FileIO::ReadOptions{1024 * 1024, false});
  return text ? decode(*text) : std::nullopt;
}

std::optional<FileIO::WriteError> ChildRecord::write(const std::filesystem::path& path) const {
  return FileIO::writeAtomically(path, encode(), 0600, FileIO::Durability::untilRestart);
}

} // namespace torvik
