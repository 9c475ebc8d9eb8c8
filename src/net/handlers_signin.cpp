// Sign-in family: automatic registration, login result, social-account link.
// The password only ever goes to the credential store; no line logged here carries it.
#include <string>

#include "host/log.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/account_store.h"
#include "net/net_links.h"
#include "net/packet_handler.h"
#include "net/socket.h"

using namespace CCommon;

namespace {

// Fields 2 to 29 of the login result, kept apart until the login is known to be accepted: a refused
// login leaves CLobby.Me as it was.
struct LoginFields {
  int ClientId = 0, AccountId = 0, Level = 0, Exp = 0, Ranking = 0;
  double Gold = 0, Xu = 0, Coin = 0;
  std::string UserName, RealName, Email, MobileNumber, Address, Birthday, CountryCode;
  int CCU = 0, ReceiveGift = 0, AvatarId = 0, Sex = 0, RenameCount = 0, TableId = 0;
};

// The message has no field tags, so each value is known only by its place and the reads must stay
// in this exact order. Reading starts just after the result code and stops before the title
// fields, which ProcessLoginResult goes on to read from the same position.
LoginFields ReadLoginFields(CPacket& p) {
  LoginFields f;
  f.ClientId = p.ReadInt();
  f.AccountId = p.ReadInt();
  f.Level = p.ReadInt();
  f.Exp = p.ReadInt();
  f.Ranking = p.ReadInt();
  f.Gold = p.ReadDouble();
  f.UserName = p.ReadString(MAX_USERNAME_LENGTH);
  // This string is not kept, but reading it moves the position past it. Without this read Xu and
  // all later fields would be taken from the wrong place. The same holds for the other bare reads
  // below.
  p.ReadString(MAX_VERSION_LENGTH);
  f.Xu = p.ReadDouble();
  f.RealName = p.ReadString(MAX_USERNAME_LENGTH);
  p.ReadInt();
  p.ReadDouble();
  f.CCU = p.ReadInt();
  f.ReceiveGift = p.ReadInt();
  p.ReadString(MAX_URL_LENGTH);
  f.AvatarId = p.ReadInt();
  f.Coin = p.ReadDouble();
  p.ReadDouble();
  f.Email = p.ReadString(MAX_MAIL_LENGTH);
  f.MobileNumber = p.ReadString(MAX_MOBILE_NUMBER_LENGTH);
  f.Address = p.ReadString(MAX_ADDRESS_LENGTH);
  p.ReadInt();
  f.Sex = p.ReadInt();
  f.Birthday = p.ReadString(MAX_MOBILE_NUMBER_LENGTH);
  f.RenameCount = p.ReadInt();
  f.TableId = p.ReadInt();
  p.ReadInt();
  f.CountryCode = p.ReadString(MAX_VERSION_LENGTH);
  return f;
}

// Copies every collected field except CCU, which belongs to the lobby and not to the player, so
// the caller stores it.
void Apply(const LoginFields& f, CLobbyClient& me) {
  me.ClientId = f.ClientId;
  me.AccountId = f.AccountId;
  me.Level = f.Level;
  me.Exp = f.Exp;
  me.Ranking = f.Ranking;
  me.Gold = f.Gold;
  me.UserName = f.UserName;
  me.Xu = f.Xu;
  me.RealName = f.RealName;
  me.ReceiveGift = f.ReceiveGift;
  me.AvatarId = f.AvatarId;
  me.Coin = f.Coin;
  me.Email = f.Email;
  me.MobileNumber = f.MobileNumber;
  me.Address = f.Address;
  me.Sex = f.Sex;
  me.Birthday = f.Birthday;
  me.RenameCount = f.RenameCount;
  me.TableId = f.TableId;
  me.CountryCode = f.CountryCode;
}

}  // namespace

// The server's answer to MT_AUTO_REGISTER: a new device account, then the login with it.
void CPacketHandler::ProcessAutoRegister(CPacket& Packet) {
  Packet.Pos = 0;
  const int result = Packet.ReadInt();
  const std::string userName = Packet.ReadString(MAX_USERNAME_LENGTH);
  const std::string password = Packet.ReadString(MAX_PASSWORD_LENGTH);
  host::LogDebug("UserName = " + userName);
  // Any non-zero result is a refusal: nothing is stored and no login is sent.
  if (result != 0) {
    // No popup: the waiting popup's time-out ends the attempt.
    CSocket::Instance().Close();
    host::LogDebug("Lỗi đăng ký");
    return;
  }
  host::LogDebug("dang ky auto");
  // Stored before the login request goes out, so the new account is kept even if no login answer
  // arrives.
  AccountStore::Store(userName, password);
  RequestLogin(userName, password);
}

