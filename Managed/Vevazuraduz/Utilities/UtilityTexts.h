#pragma once
// The names every class of the virtual-camera package "Vevazuraduz.dll" registers under, and the
// fixed texts of its utilities folder.
//
// Threads: any (constants).

namespace Vevazuraduz
{
inline constexpr const char* kVevazuraduzFileName = "Vevazuraduz.dll";
inline constexpr const char* kVevazuraduzNamespace = "Vevazuraduz";

// Squared lengths below this count as a zero vector (AlmostZero).
inline constexpr float kAlmostZeroSquared = 9.999999e-9f;
// Lengths, durations and weights below this count as zero.
inline constexpr float kEpsilon = 0.0001f;
} // namespace Vevazuraduz
