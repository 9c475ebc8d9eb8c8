// The coin transfer: a stack of coins at one holder sent coin by coin along a named path to
// another holder, whose figure grows as the coins land (the result board paying the winner).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Object;
}

namespace popups {

class CoinHolder;

// One flying coin: carries its value to the destination holder and goes.
class EffectCoin : public host::Component {
 public:
  static constexpr float LERP_TIME = 1.0f;  // seconds along the path

  CoinHolder* Destination = nullptr;
  int CoinValue = 0;
  bool LastCoin = false;

  void MoveOnPath(std::string_view path, CoinHolder* Destination, int Value, bool lastCoin);
  // Lands: adds the value to the destination if it still exists, then the coin is destroyed.
  void AutoDestroy();

 private:
  std::weak_ptr<void> destinationLife_;
};

class CoinHolder : public host::Component {
 public:
  static constexpr const char* COIN_PATH_1 = "CoinPath1";
  static constexpr const char* COIN_PATH_2 = "CoinPath2";
  static constexpr const char* COIN_PATH_3 = "CoinPath3";
  static constexpr const char* COIN_PATH_4 = "CoinPath4";
  static constexpr int COINS = 12;
  static constexpr float COIN_INTERVAL = 0.1f;

  std::string path;  // the named path of the current transfer (host/tween.h)
  int NumCoin = 0;
  int GoldBet = 0;
  int GoldBetStep = 0;
  int ReceiveBet = 0;
  // Builds one coin object under the given parent (the template); without one, a plain coin.
  std::function<host::Object&(host::Object& parent)> EffectCoinTemplate;
  host::Object* CoinValue = nullptr;  // label showing GoldBet
  host::Object* CoinHeap = nullptr;   // the stack picture
  CoinHolder* Des = nullptr;
  bool IsResult = false;
  float Timer = 0;

  void PerformMovingCoins(double Money, std::string_view pathName, CoinHolder* Destination, bool isResult);
  void SetMoney(double Money);
  void SetReceiveBet(double Money);
  void AddCoin(int Coin, bool lastCoin);
  void SpawnCoin(bool lastCoin);
  void ShowHeap();
  void HideHeap();
  void ShowValue();
  void HideValue();
  void Update(float frameTime) override;

  // A holder with its stack and figure under parent (the figure hidden until a transfer).
  static CoinHolder& Create(host::Object& parent, const std::string& name, float x, float y);

 private:
  // Des may go (its popup closed) while coins are still being sent to it.
  std::weak_ptr<void> desLife_;
};

}  // namespace popups
