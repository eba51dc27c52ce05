#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace torvik::secret_mask_test {
namespace {

using namespace SecretMask;

const std::string D(dots);

struct Case {
  const char* name;
  std::string input;
  std::string expected;
  std::vector<std::string> known = {};
};

void expectScrub(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub(c.input, c.known), c.expected);
  }
}

TEST(SecretMaskScrub, LeavesTextWithoutSecretsUnchanged) {
  expectScrub({
      {"empty", "", ""},
      {"prose", "Server exited: connection refused (port 8080)",
       "Server exited: connection refused (port 8080)"},
      {"command", "npx -y @scope/server-files /Users/a/work", "npx -y @scope/server-files /Users/a/work"},
      {"plain URL", "see https://example.com/docs/start for help",
       "see https://example.com/docs/start for help"},
      {"non-ASCII", "caf\u00e9 \u65e5\u672c\u8a9e \U0001F600", "caf\u00e9 \u65e5\u672c\u8a9e \U0001F600"},
      {"long word without digits", "abcdefghijklmnopqrstuvwxyzabcdefghij",
       "abcdefghijklmnopqrstuvwxyzabcdefghij"},
  });
}

TEST(SecretMaskScrub, MasksUsableKnownValuesOnly) {
  expectScrub({
      {"six characters", "value=abc!ef here", "value=" + D + " here", {"abc!ef"}},
      {"every occurrence", "x1y2z! and x1y2z!", D + " and " + D, {"x1y2z!"}},
      {"case-sensitive", "X1Y2Z! stays", "X1Y2Z! stays", {"x1y2z!"}},
      {"five characters", "abcd! stays", "abcd! stays", {"abcd!"}},
      {"five graphemes in more bytes",
       "\u00e9\u00e9\u00e9\u00e9\u00e9 stays",
       "\u00e9\u00e9\u00e9\u00e9\u00e9 stays",
       {"\u00e9\u00e9\u00e9\u00e9\u00e9"}},
      {"plain word", "mode PRODUCTION on", "mode PRODUCTION on", {"PRODUCTION", "Development"}},
      {"integer", "port 123456", "port 123456", {"123456"}},
      {"decimal", "ratio 3.14159", "ratio 3.14159", {"3.14159"}},
      {"exponent", "big 1.5e+300", "big 1.5e+300", {"1.5e+300"}},
      {"hexadecimal", "hex 0x1F2E3D", "hex 0x1F2E3D", {"0x1F2E3D"}},
      {"signed infinity", "-Infinity!", "-Infinity!", {"-Infinity"}},
      {"nan", "NaN(123) here", "NaN(123) here", {"NaN(123)"}},
      {"leading white space is not a number", "a  123456 b", "a" + D + " b", {"  123456"}},
      {"trailing junk is not a number", "id 123456x", "id " + D, {"123456x"}},
  });
}

TEST(SecretMaskScrub, MasksTheLongerOfTwoNestedKnownValuesFirst) {
  expectScrub({
      {"given short first", "x abcdefghij y", "x " + D + " y", {"abcdef", "abcdefghij"}},
      {"given long first", "x abcdefghij y abcdef", "x " + D + " y " + D, {"abcdefghij", "abcdef"}},
  });
}

TEST(SecretMaskScrub, AuthSchemesKeepTheWordAsWritten) {
  expectScrub({
      {"bearer", "sent Bearer abc.def-123 ok", "sent Bearer " + D + " ok"},
      {"several spaces", "BASIC    dXNlcjpw", "BASIC " + D},
      {"tab", "token\tabcdef", "token " + D},
      {"five characters left alone", "Bearer abcde", "Bearer abcde"},
      // The header's own name then reads as a secret pair, so the scheme word is masked too.
      {"authorization header", "Authorization: Bearer abcdefgh", "Authorization: " + D + " " + D},
  });
}

