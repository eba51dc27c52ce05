/*
 * Compiles the known values into one matcher at construction; every later query or masking call
 * reads that matcher.
 */
#include "masking/KnownSet.h"

#include "masking/KnownMatcher.h"
#include "masking/SecretMaskHidden.h"

namespace torvik::SecretMask {

struct KnownSet::Compiled {
  std::shared_ptr<const detail::KnownMatcher> matcher;
};

// Delegates so that an empty set has a matcher too: the methods dereference it unchecked.
KnownSet::KnownSet() : KnownSet(std::vector<std::string>{}) {}

KnownSet::KnownSet(const std::vector<std::string>& values)
    : compiled_(
          std::make_unique<const Compiled>(Compiled{std::make_shared<const detail::KnownMatcher>(values)})) {}

// Defined here, where Compiled is complete, since unique_ptr must delete it.
KnownSet::~KnownSet() = default;

const std::vector<std::string>& KnownSet::values() const {
  return compiled_->matcher->usable();
}

bool KnownSet::empty() const {
  return compiled_->matcher->empty();
}

std::string KnownSet::masked(std::string_view text) const {
  return detail::maskedKnown(text, *compiled_->matcher);
}

// Passes no Hidden, so the masked text is not collected.
std::string scrub(std::string_view text, const KnownSet& known) {
  return detail::scrubbed(text, *known.compiled_->matcher, nullptr);
}

} // namespace torvik::SecretMask
