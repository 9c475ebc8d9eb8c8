// Links from the connection and the dispatcher to the components above net: the match logic, the
// popup manager, the platform services and the screens. Each is a small interface with a
// registration point: the upper component sets Instance while it is alive and clears it when it
// goes; a null Instance means "not alive" and the caller skips the call (queries answer "nothing").
// The model (CLobby, CGlobal) and the stores (host settings and credentials) sit below net and are
// used directly.
// Main thread only: every call comes from CSocket::ProcessQueue, a handler or a request builder.
#pragma once
#include <optional>
#include <string>

#include "core/link.h"
#include "model/shop_items.h"

namespace rackmoor::wire {
class CPacket;  // one protocol message (wire/packet.h)
}  // namespace rackmoor::wire
using CPacket = rackmoor::wire::CPacket;

namespace net {

// ---- Match logic (the online layer) ----

// The fields of MT_JOIN_GAME_RESULT that set up a match.
struct CJoinGameInfo {
  int AppId = 0;
  int TableId = 0;
  int GameMode = 0;
  int GameStage = 0;
  double GoldBet = 0;
};

// One player taking a chair (MT_GAME_CLIENT_JOIN), in the message's field order.
struct CSeatJoinInfo {
  int ClientId = 0;
  int AccountId = 0;
  int Chair = 0;
  int Owner = 0;
  int Viewer = 0;
  int Banker = 0;
  int Exp = 0;
  double Gold = 0;
  std::string UserName;
  int AvatarId = 0;
  std::string RealName;
  std::string Avatar;
  int Sex = 0;
  int Level = 0;
  int TitleId = 0;
  int ExpNext = 0;
  int ExpPrev = 0;
  std::string CountryCode;
  int FbAccount = 0;
  std::string Title;
  int Elo = 0;
  std::string FbId;
};

class IMatchLink {
 public:
  // What a player leaving (MT_GAME_CLIENT_LEFT) meant for this client.
  enum class ELeft { NoMatch, Unknown, Other, Own, OwnViewer };

  // Hands a message the dispatcher does not handle to the current match logic; false when there is
  // none (the packet is then dropped).
  virtual bool Receive(CPacket& Packet) = 0;
  // The own seat's client id in the current match; nullopt outside a match or without an own seat.
  virtual std::optional<int> OwnClientId() = 0;
  // Replaces CGlobal::GameLogic by a new logic for the game kind, set up from the message; false
  // (and no match logic) when the kind has none.
  virtual bool StartMatch(const CJoinGameInfo& Info) = 0;
  // Takes the seat (or records the own client as a spectator). No match: nothing.
  virtual void SeatJoin(const CSeatJoinInfo& Info) = 0;
  // Frees the seat of that client; the own seat (or the own spectator) also ends the match.
  virtual ELeft SeatLeft(int ClientId) = 0;
  // CGameLogic::SetGameStage of the current match; false without a match.
  virtual bool SetGameStage(int GameStage, int TimeStage) = 0;
  // Screen position (0 own side, 1 the other) of a seated player; nullopt when not seated.
  virtual std::optional<int> SeatPosition(int ClientId) = 0;
  // The cue a player uses in the match: the own seat when the id is the own client id, else the
  // opponent. False without a match or without that seat.
  virtual bool SetPlayerCue(int ClientId, const CCueInfo& Cue) = 0;

  static inline core::Slot<IMatchLink> Instance;

 protected:
  virtual ~IMatchLink() = default;
};

// ---- Popup manager ----

class INetPopups {
 public:
  virtual void ShowPopupOk(const std::string& Text, int Id, const std::string& Title) = 0;
  virtual void ShowPopupReconnect(const std::string& Text) = 0;
  // Hides the global popups (stops the waiting popup's time-out).
  virtual void HideAll() = 0;

  static inline core::Slot<INetPopups> Instance;

 protected:
  virtual ~INetPopups() = default;
};

// ---- Platform services (PluginController) ----

class INetPlatform {
 public:
  virtual void LogEvent(const std::string& Name, int Value) = 0;
  virtual void ShowRate() = 0;
  virtual void ShowInterAds(bool Show) = 0;
  // The social SDK reports itself initialised.
  virtual bool IsFbInitialized() = 0;
  // False when the device has no social network at all: a stored social account cannot sign in
  // and the start-up falls back to the device account instead of waiting for an SDK that never comes.
  virtual bool IsFbAvailable() { return true; }
  // Signs in with the social network's access token (or asks the user to log in first).
  virtual void ConnectFB() = 0;

  static inline core::Slot<INetPlatform> Instance;

