// Feeds arbitrary server output through the line splitter, in chunks, and the filter's server
// rules: a rewritten line is one line of JSON with no hidden tool left to remove, and an
// unchanged line is the very same text. The proxy's relay, fed the same chunks, writes exactly
// those lines in order.
#include "helper/FilterLineSplitter.h"
#include "helper/FilterProxy.h"
#include "helper/LineRelay.h"
#include "helper/ToolFilterCore.h"
#include "platform/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace torvik;

const ToolFilterCore::ToolNames kHidden{"echo", "a/b", "\xC3\xA9"};

void filter(std::string_view line) {
  const auto changed = FilterProxy::filtered(line, kHidden);
  if (!changed) {
    return;
  }
  if (changed->find('\n') != std::string::npos || !Json::parseContainer(*changed)) {
    std::abort();
  }
  // Removing again finds nothing: every hidden tool is gone.
  if (ToolFilterCore::changedFromServer(*changed, kHidden)) {
    std::abort();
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
  {
    FilterLineSplitter splitter;
    splitter.feed(input, [&whole](std::string_view line) {
      whole.emplace_back(line);
      filter(line);
    });
    if (auto last = splitter.finish()) {
      whole.push_back(std::move(*last));
      filter(whole.back());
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
  std::string expected;
  std::string asReceived;
  for (const auto& line : whole) {
    const auto changed = FilterProxy::filtered(line, kHidden);
    expected += (changed ? *changed : line) + "\n";
    asReceived += line + "\n";
  }
  if (relayed(input, chunk, true) != expected || relayed(input, chunk, false) != asReceived) {
    std::abort();
  }
  return 0;
}
