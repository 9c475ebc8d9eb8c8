// The message families of the server. Each is registered by its own file; a new family adds its
// function here and one line to families.cpp.
#pragma once

namespace rackmoor::server {

class DispatchTable;

void RegisterAccountHandlers(DispatchTable& Table);  // sign-in, registration, rename, avatar
void RegisterLobbyHandlers(DispatchTable& Table);    // channels, tables, featured tables, invitations
void RegisterProfileHandlers(DispatchTable& Table);  // profiles, friends, search, ranking, history
void RegisterEconomyHandlers(DispatchTable& Table);  // shop, free gold, quests, mail
void RegisterRewardHandlers(DispatchTable& Table);   // gold claims, store receipts
void RegisterMatchHandlers(DispatchTable& Table);    // matchmaking and every message of a table

}  // namespace rackmoor::server