TEST(SecretMaskScrub, SecretPairsKeepNameSeparatorAndQuotes) {
  expectScrub({
      {"equals", "API_KEY=abc123 next", "API_KEY=" + D + " next"},
      {"colon and spaces", "password :  hunter2", "password :  " + D},
      {"double quotes", "api_key=\"abc\" rest", "api_key=\"" + D + "\" rest"},
      {"single quotes and spaces", "client_secret = 'xyz9'", "client_secret = '" + D + "'"},
      {"JSON member", "{\"apiKey\": \"value-1\", \"n\": 1}", "{\"apiKey\": \"" + D + "\", \"n\": 1}"},
      {"stops at separators", "token=abc&next=1", "token=" + D + "&next=1"},
      {"two characters left alone", "token=ab", "token=ab"},
      {"ordinary name left alone", "user=alice", "user=alice"},
  });
}

TEST(SecretMaskScrub, URLsAreMaskedPartByPart) {
  expectScrub({
      {"user and password", "at https://alice:pw@db.example.com:5432/app now",
       "at https://" + D + ":" + D + "@db.example.com:5432/app now"},
      {"query values whatever the name", "https://h.io/p?a=1&b=&flag&c=x",
       "https://h.io/p?a=" + D + "&b=" + D + "&flag&c=" + D},
      {"fragment", "https://h.io/p#section", "https://h.io/p#" + D},
      {"empty fragment stays", "https://h.io/p#", "https://h.io/p#"},
      {"secret path segment", "https://hooks.example.com/services/T0123ABCDE/B0456DEFGH",
       "https://hooks.example.com/services/" + D + "/" + D},
      {"escapes are decoded", "https://h.io/a%20b", "https://h.io/a b"},
      {"not a URL", "ftp:/ nothing", "ftp:/ nothing"},
  });
}

// What the URL parser refuses is still a URL to the reader: its credentials must not show.
TEST(SecretMaskScrub, URLsTheParserRefusesKeepTheirCredentialsHidden) {
  expectScrub({
      {"a colour code ends the URL", "\x1b[31mError: postgres://app:s3cretpw@db.internal:5432/app\x1b[0m",
       "\x1b[31mError: postgres://" + D + ":" + D + "@db.internal:5432/app\x1b[0m"},
      {"a URL after a control character", "https://a:pw1@h1\x01https://c:pw2@h2/x?q=1",
       "https://" + D + ":" + D + "@h1\x01https://" + D + ":" + D + "@h2/x?q=" + D},
      {"a port that is a variable", "redis://:mypassword@localhost:${REDIS_PORT}/0?db=primary#top",
       "redis://:" + D + "@localhost:${REDIS_PORT}/0?db=" + D + "#" + D},
      {"an unclosed bracket host", "http://admin:pw@[::1/path", "http://" + D + ":" + D + "@[::1/path"},
  });
  EXPECT_EQ(commandLine(std::string("redis-cli"), {"-u", "redis://:mypassword@localhost:${REDIS_PORT}"}),
            "redis-cli -u redis://:" + D + "@localhost:${REDIS_PORT}");
  EXPECT_EQ(url("http://user:pw@h:${PORT}/mcp"), "http://" + D + ":" + D + "@h:${PORT}/mcp");
}

TEST(SecretMaskScrub, TokenLikeWordsAreMasked) {
  expectScrub({
      {"table form all letters", "use ghp_abcdefghijkl now", "use " + D + " now"},
      {"table form cut to 15", "use ghp_abcdefghijk now", "use ghp_abcdefghijk now"},
      {"mixed 16", "id abcd1234efgh5678", "id " + D},
      {"long with symbols", "x " + std::string(30, 'a') + "-1.b", "x " + D},
  });
}

TEST(SecretMaskLooksLikeToken, ReadsTheTableOfTokenForms) {
  struct TokenCase {
    const char* word;
    bool expected;
  };
  for (const auto& c : std::vector<TokenCase>{
           {"ghp_abcdefghijkl", true},
           {"GHP_ABCDEFGHIJKL", true},
           {"ghp_abcdefghijk", false},
           {"sk-ant-abcdefghij", true},
           {"xoxb-abcdefghijk", true},
           {"github_pat_abcdef", true},
           {"sq0atp-abcdefghi", true},
           {"SG.abcdefghijklmn", true},
           {"AKIAABCDEFGHIJKL", true},
           {"akiaabcdefghijkl", false},
           {"ASIAABCDEFGHIJKL", true},
           {"AIzaabcdefghijkl", true},
           {"aizaabcdefghijkl", false},
           {"eyJhbGciOiJIUzI1", true},
           {"EYJhbgciOiJIUzIx", false},
           {"abcdefgh12345678", true},
           {"abcdefghijklmno1", false},
           {"abc-def-123-456-ghi", false},
           {"", false},
       }) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(looksLikeToken(c.word), c.expected);
  }
}

