/*
 * Checks the folder through which agents hand over requests, one JSON file each, against a real
 * file system in a temporary home. Some tests go through AskBox::write and look at the files it
 * leaves or at its refusal. Others place files by hand, with chosen bytes, modes, owners and
 * times, and see what readOne and read make of them. Times are offsets from one fixed moment that
 * is passed to read, so expiry does not depend on the clock.
 */
#include "status/AskBox.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::ask_box_test {
namespace {

namespace fs = std::filesystem;
using Action = AgentAsk::Action;
using nlohmann::json;

// Serves both as the default time asked and as the current time given to read, so a request made
// with no other time is zero seconds old.
const Date kNow = *IsoDate::parse("2026-03-01T09:30:00Z");

// Puts n into the last twelve hexadecimal digits: 10 gives an id that ends in 00000000000A. Ids
// therefore sort by name in the order of n. The 36 characters and the closing zero fit the buffer
// of 40.
std::string uuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "6F1C2A9E-3B4D-4E5F-8A7B-%012X", n);
  return text;
}

// A request that passes every check of the reader. The action is one that needs a tool, so a test
// that removes the tool or changes the action must keep the two in step.
AgentAsk sampleAsk(int n = 1, Date asked = kNow) {
  AgentAsk ask;
  ask.id = uuid(n);
  ask.server = "github";
  ask.tool = "delete_repo";
  ask.action = Action::hideTool;
  ask.reason = "It deletes repositories.";
  ask.agent = "Claude Code";
  ask.asked = asked;
  return ask;
}

Date secondsFromNow(int64_t seconds) {
  return kNow + std::chrono::seconds(seconds);
}

// Each test gets its own home and so starts without requests. The helpers write around
// AskBox::write on purpose, to place files that it would refuse.
class AskBoxTest : public ::testing::Test {
protected:
  fs::path folder() const { return m_home.paths().asksDir(); }

  // Writes a request file by hand, with the given mode.
  fs::path put(const std::string& name, const std::string& content, mode_t mode = 0600) const {
    fs::create_directories(folder());
    const fs::path path = folder() / name;
    // The stream is a temporary and closes at the end of this statement, so the content is written
    // before the mode is set. The explicit chmod makes the mode exact whatever the umask is, and
    // lets a file end up read-only after it was filled.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), mode);
    return path;
  }

  fs::path putAsk(const AgentAsk& ask, mode_t mode = 0600) const {
    // Named after its own id, as the reader demands. A test that wants a mismatch calls put
    // instead.
    return put(ask.id + ".json", AskBox::encode(ask), mode);
  }

  // Sets when the file was last written: a number of milliseconds after a fixed moment.
  static void writtenAt(const fs::path& path, int milliseconds) {
    // The base is kNow in Unix seconds. Milliseconds are split into whole seconds and nanoseconds,
    // so 900 becomes 0 s and 900000000 ns. Both the access and the modification time are set.
    const timespec times[2] = {{1772357400 + milliseconds / 1000, (milliseconds % 1000) * 1000000L},
                               {1772357400 + milliseconds / 1000, (milliseconds % 1000) * 1000000L}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder())) {
      found.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no particular order, so they are sorted before a test
    // compares them. Hidden files are listed too, which is how a leftover temporary file would
    // show.
    std::sort(found.begin(), found.end());
    return found;
  }

  test::TempHome m_home;
};

TEST_F(AskBoxTest, WriteStoresOneCompactSortedFileWithEscapedSlashes) {
  AgentAsk ask = sampleAsk();
  ask.server = "a/b";
  // write returns a refusal or nothing, so false means that the request was stored.
  ASSERT_FALSE(AskBox::write(ask, folder()));
  EXPECT_EQ(names(), std::vector<std::string>{ask.id + ".json"});
  // The exact bytes are compared: keys in alphabetical order, no spaces between them, and the
  // slash of "a/b" written as \/.
  EXPECT_EQ(
      m_home.read(".local/share/torvik/asks/" + ask.id + ".json"),
      "{\"action\":\"hide_tool\",\"agent\":\"Claude Code\",\"asked\":\"2026-03-01T09:30:00Z\",\"id\":\"" +
          ask.id +
          "\",\"reason\":\"It deletes repositories.\",\"server\":\"a\\/b\",\"tool\":\"delete_repo\"}");
  struct stat info {};
  ASSERT_EQ(::stat((folder() / (ask.id + ".json")).c_str(), &info), 0);
  // Only the owner may read the file and enter the folder. The reader refuses files with wider
  // modes, so a looser write would produce requests that are never shown.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(AskBox::readOne(folder() / (ask.id + ".json")), ask);
}

