#pragma once
// The particle driver's property round: one setting of each module value of a system written through
// its managed property and read back, with the rows whose values the native side clamps (space codes
// other than 1, collision types, particle caps, octave counts, strengths, ranges, the box, tiles,
// cycles, frames, radius and arc), each logged as "property Module.name W -> R" (a value read through
// a second name says so). Every setting is written back to what it held before, and the sub-emitter
// list is rebuilt as it was, so the round leaves the system's play exactly as without it. A system
// without sub-emitters (emptyList) shows the refusal of an index on an empty list.
//
// Threads: the main thread (script code).

namespace RazezAraruz
{
struct ParticleSystem;
}

namespace Samples
{
inline constexpr const char* kPropertyRoundFormat = "property %s %s -> %s";

void RunParticlePropertyRound(RazezAraruz::ParticleSystem* system, RazezAraruz::ParticleSystem* emptyList);
} // namespace Samples
