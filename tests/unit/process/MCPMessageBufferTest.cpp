/*
 * Feeds raw bytes to a message buffer and checks which messages come out, whether they arrive as
 * lines or behind a Content-Length header. Bytes go in through append(), and drain() then asks for
 * messages until none is complete or framing fails. Tests that need a single append use feed(),
 * which throws its buffer away; the others keep the buffer, to append again or to check with
 * size() how many bytes are still held.
 */
#include "process/MCPMessageBuffer.h"

#include <gtest/gtest.h>

namespace torvik::mcp_message_buffer_test {
namespace {

// Every message the buffer yields now, and the failure text if framing failed.
struct Drained {
  std::vector<std::string> messages;
  std::optional<std::string> failure;
};

// The result of nextMessage() has two layers: an error means framing failed, while a value holding
// no message means more bytes are needed. Messages gathered before a failure stay in the result.
Drained drain(MCPMessageBuffer& buffer) {
  Drained drained;
  for (;;) {
    auto next = buffer.nextMessage();
    if (!next) {
      drained.failure = next.error().error()->text();
      return drained;
    }
    if (!next.value()) {
      return drained;
    }
    drained.messages.push_back(*next.value());
  }
}

Drained feed(std::string_view bytes) {
  MCPMessageBuffer buffer;
  buffer.append(bytes);
  return drain(buffer);
}

TEST(MCPMessageBuffer, CutsLinesAndSkipsBlankBytes) {
  MCPMessageBuffer buffer;
  buffer.append("\r\n\n  {\"id\":1}\r\n");
  EXPECT_EQ(drain(buffer).messages, std::vector<std::string>{"{\"id\":1}"});
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(MCPMessageBuffer, FramesContentLengthBodies) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The body {"a":1} is exactly 7 bytes long, so a wrong header end would shift or cut it.
  const Case cases[] = {
      {"CR LF", "Content-Length: 7\r\n\r\n{\"a\":1}"},
      {"capitals and no space", "CONTENT-LENGTH:7\r\n\r\n{\"a\":1}"},
      {"LF LF", "Content-Length: 7\n\n{\"a\":1}"},
      {"plus sign", "Content-Length: +7\r\n\r\n{\"a\":1}"},
      {"other header first", "Content-Length: 7\r\nContent-Type: application/json\r\n\r\n{\"a\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drained = feed(c.bytes);
    EXPECT_EQ(drained.messages, std::vector<std::string>{"{\"a\":1}"});
    EXPECT_FALSE(drained.failure);
  }
}

TEST(MCPMessageBuffer, WaitsForTheWholeBody) {
  MCPMessageBuffer buffer;
  // Six of the seven body bytes are here. The size check below shows that the header is not
  // consumed ahead of its body; the next append brings the missing brace and a line-framed message
  // right behind it.
  const std::string partial = "Content-Length: 7\r\n\r\n{\"a\":1";
  buffer.append(partial);
  EXPECT_TRUE(drain(buffer).messages.empty());
  EXPECT_EQ(buffer.size(), partial.size());
  buffer.append("}{\"next\":2}\n");
  EXPECT_EQ(drain(buffer).messages, (std::vector<std::string>{"{\"a\":1}", "{\"next\":2}"}));
}

TEST(MCPMessageBuffer, HeaderEndsAtItsOwnBlankLine) {
  // A CR LF CR LF in a later message must not be taken for this header's end.
  const auto drained = feed("Content-Length: 7\n\n{\"a\":1}Content-Length: 7\r\n\r\n{\"b\":2}");
  EXPECT_EQ(drained.messages, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
}

TEST(MCPMessageBuffer, RefusesInvalidContentLengths) {
  // 67108865 is 64 * 1024 * 1024 + 1.
  for (const char* value : {"-1", "67108865", "seven", "7 7"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(feed(std::string("Content-Length: ") + value + "\r\n\r\n{}").failure,
              "Invalid Content-Length header");
  }
  EXPECT_EQ(feed("Content-Length: \xff\xfe\r\n\r\n{}").failure, "Invalid Content-Length header");
}

TEST(MCPMessageBuffer, HeaderMustEndWithinItsLimit) {
  const std::string start = "Content-Length: 7\r\nX-Padding: ";
  // The start takes 30 bytes, so 8162 padding bytes fill the limit of 8192. A header without its
  // blank line may still wait at that size; one byte more is a failure.
  std::string waiting = start + std::string(MCPMessageBuffer::kMaxHeaderBytes - start.size(), 'x');
  ASSERT_EQ(waiting.size(), 8192u);
  EXPECT_FALSE(feed(waiting).failure);

  MCPMessageBuffer buffer;
  buffer.append(waiting + "x");
  const auto drained = drain(buffer);
  EXPECT_EQ(drained.failure, "Content-Length header never ends");
  EXPECT_EQ(buffer.size(), 8193u) << "the bytes stay after a failure";
}

TEST(MCPMessageBuffer, SkipsLogNoise) {
  EXPECT_EQ(feed("Server starting on stdio\n{\"id\":1}\n").messages, std::vector<std::string>{"{\"id\":1}"});
  EXPECT_EQ(feed("[info] ready {\"id\":1,\"result\":{}}\n").messages,
            std::vector<std::string>{"{\"id\":1,\"result\":{}}"});
  // The bare CR ends the noise line, and its braces do not make it a message.
  EXPECT_EQ(feed("log {not json}\r{\"id\":2}\n").messages, std::vector<std::string>{"{\"id\":2}"});
}

TEST(MCPMessageBuffer, DropsUnterminatedNoiseOnlyBeyondItsLimit) {
  MCPMessageBuffer kept;
  kept.append(std::string(MCPMessageBuffer::kMaxNoiseBytes, 'x'));
  drain(kept);
  EXPECT_EQ(kept.size(), MCPMessageBuffer::kMaxNoiseBytes);

  MCPMessageBuffer dropped;
  dropped.append(std::string(MCPMessageBuffer::kMaxNoiseBytes + 1, 'x'));
  drain(dropped);
  EXPECT_EQ(dropped.size(), 0u);
}

TEST(MCPMessageBuffer, LineWithoutEndWaitsUpToTheMessageLimit) {
  MCPMessageBuffer buffer;
  const std::string chunk(1024 * 1024, 'a');
  buffer.append("{");
  // The opening brace makes this a possible message, so the noise limit does not apply. Whole
  // chunks go in while they fit, and the append after the loop fills the buffer to exactly the
  // limit, which is still allowed.
  while (buffer.size() + chunk.size() <= MCPMessageBuffer::kMaxMessageBytes) {
    buffer.append(chunk);
    ASSERT_FALSE(drain(buffer).failure);
  }
  buffer.append(std::string(MCPMessageBuffer::kMaxMessageBytes - buffer.size(), 'a'));
  EXPECT_FALSE(drain(buffer).failure);
  EXPECT_EQ(buffer.size(), MCPMessageBuffer::kMaxMessageBytes);
  buffer.append("x");
  EXPECT_EQ(drain(buffer).failure, "Message too large (no line end)");
}

TEST(MCPMessageBuffer, YieldsMessagesSplitAcrossManyAppends) {
  MCPMessageBuffer buffer;
  const std::string stream = "note\n{\"id\":1}\nContent-Length: 8\r\n\r\n{\"id\":2}{\"id\":3}\r\n";
  std::vector<std::string> messages;
  // Appending single bytes puts a cut at every position, inside the header and between CR and LF
  // too. The third message follows the 8-byte body with no separator.
  for (char c : stream) {
    buffer.append(std::string_view(&c, 1));
    auto drained = drain(buffer);
    ASSERT_FALSE(drained.failure);
    messages.insert(messages.end(), drained.messages.begin(), drained.messages.end());
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"{\"id\":1}", "{\"id\":2}", "{\"id\":3}"}));
  EXPECT_EQ(buffer.size(), 0u);
}

} // namespace
} // namespace torvik::mcp_message_buffer_test
