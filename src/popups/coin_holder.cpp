/*
 * Sends a sum of money from one holder to another as a run of flying coins. PerformMovingCoins
 * loads the sum; Update then takes one step off the sender's figure per interval and spawns a coin
 * that carries this step along the path. When a coin lands, AutoDestroy hands its value to the
 * receiver's AddCoin. The receiver must be given the final figure through SetReceiveBet before the
 * last coin lands, because that coin sets the figure outright.
 */
#include "popups/coin_holder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/object.h"
#include "host/tween.h"

namespace popups {

namespace {

// A figure as the holder shows it: truncated, and kept inside an int whatever came in.
int Truncated(double Money) {
  // Casting an out-of-range double to int is undefined, so the value is checked and clamped first:
  // NaN shows 0 and 3e9 shows 2147483647.
  if (!std::isfinite(Money)) return 0;
  const double limit = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<int>(std::clamp(Money, -limit, limit));
}

host::Object& PlainCoin(host::Object& parent) {
  host::Object& coin = parent.AddChild("EffectCoin");
  coin.AddPicture("UI/coin").Size = {32, 32};
  return coin;
}

}  // namespace

void EffectCoin::MoveOnPath(std::string_view path, CoinHolder* Dest, int Value, bool lastCoin) {
  Destination = Dest;
  // The weak token lets a landing coin find out that the holder is gone without touching the raw
  // pointer.
  destinationLife_ = Dest ? Dest->Lifetime() : std::weak_ptr<void>{};
  CoinValue = Value;
  LastCoin = lastCoin;
  EffectCoin* self = this;
  host::MoveOnPath(GetObject(), path, LERP_TIME, host::Ease::OutCubic, [self] { self->AutoDestroy(); });
}

void EffectCoin::AutoDestroy() {
  // A holder that went meanwhile (its popup closed) takes nothing.
  if (Destination && !destinationLife_.expired() && !Destination->GetObject().IsDestroyed())
    Destination->AddCoin(CoinValue, LastCoin);
  Destination = nullptr;
  GetObject().Destroy();
}

CoinHolder& CoinHolder::Create(host::Object& parent, const std::string& name, float x, float y) {
  host::Object& obj = parent.AddChild(name);
  obj.Position = {x, y, -0.2f};
  host::Object& heap = obj.AddChild("CoinHeap");
  heap.AddPicture("UI/coin_heap").Size = {72, 60};
  host::Object& value = obj.AddChild("CoinValue");
  value.Position = {0, -44, -0.05f};
  value.AddLabel("0").FontSize = 24;
  auto& holder = obj.AddComponent<CoinHolder>();
  holder.CoinHeap = &heap;
  holder.CoinValue = &value;
  holder.HideHeap();
  holder.HideValue();
  return holder;
}

void CoinHolder::PerformMovingCoins(double Money, std::string_view pathName, CoinHolder* Destination, bool isResult) {
  path = std::string(pathName);
  Des = Destination;
  desLife_ = Destination ? Destination->Lifetime() : std::weak_ptr<void>{};
  IsResult = isResult;
  NumCoin = COINS;
  Timer = 0;
  // Must come before the step, which is taken from GoldBet. A sum of 100 gives ceil(100 / 12) = 9:
  // eleven coins bring the receiver 99 and the twelfth sets 100, while the sender falls from 100
  // to 1 and then, floored, to 0.
  SetMoney(Money);
  // Computed in single precision, as the figures on the board are.
  GoldBetStep = static_cast<int>(std::ceil(static_cast<float>(GoldBet) / static_cast<float>(COINS)));
  ShowValue();
  ShowHeap();
}

void CoinHolder::SetMoney(double Money) {
  GoldBet = Truncated(Money);
  if (CoinValue)
    if (host::Label* l = CoinValue->GetLabel()) l->Text = std::to_string(GoldBet);
}

void CoinHolder::SetReceiveBet(double Money) { ReceiveBet = Truncated(Money); }

void CoinHolder::AddCoin(int Coin, bool lastCoin) {
  // Added as double so that two large ints cannot overflow; SetMoney clamps the result.
  double sum = static_cast<double>(GoldBet) + Coin;
  if (lastCoin) {
    // The exact final figure: the coins' rounded steps need not add up to it.
    sum = ReceiveBet;
    ShowHeap();
  }
  SetMoney(sum);
  ShowValue();
}

void CoinHolder::SpawnCoin(bool lastCoin) {
  host::Object& coin = EffectCoinTemplate ? EffectCoinTemplate(GetObject()) : PlainCoin(GetObject());
  if (IsResult) {
    coin.Position = {0, 48, 0};
    coin.Scale = {1.5f, 1.5f};
  } else {
    coin.Position = {0, 0, 0};
    coin.Scale = {1, 1};
  }
  coin.Position.z = -0.3f;  // over the stack it leaves
  auto* fx = coin.GetComponent<EffectCoin>();
  if (!fx) fx = &coin.AddComponent<EffectCoin>();
  // With the receiver gone the remaining coins still fly, but they pay nobody.
  if (desLife_.expired()) Des = nullptr;
  fx->MoveOnPath(path, Des, GoldBetStep, lastCoin);
}

void CoinHolder::ShowHeap() {
  if (CoinHeap) CoinHeap->SetActive(true);
}
void CoinHolder::HideHeap() {
  if (CoinHeap) CoinHeap->SetActive(false);
}
void CoinHolder::ShowValue() {
  if (CoinValue) CoinValue->SetActive(true);
}
void CoinHolder::HideValue() {
  if (CoinValue) CoinValue->SetActive(false);
}

void CoinHolder::Update(float frameTime) {
  if (NumCoin <= 0) return;
  if (!std::isfinite(frameTime) || frameTime < 0) frameTime = 0;
  // The frame that sends a coin adds nothing to the timer: at 0.05 s a frame, two frames fill it
  // and the third sends.
  if (Timer >= COIN_INTERVAL) {
    HideHeap();
    --NumCoin;
    SetMoney(std::max(0, GoldBet - GoldBetStep));
    Timer = 0;
    if (NumCoin > 0) {
      SpawnCoin(false);
    } else {
      SpawnCoin(true);
      HideValue();
    }
  } else {
    Timer += frameTime;
  }
}

}  // namespace popups
