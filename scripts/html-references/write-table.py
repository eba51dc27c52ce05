"""Writes the C++ table of HTML's named character references to standard output."""
import html.entities


def literal(text):
    out = []
    for c in text:
        code = ord(c)
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\t":
            out.append("\\t")
        elif c == "\n":
            out.append("\\n")
        elif 0x20 <= code < 0x7F:
            out.append(c)
        elif code <= 0xFFFF:
            out.append("\\u%04x" % code)
        else:
            out.append("\\U%08x" % code)
    return '"' + "".join(out) + '"'


names = sorted(name for name in html.entities.html5 if name.endswith(";"))
longest = max(len(name) for name in names)
print("// Written by scripts/html-references/regenerate from Python's html.entities.html5; do not edit.")
print('#include "masking/HTMLReferences.h"')
print()
print("#include <algorithm>")
print("#include <array>")
print("#include <utility>")
print()
print("namespace torvik::SecretMask::detail {")
print()
print("namespace {")
print()
print("// Each name with its semicolon, in byte order, and the characters it stands for.")
print("constexpr std::array<std::pair<std::string_view, std::string_view>, %d> kReferences = {{" % len(names))
print(",".join("{%s, %s}" % (literal(name), literal(html.entities.html5[name])) for name in names))
print("}};")
print()
print("static_assert(kLongestHTMLReferenceName == %d);" % longest)
print("static_assert(std::is_sorted(kReferences.begin(), kReferences.end()));")
print()
print("} // namespace")
print()
print("std::optional<std::string_view> htmlReference(std::string_view name) {")
print("  const auto found = std::lower_bound(kReferences.begin(), kReferences.end(), name,")
print("                                      [](const auto& entry, std::string_view key) { return entry.first < key; });")
print("  if (found == kReferences.end() || found->first != name) {")
print("    return std::nullopt;")
print("  }")
print("  return found->second;")
print("}")
print()
print("} // namespace torvik::SecretMask::detail")
