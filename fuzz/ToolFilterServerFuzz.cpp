// Feeds arbitrary server output through the line splitter, in chunks, and the filter's server
// rules. No hidden tool reaches the agent in a tool list it can read: the strict reader finds none
// in what leaves, and a reply that only a lenient reader takes loses exactly its hidden tools and
// keeps every other byte. The lenient cut agrees with the strict path on every line both read.
// A line leaves as one line; an unchanged line is the very same text; the proxy's relay, fed the
// same chunks, writes exactly those lines in order.
#include "helper/FilterLineSplitter.h"
#include "helper/FilterProxy.h"
#include "helper/LineRelay.h"
#include "helper/ServerLine.h"
#include "helper/ToolFilterCore.h"
#include "platform/Json.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace torvik;
using json = nlohmann::json;

const ToolFilterCore::ToolNames kHidden{"echo", "a/b", "\xC3\xA9"};

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// A hidden tool in a tool list of the strictly read value, found here without the filter's code:
// a message's result.tools whose items are all objects.
bool listsHidden(const json& value) {
  const auto lists = [](const json& message) {
    if (!message.is_object() || !message.contains("result") || !message["result"].is_object()) {
      return false;
    }
    const json& result = message["result"];
    const auto tools = result.find("tools");
    if (tools == result.end() || !tools->is_array() ||
        !std::all_of(tools->begin(), tools->end(), [](const json& tool) { return tool.is_object(); })) {
      return false;
    }
    return std::any_of(tools->begin(), tools->end(), [](const json& tool) {
      const auto name = tool.find("name");
      return name != tool.end() && name->is_string() &&
             kHidden.count(name->get_ref<const std::string&>()) > 0;
    });
  };
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), lists);
  }
  return lists(value);
}

// What leaves for one line; its checks cost few parses, since they run at every line.
std::string filter(std::string_view line) {
  const auto changed = FilterProxy::filtered(line, kHidden);
  const std::string_view out = changed ? std::string_view(*changed) : line;
  check(out.find('\n') == std::string_view::npos);
  // Removing again finds nothing: every hidden tool is gone.
  check(!changed || !ToolFilterCore::changedFromServer(*changed, kHidden));
  std::string outStorage;
  const auto read = Json::parseContainer(ToolFilterCore::asText(out, outStorage));
  check(!read || !listsHidden(*read));
  if (!ToolFilterCore::mayListTools(line)) {
    return std::string(out); // no member of it can be "tools"
  }
  // Where the strict reader takes the line, the lenient cut leaves the value the strict path makes.
  std::string storage;
  const std::string_view text = ToolFilterCore::asText(line, storage);
  if (changed ? Json::parseContainer(text).has_value() : read.has_value()) {
    const auto cut = ServerLine::withoutHidden(text, kHidden);
    check(cut.has_value() == changed.has_value());
    check(!cut || Json::parseContainer(*cut) == read);
  }
  return std::string(out);
}

// Fuzz bytes as the text of a string that every lenient reader takes: no quote or line feed, and
// a backslash that starts no escape written as an escaped backslash.
std::string stringText(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"' || c == '\n') {
      continue;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
    const bool unicode = next == 'u' && i + 5 < bytes.size() &&
                         std::all_of(bytes.begin() + i + 2, bytes.begin() + i + 6,
                                     [](char digit) { return Numbers::hexDigitValue(digit) >= 0; });
    if (unicode) {
      text.append(bytes.substr(i, 6));
      i += 5;
    } else if (next != '\0' && std::string_view("\\/bfnrt").find(next) != std::string_view::npos) {
      text.append(bytes.substr(i, 2));
      ++i;
    } else {
      text += "\\\\";
    }
  }
  return text;
}

