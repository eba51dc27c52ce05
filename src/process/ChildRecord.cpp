/*
 * Turns a record of processes into JSON text and back, and moves that text to and from a file.
 * encode() writes what it holds without checking it; decode() does the checking, from the
 * top-level keys to the parent and then the two lists, and gives up on the whole record at the
 * first entry that fails. processJson and processFrom are two halves of one format, shared by
 * parent, children and adopted orphans, so a change to one needs the same change in the other.
 */
#include "process/ChildRecord.h"

#include "platform/Json.h"
#include "process/BootTicks.h"

#include <limits>

namespace torvik {

namespace {

nlohmann::json processJson(pid_t pid, StartTime started) {
  return nlohmann::json{{"pid", pid}, {"started", started.ticks}};
}

// The "pid" and "started" of an object that has exactly those keys and `extra` more: a pid the
// kernel can hand out, a start time in ticks.
std::optional<TreeMember> processFrom(const nlohmann::json& value, std::size_t extra = 0) {
  // The exact count refuses unknown keys: a child passes `extra` as 1 for its "mark" and so needs
  // three keys, while a parent or an adopted orphan needs two.
  if (!value.is_object() || value.size() != 2 + extra || !value.contains("pid") ||
      !value.contains("started")) {
    return std::nullopt;
  }
  const auto& pid = value["pid"];
  const auto& started = value["started"];
  // Negative numbers and fractions are not unsigned in the parsed JSON and fail here. The range is
  // checked before the cast below, since 4294967297 cut down to a 32-bit pid_t would become pid 1.
  if (!pid.is_number_unsigned() || !started.is_number_unsigned() || pid.get<uint64_t>() == 0 ||
      pid.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  return TreeMember{static_cast<pid_t>(pid.get<uint64_t>()), StartTime{started.get<uint64_t>()}};
}

// A child: its process and a mark that the recorded parent gave.
std::optional<ChildRecord::Child> childFrom(const nlohmann::json& value,
                                            const ChildMarker::Instance& parent) {
  const auto process = processFrom(value, 1);
  if (!process || !value.contains("mark") || !value["mark"].is_string()) {
    return std::nullopt;
  }
  std::string mark = value["mark"].get<std::string>();
  // A text that is no mark gives nothing, which also counts as unequal. With parent pid 4321
  // started at tick 987, "4321-987-5" passes and "4321-986-5" does not.
  if (ChildMarker::instanceOf(mark) != parent) {
    return std::nullopt;
  }
  return ChildRecord::Child{*process, std::move(mark)};
}

} // namespace

std::string ChildRecord::encode() const {
  nlohmann::json childList = nlohmann::json::array();
  for (const auto& child : children) {
    auto entry = processJson(child.process.pid, child.process.started);
    // The third key that childFrom asks for; its mark has to come from `parent`, or decode()
    // refuses the record.
    entry["mark"] = child.mark;
    childList.push_back(std::move(entry));
  }
  nlohmann::json adoptedList = nlohmann::json::array();
  for (const auto& orphan : adopted) {
    adoptedList.push_back(processJson(orphan.pid, orphan.started));
  }
  return Json::dump(nlohmann::json{{"adopted", adoptedList},
                                   {"boot", boot},
                                   {"children", childList},
                                   {"parent", processJson(parent.pid, parent.started)}},
                    2) +
         "\n";
}

std::optional<ChildRecord> ChildRecord::decode(std::string_view text) {
  const auto document = Json::parseObject(text);
  // Four keys in all, with each of the four names found below, leaves no room for any other.
  if (!document || document->size() != 4) {
    return std::nullopt;
  }
  for (const char* key : {"adopted", "boot", "children", "parent"}) {
    if (!document->contains(key)) {
      return std::nullopt;
    }
  }
  const auto& boot = (*document)["boot"];
  const auto& children = (*document)["children"];
  const auto& adopted = (*document)["adopted"];
  // A record written where the boot could not be told carries none, and ends nothing.
  if (!boot.is_string() ||
      (!boot.get<std::string>().empty() && !BootTicks::bootIdFrom(boot.get<std::string>())) ||
      !children.is_array() || !adopted.is_array()) {
    return std::nullopt;
  }
  // The parent is decoded before the children because each child's mark is compared with it.
  const auto parent = processFrom((*document)["parent"]);
  if (!parent) {
    return std::nullopt;
  }
  ChildRecord record{boot.get<std::string>(), ChildMarker::Instance{parent->pid, parent->started}, {}, {}};
  for (const auto& value : children) {
    auto child = childFrom(value, record.parent);
    if (!child) {
      return std::nullopt;
    }
    record.children.push_back(std::move(*child));
  }
  for (const auto& value : adopted) {
    const auto orphan = processFrom(value);
    if (!orphan) {
      return std::nullopt;
    }
    record.adopted.push_back(*orphan);
  }
  return record;
}

std::optional<ChildRecord> ChildRecord::read(const std::filesystem::path& path) {
  const auto text = FileIO::readRegularFile(path, FileIO::ReadOptions{1024 * 1024, false});
  // A file that cannot be read and a text that decode() refuses look the same to the caller.
  return text ? decode(*text) : std::nullopt;
}

std::optional<FileIO::WriteError> ChildRecord::write(const std::filesystem::path& path) const {
  return FileIO::writeAtomically(path, encode(), 0600, FileIO::Durability::untilRestart);
}

} // namespace torvik
