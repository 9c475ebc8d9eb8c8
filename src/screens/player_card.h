// The player card used on every screen that shows a player: avatar, name, Elo, flag and rank icon,
// and the "searching" strips shown while matchmaking looks for an opponent.
#pragma once
#include <string>

#include "host/component.h"
#include "host/object.h"

struct CLobbyClient;
class CGameClient;

namespace screens {

// Shows the picture of its child "flag_" + code; an unknown code keeps the current picture.
class IconFlagController : public host::Component {
 public:
  void ShowFlag(const std::string& CountryCode);
};

// Ten rank pictures (0-8 the tiers, 9 no rank yet) and the tier's name.
class IconRankController : public host::Component {
 public:
  host::Object* ImageList[10] = {};
  host::Object* Name = nullptr;
  void Awake() override;
  void ShowRank(int Elo);
  // The picture shown (-1: none), for checks.
  int ShownIndex() const;
};

// What a card shows: the fields common to the signed-in user, a lobby user and a match seat.
struct CardInfo {
  int ClientId = 0;
  std::string RealName;
  int Elo = 0;
  std::string CountryCode;
  int AvatarId = 0;
  int FbAccount = 0;
  std::string FbId;
};

class PlayerInfoController : public host::Component {
 public:
  host::Object* RealName = nullptr;
  host::Object* Elo = nullptr;
  IconFlagController* IconFlag = nullptr;
  IconRankController* IconRank = nullptr;
  host::Object* Avatars = nullptr;  // ten children "avatar_1".."avatar_10"
  host::Object* Flag = nullptr;
  host::Object* Avatar = nullptr;
  host::Object* Rolling = nullptr;
  host::Object* RollingImg1 = nullptr;
  host::Object* RollingImg2 = nullptr;
  float y = 0;
  bool IsMePlayer = false;

  void Awake() override;
  void Update(float frameTime) override;

  // The signed-in user, a match seat, a lobby user.
  void UpdateInfo();
  void UpdateInfo(const CGameClient& Client);
  void UpdateInfo(const CLobbyClient& LobbyClient);
  void UpdateFinding();
  void ShowRolling();
  void HideRolling();
  void SetFBAvatar(const std::string& FbId);
  void LoadAvatar(const std::string& url);

 private:
  // avatarOwner: whose cached social picture to use (nullptr: none is cached for this card).
  void Fill(const CardInfo& info, const CLobbyClient* avatarOwner);
  std::string loading_;  // the picture being downloaded; a newer card content drops an older one
};

// Builds a card under parent. Wide: avatar on the left with name, Elo, flag and rank beside it;
// compact: the same in less room (list rows). The card's width bounds the name label.
enum class ECardStyle { Wide, Compact };
PlayerInfoController& MakePlayerCard(host::Object& parent, const std::string& name, host::Vec2 pos,
                                     ECardStyle style = ECardStyle::Wide, float width = 320);

}  // namespace screens
