#include "match/player_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/animation.h"
#include "host/object.h"
#include "host/system.h"
#include "host/timers.h"
#include "host/tween.h"
#include "match/pictures.h"
#include "model/app_links.h"
#include "model/common.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/game_logic.h"
#include "online/pool_game.h"
#include "physics/pool.h"

namespace {

// Times come from the match controller and, online, from the server: a bad one is no time.
float SaneSeconds(float s) { return std::isfinite(s) && s > 0 ? s : 0.0f; }

bool IsCountryCode(const std::string& code) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return code.size() == 2 && letter(code[0]) && letter(code[1]);
}

void SetLabel(host::Object* o, const std::string& text) {
  if (!o) return;
  if (auto* l = o->GetLabel()) l->Text = text;
}

host::Object& AddPictureChild(host::Object& parent, const char* name, const std::string& resource,
                              float x, float y, float w, float h) {
  auto& o = parent.AddChild(name);
  o.Position = {x, y, 0};
  auto& p = o.AddPicture(resource);
  p.Size = {w, h};
  return o;
}

host::Object& AddLabelChild(host::Object& parent, const char* name, float x, float y, float size,
                            host::Align align) {
  auto& o = parent.AddChild(name);
  o.Position = {x, y, 0};
  auto& l = o.AddLabel();
  l.FontSize = size;
  l.Alignment = align;
  return o;
}

void RegisterClockAnimation() {
  host::AnimationClip clip;
  clip.Length = 2.0f;
  clip.Loop = true;
  host::AnimationTrack swing;
  swing.Property = host::AnimProperty::Rotation;
  // Ticks from side to side once a second and holds still in between, as a clock does: with the
  // clock started on a whole second the tick comes with the new clock text, so a running clock
  // changes the picture once a second instead of every frame.
  swing.Keys = {{0.0f, -10.0f}, {0.9999f, -10.0f}, {1.0f, 10.0f}, {1.9999f, 10.0f}, {2.0f, -10.0f}};
  clip.Tracks.push_back(swing);
  host::RegisterAnimation(PlayerController::CLOCK_ANIMATION, std::move(clip));
}

}  // namespace

std::string PlayerController::BuiltInAvatar(int AvatarId) {
  int n = AvatarId % 10 + 1;  // the remainder takes the sign of the id
  if (n < 1) n = 0;
  return "Avatars/avatar_" + std::to_string(n);
}

