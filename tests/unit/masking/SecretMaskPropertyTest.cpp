#include "masking/SecretMask.h"
#include "masking/SecretMaskTokens.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// The promise that matters most: a secret the caller names never survives masking, wherever in
// a text it stands and however a URL spells it.
namespace torvik::secret_mask_property_test {
namespace {

// Draws from the engine's raw output only, so the cases are the same with every standard library.
class Draw {
public:
  explicit Draw(uint32_t seed) : m_engine(seed) {}

  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(m_engine() % bound); }
  bool chance(std::size_t percent) { return below(100) < percent; }

  template <typename T> const T& pick(const std::vector<T>& options) {
    return options[below(options.size())];
  }

  std::string from(std::string_view alphabet, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
      out += alphabet[below(alphabet.size())];
    }
    return out;
  }

private:
  std::mt19937 m_engine;
};

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSecretCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/=_-.~!@#$%^*()[]{}:;,?&|";

// A usable secret (six characters or more, not a plain word, not a number) of varied shape.
std::string secret(Draw& draw, bool allowSpace) {
  while (true) {
    std::string value;
    switch (draw.below(4)) {
    case 0: // a vendor-looking token
      value = draw.pick<std::string>({"sk-", "ghp_", "xoxb-", "AKIA", "eyJ", "glpat-"}) +
              draw.from("abcdefghijklmnopqrstuvwxyz0123456789", 6 + draw.below(30));
      break;
    case 1: // a password with symbols
      value = draw.from(kSecretCharacters, 6 + draw.below(20));
      break;
    case 2: // a short word that no shape rule would catch
      value = draw.from(kLetters, 6 + draw.below(4));
      break;
    default: // letters and digits
      value = draw.from("abcdef0123456789", 6 + draw.below(40));
      break;
    }
    if (allowSpace && draw.chance(10)) {
      value.insert(draw.below(value.size()), " ");
    }
    if (SecretMask::detail::isUsableKnownValue(value)) {
      return value;
    }
  }
}

