/*
 * Follows each notification from post to removal in a map keyed by id. `posting` makes the entry,
 * with number 0 until `numbered` records the server's answer; from then on clicks, tokens and
 * closings reach it by server and number together. Withdrawing, closing, a failed post or a change
 * of owner ends it.
 */
#include "exchange/PostedNotifications.h"

#include <utility>

namespace torvik {

std::uint32_t PostedNotifications::posting(const std::string& id, OnClick onClick) {
  // An id that is still showing keeps its entry and number: posted again after being given 7, it
  // returns 7, while a new id returns 0. Clearing `withdrawn` revives a post that was withdrawn
  // before its answer came.
  Posted& posted = m_posted[id];
  posted.onClick = std::move(onClick);
  posted.withdrawn = false;
  posted.activationToken.clear();
  return posted.number;
}

PostedNotifications::Numbered
PostedNotifications::numbered(const std::string& id, const std::string& server, std::uint32_t number) {
  const auto found = m_posted.find(id);
  if (found == m_posted.end()) {
    return Numbered::forget;
  }
  // The bus hands on a server's answers before the change of owner its leaving causes, so an
  // answer first tells who owns the name.
  if (!m_owner) {
    m_owner = server;
  }
  // Zero is refused as an answer because it marks an entry still waiting for one. With another
  // server as owner, the entry goes too, since its number could later match a different
  // notification.
  if (*m_owner != server || number == 0) {
    m_posted.erase(found);
    return Numbered::forget;
  }
  if (found->second.withdrawn) {
    m_posted.erase(found);
    return Numbered::close;
  }
  found->second.server = server;
  found->second.number = number;
  return Numbered::keep;
}

void PostedNotifications::failed(const std::string& id) {
  m_posted.erase(id);
}

std::optional<PostedNotifications::Shown> PostedNotifications::withdraw(const std::string& id) {
  const auto found = m_posted.find(id);
  if (found == m_posted.end()) {
    return std::nullopt;
  }
  // There is no number to close yet, so the entry stays, marked, and `numbered` returns `close`
  // when the answer arrives. Erasing it here would make that answer look unknown and leave the
  // notification on screen.
  if (found->second.number == 0) {
    found->second.withdrawn = true;
    return std::nullopt;
  }
  Shown shown{found->second.server, found->second.number};
  m_posted.erase(found);
  return shown;
}

PostedNotifications::Posted* PostedNotifications::find(const std::string& server, std::uint32_t number) {
  if (number == 0) {
    return nullptr;
  }
  for (auto& [id, posted] : m_posted) {
    if (posted.number == number && posted.server == server) {
      return &posted;
    }
  }
  return nullptr;
}

std::optional<PostedNotifications::Click> PostedNotifications::clicked(const std::string& server,
                                                                       std::uint32_t number) {
  Posted* posted = find(server, number);
  if (!posted) {
    return std::nullopt;
  }
  // The token belongs to this click alone.
  return Click{posted->onClick, std::exchange(posted->activationToken, std::string())};
}

void PostedNotifications::activationToken(const std::string& server,
                                          std::uint32_t number,
                                          std::string token) {
  if (Posted* posted = find(server, number)) {
    posted->activationToken = std::move(token);
  }
}

void PostedNotifications::closed(const std::string& server, std::uint32_t number) {
  // A closing reported after `withdraw` has already erased the entry matches nothing and changes
  // nothing.
  std::erase_if(m_posted, [&](const auto& entry) {
    return entry.second.number != 0 && entry.second.number == number && entry.second.server == server;
  });
}

void PostedNotifications::ownerChanged(const std::string& owner) {
  m_owner = owner;
  // Posts still waiting for their answer stay: the answer says which server numbered them.
  std::erase_if(m_posted,
                [&](const auto& entry) { return entry.second.number != 0 && entry.second.server != owner; });
}

std::uint32_t PostedNotifications::number(const std::string& id) const {
  const auto found = m_posted.find(id);
  return found == m_posted.end() ? 0 : found->second.number;
}

} // namespace torvik
