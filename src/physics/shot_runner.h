// Headless shots: rack, strike and run fixed ticks until the table ends the shot, then report the
// end state. Shared by rackmoor-sim, the golden-file test and the benchmarks.
#pragma once
#include <cstdint>
#include <string>

#include "physics/pool.h"

namespace shot_runner {

// The 8-ball rack drawn from a PCG32 generator with this seed.
void RackWithSeed(CPool& pool, std::uint64_t seed);

// Starts a shot as the bot and the network do: state first, then the impulse.
void Strike(CPool& pool, const CVector3& force);

// Runs ticks until the table leaves the Moving state or maxTicks ran. Returns false on the limit.
bool RunUntilShotEnds(CPool& pool, int maxTicks = 100000);

const char* StateName(BallState s);

// One JSON object: every ball, the shot records, the steps and the simulated seconds. Doubles are
// written in their shortest exact form, so equal states print equal bytes.
std::string EndStateJson(const CPool& pool, const std::string& extraFields = {});

}  // namespace shot_runner
