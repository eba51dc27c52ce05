/*
 * Converts an ask with its outcome to a JSON object and back. One table pairs each state with its
 * raw word and serves both directions, so writing and reading cannot drift apart. Decoding runs
 * the record reader over the document and gives back either the record or the error text that the
 * reader left.
 */
#include "status/AskRecord.h"

#include "status/RecordCoding.h"

#include <array>

namespace torvik {

namespace {

struct StateName {
  AskRecord::State state;
  std::string_view raw;
};

constexpr std::array<StateName, 4> kStates{{
    {AskRecord::State::waiting, "waiting"},
    {AskRecord::State::done, "done"},
    {AskRecord::State::no, "no"},
    {AskRecord::State::expired, "expired"},
}};

} // namespace

// A value outside the table gives an empty view, which stateFromRaw would not accept back.
std::string_view AskRecord::rawValue(State state) {
  for (const auto& entry : kStates) {
    if (entry.state == state) {
      return entry.raw;
    }
  }
  return {};
}

std::optional<AskRecord::State> AskRecord::stateFromRaw(std::string_view raw) {
  for (const auto& entry : kStates) {
    if (entry.raw == raw) {
      return entry.state;
    }
  }
  return std::nullopt;
}

nlohmann::json AskRecord::toJson() const {
  nlohmann::json object = nlohmann::json::object();
  object["id"] = id;
  object["server"] = server;
  StrictJson::putOptional(object, "tool", tool);
  object["action"] = std::string(AgentAsk::rawValue(action));
  object["agent"] = agent;
  object["asked"] = StrictJson::dateText(asked);
  object["state"] = std::string(rawValue(state));
  if (answered) {
    object["answered"] = StrictJson::dateText(*answered);
  }
  return object;
}

Decoded<AskRecord> AskRecord::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<AskRecord>(value, RecordCoding::readAskRecord);
}

// The record is built even when a key fails, so it may be used only if the reader holds no error;
// decodeDocument checks that.
AskRecord RecordCoding::readAskRecord(StrictJson::ObjectReader& reader) {
  AskRecord record;
  record.id = reader.text("id");
  record.server = reader.text("server");
  record.tool = reader.optionalText("tool");
  const std::string action = reader.text("action");
  // An unknown word is reported only while the reader is still ok, so that a missing "action" is
  // not also reported as a bad word.
  if (const auto known = AgentAsk::actionFromRaw(action)) {
    record.action = *known;
  } else if (reader.ok()) {
    reader.invalid("action", "is not hide_tool, show_tool, turn_off or turn_on");
  }
  record.agent = reader.text("agent");
  record.asked = reader.date("asked");
  const std::string state = reader.text("state");
  if (const auto known = AskRecord::stateFromRaw(state)) {
    record.state = *known;
  } else if (reader.ok()) {
    reader.invalid("state", "is not waiting, done, no or expired");
  }
  record.answered = reader.optionalDate("answered");
  return record;
}

} // namespace torvik
