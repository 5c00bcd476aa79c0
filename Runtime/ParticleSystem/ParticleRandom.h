#pragma once
// The particle system's random generators, as its code names them: XorshiftRandom is one
// xorshift128 generator (a system's emission, start values, noise offsets and shape sampling each
// keep their own), XorshiftRandomX4 four of them side by side, one per lane of a group of four
// particles, so that one step advances every lane. Both are the math library's generators, whose
// sequences are fixed bit for bit (Runtime/Math/Random.h).

#include "Runtime/Math/Random.h"

using XorshiftRandom = RandomState;
using XorshiftRandomX4 = RandomX4State;
