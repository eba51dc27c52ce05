/*
 * Turns a refusal's kind, key and line into one English sentence for the user. sentence() works
 * out the place first, then lets the kinds with wording of their own return early; the rest join a
 * phrase from whatWasFound() to that place. Keys go through shownKey() on the way, so control
 * characters or great length in a config's key don't reach the sentence. refusalAt() builds a
 * refusal from a line index counted from 0.
 */
#include "switches/EditRefusal.h"

#include "platform/Unicode.h"

namespace torvik {

namespace {

using RefusalKind = EditRefusal::Kind;

/// How long a key may read in the sentence before it is cut.
constexpr std::size_t kKeyGraphemes = 40;

/// What was met, as the object of "It found …".
std::string_view whatWasFound(RefusalKind kind) {
  switch (kind) {
  case RefusalKind::layout:
    return "a layout it does not edit";
  case RefusalKind::notFound:
    return "no entry it can edit";
  case RefusalKind::lineBreak:
    return "a line break other than a line feed";
  case RefusalKind::tab:
    return "a tab";
  case RefusalKind::indentation:
    return "a line indented between two levels";
  case RefusalKind::duplicateKey:
    return "a key written a second time";
  case RefusalKind::severalDocuments:
    return "a second document";
  case RefusalKind::anchorOrAlias:
    return "an anchor or alias";
  case RefusalKind::tag:
    return "a tag";
  case RefusalKind::flowMapping:
    return "a mapping written in braces";
  case RefusalKind::flowList:
    return "a list written in brackets";
  case RefusalKind::listItem:
    return "a list item";
  case RefusalKind::explicitKey:
    return "a key written with `?`";
  case RefusalKind::notAKey:
    return "a line that is no key";
  case RefusalKind::valueOnNextLine:
    return "a value on the line below its key";
  case RefusalKind::valueOverLines:
    return "a value over several lines";
  case RefusalKind::listOverLines:
    return "a list over several lines";
  case RefusalKind::notAList:
    return "a value that is not a list of names";
  case RefusalKind::notOneWord:
    return "a value that is not one plain word";
  case RefusalKind::nothingUnder:
    return "an entry with nothing under it";
  case RefusalKind::dottedKey:
    return "a dotted key";
  case RefusalKind::inlineTable:
    return "a table written inline";
  case RefusalKind::arrayOfTables:
    return "an array of tables";
  case RefusalKind::includeList:
    return "an include list";
  case RefusalKind::notJSON:
    return "text that does not read as JSON";
  case RefusalKind::loneSurrogate:
    return "an escape of half a character";
  case RefusalKind::notTOML:
    return "text that does not read as TOML";
  case RefusalKind::notYAML:
    return "text that does not read as YAML";
  case RefusalKind::notObject:
    return "a value that is not an object";
  // sentence() returns for these kinds before it asks for a phrase, so they have none here. With
  // no default label, a compiler that warns about unhandled enumerators can point out a new kind.
  case RefusalKind::unreadFile:
  case RefusalKind::everyToolHidden:
  case RefusalKind::missingFile:
  case RefusalKind::readsDifferently:
  case RefusalKind::notUndone:
  case RefusalKind::notUndoneInOrder:
    break;
  }
  return "a layout it does not edit";
}

/// The key as the sentence shows it: control characters as "?", cut when long.
std::string shownKey(std::string_view key) {
  std::string shown;
  for (const char32_t c : Unicode::codePoints(Unicode::sanitizedUTF8(key))) {
    // Covers U+0000 to U+001F and U+007F to U+009F, one "?" for each, so a line break in a key
    // can't split the sentence.
    shown += c < 0x20 || (c >= 0x7F && c < 0xA0) ? std::string("?") : Unicode::encode(c);
  }
  // Counts graphemes, not bytes, so no visible character is cut in half. A key of 40 stays whole;
  // one of 41 keeps its first 39 and gains the ellipsis.
  if (Unicode::graphemeCount(shown) > kKeyGraphemes) {
    shown = Unicode::graphemePrefix(shown, kKeyGraphemes - 1) + "\u2026";
  }
  return shown;
}

} // namespace

std::string EditRefusal::sentence() const {
  // Stays empty without key and line; otherwise it starts with a space, so it can be appended
  // directly.
  std::string where;
  if (!key.empty()) {
    where += " at `" + shownKey(key) + "`";
  }
  if (line > 0) {
    where += (key.empty() ? " on line " : ", line ") + std::to_string(line);
  }
  if (kind == RefusalKind::unreadFile) {
    return "It could not read the file.";
  }
  if (kind == RefusalKind::everyToolHidden) {
    return "An empty `" + shownKey(key) +
           "` list shows every tool, so at least one tool must stay available.";
  }
  if (kind == RefusalKind::missingFile) {
    return "The file is missing.";
  }
  const std::string aside = where.empty() ? "" : " (" + where.substr(1) + ")";
  if (kind == RefusalKind::readsDifferently) {
    return "The changed file would not read back as planned" + aside + ".";
  }
  if (kind == RefusalKind::notUndone) {
    return "Switching it back would not give the file back as it was" + aside + ".";
  }
  if (kind == RefusalKind::notUndoneInOrder) {
    return "Turning the servers turned off there back on in some orders would not give the file back as it "
           "was" +
           aside + ".";
  }
  // With a key, this kind falls through to the general sentence, which names the value at that
  // key.
  if (kind == RefusalKind::notObject && key.empty()) {
    return "It found a top level that is not an object" + where + ".";
  }
  return "It found " + std::string(whatWasFound(kind)) + where + ".";
}

EditRefusal refusalAt(EditRefusal::Kind kind, std::string_view key, std::size_t lineIndex) {
  return EditRefusal{kind, std::string(key), lineIndex + 1};
}

} // namespace torvik
