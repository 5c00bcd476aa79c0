#pragma once
// The weight rule animation outputs apply after a sequence frame: a mixer whose input weights add up
// to less than one (but more than the float epsilon) is rescaled so they add up to one, and reports
// the sum it had, clamped to [0, 1], for its parent to modulate by. Sums of one or more are left as
// they are. An invalid mixer reports 0 and is not touched.
//
// Threads: main thread only (the playable graph's prepare-frame traversal).

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"

namespace RazezAraruz::Timeline
{
struct AnimationWeightNormalizer
{
    static float NormalizeMixer(Playables::Playable mixer);
};
} // namespace RazezAraruz::Timeline
