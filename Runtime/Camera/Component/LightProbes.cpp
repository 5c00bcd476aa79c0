/*
 * Keeps a scene's light probes in two forms: the serialized arrays and a LightProbeData built from
 * them. Transfer touches only the arrays, so after a read the probe data is out of step until
 * AwakeFromLoad runs ApplyStoredArrays; SetData fills the same arrays and ends in the same check.
 * When the probe data refuses them, the arrays are emptied too, so the two forms agree again.
 * Realtime GI output takes another path: it is reordered and handed to the probe data, and the
 * serialized arrays do not change. Registration installs the two functions through which other
 * code reaches the probes.
 */
#include "Runtime/Camera/Component/LightProbes.h"

#include <cstdio>
#include <type_traits>

#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(LightProbes, kLightProbesClassID, "", kObjectClassNone)

namespace
{
bool CountLightProbes(Object& object, uint32_t& probeCount, uint32_t& secondCount)
{
    // The query receives a plain Object, so the type is tested before the cast. For another type
    // both counts are left unwritten, and callers must look at the result first.
    if (!object.Is<LightProbes>())
        return false;
    const LightProbes& probes = static_cast<const LightProbes&>(object);
    probeCount = probes.GetProbeCount();
    secondCount = probes.GetOcclusionCount();
    return true;
}

LightProbeData* CurrentLightProbeData()
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr ? &probes->GetData() : nullptr;
}

bool RegisterLightProbesEngineClass()
{
    if (!LightProbes::RegisterLightProbesClass())
        return false;
    // The hooks go in only once the class is registered; if that fails, neither is installed.
    SetLightProbesCountQuery(&CountLightProbes);
    SetCurrentLightProbesProvider(&CurrentLightProbeData);
    return true;
}

// The stored forms of one probe's SH, one cell and one probe-set record.
struct StoredProbeSH : SphericalHarmonicsL2
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One flat index covers the channels in turn, nine coefficients apiece: i = 10 is stored
        // as "sh[10]" and lands in sh[1][1].
        for (size_t i = 0; i < kSHChannelCount * kSHCoefficientCount; ++i)
        {
            char name[8];
            // The names are part of the stored form. %2u pads to two characters, so index 3 is
            // named "sh[ 3]" with a space. The longest name takes six characters and a terminator,
            // which fits the eight bytes.
            std::snprintf(name, sizeof(name), "sh[%2u]", unsigned(i));
            transfer.Transfer(sh[i / kSHCoefficientCount][i % kSHCoefficientCount], name);
        }
    }
};

struct StoredProbeCell : LightProbeTetrahedron
{
    static const char* GetTypeString() { return "LightProbeCell"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        char name[16];
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(name, sizeof(name), "indices[%d]", i);
            transfer.Transfer(indices[i], name);
        }
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(name, sizeof(name), "neighbors[%d]", i);
            transfer.Transfer(neighbors[i], name);
        }
        for (int i = 0; i < 12; ++i)
        {
            std::snprintf(name, sizeof(name), "matrix[%d]", i);
            transfer.Transfer(matrix[i], name);
        }
    }
};

struct StoredProbeSet : LightProbeSetRecord
{
    static const char* GetTypeString() { return "LightProbeSetEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnlightenHash(transfer, hash, "m_Hash");
        transfer.Transfer(firstProbe, "m_FirstProbe");
        transfer.Transfer(probeCount, "m_ProbeCount");
    }
};

// Moves a stored array through its stored element type (both of one layout).
template <class Stored, class Plain, class TransferFunction>
void TransferAs(TransferFunction& transfer, dynamic_array<Plain>& values, const char* name)
{
    // The stored types derive from the plain ones to add a type name and a Transfer, not data. A
    // field added to one of them would stop the build here.
    static_assert(sizeof(Stored) == sizeof(Plain), "a stored element adds nothing to its value");
    // When reading, this starts empty and takes its length from the transfer; otherwise it is a
    // copy of the values, and the caller's array is left as it was.
    dynamic_array<Stored> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        stored.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            static_cast<Plain&>(stored[i]) = values[i];
    }
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
    {
        values.resize(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            values[i] = static_cast<const Plain&>(stored[i]);
    }
}
} // namespace

