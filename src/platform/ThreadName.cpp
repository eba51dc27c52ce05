/*
 * Names the calling thread, cutting first because pthread_setname_np rejects longer names instead
 * of shortening them.
 */
#include "platform/ThreadName.h"

#include <pthread.h>
#include <string>

namespace torvik {

void setCurrentThreadName(std::string_view name) {
  constexpr std::size_t kMaxLength = 15;
  const std::string cut(name.substr(0, kMaxLength));
  pthread_setname_np(pthread_self(), cut.c_str());
}

} // namespace torvik
