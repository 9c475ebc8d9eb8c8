// Links from the connection and the dispatcher to the layers above them (model, match logic, popups,
// platform services, stored settings), which net must not include. Each link is set by the component
// that owns the state while it is alive and cleared when it goes away; an empty link means "not
// alive": the call does nothing (or, for the queries, answers "nothing there").
// Main thread only: every link is called from CSocket::ProcessQueue, a handler or a request builder.
#pragma once
#include <functional>
#include <optional>
#include <string>

class CPacket;

struct CStoredAccount {
  std::string UserName;
  std::string Password;
};

struct CNetHooks {
  // The current match logic (CGlobal.GameLogic). Receives every message the dispatcher does not
  // handle itself; returns false when there is no match logic (the packet is then dropped).
  std::function<bool(CPacket&)> GameLogicReceive;
  // A new connection has opened: the current match logic is cleared.
  std::function<void()> ClearGameLogic;
  // The connection could not be opened: the session goes back to before-login
  // (CGlobal.IsFirstLogin = true, CGlobal.ClientStage = CS_BEFORE_LOGIN).
  std::function<void()> ConnectFailed;
  // PopupManager.ShowPopupReconnect(Text).
  std::function<void(const std::string&)> ShowPopupReconnect;
  // Analytics event through the platform services (name, value).
  std::function<void(const std::string&, int)> LogEvent;
  // The stored device account (settings "UserName", credential store "Password"); nullopt or an
  // empty user name means none is stored.
  std::function<std::optional<CStoredAccount>()> LoadStoredAccount;
  // CLobby.Me.ClientId and CLobby.Me.RealName, for the lobby chat request.
  std::function<int()> OwnClientId;
  std::function<std::string()> OwnRealName;
  // The own seat's client id in the current match; nullopt outside a match.
  std::function<std::optional<int>()> MatchClientId;

  static CNetHooks& Instance();
};
