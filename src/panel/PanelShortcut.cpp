/*
 * Turns a recorded key press into a shortcut value, writes and reads that value as JSON in the
 * user defaults, and maps its key code and modifier mask to X11. A press goes through from, which
 * converts the modifier bits and asks keyName for a label; save and load then carry the result
 * through encoded and decoded. The two X11 key lookups search one table in opposite directions, so
 * an entry added there serves both. Failed lookups and unreadable input come back as an empty
 * optional, which load replaces with the default.
 */
#include "panel/PanelShortcut.h"

#include "model/AppPreferences.h"
#include "panel/KeyEvent.h"
#include "platform/Json.h"
#include "platform/Unicode.h"

#include <array>
#include <limits>
#include <utility>

namespace torvik {

namespace {

// Named because two places need it: keyName refuses this key, while the X11 table still translates
// it.
constexpr uint32_t kEscape = 53;

struct NamedKey {
  uint32_t code;
  const char* name;
};

// Keys whose name does not come from the characters they type.
constexpr std::array<NamedKey, 20> kNamedKeys = {{
    {49, "Space"},   {36, "\u21A9"},  {48, "\u21E5"},  {51, "\u232B"}, {123, "\u2190"},
    {124, "\u2192"}, {126, "\u2191"}, {125, "\u2193"}, {122, "F1"},    {120, "F2"},
    {99, "F3"},      {118, "F4"},     {96, "F5"},      {97, "F6"},     {98, "F7"},
    {100, "F8"},     {101, "F9"},     {109, "F10"},    {103, "F11"},   {111, "F12"},
}};

// Mac virtual key codes (ANSI layout) and the X11 key symbols of the same keys.
constexpr std::array<std::pair<uint32_t, uint32_t>, 74> kX11KeySyms = {{
    {0, 'a'},      {11, 'b'},     {8, 'c'},      {2, 'd'},          {14, 'e'},     {3, 'f'},
    {5, 'g'},      {4, 'h'},      {34, 'i'},     {38, 'j'},         {40, 'k'},     {37, 'l'},
    {46, 'm'},     {45, 'n'},     {31, 'o'},     {35, 'p'},         {12, 'q'},     {15, 'r'},
    {1, 's'},      {17, 't'},     {32, 'u'},     {9, 'v'},          {13, 'w'},     {7, 'x'},
    {16, 'y'},     {6, 'z'},      {29, '0'},     {18, '1'},         {19, '2'},     {20, '3'},
    {21, '4'},     {23, '5'},     {22, '6'},     {26, '7'},         {28, '8'},     {25, '9'},
    {27, '-'},     {24, '='},     {33, '['},     {30, ']'},         {42, '\\'},    {41, ';'},
    {39, '\''},    {50, '`'},     {43, ','},     {47, '.'},         {44, '/'},     {49, ' '},
    {36, 0xff0d},  {48, 0xff09},  {51, 0xff08},  {kEscape, 0xff1b}, {117, 0xffff}, {115, 0xff50},
    {119, 0xff57}, {116, 0xff55}, {121, 0xff56}, {123, 0xff51},     {126, 0xff52}, {124, 0xff53},
    {125, 0xff54}, {76, 0xff8d},  {122, 0xffbe}, {120, 0xffbf},     {99, 0xffc0},  {118, 0xffc1},
    {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {100, 0xffc5},     {101, 0xffc6}, {109, 0xffc7},
    {103, 0xffc8}, {111, 0xffc9},
}};

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Reads a whole number that fits 32 bits. A missing member, a string, a negative number or a float
// such as 46.0 gives none.
std::optional<uint32_t> unsignedMember(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  // The range check runs at 64 bits before the cast, so 4294967296 gives none instead of wrapping
  // to 0.
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    return value <= std::numeric_limits<uint32_t>::max()
               ? std::optional<uint32_t>(static_cast<uint32_t>(value))
               : std::nullopt;
  }
  const auto value = found->get<int64_t>();
  return value >= 0 && value <= std::numeric_limits<uint32_t>::max()
             ? std::optional<uint32_t>(static_cast<uint32_t>(value))
             : std::nullopt;
}

} // namespace

std::string PanelShortcut::displayText() const {
  std::string text;
  text += (modifiers & controlKey) ? "\u2303" : "";
  text += (modifiers & optionKey) ? "\u2325" : "";
  text += (modifiers & shiftKey) ? "\u21E7" : "";
  text += (modifiers & cmdKey) ? "\u2318" : "";
  return text + key;
}

// Each word brings its own trailing "-", so the key follows without further joining and a mask of
// 0 gives the key alone.
std::string PanelShortcut::spokenText() const {
  std::string text;
  const std::pair<uint32_t, const char*> words[] = {
      {controlKey, "Control"}, {optionKey, "Option"}, {shiftKey, "Shift"}, {cmdKey, "Command"}};
  for (const auto& [bit, word] : words) {
    if (modifiers & bit) {
      text += std::string(word) + "-";
    }
  }
  return text + key;
}

// Escape is refused first, then the table answers by code alone, so Space, the arrows and F1 to
// F12 get a name even without characters.
std::optional<std::string> PanelShortcut::keyName(int keyCode, const std::optional<std::string>& characters) {
  if (keyCode == static_cast<int>(kEscape)) {
    return std::nullopt;
  }
  for (const auto& named : kNamedKeys) {
    if (static_cast<int>(named.code) == keyCode) {
      return std::string(named.name);
    }
  }
  if (!characters) {
    return std::nullopt;
  }
  // The count is taken after upper-casing because that can lengthen text: a letter that becomes
  // two, as ß does under full Unicode mapping, is refused.
  const std::string upper = Unicode::uppercased(*characters);
  if (Unicode::graphemeCount(upper) != 1) {
    return std::nullopt;
  }
  const char32_t first = Unicode::codePoints(upper).front();
  if (isControl(first) || (first >= 0xF700 && first <= 0xF8FF)) {
    return std::nullopt;
  }
  return upper;
}

std::optional<PanelShortcut>
PanelShortcut::from(uint16_t keyCode, uint32_t modifiers, const std::optional<std::string>& characters) {
  uint32_t mask = 0;
  mask |= (modifiers & KeyModifier::control) ? controlKey : 0;
  mask |= (modifiers & KeyModifier::option) ? optionKey : 0;
  mask |= (modifiers & KeyModifier::shift) ? shiftKey : 0;
  mask |= (modifiers & KeyModifier::command) ? cmdKey : 0;
  // Shift is left out of the test: Shift alone gives 0x200 and is refused, while Shift with
  // Command gives 0x300 and passes.
  if ((mask & (controlKey | optionKey | cmdKey)) == 0) {
    return std::nullopt;
  }
  auto name = keyName(keyCode, characters);
  if (!name) {
    return std::nullopt;
  }
  return PanelShortcut{keyCode, mask, std::move(*name)};
}

// The default shortcut is written with key code 46, modifiers 6144 (0x1800) and key "M".
std::string PanelShortcut::encoded() const {
  return Json::dump(nlohmann::json{{"keyCode", keyCode}, {"modifiers", modifiers}, {"key", key}});
}

// Looks up just these three members and ignores others in the object. The name is taken as stored,
// not derived again from the key code.
std::optional<PanelShortcut> PanelShortcut::decoded(std::string_view json) {
  const auto object = Json::parseObject(json);
  if (!object) {
    return std::nullopt;
  }
  const auto keyCode = unsignedMember(*object, "keyCode");
  const auto modifiers = unsignedMember(*object, "modifiers");
  const auto key = object->find("key");
  if (!keyCode || !modifiers || key == object->end() || !key->is_string()) {
    return std::nullopt;
  }
  return PanelShortcut{*keyCode, *modifiers, key->get<std::string>()};
}

PanelShortcut PanelShortcut::load(const UserDefaults& defaults) {
  const auto data = defaults.data(AppPreferences::Keys::kPanelShortcut);
  if (!data) {
    return defaultShortcut();
  }
  return decoded(*data).value_or(defaultShortcut());
}

// Equality covers the name too: code 46 with Control and Option but another name is not the
// default and is written out. Removing the value for the default is enough because load falls back
// to it.
void PanelShortcut::save(const PanelShortcut& shortcut, UserDefaults& defaults) {
  if (shortcut == defaultShortcut()) {
    defaults.removeObject(AppPreferences::Keys::kPanelShortcut);
    return;
  }
  defaults.set(AppPreferences::Keys::kPanelShortcut, DefaultsData{shortcut.encoded()});
}

std::optional<uint32_t> PanelShortcut::x11KeySym(uint32_t code) {
  for (const auto& [mac, sym] : kX11KeySyms) {
    if (mac == code) {
      return sym;
    }
  }
  return std::nullopt;
}

// Folds A to Z to lower case before the search: 'M' (0x4D) becomes 0x6D and gives 46. Other
// shifted symbols, such as '!', have no entry and give none. The cast loses nothing, as the
// largest code in the table is 126.
std::optional<uint16_t> PanelShortcut::keyCodeForX11KeySym(uint32_t keySym) {
  // Shifted letters have key symbols of their own; the key is the same.
  const uint32_t sym = keySym >= 'A' && keySym <= 'Z' ? keySym + ('a' - 'A') : keySym;
  for (const auto& [mac, known] : kX11KeySyms) {
    if (known == sym) {
      return static_cast<uint16_t>(mac);
    }
  }
  return std::nullopt;
}

// Control with Option, 0x1800, becomes 4 | 8 = 12. Bits other than the four tested here are
// dropped.
uint32_t PanelShortcut::x11Modifiers(uint32_t mask) {
  constexpr uint32_t kShiftMask = 1u << 0;
  constexpr uint32_t kControlMask = 1u << 2;
  constexpr uint32_t kMod1Mask = 1u << 3;
  constexpr uint32_t kMod4Mask = 1u << 6;
  uint32_t x11 = 0;
  x11 |= (mask & shiftKey) ? kShiftMask : 0;
  x11 |= (mask & controlKey) ? kControlMask : 0;
  x11 |= (mask & optionKey) ? kMod1Mask : 0;
  x11 |= (mask & cmdKey) ? kMod4Mask : 0;
  return x11;
}

} // namespace torvik