REGISTER_ENGINE_CLASS("LightProbes", kEngineClassOrderBehaviours, &RegisterLightProbesEngineClass);

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Positions(label), m_BakedCoefficients(label), m_BakedOcclusion(label),
      m_Tetrahedra(label), m_HullRays(label), m_ProbeSets(label)
{
}

bool LightProbes::RegisterLightProbesClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void LightProbes::Reset()
{
    // Arrays and probe data are emptied together, so GetProbeCount never reports probes that the
    // arrays no longer hold.
    NamedObject::Reset();
    m_Positions.clear();
    m_BakedCoefficients.clear();
    m_BakedOcclusion.clear();
    m_Tetrahedra.clear();
    m_HullRays.clear();
    m_ProbeSets.clear();
    m_Data.SetProbes(LightProbeSetData{});
}

void LightProbes::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    // The result is not needed here: refused probes and records have already been reported and
    // dropped.
    ApplyStoredArrays();
}

// Works in two stages: the probe arrays are accepted or refused as a whole, then the probe-set
// records are judged one by one. False means that something was dropped, not that the object is
// empty: one bad record gives false while the probes and the good records stay.
bool LightProbes::ApplyStoredArrays()
{
    bool sound = true;
    const size_t n = m_Positions.size();
    // Occlusion is all or nothing: 8 positions need 8 coefficients and either 0 or 8 occlusion
    // values. The single probeCount below stands for all three arrays, so unequal lengths must not
    // get past this test.
    if (m_BakedCoefficients.size() != n || (!m_BakedOcclusion.empty() && m_BakedOcclusion.size() != n))
    {
        ErrorStringObject(GetInstanceID(),
                          "Light probes '%s' refused: %zu positions, %zu baked coefficients, %zu occlusion "
                          "values.",
                          GetName(), n, m_BakedCoefficients.size(), m_BakedOcclusion.size());
        sound = false;
    }
    else
    {
        LightProbeSetData data;
        data.positions = m_Positions.data();
        data.probeCount = n;
        data.coefficients = m_BakedCoefficients.data();
        data.occlusion = m_BakedOcclusion.empty() ? nullptr : m_BakedOcclusion.data();
        data.tetrahedra = m_Tetrahedra.data();
        data.tetrahedronCount = m_Tetrahedra.size();
        data.hullRays = m_HullRays.data();
        data.hullRayCount = m_HullRays.size();
        sound = m_Data.SetProbes(data);
    }
    if (!sound)
    {
        // Refused data leaves no probes: the stored arrays follow what the probe data holds.
        m_Data.SetProbes(LightProbeSetData{});
        m_Positions.clear();
        m_BakedCoefficients.clear();
        m_BakedOcclusion.clear();
        m_Tetrahedra.clear();
        m_HullRays.clear();
    }
    // Read after SetProbes, so records are measured against what was accepted. After a refusal the
    // count is 0, and a record survives only if it starts at 0 and holds no probes.
    const uint32_t probeCount = m_Data.GetProbeCount();
    dynamic_array<LightProbeSetRecord> kept(kMemTempAlloc);
    for (size_t i = 0; i < m_ProbeSets.size(); ++i)
    {
        const LightProbeSetRecord& record = m_ProbeSets[i];
        // The sum is made in 64 bits because two large 32-bit values would overflow. With 10
        // probes, a record of 4 from probe 6 ends at 10 and is kept; 4 from probe 7 ends at 11 and
        // is dropped.
        if (record.firstProbe < 0 || record.probeCount < 0 ||
            int64_t(record.firstProbe) + int64_t(record.probeCount) > int64_t(probeCount))
        {
            ErrorStringObject(GetInstanceID(),
                              "Light probes '%s': probe set %zu places %d probes from probe %d among %u "
                              "probes; it is not kept.",
                              GetName(), i, int(record.probeCount), int(record.firstProbe),
                              unsigned(probeCount));
            sound = false;
            continue;
        }
        kept.push_back(record);
    }
    // The kept records stay in their order, which matters to LightProbesFindProbeSet, where the
    // first match wins.
    m_ProbeSets.assign(kept.begin(), kept.end());
    return sound;
}

