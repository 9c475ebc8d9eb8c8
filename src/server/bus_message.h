// What the server nodes say to each other over the bus: one small binary envelope for every kind.
// A message from the bus is outside input like a player's frame: Decode checks every length and
// refuses anything malformed, and the receiver checks the rest (sender, seat, account).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wire/packet.h"

namespace rackmoor::server::bus {

enum class Kind : std::uint8_t {
  Beat = 1,       // the sender is alive; A = its client id block, B = open table count
  On = 2,         // Account signed in on the sender as client A at Stamp
  Off = 3,        // Account signed out of the sender (client A)
  Snapshot = 4,   // part of the sender's full presence: A = generation, B = 1 on the last part
  Sync = 5,       // every node answers with its Snapshot (a node started or its link came back)
  Deliver = 6,    // Body is a frame for Account's connection on the receiver
  Mail = 7,       // Account has new mail: the receiver tells its connection the unread count
  Tables = 8,     // the sender's open tables waiting for a second player (replaces the last list)
  Join = 9,       // seat Account (client A) at the receiver's table B; Stamp = the stake asked
  Joined = 10,    // answer to Join: A = client, B = table (0: refused)
  ToTable = 11,   // Body is a frame Account (client A) sent at the receiver's table
  ToPlayer = 12,  // Body is a frame the sender's table has for client A (Account) on the receiver
  Seated = 13,    // client A (Account) holds a seat at the sender's table B (after a rejoin)
  Unseated = 14,  // client A left the sender's table
  Dropped = 15,   // client A (Account) of the sender lost its connection
  Presence = 16,  // Body is a list of the sender's sign-ins and sign-outs, to apply in order
};

struct Message {
  Kind What = Kind::Beat;
  std::string Node;  // the sender
  std::int64_t Account = 0;
  std::int32_t A = 0;
  std::int32_t B = 0;
  double Stamp = 0;
  std::string Body;
};

// One presence entry as a snapshot carries it.
struct PresenceEntry {
  std::int64_t Account = 0;
  std::int32_t ClientId = 0;
  double Stamp = 0;
};

// One sign-in (On) or sign-out of the sender as a Presence message carries it.
struct PresenceChange {
  bool On = false;
  std::int64_t Account = 0;
  std::int32_t ClientId = 0;
  double Stamp = 0;
};

// One open table as a Tables message carries it.
struct OpenTable {
  std::int32_t TableId = 0;
  double Stake = 0;
};

inline constexpr std::size_t kMaxNodeName = 32;
inline constexpr std::size_t kMaxMessage = 256 * 1024;

// Node names travel in subjects: 1 to 32 of A-Z a-z 0-9 _ -.
bool ValidNodeName(std::string_view Name);

std::string Encode(const Message& M);
std::optional<Message> Decode(std::string_view Bytes);

std::string EncodePresence(const std::vector<PresenceEntry>& Entries);
std::optional<std::vector<PresenceEntry>> DecodePresence(std::string_view Body);
// Never empty on the bus: an empty list is refused like any malformed one.
std::string EncodePresenceChanges(std::span<const PresenceChange> Changes);
std::optional<std::vector<PresenceChange>> DecodePresenceChanges(std::string_view Body);
std::string EncodeTables(const std::vector<OpenTable>& Tables);
std::optional<std::vector<OpenTable>> DecodeTables(std::string_view Body);

// A whole frame (header and payload, as a connection carries it) back into a packet; false for
// anything but exactly one valid frame.
bool FrameToPacket(std::string_view Frame, wire::CPacket& Out);

// Subjects: every node hears "rackmoor.all"; "rackmoor.node.NAME" reaches one node.
inline constexpr const char* kAllSubject = "rackmoor.all";
std::string NodeSubject(std::string_view Node);

}  // namespace rackmoor::server::bus