// A tools/list reply built from the bytes that the strict reader refuses (a lone surrogate, a
// number beyond a double, a schema deeper than 512, NaN, a raw control character), with the bytes
// in its descriptions: the filter leaves exactly the tools that are not hidden, each as written,
// between the same separators.
void embed(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t at) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
  };
  const char* const kNames[] = {"\"echo\"", "\"a\\/b\"",    "\"\\u00e9\"",
                                "\"add\"",  "\"x\\u0065\"", "\"echo \""};
  const bool kHiddenName[] = {true, true, true, false, false, false};
  const char* const kSeparators[] = {",", " , ", ",\t", "\r,  "};
  const std::string refused[] = {R"("\ud83d")", "1e400", std::string(513, '[') + std::string(513, ']'), "NaN",
                                 "\"\x01\""};
  const std::string text = stringText(bytes.substr(std::min<std::size_t>(bytes.size(), 4)));
  const std::size_t count = byte(0) % 4 + 1;
  const std::size_t odd = byte(1) % count; // the tool that holds what the strict reader refuses
  const std::string separator = kSeparators[byte(2) % 4];
  std::string all;
  std::string kept;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t name = (byte(3) + i * 7 + (byte(i + 4) >> 5)) % 6;
    std::string tool = std::string("{\"name\":") + kNames[name] + ",\"description\":\"" + text + "\"";
    if (i == odd) {
      tool += ",\"inputSchema\":{\"x\":" + refused[(byte(0) >> 2) % 5] + "}";
    }
    tool += "}";
    all += (i == 0 ? "" : separator) + tool;
    if (!kHiddenName[name]) {
      kept += (kept.empty() ? "" : separator) + tool;
    }
  }
  const std::string head = byte(2) & 4 ? R"([{"jsonrpc":"2.0","id":0,"result":{}},)" : "";
  const std::string tail = head.empty() ? "" : "]";
  const auto reply = [&](const std::string& tools) {
    return head + R"({"jsonrpc":"2.0","id":1,"result":{"tools":[ )" + tools + R"( ],"nextCursor":"n"}})" +
           tail;
  };
  const std::string line = reply(all);
  check(!Json::parseContainer(line));
  const auto changed = FilterProxy::filtered(line, kHidden);
  if (kept == all) {
    check(!changed);
  } else {
    check(changed == reply(kept));
  }
}

// A hide file in a folder of its own, removed at exit.
HideFile& hideFile(bool hiding) {
  static const std::filesystem::path kFolder = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "torvik-fuzz-hide-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    return std::filesystem::path(folder);
  }();
  // Registered after the path exists, so it runs before the path is destroyed at exit.
  static const bool kRemovedAtExit = std::atexit([] {
                                       std::error_code ignored;
                                       std::filesystem::remove_all(kFolder, ignored);
                                     }) == 0;
  (void)kRemovedAtExit;
  auto make = [](const char* name, const char* text) {
    const auto path = kFolder / name;
    std::FILE* out = std::fopen(path.c_str(), "w");
    std::fputs(text, out);
    std::fclose(out);
    return new HideFile(path.string());
  };
  static HideFile* hidingFile = make("hiding.json", "{\"hide\":[\"echo\",\"a/b\",\"\xC3\xA9\"]}");
  static HideFile* emptyFile = make("empty.json", "{\"hide\":[]}");
  return hiding ? *hidingFile : *emptyFile;
}

// The relay's output for the stream in chunks of the given size.
std::string relayed(std::string_view input, std::size_t chunk, bool hiding) {
  std::string output;
  LineRelay relay(
      hideFile(hiding),
      [](std::string_view bytes, const ToolFilterCore::ToolNames&) {
        return ToolFilterCore::mayListTools(bytes);
      },
      [](std::string_view line, const ToolFilterCore::ToolNames& hidden) {
        auto changed = FilterProxy::filtered(line, hidden);
        return changed ? LineRelay::Decision{LineRelay::Decision::Kind::replaced, std::move(*changed)}
                       : LineRelay::Decision{LineRelay::Decision::Kind::asReceived, {}};
      },
      [&output](std::vector<iovec>& parts) {
        for (const auto& part : parts) {
          output.append(static_cast<const char*>(part.iov_base), part.iov_len);
        }
      });
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    relay.feed(input.substr(at, chunk));
  }
  relay.finish();
  return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> whole;
  std::string expected;
  std::string asReceived;
  {
    FilterLineSplitter splitter;
    const auto add = [&](std::string_view line) {
      whole.emplace_back(line);
      expected += filter(line) + "\n";
      asReceived += std::string(line) + "\n";
    };
    splitter.feed(input, add);
    if (auto last = splitter.finish()) {
      add(*last);
    }
  }
  // The same stream in small chunks gives the same lines.
  const std::size_t chunk = input.empty() ? 1 : static_cast<unsigned char>(input.back()) % 13 + 1;
  FilterLineSplitter splitter;
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    for (auto& line : splitter.feed(input.substr(at, chunk))) {
      pieces.push_back(std::move(line));
    }
  }
  if (auto last = splitter.finish()) {
    pieces.push_back(std::move(*last));
  }
  if (pieces != whole) {
    std::abort();
  }
  if (relayed(input, chunk, true) != expected || relayed(input, chunk, false) != asReceived) {
    std::abort();
  }
  embed(input);
  return 0;
}
