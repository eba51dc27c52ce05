/*
 * Checks which JSON TorvikStatus accepts, what it makes of it and how it writes it back. The usual
 * path is to parse full.json afresh, change one value at a JSON pointer and pass the result to
 * fromJson, which must return a status or an error. Two tables list the required and the optional
 * keys with their kinds, and the loops over them turn a row into several altered documents. Tables
 * and fixture belong together: a new key needs a row and a value in full.json. Later tests cover
 * the way out through toJson and encoded, and back in again.
 */
#include "status/TorvikStatus.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::torvik_status_test {
namespace {

using nlohmann::json;

// Parses the fixture on each call, so the caller gets a copy of its own and can alter it without
// affecting another test or loop pass.
json fullDocument() {
  return *Json::parse(test::fixture("status/full.json"));
}

json minimalDocument() {
  return *Json::parse(test::fixture("status/minimal.json"));
}

// The literal must be a valid date, since the result is dereferenced straight away. Comparing Date
// values instead of text lets a time with an offset equal its UTC form.
Date at(const char* iso) {
  return *IsoDate::parse(iso);
}

// date and texts are separate from text and list to say what a key holds, though wrongValue gives
// the same answer within each of these pairs.
enum class Kind { text, integer, boolean, date, list, object, texts };

// A value of a type other than the key's own.
json wrongValue(Kind kind) {
  switch (kind) {
  case Kind::text:
  case Kind::date:
    // A date is a string in JSON, so a number is as wrong for it as for plain text.
    return 5;
  case Kind::integer:
    // Looks like a number, so a reader that converted strings would let it through; "true" does
    // the same for booleans.
    return "5";
  case Kind::boolean:
    return "true";
  case Kind::list:
  case Kind::texts:
    // An empty container of the other sort, so the failure has to come from the type and not from
    // a bad element inside.
    return json::object();
  case Kind::object:
    return json::array();
  }
  // No kind gets here, as each case returns; it gives the function a value on the path after the
  // switch.
  return nullptr;
}

// A row of the tables below. The pointer leads into full.json, where a number such as the 0 in
// "/servers/0/name" picks a list element, and the kind selects the wrong value to try.
struct Field {
  const char* pointer;
  Kind kind;
};

// Every required key of every record, as present in full.json.
const Field kRequired[] = {
    {"/schema", Kind::integer},
    {"/generated", Kind::date},
    {"/appVersion", Kind::text},
    {"/pid", Kind::integer},
    {"/checking", Kind::boolean},
    {"/firstCheckDone", Kind::boolean},
    {"/checkEverySeconds", Kind::integer},
    {"/summary", Kind::text},
    {"/counts", Kind::object},
    {"/servers", Kind::list},
    {"/counts/total", Kind::integer},
    {"/counts/broken", Kind::integer},
    {"/counts/slow", Kind::integer},
    {"/counts/needsSignIn", Kind::integer},
    {"/counts/differs", Kind::integer},
    {"/counts/checking", Kind::integer},
    {"/counts/fine", Kind::integer},
    {"/counts/paused", Kind::integer},
    {"/counts/selfManaged", Kind::integer},
    {"/counts/hidden", Kind::integer},
    {"/servers/0/name", Kind::text},
    {"/servers/0/state", Kind::text},
    {"/servers/0/status", Kind::text},
    {"/servers/0/needsAttention", Kind::boolean},
    {"/servers/0/hidden", Kind::boolean},
    {"/servers/0/pinned", Kind::boolean},
    {"/servers/0/transports", Kind::texts},
    {"/servers/0/toolCount", Kind::integer},
    {"/servers/0/tools", Kind::texts},
    {"/servers/0/agents", Kind::texts},
    {"/servers/0/configPaths", Kind::texts},
    {"/servers/0/sources", Kind::list},
    {"/servers/0/sources/0/agent", Kind::text},
    {"/servers/0/sources/0/configPath", Kind::text},
    {"/servers/0/sources/0/transport", Kind::text},
    {"/servers/0/sources/0/target", Kind::text},
    {"/servers/0/sources/0/envNames", Kind::texts},
    {"/servers/0/sources/0/headerNames", Kind::texts},
    {"/servers/0/sources/0/state", Kind::text},
    {"/servers/0/sources/0/differs", Kind::boolean},
    {"/servers/0/toolCalls/0/name", Kind::text},
    {"/servers/0/toolCalls/0/calls", Kind::integer},
    {"/perAgent/0/name", Kind::text},
    {"/perAgent/0/serverCount", Kind::integer},
    {"/perAgent/0/problemCount", Kind::integer},
    {"/perAgent/0/fineCount", Kind::integer},
    {"/asks/0/id", Kind::text},
    {"/asks/0/server", Kind::text},
    {"/asks/0/action", Kind::text},
    {"/asks/0/agent", Kind::text},
    {"/asks/0/asked", Kind::date},
    {"/asks/0/state", Kind::text},
};

// Every optional key of every record, as present in full.json.
const Field kOptional[] = {
    {"/perAgent", Kind::list},
    {"/usageWindow", Kind::text},
    {"/asks", Kind::list},
    {"/counts/needsAppOpen", Kind::integer},
    {"/counts/lostInSession", Kind::integer},
    {"/counts/notChecked", Kind::integer},
    {"/counts/turnedOff", Kind::integer},
    {"/servers/0/reason", Kind::text},
    {"/servers/0/nextStep", Kind::text},
    {"/servers/0/lastChecked", Kind::date},
    {"/servers/0/differs", Kind::text},
    {"/servers/0/differsOnPurpose", Kind::text},
    {"/servers/0/note", Kind::text},
    {"/servers/0/needsApp", Kind::text},
    {"/servers/0/offIn", Kind::texts},
    {"/servers/0/hiddenTools", Kind::object},
    {"/servers/0/toolCalls", Kind::list},
    {"/servers/0/sources/0/failure", Kind::text},
    {"/servers/0/toolCalls/0/lastUsed", Kind::text},
    {"/perAgent/0/brokenCount", Kind::integer},
    {"/perAgent/0/offCount", Kind::integer},
    {"/asks/0/tool", Kind::text},
    {"/asks/0/answered", Kind::date},
};

TEST(TorvikStatus, ReadsTheFullDocument) {
  const auto decoded = TorvikStatus::fromJson(fullDocument());
  ASSERT_TRUE(decoded) << decoded.error();
  const TorvikStatus& s = *decoded;
  EXPECT_EQ(s.generated, at("2026-03-01T09:30:00Z"));
  EXPECT_EQ(s.pid, 4242);
  // An unset optional does not equal 0, so this also shows that a written zero is kept and not
  // turned into unset.
  EXPECT_EQ(s.counts.needsAppOpen, 0);
  ASSERT_EQ(s.servers.size(), 1u);
  EXPECT_EQ(s.servers[0].hiddenTools->at("Claude Code"), std::vector<std::string>{"delete_repo"});
  // lastUsed is read as text: dates in this document need a time and a zone, which a bare day
  // lacks.
  EXPECT_EQ(s.servers[0].toolCalls->at(0).lastUsed, "2026-02-28");
  EXPECT_EQ(s.servers[0].sources[0].envNames, std::vector<std::string>{"GITHUB_TOKEN"});
  ASSERT_TRUE(s.asks);
  EXPECT_EQ(s.asks->at(0).action, AgentAsk::Action::hideTool);
  EXPECT_EQ(s.asks->at(0).state, AskRecord::State::done);
  EXPECT_EQ(s.asks->at(0).answered, at("2026-03-01T09:20:00Z"));
  EXPECT_EQ(s.usageWindow, "7 days");
}

TEST(TorvikStatus, EveryRequiredKeyMissingNullOrOfAnotherTypeFailsTheDocument) {
  for (const auto& field : kRequired) {
    const json::json_pointer pointer(field.pointer);
    struct Variant {
      const char* name;
      std::function<void(json&)> change;
    };
    // The changes edit the document in place. Erasing goes through the parent, because a key is
    // removed from the object that holds it; for a top-level key such as "/schema" the parent is
    // the whole document.
    const Variant variants[] = {
        {"missing", [&](json& d) { d[pointer.parent_pointer()].erase(pointer.back()); }},
        {"null", [&](json& d) { d[pointer] = nullptr; }},
        {"wrong type", [&](json& d) { d[pointer] = wrongValue(field.kind); }},
    };
    for (const auto& variant : variants) {
      SCOPED_TRACE(std::string(field.pointer) + " " + variant.name);
      // Starting from an intact document for each variant leaves exactly one thing wrong, so the
      // failure can be put down to that key.
      json document = fullDocument();
      // Ties the table to the fixture: assigning through a pointer to a key that does not exist
      // would create it, and the test would no longer be about a changed value.
      ASSERT_TRUE(document.contains(pointer));
      variant.change(document);
      const auto decoded = TorvikStatus::fromJson(document);
      EXPECT_FALSE(decoded);
      EXPECT_FALSE(decoded.error().empty());
    }
  }
}

TEST(TorvikStatus, OptionalKeysReadAsUnsetWhenAbsentOrNullButFailWithAnotherType) {
  for (const auto& field : kOptional) {
    SCOPED_TRACE(field.pointer);
    const json::json_pointer pointer(field.pointer);
    json absent = fullDocument();
    absent[pointer.parent_pointer()].erase(pointer.back());
    json null = fullDocument();
    null[pointer] = nullptr;
    const auto fromAbsent = TorvikStatus::fromJson(absent);
    const auto fromNull = TorvikStatus::fromJson(null);
    ASSERT_TRUE(fromAbsent) << fromAbsent.error();
    ASSERT_TRUE(fromNull) << fromNull.error();
    EXPECT_EQ(*fromAbsent, *fromNull);
    // Shows that full.json really holds a value at this key and that the reader stores it. Without
    // one, the three documents would decode alike and the equality above would prove nothing.
    EXPECT_NE(*fromAbsent, *TorvikStatus::fromJson(fullDocument()));
    // Written back, the unset key is left out rather than written as null.
    EXPECT_FALSE(fromNull->toJson().contains(pointer));

    json wrong = fullDocument();
    // Being optional excuses absence but not a bad type: a value of the wrong kind must not
    // quietly become unset.
    wrong[pointer] = wrongValue(field.kind);
    EXPECT_FALSE(TorvikStatus::fromJson(wrong));
  }
}

TEST(TorvikStatus, ABadElementInsideAListFailsTheDocument) {
  const char* pointers[] = {"/servers/0/tools/0",
                            "/servers/0/transports/0",
                            "/servers/0/offIn/0",
                            "/servers/0/hiddenTools/Claude Code/0",
                            "/servers/0/sources/0/envNames/0",
                            "/servers/0/sources/0",
                            "/servers/0/toolCalls/0",
                            "/asks/0",
                            "/perAgent/0",
                            "/servers/0"};
  for (const char* text : pointers) {
    SCOPED_TRACE(text);
    json document = fullDocument();
    // These places hold strings or objects, so 7 fits none of them. Null is tried next, because it
    // is accepted for an optional key but not for an element of a list.
    document[json::json_pointer(text)] = 7;
    EXPECT_FALSE(TorvikStatus::fromJson(document));
    document[json::json_pointer(text)] = nullptr;
    EXPECT_FALSE(TorvikStatus::fromJson(document));
  }
  json hiddenList = fullDocument();
  // hiddenTools as a whole may be null, but an agent's list inside it may not: once the key is
  // there, its value has to be a list.
  hiddenList["servers"][0]["hiddenTools"]["Claude Code"] = nullptr;
  EXPECT_FALSE(TorvikStatus::fromJson(hiddenList));
}

TEST(TorvikStatus, UnknownKeysAreIgnoredAtEveryLevel) {
  json document = fullDocument();
  // The empty pointer is the root. hiddenTools is not among these objects because its keys are
  // agent names, so an extra key there would be data and not something unknown.
  const char* objects[] = {
      "",       "/counts", "/servers/0", "/servers/0/sources/0", "/servers/0/toolCalls/0", "/perAgent/0",
      "/asks/0"};
  for (const char* text : objects) {
    document[json::json_pointer(text)]["somethingNew"] = json{{"x", nullptr}};
  }
  const auto decoded = TorvikStatus::fromJson(document);
  ASSERT_TRUE(decoded) << decoded.error();
  // Equality with the untouched document shows that the extra keys, and the null inside them,
  // leave no trace in the status.
  EXPECT_EQ(*decoded, *TorvikStatus::fromJson(fullDocument()));
}

TEST(TorvikStatus, IntegersMustBeWholeAndWithinTheirWidth) {
  struct Case {
    const char* pointer;
    json value;
    bool reads;
  };
  // pid must fit signed 32 bits, so 2147483647 reads and 2147483648 does not; schema must fit
  // signed 64 bits. A float reads if it has no fraction and fits: 12.0 does, 12.5 does not, and
  // 1e300 is whole but far too large. true is not taken for 1. The sign is not restricted, so -3
  // and -1 read.
  const Case cases[] = {
      {"/pid", 2147483647, true},
      {"/pid", 2147483648LL, false},
      {"/pid", -2147483648LL, true},
      {"/pid", -2147483649LL, false},
      {"/pid", 12.0, true},
      {"/pid", 12.5, false},
      {"/pid", true, false},
      {"/schema", 9223372036854775807LL, true},
      {"/schema", 9223372036854775808ULL, false},
      {"/schema", 1e300, false},
      {"/schema", -3, true},
      {"/counts/total", 2.5, false},
      {"/servers/0/toolCalls/0/calls", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
    json document = fullDocument();
    document[json::json_pointer(c.pointer)] = c.value;
    const auto decoded = TorvikStatus::fromJson(document);
    EXPECT_EQ(static_cast<bool>(decoded), c.reads) << decoded.error();
  }
}

TEST(TorvikStatus, DatesAreInternetDateTimesWithAZone) {
  struct Case {
    const char* text;
    std::optional<const char*> reads;
  };
  // Offsets are converted to UTC: 10:30 at +01:00 and 07:00 at -02:30 are both 09:30Z. Refused are
  // a time without a zone, a space in place of the T, fractions of a second, and 30 February,
  // which has the right shape but is no real day.
  const Case cases[] = {
      {"2026-03-01T09:30:00Z", "2026-03-01T09:30:00Z"},
      {"2026-03-01T10:30:00+01:00", "2026-03-01T09:30:00Z"},
      {"2026-03-01T07:00:00-02:30", "2026-03-01T09:30:00Z"},
      {"2026-03-01T09:30:00", std::nullopt},
      {"2026-03-01 09:30:00Z", std::nullopt},
      {"2026-03-01T09:30:00.250Z", std::nullopt},
      {"2026-02-30T09:30:00Z", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    json document = fullDocument();
    // The text goes into a required and an optional date, and an accepted one must give the same
    // instant in both.
    document["generated"] = c.text;
    document["servers"][0]["lastChecked"] = c.text;
    const auto decoded = TorvikStatus::fromJson(document);
    ASSERT_EQ(static_cast<bool>(decoded), c.reads.has_value()) << decoded.error();
    if (c.reads) {
      EXPECT_EQ(decoded->generated, at(*c.reads));
      EXPECT_EQ(decoded->servers[0].lastChecked, at(*c.reads));
    }
  }
}

TEST(TorvikStatus, UnknownActionOrStateOfAnAskFailsTheDocument) {
  json document = fullDocument();
  document["asks"][0]["action"] = "Hide_Tool";
  EXPECT_FALSE(TorvikStatus::fromJson(document));
  // The document is rebuilt here because the bad action would otherwise be enough to make the
  // check on the state pass.
  document = fullDocument();
  document["asks"][0]["state"] = "maybe";
  EXPECT_FALSE(TorvikStatus::fromJson(document));
}

TEST(TorvikStatus, TheErrorNamesTheBadValue) {
  json document = fullDocument();
  document["servers"][0].erase("hidden");
  // A message is the path, with dots between keys and list positions in brackets, followed by the
  // reason. Missing, null and out of range each have their own wording, so callers can show the
  // text to a user as it is.
  EXPECT_EQ(TorvikStatus::fromJson(document).error(), "servers[0].hidden is missing");
  document = fullDocument();
  document["servers"][0]["name"] = nullptr;
  EXPECT_EQ(TorvikStatus::fromJson(document).error(), "servers[0].name is null");
  document = fullDocument();
  document["pid"] = 2147483648LL;
  EXPECT_EQ(TorvikStatus::fromJson(document).error(), "pid is not a whole number within 32 bits");
  // With no key to point at, the message speaks of the document itself. Text that cannot be parsed
  // gets a different message from decode, as there is no document yet.
  EXPECT_EQ(TorvikStatus::fromJson(json::array()).error(), "the document is not an object");
  EXPECT_EQ(TorvikStatus::decode("{").error(), "the file is not valid JSON");
}

TEST(TorvikStatus, AMinimalDocumentRoundTripsWithoutItsOptionalKeys) {
  const auto decoded = TorvikStatus::decode(test::fixture("status/minimal.json"));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_FALSE(decoded->perAgent);
  EXPECT_FALSE(decoded->usageWindow);
  EXPECT_FALSE(decoded->asks);
  EXPECT_FALSE(decoded->counts.needsAppOpen);
  EXPECT_FALSE(decoded->counts.turnedOff);
  const json written = decoded->toJson();
  // Compared as parsed JSON, so layout does not matter, but an optional key written as null or
  // with a default value would make the two differ.
  EXPECT_EQ(written, minimalDocument());
  // Searching the raw text catches a null at any depth; it relies on no string in the fixture
  // containing that word.
  EXPECT_EQ(decoded->encoded().find("null"), std::string::npos);
}

TEST(TorvikStatus, EncodingIsPrettySortedWithPlainSlashesAndReadsBackEqual) {
  const auto decoded = TorvikStatus::fromJson(fullDocument());
  ASSERT_TRUE(decoded);
  const std::string text = decoded->encoded();
  // This short prefix is enough to show two-space indenting and sorted keys, with appVersion ahead
  // of asks, although schema and generated lead the table of required keys.
  EXPECT_EQ(text.rfind("{\n  \"appVersion\": \"1.4.0\",\n  \"asks\": [", 0), 0u) << text;
  EXPECT_NE(text.find("\"/home/u/.claude.json\""), std::string::npos);
  // JSON also allows a slash to be escaped with a backslash; paths must come out in the plain
  // form.
  EXPECT_EQ(text.find("\\/"), std::string::npos);
  EXPECT_NE(text.find("\"generated\": \"2026-03-01T09:30:00Z\""), std::string::npos);
  const auto again = TorvikStatus::decode(text);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *decoded);
}

TEST(TorvikStatus, DatesAreWrittenInUtcWithWholeSeconds) {
  TorvikStatus status;
  // 10:30:00.750 at +01:00 is 09:30:00.750 in UTC and is written as 09:30:00Z. The fraction is
  // cut, as rounding would give 09:30:01. The reader refuses fractions, so a file written with one
  // could not be read back.
  status.generated = at("2026-03-01T10:30:00+01:00") + std::chrono::milliseconds(750);
  const json written = status.toJson();
  EXPECT_EQ(written["generated"], "2026-03-01T09:30:00Z");
  // Also shows that a status with nothing but its date set is written as a document the reader
  // accepts, though the 750 ms are lost.
  EXPECT_EQ(TorvikStatus::fromJson(written)->generated, at("2026-03-01T09:30:00Z"));
}

TEST(TorvikStatus, EqualityFollowsOrderAndEveryField) {
  TorvikStatus::Server a;
  a.name = "a";
  TorvikStatus::Server b;
  b.name = "b";
  TorvikStatus first;
  first.servers = {a, b};
  TorvikStatus second = first;
  EXPECT_EQ(first, second);
  second.servers = {b, a};
  EXPECT_NE(first, second);
  // Undoes the swap of the servers, so that the next difference comes from reason alone.
  second = first;
  // An empty reason and an unset one are different values, and equality has to tell them apart.
  second.servers[0].reason = "";
  EXPECT_NE(first, second);
}

TEST(TorvikStatus, NestedRecordsDecodeOnTheirOwn) {
  const json document = fullDocument();
  EXPECT_TRUE(TorvikStatus::Counts::fromJson(document["counts"]));
  EXPECT_TRUE(TorvikStatus::Server::fromJson(document["servers"][0]));
  EXPECT_TRUE(TorvikStatus::Source::fromJson(document["servers"][0]["sources"][0]));
  EXPECT_TRUE(TorvikStatus::ToolCalls::fromJson(document["servers"][0]["toolCalls"][0]));
  EXPECT_TRUE(TorvikStatus::AgentStatus::fromJson(document["perAgent"][0]));
  const auto record = AskRecord::fromJson(document["asks"][0]);
  ASSERT_TRUE(record);
  // This ask has its optional tool and answered keys filled in, so an exact match shows that they
  // are written back too.
  EXPECT_EQ(record->toJson(), document["asks"][0]);
  // The path is relative to the record being read, so there is no servers[0] in front. The empty
  // object lacks other required keys as well, yet the message names just one.
  EXPECT_EQ(TorvikStatus::Source::fromJson(json::object()).error(), "agent is missing");
}

} // namespace
} // namespace torvik::torvik_status_test
