// The services the screens call that live above them: the platform's social login, rewarded video,
// store purchases, invitations and pages, and the sound manager's stored settings. The upper
// component registers while it exists; without one, the screens fall back to what the desktop has
// (the dispatcher's social-login link, opening the page in the browser) or say the service is not
// available here.
#pragma once
#include <string>

#include "core/link.h"

namespace screens {

class IPlatformActions {
 public:
  virtual void ConnectFB() = 0;
  virtual void DisconnectFB() = 0;
  // Rewarded video; the reward arrives from the server. False: no video can be shown now.
  virtual bool XemVideo() = 0;
  // Store purchase of gold pack 1-5. False: the store cannot sell now.
  virtual bool Purchase(int Pack) = 0;
  // False: there is no social network to invite from.
  virtual bool InviteFBFriends() = 0;
  virtual void Fanpage() = 0;
  virtual void Privacy() = 0;
  // The push service learns the signed-in account (its id as a decimal string).
  virtual void RegisterPushUser(int AccountId) = 0;
  virtual void HideBanner() = 0;

  static inline core::Slot<IPlatformActions> Instance;

 protected:
  virtual ~IPlatformActions() = default;
};

// The sound manager's three stored settings (each change is stored for the next run).
class ISoundSettings {
 public:
  virtual float MusicVolume() = 0;
  virtual float SoundVolume() = 0;
  virtual int VibrateVolume() = 0;
  virtual void SetVolumeMusic(float Volume) = 0;
  virtual void SetVolumeSound(float Volume) = 0;
  virtual void SetVibrate(int Value) = 0;
  virtual void Vibrate() = 0;

  static inline core::Slot<ISoundSettings> Instance;

 protected:
  virtual ~ISoundSettings() = default;
};

// The calls the screens make, with their fallbacks.
namespace platform_calls {
void ConnectFB();
void DisconnectFB();
void XemVideo();
void Purchase(int Pack);
void InviteFBFriends();
void Fanpage();
void Privacy();
}  // namespace platform_calls

}  // namespace screens
