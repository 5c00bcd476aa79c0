#pragma once
// SharedLightData: the settings of one light and the values derived from them, shared between the
// Light component that writes them and the culling, shadow and render work that reads them, often on
// job threads and after the component has changed again. The record is reference counted and copy
// on write: a reader takes its own reference (Retain / Release) for as long as it reads, and a writer
// whose record someone else still holds writes into a private copy first (SharedLightDataMakeUnique),
// so every reader keeps an unchanging snapshot. The last release destroys and frees the record under
// the label it was made with.
//
// The record also keeps a counted reference to the light's distance falloff table, which the
// realtime global-illumination system owns and fills from the default attenuation curve. Without
// that system (this host) no table is attached.
//
// Threads: the reference count is atomic (any thread); every other field is written on the main
// thread only while the count is 1, and read by holders of a reference.

#include <array>
#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class Texture;

enum class LightType : int32_t
{
    kSpot = 0,
    kDirectional = 1,
    kPoint = 2,
    kArea = 3,
};

// "m_Lightmapping" and the bake types: mixed 1, baked 2, realtime 4.
inline constexpr int32_t kLightmappingMixed = 1;
inline constexpr int32_t kLightmappingBaked = 2;
inline constexpr int32_t kLightmappingRealtime = 4;

// "LightBakingOutput" ("lightmapBakeMode" holds the bake type and the mixed lighting mode).
struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmapBakeType = kLightmappingRealtime;
    int32_t mixedLightingMode = 2;
    bool isBaked = false;
};

// "ShadowSettings": type 0 none, 1 hard, 2 soft; resolution -1 takes the quality settings' value.
struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;
};

