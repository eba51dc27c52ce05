#include "model/ProbeError.h"

#include "masking/SecretMask.h"
#include "platform/Unicode.h"
#include "support/ValuePieces.h"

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
    EXPECT_EQ(c.error.message({}), c.message);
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
    EXPECT_EQ(ProbeError::timeout(c.seconds).message({}), c.message);
  }
}

TEST(ProbeError, AuthenticationStatusesIgnoreTheBody) {
  EXPECT_EQ(ProbeError::httpError(401, "token=abc123 expired").message({}),
            "Needs authentication (HTTP 401)");
  EXPECT_EQ(ProbeError::httpError(403, "").message({}), "Needs authentication (HTTP 403)");
}

TEST(ProbeError, OtherStatusesQuoteTheMaskedStartOfTheBody) {
  EXPECT_EQ(ProbeError::httpError(500, "").message({}), "HTTP 500");
  EXPECT_EQ(ProbeError::httpError(502, "Bad gateway").message({}), "HTTP 502: Bad gateway");
  EXPECT_EQ(ProbeError::httpError(400, "api_key=abc123 is invalid").message({}),
            "HTTP 400: api_key=" + D + " is invalid");
  // A value of the server's entry that no shape would catch.
  EXPECT_EQ(ProbeError::httpError(500, "tenant zebra-lantern unknown").message({"zebra-lantern"}),
            "HTTP 500: tenant " + D + " unknown");
}

TEST(ProbeError, BodyIsMaskedThenCutTo120Characters) {
  // 1,000 characters of two bytes each: the quote counts characters, not bytes.
  std::string body;
  for (int i = 0; i < 1000; ++i) {
    body += "\u00e9";
  }
  const std::string message = ProbeError::httpError(500, body).message({});
  EXPECT_EQ(message, "HTTP 500: " + Unicode::graphemePrefix(body, 120));

  // The 120 characters are counted in the text as it is shown, masks included.
  const std::string filler = std::string(200, 'y');
  EXPECT_EQ(ProbeError::httpError(500, "token=abc " + filler).message({}),
            "HTTP 500: token=" + D + " " + filler.substr(0, 109));
}

TEST(ProbeError, ASecretTheCutFallsInIsMaskedWhole) {
  // The limit falls inside a token: it is masked before the cut, and its mask is left out whole.
  const std::string token = "ghp_" + std::string(36, 'a');
  const std::string body = std::string(117, 'x') + " " + token + " trailing";
  const std::string message = ProbeError::httpError(500, body).message({});
  EXPECT_EQ(message, "HTTP 500: " + std::string(117, 'x'));

  // Room for the whole mask: it stays, and the quote goes on after it.
  EXPECT_EQ(ProbeError::httpError(500, std::string(110, 'x') + " " + token + " trailing").message({}),
            "HTTP 500: " + std::string(110, 'x') + " " + D + " trai");

  // A pair whose value runs past the cut keeps its name and masks the value.
  const std::string pair = std::string(100, 'x') + " api_key=" + std::string(40, 'k');
  EXPECT_EQ(ProbeError::httpError(500, pair).message({}),
            "HTTP 500: " + std::string(100, 'x') + " api_key=" + D);

  // A password in a URL cut in two is masked with the URL's user information.
  const std::string url = std::string(100, 'x') + " postgres://app:s3cretpassword@db.internal:5432/app";
  const std::string masked = ProbeError::httpError(500, url).message({});
  EXPECT_EQ(masked.find("s3cr"), std::string::npos);
  EXPECT_NE(masked.find("postgres://"), std::string::npos);

  // An ordinary word cut in two is quoted as it is.
  const std::string plain = std::string(115, 'x') + " lorem ipsum";
  EXPECT_EQ(ProbeError::httpError(500, plain).message({}), "HTTP 500: " + std::string(115, 'x') + " lore");
}

TEST(ProbeError, HandshakeQuoteIsCutTo240CharactersAndMasked) {
  std::string text = "rejected: Bearer abcdefgh ";
  while (Unicode::graphemeCount(text) < 300) {
    text += "x";
  }
  const std::string message = ProbeError::handshakeRejected(text).message({});
  // The characters are counted once the credential is masked.
  EXPECT_EQ(message, "Handshake rejected: rejected: Bearer " + D + " " + std::string(240 - 22, 'x'));
  EXPECT_EQ(message.find("abcdefgh"), std::string::npos);

  // A CR LF pair is one character of the quote, and the quote is shown on one line.
  std::string lines;
  std::string shown;
  for (int i = 0; i < 200; ++i) {
    lines += "a\r\n";
    shown += i < 120 ? (i == 0 ? "a" : " a") : "";
  }
  EXPECT_EQ(ProbeError::handshakeRejected(lines).message({}), "Handshake rejected: " + shown);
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
    EXPECT_EQ(c.error.message({}), c.message);
  }
  // Masking sees the text as the server sent it; the line is joined afterwards.
  const std::string masked =
      ProbeError::httpError(500, "Authorization: Bearer abcdefgh12345678\nnext").message({});
  EXPECT_EQ(masked.find("abcdefgh"), std::string::npos);
}