// Reads the common fields first and then branches on the result. A refusal drops them and shows a
// popup. An accepted login copies them to the model, reads the remaining fields straight into it
// and opens the home scene.
void CPacketHandler::ProcessLoginResult(CPacket& Packet) {
  Packet.Pos = 0;
  const int result = Packet.ReadInt();
  const LoginFields fields = ReadLoginFields(Packet);
  host::LogDebug("avatarid = " + std::to_string(fields.AvatarId));

  // Codes 1, 2 and 4 choose their own text; any other non-zero code, for example 3, keeps "Login
  // failed". The connection is closed in each of these cases.
  if (result != 0) {
    CSocket::Instance().Close();
    std::string text = "Login failed";
    // Of the refusal codes, only this one puts the session back to the before-login stage here.
    if (result == 1) {
      CGlobal::IsFirstLogin = true;
      CGlobal::ClientStage = CS_BEFORE_LOGIN;
      text = "Connection failed. Please try again";
    } else if (result == 2) {
      RemoveAccountCache();  // before the popup: the next start registers a new device account
      text = "Wrong username or password. Login failed";
    } else if (result == 4) {
      text = "Account is locked";
    }
    NetLinks::ShowPopupReconnect(text);
    return;
  }

  CLobby& lobby = CLobby::Instance();
  CLobbyClient& me = lobby.Me;
  Apply(fields, me);
  lobby.CCU = fields.CCU;
  // Continues where ReadLoginFields stopped. From here on values go directly into the live model,
  // which is acceptable because the login has been accepted.
  me.TitleId = Packet.ReadInt();
  me.ExpNext = Packet.ReadInt();
  me.TitleName = Packet.ReadString(MAX_USERNAME_LENGTH);
  me.ExpPre = Packet.ReadInt();
  // The count comes from the message, so it is bounded before it drives the loop.
  const int ratings = Packet.ClampCount(Packet.ReadInt(), 8);
  for (int i = 0; i < ratings; ++i) {
    // Both numbers are read for every entry, whatever its kind, so that FbAccount after the loop
    // is read from its own place. If APP_BIA occurs twice the last rating wins; if it is absent,
    // Elo keeps its earlier value.
    const int kind = Packet.ReadInt();
    const int elo = Packet.ReadInt();
    if (kind == APP_BIA) me.Elo = elo;
  }
  me.FbAccount = Packet.ReadInt();
  AccountStore::SetFacebookAccount(me.FbAccount);
  me.FbId = Packet.ReadString(MAX_PASSWORD_LENGTH);
  me.SetAvatarByFbId(me.FbId);
  Packet.ReadString(MAX_VERSION_LENGTH);
  Packet.ReadString(MAX_VERSION_LENGTH);

  // The stage and the player data are set before the home scene is loaded, so the scene finds them
  // in place. Without a scene loader the login still takes effect in the model.
  CGlobal::ClientStage = CS_LOBBY;
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadSceneHome();
}

// The signed-in account has been linked to a social-network account.
void CPacketHandler::ProcessUpdateFacebook(CPacket& Packet) {
  Packet.Pos = 0;
  const int fbAccount = Packet.ReadInt();
  const std::string fbId = Packet.ReadString(MAX_PASSWORD_LENGTH);
  // These four fields are not used here; they are read to reach the two names that follow.
  Packet.ReadInt();
  Packet.ReadString(MAX_URL_LENGTH);
  Packet.ReadInt();
  Packet.ReadDouble();
  const std::string userName = Packet.ReadString(MAX_USERNAME_LENGTH);
  const std::string realName = Packet.ReadString(MAX_USERNAME_LENGTH);

  AccountStore::SetFacebookAccount(fbAccount);
  AccountStore::StoreUserName(userName);
  CLobbyClient& me = CLobby::Instance().Me;
  me.FbId = fbId;
  me.SetAvatarByFbId(fbId);
  me.RealName = realName;
  me.AvatarId = -1;  // the social picture replaces the built-in avatars
  me.FbAccount = 1;
  // Comes last so that the home screen redraws from the updated player data.
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->UpdateProfileInfo();
}
