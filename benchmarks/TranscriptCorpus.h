#pragma once

// Generated Claude Code transcripts shaped like real ones, for the usage benchmarks: sessions of
// user prompts, assistant text and thinking blocks, built-in tool calls with their (long) results
// echoed in "toolUseResult", MCP tool calls on 1-5 % of the lines of each file, lines that only
// mention an MCP tool in their text, and the odd screenshot whose base64 line outgrows a read.
// Texts carry JSON escapes, ANSI colour codes and non-ASCII letters, as real ones do.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace torvik::bench {

/// The corpus size in bytes: TORVIK_USAGE_BENCH_MB mebibytes, 1024 when unset.
inline std::size_t corpusBytesFromEnvironment() {
  const char* megabytes = std::getenv("TORVIK_USAGE_BENCH_MB");
  const long value = megabytes ? std::strtol(megabytes, nullptr, 10) : 0;
  return static_cast<std::size_t>(value > 0 ? value : 1024) << 20;
}

/// A fast, seedable generator (splitmix64): the corpus is the same on every run.
class CorpusRandom {
public:
  explicit CorpusRandom(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  double unit() { return static_cast<double>(next() >> 11) / static_cast<double>(uint64_t{1} << 53); }
  /// Log-uniform between the two bounds: most values small, a few large, as line sizes are.
  std::size_t spread(std::size_t least, std::size_t most) {
    return static_cast<std::size_t>(std::exp(std::log(static_cast<double>(least)) +
                                             unit() * std::log(static_cast<double>(most) / least)));
  }

private:
  uint64_t m_state;
};

/// Long runs of already escaped JSON string content, cut only between whole tokens so that no
/// escape or UTF-8 sequence is ever split.
class TextPool {
public:
  TextPool(CorpusRandom& random, const std::vector<std::string_view>& tokens, std::size_t size) {
    while (m_text.size() < size) {
      m_starts.push_back(m_text.size());
      m_text += tokens[random.below(tokens.size())];
    }
    m_starts.push_back(m_text.size());
  }
  void append(std::string& out, CorpusRandom& random, std::size_t length) const {
    length = std::min(length, m_text.size() / 2);
    const std::size_t first = m_starts[random.below(m_starts.size() / 2)];
    const auto last = std::lower_bound(m_starts.begin(), m_starts.end(), first + length);
    out.append(m_text, first, (last == m_starts.end() ? m_text.size() : *last) - first);
  }

private:
  std::string m_text;
  std::vector<std::size_t> m_starts;
};

class TranscriptWriter {
public:
  explicit TranscriptWriter(uint64_t seed)
      : m_random(seed),
        m_prose(m_random,
                {"the ",     "build ",   "fails ",   "because ",  "config ",     "server ",
                 "returns ", "error ",   "when ",    "tests ",    "run ",        "with ",
                 "missing ", "token ",   "path ",    "module ",   "found ",      "update ",
                 "handler ", "request ", "value ",   "I'll ",     "check ",      "first. ",
                 "Now ",     "let's ",   "fix ",     "it.\\n",    "\\n\\n",      "— ",
                 "naïve ",   "→ ",       "✓ ",       "café ",     "`npm test` ", "\\\"quoted\\\" ",
                 "résumé ",  "日本語 ",  "done.\\n", "- item\\n", "**note** "},
                4 << 20),
        m_code(m_random,
               {"const ",     "return ",    "function ",     "if (",        ") {\\n",      "}\\n",
                "  ",         "\\t",        "userId",        "requestBody", "self.",       "=> ",
                "import ",    "from ",      "\\\"./lib\\\"", ";\\n",        "async ",      "await ",
                "fetch(url)", "cache_key",  "init()",        "errorCode",   "[i]",         " === ",
                "\\\\n",      "// TODO\\n", "px;",           "0x1f",        "max_retries", "\\u001b[32m",
                "\\u001b[0m", "PASS ",      "FAIL ",         "ok\\n",       "src/app.ts",  "line 42"},
               4 << 20),
        m_json(m_random,
               {"{\\\"id\\\":", "1234,", "\\\"title\\\":\\\"", "Fix login\\\",",
                "\\\"state\\\":\\\"open\\\",", "\\\"labels\\\":[\\\"bug\\\"],", "\\\"body\\\":\\\"",
                "Steps to reproduce\\\\n", "\\\"},", "\\\"url\\\":\\\"https://example.test/i/9\\\",", "null,",
                "true,", "[],", "\\\"user\\\":{", "\\\"login\\\":\\\"dev\\\"},"},
               1 << 20),
        m_base64(m_random,
                 {"iVBORw0K", "GgoAAAAN", "SUhEUgAA", "A+8AAAHg", "CAYAAAB/", "xAAAAAlw", "SFlzAAAL"},
                 2 << 20) {}

