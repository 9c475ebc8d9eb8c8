#include "server/wire_util.h"

#include <algorithm>

#include "wire/text_codec.h"

namespace rackmoor::server {

using namespace wire;

std::string ReadRawText(CPacket& Packet, int Width) {
  const int begin = std::clamp(Packet.Pos, 0, MAX_BUFFER_LENGTH);
  const int end = std::clamp(Packet.Pos + Width, 0, std::min(MAX_BUFFER_LENGTH, std::max(Packet.BufferLength, 0)));
  Packet.Pos = std::min(Packet.Pos + Width, MAX_BUFFER_LENGTH);
  if (end <= begin) return {};
  const auto* first = Packet.PacketBuffer.data() + begin;
  const auto* last = Packet.PacketBuffer.data() + end;
  const auto* zero = std::find(first, last, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(first), static_cast<std::size_t>(zero - first));
}

bool IsValidUtf8(std::string_view Text) { return DecodeUtf8Lossy(Text) == Text && Text.find("\xEF\xBF\xBD") == std::string_view::npos; }

bool IsAcceptableName(std::string_view Name) {
  if (Name.empty() || Name.size() > static_cast<std::size_t>(MAX_USERNAME_LENGTH) || !IsValidUtf8(Name)) return false;
  bool visible = false;
  for (unsigned char c : Name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c != ' ') visible = true;
  }
  return visible;
}

namespace {

// Fields 2 to 29 of the login result.
void WriteRecord(CPacket& p, const AccountRecord& A, const GameConfig& Config, int ClientId, int UsersOnline) {
  p.WriteInt(ClientId);
  p.WriteInt(static_cast<std::int32_t>(A.Id));
  p.WriteInt(Config.LevelOf(A.Exp));
  p.WriteInt(A.Exp);
  p.WriteInt(0);  // ranking: computed with the ranking lists, not per sign-in
  p.WriteDouble(A.Gold);
  p.WriteString(A.UserName, MAX_USERNAME_LENGTH);
  p.WriteString("", MAX_VERSION_LENGTH);
  p.WriteDouble(0);  // xu: this game has one currency
  p.WriteStringUTF(A.RealName, MAX_USERNAME_LENGTH);
  p.WriteInt(0);
  p.WriteDouble(0);
  p.WriteInt(UsersOnline);
  p.WriteInt(0);  // gift flag
  p.WriteString("", MAX_URL_LENGTH);
  p.WriteInt(A.AvatarId);
  p.WriteDouble(0);  // coin
  p.WriteDouble(0);
  p.WriteString("", MAX_MAIL_LENGTH);
  p.WriteString("", MAX_MOBILE_NUMBER_LENGTH);
  p.WriteString("", MAX_ADDRESS_LENGTH);
  p.WriteInt(0);
  p.WriteInt(0);  // sex
  p.WriteString("", MAX_MOBILE_NUMBER_LENGTH);
  p.WriteInt(A.RenameCount);
  p.WriteInt(A.TableId);
  p.WriteInt(0);
  p.WriteString(A.CountryCode, MAX_VERSION_LENGTH);
}

}  // namespace

CPacket LoginResult(const AccountRecord& A, const GameConfig& Config, int ClientId, int UsersOnline) {
  CPacket p(MT_LOGIN_RESULT);
  p.WriteInt(0);
  WriteRecord(p, A, Config, ClientId, UsersOnline);
  const int level = Config.LevelOf(A.Exp);
  const TitleConfig& title = Config.TitleOf(level);
  p.WriteInt(title.Id);
  p.WriteInt(Config.ExpOfLevel(level + 1));
  p.WriteStringUTF(title.Name, MAX_USERNAME_LENGTH);
  p.WriteInt(Config.ExpOfLevel(level));
  p.WriteInt(1);  // one rating: pool
  p.WriteInt(POOL_GAME_KIND);
  p.WriteInt(A.Elo);
  p.WriteInt(A.FbAccount);
  p.WriteString(A.FbId, MAX_PASSWORD_LENGTH);
  p.WriteString("", MAX_VERSION_LENGTH);
  p.WriteString("", MAX_VERSION_LENGTH);
  return p;
}

CPacket LoginRefused(int Result) {
  CPacket p(MT_LOGIN_RESULT);
  p.WriteInt(Result);
  WriteRecord(p, AccountRecord{}, GameConfig{}, 0, 0);
  return p;
}

CPacket CountMessage(int Id, int Count) {
  CPacket p(Id);
  p.WriteInt(Count);
  return p;
}

}  // namespace rackmoor::server
