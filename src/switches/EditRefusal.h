#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace torvik {

/// Why an editor of an agent's config left the text alone, and where: what it met, at which key,
/// on which line. A plan names it after the sentence that says the file is left alone, so that
/// the user knows what to change.
struct EditRefusal {
  enum class Kind : std::uint8_t {
    layout,           ///< a layout the editor does not edit (no finer reason known)
    notFound,         ///< the entry is not where the editor looks for it
    lineBreak,        ///< a line break other than a line feed: a lone carriage return, U+0085, …
    tab,              ///< a tab where the editor reads indentation
    indentation,      ///< a line indented between two levels
    duplicateKey,     ///< a key written a second time (`key` is it, `line` the second one)
    severalDocuments, ///< a YAML file of more than one document (`line` where the second begins)
    anchorOrAlias,    ///< a YAML anchor (`&x`) or alias (`*x`)
    tag,              ///< a YAML tag (`!!bool`)
    flowMapping,      ///< a mapping written in braces (`docs: {cmd: npx}`)
    flowList,         ///< a list written in brackets where keys are read
    listItem,         ///< a list item where keys are read
    explicitKey,      ///< a YAML key written with `?`
    notAKey,          ///< a line that is no key where keys are read
    valueOnNextLine,  ///< a value on the line below its key
    valueOverLines,   ///< a value that runs on over lines
    listOverLines,    ///< a list that runs on over lines (`disabled_tools = [` …)
    notAList,         ///< a value that is no list where a list of names is read
    notOneWord,       ///< a value that is not one plain word (quoted, or more than a word)
    nothingUnder,     ///< an entry with nothing under it
    dottedKey,        ///< a TOML dotted key where a table is read
    inlineTable,      ///< a TOML table written inline
    arrayOfTables,    ///< a TOML array of tables (`[[…]]`)
    includeList,      ///< a Hermes `include` list, which hiding by exclusion cannot join
    notJSON,          ///< text that does not read as JSON
    loneSurrogate,    ///< a \u escape of half a character in a JSON string (`key` is the escape)
    notTOML,          ///< text a strict TOML reader does not read
    notYAML,          ///< text a strict YAML reader does not read
    notObject,        ///< a value that is not an object where one is read (no `key`: the top level)
    unreadFile,       ///< the file could not be read as UTF-8 text
    missingFile,      ///< the file is not there
    everyToolHidden,  ///< every tool hidden in a list of available tools, whose emptiness shows all
    readsDifferently, ///< the changed text would not read back as planned
    notUndone,        ///< the opposite switch would not give the text back as it was
    notUndoneInOrder  ///< turning the servers kept aside back on in some order would not give it back
  };

  Kind kind = Kind::layout;
  std::string key;      ///< the key it was met at, as its file names it; empty when none
  std::size_t line = 0; ///< the line it was met on, counted from 1; 0 when no one line

  bool operator==(const EditRefusal&) const = default;

  /// The sentence that says what torvik met and where ("It found a tag at `enabled`, line 5."),
  /// or why the change is not made (the last five kinds).
  std::string sentence() const;
};

/// The refusal of that kind at the key on the line given from 0 (as the editors count lines).
EditRefusal refusalAt(EditRefusal::Kind kind, std::string_view key, std::size_t lineIndex);

/// Why an edit was not made (a layer's own `Kind`), with what the editor or the check met and
/// where, when it can say. It compares equal to its kind, so callers test it as they test the kind.
template <class Kind> struct EditFailure {
  Kind kind{};
  std::optional<EditRefusal> refusal;

  EditFailure(Kind why = Kind{}, std::optional<EditRefusal> met = std::nullopt)
      : kind(why), refusal(std::move(met)) {}
  bool operator==(Kind other) const { return kind == other; }
  bool operator==(const EditFailure&) const = default;
};

} // namespace torvik