PlayerController& PlayerController::Build(host::Object& panel, int Side) {
  const float s = Side < 0 ? -1.0f : 1.0f;
  const host::Align near = s > 0 ? host::Align::Left : host::Align::Right;
  RegisterClockAnimation();

  // An opaque plate under the panel, outside it: the panel fades to half strength off turn, and
  // the rail's diamonds or the cue must not show through it.
  if (host::Object* group = panel.Parent()) {
    host::Object& plate = group->AddChild(panel.Name() + "Plate");
    plate.Position = {panel.Position.x + s * 250 * panel.Scale.x, panel.Position.y, panel.Position.z + 1.5f};
    plate.Scale = panel.Scale;
    host::Picture& p = plate.AddPicture("UI/panel_small");
    p.Size = {520, 130};
    p.Tint = {0.3f, 0.33f, 0.4f, 1};
  }
  auto& back = AddPictureChild(panel, "Background", "UI/panel_small", s * 250, 0, 520, 130);
  back.GetPicture()->Tint = {1, 1, 1, 0.85f};
  back.Position.z = 1;  // behind the panel's other parts

  auto& avatar = AddPictureChild(panel, "Avatar", BuiltInAvatar(0), s * 60, 0, 84, 84);
  AddPictureChild(panel, "TimerBack", "UI/ring_back", s * 60, 0, 118, 118);
  auto& timer = AddPictureChild(panel, "Timer", "UI/ring", s * 60, 0, 118, 118);
  timer.GetPicture()->Fill = host::FillMethod::Radial360;
  timer.GetPicture()->Tint = TIMER_COLOR;
  timer.SetActive(false);
  auto& seconds = AddLabelChild(panel, "TurnSeconds", s * 60, 0, 46, host::Align::Center);
  seconds.GetLabel()->Tint = TIMER_COLOR_LOW;
  seconds.Position.z = -0.5f;  // over the avatar
  seconds.SetActive(false);

  auto& name = AddLabelChild(panel, "Name", s * 130, 30, 28, near);
  auto& score = AddLabelChild(panel, "Score", s * 470, 30, 32, host::Align::Center);
  score.GetLabel()->Tint = {1, 0.85f, 0.3f, 1};
  auto& flag = AddPictureChild(panel, "Flag", "", s * 24, -44, 33, 22);
  auto& rank = AddPictureChild(panel, "Rank", "UI/rank_9", s * 98, -40, 34, 34);
  AddLabelChild(rank, "Name", s * 52, -10, 13, near);
  flag.SetActive(false);
  rank.SetActive(false);

  auto& balls = panel.AddChild("Balls");
  balls.Position = {s * 140, -22, 0};
  std::vector<host::Object*> slots;
  for (int i = 0; i < BALL_SLOTS; ++i) {
    std::string slotName = "Ball" + std::to_string(i + 1);
    auto& slot = AddPictureChild(balls, slotName.c_str(), "", s * 38 * static_cast<float>(i), 0, 38, 38);
    slot.SetActive(false);
    slots.push_back(&slot);
  }

  // Kept clear of the panel's rounded border.
  auto& clock = AddPictureChild(panel, "Clock", "UI/clock", s * 404, -22, 28, 28);
  auto& gameTime = AddLabelChild(panel, "GameTime", s * 452, -22, 20, host::Align::Center);
  // Where the game clock stands online: local matches have no clock.
  auto& level = AddLabelChild(panel, "Level", s * 440, -22, 20, host::Align::Center);
  level.GetLabel()->Tint = {1, 0.85f, 0.3f, 1};
  level.SetActive(false);

  auto& chat = AddPictureChild(panel, "Chat", "UI/bubble", s * 200, -120, 240, 96);
  auto& chatText = AddLabelChild(chat, "Text", 0, 4, 22, host::Align::Center);
  chatText.GetLabel()->Tint = {0.1f, 0.1f, 0.1f, 1};
  auto& emo = AddPictureChild(panel, "Emo", "UI/bubble", s * 120, -130, 120, 110);
  std::vector<host::Object*> emos;
  for (int i = 0; i < EMO_COUNT; ++i) {
    std::string emoName = "Emo" + std::to_string(i);
    emos.push_back(&AddPictureChild(emo, emoName.c_str(), "UI/emo_" + std::to_string(i), 0, 4, 84, 84));
  }
  auto bubbleTween = [](host::Object& o) -> host::UiTween& {
    auto& t = o.AddComponent<host::UiTween>();
    t.DeactivateWhenClosed = true;
    t.SetState(1);
    t.Snap();
    return t;
  };
  auto& chatTween = bubbleTween(chat);
  auto& emoTween = bubbleTween(emo);

  auto& pc = panel.AddComponent<PlayerController>();
  pc.Name = &name;
  pc.Score = &score;
  pc.Timer = &timer;
  pc.BallList = slots;
  pc.PanelChat = &chat;
  pc.PanelEmo = &emo;
  pc.TweenChatText = &chatTween;
  pc.TweenChatEmo = &emoTween;
  pc.ChatText = &chatText;
  pc.TextGameTime = &gameTime;
  pc.TextLevel = &level;
  pc.EmoList = emos;
  pc.IconFlag = &flag;
  pc.IconRank = &rank;
  pc.Avatar = &avatar;
  pc.TimeClock = &clock;
  pc.TextTurnSeconds = &seconds;
  for (int n = 1; n <= 15; ++n) pc.SpriteList.push_back(match::pictures::Ball(n));

  // A tap on the panel asks for the player's profile.
  panel.HitArea = host::Rect{s > 0 ? 0.0f : -520.0f, -65, 520, 130};
  PlayerController* self = &pc;
  panel.AddButton([self] { self->OnButtonUserInfo(); });
  pc.ShowClockText();
  return pc;
}

void PlayerController::UpdateInfo(const CGameClient* client) {
  if (!client) return;
  GameClient = client;
  AccountId = client->AccountId;
  SetLabel(Name, client->RealName);
  SetLabel(Score, std::to_string(client->Score));

  // Balls still to pocket, from the player's record in the current 8-ball match.
  const CPoolClient* pool = nullptr;
  if (auto* game = CPoolGame::Current()) pool = game->FindPoolClient(client);
  if (pool) {
    for (std::size_t i = 0; i < BallList.size(); ++i) {
      host::Object* slot = BallList[i];
      if (!slot) continue;
      bool shown = false;
      if (i < pool->BallList.size()) {
        int id = pool->BallList[i].Id;
        // The list may come from the server: a number without a picture leaves the slot empty.
        if (id >= 1 && static_cast<std::size_t>(id) <= SpriteList.size()) {
          if (auto* pic = slot->GetPicture()) pic->Resource = SpriteList[static_cast<std::size_t>(id - 1)];
          shown = true;
        }
      }
      slot->SetActive(shown);
    }
  }

  IsMePlayer = client->ClientId == CLobby::Instance().Me.ClientId;

  ++avatarSerial_;  // a download still under way is for the player shown before
  auto& me = CLobby::Instance().Me;
  if (client->FbAccount != 1 || client->AvatarId != -1) {
    SetAvatarPicture(BuiltInAvatar(client->AvatarId));
  } else if (IsMePlayer && me.AvatarSprite) {
    SetAvatarPicture(*std::static_pointer_cast<std::string>(me.AvatarSprite));
  } else {
    SetFBAvatar(client->FbId);
  }

  ShowOnlineIcons(*client);
}