TEST_F(AskBoxTest, WriteTightensAnExistingFolderToOwnerOnly) {
  // Made in advance and opened to others, so write meets a folder it did not create and has to
  // correct its mode.
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0755);
  ASSERT_FALSE(AskBox::write(sampleAsk(), folder()));
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AskBoxTest, WriteRefusesWhenTenRequestsWait) {
  // Nine are placed by hand and the tenth goes through write, which must still accept it. The
  // eleventh is the first one too many.
  for (int n = 1; n <= 9; ++n) {
    putAsk(sampleAsk(n));
  }
  // Entries that are not request files do not count.
  put("notes.txt", "x");
  put("not-a-uuid.json", "{}");
  // The name carries the id of request 10, which is written next. A stray file like this must
  // neither count nor stand in the way of that write.
  put(".6F1C2A9E-3B4D-4E5F-8A7B-00000000000A.tmp", "");
  ASSERT_FALSE(AskBox::write(sampleAsk(10), folder()));
  const auto before = names();
  EXPECT_EQ(AskBox::write(sampleAsk(11), folder()), AskBox::Refusal::full);
  // The refusal must leave the folder as it was, without the request and without a temporary file.
  EXPECT_EQ(names(), before);
}

TEST_F(AskBoxTest, WriteNeverReplacesAnExistingRequest) {
  const AgentAsk original = sampleAsk();
  putAsk(original);
  AgentAsk other = sampleAsk();
  // Same id, different reason: if the first file were replaced, reading it back would show this
  // text.
  other.reason = "Another reason.";
  EXPECT_EQ(AskBox::write(other, folder()), AskBox::Refusal::cannotWrite);
  EXPECT_EQ(AskBox::readOne(folder() / (original.id + ".json")), original);
  EXPECT_EQ(names(), std::vector<std::string>{original.id + ".json"}) << "no temporary file is left behind";
}

