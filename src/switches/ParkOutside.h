#pragma once

#include "discovery/ParkedStore.h"
#include "model/SwitchPlan.h"
#include "platform/Expected.h"
#include "switches/ServerSwitchEdits.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The switch of the agents whose files have no "off" flag (Claude Desktop, Cursor, Windsurf,
/// VS Code): turning a server off cuts its entry out of the file, with the lines it stands on,
/// and keeps it in the parked store with its place among the servers and what stands before the
/// commas around it; turning it on puts it back there, with the line breaks the file has then, so
/// that "off" then "on" gives back the file's bytes, in whatever order several servers come back.
/// Every plan is checked as discovery will read the file and the store after it, and a plan to
/// turn off is checked by planning its "on" from the store it leaves, and by turning every parked
/// entry of the file back on in every order: an "off" that some order would not undo is refused.
namespace torvik::ParkOutside {

/// Parked entries by name.
using Parked = std::map<std::string, ParkedStore::Entry>;

/// The servers in the order they stood, the parked ones counted: the file's keys in their order
/// (each once), with every parked entry between the neighbours it recorded, placed through the
/// parked ones where those are parked too. An entry whose neighbours are all gone goes first when
/// it was first, else last, and the parked ones next to it then find it.
std::vector<std::string> order(const std::vector<std::string>& fileKeys, const Parked& parked);

/// A file without an entry, and what the store keeps of it.
struct Cut {
  std::string text;
  ParkedStore::Entry entry;
  bool keyOnce = false; ///< the file declares the servers object once
  std::size_t line = 0; ///< the line (from 0) the entry's key stood on
};

/// Cuts the entry `name` out of the servers object `key`: with its own lines where it stands on
/// lines of its own, else its member alone. Its place is counted among `parked`, the entries the
/// store already keeps for the file. Refused when the object declares the name twice.
Expected<Cut, ServerSwitch::SwitchError>
off(std::string_view text, const std::string& key, const std::string& name, const Parked& parked);

/// A file with an entry put back, and whether its own lines came back with it.
struct Put {
  std::string text;
  bool linesBack = false;
  std::string raw;              ///< the entry's text as written back, indented as the file is now
  bool indentationKept = false; ///< the file is indented otherwise now, and the entry as it was
};

/// Puts the stored entry back into the servers object `key` between the neighbours it had, counted
/// among `parked` (the entries still parked, without it): with its own lines where they fit there
/// and the result checks, else as a member written next to its neighbours. The result is checked
/// as every server switch is (`ServerSwitch::verify`).
Expected<Put, ServerSwitch::SwitchError> on(std::string_view text,
                                            const std::string& key,
                                            const std::string& name,
                                            const ParkedStore::Entry& entry,
                                            const Parked& parked);

/// True when discovery reads the server `name` as on (`turnOn`) or off in the text, with the given
/// parked entries (name to raw text) beside it (`ParkedEntries`). A server it does not list at all
/// reads as on (a file whose servers have no command or address is not listed), never as off.
bool readsAs(std::string_view text,
             const std::string& key,
             const std::string& name,
             const std::map<std::string, std::string>& parked,
             bool turnOn);

/// True when discovery reads the entry put back into the servers object `key` (its text `raw`,
/// where the check of the edit found it) as on: by its own flags, or, for an entry without a
/// command or address, as `readsAs` reads the whole text.
bool readsOnAgain(std::string_view text,
                  const std::string& key,
                  const std::string& name,
                  const std::string& raw,
                  const std::map<std::string, std::string>& parked);

/// An agent's parked store as one plan sees it: read once, then changed step by step as the
/// switch writer will change it, so that each later step and every check see the store that the
/// file will be read with.
class PlannedStore {
public:
  PlannedStore(const std::string& agent,
               const std::string& configPath,
               const std::filesystem::path& directory);
  /// A store whose entries for the config file were read elsewhere (`storePath` names it).
  PlannedStore(std::string storePath, Parked entries);

  /// The entries kept for the config file, as the plan has left them so far.
  const Parked& entries() const { return m_entries; }
  /// The same, name to raw text, as discovery takes them.
  std::map<std::string, std::string> raws() const;
  /// Why the store cannot take an entry of the config file: it cannot be read, or it holds the
  /// entries of another file. Nothing when it can.
  std::optional<ServerSwitch::SwitchError> cannotStore() const;
  /// Why an entry the store lacks is not there to put back: nothing when the store was read.
  std::optional<ServerSwitch::SwitchError> unreadable() const;

  void store(const std::string& name, ParkedStore::Entry entry) { m_entries[name] = std::move(entry); }
  void takeOut(const std::string& name) { m_entries.erase(name); }

private:
  std::string m_storePath;
  bool m_readable = true;
  std::optional<std::string> m_otherFile; ///< the config file whose entries the store holds
  Parked m_entries;
};

/// One planned step: the file's new text, its parked-store edit, what the preview must say will
/// not come back as it is, and the entry text put back (turning on).
struct Planned {
  std::string text;
  ParkedEdit edit;
  std::optional<std::string> note;
  std::optional<std::string> restored;
};

/// Plans turning the server off in the file at `path` (`key` its servers object): the entry is
/// cut, the store takes it, discovery must then read it off, `undone` must hold, and every order of
/// turning the file's parked entries back on must give one text for each set of them back.
Expected<Planned, ServerSwitch::SwitchError> planOff(std::string_view text,
                                                     const std::string& agent,
                                                     const std::string& path,
                                                     const std::string& key,
                                                     const std::string& name,
                                                     PlannedStore& store);

/// Plans turning the server on again from the store, its lines broken as the file breaks them now;
/// discovery must then read it on. Where its lines do not go back, the note says whether the file
/// changed around it or the servers parked next to it keep them out until they are back.
Expected<Planned, ServerSwitch::SwitchError> planOn(std::string_view text,
                                                    const std::string& agent,
                                                    const std::string& path,
                                                    const std::string& key,
                                                    const std::string& name,
                                                    PlannedStore& store);

/// The refusal of turning off a server of a name the store already keeps as another entry (its
/// text `raw`): the store keeps one entry per name, and the one it keeps is the only copy of a
/// server turned off before. Names that one by its masked command line or address.
ServerSwitch::SwitchError keptAside(const std::string& name, const std::string& raw);

/// The text of an agent's file written anew to take back a parked entry whose file is gone: the
/// servers object `key` alone and empty, on lines of its own, with the line breaks the entry was
/// cut with.
std::string newFile(const std::string& key, const ParkedStore::Entry& entry);

/// What the preview of turning a server on says when its file is gone and written anew.
inline constexpr const char* kNewFileNote =
    "Its file is gone, so torvik writes it again with this server in it.";

/// Whether turning the server on again undoes turning it off: `off` is the text a plan to turn it
/// off leaves of `before`, and `store` the store it leaves, holding the entry. Plans "on" from
/// there and reads the result as discovery will. Nothing when it gives back `before` byte for
/// byte; the sentence the preview shows when only the comments or spacing around the entry would
/// not come back as they are; an error when the entry could not be put back at all.
Expected<std::optional<std::string>, ServerSwitch::SwitchError> undone(std::string_view before,
                                                                       std::string_view off,
                                                                       const std::string& key,
                                                                       const std::string& name,
                                                                       const PlannedStore& store);

} // namespace torvik::ParkOutside