TEST(SecretMaskLooksLikeToken, LongWordsNeedADigitALetterAndTokenCharactersOnly) {
  const std::string base = std::string(30, 'a') + "_1";
  EXPECT_TRUE(looksLikeToken(base));
  EXPECT_FALSE(looksLikeToken(std::string(30, 'a') + "_b"));
  EXPECT_FALSE(looksLikeToken(std::string(29, 'a') + "/_1"));
  EXPECT_FALSE(looksLikeToken(std::string(29, 'a') + "_1"));
  EXPECT_TRUE(looksLikeToken(std::string(20, 'a') + "+=.-_" + "1234567"));
  // Letters and digits of any script count.
  EXPECT_TRUE(looksLikeToken("\u00e9" + std::string(30, 'a') + "\u0663"));
  EXPECT_FALSE(looksLikeToken(std::string(30, 'a') + "1 "));
}

TEST(SecretMaskNames, SecretWordsAnywhereInAnyCase) {
  for (const char* name : {"GITHUB_TOKEN", "apiKey", "--password-file", "Authorization", "X-Session-Id",
                           "PRIVATE_PEM", "aws_access", "MY_PWD", "Cookie", "Signature", "credentials"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isSecretName(name));
  }
  for (const char* name : {"PATH", "HOME", "--port", "Content-Type", "user", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isSecretName(name));
  }
}

TEST(SecretMaskHeaderLine, MasksTheWholeValue) {
  EXPECT_EQ(maskHeaderLine("Authorization: Bearer abc"), "Authorization: " + D);
  EXPECT_EQ(maskHeaderLine("  X-Trace :value:more"), "X-Trace: " + D);
  EXPECT_EQ(maskHeaderLine("Accept:"), "Accept: " + D);
  EXPECT_EQ(maskHeaderLine(" : value"), D);
  EXPECT_EQ(maskHeaderLine("no colon here"), D);
}