TEST_F(AskBoxTest, WriteRefusesWhatTheReaderWouldRejectWithTheTrueReason) {
  // A family emoji is one character of 25 bytes: 200 of them pass the character limit and make
  // the file too large.
  std::string family;
  for (int i = 0; i < 200; ++i) {
    // 200 times 25 bytes is 5000, over the limit of 4096 for a file, although 200 characters are
    // still allowed for a name.
    family += "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  }
  struct Case {
    const char* name;
    std::function<void(AgentAsk&)> change;
    AskBox::Refusal refusal;
  };
  // Each case spoils one thing, so the refusal names one cause. A name that is too long, of a
  // server or a tool, and a file that is too large have refusals of their own; other faults share
  // notAcceptable.
  const std::vector<Case> cases = {
      {"server name of 201 characters", [](AgentAsk& a) { a.server = std::string(201, 's'); },
       AskBox::Refusal::serverTooLong},
      {"tool name of 201 characters", [](AgentAsk& a) { a.tool = std::string(201, 't'); },
       AskBox::Refusal::toolTooLong},
      {"file over the size limit", [&family](AgentAsk& a) { a.server = family; }, AskBox::Refusal::tooLarge},
      {"reason over two lines", [](AgentAsk& a) { a.reason = "one\ntwo"; }, AskBox::Refusal::notAcceptable},
      {"server over two lines", [](AgentAsk& a) { a.server = "git\nhub"; }, AskBox::Refusal::notAcceptable},
      {"id that leaves the folder", [](AgentAsk& a) { a.id = "../../escape"; },
       AskBox::Refusal::notAcceptable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentAsk ask = sampleAsk();
    c.change(ask);
    EXPECT_EQ(AskBox::write(ask, folder()), c.refusal);
  }
  EXPECT_TRUE(names().empty());
  // From the asks folder, two steps up lead to .local/share, so this is where the id
  // "../../escape" would have put its file.
  EXPECT_FALSE(fs::exists(m_home.path() / ".local/share/escape.json"));

  AgentAsk longest = sampleAsk();
  longest.server = std::string(200, 's');
  longest.tool = std::string(200, 't');
  // Names of exactly 200 characters pass, which shows that the refusals at 201 come from the limit
  // itself and not from something below it.
  EXPECT_FALSE(AskBox::write(longest, folder()).has_value()) << "the limits themselves are accepted";
}

TEST_F(AskBoxTest, WriteMakesOnlyAFolderOfItsOwnPrivate) {
  // A link in the folder's place (to a shared folder, say) is refused and its target keeps its mode.
  const fs::path shared = m_home.path() / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  fs::create_directories(folder().parent_path());
  // A chmod follows links, so tightening the folder without looking at it first would change the
  // mode of the link's target, and the request would land there.
  fs::create_directory_symlink(shared, folder());
  EXPECT_EQ(AskBox::write(sampleAsk(), folder()), AskBox::Refusal::cannotWrite);
  struct stat info {};
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  // The mask also covers the sticky bit, which 0777 would miss: the target must still have 01777,
  // not just the same permissions.
  EXPECT_EQ(info.st_mode & 07777, 01777u);
  EXPECT_TRUE(fs::is_empty(shared));

  // A regular file in its place gains no execute bits.
  fs::remove(folder());
  m_home.write(".local/share/torvik/asks", "x");
  ::chmod(folder().c_str(), 0600);
  // Here a file stands where the folder belongs. Setting it to 0700 as if it were a folder would
  // show below as a changed mode.
  EXPECT_EQ(AskBox::write(sampleAsk(), folder()), AskBox::Refusal::cannotWrite);
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A folder of another user is not used.
  if (::geteuid() != 0) {
    // The skip leaves the test at this point. The checks of the link and the regular file have run
    // by then, also for an ordinary user.
    GTEST_SKIP() << "only root can give a folder to another user";
  }
  fs::remove(folder());
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0777);
  // Root could write to this folder whatever its mode, and 0777 lets others in as well. The
  // refusal can therefore only come from the look at the owner.
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
  EXPECT_EQ(AskBox::write(sampleAsk(), folder()), AskBox::Refusal::cannotWrite);
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0777u);
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(AskBoxTest, WriteFailsWhenTheFolderCannotBeMade) {
  // A file takes the place of the parent folder, so the folder for requests cannot be created
  // below it. The failure has to come back as a refusal.
  m_home.write(".local/share/torvik", "a file where the folder should be");
  EXPECT_EQ(AskBox::write(sampleAsk(), folder()), AskBox::Refusal::cannotWrite);
}

// A request file as read from disk: the cases change its content or its file.
TEST_F(AskBoxTest, ReadOneAcceptsOnlyStrictRequests) {
  const json good = sampleAsk().toJson();
  // Both helpers change a copy of the good request in one key, so a case that is refused is
  // refused for that key.
  const auto with = [&good](const char* key, json value) {
    json changed = good;
    changed[key] = std::move(value);
    return changed.dump();
  };
  const auto without = [&good](const char* key) {
    json changed = good;
    changed.erase(key);
    return changed.dump();
  };
  // A null here means no tool key at all, not a key with the value null. The base request has a
  // tool, which turn_off must not have, so it has to be erased.
  const auto turnOff = [&good](json tool) {
    json changed = good;
    changed["action"] = "turn_off";
    if (tool.is_null()) {
      changed.erase("tool");
    } else {
      changed["tool"] = std::move(tool);
    }
    return changed.dump();
  };
  std::string exact = good.dump();
  // Padding with spaces changes the size and nothing else, because JSON allows blanks after the
  // value. The two texts differ by one byte, on either side of the limit.
  exact.resize(AskBox::kMaxFileBytes, ' ');
  std::string over = good.dump();
  over.resize(AskBox::kMaxFileBytes + 1, ' ');
  // Forty characters made of eighty code points and 120 bytes. That it is accepted as an agent,
  // and refused with one letter more, shows that the limit of 40 counts characters.
  const std::string e40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) {
      s += "e\u0301";
    }
    return s;
  }();

  struct Case {
    const char* name;
    std::string content;
    bool accepted;
    // Cases that leave it out get the mode that the reader accepts, so only the mode cases differ
    // in it.
    mode_t mode = 0600;
  };
  // Any right for the group or for others refuses the file, while fewer rights for the owner do
  // not. For a tool it is the key that counts, not its text: an empty tool satisfies hide_tool and
  // is still one too many for turn_off. Server and reason must not be empty, but the agent may be.
  const Case cases[] = {
      {"good", good.dump(), true},
      {"mode 0640", good.dump(), false, 0640},
      {"mode 0604", good.dump(), false, 0604},
      {"mode 0400", good.dump(), true, 0400},
      {"4096 bytes", exact, true},
      {"4097 bytes", over, false},
      {"not JSON", "{\"id\":", false},
      {"top level array", "[]", false},
      {"extra key", with("note", "hi"), false},
      {"missing id", without("id"), false},
      {"missing asked", without("asked"), false},
      {"id not text", with("id", 5), false},
      {"unknown action", with("action", "delete"), false},
      {"asked not a date", with("asked", "2026-03-01 09:30:00Z"), false},
      {"asked with fraction", with("asked", "2026-03-01T09:30:00.5Z"), false},
      {"empty server", with("server", ""), false},
      {"server of 200 characters", with("server", std::string(200, 's')), true},
      {"server of 201 characters", with("server", std::string(201, 's')), false},
      {"empty reason", with("reason", ""), false},
      {"reason ending in a space", with("reason", "why "), false},
      {"reason with two spaces", with("reason", "why  not"), false},
      {"reason with a line break", with("reason", "why\nnot"), false},
      {"reason with a tab", with("reason", "why\tnot"), false},
      {"reason of 200 characters", with("reason", std::string(200, 'r')), true},
      {"reason of 201 characters", with("reason", std::string(201, 'r')), false},
      {"tool of 200 characters", with("tool", std::string(200, 't')), true},
      {"tool of 201 characters", with("tool", std::string(201, 't')), false},
      {"hide_tool without tool", without("tool"), false},
      {"hide_tool with null tool", with("tool", nullptr), false},
      {"hide_tool with empty tool", with("tool", ""), true},
      {"turn_off with tool", turnOff("x"), false},
      {"turn_off with empty tool", turnOff(""), false},
      {"turn_off without tool", turnOff(nullptr), true},
      {"empty agent", with("agent", ""), true},
      {"agent of 40 characters", with("agent", e40), true},
      {"agent of 41 characters", with("agent", e40 + "x"), false},
      // Names are shown on one line: no control characters, line or paragraph separators.
      {"server with a line feed", with("server", "git\nhub"), false},
      {"server with a line separator", with("server", "git\u2028hub"), false},
      {"server with a C1 control", with("server", "git\u0085hub"), false},
      {"tool with a tab", with("tool", "read\tfile"), false},
      {"tool with a paragraph separator", with("tool", "read\u2029file"), false},
      {"agent with an escape", with("agent", "Co\u001Bdex"), false},
      {"agent with a carriage return", with("agent", "Codex\r"), false},
      {"server with other spaces", with("server", "git hub\u00A0x"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = put(uuid(1) + ".json", c.content, c.mode);
    EXPECT_EQ(AskBox::readOne(path).has_value(), c.accepted);
    // All cases use the same path. The read-only file of the 0400 case could not be opened for
    // writing by the next one, which would then test old content.
    fs::remove(path);
  }
}

TEST_F(AskBoxTest, ReadOneRefusesLinksFifosAndFolders) {
  const fs::path good = putAsk(sampleAsk(1));
  // Shows that the link's target is itself acceptable, so the refusal below is for the link alone.
  ASSERT_TRUE(AskBox::readOne(good));

  const fs::path link = folder() / (uuid(2) + ".json");
  fs::create_symlink(good, link);
  EXPECT_FALSE(AskBox::readOne(link));

  // A FIFO must be refused at once, never waited on.
  const fs::path fifo = folder() / (uuid(3) + ".json");
  // Opening a FIFO to read normally waits for a writer. There is none here, so a reader that
  // opened it that way would hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(AskBox::readOne(fifo));

  const fs::path directory = folder() / (uuid(4) + ".json");
  // The folder gets an owner-only mode, so it must be refused for being a folder and not for its
  // rights.
  fs::create_directory(directory);
  ::chmod(directory.c_str(), 0700);
  EXPECT_FALSE(AskBox::readOne(directory));

  EXPECT_FALSE(AskBox::readOne(folder() / "missing.json"));
}

TEST_F(AskBoxTest, ReadOneRefusesAFileOfAnotherOwner) {
  const fs::path path = putAsk(sampleAsk());
  // Through the owner the reader expects…
  EXPECT_FALSE(AskBox::readOne(path, ::geteuid() + 1));
  // The file is the same as in the line before and only the expected owner differs, so nothing
  // else can explain the refusal there.
  EXPECT_TRUE(AskBox::readOne(path, ::geteuid()));
  // …and through a file that really belongs to someone else, where the test may chown.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changing a file's owner needs root";
  }
  // Root may still open the file after this, so a refusal shows that the owner was compared and
  // that the read did not merely fail.
  ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
  EXPECT_FALSE(AskBox::readOne(path));
}

