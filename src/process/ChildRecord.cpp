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

nlohmann::json processesJson(const std::vector<TreeMember>& processes) {
  nlohmann::json listed = nlohmann::json::array();
  for (const auto& process : processes) {
    listed.push_back(processJson(process.pid, process.started));
  }
  return listed;
}

// Every element of an array as a process; nothing when one is not.
std::optional<std::vector<TreeMember>> processesFrom(const nlohmann::json& value) {
  if (!value.is_array()) {
    return std::nullopt;
  }
  std::vector<TreeMember> processes;
  for (const auto& element : value) {
    const auto process = processFrom(element);
    if (!process) {
      return std::nullopt;
    }
    processes.push_back(*process);
  }
  return processes;
}

} // namespace

std::string ChildRecord::encode() const {
  nlohmann::json document{{"children", processesJson(children)},
                          {"parent", processJson(parent.pid, parent.started)}};
  if (!adopted.empty()) {
    document["adopted"] = processesJson(adopted);
  }
  return Json::dump(document, 2) + "\n";
}

std::optional<ChildRecord> ChildRecord::decode(std::string_view text) {
  const auto document = Json::parseObject(text);
  const std::size_t keys = document && document->contains("adopted") ? 3 : 2;
  if (!document || document->size() != keys || !document->contains("parent") ||
      !document->contains("children")) {
    return std::nullopt;
  }
  const auto parent = processFrom((*document)["parent"]);
  auto children = processesFrom((*document)["children"]);
  auto adopted = keys == 3 ? processesFrom((*document)["adopted"]) : std::vector<TreeMember>{};
  if (!parent || !children || !adopted) {
    return std::nullopt;
  }
  return ChildRecord{ChildMarker::Instance{parent->pid, parent->started}, std::move(*children),
                     std::move(*adopted)};
}

std::optional<ChildRecord> ChildRecord::read(const std::filesystem::path& path) {
  const auto text = FileIO::readRegularFile(path, FileIO::ReadOptions{1024 * 1024, false});
  return text ? decode(*text) : std::nullopt;
}

std::optional<FileIO::WriteError> ChildRecord::write(const std::filesystem::path& path) const {
  return FileIO::writeAtomically(path, encode(), 0600, FileIO::Durability::untilRestart);
}

} // namespace torvik
