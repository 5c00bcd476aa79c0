#pragma once
// LightProbeData: one set of light probes as the render loops read it: the probe positions, their
// baked SH coefficients and optional occlusion, the tetrahedralisation the interpolation walks, and
// the realtime SH coefficients the realtime GI runtime supplies. Also the probe-set index that runtime
// uses to find a probe set by its key, and the current probe set of the scene.
//
// The data comes from stored light probes: SetProbes checks every index of the tetrahedralisation
// and every count before it takes anything, and refuses the whole set with one error otherwise (the
// previous data stays).
//
// Threads: main thread for every setter; the interpolation and evaluation read the data from worker
// threads while it does not change (the realtime setter first synchronises with the graphics device,
// whose commands may still read the old coefficients).

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

// What SetProbes is given; hull rays are one per probe, or none when no cell is an outer one;
// occlusion is one per probe or none.
struct LightProbeSetData
{
    const Vector3f* positions = nullptr;
    const SphericalHarmonicsL2* coefficients = nullptr;
    const Vector4f* occlusion = nullptr;
    size_t probeCount = 0;
    const LightProbeTetrahedron* tetrahedra = nullptr;
    size_t tetrahedronCount = 0;
    const Vector3f* hullRays = nullptr;
    size_t hullRayCount = 0;
};

class LightProbeData
{
public:
    LightProbeData() = default;
    LightProbeData(const LightProbeData&) = delete;
    LightProbeData& operator=(const LightProbeData&) = delete;

    // Replaces the probes and their tetrahedralisation; the realtime coefficients are dropped when
    // the probe count changes. False (one error, nothing changed) when an index or count is bad.
    bool SetProbes(const LightProbeSetData& data);

    LightProbeTetrahedralization GetTetrahedralization() const;
    uint32_t GetProbeCount() const { return uint32_t(m_Positions.size()); }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_Coefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetRealtimeCoefficients() const { return m_Realtime; }
    const dynamic_array<Vector4f>& GetOcclusion() const { return m_Occlusion; }

    // The cell search from a cached cell, then the blends: combined (baked plus realtime) SH,
    // realtime-only SH and occlusion ((1, 1, 1, 1) without occlusion data). Probes with a negative
    // index (the open side of an outer cell) take no part.
    Vector4f Interpolate(const Vector3f& position, int32_t& cell) const;
    void EvaluateCombinedSH(int32_t cell, const Vector4f& weights, SphericalHarmonicsL2& out) const;
    void EvaluateRealtimeSH(int32_t cell, const Vector4f& weights, SphericalHarmonicsL2& out) const;
    Vector4f EvaluateOcclusion(int32_t cell, const Vector4f& weights) const;

    friend bool SetLightProbesRealtimeData(LightProbeData& probes, const SphericalHarmonicsL2* coefficients,
                                           size_t count);

private:
    dynamic_array<Vector3f> m_Positions{kMemDynamicArray};
    dynamic_array<SphericalHarmonicsL2> m_Coefficients{kMemDynamicArray};
    dynamic_array<Vector4f> m_Occlusion{kMemDynamicArray};
    dynamic_array<LightProbeTetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};
    dynamic_array<SphericalHarmonicsL2> m_Realtime{kMemDynamicArray};
};

// Accepted only when count equals the probe count (or both are 0): the graphics device is
// synchronised, the coefficients are stored and the light-probes-changed callbacks run. False (with
// an error, nothing changed and no callback) otherwise.
bool SetLightProbesRealtimeData(LightProbeData& probes, const SphericalHarmonicsL2* coefficients,
                                size_t count);

// The current scene's probes: what the lighting code's provider answers (it reads the lightmap
// settings' light probes); null without a provider or probes. Null removes the provider.
using CurrentLightProbesProvider = LightProbeData* (*)();
void SetCurrentLightProbesProvider(CurrentLightProbesProvider provider);
LightProbeData* GetCurrentLightProbes();

// ---- Probe-set index (realtime GI) ----

struct LightProbeSetRecord
{
    Hash128 hash;
    int32_t firstProbe = 0;
    int32_t probeCount = 0;
};

struct LightProbeSetIndexEntry
{
    Hash128 key;
    LightProbeSetRecord record;
};

// Keys ordered as two unsigned 64-bit halves (bytes 0-7, then 8-15, each read as a native 64-bit
// value), the first half first.
bool LightProbeSetKeyLess(const Hash128& a, const Hash128& b);

// Clears the index, appends one entry per set and sorts by key (sets with equal keys keep their
// order, so a look-up finds the first one given).
void BuildLightProbeSetIndex(const LightProbeSetRecord* sets, size_t count,
                             dynamic_array<LightProbeSetIndexEntry>& index);
// The matching set's first probe, or -1.
int32_t FindLightProbeSet(const dynamic_array<LightProbeSetIndexEntry>& index, const Hash128& key);
