/*
 * Fills and searches the id-to-handler map, turning a clash of ids or an empty handler into an
 * exception at registration.
 */
#include "server/dispatch.h"

#include <algorithm>
#include <stdexcept>

namespace rackmoor::server {

void DispatchTable::Add(int Id, HandlerEntry Entry) {
  if (!Entry.Fn) throw std::logic_error("handler for " + std::to_string(Id) + " is empty");
  // emplace leaves an existing entry untouched, so the first handler survives the throw.
  if (!Entries.emplace(Id, Entry).second)
    throw std::logic_error("message " + std::to_string(Id) + " has two handlers (" + Entry.Name + ")");
}

std::vector<int> DispatchTable::Ids() const {
  std::vector<int> ids;
  for (const auto& [id, entry] : Entries) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

const HandlerEntry* DispatchTable::Find(int Id) const {
  const auto it = Entries.find(Id);
  return it == Entries.end() ? nullptr : &it->second;
}

}  // namespace rackmoor::server