void PlayerController::ShowLevel(int level) {
  if (!TextLevel) return;
  TextLevel->SetActive(level > 0);
  if (level > 0) SetLabel(TextLevel, "LEVEL " + std::to_string(level));
}

void PlayerController::ShowOnlineIcons(const CGameClient& client) {
  bool online = CGlobal::PoolMode == EPoolMode::Online;
  if (IconFlag) {
    // Only a two-letter code names a flag picture; anything else (from the server) shows none.
    bool hasFlag = online && IsCountryCode(client.CountryCode);
    if (hasFlag)
      if (auto* p = IconFlag->GetPicture()) p->Resource = "flag_" + client.CountryCode;
    IconFlag->SetActive(hasFlag);
  }
  if (IconRank) {
    IconRank->SetActive(online);
    if (online) {
      int level = client.Elo < 0 ? 9 : CCommon::GetLevelByElo(client.Elo);
      if (auto* p = IconRank->GetPicture()) p->Resource = "UI/rank_" + std::to_string(level);
      if (auto* label = IconRank->Find("Name")) {
        label->SetActive(client.Elo >= 0);
        SetLabel(label, client.Elo >= 0 ? CCommon::GetLevelName(level) : std::string());
      }
    }
  }
}

void PlayerController::SetAvatarPicture(const std::string& resource) {
  if (!Avatar) return;
  if (auto* p = Avatar->GetPicture()) p->Resource = resource;
}

void PlayerController::SetFBAvatar(const std::string& FbId) {
  CLobbyClient addr;
  addr.SetAvatarByFbId(FbId);
  if (addr.Avatar.empty()) return;
  // One picture per id, named after the address's id segment (already percent-encoded).
  std::string segment = addr.Avatar.substr(CGlobal::FbGraphUrl.size() + 1);
  std::string picture = "FbAvatar/" + segment.substr(0, segment.find('/'));
  std::uint64_t serial = ++avatarSerial_;
  bool isMe = IsMePlayer;
  host::DownloadImage(this, addr.Avatar, picture, [this, serial, picture, isMe](bool ok) {
    // A failed download keeps the picture shown and caches nothing: a later refresh tries again.
    if (!ok || serial != avatarSerial_) return;
    SetAvatarPicture(picture);
    auto& me = CLobby::Instance().Me;
    if (isMe && !me.AvatarSprite) me.AvatarSprite = std::make_shared<std::string>(picture);
  });
}

void PlayerController::SetTurn(bool isTurn, float turnTime) {
  SetTimerColor(TIMER_COLOR);
  IsTurn = isTurn;
  IsVibrate = false;
  GetObject().Alpha = isTurn ? 1.0f : OFF_TURN_ALPHA;
  if (isTurn) {
    MaxTurnTime = TurnTime = SaneSeconds(turnTime);
    SetTimerFill(1);
  } else {
    MaxTurnTime = TurnTime = 0;
  }
  if (Timer) Timer->SetActive(isTurn);
  if (TextTurnSeconds) TextTurnSeconds->SetActive(false);
}

void PlayerController::ShowClock(bool shown) {
  if (!shown) StopClock();
  if (TimeClock) TimeClock->SetActive(shown);
  if (TextGameTime) TextGameTime->SetActive(shown);
}

void PlayerController::StartClock(float gameTime) {
  GameTime = SaneSeconds(gameTime);
  ClockActive = true;
  if (TimeClock) host::PlayAnimation(*TimeClock, CLOCK_ANIMATION);
  ShowClockText();
}

void PlayerController::StopClock() {
  ClockActive = false;
  if (TimeClock) {
    host::StopAnimation(*TimeClock);
    TimeClock->Rotation = 0;
  }
}

void PlayerController::ShowClockText() { SetLabel(TextGameTime, CCommon::TimeFormatShort(GameTime)); }

bool PlayerController::IsLocalSeat() const {
  // By seat, not by id: both seats of a match on one device can carry the same ClientId.
  const auto& logic = CGlobal::GameLogic;
  return GameClient && logic && logic->Me == GameClient;
}

