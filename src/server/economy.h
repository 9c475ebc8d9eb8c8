// Quest progress as other families advance it (the match code after a finished match), and the
// claimable count the quest badge shows. Call inside a store unit.
#pragma once
#include <string_view>
#include <vector>

#include "server/config.h"
#include "server/store.h"

namespace rackmoor::server {

// Quests whose target is reached and whose reward has not been claimed.
int CountClaimableQuests(StoreTx& Tx, const GameConfig& Config, AccountId Id);
int CountClaimableQuests(const std::vector<QuestState>& States, const GameConfig& Config);
// Adds By to every quest of the account counted by Counter ("matches", "wins", "do"), up to its total.
void AdvanceQuests(StoreTx& Tx, const GameConfig& Config, AccountId Id, std::string_view Counter, int By,
                   std::string_view OnlyQuest = {});

}  // namespace rackmoor::server
