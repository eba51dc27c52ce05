#pragma once

#include "exchange/DesktopNotifications.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace torvik {

/// The notifications posted to the desktop's notification server, each under the number the
/// server gave it. A number names a notification only together with the server that gave it (its
/// unique bus name): a server started again numbers from 1 again, so a number of a server that
/// left may name another notification of the next one. The numbers of a server are forgotten once
/// another owns the service's name, and a click, its token or its closing counts only from the
/// server that gave the number. Main thread.
class PostedNotifications final {
public:
  using OnClick = DesktopNotifications::OnClick;

  /// What to do with the number a server answered a post with.
  enum class Numbered {
    keep,   ///< the notification shows; its number is kept
    close,  ///< it was withdrawn while the answer was on its way: close it now
    forget, ///< the server that gave it no longer owns the name: the number means nothing now
  };
  /// A notification as its server knows it.
  struct Shown {
    std::string server;
    std::uint32_t number = 0;
    bool operator==(const Shown&) const = default;
  };
  /// What a click runs: the notification's action and the token the server sent just before it.
  struct Click {
    OnClick onClick;
    std::string activationToken;
  };

  /// A notification is being posted (again) under that id: the number of the one it replaces at
  /// the current server, 0 where there is none.
  std::uint32_t posting(const std::string& id, OnClick onClick);
  /// The server answered the post of that id with a number. Nothing for an id no longer posted.
  Numbered numbered(const std::string& id, const std::string& server, std::uint32_t number);
  /// The post of that id failed: nothing of it is kept.
  void failed(const std::string& id);
  /// Withdraws the notification of that id: the one to close, if the current server numbered it;
  /// one whose answer is still on its way is closed once it comes (`numbered`).
  std::optional<Shown> withdraw(const std::string& id);

  /// The server clicked its notification of that number: what to run, once; nothing for a number
  /// this server did not give.
  std::optional<Click> clicked(const std::string& server, std::uint32_t number);
  /// The server sent the activation token of the next click on its notification of that number.
  void activationToken(const std::string& server, std::uint32_t number, std::string token);
  /// The server closed its notification of that number.
  void closed(const std::string& server, std::uint32_t number);
  /// Another server owns the service's name (empty: none does): the numbers of every other are
  /// forgotten, as their notifications left with them.
  void ownerChanged(const std::string& owner);

  /// The number the notification of that id has at the current server; 0 where none.
  std::uint32_t number(const std::string& id) const;

private:
  struct Posted {
    std::string server;          ///< the unique bus name that gave the number
    std::uint32_t number = 0;    ///< 0 while the answer is on its way
    OnClick onClick;             ///< what a click on it does
    std::string activationToken; ///< sent by the server just before the click it belongs to
    bool withdrawn = false;      ///< taken away before the server answered
  };
  Posted* find(const std::string& server, std::uint32_t number);

  std::map<std::string, Posted> m_posted;
  /// The service's owner as last learnt; unknown until the first answer or change of owner.
  std::optional<std::string> m_owner;
};

} // namespace torvik