TEST(SecretMaskURL, MasksCredentialsQueryAndFragment) {
  struct URLCase {
    const char* name;
    std::string input;
    std::string expected;
    std::vector<std::string> known = {};
  };
  for (const auto& c : std::vector<URLCase>{
           {"keeps scheme host port and path", "https://u:p@api.example.com:8443/v1/mcp",
            "https://" + D + ":" + D + "@api.example.com:8443/v1/mcp"},
           {"empty password is masked, empty user is not", "https://:@h/", "https://:" + D + "@h/"},
           {"user alone", "ssh://git@h/repo", "ssh://" + D + "@h/repo"},
           {"nine-character mixed segment stays", "https://h/ab12cd34e", "https://h/ab12cd34e"},
           {"ten-character mixed segment is masked", "https://h/ab12cd34ef", "https://h/" + D},
           {"dashed segment with twelve letters and digits", "https://h/ab-cd-12-ef-34-gh-56",
            "https://h/" + D},
           {"dashed segment with eleven", "https://h/ab-cd-12-ef-34-g--", "https://h/ab-cd-12-ef-34-g--"},
           {"segment holding a known value",
            "https://h/files/xx-s3cret!-yy/raw",
            "https://h/files/" + D + "/raw",
            {"s3cret!"}},
           {"empty segments kept", "https://h//a//", "https://h//a//"},
           {"query names and valueless items kept", "https://h/?a&b=2", "https://h/?a&b=" + D},
           {"no scheme is scrubbed as text", "api_key=abc123", "api_key=" + D},
           {"unreadable is scrubbed as text", "token: abcdef in https://h:x/",
            "token: " + D + " in https://h:x/"},
           {"undecodable escape keeps the text escaped", "https://u:p@h/%FF",
            "https://" + D + ":" + D + "@h/%FF"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(url(c.input, c.known), c.expected);
  }
}

// A secret written with percent-escapes must be judged as it reads once decoded: the result is
// decoded, so a secret missed in its escaped form would be shown in the clear.
TEST(SecretMaskURL, JudgesEscapedSecretsByTheirDecodedText) {
  const std::string decodedToken = "AbCdEfGhIj0123456789+klMnOpQrStUv";
  EXPECT_EQ(url("https://h/api/AbCdEfGhIj0123456789%2BklMnOpQrStUv/x"), "https://h/api/" + D + "/x");
  EXPECT_EQ(scrub("GET https://h/api/AbCdEfGhIj0123456789%2BklMnOpQrStUv failed"),
            "GET https://h/api/" + D + " failed");

  const std::vector<std::string> known = {"pa+ss/word123"};
  EXPECT_EQ(url("https://h/files/pa%2Bss%2Fword123/raw", known), "https://h/files/" + D + "/raw");
  // Parts that are never masked by shape still hide a known value once decoded.
  EXPECT_EQ(url("https://h/p?pa%2Bss%2Fword123", known), "https://h/p?" + D);
  EXPECT_EQ(scrub("see https://pa%2Bss%2Fword123.example/", known), "see https://" + D + ".example/");
}

// A URL ends at the first space or quote, and a known value does not: escaped inside the URL it
// runs on past its end, or begins before it, and only the decoded text shows it whole.
TEST(SecretMaskScrub, AKnownValueIsMaskedInAcrossAndBeyondAURL) {
  const std::vector<std::string> known = {"s3cr3t pass"};
  expectScrub({
      {"escaped, running past the end", "error at https://db.example/s3cr%33t pass",
       "error at https://db.example/" + D, known},
      {"as written, running past the end", "error at https://db.example/s3cr3t pass",
       "error at https://db.example/" + D, known},
      {"escaped in the query", "https://db.example/?q=1&s3cr%33t pass",
       "https://db.example/?q=" + D + "&" + D, known},
      {"ending in a quote", "url 'https://h/x%2Fs3cr3t' pass", "url 'https://h/x/" + D, {"s3cr3t' pass"}},
      {"beginning before the URL",
       "key=ab12 https://h/cd%334 ok",
       "key=" + D + " ok",
       {"ab12 https://h/cd34"}},
      {"wholly inside, escaped", "https://h/a%2Fs3cr%33t%20pass/x", "https://h/a/" + D + "/x", known},
      {"escaped elsewhere in the URL", "https://h/%41%42 s3cr3t pass", "https://h/AB " + D, known},
      {"an escaped URL that splits no value", "https://h/a%20b then pass", "https://h/a b then pass", known},
  });
  // Masked by the known values alone, then by shape where it is shown, as tool descriptions are:
  // the display decodes the URL, so the first step must find the value as it will read.
  for (const std::string& text :
       {std::string("see https://h/hunter%2Dtwo now"), std::string("see https://h/hun%74er-two")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(scrub(maskKnown(text, {"hunter-two"})).find("hunter-two"), std::string::npos);
  }
}

TEST(SecretMaskURLSecrets, CollectsTheSecretPartsInOrder) {
  EXPECT_EQ(urlSecrets("https://alice:s3cret-pass@h/v1/abc123def456/x?api=xyz123456&flag&n=1#fragment-value"),
            (std::vector<std::string>{"s3cret-pass", "xyz123456", "abc123def456"}));
  EXPECT_EQ(urlSecrets("https://longuser:pw@h/"), (std::vector<std::string>{"longuser"}));
  // Escaped values are known in both forms, so either spelling is masked elsewhere.
  EXPECT_EQ(urlSecrets("https://u:p%40ssw0rd@h/"), (std::vector<std::string>{"p@ssw0rd", "p%40ssw0rd"}));
  EXPECT_TRUE(urlSecrets("not a url").empty());
  EXPECT_TRUE(urlSecrets("//h/abc123def456?k=abcdefgh").empty());
  EXPECT_TRUE(urlSecrets("https://h/path#abcdefgh123").empty());
}

TEST(SecretMaskKnownSecrets, CollectsFromEnvironmentAndHeaders) {
  const TextMap env = {
      {"GITHUB_TOKEN", "  abcdefgh\t"}, {"HOME_DIR", "/home/someone/x"},
      {"OTHER", "sk-abcdefghijklmnop"}, {"SERVICE_URL", "https://u:secretpw@h/"},
      {"TOKEN_NUMBER", "123456"},       {"API_KEY", "short"},
  };
  const TextMap headers = {
      {"Authorization", "Bearer abcdef123"},
      {"X-Flag", "true"},
      {"X-Single", "singlevalue"},
  };
  EXPECT_EQ(knownSecrets(env, headers),
            (std::vector<std::string>{"abcdefgh", "sk-abcdefghijklmnop", "secretpw", "Bearer abcdef123",
                                      "abcdef123", "singlevalue"}));
  EXPECT_TRUE(knownSecrets({}, {}).empty());
}

// What one server's entry holds masks every other server's texts only where it is secret by name
// or shape: a server sends a Content-Type that any other may name.
TEST(SecretMaskKnownSecrets, SharedOnesAreSecretByNameOrShape) {
  const TextMap env = {{"GITHUB_TOKEN", "abcdefgh"}, {"LOG_FORMAT", "json-lines"}};
  const TextMap headers = {
      {"Authorization", "Bearer abcdef123"}, {"Content-Type", "application/json"},
      {"X-Tenant", "sk-abcdefghijklmnop"},   {"X-Forwarded", "Token ghp_abcdefghijklmnopqrstu"},
      {"Accept-Language", "en-US en"},
  };
  EXPECT_EQ(sharedSecrets(env, headers),
            (std::vector<std::string>{"abcdefgh", "Bearer abcdef123", "abcdef123",
                                      "ghp_abcdefghijklmnopqrstu", "sk-abcdefghijklmnop"}));
  EXPECT_EQ(knownSecrets(env, headers).size(), 8u) << "the server's own texts take every header value";

  const std::vector<std::string> args = {"--header", "Content-Type: application/json", "-H",
                                         "Authorization: Bearer abcdef123"};
  EXPECT_EQ(hiddenInCommandLine(std::string("mcp-remote"), args, {}, HeaderValues::secretByNameOrShape),
            (std::vector<std::string>{"Bearer abcdef123", "abcdef123"}));
  EXPECT_EQ(hiddenInCommandLine(std::string("mcp-remote"), args),
            (std::vector<std::string>{"application/json", "Bearer abcdef123", "abcdef123"}));
}

TEST(SecretMaskKnownSecrets, VariableReferencesAreNamesNotSecrets) {
  // A config that writes ${NAME} holds no secret: the value is filled in when the server starts,
  // and only that value is known (and masked) then. The names must stay readable, as the reason
  // for a variable that is not set quotes them.
  const TextMap env = {
      {"API_KEY", "${SERVICE_API_KEY}"},
      {"SERVICE_TOKEN", "${env:SERVICE_TOKEN}"},
      {"SIGNING_KEY", "sk-${SIGNING_SUFFIX}"},
  };
  const TextMap headers = {
      {"Authorization", "Bearer ${SERVICE_TOKEN}"},
      {"X-Api-Key", "${env:MCP_API_KEY}"},
      {"X-Pair", "${TENANT_NAME}${TENANT_ZONE}"},
      {"X-Unclosed", "${NOT_CLOSED"},
  };
  // A value with text around a reference, or a reference left open, is sent as it stands.
  EXPECT_EQ(knownSecrets(env, headers),
            (std::vector<std::string>{"sk-${SIGNING_SUFFIX}", "Bearer ${SERVICE_TOKEN}", "${NOT_CLOSED"}));
  EXPECT_EQ(
      urlSecrets("https://${MCP_USER}:${MCP_PASSWORD}@h/v1/${TENANT_NAME}?tenant=${TENANT_NAME}&k=abcdef"),
      (std::vector<std::string>{"abcdef"}));

  const std::string reason = "Uses ${SERVICE_TOKEN}, ${env:MCP_API_KEY}, ${TENANT_NAME}, which is not set";
  EXPECT_EQ(scrub(reason, knownSecrets(env, headers)), reason);
  EXPECT_EQ(scrub(reason, {"${SERVICE_TOKEN}", "${env:MCP_API_KEY}"}), reason)
      << "not even when a caller hands them in";
}

TEST(SecretMaskArgument, JudgesTheValueOfTheFlagBefore) {
  struct ArgCase {
    const char* name;
    std::string argument;
    std::optional<std::string> after;
    std::string expected;
  };
  for (const auto& c : std::vector<ArgCase>{
           {"header flag", "Authorization: Bearer x", "-H", "Authorization: " + D},
           {"headers flag any case", "X-Key: v", "--HEADERS", "X-Key: " + D},
           {"secret flag", "plainvalue", "--api-key", D},
           {"k flag", "plainvalue", "-k", D},
           {"K flag judged later", "plainvalue", "-K", "plainvalue"},
           {"ordinary flag keeps a file name", "notes.txt", "--config", "notes.txt"},
           {"flag with = does not count", "plainvalue", "--token=x", "plainvalue"},
           {"a flag after a flag", "--verbose", "--token", "--verbose"},
           {"assignment with secret name", "MY_TOKEN=abc", std::nullopt, "MY_TOKEN=" + D},
           {"assignment name with a dash", "MY-TOKEN=ab", std::nullopt, "MY-TOKEN=ab"},
           {"assignment with ordinary name", "MODE=fast", std::nullopt, "MODE=fast"},
           {"secret header-like argument", "Authorization:Bearer abc", std::nullopt, "Authorization: " + D},
           {"URL argument", "https://u:p@h/x?q=1", std::nullopt, "https://" + D + ":" + D + "@h/x?q=" + D},
           {"token argument", "abcd1234efgh5678", std::nullopt, D},
           {"free text scrubbed", "Bearer abcdefgh", std::nullopt, "Bearer " + D},
           {"flag with secret name and value", "--api-key=abc", std::nullopt, "--api-key=" + D},
           {"flag that names a header", "--header=X-Api: v", std::nullopt, "--header=X-Api: " + D},
           {"flag with URL value", "--url=https://u:p@h/", std::nullopt,
            "--url=https://" + D + ":" + D + "@h/"},
           {"flag with token value", "--id=abcd1234efgh5678", std::nullopt, "--id=" + D},
           {"flag with ordinary value", "--port=8080", std::nullopt, "--port=8080"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskArgument(c.argument, c.after), c.expected);
  }
}

// The rules keep names and judge a "--name=value" value on its own; a known secret must not slip
// through that split, nor through the spaces that join the arguments.
TEST(SecretMaskArgument, KnownValuesAreMaskedAcrossNamesAndValues) {
  EXPECT_EQ(maskArgument("-ab=cdef12", std::string("--token"), {"-ab=cdef12"}), D);
  EXPECT_EQ(maskArgument("-ab=cdef12", std::string("--token"), {}), "-ab=cdef12");
  EXPECT_EQ(maskArgument("s3cret_x=1", std::nullopt, {"s3cret_x"}), D + "=1");
  EXPECT_EQ(maskArgument("X-s3cret-h: v", std::string("-H"), {"X-s3cret-h"}), D + ": " + D);
  EXPECT_EQ(commandLine(std::string("run"), {"--user", "open sesame"}, {"user open"}),
            "run --" + D + " sesame");
}

TEST(SecretMaskCommandLine, JoinsTheCommandAndMaskedArguments) {
  EXPECT_EQ(commandLine(std::nullopt, {}), "");
  EXPECT_EQ(commandLine(std::string(), {"--token", "abcdef"}), "--token " + D);
  EXPECT_EQ(commandLine(std::string("npx"), {"-y", "server", "--api-key", "k-1", "--port", "3000"}),
            "npx -y server --api-key " + D + " --port 3000");
  // A flag after a flag stays; the value after the second one is still hidden.
  EXPECT_EQ(commandLine(std::string("run"), {"--token", "--token", "plain"}), "run --token --token " + D);
  EXPECT_EQ(commandLine(std::string("TOKEN=abcdef run"), {}), "TOKEN=" + D + " run");
  EXPECT_EQ(commandLine(std::string("tool"), {"x"}, {"tool-secret-1"}), "tool x");
  EXPECT_EQ(commandLine(std::string("tool"), {"--in", "tool-secret-1.txt"}, {"tool-secret-1"}),
            "tool --in " + D + ".txt");
}

TEST(SecretMask, ServesManyThreadsAtOnce) {
  const std::string text = "Authorization: Bearer abcdefgh https://u:p@h/x?token=1 ghp_abcdefghijklmnop";
  const std::string expected = scrub(text);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        if (scrub(text) != expected) {
          ++mismatches;
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace torvik::secret_mask_test
