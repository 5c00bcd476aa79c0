#pragma once
// LightProbes: a scene's light probes as an engine object: the probe positions, their baked SH
// coefficients and optional occlusion, the tetrahedralisation the interpolation walks, and the
// probe-set records that place each realtime GI probe set's probes among them ({hash, first probe,
// count}). The lighting settings name it (m_LightProbes); the render loops read its LightProbeData,
// and the realtime GI runtime writes its solved probe SH into it (LightProbesSetGIOutput).
//
// Stored form after the named-object base: "m_Positions" (Vector3f), "m_BakedCoefficients"
// (SphericalHarmonicsL2: 27 floats, red's nine coefficients first), "m_BakedOcclusion" (Vector4f, one
// per probe or none), "m_Tetrahedra" (LightProbeCell: "indices[0..3]", "neighbors[0..3]",
// "matrix[0..11]"), "m_HullRays" (Vector3f, one per probe or none), "m_ProbeSets"
// (LightProbeSetEntry: "m_Hash", "m_FirstProbe", "m_ProbeCount").
//
// A loaded (or changed) object hands its arrays to its LightProbeData, which checks every index and
// count; refused data leaves the object without probes. A probe-set record whose probes lie outside
// the probes is refused with an error and not kept.
//
// Registering the class installs the lighting settings' probe-count query and the render loops'
// current-probes provider. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kLightProbesClassID = 258;
// Floats of one probe's GI output record: nine SH coefficients of three channels, coefficient-major
// (coefficient k of channel c at k * 3 + c).
inline constexpr size_t kLightProbeGIOutputFloats = 27;

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    DECLARE_OBJECT_TRANSFER(LightProbes)
public:
    LightProbes(MemLabelId label, ObjectCreationMode mode);
    ~LightProbes() override = default;

    static bool RegisterLightProbesClass(const char* moduleName = "Core");

    // No probes, no probe sets.
    void Reset() override;
    // Hands the stored arrays to the probe data.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Replaces the probes and the probe-set records: false (an error logged, the object without
    // probes or probe sets) when the probe data is refused or a record lies outside the probes.
    bool SetData(const LightProbeSetData& data, const LightProbeSetRecord* probeSets, size_t probeSetCount);

    const LightProbeData& GetData() const { return m_Data; }
    LightProbeData& GetData() { return m_Data; }
    uint32_t GetProbeCount() const { return m_Data.GetProbeCount(); }
    // Probes with occlusion values (all or none of them).
    uint32_t GetOcclusionCount() const { return uint32_t(m_Data.GetOcclusion().size()); }
    const dynamic_array<LightProbeSetRecord>& GetProbeSets() const { return m_ProbeSets; }

    // Serialized members (their checked form goes to the probe data on awake).
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<Vector4f> m_BakedOcclusion;
    dynamic_array<LightProbeTetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays;

private:
    bool ApplyStoredArrays();

    dynamic_array<LightProbeSetRecord> m_ProbeSets;
    LightProbeData m_Data;
};

// The light probes of the current lighting settings, or null.
LightProbes* GetLightProbes();
// Copies the probe-set records into out (emptied first).
void LightProbesCollectProbeSets(const LightProbes& probes, dynamic_array<LightProbeSetRecord>& out);
// The first probe of the record whose hash it is, or -1.
int32_t LightProbesFindProbeSet(const dynamic_array<LightProbeSetRecord>& records, const Hash128& hash);
// Stores count GI output records (kLightProbeGIOutputFloats floats each) as the probes' realtime SH
// and runs the probes-changed callbacks: only when count is the probe count. Null output (count 0)
// takes the realtime SH away (the GI runtime that wrote it is gone). False, with an error and
// nothing changed, for another count.
bool LightProbesSetGIOutput(LightProbes& probes, const float* output, size_t count);
