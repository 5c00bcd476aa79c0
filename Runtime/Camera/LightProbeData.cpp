/*
 * Checks and stores a probe set, blends its values for a found cell, and finds probe sets by key.
 * SetProbes fills the arrays, Interpolate turns a position into a cell and four weights, and the
 * Evaluate methods expect that same pair, since weights mean nothing for another cell. Realtime
 * coefficients arrive separately and may be absent, so the blends must cope with an empty array.
 * The key index stands apart: it is built sorted and searched with the same ordering.
 */
#include "Runtime/Camera/LightProbeData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
CurrentLightProbesProvider s_CurrentProvider = nullptr;

bool ProbeIndexValid(int32_t index, size_t probeCount)
{
    return index >= 0 && size_t(index) < probeCount;
}

constexpr size_t kProblemLength = 160;

// Returns true so that FindProblem can fill in the text and report a problem in one statement.
// Longer text is cut to kProblemLength, which `problem` must be able to hold.
__attribute__((format(printf, 2, 3))) bool Describe(char* problem, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem, kProblemLength, format, args);
    va_end(args);
    return true;
}

// The first bad index or count of the set, described in `problem` for the one error; false when the set
// is sound.
bool FindProblem(const LightProbeSetData& data, char (&problem)[kProblemLength])
{
    if (data.probeCount > 0 && (data.positions == nullptr || data.coefficients == nullptr))
        return Describe(problem, "probe positions or coefficients are missing");
    if (data.tetrahedronCount > 0 && data.tetrahedra == nullptr)
        return Describe(problem, "the cells are missing");
    // Cells and neighbours are named by int32_t, and the view narrows both counts to 32 bits, so a
    // larger set could not be addressed.
    if (data.tetrahedronCount > size_t(INT32_MAX) || data.probeCount > size_t(INT32_MAX))
        return Describe(problem, "too many probes or cells");
    if (data.hullRayCount != 0 && (data.hullRayCount != data.probeCount || data.hullRays == nullptr))
        return Describe(problem, "%zu hull rays for %zu probes", data.hullRayCount, data.probeCount);
    for (size_t i = 0; i < data.tetrahedronCount; ++i)
    {
        const LightProbeTetrahedron& cell = data.tetrahedra[i];
        for (int v = 0; v < 4; ++v)
        {
            const int32_t probe = cell.indices[v];
            // A negative index is legal only in the fourth place, as -1 or -2; a -1 in the first
            // three places reaches the range check and is refused.
            const bool outer =
                v == 3 && (probe == kLightProbeOuterCubic || probe == kLightProbeOuterQuadratic);
            if (!outer && !ProbeIndexValid(probe, data.probeCount))
                return Describe(problem, "cell %zu names probe %d of %zu", i, probe, data.probeCount);
            if (outer && data.hullRayCount == 0)
                return Describe(problem, "cell %zu is an outer cell but there are no hull rays", i);
            const int32_t neighbor = cell.neighbors[v];
            if (neighbor != kLightProbeNoNeighbor && !ProbeIndexValid(neighbor, data.tetrahedronCount))
                return Describe(problem, "cell %zu names neighbour %d of %zu cells", i, neighbor,
                                data.tetrahedronCount);
        }
    }
    return false;
}

// Adds to `out` without clearing it, which lets EvaluateCombinedSH sum two sources; the caller
// clears first.
void Blend(const dynamic_array<SphericalHarmonicsL2>& source, const LightProbeTetrahedron& cell,
           const Vector4f& weights, SphericalHarmonicsL2& out)
{
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int v = 0; v < 4; ++v)
    {
        // The size test also covers an empty source, such as realtime coefficients that were not
        // supplied, which then adds nothing.
        if (cell.indices[v] >= 0 && size_t(cell.indices[v]) < source.size())
            SphericalHarmonicsL2AddWeighted(out, source[size_t(cell.indices[v])], w[v]);
    }
}
} // namespace

bool LightProbeData::SetProbes(const LightProbeSetData& data)
{
    char problem[kProblemLength];
    if (FindProblem(data, problem))
    {
        ErrorStringMsg("Light probes refused: %s", problem);
        return false;
    }
    const size_t n = data.probeCount;
    // Compared before m_Positions is overwritten, as the old count is needed. Going from 8 probes
    // to 10 drops the realtime values; going from 8 to another 8 keeps them, matched by index.
    if (n != m_Positions.size())
        m_Realtime.clear();
    m_Positions.assign(data.positions, data.positions + n);
    m_Coefficients.assign(data.coefficients, data.coefficients + n);
    // EvaluateOcclusion takes a non-empty array to hold one entry per probe, so a set without
    // occlusion must empty the old one.
    if (data.occlusion != nullptr)
        m_Occlusion.assign(data.occlusion, data.occlusion + n);
    else
        m_Occlusion.clear();
    m_Tetrahedra.assign(data.tetrahedra, data.tetrahedra + data.tetrahedronCount);
    m_HullRays.assign(data.hullRays, data.hullRays + data.hullRayCount);
    return true;
}