TEST_F(AskBoxTest, ReadSortsFiltersAndKeepsTheNamesFound) {
  const AgentAsk older = sampleAsk(1, secondsFromNow(-600));
  const AgentAsk newer = sampleAsk(2, secondsFromNow(-60));
  AgentAsk sameTimeA = sampleAsk(3, secondsFromNow(-300));
  AgentAsk sameTimeB = sampleAsk(4, secondsFromNow(-300));
  putAsk(newer);
  putAsk(older);
  // Asked in the same second and written at the same moment: in name order.
  writtenAt(putAsk(sameTimeB), 0);
  // The file of request 4 was put in place before that of 3. With equal times asked and equal
  // times written only the name is left to decide, and it has to put 3 first.
  writtenAt(putAsk(sameTimeA), 0);
  // A lower-case file name for an upper-case id is the same request.
  AgentAsk upper = sampleAsk(5, secondsFromNow(-30));
  // The file name is in lower case and the id inside in upper case. They are compared without
  // regard to case, and the name is reported as found on disk.
  put("6f1c2a9e-3b4d-4e5f-8a7b-000000000005.json", AskBox::encode(upper));

  // Both limits are tested to the second. A request waits for a day: at 86400 s it still does, at
  // 86401 s it has expired. A time up to 300 s ahead is accepted, but 301 s is rejected.
  const AgentAsk expired = sampleAsk(6, secondsFromNow(-86401));
  const AgentAsk lastWaitingSecond = sampleAsk(7, secondsFromNow(-86400));
  const AgentAsk future = sampleAsk(8, secondsFromNow(301));
  const AgentAsk nearFuture = sampleAsk(9, secondsFromNow(300));
  for (const auto& ask : {expired, lastWaitingSecond, future, nearFuture}) {
    putAsk(ask);
  }
  AgentAsk mismatched = sampleAsk(10);
  // The content is valid, but its id is 10 and the name says 11, so the file is rejected.
  put(uuid(11) + ".json", AskBox::encode(mismatched));
  // Names that begin with a dot are passed over in silence. They appear in none of the three
  // lists, unlike the other stray files, which are rejected.
  put(".DS_Store", "junk");
  put(".hidden.json", "junk");
  put("readme.txt", "junk");
  put("not-a-uuid.json", AskBox::encode(sampleAsk(12)));
  put(uuid(13) + ".json", AskBox::encode(sampleAsk(13)), 0644);

  const auto contents = AskBox::read(folder(), kNow);
  std::vector<std::string> waiting;
  for (const auto& found : contents.asks) {
    waiting.push_back(found.fileName);
  }
  // Oldest first by the time asked: -86400, -600, twice -300, -60, -30 and +300 seconds. The files
  // were made in another order.
  EXPECT_EQ(waiting, (std::vector<std::string>{
                         uuid(7) + ".json", uuid(1) + ".json", uuid(3) + ".json", uuid(4) + ".json",
                         uuid(2) + ".json", "6f1c2a9e-3b4d-4e5f-8a7b-000000000005.json", uuid(9) + ".json"}));
  EXPECT_EQ(contents.asks[5].ask, upper);
  // An expired request is well formed, so it comes back whole with its file name in a list of its
  // own and is not among the rejected ones.
  ASSERT_EQ(contents.expired.size(), 1u);
  EXPECT_EQ(contents.expired[0].ask, expired);
  EXPECT_EQ(contents.expired[0].fileName, uuid(6) + ".json");
  // Rejected names come sorted by character, so digits precede letters and "not-a-uuid.json"
  // precedes "readme.txt".
  EXPECT_EQ(contents.rejected,
            (std::vector<std::string>{uuid(8) + ".json", uuid(11) + ".json", uuid(13) + ".json",
                                      "not-a-uuid.json", "readme.txt"}));
}