 protected:
  virtual ~INetPlatform() = default;
};

// ---- Screens: the home screen and its popups ----

class IHomeScreen {
 public:
  virtual void UpdateProfileInfo() = 0;
  virtual void UpdateHotGame() = 0;
  virtual void ShowPopupMatch() = 0;
  virtual void ShowPopupGoldOut() = 0;
  virtual void ShowPopupInvitation(int AccountId, const std::string& RealName, int TableId,
                                   const std::string& CountryCode, int FbAccount, const std::string& FbId) = 0;
  virtual void ShowPopupUserInfo(int Type) = 0;
  virtual void ShowProfileInfo(int Type) = 0;
  virtual void ShowPopupFriends(int Type) = 0;
  virtual void ShowPopupRanking(int Type, int Location) = 0;
  virtual void ShowPopupShop(int Type) = 0;
  virtual void ShowPopupBonus(const std::string& Content) = 0;
  virtual void ShowPopupQuest() = 0;
  virtual void ClosePopupQuest() = 0;
  virtual void ShowPopupMail() = 0;
  virtual void ShowNotifyQuest(int Count) = 0;
  virtual void HideNotifyQuest() = 0;
  virtual void ShowNotifyMail(int Count) = 0;
  virtual void HideNotifyMail() = 0;

  static inline core::Slot<IHomeScreen> Instance;

 protected:
  virtual ~IHomeScreen() = default;
};

// The shop popup of the home scene (PopupCuesController).
class IPopupCues {
 public:
  virtual void UpdateInfo(int Type) = 0;
  virtual void UpdateInfo() = 0;
  virtual void UpdateGold() = 0;

  static inline core::Slot<IPopupCues> Instance;

 protected:
  virtual ~IPopupCues() = default;
};

// The own profile popup (PopupProfileController).
class IPopupProfile {
 public:
  virtual void UpdateHistory() = 0;
  virtual void UpdateInfo() = 0;

  static inline core::Slot<IPopupProfile> Instance;

 protected:
  virtual ~IPopupProfile() = default;
};

// Another user's profile popup (PopupUserInfoController).
class IPopupUserInfo {
 public:
  virtual void UpdateInfo(int Type) = 0;

  static inline core::Slot<IPopupUserInfo> Instance;

 protected:
  virtual ~IPopupUserInfo() = default;
};

// The free-gold popup (PopupCoinFreeController).
class IPopupCoinFree {
 public:
  virtual void UpdateTime(double Time) = 0;

  static inline core::Slot<IPopupCoinFree> Instance;

 protected:
  virtual ~IPopupCoinFree() = default;
};

// The mail popup (PopupMailController).
class IPopupMail {
 public:
  virtual void ShowPopupMessage(const std::string& Txt) = 0;

  static inline core::Slot<IPopupMail> Instance;

 protected:
  virtual ~IPopupMail() = default;
};

// ---- Screens: the "Game" scene ----

class IGameScreen {
 public:
  virtual void ShowPopupUserInfo(int Type) = 0;
  virtual void ShowPopupShop(int Type) = 0;
  // The selected table cloth changed: switch it on the running table.
  virtual void UpdateTable() = 0;

  static inline core::Slot<IGameScreen> Instance;

 protected:
  virtual ~IGameScreen() = default;
};

// The in-match cue and table popup (PopupCueTableController).
class IPopupCueTable {
 public:
  virtual void UpdateInfo() = 0;

  static inline core::Slot<IPopupCueTable> Instance;

 protected:
  virtual ~IPopupCueTable() = default;
};

// The player panels of the match, addressed by screen position (PlayerController).
class IPlayerPanels {
 public:
  virtual void ShowChat(int Position, const std::string& Text) = 0;
  virtual void ShowEmo(int Position, int EmoId) = 0;

  static inline core::Slot<IPlayerPanels> Instance;

 protected:
  virtual ~IPlayerPanels() = default;
};

// The match result popup (PopupResultController).
class IPopupResult {
 public:
  virtual void ShowChat(int Position, const std::string& Text) = 0;

  static inline core::Slot<IPopupResult> Instance;

 protected:
  virtual ~IPopupResult() = default;
};

// The cue control of the match (CueController).
class ICueControl {
 public:
  virtual void UpdateCue(int ClientId, const CCueInfo& Cue) = 0;

  static inline core::Slot<ICueControl> Instance;

 protected:
  virtual ~ICueControl() = default;
};

}  // namespace net

// Calls of the links that skip a missing component.
namespace NetLinks {
void ShowPopupOk(const std::string& Text, const std::string& Title);
void ShowPopupReconnect(const std::string& Text);
void HideAllPopups();
void LogEvent(const std::string& Name, int Value);
}  // namespace NetLinks