// The view borrows the arrays, so it must not be kept across a later SetProbes.
LightProbeTetrahedralization LightProbeData::GetTetrahedralization() const
{
    LightProbeTetrahedralization view;
    view.tetrahedra = m_Tetrahedra.data();
    view.tetrahedronCount = uint32_t(m_Tetrahedra.size());
    // LightProbeCellWeights tests this pointer for null to reject outer cells, so an empty array
    // is passed as null whatever data() returns.
    view.hullRays = m_HullRays.empty() ? nullptr : m_HullRays.data();
    view.positions = m_Positions.data();
    view.probeCount = uint32_t(m_Positions.size());
    return view;
}

Vector4f LightProbeData::Interpolate(const Vector3f& position, int32_t& cell) const
{
    return FindTetrahedronAndWeights(GetTetrahedralization(), position, cell);
}

void LightProbeData::EvaluateCombinedSH(int32_t cell, const Vector4f& weights,
                                        SphericalHarmonicsL2& out) const
{
    // Cleared before the range check, so a cell of -1, which Interpolate leaves as it is when
    // there are no cells, yields zeros.
    SphericalHarmonicsL2Clear(out);
    if (cell < 0 || size_t(cell) >= m_Tetrahedra.size())
        return;
    Blend(m_Coefficients, m_Tetrahedra[size_t(cell)], weights, out);
    Blend(m_Realtime, m_Tetrahedra[size_t(cell)], weights, out);
}

void LightProbeData::EvaluateRealtimeSH(int32_t cell, const Vector4f& weights,
                                        SphericalHarmonicsL2& out) const
{
    SphericalHarmonicsL2Clear(out);
    if (cell >= 0 && size_t(cell) < m_Tetrahedra.size())
        Blend(m_Realtime, m_Tetrahedra[size_t(cell)], weights, out);
}

Vector4f LightProbeData::EvaluateOcclusion(int32_t cell, const Vector4f& weights) const
{
    if (m_Occlusion.empty() || cell < 0 || size_t(cell) >= m_Tetrahedra.size())
        return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    const LightProbeTetrahedron& t = m_Tetrahedra[size_t(cell)];
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int v = 0; v < 4; ++v)
    {
        // An outer cell has no fourth probe to read, and its negative index cast to size_t would
        // land far past the array.
        if (t.indices[v] < 0)
            continue;
        const Vector4f& o = m_Occlusion[size_t(t.indices[v])];
        sum = Vector4f(sum.x + o.x * w[v], sum.y + o.y * w[v], sum.z + o.z * w[v], sum.w + o.w * w[v]);
    }
    return sum;
}

bool SetLightProbesRealtimeData(LightProbeData& probes, const SphericalHarmonicsL2* coefficients,
                                size_t count)
{
    if (count != probes.GetProbeCount() || (count > 0 && coefficients == nullptr))
    {
        ErrorStringMsg("Realtime light probe data ignored: %zu coefficients for %u probes", count,
                       probes.GetProbeCount());
        return false;
    }
    // The device's queued commands may still read the coefficients being replaced.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishCommands();
    if (count == 0)
        probes.m_Realtime.clear();
    else
        probes.m_Realtime.assign(coefficients, coefficients + count);
    // Runs last so that listeners reading the probes find the new coefficients.
    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].InvokeAll();
    return true;
}

void SetCurrentLightProbesProvider(CurrentLightProbesProvider provider)
{
    s_CurrentProvider = provider;
}

LightProbeData* GetCurrentLightProbes()
{
    return s_CurrentProvider != nullptr ? s_CurrentProvider() : nullptr;
}

// Copying the bytes avoids alignment and aliasing trouble. On a little-endian machine this is not
// byte order: a first half of bytes 1, 0, 0... reads as 1 and sorts before 0, 1, 0..., which reads
// as 256.
bool LightProbeSetKeyLess(const Hash128& a, const Hash128& b)
{
    uint64_t ha[2];
    uint64_t hb[2];
    std::memcpy(ha, &a, sizeof(ha));
    std::memcpy(hb, &b, sizeof(hb));
    return ha[0] != hb[0] ? ha[0] < hb[0] : ha[1] < hb[1];
}

void BuildLightProbeSetIndex(const LightProbeSetRecord* sets, size_t count,
                             dynamic_array<LightProbeSetIndexEntry>& index)
{
    index.clear();
    // A null list or a failed reservation leaves the index empty, and look-ups then give -1.
    if (sets == nullptr || !index.reserve(count))
        return;
    for (size_t i = 0; i < count; ++i)
        index.push_back(LightProbeSetIndexEntry{sets[i].hash, sets[i]});
    std::stable_sort(index.begin(), index.end(),
                     [](const LightProbeSetIndexEntry& a, const LightProbeSetIndexEntry& b)
                     { return LightProbeSetKeyLess(a.key, b.key); });
}

int32_t FindLightProbeSet(const dynamic_array<LightProbeSetIndexEntry>& index, const Hash128& key)
{
    // The search gives the first entry whose key is not less than `key`, which may be a different
    // key, hence the equality test below. With keys 10, 20, 20, looking for 15 stops at the first
    // 20 and yields -1.
    const LightProbeSetIndexEntry* found =
        std::lower_bound(index.begin(), index.end(), key,
                         [](const LightProbeSetIndexEntry& entry, const Hash128& k)
                         { return LightProbeSetKeyLess(entry.key, k); });
    return found != index.end() && found->key == key ? found->record.firstProbe : -1;
}
