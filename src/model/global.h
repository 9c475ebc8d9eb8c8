// Process-wide values that tie the session together. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "model/common.h"
#include "model/pool_mode.h"

class CGameLogic;  // the match logic lives above the model

struct CGlobal {
  static inline std::string DeviceId = "0";        // sent at sign-in
  static inline std::string DeviceName = "iPhone";  // sent at sign-in
  static inline bool IsFbLogin = false;
  static inline std::string UserName;
  static inline std::string Password;  // never filled: the password lives in the credential store
  static inline bool IsTournament = false;
  static inline int ClientStage = CCommon::CS_BEFORE_LOGIN;
  static inline bool IsFirstLogin = false;
  static inline std::string VersionServer = "1.0";
  // The current match; empty outside a match. Shared so a screen that still holds the match it
  // showed keeps it alive after the session has moved on.
  static inline std::shared_ptr<CGameLogic> GameLogic;
  static inline int TimeMatching = 300;  // estimated matchmaking time in seconds
  static inline EPoolMode PoolMode = EPoolMode::Online;
  static inline bool IsPopupFB = false;

  // Base address of the social network's graph service, a setting; avatars are read from it.
  static inline std::string FbGraphUrl = "https://graph.facebook.com";

  // Puts every value back to its start-of-process value (tests, and nothing else).
  static void ResetToDefaults();
};