  /// Appends one session's lines, about `bytes` of them, with MCP calls on `mcpShare` of the lines.
  void
  session(std::string& out, std::size_t bytes, double mcpShare, const std::string& project, int64_t& millis) {
    m_session = uuid();
    m_project = project;
    // Steps and how many lines each writes: prompt 1, text 1, thinking 1, built-in call 2, MCP
    // call 2, a mention of an MCP tool 1, a screenshot 2. The MCP weight gives the share asked for.
    const double others = 3 + 14 + 8 + 30 * 2 + 0.4 + 0.03 * 2;
    const double mcpWeight = mcpShare * others / (1 - 2 * mcpShare);
    const double weights[] = {3, 14, 8, 30, mcpWeight, 0.4, 0.03};
    double total = 0;
    for (double weight : weights) {
      total += weight;
    }
    const std::size_t end = out.size() + bytes;
    if (m_random.below(3) == 0) {
      out += R"({"type":"summary","summary":")";
      m_prose.append(out, m_random, 60);
      out += R"(","leafUuid":")" + uuid() + "\"}\n";
    }
    while (out.size() < end) {
      double pick = m_random.unit() * total;
      int step = 0;
      while (step < 6 && pick >= weights[step]) {
        pick -= weights[step++];
      }
      millis += 200 + static_cast<int64_t>(m_random.below(40000));
      switch (step) {
      case 0:
        userPrompt(out, millis, false);
        break;
      case 1:
        assistant(out, millis, [&] { textBlock(out, m_random.spread(80, 4000)); });
        break;
      case 2:
        assistant(out, millis, [&] { thinkingBlock(out); });
        break;
      case 3:
        builtInCall(out, millis);
        break;
      case 4:
        mcpCall(out, millis);
        break;
      case 5:
        mention(out, millis);
        break;
      default:
        screenshot(out, millis);
        break;
      }
    }
  }

private:
  void head(std::string& out) {
    out += R"({"parentUuid":")" + m_parent +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/dev/src/)" + m_project +
           R"(","sessionId":")" + m_session + R"(","version":"1.0.83","gitBranch":"main",)";
  }
  void tail(std::string& out, int64_t millis) {
    m_parent = uuid();
    out += R"("uuid":")" + m_parent + R"(","timestamp":")" + isoMillis(millis) + "\"";
  }

  template <class Block> void assistant(std::string& out, int64_t millis, Block block) {
    head(out);
    out += R"("message":{"id":"msg_01)" + id(22) +
           R"(","type":"message","role":"assistant","model":"claude-sonnet-4-20250514","content":[)";
    block();
    out +=
        R"(],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":4,"cache_creation_input_tokens":)" +
        std::to_string(m_random.below(9000)) + R"(,"cache_read_input_tokens":)" +
        std::to_string(10000 + m_random.below(90000)) + R"(,"output_tokens":)" +
        std::to_string(1 + m_random.below(900)) + R"(,"service_tier":"standard"}},"requestId":"req_011C)" +
        id(20) + R"(","type":"assistant",)";
    tail(out, millis);
    out += "}\n";
  }

  void userPrompt(std::string& out, int64_t millis, bool mentionTool) {
    head(out);
    out += R"("type":"user","message":{"role":"user","content":")";
    m_prose.append(out, m_random, m_random.spread(20, 3000));
    if (mentionTool) {
      out += " Why did mcp__github__create_issue fail? Compare with mcp__linear__list_issues.";
    }
    out += "\"},";
    tail(out, millis);
    out += "}\n";
  }

  void textBlock(std::string& out, std::size_t length) {
    out += R"({"type":"text","text":")";
    m_prose.append(out, m_random, length);
    out += "\"}";
  }

  void thinkingBlock(std::string& out) {
    out += R"({"type":"thinking","thinking":")";
    m_prose.append(out, m_random, m_random.spread(200, 6000));
    out += R"(","signature":")";
    m_base64.append(out, m_random, m_random.spread(300, 1500));
    out += "\"}";
  }

  void
  toolUse(std::string& out, const std::string& name, const std::string& toolId, std::size_t inputLength) {
    out += R"({"type":"tool_use","id":")" + toolId + R"(","name":")" + name + R"(","input":{"command":")";
    m_code.append(out, m_random, inputLength);
    out += R"(","description":")";
    m_prose.append(out, m_random, 40);
    out += "\"}}";
  }

  void toolResult(
      std::string& out, int64_t millis, const std::string& toolId, const TextPool& pool, std::size_t length) {
    head(out);
    out += R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + toolId +
           R"(","type":"tool_result","content":")";
    const std::size_t start = out.size();
    pool.append(out, m_random, length);
    const std::string content = out.substr(start);
    out += R"("}]},)";
    tail(out, millis);
    out += R"(,"toolUseResult":{"stdout":")" + content +
           R"(","stderr":"","interrupted":false,"isImage":false}})"
           "\n";
  }

  void builtInCall(std::string& out, int64_t& millis) {
    static const char* const kTools[] = {"Bash", "Read", "Edit", "Grep", "Glob", "Write", "TodoWrite"};
    const std::string toolId = "toolu_01" + id(22);
    const std::size_t input = m_random.below(4) == 0 ? m_random.spread(200, 8000) : m_random.spread(20, 300);
    assistant(out, millis, [&] { toolUse(out, kTools[m_random.below(std::size(kTools))], toolId, input); });
    millis += 50 + static_cast<int64_t>(m_random.below(5000));
    toolResult(out, millis, toolId, m_code, m_random.spread(60, 30000));
  }

  void mcpCall(std::string& out, int64_t& millis) {
    static const char* const kNames[] = {
        "mcp__github__create_issue",       "mcp__github__list_pull_requests",
        "mcp__linear__list_issues",        "mcp__postgres__query",
        "mcp__sentry__search_issues",      "mcp__filesystem__read_file",
        "mcp__context7__get-library-docs", "mcp__plugin_dev_browser__navigate",
        "mcp__playwright__browser_click"};
    const std::string toolId = "toolu_01" + id(22);
    assistant(out, millis, [&] {
      if (m_random.below(3) == 0) {
        textBlock(out, m_random.spread(40, 600));
        out += ',';
      }
      toolUse(out, kNames[m_random.below(std::size(kNames))], toolId, m_random.spread(30, 2500));
    });
    millis += 100 + static_cast<int64_t>(m_random.below(8000));
    toolResult(out, millis, toolId, m_json, m_random.spread(80, 12000));
  }

  // A line that names MCP tools only in its text: a prompt, or a settings file read back.
  void mention(std::string& out, int64_t millis) {
    if (m_random.below(2) == 0) {
      userPrompt(out, millis, true);
      return;
    }
    const std::string toolId = "toolu_01" + id(22);
    head(out);
    out +=
        R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + toolId +
        R"(","type":"tool_result","content":"{\n  \"permissions\": {\n    \"allow\": [\"mcp__github__create_issue\", \"mcp__sentry__search_issues\"]\n  }\n}\n"}]},)";
    tail(out, millis);
    out += "}\n";
  }

  // A screenshot handed back as base64: the line is far longer than one read.
  void screenshot(std::string& out, int64_t& millis) {
    const std::string toolId = "toolu_01" + id(22);
    assistant(out, millis, [&] { toolUse(out, "mcp__playwright__browser_take_screenshot", toolId, 40); });
    millis += 900;
    head(out);
    out +=
        R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + toolId +
        R"(","type":"tool_result","content":[{"type":"image","source":{"type":"base64","media_type":"image/png","data":")";
    m_base64.append(out, m_random, m_random.spread(100000, 1800000));
    out += R"("}}]}]},)";
    tail(out, millis);
    out += "}\n";
  }

  std::string id(std::size_t length) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::string text(length, '0');
    for (char& c : text) {
      c = kAlphabet[m_random.below(sizeof kAlphabet - 1)];
    }
    return text;
  }
  std::string uuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
    for (char& c : text) {
      if (c == 'x') {
        c = kHex[m_random.below(16)];
      }
    }
    return text;
  }
  static std::string isoMillis(int64_t millis) {
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
  }

  CorpusRandom m_random;
  TextPool m_prose;
  TextPool m_code;
  TextPool m_json;
  TextPool m_base64;
  std::string m_session;
  std::string m_project;
  std::string m_parent;
};

