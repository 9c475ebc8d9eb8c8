// One table from message id to handler. Each message family registers its handlers from its own file
// (handlers_*.cpp) through a Register...Handlers function listed in families.cpp, so adding a family
// touches no other family. Handlers run on their connection's strand, one request at a time.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wire/packet.h"

namespace rackmoor::server {

class Session;
struct Services;

using wire::CPacket;

// Who may send a request.
enum class Access {
  SignedIn,   // the usual case: ignored (and logged) before a sign-in
  SignedOut,  // sign-in requests
  Any,
};

struct Request {
  Session& From;
  Services& Core;
  CPacket& Packet;
};

using HandlerFn = void (*)(Request&);

struct HandlerEntry {
  HandlerFn Fn = nullptr;
  Access Who = Access::SignedIn;
  int MinPayload = 0;  // shorter requests are ignored with a log line
  const char* Name = "";
};

class DispatchTable {
 public:
  // Throws std::logic_error when the id already has a handler: two families may not claim one id.
  void Add(int Id, HandlerEntry Entry);
  const HandlerEntry* Find(int Id) const;
  std::size_t Size() const { return Entries.size(); }
  std::vector<int> Ids() const;  // sorted

 private:
  std::unordered_map<int, HandlerEntry> Entries;
};

// Every family's handlers (families.cpp).
void RegisterAllFamilies(DispatchTable& Table);

}  // namespace rackmoor::server
