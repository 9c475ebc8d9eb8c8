// Model constants, rank tiers, levels and the number and time formats every screen uses.
// CCommon is a namespace reopened by several layers; this part holds the account and lobby side.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace CCommon {

// Game kind of pool in every request that carries one.
inline constexpr int APP_BIA = 9;

// Session stage (CGlobal::ClientStage).
inline constexpr int CS_BEFORE_LOGIN = 0;
inline constexpr int CS_LOBBY = 1;
inline constexpr int CS_IN_GAME = 2;

// Table stage as the server reports it (1 to 3 belong to card games of the shared server).
inline constexpr int GS_WAITING_ROOM = 0;
inline constexpr int GS_PLAYING = 4;
inline constexpr int GS_RESULT = 5;

// Seat result code of other game kinds; "no result".
inline constexpr int CR_NONE = 627;

// Rank tiers by Elo: tier i covers Elo up to ELO_TIER_MAX[i] (inclusive); above the last bound is
// the top tier.
inline constexpr int NUM_ELO_TIERS = 9;
inline constexpr std::array<int, NUM_ELO_TIERS - 1> ELO_TIER_MAX = {1000, 1100, 1200, 1300, 1500,
                                                                    1700, 1900, 2100};

// Experience table: level L (1..98) starts above LEVEL_EXP[L-1] and ends at LEVEL_EXP[L]; above
// the last entry is level 99.
inline constexpr int MAX_LEVEL = 99;
inline constexpr std::array<int, 99> LEVEL_EXP = {
    1,         100,       210,       360,       550,       807,       1098,      1437,
    1825,      2264,      2756,      3303,      3906,      4568,      5289,      6073,
    6922,      7837,      8821,      9876,      11005,     12321,     13767,     15339,
    17045,     18894,     20896,     23065,     25413,     27957,     30713,     33699,
    36938,     40451,     44267,     48413,     52925,     57839,     63200,     69056,
    75464,     83997,     94528,     107220,    122437,    140730,    162863,    189879,
    223199,    264771,    317301,    387766,    463864,    545918,    634264,    729257,
    831270,    940693,    1057938,   1183435,   1317636,   1526900,   1759600,   2018120,
    2305082,   2623370,   2976157,   3366933,   4278190,   4807539,   5633070,   6585340,
    7683401,   8949161,   10407816,  12088338,  14024049,  16253266,  18820056,  21775094,
    26265413,  31657105,  38130486,  45901934,  55231101,  66429571,  79871245,  96004804,
    115368664, 138608927, 173431359, 216963109, 271381546, 339408383, 424445759, 530746348,
    663625995, 829729504, 1037362880};

// Rank tier 0..8 of a rating; every int has a tier (negative ratings are the lowest).
int GetLevelByElo(int Elo);

// Name of a rank tier 0..8 ("Iron" .. "Challenger"); "" for any other value.
std::string GetLevelName(int Level);

// Level 1..99 for an amount of experience.
int GetLevelByExp(int Exp);

// Gold as shown on screen: rounded down, thousands grouped by ",", and a positive whole multiple
// of a million or a thousand shortened to "M" or "K" (5000 -> "5K", 2500000 -> "2,500K").
// NaN and infinities show as "0".
std::string MoneyFormat(double Money);

// Minutes and seconds, each padded to two digits ("02:05"; minutes of 100 or more in full).
// Negative, NaN and infinite times show as "00:00".
std::string TimeFormatShort(double deltaTime);

// Hours, minutes and seconds without padding ("1:2:5"). Same treatment of bad values.
std::string TimeFormat(double deltaTime);

// One line in the host's debug log.
void Log(std::string_view Text);

}  // namespace CCommon