// The light as the shaders read it (64 bytes): position (w 1) or, for a directional light, the
// forward axis (w 0); the spot's forward axis or (1, 0, 0, 0); the final colour (gamma-encoded when
// rendering in gamma space); range; 25 / range² (0 for directional lights); the spot angle (-1 when
// not a spot); the type. Area lights keep their position and axis slots, their range is the area range.
struct GpuLightRecord
{
    Vector4f positionOrDirection{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f spotDirection{1.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    float range = 10.0f;
    float attenuationScale = 0.25f;
    float spotAngle = -1.0f;
    int32_t type = static_cast<int32_t>(LightType::kPoint);
};
static_assert(sizeof(GpuLightRecord) == 64, "the shaders' light record");

// The bake type and mixed lighting mode a light is treated with.
struct LightBakeOutput
{
    int32_t lightmapBakeType = kLightmappingRealtime;
    int32_t mixedLightingMode = 2;
};

// How culling treats a light's baked contribution: 0 realtime, 1 mixed subtractive, 2 baked.
enum class LightBakeKind : int32_t
{
    kRealtime = 0,
    kMixedSubtractive = 1,
    kBaked = 2,
};

inline constexpr int kLightEventCount = 6;
inline constexpr Matrix4x4f kLightIdentityMatrix{
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
inline constexpr int kLightExtraBlockVectors = 8;

class SharedLightData
    : public ThreadSharedObject<SharedLightData, SharedObjectDeleteReleaseOp<SharedLightData>>
{
public:
    // The light's distance falloff samples, owned by the realtime global-illumination system and
    // counted by the records that refer to it.
    class DurezInputLightFalloffTable
    {
    public:
        explicit DurezInputLightFalloffTable(MemLabelId label) : m_Samples(label) {}
        virtual void ReleaseSamples();
        virtual void Unused() {}
        virtual ~DurezInputLightFalloffTable() = default;

        void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
        // Deletes the table when this was the last reference.
        void Release();
        int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
        dynamic_array<float>& GetSamples() { return m_Samples; }
        const dynamic_array<float>& GetSamples() const { return m_Samples; }

    private:
        std::atomic<int32_t> m_RefCount{1};
        dynamic_array<float> m_Samples;
    };

    explicit SharedLightData(MemLabelId label);
    // Every value copied; count 1, its own copy of the extra block and the command-buffer lists, a
    // reference of its own to the falloff table.
    SharedLightData(MemLabelId label, const SharedLightData& source);
    virtual ~SharedLightData();
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData& operator=(const SharedLightData&) = delete;

    // The serialized defaults (and the falloff table of the GI system, when there is one).
    virtual void ResetToDefaults();
    // Clamps the stored values to what rendering accepts and drops unsuitable cookies (a spot
    // cookie that is not square with an error naming the light).
    void CheckConsistency();
    // Null clears the cookie.
    void SetCookie(Texture* texture);
    // Resolves the cookie again; a cookie that no longer resolves leaves a binding without texture.
    void RefreshCookie();
    // The light transform's local-to-world and world-to-local matrices.
    void SetTransformMatrices(const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
    // Final colour, spot cotangent and inverse cosine, the shaders' light record and the area range.
    void RefreshDerivedValues();
    void RemoveAllCommandBuffers();
    // Copies eight vectors into the record's own block (made on first use); null frees the block.
    void SetExtraBlock(const Vector4f* vectors);
    const Vector4f* GetExtraBlock() const { return m_ExtraBlock; }
    // The falloff samples of the table this record refers to (null without one).
    const dynamic_array<float>* GetFalloffSamples() const;
    // Takes the GI system's current falloff table (nothing without the system).
    void AttachFalloffTable();
    DurezInputLightFalloffTable* GetFalloffTable() const { return m_FalloffTable; }

    int32_t m_LightInstanceID = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = static_cast<int32_t>(LightType::kPoint);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 3.7320508f;
    float m_SpotInverseCosine = 1.0352762f;
    int32_t m_RenderMode = 0;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = kLightmappingRealtime;
    int32_t m_LightShadowCasterMode = 0;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    int32_t m_Cookie = 0;
    TextureBindingInfo m_CookieBinding;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    GpuLightRecord m_GpuLight;
    ColorRGBAf m_FinalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_AreaRange = 7.0534f;
    // The light's command buffers per light event (0/1 around the shadow map, 2/3 around the
    // screen-space shadow mask, 4/5 around each shadow pass); a copied record holds copies.
    CommandBufferEventList m_CommandBuffers{kLightEventCount};
    Matrix4x4f m_LocalToWorld = kLightIdentityMatrix;
    Matrix4x4f m_WorldToLocal = kLightIdentityMatrix;
    float m_BounceIntensity = 1.0f;

private:
    void UpdateFinalColor();
    void UpdateGpuLight();

    Vector4f* m_ExtraBlock = nullptr;
    DurezInputLightFalloffTable* m_FalloffTable = nullptr;
};

// The table the realtime GI system hands every light (null without the system). A host that has
// one installs its provider; the provider's table is retained by every record that takes it.
using LightFalloffTableProvider = SharedLightData::DurezInputLightFalloffTable* (*)();
void SetLightFalloffTableProvider(LightFalloffTableProvider provider);
SharedLightData::DurezInputLightFalloffTable* GetDefaultLightFalloffTable();
// Retains the new table, releases the one the slot held, stores the new one.
void LightFalloffTableAssign(SharedLightData::DurezInputLightFalloffTable*& slot,
                             SharedLightData::DurezInputLightFalloffTable* table);

// New records are made under `label`, 16-byte aligned.
SharedLightData* NewSharedLightData(MemLabelId label);

// Runs the light's buffers of one light event whose pass mask shares a bit with passMask, in list
// order, against the global keywords and properties (the shadow passes call it at their events).
void SharedLightDataRunCommandBuffers(const SharedLightData& light, int event, uint32_t passMask);
// The record a writer may change: `record` itself when nobody else holds it, else a private copy
// made under `label`, the writer's reference to the old record given back.
SharedLightData* SharedLightDataMakeUnique(SharedLightData* record, MemLabelId label);

// The texture a cookie instance ID names, or null (no object, or not a texture).
Texture* ResolveLightCookie(int32_t instanceID);

LightBakeOutput GetLightBakeOutput(const SharedLightData& light);
LightBakeKind GetLightBakeKind(const SharedLightData& light);
// Point lights need a range of at least 1e-8, spot lights a range and angle of at least 0.001.
bool LightHasNonZeroExtent(const SharedLightData& light);
// 1 / (1 + 25 d / r²) per lane, without the fade to the range.
void LightAttenuation4(const float squaredDistances[4], const float squaredRanges[4], float out[4]);