std::string escapedAll(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// Escapes what a URL part cannot hold as it is, and now and then a harmless character too.
std::string escapedForURL(Draw& draw, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnreserved =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
  std::string out;
  for (unsigned char c : text) {
    if (kUnreserved.find(static_cast<char>(c)) != std::string_view::npos && !draw.chance(15)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string filler(Draw& draw) {
  static const std::vector<std::string> words = {
      "error",  "at",        "connect",       "ECONNREFUSED",   "127.0.0.1:8080", "npm",   "WARN",
      "node",   "server.js", "\u00e9t\u00e9", "\u65e5\u672c",   "\U0001F600",     "(exit", "1)",
      "line\n", "\t",        "--flag",        "/usr/local/bin", "{\"ok\":",       "true}", "\u2014"};
  std::string out;
  const std::size_t count = draw.below(6);
  for (std::size_t i = 0; i < count; ++i) {
    out += draw.pick(words);
    out += ' ';
  }
  return out;
}

// One text in which the secret stands as written or escaped inside a URL.
std::string plantedText(Draw& draw, const std::string& s) {
  const std::string e = draw.chance(50) ? escapedForURL(draw, s) : escapedAll(s);
  std::vector<std::string> shapes = {
      "https://user:" + e + "@api.example.com/v1",
      "https://" + e + "@api.example.com/v1",
      "https://" + e + ":pw@host:8443/",
      "https://host/api/" + e + "/tools",
      "https://host/api/" + e,
      "https://host/mcp?key=" + e + "&x=1",
      "https://host/mcp?" + e,
      "https://host/mcp?" + e + "=1",
      "https://host/mcp#" + e,
      "https://" + e + ".example.com/",
      "wss://host/socket/" + e + "?a",
      "Authorization: Bearer " + s,
      "X-Api-Key: " + s,
      "Cookie: session=" + s,
      "API_TOKEN=" + s,
      "DATABASE_URL=postgres://app:" + e + "@db:5432/app",
      "{\"token\": \"" + s + "\", \"n\": 1}",
      "{\"env\":{\"SECRET\":\"" + s + "\"}}",
      "Error: invalid credentials " + s + " for user",
      "stderr: " + s,
      "node server.js --api-key " + s + " --port 3000",
      "curl -H 'Authorization: token " + s + "' https://h",
      s,
  };
  // A secret with a space runs on past the end of a URL that escapes its first part.
  if (const auto space = s.find(' '); space != std::string::npos && space > 0) {
    shapes.push_back("https://host/api/" + escapedForURL(draw, s.substr(0, space)) + s.substr(space));
  }
  return filler(draw) + draw.pick(shapes) + (draw.chance(50) ? " " + filler(draw) : std::string());
}

constexpr uint32_t kSeed = 20240611;
constexpr int kCases = 4000;

TEST(SecretMaskProperty, ScrubNeverShowsAKnownSecret) {
  Draw draw(kSeed);
  for (int i = 0; i < kCases; ++i) {
    const std::string s = secret(draw, true);
    const std::string text = plantedText(draw, s);
    const std::string masked = SecretMask::scrub(text, {s});
    if (masked.find(s) != std::string::npos) {
      ADD_FAILURE() << "case " << i << "\n  secret: " << s << "\n  text:   " << text
                    << "\n  masked: " << masked;
      return;
    }
  }
}

TEST(SecretMaskProperty, URLNeverShowsAKnownSecret) {
  Draw draw(kSeed + 1);
  for (int i = 0; i < kCases; ++i) {
    const std::string s = secret(draw, false);
    const std::string e = draw.chance(50) ? escapedForURL(draw, s) : escapedAll(s);
    const std::string link = draw.pick<std::string>({
        "https://u:" + e + "@h/",
        "https://h/a/" + e + "/b",
        "https://h/?q=" + e,
        "https://h/?" + e,
        "https://" + e + ".h.example/",
        "https://h/#" + e,
        "https://h:1/x" + e + "y",
    });
    const std::string masked = SecretMask::url(link, {s});
    if (masked.find(s) != std::string::npos) {
      ADD_FAILURE() << "case " << i << "\n  secret: " << s << "\n  url:    " << link
                    << "\n  masked: " << masked;
      return;
    }
  }
}

TEST(SecretMaskProperty, CommandLineNeverShowsAKnownSecretInAValue) {
  Draw draw(kSeed + 2);
  for (int i = 0; i < kCases; ++i) {
    const std::string s = secret(draw, true);
    const std::string e = escapedForURL(draw, s);
    std::vector<std::string> args = {"-y", "@scope/server"};
    const std::vector<std::vector<std::string>> forms = {
        {"--token", s},
        {"--api-key=" + s},
        {"-H", "Authorization: Bearer " + s},
        {"--header", "X-Custom: " + s},
        {"API_KEY=" + s},
        {"--config", s},
        {"--verbose", s},
        {s},
        {"--url=https://u:" + e + "@h/"},
        {"https://h/sse?key=" + e},
        {"https://h/x/" + e},
        {"--message=failed with " + s},
    };
    for (const auto& arg : draw.pick(forms)) {
      args.push_back(arg);
    }
    if (draw.chance(50)) {
      args.push_back("--port");
      args.push_back("3000");
    }
    const std::string masked = SecretMask::commandLine(std::string("npx"), args, {s});
    if (masked.find(s) != std::string::npos) {
      std::string joined;
      for (const auto& arg : args) {
        joined += "[" + arg + "] ";
      }
      ADD_FAILURE() << "case " << i << "\n  secret: " << s << "\n  args:   " << joined
                    << "\n  masked: " << masked;
      return;
    }
  }
}

// A server may print the arguments it was started with. Whatever value the launch line hides
// must then be hidden in what the server says, with the values that line hid as the known ones.
TEST(SecretMaskProperty, AValueTheCommandLineHidesStaysHiddenWhenTheServerEchoesIt) {
  Draw draw(kSeed + 3);
  int hiddenCases = 0;
  for (int i = 0; i < kCases; ++i) {
    const std::string s = secret(draw, true);
    const std::string e = escapedForURL(draw, s);
    const std::vector<std::string> args = draw.pick<std::vector<std::string>>({
        {"--token", s},
        {"--client-secret", s},
        {"-k", s},
        {"--api-key=" + s},
        {"-H", "Authorization: Bearer " + s},
        {"--header", "X-Custom: " + s},
        {"API_KEY=" + s},
        {"X-Api-Key:" + s},
        {"--verbose", s},
        {s},
        {"--url=https://u:" + e + "@h/"},
        {"https://h/sse?key=" + e},
        {"https://h/x/" + e},
        {"https://h/x#" + e},
        {"--message=failed with " + s},
    });
    const std::string line = SecretMask::commandLine(std::string("npx"), args);
    if (line.find(s) != std::string::npos || line.find(e) != std::string::npos) {
      continue; // the launch line shows it: nothing to keep hidden
    }
    ++hiddenCases;
    std::string said = filler(draw) + "Error: refused";
    for (const auto& arg : args) {
      said += " " + arg;
    }
    said += " " + filler(draw);
    const std::string masked =
        SecretMask::scrub(said, SecretMask::hiddenInCommandLine(std::string("npx"), args));
    if (masked.find(s) != std::string::npos || masked.find(e) != std::string::npos) {
      ADD_FAILURE() << "case " << i << "\n  secret: " << s << "\n  said:   " << said
                    << "\n  masked: " << masked;
      return;
    }
  }
  EXPECT_GT(hiddenCases, kCases / 2) << "most cases hide the value";
}

} // namespace
} // namespace torvik::secret_mask_property_test
