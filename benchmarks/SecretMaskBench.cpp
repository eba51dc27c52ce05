#include "masking/KnownSet.h"
#include "masking/SecretMask.h"
#include "process/StderrText.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// About 4 KiB of what a failing server prints on standard error: stack frames, paths, a URL with
// credentials, an auth header and a token, and ordinary words in between.
std::string stderrText() {
  const std::vector<std::string> lines = {
      "npm WARN exec The following package was not found and will be installed: @scope/server-files@1.4.2",
      "Starting MCP server on stdio (pid 48213), workspace /home/someone/work/project-alpha",
      "Error: connect ECONNREFUSED 127.0.0.1:5432",
      "    at TCPConnectWrap.afterConnect [as oncomplete] (node:net:1607:16)",
      "    at Protocol._enqueue (/home/someone/.npm/_npx/1f2e3d/node_modules/pg/lib/client.js:212:9)",
      "Connecting to postgres://app:hunter2-pass@db.internal:5432/app?sslmode=require",
      "Request failed: 401 Unauthorized, Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.abc",
      "config: {\"apiKey\": \"sk-proj-abcdefghijklmnop1234\", \"timeout\": 30, \"retries\": 3}",
      "Warning: deprecated option --legacy-mode will be removed in a future release \u2014 see docs",
      "GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789 was rejected by the remote",
      "Fetching https://api.example.com/v1/tools?cursor=abc123&limit=50 took 1532 ms",
      "    at async Promise.all (index 3) in /home/someone/work/project-alpha/src/index.ts:88:5",
      "Retrying in 2.5 s (attempt 2 of 5); last error: socket hang up",
  };
  std::string text;
  std::size_t i = 0;
  while (text.size() < 4096) {
    text += lines[i++ % lines.size()];
    text += '\n';
  }
  text.resize(4096);
  return text;
}

void BM_ScrubStderr4KiB(benchmark::State& state) {
  const std::string text = stderrText();
  const std::vector<std::string> known = {"hunter2-pass", "sk-proj-abcdefghijklmnop1234",
                                          "Bearer eyJhbGciOiJIUzI1NiJ9"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvik::SecretMask::scrub(text, known));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScrubStderr4KiB);

// The known values of many servers: five each (a token, a password, a URL's user and password, a
// header), of the shapes servers are given. Those of the stderr text above are among them.
std::vector<std::string> manyServersValues(std::size_t servers) {
  std::vector<std::string> values = {"hunter2-pass", "sk-proj-abcdefghijklmnop1234",
                                     "Bearer eyJhbGciOiJIUzI1NiJ9"};
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  const auto word = [&seed](std::size_t length) {
    constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      out += kAlphabet[(seed >> 33) % kAlphabet.size()];
    }
    return out;
  };
  while (values.size() < servers * 5) {
    values.push_back("ghp_" + word(36));
    values.push_back("sk-live-" + word(24));
    values.push_back(word(8) + "-" + word(6) + "/" + word(4));
    values.push_back("svc-user-" + word(6));
    values.push_back("Basic " + word(20) + "==");
  }
  values.resize(servers * 5);
  return values;
}

// Masking 4 KiB with the values of one server and with those of 1,000 (5,000 values): the set is
// made once, and the text is read once per reading whatever the number of values.
void BM_KnownSetScrub4KiB(benchmark::State& state) {
  const std::string text = stderrText();
  const torvik::SecretMask::KnownSet known(manyServersValues(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvik::SecretMask::scrub(text, known));
  }
  state.counters["values"] = static_cast<double>(known.values().size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KnownSetScrub4KiB)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The known values alone, in a text that holds escapes and wrapped lines, so that every reading
// is made.
void BM_KnownSetMaskEscaped4KiB(benchmark::State& state) {
  std::string text = stderrText();
  text.replace(0, 60, "{\"detail\":\"K\\u00e4tzchen \\/ p%40ss &lt;x&gt;\"}\n  wrapped   ");
  const torvik::SecretMask::KnownSet known(manyServersValues(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(known.masked(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KnownSetMaskEscaped4KiB)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Making the set, once per change of the values.
void BM_KnownSetBuild(benchmark::State& state) {
  const std::vector<std::string> values = manyServersValues(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const torvik::SecretMask::KnownSet known(values);
    benchmark::DoNotOptimize(known.empty());
  }
}
BENCHMARK(BM_KnownSetBuild)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

// The list form with the same 5,000 values: the matcher a thread made for the list last is used
// again.
void BM_ScrubListOf5000Values4KiB(benchmark::State& state) {
  const std::string text = stderrText();
  const std::vector<std::string> values = manyServersValues(1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvik::SecretMask::scrub(text, values));
  }
}
BENCHMARK(BM_ScrubListOf5000Values4KiB)->Unit(benchmark::kMicrosecond);

// A text without any value: as cheap as with no values at all.
void BM_ScrubNoKnownValues4KiB(benchmark::State& state) {
  const std::string text = stderrText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvik::SecretMask::scrub(text));
  }
}
BENCHMARK(BM_ScrubNoKnownValues4KiB)->Unit(benchmark::kMicrosecond);

void BM_CommandLineTypical(benchmark::State& state) {
  const std::optional<std::string> command = std::string("npx");
  const std::vector<std::string> args = {"-y",
                                         "@scope/server-github@2.1.0",
                                         "--api-key",
                                         "ghp_abcdefghijklmnopqrstuvwxyz0123456789",
                                         "--url=https://user:pw@api.example.com/v1?team=core",
                                         "-H",
                                         "Authorization: Bearer abcdef123456",
                                         "--port",
                                         "3000",
                                         "/home/someone/work/project-alpha"};
  const std::vector<std::string> known = {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "abcdef123456"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvik::SecretMask::commandLine(command, args, known));
  }
}
BENCHMARK(BM_CommandLineTypical);

// A standard error of 1.5 MiB as the runner keeps it: a head of 512 KiB, then a gap, then a tail
// of 1 MiB; in lines of a log, or as one line without a break.
struct CapturedStderr {
  std::string head;
  std::string tail;
};

CapturedStderr capturedStderr(bool lines) {
  const std::string text = stderrText();
  std::string whole;
  while (whole.size() < 1536 * 1024) {
    whole += text;
  }
  if (!lines) {
    for (char& c : whole) {
      c = c == '\n' ? ' ' : c;
    }
  }
  whole.resize(1536 * 1024);
  return {whole.substr(0, 512 * 1024), whole.substr(512 * 1024)};
}

void BM_StderrReason1_5MiB(benchmark::State& state) {
  const CapturedStderr captured = capturedStderr(state.range(0) == 1);
  const std::vector<std::string> known = {"hunter2-pass", "sk-proj-abcdefghijklmnop1234",
                                          "Bearer eyJhbGciOiJIUzI1NiJ9"};
  for (auto _ : state) {
    // As a failing stdio probe builds it: the whole text masked, then distilled and cut; and the
    // reason masked once more where the engine takes it.
    const std::string reason = torvik::StderrText::reason(
        torvik::StderrText::joined(captured.head, captured.tail, true), 2, 240, known);
    benchmark::DoNotOptimize(torvik::SecretMask::scrub(reason, known));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(captured.head.size() + captured.tail.size()));
}
BENCHMARK(BM_StderrReason1_5MiB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
