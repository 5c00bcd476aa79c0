/*
 * Turns a probe-set record into flat gather lists and solves each probe's SH lighting from them.
 * Initialise copies the entries of all probes into one array and gives each probe a range in it.
 * Solve then starts each probe from its sky term and adds the radiosity of the clusters it gathers
 * from. The links passed to Solve must follow the order of the system list given to Initialise,
 * since entries refer to systems by index.
 */
#include "GIKit/BaseProbeSet.h"

namespace GIKit
{
bool BaseProbeSet::Initialise(const RadProbeSetCore* core, const GeoGuid* systems, uint32_t systemCount)
{
    if (!ValidateRadProbeSetCore(core) || (systems == nullptr && systemCount != 0))
    {
        GeoLogMessage(kGeoLogMessageError, "BaseProbeSet refused: corrupt records");
        return false;
    }
    m_Id = core->m_Header.m_ProbeSetId;
    m_Systems.assign(systems, systems + systemCount);
    const DataBlock& block = core->m_ProbeSetPrecomp;
    PayloadCursor cursor(block.m_DataStart, block.m_Length > 0 ? size_t(block.m_Length) : 0);
    cursor.Skip(kProbeSetPrecompHeaderSize);
    m_Probes.resize(core->m_Header.m_ProbeCount);
    for (ProbeRange& probe : m_Probes)
    {
        uint32_t entries = 0;
        if (!cursor.ReadU32(entries) || !cursor.Holds(entries, sizeof(ProbeGatherEntry)))
            break;
        // Lists lie back to back: counts of 3 and 2 give ranges starting at 0 and 3.
        probe.begin = uint32_t(m_Entries.size());
        probe.count = entries;
        for (uint32_t e = 0; e < entries; ++e)
        {
            ProbeGatherEntry entry{};
            cursor.ReadU32(entry.system);
            cursor.ReadU32(entry.cluster);
            for (float& w : entry.sh)
                cursor.ReadFloat(w);
            // Solve indexes links with this value unchecked, so it must be below systemCount.
            if (entry.system >= systemCount)
            {
                GeoLogMessage(kGeoLogMessageError,
                              "BaseProbeSet refused: a probe gathers from an unlisted system");
                return false;
            }
            m_Entries.push_back(entry);
        }
        cursor.ReadFloat(probe.sky);
    }
    // A failed read keeps the cursor failed, so one check here covers the reads above.
    if (cursor.Failed())
    {
        GeoLogMessage(kGeoLogMessageError, "BaseProbeSet refused: short probe-set data");
        return false;
    }
    return true;
}

void BaseProbeSet::Solve(const SolverSettings& settings, const SHEnvironment& environment,
                         const CpuSystem* const* links)
{
    if (m_Output == nullptr)
        return;
    bool changed = false;
    for (size_t p = 0; p < m_Probes.size(); ++p)
    {
        const ProbeRange& probe = m_Probes[p];
        float sh[27];
        // Both arrays use k * 3 + channel, so the sky term needs no reordering.
        for (int i = 0; i < 27; ++i)
            sh[i] = settings.skyScale * probe.sky * environment.coefficients[i];
        for (uint32_t e = 0; e < probe.count; ++e)
        {
            const ProbeGatherEntry& entry = m_Entries[probe.begin + e];
            const CpuSystem* source = links[entry.system];
            // An unlinked system or an out-of-range cluster adds nothing; the probe keeps its
            // other light.
            if (source == nullptr || entry.cluster >= source->GetClusterCount())
                continue;
            const float* b = source->ClusterRadiosity(entry.cluster);
            for (int k = 0; k < 9; ++k)
                for (int ch = 0; ch < 3; ++ch)
                    sh[k * 3 + ch] += entry.sh[k] * b[ch];
        }
        float* out = m_Output + p * 27;
        for (int i = 0; i < 27; ++i)
        {
            // Compare before overwriting; the counter rises at most once per call, however many
            // values differ.
            changed = changed || out[i] != sh[i];
            out[i] = sh[i];
        }
    }
    if (changed)
        ++m_UpdateCount;
}
} // namespace GIKit