bool LightProbes::SetData(const LightProbeSetData& data, const LightProbeSetRecord* probeSets,
                          size_t probeSetCount)
{
    // Copied through temporaries: the given arrays may be this object's own.
    const auto copy = [](auto* source, size_t count, auto& target)
    {
        // The source is read in full before the target is touched, since assigning directly could
        // free or overwrite the memory being read. A null source empties the target.
        std::remove_reference_t<decltype(target)> values(kMemTempAlloc);
        if (source != nullptr)
            values.assign(source, source + count);
        target.assign(values.begin(), values.end());
    };
    // Must come before the copying: two null pointers would become two empty arrays, agree in
    // length and pass as a valid set of zero probes.
    if (data.probeCount > 0 && (data.positions == nullptr || data.coefficients == nullptr))
    {
        m_Data.SetProbes(data); // refused, with its error
        m_Positions.clear();
        m_BakedCoefficients.clear();
        m_BakedOcclusion.clear();
        m_Tetrahedra.clear();
        m_HullRays.clear();
        m_ProbeSets.clear();
        m_Data.SetProbes(LightProbeSetData{});
        return false;
    }
    const size_t n = data.probeCount;
    copy(data.positions, n, m_Positions);
    copy(data.coefficients, n, m_BakedCoefficients);
    // The optional arrays count as empty when their pointer is null, whatever count came with
    // them.
    copy(data.occlusion, data.occlusion != nullptr ? n : 0, m_BakedOcclusion);
    copy(data.tetrahedra, data.tetrahedra != nullptr ? data.tetrahedronCount : 0, m_Tetrahedra);
    copy(data.hullRays, data.hullRays != nullptr ? data.hullRayCount : 0, m_HullRays);
    copy(probeSets, probeSets != nullptr ? probeSetCount : 0, m_ProbeSets);
    return ApplyStoredArrays();
}

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The class adds no object references of its own, so a remapping pass is finished after the
    // base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Positions, "m_Positions");
    TransferAs<StoredProbeSH>(transfer, m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_BakedOcclusion, "m_BakedOcclusion");
    TransferAs<StoredProbeCell>(transfer, m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
    TransferAs<StoredProbeSet>(transfer, m_ProbeSets, "m_ProbeSets");
}

IMPLEMENT_OBJECT_TRANSFER(LightProbes)

LightProbes* GetLightProbes()
{
    // Null comes back in three cases: no lightmap settings, no object named by them, or an object
    // of another class.
    LightmapSettings* settings = GetLightmapSettings();
    Object* object = settings != nullptr ? GetLightProbesObject(*settings) : nullptr;
    return object != nullptr && object->Is<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

void LightProbesCollectProbeSets(const LightProbes& probes, dynamic_array<LightProbeSetRecord>& out)
{
    out.assign(probes.GetProbeSets().begin(), probes.GetProbeSets().end());
}

int32_t LightProbesFindProbeSet(const dynamic_array<LightProbeSetRecord>& records, const Hash128& hash)
{
    // For duplicate hashes the first record wins. ApplyStoredArrays drops records with a negative
    // first probe, so -1 cannot be mistaken for a kept record's start.
    for (const LightProbeSetRecord& record : records)
        if (record.hash == hash)
            return record.firstProbe;
    return -1;
}

bool LightProbesSetGIOutput(LightProbes& probes, const float* output, size_t count)
{
    const uint32_t probeCount = probes.GetProbeCount();
    if (output == nullptr && count == 0)
    {
        // The runtime's output is gone: what it wrote goes with it.
        dynamic_array<SphericalHarmonicsL2> zero(kMemTempAlloc);
        zero.resize(probeCount);
        return SetLightProbesRealtimeData(probes.GetData(), zero.data(), probeCount);
    }
    // A null output with a nonzero count ends here too, so the loop below never reads from null.
    if (output == nullptr || count != probeCount)
    {
        ErrorStringObject(probes.GetInstanceID(), "GI output for %zu probes ignored: %s (%u light probes).",
                          count, output == nullptr ? "no output was given" : "the count is not theirs",
                          unsigned(probeCount));
        return false;
    }
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    coefficients.resize(count);
    // Turns coefficient-major input into channel-major SH. For p = 1, k = 2, c = 1 the source
    // index is 27 + 6 + 1 = 34, and the value goes to coefficients[1].sh[1][2].
    for (size_t p = 0; p < count; ++p)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            for (size_t c = 0; c < kSHChannelCount; ++c)
                coefficients[p].sh[c][k] = output[p * kLightProbeGIOutputFloats + k * 3u + c];
    return SetLightProbesRealtimeData(probes.GetData(), coefficients.data(), count);
}
