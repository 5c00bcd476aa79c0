#pragma once

// BaseProbeSet: one probe set's solver state. Made from a validated probe-set core and the list
// of systems its gather entries name (entry system k is the list's k-th system), it keeps per
// probe the gather list of SH weights and the sky term, and writes per probe 27 floats
// (coefficient k's red, green, blue at 3k) of radiance SH: Σ w · B + sky · env.
//
// Threads: the update manager calls Solve from one worker at a time; it reads only the systems'
// committed radiosity. Everything else is called while no step runs.

#include <cstdint>

#include "GIKit/CpuSystem.h"
#include "GIKit/GeoVector.h"
#include "GIKit/Records.h"

namespace GIKit
{
class CpuSystem;

class BaseProbeSet
{
public:
    BaseProbeSet() = default;
    BaseProbeSet(const BaseProbeSet&) = delete;
    BaseProbeSet& operator=(const BaseProbeSet&) = delete;

    // False with one kit error when the core fails its validation.
    bool Initialise(const RadProbeSetCore* core, const GeoGuid* systems, uint32_t systemCount);

    const GeoGuid& GetId() const { return m_Id; }
    uint32_t GetProbeCount() const { return uint32_t(m_Probes.size()); }
    const GeoVector<GeoGuid>& GetSystems() const { return m_Systems; }

    // Where the 27 floats a probe go (probeCount × 27 floats); null: nothing is written.
    void SetOutput(float* coefficients) { m_Output = coefficients; }
    // Output writes that changed a value so far.
    uint32_t GetUpdateCount() const { return m_UpdateCount; }

    // links[k] is the k-th listed system or null when it is absent.
    void Solve(const SolverSettings& settings, const SHEnvironment& environment,
               const CpuSystem* const* links);

private:
    struct ProbeRange
    {
        uint32_t begin = 0;
        uint32_t count = 0;
        float sky = 0.0f;
    };

    GeoGuid m_Id = GeoGuid::Invalid();
    GeoVector<GeoGuid> m_Systems;
    GeoVector<ProbeGatherEntry> m_Entries;
    GeoVector<ProbeRange> m_Probes;
    float* m_Output = nullptr;
    uint32_t m_UpdateCount = 0;
};
} // namespace GIKit
