#include "server/bus_message.h"

#include <cmath>
#include <cstring>

#include "wire/bytes.h"

namespace rackmoor::server::bus {

namespace {

constexpr std::uint8_t kLastKind = static_cast<std::uint8_t>(Kind::Presence);

template <class T>
void Put(std::string& Out, T Value) {
  char b[sizeof(T)];
  std::memcpy(b, &Value, sizeof(T));
  Out.append(b, sizeof(T));
}

template <class T>
bool Take(std::string_view& In, T& Value) {
  if (In.size() < sizeof(T)) return false;
  std::memcpy(&Value, In.data(), sizeof(T));
  In.remove_prefix(sizeof(T));
  return true;
}

}  // namespace

bool ValidNodeName(std::string_view Name) {
  if (Name.empty() || Name.size() > kMaxNodeName) return false;
  for (char c : Name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

std::string NodeSubject(std::string_view Node) { return "rackmoor.node." + std::string(Node); }

// Layout (little endian, as every node runs on the same kind of machine): kind u8, node length u8,
// node, account i64, a i32, b i32, stamp f64, body (the rest).
std::string Encode(const Message& M) {
  std::string out;
  out.reserve(2 + M.Node.size() + 24 + M.Body.size());
  Put<std::uint8_t>(out, static_cast<std::uint8_t>(M.What));
  Put<std::uint8_t>(out, static_cast<std::uint8_t>(M.Node.size()));
  out += M.Node;
  Put(out, M.Account);
  Put(out, M.A);
  Put(out, M.B);
  Put(out, M.Stamp);
  out += M.Body;
  return out;
}

std::optional<Message> Decode(std::string_view In) {
  if (In.size() > kMaxMessage) return std::nullopt;
  Message m;
  std::uint8_t kind = 0, nodeLen = 0;
  if (!Take(In, kind) || kind < 1 || kind > kLastKind) return std::nullopt;
  m.What = static_cast<Kind>(kind);
  if (!Take(In, nodeLen) || In.size() < nodeLen) return std::nullopt;
  m.Node = std::string(In.substr(0, nodeLen));
  In.remove_prefix(nodeLen);
  if (!ValidNodeName(m.Node)) return std::nullopt;
  if (!Take(In, m.Account) || !Take(In, m.A) || !Take(In, m.B) || !Take(In, m.Stamp)) return std::nullopt;
  if (!std::isfinite(m.Stamp)) return std::nullopt;
  m.Body = std::string(In);
  return m;
}

std::string EncodePresence(const std::vector<PresenceEntry>& Entries) {
  std::string out;
  out.reserve(Entries.size() * 20);
  for (const auto& e : Entries) {
    Put(out, e.Account);
    Put(out, e.ClientId);
    Put(out, e.Stamp);
  }
  return out;
}

std::optional<std::vector<PresenceEntry>> DecodePresence(std::string_view Body) {
  if (Body.size() % 20 != 0) return std::nullopt;
  std::vector<PresenceEntry> out;
  out.reserve(Body.size() / 20);
  while (!Body.empty()) {
    PresenceEntry e;
    Take(Body, e.Account);
    Take(Body, e.ClientId);
    Take(Body, e.Stamp);
    if (e.Account <= 0 || !std::isfinite(e.Stamp)) return std::nullopt;
    out.push_back(e);
  }
  return out;
}

// A change: on u8 (1 sign-in, 0 sign-out), then the presence entry's 20 bytes.
constexpr std::size_t kChangeSize = 21;

std::string EncodePresenceChanges(std::span<const PresenceChange> Changes) {
  std::string out;
  out.reserve(Changes.size() * kChangeSize);
  for (const auto& c : Changes) {
    Put<std::uint8_t>(out, c.On ? 1 : 0);
    Put(out, c.Account);
    Put(out, c.ClientId);
    Put(out, c.Stamp);
  }
  return out;
}

std::optional<std::vector<PresenceChange>> DecodePresenceChanges(std::string_view Body) {
  if (Body.empty() || Body.size() % kChangeSize != 0) return std::nullopt;
  std::vector<PresenceChange> out;
  out.reserve(Body.size() / kChangeSize);
  while (!Body.empty()) {
    PresenceChange c;
    std::uint8_t on = 0;
    Take(Body, on);
    Take(Body, c.Account);
    Take(Body, c.ClientId);
    Take(Body, c.Stamp);
    if (on > 1 || c.Account <= 0 || !std::isfinite(c.Stamp)) return std::nullopt;
    c.On = on == 1;
    out.push_back(c);
  }
  return out;
}

std::string EncodeTables(const std::vector<OpenTable>& Tables) {
  std::string out;
  for (const auto& t : Tables) {
    Put(out, t.TableId);
    Put(out, t.Stake);
  }
  return out;
}

std::optional<std::vector<OpenTable>> DecodeTables(std::string_view Body) {
  if (Body.size() % 12 != 0) return std::nullopt;
  std::vector<OpenTable> out;
  while (!Body.empty()) {
    OpenTable t;
    Take(Body, t.TableId);
    Take(Body, t.Stake);
    if (t.TableId <= 0 || !std::isfinite(t.Stake) || t.Stake < 0) return std::nullopt;
    out.push_back(t);
  }
  return out;
}

bool FrameToPacket(std::string_view Frame, wire::CPacket& Out) {
  if (Frame.size() < static_cast<std::size_t>(wire::PACKET_HEADER_LENGTH) ||
      Frame.size() > static_cast<std::size_t>(wire::MAX_BUFFER_LENGTH))
    return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Frame.data());
  const std::int32_t length = wire::LoadInt(bytes);
  if (length < 0 || static_cast<std::size_t>(length) != Frame.size()) return false;
  return Out.SetReceived(length, wire::LoadInt(bytes + 4),
                         std::span<const std::uint8_t>(bytes + wire::PACKET_HEADER_LENGTH, Frame.size() - wire::PACKET_HEADER_LENGTH));
}

}  // namespace rackmoor::server::bus