/// A temporary home whose ~/.claude/projects holds about `bytes` of transcripts in `files`
/// sessions of very different sizes, spread over a dozen projects; removed with the object.
class TranscriptCorpus {
public:
  TranscriptCorpus(std::size_t bytes, int files) {
    char folder[] = "/tmp/torvik-usage-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      std::abort();
    }
    m_home = folder;
    for (int file = 0; file < files; ++file) {
      m_files.push_back(m_home / ".claude" / "projects" / ("-home-dev-src-" + projectOf(file)) /
                        ("session-" + std::to_string(file) + ".jsonl"));
    }
    // Generated in a child, so that the memory it takes never counts towards what the
    // benchmark process measures of itself.
    const pid_t child = ::fork();
    if (child == 0) {
      generate(bytes);
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::abort();
    }
    for (const auto& file : m_files) {
      m_bytes += std::filesystem::file_size(file);
    }
    // Written back now, so that no measurement competes with the write-back.
    ::sync();
  }
  ~TranscriptCorpus() {
    std::error_code error;
    std::filesystem::remove_all(m_home, error);
  }
  TranscriptCorpus(const TranscriptCorpus&) = delete;
  TranscriptCorpus& operator=(const TranscriptCorpus&) = delete;

  const std::filesystem::path& home() const { return m_home; }
  const std::vector<std::filesystem::path>& files() const { return m_files; }
  std::size_t bytes() const { return m_bytes; }

  /// Reads every file once, so that all of them are in the page cache.
  void warm() const {
    std::vector<char> chunk(1 << 20);
    for (const auto& file : m_files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      while (fd >= 0 && ::read(fd, chunk.data(), chunk.size()) > 0) {
      }
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }

private:
  static std::string projectOf(int file) { return "project-" + std::to_string(file % 12); }

  void generate(std::size_t bytes) const {
    CorpusRandom random(7);
    std::vector<double> shares(m_files.size());
    double total = 0;
    for (double& share : shares) {
      share = std::exp(std::log(0.05) + random.unit() * std::log(8 / 0.05));
      total += share;
    }
    TranscriptWriter writer(42);
    int64_t millis = 1'748'768'400'000; // 2025-06-01
    std::string buffer;
    for (std::size_t file = 0; file < m_files.size(); ++file) {
      std::filesystem::create_directories(m_files[file].parent_path());
      const auto size = static_cast<std::size_t>(static_cast<double>(bytes) * shares[file] / total);
      const double mcpShare = 0.01 + 0.04 * random.unit();
      buffer.clear();
      writer.session(buffer, std::max<std::size_t>(size, 1), mcpShare, projectOf(static_cast<int>(file)),
                     millis);
      writeFile(m_files[file], buffer);
    }
  }

  // One write per line, as the agent appends its entries, so that the page cache holds the file
  // in the small pieces it holds a real transcript in: reading those costs more than reading a
  // file written at once.
  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const std::size_t lineEnd = bytes.find('\n', done);
      const std::size_t end = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
      const ssize_t wrote = ::write(fd, bytes.data() + done, end - done);
      if (wrote <= 0) {
        break;
      }
      done += static_cast<std::size_t>(wrote);
    }
    if (fd < 0 || done != bytes.size()) {
      std::abort();
    }
    ::close(fd);
  }

  std::filesystem::path m_home;
  std::vector<std::filesystem::path> m_files;
  std::size_t m_bytes = 0;
};

} // namespace torvik::bench
