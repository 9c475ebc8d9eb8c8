/*
 * Repeats by hand the defaults written in CGlobal's declaration, so a default changed there must
 * be changed here too.
 */
#include "model/global.h"

void CGlobal::ResetToDefaults() {
  DeviceId = "0";
  DeviceName = "iPhone";
  IsFbLogin = false;
  UserName.clear();
  Password.clear();
  IsTournament = false;
  ClientStage = CCommon::CS_BEFORE_LOGIN;
  IsFirstLogin = false;
  VersionServer = "1.0";
  GameLogic.reset();
  TimeMatching = 300;
  PoolMode = EPoolMode::Online;
  IsPopupFB = false;
  FbGraphUrl = "https://graph.facebook.com";
}
