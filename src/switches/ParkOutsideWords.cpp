// What the switch of the agents without an "off" flag says of the entries it keeps, and the file
// it writes anew for one whose file is gone.
#include "masking/SecretMask.h"
#include "platform/Unicode.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ParkOutside.h"

namespace torvik::ParkOutside {

namespace {

using ServerSwitch::SwitchError;

/// How a parked entry starts its server, masked as every text of an entry is: its command line or
/// its address, cut when long; empty when it has neither.
std::string startedBy(const std::string& raw) {
  const std::optional<nlohmann::json> entry = ServerSwitch::jsonObject(raw);
  if (!entry || !entry->is_object()) {
    return {};
  }
  const auto texts = [&entry](const char* key) {
    TextMap found;
    if (const auto object = entry->find(key); object != entry->end() && object->is_object()) {
      for (const auto& [name, value] : object->items()) {
        if (value.is_string()) {
          found.emplace(name, value.get<std::string>());
        }
      }
    }
    return found;
  };
  const std::vector<std::string> known = SecretMask::knownSecrets(texts("env"), texts("headers"));
  std::string shown;
  if (const auto command = entry->find("command"); command != entry->end() && command->is_string()) {
    std::vector<std::string> args;
    if (const auto list = entry->find("args"); list != entry->end() && list->is_array()) {
      for (const nlohmann::json& arg : *list) {
        if (arg.is_string()) {
          args.push_back(arg.get<std::string>());
        }
      }
    }
    shown = SecretMask::commandLine(command->get<std::string>(), args, known);
  } else if (const auto url = entry->find("url"); url != entry->end() && url->is_string()) {
    shown = SecretMask::url(url->get<std::string>(), known);
  }
  constexpr std::size_t kShown = 60;
  if (Unicode::graphemeCount(shown) > kShown) {
    shown = SecretMask::cut(shown, kShown - 1) + "\u2026";
  }
  return shown;
}

} // namespace

SwitchError keptAside(const std::string& name, const std::string& raw) {
  const std::string how = startedBy(raw);
  return SwitchError::refusedFor("torvik already keeps another " + name + " it turned off there" +
                                 (how.empty() ? std::string() : " (" + how + ")") +
                                 ", and turning this one off would lose it, so its file is left alone. "
                                 "Rename this one to keep both.");
}

std::string newFile(const std::string& key, const ParkedStore::Entry& entry) {
  const bool crlf = entry.raw.find("\r\n") != std::string::npos ||
                    (entry.lines && (entry.lines->lead.find("\r\n") != std::string::npos ||
                                     entry.lines->trail.find("\r\n") != std::string::npos));
  const std::string lineBreak = crlf ? "\r\n" : "\n";
  return "{" + lineBreak + "  " + JSONSpanEditor::quoted(key) + ": {" + lineBreak + "  }" + lineBreak + "}" +
         lineBreak;
}

} // namespace torvik::ParkOutside
