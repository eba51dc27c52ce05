#pragma once

#include "helper/FilterLineSplitter.h"
#include "helper/HideFile.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <vector>

namespace torvik {

/// One direction of the filter proxy: lines are collected whole and decided on, and those that
/// stay as they are leave as the bytes received. The hide list is looked up once per chunk read
/// (an edit counts from the next read on), and the complete lines of one chunk leave together in
/// one write, so a flood of small messages costs a few system calls, not a few per message.
class LineRelay final {
public:
  /// What becomes of one whole line.
  struct Decision {
    enum class Kind { asReceived, replaced, dropped };
    Kind kind = Kind::asReceived;
    std::string text; ///< the replacement (only for `replaced`)
  };

  /// Where a direction writes: whole lines, each ending with a line feed, in one call.
  using Output = std::function<void(std::vector<iovec>& parts)>;

  using Decide = std::function<Decision(std::string_view line, const ToolFilterCore::ToolNames& hidden)>;
  /// False when no line of a chunk can need a decision (a test on the chunk's bytes that is true
  /// for the chunk whenever it is true for one of its lines); such a chunk passes on whole.
  using Screen = std::function<bool(std::string_view chunk, const ToolFilterCore::ToolNames& hidden)>;

  LineRelay(HideFile& hideFile, Screen screen, Decide decide, Output output);

  /// Relays the next chunk of input.
  void feed(std::string_view chunk);
  /// At the end of input: a last line without a line feed goes on with one added.
  void finish();

private:
  void passWhole(std::string_view chunk);
  void addLine(std::string_view line, bool insideChunk, const ToolFilterCore::ToolNames& hidden);
  void flush();

  HideFile& m_hideFile;
  Screen m_screen;
  Decide m_decide;
  Output m_output;
  FilterLineSplitter m_splitter;
  std::vector<iovec> m_parts;
  std::deque<std::string> m_replacements;
};

} // namespace torvik
