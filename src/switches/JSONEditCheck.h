#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The quick check of an edit that replaced one stretch of a JSON text: the bytes the two texts
/// share before and after the stretch are read once, and only the stretch is held against the
/// intended change. It vouches for an edit or declines; a declined edit may still be right and is
/// then settled by parsing the documents.
namespace torvik::JSONEditCheck {

/// One intended change of one member of the object at `objectPath` (keys from the top-level
/// object).
struct MemberEdit {
  enum class Change : unsigned char {
    remove,  ///< the member is there and goes
    add,     ///< the member is not there and comes with `value`
    replace, ///< the member is there and its value becomes `value`
    set      ///< `add` or `replace`, whichever applies
  };
  std::vector<std::string> objectPath;
  std::string key;
  Change change = Change::remove;
  nlohmann::json value; ///< the new value; unused by `remove`
};

/// True only when both texts are strict JSON with an object at the top and `after` parses to
/// exactly what `before` parses to with the edit made (no other member changed, lost, added or
/// repeated). False when that is not so, and whenever it cannot be shown from the changed
/// stretch alone (comments, escaped keys on the path, a repeated key, an edit of two places).
bool vouches(std::string_view before, std::string_view after, const MemberEdit& edit);

} // namespace torvik::JSONEditCheck