// The time asked has whole seconds: of the asks of one second, the one whose file was written first
// is the older one, whatever their names.
TEST_F(AskBoxTest, AsksOfOneSecondAreReadInTheOrderTheirFilesWereWritten) {
  // The time asked decides first: request 4 was written almost last but asked earliest, and 5 was
  // written first but asked latest. Only 1, 2 and 3 share a second, and their write times 900, 300
  // and 600 put them in the order 2, 3, 1.
  const struct {
    int n;
    int64_t asked;
    int written;
  } asks[] = {{1, -5, 900}, {2, -5, 300}, {3, -5, 600}, {4, -9, 950}, {5, -1, 10}};
  for (const auto& ask : asks) {
    // The write time is set by hand, because files made in quick succession may get times too
    // close to tell apart.
    writtenAt(putAsk(sampleAsk(ask.n, secondsFromNow(ask.asked))), ask.written);
  }
  std::vector<std::string> waiting;
  for (const auto& found : AskBox::read(folder(), kNow).asks) {
    waiting.push_back(found.ask.id);
  }
  EXPECT_EQ(waiting, (std::vector<std::string>{uuid(4), uuid(2), uuid(3), uuid(1), uuid(5)}));
}

TEST_F(AskBoxTest, ReadOfAMissingFolderIsEmpty) {
  // Having no folder is the ordinary state before the first request, so it gives three empty lists
  // and no error.
  const auto contents = AskBox::read(folder() / "nowhere", kNow);
  EXPECT_TRUE(contents.asks.empty());
  EXPECT_TRUE(contents.expired.empty());
  EXPECT_TRUE(contents.rejected.empty());
}

