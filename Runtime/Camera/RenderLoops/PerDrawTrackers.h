#pragma once
// The per-draw state trackers of the render-loop jobs: between applying a pass and adding a node to
// the batch renderer, a job sets the node's per-object built-ins (LOD cross-fade, light-probe proxy
// volume, probe occlusion, main light colour, reflection probes, spherical harmonics) through them.
//
// Every tracker remembers the value it sent last. An equal value (within the tolerance of its kind)
// costs nothing; a new one flushes the batch renderer's pending batch, goes into the device's
// built-in block (marked dirty) and is appended to the pending sheet as a per-draw property, which
// the batch renderer uploads with the next draw. When the applied instanced pass carries the value
// per instance (the batch's instancing flags), the tracker only remembers it and writes the device
// block: the batch renderer copies the device values into each instance, so nothing is flushed.
//
// Trackers live on the stack of one render job beside its batch renderer and are used only on that
// job's thread; creating one writes its neutral values, so a job's first object starts from known
// values. The proxy-volume list is filled on the main thread before the cameras render and only
// read by the jobs.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class DynamicPropertySheet;
struct BuiltinShaderParamValues;
struct ShaderKeywordSet;
struct ForwardLightsBlock;
struct LightProbeProxyVolume;
struct TierGraphicsSettings;

// A per-draw property names a built-in by an identifier whose top two bits give the table.
enum class BuiltinParamTable : uint32_t
{
    Vector = 1,
    Matrix = 2,
    Texture = 3,
};
constexpr int32_t BuiltinParamID(BuiltinParamTable table, int index)
{
    return int32_t((uint32_t(table) << 30) | uint32_t(index));
}

// The built-ins the trackers write (indices into the device's tables).
enum PerDrawBuiltinVector : int
{
    kPerDrawLightColor0 = 35,
    kPerDrawProbesOcclusion = 47,
    kPerDrawLODFade = 64,
    kPerDrawLightmapST = 65,
    kPerDrawDynamicLightmapST = 66,
    kPerDrawSHAr = 67, // SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC
    kPerDrawSHC = 73,
    kPerDrawSpecCube0HDR = 99, // HDR, BoxMax, BoxMin, ProbePosition of probe 0, then of probe 1
    kPerDrawSpecCube1HDR = 103,
    kPerDrawProbeVolumeMin = 110,
    kPerDrawProbeVolumeSizeInv = 111,
    kPerDrawProbeVolumeParams = 112,
};
// Matrix table.
inline constexpr int kPerDrawLightmapMatrix = 10;
inline constexpr int kPerDrawProbeVolumeWorldToObject = 18;
enum PerDrawBuiltinTexture : int
{
    kPerDrawSpecCube0 = 20,
    kPerDrawSpecCube1 = 21,
    kPerDrawProbeVolumeSH = 22,
};

// Keyword bits of the built-in keyword word (word 0).
inline constexpr uint32_t kKeywordLightProbeSHBit = 1u << 16;
inline constexpr uint32_t kKeywordLODFadeCrossfadeBit = 1u << 24;

// The batch renderer's instancing flags: the built-ins an applied instanced pass carries per instance
// (one bit per InstancingBuiltin).
enum BatchInstancingFlags : uint32_t
{
    kInstancedLODFade = 1u << kInstancingLODFade,
    kInstancedSHMask = 0x7Fu << kInstancingSHAr, // the seven spherical-harmonics vectors
    kInstancedProbeOcclusion = 1u << kInstancingProbesOcclusion,
    kInstancedLightmapST = (1u << kInstancingLightmapST) | (1u << kInstancingDynamicLightmapST),
};

// What the trackers need of the batch renderer that draws their objects.
class PerDrawBatchTarget
{
public:
    virtual ~PerDrawBatchTarget() = default;
    // Draws the pending batch, when one is pending.
    virtual void FlushPendingBatch() = 0;
    // The applied instanced pass's BatchInstancingFlags; 0 when not instancing.
    virtual uint32_t GetInstancingFlags() const = 0;
    // The sheet uploaded with the next draw.
    virtual DynamicPropertySheet& GetPendingProperties() = 0;
    // The device's built-in values.
    virtual BuiltinShaderParamValues& GetBuiltins() = 0;
};

// Writes a built-in vector into the device block (dirty) and appends it as a per-draw property.
void SendPerDrawVector(PerDrawBatchTarget& batch, int index, const Vector4f& value);

