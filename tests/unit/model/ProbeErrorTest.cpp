#include "model/ProbeError.h"

#include "platform/Unicode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::probe_error_test {
namespace {

const std::string D = "\u2022\u2022\u2022\u2022";

TEST(ProbeError, MessagesOfEveryCase) {
  struct Case {
    const char* name;
    ProbeError error;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {"spawn", ProbeError::spawnFailed("No such file or directory"),
            "Spawn error: No such file or directory"},
           {"non-zero exit", ProbeError::nonZeroExit(127), "Non-zero exit (127)"},
           {"negative exit", ProbeError::nonZeroExit(-9), "Non-zero exit (-9)"},
           {"exited after start", ProbeError::exitedAfterStart(1), "Exited after start (1)"},
           {"invalid URL", ProbeError::invalidURL("not a url"), "Invalid URL: not a url"},
           {"protocol", ProbeError::protocolError("missing result"), "Protocol error: missing result"},
           {"header helper", ProbeError::headerHelper("timed out"), "Header helper timed out"},
           {"no data", ProbeError::noData(), "No response from server"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(ProbeError, TimeoutWritesWholeSecondsPlainAndOthersWithOneDecimal) {
  struct Case {
    double seconds;
    const char* message;
  };
  for (const auto& c : std::vector<Case>{
           {20, "Timed out after 20s"},
           {2.5, "Timed out after 2.5s"},
           {10.04, "Timed out after 10.0s"},
           {0, "Timed out after 0s"},
           {0.25, "Timed out after 0.2s"}, // as "%.1f" rounds the binary value
           {3600, "Timed out after 3600s"},
       }) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(ProbeError::timeout(c.seconds).message(), c.message);
  }
}

TEST(ProbeError, AuthenticationStatusesIgnoreTheBody) {
  EXPECT_EQ(ProbeError::httpError(401, "token=abc123 expired").message(), "Needs authentication (HTTP 401)");
  EXPECT_EQ(ProbeError::httpError(403, "").message(), "Needs authentication (HTTP 403)");
}

TEST(ProbeError, OtherStatusesQuoteTheMaskedStartOfTheBody) {
  EXPECT_EQ(ProbeError::httpError(500, "").message(), "HTTP 500");
  EXPECT_EQ(ProbeError::httpError(502, "Bad gateway").message(), "HTTP 502: Bad gateway");
  EXPECT_EQ(ProbeError::httpError(400, "api_key=abc123 is invalid").message(),
            "HTTP 400: api_key=" + D + " is invalid");
}

TEST(ProbeError, BodyIsCutTo120CharactersBeforeMasking) {
  // 1,000 characters of two bytes each: the quote counts characters, not bytes.
  std::string body;
  for (int i = 0; i < 1000; ++i) {
    body += "\u00e9";
  }
  const std::string message = ProbeError::httpError(500, body).message();
  EXPECT_EQ(message, "HTTP 500: " + Unicode::graphemePrefix(body, 120));

  // The 120 characters are counted in the body as received, before the mask changes its length.
  const std::string filler = std::string(200, 'y');
  EXPECT_EQ(ProbeError::httpError(500, "token=abc " + filler).message(),
            "HTTP 500: token=" + D + " " + filler.substr(0, 110));
}

TEST(ProbeError, ASecretSplitByTheCutIsMaskedWhole) {
  // The cut falls inside a token: what is left of it would no longer look like one.
  const std::string token = "ghp_" + std::string(36, 'a');
  const std::string body = std::string(110, 'x') + " " + token + " trailing";
  const std::string message = ProbeError::httpError(500, body).message();
  EXPECT_EQ(message, "HTTP 500: " + std::string(110, 'x') + " " + D);
  EXPECT_EQ(message.find("ghp_"), std::string::npos);

  // A pair whose value is cut keeps its name and masks the value.
  const std::string pair = std::string(100, 'x') + " api_key=" + std::string(40, 'k');
  EXPECT_EQ(ProbeError::httpError(500, pair).message(),
            "HTTP 500: " + std::string(100, 'x') + " api_key=" + D);

  // A password in a URL cut in two is masked with the URL's user information.
  const std::string url = std::string(100, 'x') + " postgres://app:s3cretpassword@db.internal:5432/app";
  const std::string masked = ProbeError::httpError(500, url).message();
  EXPECT_EQ(masked.find("s3cr"), std::string::npos);
  EXPECT_NE(masked.find("postgres://"), std::string::npos);

  // An ordinary word cut in two is quoted as it is.
  const std::string plain = std::string(115, 'x') + " lorem ipsum";
  EXPECT_EQ(ProbeError::httpError(500, plain).message(), "HTTP 500: " + std::string(115, 'x') + " lore");
}

TEST(ProbeError, HandshakeQuoteIsCutTo240CharactersAndMasked) {
  std::string text = "rejected: Bearer abcdefgh ";
  while (Unicode::graphemeCount(text) < 300) {
    text += "x";
  }
  const std::string message = ProbeError::handshakeRejected(text).message();
  EXPECT_EQ(message, "Handshake rejected: rejected: Bearer " + D + " " + std::string(240 - 26, 'x'));
  EXPECT_EQ(message.find("abcdefgh"), std::string::npos);

  // A CR LF pair is one character of the quote, and the quote is shown on one line.
  std::string lines;
  std::string shown;
  for (int i = 0; i < 200; ++i) {
    lines += "a\r\n";
    shown += i < 120 ? (i == 0 ? "a" : " a") : "";
  }
  EXPECT_EQ(ProbeError::handshakeRejected(lines).message(), "Handshake rejected: " + shown);
}

TEST(ProbeError, QuotedServerTextIsShownOnOneLine) {
  struct Case {
    const char* name;
    ProbeError error;
    std::string message;
  };
  const Case cases[] = {
      {"an HTML error page", ProbeError::httpError(404, "<html>\n  <head>\n\n\t<title>Not Found</title>\r\n"),
       "HTTP 404: <html> <head> <title>Not Found</title>"},
      {"breaks beyond ASCII", ProbeError::httpError(502, "bad\u2028gateway\u0085\u2029here"),
       "HTTP 502: bad gateway here"},
      {"only white space", ProbeError::httpError(500, " \n\t "), "HTTP 500"},
      {"a server's error message", ProbeError::protocolError("tools failed:\n  disk full"),
       "Protocol error: tools failed: disk full"},
      {"a rejected handshake", ProbeError::handshakeRejected("\nunsupported\n\nversion\n"),
       "Handshake rejected: unsupported version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
  }
  // Masking sees the text as the server sent it; the line is joined afterwards.
  const std::string masked =
      ProbeError::httpError(500, "Authorization: Bearer abcdefgh12345678\nnext").message();
  EXPECT_EQ(masked.find("abcdefgh"), std::string::npos);
}

TEST(ProbeError, OtherTextsAreQuotedAsTheyAre) {
  // These texts come from the system itself and are masked where they are shown.
  EXPECT_EQ(ProbeError::protocolError("token=abcdef").message(), "Protocol error: token=abcdef");
  EXPECT_EQ(ProbeError::spawnFailed(std::string(300, 'y')).message(),
            "Spawn error: " + std::string(300, 'y'));
}

} // namespace
} // namespace torvik::probe_error_test