void PlayerController::SetTimerFill(float fill) {
  if (!Timer) return;
  if (auto* p = Timer->GetPicture()) p->FillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void PlayerController::SetTimerColor(const host::Color& c) {
  if (!Timer) return;
  if (auto* p = Timer->GetPicture()) p->Tint = c;
}

void PlayerController::Update(float frameTime) {
  if (!std::isfinite(frameTime) || frameTime < 0) frameTime = 0;
  CPool* pool = Pool ? Pool : CPool::Instance;
  if (pool && pool->GetPoolState() == EPoolState::CueRotate && TurnTime > 0) {
    TurnTime -= frameTime;
    if (TurnTime <= 0) {
      TurnTime = 0;
      bool local = pool->PoolMode == EPoolMode::Single1 || pool->PoolMode == EPoolMode::Single2;
      if (local && match::IMatchController::Instance) match::IMatchController::Instance->OnTurnTimeout();
    } else if (TurnTime < WARNING_TIME && !IsVibrate) {
      IsVibrate = true;
      if (IsTurn && IsLocalSeat() && model::ISoundManager::Instance) {
        model::ISoundManager::Instance->Vibrate();
        model::ISoundManager::Instance->PlaySingle(ESfx::SfxClock);
      }
      SetTimerColor(TIMER_COLOR_LOW);
    }
    // With the warning the seconds left appear on the ring, in whole seconds counting down.
    if (TextTurnSeconds && IsVibrate && TurnTime > 0) {
      TextTurnSeconds->SetActive(true);
      SetLabel(TextTurnSeconds, std::to_string(static_cast<int>(std::ceil(TurnTime))));
    }
    // The timeout may have handed the turn on, leaving this panel with no turn length.
    SetTimerFill(MaxTurnTime > 0 ? TurnTime / MaxTurnTime : 0.0f);
  }

  if (ClockActive) {
    const float before = GameTime;
    GameTime = std::max(GameTime - frameTime, 0.0f);
    // The label shows whole seconds: a new text only when the second changes, not every frame.
    if (std::floor(GameTime) != std::floor(before)) ShowClockText();
  }
}

void PlayerController::ShowChat(const std::string& Text) {
  HideEmo();
  if (!PanelChat) return;
  PanelChat->SetActive(true);
  SetLabel(ChatText, Text);
  if (TweenChatText) {
    TweenChatText->SetState(0);
    TweenChatText->Play();
  }
  // Not cancelled by a later bubble: each show schedules its own close.
  host::Invoke(this, "HideChatFx", BUBBLE_TIME, [this] { HideChatFx(); });
}

void PlayerController::HideChatFx() {
  if (!PanelChat || !PanelChat->ActiveSelf()) return;
  if (!TweenChatText) {
    PanelChat->SetActive(false);
    return;
  }
  if (TweenChatText->State == 1) return;  // already closing
  TweenChatText->SetState(1);
  TweenChatText->Play();
}

void PlayerController::ShowEmo(int EmoId) {
  if (EmoId < 0 || static_cast<std::size_t>(EmoId) >= EmoList.size()) return;
  HideChat();
  if (!PanelEmo) return;
  for (std::size_t i = 0; i < EmoList.size(); ++i)
    if (EmoList[i]) EmoList[i]->SetActive(static_cast<int>(i) == EmoId);
  PanelEmo->SetActive(true);
  if (TweenChatEmo) {
    TweenChatEmo->SetState(0);
    TweenChatEmo->Play();
  }
  host::Invoke(this, "HideEmoFx", BUBBLE_TIME, [this] { HideEmoFx(); });
}

void PlayerController::HideEmoFx() {
  if (!PanelEmo || !PanelEmo->ActiveSelf()) return;
  if (!TweenChatEmo) {
    PanelEmo->SetActive(false);
    return;
  }
  if (TweenChatEmo->State == 1) return;
  TweenChatEmo->SetState(1);
  TweenChatEmo->Play();
}

void PlayerController::HideChat() {
  if (!PanelChat) return;
  if (TweenChatText) {
    TweenChatText->SetState(1);
    TweenChatText->Snap();
  }
  PanelChat->SetActive(false);
}

void PlayerController::HideEmo() {
  if (!PanelEmo) return;
  if (TweenChatEmo) {
    TweenChatEmo->SetState(1);
    TweenChatEmo->Snap();
  }
  PanelEmo->SetActive(false);
}

void PlayerController::OnButtonUserInfo() {
  // Only a server knows profiles: the seats of a local match (the computer, a second player on
  // the device) have none to ask for.
  if (CGlobal::PoolMode != EPoolMode::Online || !GameClient) return;
  if (match::IMatchController::Instance) match::IMatchController::Instance->OnButtonUserInfo(AccountId);
}