TEST(ProbeError, EveryQuotedTextIsMaskedWithTheKnownValues) {
  const std::vector<std::string> known = {"tab\tSeparated-99", "zebra-lantern"};
  struct Case {
    const char* name;
    ProbeError error;
    std::string message;
  };
  const std::vector<Case> cases = {
      // A tools/list error: a value holding a tab, shown on one line.
      {"protocol", ProbeError::protocolError("bad key tab\tSeparated-99\nhere"),
       "Protocol error: bad key " + D + " here"},
      {"protocol, by shape", ProbeError::protocolError("token=abcdef"), "Protocol error: token=" + D},
      {"spawn", ProbeError::spawnFailed("zebra-lantern: not found"), "Spawn error: " + D + ": not found"},
      {"invalid URL", ProbeError::invalidURL("https://u:zebra-lantern@h:x"),
       "Invalid URL: https://" + D + ":" + D + "@h:x"},
      {"header helper", ProbeError::headerHelper("failed: zebra-lantern"), "Header helper failed: " + D},
      {"long texts are not cut", ProbeError::spawnFailed(std::string(300, 'y')),
       "Spawn error: " + std::string(300, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(known), c.message);
  }
}

// The server's words before the value: "w" characters, then a space; none of them is a piece of
// any planted value.
std::string lead(std::size_t characters) {
  return std::string(characters - 1, 'w') + " ";
}

TEST(ProbeError, NoPieceOfAKnownValueShowsWhereAQuoteEnds) {
  struct Quote {
    const char* name;
    std::size_t limit;
    std::string prefix;
    ProbeError (*make)(std::string);
  };
  const std::vector<Quote> quotes = {
      {"handshake", 240, "Handshake rejected: ",
       [](std::string text) { return ProbeError::handshakeRejected(std::move(text)); }},
      {"HTTP body", 120,
       "HTTP 502: ", [](std::string text) { return ProbeError::httpError(502, std::move(text)); }},
  };
  for (const Quote& quote : quotes) {
    for (const test::PlantedValue& planted : test::plantedValues()) {
      const std::size_t length = Unicode::graphemeCount(planted.printed);
      // Every place of the value around the cut: wholly before it, across it, right after it.
      for (std::size_t before = quote.limit - std::min(quote.limit - 2, length + 2);
           before <= quote.limit + 1; ++before) {
        SCOPED_TRACE(std::string(quote.name) + ", " + planted.name + ", value at " + std::to_string(before));
        const std::string message =
            quote.make(lead(before) + planted.printed + " why why").message(planted.known);
        ASSERT_TRUE(message.starts_with(quote.prefix)) << message;
        const std::string quoted = message.substr(quote.prefix.size());
        EXPECT_LE(Unicode::graphemeCount(quoted), quote.limit);
        EXPECT_FALSE(test::holdsCutMask(quoted)) << quoted;
        for (const std::string& secret : planted.secrets) {
          EXPECT_EQ(test::pieceShown(quoted, secret), std::nullopt) << quoted;
        }
      }
    }
  }
}

TEST(ProbeError, AHugeErrorIsQuotedFromItsStartWithItsValuesMasked) {
  std::string error = "refused hunter-Vex9-plum ";
  while (error.size() < 4 * 1024 * 1024) {
    error += "why hunter-Vex9-plum ";
  }
  const std::string message = ProbeError::handshakeRejected(error).message({"hunter-Vex9-plum"});
  EXPECT_TRUE(message.starts_with("Handshake rejected: refused " + D + " why " + D + " why")) << message;
  EXPECT_EQ(message.find("hun"), std::string::npos);
}

TEST(ProbeError, AValueAfter225CharactersOfTheHandshakeErrorIsMasked) {
  std::string why;
  while (why.size() < 225) {
    why += "why ";
  }
  why.resize(225);
  const std::string error = why + " hunter-Vex9-plum and more words than fit";
  const std::string message = ProbeError::handshakeRejected(error).message({"hunter-Vex9-plum"});
  EXPECT_EQ(message, "Handshake rejected: " + why + " " + D + " and more");
}

} // namespace
} // namespace torvik::probe_error_test
