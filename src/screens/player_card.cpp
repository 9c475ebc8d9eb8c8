/*
 * Builds player cards and fills them from the signed-in user, a match seat or a lobby user. Each
 * UpdateInfo overload reduces its source to a CardInfo and passes it to Fill, which sets the
 * texts, flag, rank and avatar. A social avatar comes from the cached picture name or else from a
 * download, whose callback checks loading_ to see whether the card still wants it. MakePlayerCard
 * and the Awake methods depend on the same child names, so a rename has to be made in both.
 */
#include "screens/player_card.h"

#include <array>
#include <cstdint>
#include <memory>

#include "host/system.h"
#include "model/common.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/game_client.h"
#include "screens/widgets.h"

namespace screens {

namespace {

// At this speed a roll of kRollLength takes 1200 / 800 = 1.5 seconds.
constexpr float kRollSpeed = 800;    // strip pixels per second
constexpr float kRollLength = 1200;  // one strip's height

// Countries with a flag child on every card; a code outside this list leaves the flag as it is.
constexpr std::array<const char*, 48> kFlagCodes = {
    "VN", "US", "GB", "DE", "FR", "IT", "ES", "PT", "NL", "BE", "SE", "NO", "DK", "FI", "PL", "CZ",
    "AT", "CH", "IE", "RU", "UA", "TR", "GR", "RO", "HU", "BR", "AR", "MX", "CA", "AU", "NZ", "JP",
    "KR", "CN", "TW", "TH", "PH", "ID", "MY", "SG", "IN", "PK", "EG", "ZA", "NG", "SA", "AE", "IL"};

CardInfo FromLobby(const CLobbyClient& c) {
  return {c.ClientId, c.RealName, c.Elo, c.CountryCode, c.AvatarId, c.FbAccount, c.FbId};
}

// Returns an empty string for no owner or no cached picture, which Fill takes as the cue to
// download. The cast is unchecked, so AvatarSprite must hold a std::string, as LoadAvatar stores
// it.
std::string CachedPicture(const CLobbyClient* owner) {
  if (!owner || !owner->AvatarSprite) return {};
  return *std::static_pointer_cast<std::string>(owner->AvatarSprite);
}

}  // namespace

void IconFlagController::ShowFlag(const std::string& CountryCode) {
  host::Object* child = GetObject().Find("flag_" + CountryCode);
  // Find also accepts paths, as in "Rolling/RollingImg1", so a code with a slash could reach a
  // deeper object; such codes are refused.
  if (!child || CountryCode.find('/') != std::string::npos) return;
  const host::Picture* from = child->GetPicture();
  host::Picture* to = GetObject().GetPicture();
  // Only the resource is copied, so the flag keeps its own size and its child stays hidden.
  if (from && to) to->Resource = from->Resource;
}

void IconRankController::Awake() {
  for (int i = 0; i < 10; ++i) ImageList[i] = GetObject().Find("rank_" + std::to_string(i));
  Name = GetObject().Find("Name");
}

// Hides all ten pictures first, so at most one is shown afterwards. A negative Elo shows picture 9
// without a name; a level outside 0-8 shows no picture but still sets the name.
void IconRankController::ShowRank(int Elo) {
  for (auto* img : ImageList) SetShown(img, false);
  if (Elo < 0) {
    SetShown(ImageList[9], true);
    SetShown(Name, false);
    return;
  }
  const int level = CCommon::GetLevelByElo(Elo);
  if (level >= 0 && level < 9) SetShown(ImageList[level], true);
  SetShown(Name, true);
  screens::SetText(Name, CCommon::GetLevelName(level));
}

int IconRankController::ShownIndex() const {
  for (int i = 0; i < 10; ++i)
    if (ImageList[i] && ImageList[i]->ActiveSelf()) return i;
  return -1;
}

void PlayerInfoController::Awake() {
  host::Object& o = GetObject();
  RealName = o.Find("RealName");
  Elo = o.Find("Elo");
  if (host::Object* f = o.Find("IconFlag")) IconFlag = f->GetComponent<IconFlagController>();
  if (host::Object* r = o.Find("IconRank")) IconRank = r->GetComponent<IconRankController>();
  Avatars = o.Find("Avatars");
  Flag = o.Find("IconFlag");
  Avatar = o.Find("Avatar");
  Rolling = o.Find("Rolling");
  RollingImg1 = o.Find("Rolling/RollingImg1");
  RollingImg2 = o.Find("Rolling/RollingImg2");
}

void PlayerInfoController::Update(float frameTime) {
  if (!Rolling || !Rolling->ActiveInHierarchy() || !RollingImg1 || !RollingImg2) return;
  // y counts the distance rolled since the last restart. If it reaches 1210, the strips go to 10
  // and -1190, still 1200 apart, and the count restarts at 0.
  y += frameTime * kRollSpeed;
  if (y > kRollLength) {
    RollingImg1->Position = {0, y - kRollLength, 0};
    RollingImg2->Position = {0, y - 2 * kRollLength, 0};
    y = 0;
  } else {
    RollingImg1->Position = {0, RollingImg1->Position.y + frameTime * kRollSpeed, 0};
    RollingImg2->Position = {0, RollingImg2->Position.y + frameTime * kRollSpeed, 0};
  }
}

void PlayerInfoController::UpdateInfo() {
  CLobbyClient& me = CLobby::Instance().Me;
  IsMePlayer = true;
  Fill(FromLobby(me), &me);
}

void PlayerInfoController::UpdateInfo(const CGameClient& Client) {
  CLobbyClient& me = CLobby::Instance().Me;
  IsMePlayer = Client.ClientId == me.ClientId;
  // A match seat carries no cached picture here, so only the user's own seat can borrow one, from
  // Me; other seats pass null.
  Fill({Client.ClientId, Client.RealName, Client.Elo, Client.CountryCode, Client.AvatarId, Client.FbAccount,
        Client.FbId},
       IsMePlayer ? &me : nullptr);
}

void PlayerInfoController::UpdateInfo(const CLobbyClient& LobbyClient) {
  IsMePlayer = LobbyClient.ClientId == CLobby::Instance().Me.ClientId;
  // The pointer is read only during Fill and is not kept by the download callback, so the record
  // need not outlive this call.
  Fill(FromLobby(LobbyClient), &LobbyClient);
}

void PlayerInfoController::Fill(const CardInfo& info, const CLobbyClient* avatarOwner) {
  // Undoes UpdateFinding: the strips go away, and the flag and rank icon it hid come back.
  HideRolling();
  SetShown(Flag, true);
  if (IconRank) IconRank->GetObject().SetActive(true);
  screens::SetText(RealName, info.RealName);
  screens::SetText(Elo, "Elo " + CCommon::MoneyFormat(info.Elo));
  if (IconFlag) IconFlag->ShowFlag(info.CountryCode);
  if (IconRank) IconRank->ShowRank(info.Elo);
  loading_.clear();  // a download still running is for the player shown before
  // Both conditions are needed for the social picture; with any other AvatarId, even a linked
  // account uses the built-in avatars.
  if (info.FbAccount == 1 && info.AvatarId == -1) {
    std::string cached = CachedPicture(avatarOwner);
    if (!cached.empty()) {
      if (Avatar && Avatar->GetPicture()) Avatar->GetPicture()->Resource = cached;
    } else {
      SetFBAvatar(info.FbId);
    }
    return;
  }
  // A non-negative id n selects avatar n mod 10 + 1; anything else finds no child.
  if (!Avatars || info.AvatarId < 0) return;
  // The remainder keeps the result within the ten children: id 23 gives avatar_4, and id 10 wraps
  // to avatar_1.
  host::Object* child = Avatars->Find("avatar_" + std::to_string(info.AvatarId % 10 + 1));
  if (child && child->GetPicture() && Avatar && Avatar->GetPicture())
    Avatar->GetPicture()->Resource = child->GetPicture()->Resource;
}

void PlayerInfoController::UpdateFinding() {
  screens::SetText(RealName, "Searching...");
  screens::SetText(Elo, "");
  SetShown(Flag, false);
  if (IconRank) IconRank->GetObject().SetActive(false);
  ShowRolling();
}

void PlayerInfoController::ShowRolling() {
  SetShown(Rolling, true);
  y = 0;
  if (RollingImg1) RollingImg1->Position = {0, 0, 0};
  if (RollingImg2) RollingImg2->Position = {0, -kRollLength, 0};
}

void PlayerInfoController::HideRolling() { SetShown(Rolling, false); }

void PlayerInfoController::SetFBAvatar(const std::string& FbId) {
  // The address is built by the model, which percent-encodes the id: a server-sent id can name a
  // user, never change the address's path or query.
  CLobbyClient addr;
  addr.SetAvatarByFbId(FbId);
  if (addr.Avatar.empty()) return;
  // A hidden or disabled card starts no download and keeps its current picture; a later Fill tries
  // again.
  if (!GetObject().ActiveInHierarchy() || !Enabled) return;
  LoadAvatar(addr.Avatar);
}

void PlayerInfoController::LoadAvatar(const std::string& url) {
  // One picture per address: the same user's picture is downloaded once and shared by the cards.
  std::string picture = "FbAvatar/" + std::to_string(std::hash<std::string>{}(url));
  // Set before the request, so the callback finds a match even if it runs at once.
  loading_ = picture;
  // Copied now because IsMePlayer may describe another player by the time the download ends.
  const bool isMe = IsMePlayer;
  host::DownloadImage(this, url, picture, [this, picture, isMe](bool ok) {
    // A failed download keeps the placeholder; a card that moved on ignores the old picture.
    if (!ok || loading_ != picture) return;
    if (Avatar && Avatar->GetPicture()) Avatar->GetPicture()->Resource = picture;
    CLobbyClient& me = CLobby::Instance().Me;
    // Stores the name for later fills, which then skip the download; a picture already cached is
    // not replaced.
    if (isMe && !me.AvatarSprite) me.AvatarSprite = std::make_shared<std::string>(picture);
  });
}

PlayerInfoController& MakePlayerCard(host::Object& parent, const std::string& name, host::Vec2 pos,
                                     ECardStyle style, float width) {
  const bool wide = style == ECardStyle::Wide;
  const float av = wide ? 96 : 58;
  host::Object& card = parent.AddChild(name);
  card.Position = {pos.x, pos.y, 0};
  const float left = -width / 2;
  const float ax = left + av / 2;

  // The avatar, framed; the searching strips sit in the same frame.
  MakePicture(card, "AvatarFrame", "UI/button_round", {ax, 0}, {av + 8, av + 8}, {0.9f, 0.8f, 0.5f, 1});
  MakePicture(card, "Avatar", "Avatars/avatar_0", {ax, 0}, {av, av});
  host::Object& avatars = card.AddChild("Avatars");
  avatars.SetActive(false);
  for (int i = 1; i <= 10; ++i) avatars.AddChild("avatar_" + std::to_string(i)).AddPicture("Avatars/avatar_" + std::to_string(i));
  host::Object& rolling = card.AddChild("Rolling");
  rolling.Position = {ax, 0, 0};
  for (int i = 1; i <= 2; ++i) {
    host::Object& strip = MakePicture(rolling, "RollingImg" + std::to_string(i), "UI/avatar_strip", {0, 0}, {av, av * 10});
    strip.Position.z = -0.1f;
  }
  rolling.SetActive(false);

  const float tx = left + av + 14;
  const float rank = wide ? 56 : 40;
  // The label gets what the avatar, rank icon and gaps leave. A wide card of 320 gives 320 - 96 -
  // 14 - 56 - 8 = 146, running from x = -50 to 96, 8 short of the rank icon's edge at 104.
  const float textWidth = width - av - 14 - rank - 8;
  MakeLabel(card, "RealName", "", {tx, wide ? 22.0f : 13.0f}, wide ? 28 : 22, colors::White, host::Align::Left, textWidth);
  MakeLabel(card, "Elo", "", {tx + (wide ? 44.0f : 34.0f), wide ? -20.0f : -14.0f}, wide ? 22 : 18, colors::Gold,
            host::Align::Left, textWidth - 44);
  const host::Vec2 flagSize = wide ? host::Vec2{36, 24} : host::Vec2{27, 18};
  host::Object& flag = MakePicture(card, "IconFlag", "flag_UN", {tx + flagSize.x / 2, wide ? -20.0f : -14.0f}, flagSize);
  // These children only store resources for ShowFlag and are never drawn themselves. Until a
  // listed code arrives, the card shows flag_UN.
  for (const char* code : kFlagCodes) {
    host::Object& f = flag.AddChild(std::string("flag_") + code);
    f.AddPicture(std::string("flag_") + code).Visible = false;
    f.SetActive(false);
  }
  flag.AddComponent<IconFlagController>();

  host::Object& rankObj = card.AddChild("IconRank");
  rankObj.Position = {width / 2 - rank / 2, wide ? 8.0f : 6.0f, 0};
  for (int i = 0; i < 10; ++i)
    MakePicture(rankObj, "rank_" + std::to_string(i), "UI/rank_" + std::to_string(i), {0, 0}, {rank, rank})
        .SetActive(i == 9);
  MakeLabel(rankObj, "Name", "", {0, -rank / 2 - 10}, wide ? 16 : 13, colors::Muted, host::Align::Center, rank + 40);
  rankObj.AddComponent<IconRankController>();
  // Added last, because its Awake looks up the children and the flag and rank components built
  // above.
  return card.AddComponent<PlayerInfoController>();
}

}  // namespace screens
