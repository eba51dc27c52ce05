#pragma once

#include "status/AgentAsk.h"
#include "status/AskRecord.h"
#include "status/StrictJson.h"

/// Readers of the ask records at a position inside a larger document, so that a bad value in
/// the status file's `asks` list names its full path.
namespace torvik::RecordCoding {

AgentAsk readAgentAsk(StrictJson::ObjectReader& reader);
AskRecord readAskRecord(StrictJson::ObjectReader& reader);

/// Runs `read` over a whole document and wraps the result.
template <class T, class Read> Decoded<T> decodeDocument(const nlohmann::json& value, Read read) {
  std::string error;
  StrictJson::ObjectReader reader(value, std::string(), error);
  T decoded = read(reader);
  if (!error.empty()) {
    return Unexpected(std::move(error));
  }
  return decoded;
}

} // namespace torvik::RecordCoding
