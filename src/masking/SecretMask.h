#pragma once

#include "platform/TextMap.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::SecretMask {

/// What every masked secret reads: four U+2022 bullets.
inline constexpr std::string_view dots = "\u2022\u2022\u2022\u2022";

/// The one way from a text that others wrote (a server, an agent, a config file) to the text torvik
/// shows, copies or writes: the invisible characters are taken out (`withoutInvisibles`), then the
/// known values and every secret shape are masked, on the whole text. A text shown in part is cut
/// only afterwards, with `cut`.
std::string scrub(std::string_view text, const std::vector<std::string>& known = {});
/// `scrub` for a text that names things a server gave names to (its tools, and the rules an agent
/// hides them by): a token-shaped word where one of `names` stands whole is a name, and is shown
/// as it is. A known value in it is masked all the same.
std::string
scrub(std::string_view text, const std::vector<std::string>& known, const std::vector<std::string>& names);
/// Takes out the invisible characters and masks only the known values (also where a URL escapes
/// them, and their pieces on either side of an ellipsis): for text that is masked by shape where
/// it is shown.
std::string maskKnown(std::string_view text, const std::vector<std::string>& known);
/// The text without the characters that show nothing but can hide a value from a match, make two
/// names read alike, hide words that a model reads, or turn the text around it: the direction
/// controls U+200E, U+200F, U+061C, U+202A to U+202E and U+2066 to U+2069, and every other
/// character that draws nothing (the zero-width U+200B to U+200D, U+2060 to U+206F, U+FEFF, the
/// tags U+E0000 to U+E007F, the Hangul fillers, U+034F, U+180E, a soft hyphen, variation
/// selectors, …) and the interlinear annotations U+FFF9 to U+FFFB. What draws a picture or a word
/// differently stays: a joiner between two emoji, a joiner or non-joiner between two letters of a
/// script whose letters they join or part (Arabic, Persian, the Brahmic scripts, …), a variation
/// selector that asks for an emoji or text picture, the tags of a flag, and Mongolian's own
/// separator and selectors in a Mongolian word. Known values match as if a joiner were not there.
std::string withoutInvisibles(std::string_view text);
/// The first `limit` characters (grapheme clusters) of a text that `scrub` gave; a mask that the
/// limit falls in is left out whole. Whole values are masked before the cut, so none is split.
std::string cut(std::string_view scrubbed, std::size_t limit);
/// Masks user, password, query values, fragment and secret-looking path segments of a URL.
std::string url(std::string_view text, const std::vector<std::string>& known = {});
/// Masks one command-line argument, judged together with the argument before it.
std::string maskArgument(std::string_view argument,
                         const std::optional<std::string>& after,
                         const std::vector<std::string>& known = {});
/// The command and its masked arguments joined by single spaces.
std::string commandLine(const std::optional<std::string>& command,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& known = {});
/// A header line with its whole value masked.
std::string maskHeaderLine(std::string_view line);
/// Which header values count as a server's secrets: all of them, for the server's own texts (it
/// may print any header it sends), or only those whose name looks secret or that look like a
/// token, for every other text (another server's `Content-Type` is no secret).
enum class HeaderValues { all, secretByNameOrShape };
/// The values that `commandLine` masks, as the command and arguments hold them (URL parts also
/// decoded): what a server that prints its own command line shows. Only values usable as known
/// secrets, each once.
std::vector<std::string> hiddenInCommandLine(const std::optional<std::string>& command,
                                             const std::vector<std::string>& args,
                                             const std::vector<std::string>& known = {},
                                             HeaderValues headers = HeaderValues::all);
/// The values that `url` masks, in the same way.
std::vector<std::string> hiddenInURL(std::string_view url, const std::vector<std::string>& known = {});
/// The secret values found in a server's environment and headers.
std::vector<std::string> knownSecrets(const TextMap& env, const TextMap& headers);
/// Those of them that are secret by name or shape, which mask every other server's texts too: a
/// header's value only when the header's name looks secret or the value looks like a token.
std::vector<std::string> sharedSecrets(const TextMap& env, const TextMap& headers);
/// The secret parts of a URL.
std::vector<std::string> urlSecrets(std::string_view url);
/// Whether a variable, flag or header name looks secret.
bool isSecretName(std::string_view name);
/// Whether one word has the shape of a token.
bool looksLikeToken(std::string_view word);

/// Whether a variable of the environment holds a secret: a secret word (`isSecretName`'s) is a
/// whole word of its name, split at "_", "-" and "."; also at the end of one (PGPASSWORD, APIKEY),
/// except "session", "access" and "private". Never the variables the desktop, the login and the
/// shell set for themselves (PWD, DESKTOP_SESSION, SSH_AUTH_SOCK, XDG_…), whose values are
/// ordinary words and paths.
bool isSecretVariable(std::string_view name);
/// Whether a value is the absolute path of a file or folder that exists: it says where a secret
/// lies, which the user needs to read to act, and is none itself.
bool namesAnExistingPath(std::string_view value);
/// The values of an environment's secret variables (`isSecretVariable`), but no path that
/// exists: every process started from it inherits them, and may print them.
std::vector<std::string> environmentSecrets(const TextMap& environment);

} // namespace torvik::SecretMask
