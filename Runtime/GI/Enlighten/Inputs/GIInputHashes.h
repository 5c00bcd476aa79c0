#pragma once
// The hash building blocks the GI input side compares to notice change: a material's GI-relevant
// state, matrices and vectors quantised to thousandths, and the combination of three hashes; and
// the two material tests that decide whether a material's emission takes part in realtime or baked
// GI. Every hash folds its bytes into a running 128-bit value with SpookyHashV2Hash128, starting
// from zero.
//
// The material hash hashes each saved property on its own (name and values) and sorts those
// hashes before folding them, so the order of the material's maps never changes the result, while
// a property's values only ever feed its own entry.
//
// Main thread (the material and the settings it reads are main-thread objects).

#include <cstdint>

#include "Runtime/Utilities/Hash128.h"

class Material;

// Bits of a material's m_LightmapFlags.
enum GIMaterialLightmapFlags : uint32_t
{
    kGIEmissionRealtime = 1,
    kGIEmissionBaked = 2,
    kGIEmissionOff = 4,
};

// v × 1,000 + 0.5, truncated toward zero.
int32_t QuantizeForHash(float value);

// Zero for no material.
Hash128 HashMaterialContent(const Material* material);
Hash128 HashMatrixQuantized(const float values[16]);
Hash128 HashVector3Quantized(const float values[3]);
// first, with the 16 bytes of second and then of third folded in.
Hash128 CombineHashes(const Hash128& first, const Hash128& second, const Hash128& third);

bool MaterialHasRealtimeEmission(const Material& material);
bool MaterialHasBakedEmission(const Material& material);
