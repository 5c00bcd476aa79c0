#pragma once
// Two-dimensional gradient noise: the improved gradient noise of the classic reference restricted
// to the plane, mirrored at both axes. Stateless (the permutation table is constant data); any
// thread.

// Gradient noise at (x, y), in about [-1, 1]; 0 at integer coordinates. The lattice repeats every
// 256 units, so huge coordinates are reduced modulo 256 rather than truncated to an integer. A
// non-finite coordinate is logged and gives 0.
float PerlinNoise2D(float x, float y);
// The managed mapping of the core to about [0, 1]: (n + 0.69) / 1.483.
float PerlinNoise(float x, float y);

// The reference permutation of 0..255, stored twice in a row (512 entries) so that indices up to
// 511 need no wrap.
inline constexpr int kNoisePermutationSize = 512;
const int* GetNoisePermutation();