// --- LOD cross-fade

struct LodFadeTracker
{
    PerDrawBatchTarget* batch = nullptr;
    BuiltinShaderParamValues* builtins = nullptr;
    float lastFade = 0.0f;
};

// (|f|, min(floor(16 |f|), 15) / 16, 0, 0).
Vector4f LodFadeVector(float fade);
void LodFadeTrackerCreate(LodFadeTracker& tracker, PerDrawBatchTarget& batch);
// Positive fades within the same sixteenth and negative fades within 1e-6 send nothing.
void LodFadeTrackerSet(LodFadeTracker& tracker, float fade);
void SetLodFadeKeyword(ShaderKeywordSet& keywords, bool on);
// For jobs without a tracker: the vector into the block, the keyword on exactly when fade > 0.
void SetLodFade(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords, float fade);

// --- light-probe proxy volumes

struct ProxyVolumeRecord
{
    TextureID shTextures[2] = {kNoTextureID, kNoTextureID}; // combined, real-time
    float texelSize = 1.0f;
    Vector3f boundsCenter{0.0f, 0.0f, 0.0f};
    Vector3f boundsExtents{0.0f, 0.0f, 0.0f};
    Matrix4x4f worldToObject{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    uint8_t paramsFlag = 1;
    uint8_t secondFlag = 1;
};

struct ProxyVolumeList
{
    dynamic_array<ProxyVolumeRecord> records{kMemRenderer};
    bool supported = false;
};

// What the list's support depends on this frame.
struct ProxyVolumeSupport
{
    bool hasLightProbeData = false;
    bool deviceSupportsVolumes = false;
    const TierGraphicsSettings* tier = nullptr; // the active tier's settings; null: not enabled
};

// What the lookup reads of a renderer: its flag word and the volumes on its own game object and on
// the game object its override names (null when it has none, the override is 0 or not loaded).
struct ProxyVolumeRendererView
{
    uint32_t rendererFlags = 0;
    const LightProbeProxyVolume* ownVolume = nullptr;
    const LightProbeProxyVolume* overrideVolume = nullptr;
};

inline constexpr int16_t kNoProxyVolume = -1;

// Both textures the default 3D texture, texel size 1, centre 0, infinite extents, identity, flags 1.
void MakeDefaultProxyVolumeRecord(ProxyVolumeRecord& out);
void ResetProxyVolumeList(ProxyVolumeList& list, const ProxyVolumeSupport& support);
void CopyProxyVolumeList(ProxyVolumeList& destination, const ProxyVolumeList& source);
// -1 unless the list is supported and the renderer's probe usage is the proxy volume; its own
// volume wins over the override's. An index outside the list answers -1.
int16_t FindProxyVolumeIndex(const ProxyVolumeList& list, const ProxyVolumeRendererView& renderer);
// The record at index, the default record for -1 or an index outside the list.
void GetProxyVolumeRecord(const ProxyVolumeList& list, int16_t index, ProxyVolumeRecord& out);

struct ProxyVolumeTracker
{
    int16_t lastIndex = kNoProxyVolume;
    int32_t lastProbeMode = 4;
    PerDrawBatchTarget* batch = nullptr;
    void* other = nullptr;
};

void ProxyVolumeTrackerCreate(ProxyVolumeTracker& tracker, PerDrawBatchTarget& batch, void* other);
void SetProxyVolumeData(PerDrawBatchTarget& batch, const ProxyVolumeRecord& record, int32_t probeMode,
                        bool found);
// The caller's step: when the node's volume index or the object's probe mode differs from the last
// pair, remembers the new pair and sends the volume's record (the default one for -1).
void ProxyVolumeTrackerSet(ProxyVolumeTracker& tracker, const ProxyVolumeList& list, int16_t index,
                           int32_t probeMode);

// --- probe occlusion

struct ProbeOcclusionTracker
{
    PerDrawBatchTarget* batch = nullptr;
    BuiltinShaderParamValues* builtins = nullptr;
    Vector4f last{0.0f, 0.0f, 0.0f, 0.0f};
};

void ProbeOcclusionTrackerCreate(ProbeOcclusionTracker& tracker, PerDrawBatchTarget& batch,
                                 BuiltinShaderParamValues& builtins);
// Sends nothing within a squared distance of (1e-5)^2 of the last vector.
void ProbeOcclusionTrackerSet(ProbeOcclusionTracker& tracker, const Vector4f& occlusion);

// --- main light colour

struct MainLightColorTracker
{
    PerDrawBatchTarget* batch = nullptr;
    BuiltinShaderParamValues* builtins = nullptr;
    float lastOcclusion = 0.0f;
};

void MainLightColorTrackerCreate(MainLightColorTracker& tracker, PerDrawBatchTarget& batch,
                                 BuiltinShaderParamValues& builtins);
// Compares only the main light's occlusion (within 1e-6), not the light.
void MainLightColorTrackerSet(MainLightColorTracker& tracker, const ForwardLightsBlock& lights);
// The base pass of an instanced batch carrying the spherical harmonics: the unscaled colour, the
// occlusion in the w of SHC. Returns at once for other batches.
void MainLightColorSetInstanced(MainLightColorTracker& tracker, const ForwardLightsBlock& lights);

// --- reflection probes

struct ReflectionProbeData
{
    Vector3f boxCenter{0.0f, 0.0f, 0.0f};
    Vector3f boxExtents{0.0f, 0.0f, 0.0f};
    TextureID cubemap = kNoTextureID;
    Vector4f hdrDecode{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f probePosition{0.0f, 0.0f, 0.0f, 0.0f};
};

// Compared as a whole by the callers.
struct ReflectionProbePair
{
    ReflectionProbeData probes[2];
    float blend = 0.0f;
};
bool operator==(const ReflectionProbePair& a, const ReflectionProbePair& b);

struct ReflectionProbeTracker
{
    ReflectionProbePair last;
    void* other = nullptr;
    PerDrawBatchTarget* batch = nullptr;
};

void ReflectionProbeTrackerCreate(ReflectionProbeTracker& tracker, PerDrawBatchTarget& batch, void* other);
// The eight vectors into the block; the blend travels in the w of probe 0's box minimum.
void WriteReflectionProbes(BuiltinShaderParamValues& builtins, const ReflectionProbePair& pair);
void SetReflectionProbes(PerDrawBatchTarget& batch, const ReflectionProbePair& pair);
// The caller's step: sends the pair when it differs from the last one sent, and remembers it.
void ReflectionProbeTrackerSet(ReflectionProbeTracker& tracker, const ReflectionProbePair& pair);

// --- spherical harmonics

struct SHTracker
{
    Vector4f last[kSHPackedVectorCount];
    bool lastIsDefault = true;
    PerDrawBatchTarget* batch = nullptr;
    BuiltinShaderParamValues* builtins = nullptr;
    ShaderKeywordSet* keywords = nullptr;
    void* other = nullptr;
};

void SHTrackerCreate(SHTracker& tracker, PerDrawBatchTarget& batch, BuiltinShaderParamValues& builtins,
                     ShaderKeywordSet& keywords, void* other);
// Reserves seven per-draw properties, then SetSHNoReserve.
void SetSH(PerDrawBatchTarget& batch, ShaderKeywordSet& keywords, const Vector4f sh[kSHPackedVectorCount],
           bool keywordOn);
void SetSHNoReserve(PerDrawBatchTarget& batch, ShaderKeywordSet& keywords,
                    const Vector4f sh[kSHPackedVectorCount], bool keywordOn);
// The device block only (an instanced batch copies it per instance).
void SetSHInstanced(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords,
                    const Vector4f sh[kSHPackedVectorCount], bool keywordOn);

// --- draw-state comparison

enum DrawKeyBits : uint32_t
{
    kDrawKeySubShaderMask = 0x7FFFu, // 0x7FFF while not resolved
    kDrawKeyNegativeScale = 1u << 15,
    kDrawKeyLODFade = 1u << 16,
    kDrawKeyMainLightShadowRange = 1u << 17,
};

struct DrawState
{
    const void* sharedMaterial = nullptr;
    const void* shader = nullptr;
    const void* pass = nullptr;
    uint32_t drawKey = kDrawKeySubShaderMask;
    uint32_t lightmapIndices = 0;
    int32_t stencilRef = 0;
};

// The shader is not compared: the pass identifies it.
bool DrawStateEquals(const DrawState& previous, const DrawState& next);
bool DrawStateEqualsWithStencil(const DrawState& previous, const DrawState& next);