TEST_F(AskBoxTest, ReadAppliesTheInjectedOwner) {
  putAsk(sampleAsk(1));
  // One more than the user's own id stands for another owner, which needs no root. The file is
  // reported as rejected and does not just vanish.
  const auto contents = AskBox::read(folder(), kNow, ::geteuid() + 1);
  EXPECT_TRUE(contents.asks.empty());
  EXPECT_EQ(contents.rejected, std::vector<std::string>{uuid(1) + ".json"});
}

TEST_F(AskBoxTest, WrittenRequestsAreReadBackAsWaiting) {
  for (int n = 1; n <= 3; ++n) {
    // Written in the order 1, 2, 3 but asked 1, 2 and 3 seconds before now, so the last one
    // written is the oldest and has to be read first.
    ASSERT_FALSE(AskBox::write(sampleAsk(n, secondsFromNow(-n)), folder()));
  }
  const auto contents = AskBox::read(folder(), kNow);
  ASSERT_EQ(contents.asks.size(), 3u);
  EXPECT_EQ(contents.asks[0].ask, sampleAsk(3, secondsFromNow(-3)));
  // Whatever write stores must pass the reader, so none of these may end up rejected.
  EXPECT_TRUE(contents.rejected.empty());
}

TEST(AskBoxNames, RequestFileNamesAreUuidsEndingInJson) {
  struct Case {
    const char* name;
    bool request;
  };
  // Hexadecimal digits may have either case, but the ending must be in lower case. The names with
  // a hyphen missing and with a leading dot have the full 36 characters before the ending, so
  // checking the length alone would let them through. G is not a hexadecimal digit.
  const Case cases[] = {
      {"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B.json", true},
      {"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b.json", true},
      {"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B.JSON", false},
      {"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6.json", false},
      {"6F1C2A9E3B4D-4E5F-8A7B-1C2D3E4F5A6BB.json", false},
      {"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6G.json", false},
      {".6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6.json", false},
      {".json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AskBox::isRequestFileName(c.name), c.request);
  }
}

} // namespace
} // namespace torvik::ask_box_test
