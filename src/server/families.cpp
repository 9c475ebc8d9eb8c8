/*
 * Fills one table with every family's handlers; an id claimed by two families makes the later call
 * throw.
 */
#include "server/dispatch.h"
#include "server/families.h"

namespace rackmoor::server {

void RegisterAllFamilies(DispatchTable& Table) {
  RegisterAccountHandlers(Table);
  RegisterLobbyHandlers(Table);
  RegisterProfileHandlers(Table);
  RegisterEconomyHandlers(Table);
  RegisterMatchHandlers(Table);
  RegisterRewardHandlers(Table);
}

}  // namespace rackmoor::server
