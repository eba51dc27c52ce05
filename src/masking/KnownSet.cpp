#include "masking/KnownSet.h"

#include "masking/SecretMask.h"
#include "masking/SecretMaskKnown.h"

namespace torvik::SecretMask {

struct KnownSet::Compiled {
  std::vector<std::string> values;
  std::vector<std::string> usable;
};

KnownSet::KnownSet() : KnownSet(std::vector<std::string>{}) {}

KnownSet::KnownSet(const std::vector<std::string>& values) {
  auto compiled = std::make_unique<Compiled>();
  compiled->usable = detail::usableLongestFirst(values);
  compiled->values = compiled->usable;
  compiled_ = std::move(compiled);
}

KnownSet::~KnownSet() = default;

const std::vector<std::string>& KnownSet::values() const {
  return compiled_->values;
}

bool KnownSet::empty() const {
  return compiled_->usable.empty();
}

std::string KnownSet::masked(std::string_view text) const {
  return maskKnown(text, compiled_->values);
}

std::string scrub(std::string_view text, const KnownSet& known) {
  return scrub(text, known.values());
}

} // namespace torvik::SecretMask
