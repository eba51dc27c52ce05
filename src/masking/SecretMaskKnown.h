#pragma once

#include <string>
#include <string_view>
#include <vector>

// How SecretMask finds known values in a text; not for use outside it.
namespace torvik::SecretMask::detail {

/// Whether `withoutInvisibles` takes the character out, at least where it stands alone: the ones
/// it keeps beside others (a joiner, a variation selector, a flag's tags) included, since known
/// values match as if they were not there (SecretMaskInvisible.cpp).
bool isInvisible(char32_t c);
/// The length in bytes of such a character at `at`; 0 for any other.
std::size_t invisibleLength(std::string_view text, std::size_t at);

/// The usable known values in the form they are matched in: invisible characters out, each run of
/// white space read as one space. A value that spans lines also gives each of its lines (without
/// the white space at its ends) that is usable on its own; one that holds escaped line breaks
/// ("\n") gives itself and its lines with them read as line breaks too. Each once, longest first;
/// equal lengths keep their given order.
std::vector<std::string> usableLongestFirst(const std::vector<std::string>& known);

/// The text with the union of every occurrence of the values (as `usableLongestFirst` gives them)
/// masked, each stretch that occurrences cover once. A run of white space in a value matches any
/// run of white space in the text, and an invisible character (a joiner left between emoji, or one
/// in a text that did not lose them) is read as if it were not there.
/// A beginning of a value (three characters or more) right before an ellipsis, and an end of one
/// right after it, count as occurrences: an ellipsis is where a text was cut, and the rest of the
/// value is gone. The values are also found in the forms a program prints them in (escaped,
/// composed another way, broken over lines: `KnownReading`), and the form found is masked whole.
std::string maskKnownValues(std::string_view text, const std::vector<std::string>& usable);

} // namespace torvik::SecretMask::detail
