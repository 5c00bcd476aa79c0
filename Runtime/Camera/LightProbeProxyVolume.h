#pragma once
// Light probe proxy volumes: a box sampled on a grid of light-probe points whose SH vectors and
// occlusion go into 3D textures, so a large renderer is lit by probes that vary over its surface. The
// manager keeps the registered volumes, refreshes each volume's grid and textures once per frame
// (before cameras render) and collects the per-volume render records renderers bind.
//
// A volume's component (not part of this system) owns its LightProbeProxyVolume record and answers
// the scene questions through LightProbeProxyVolumeScene; the manager only holds pointers, so a
// component removes its volume before it goes. The textures a refresh makes belong to the volume:
// LightProbeProxyVolumeReleaseTextures destroys them.
//
// Threads: main thread; the grid is filled by jobs the update waits for.

#include <cstdint>

#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture3D;

enum class LightProbeProxyVolumeBoundingBoxMode : int32_t
{
    kAutomaticLocal = 0,
    kAutomaticWorld = 1,
    kCustom = 2,
};

enum class LightProbeProxyVolumeResolutionMode : int32_t
{
    kAutomatic = 0,
    kCustom = 1,
};

// Stored values other than 0 and 1 mean "on request only".
enum class LightProbeProxyVolumeRefreshMode : int32_t
{
    kAutomatic = 0,
    kEveryFrame = 1,
    kViaScripting = 2,
};

// Where the grid's samples sit: on the cell corners, spanning the box (0), or at the cell centres (1).
enum class LightProbeProxyVolumeProbePositionMode : int32_t
{
    kCellCorner = 0,
    kCellCenter = 1,
};

inline constexpr int32_t kLightProbeProxyVolumeMaxResolution = 32;
inline constexpr float kLightProbeProxyVolumeMinDensity = 0.01f;
inline constexpr float kLightProbeProxyVolumeMaxDensity = 1.0f;
inline constexpr uint32_t kLightProbeProxyVolumeTextureHideFlags = 61;
inline constexpr const char* kLightProbeProxyVolumeCombinedTextureName = "LPPV_CombinedSHCoefficients";
inline constexpr const char* kLightProbeProxyVolumeRealtimeTextureName = "LPPV_RealtimeSHCoefficients";

// What a volume reads of its scene (its game object's transform and the renderers under it).
class LightProbeProxyVolumeScene
{
public:
    virtual ~LightProbeProxyVolumeScene() = default;
    virtual Matrix4x4f GetLocalToWorld() const = 0;
    virtual Vector3f GetLossyScale() const = 0;
    // The union of the world bounds of the active renderers in the hierarchy (active children
    // recursively); false when there is none.
    virtual bool GetRenderersWorldBounds(MinMaxAABB& out) const = 0;
    // The union of those renderers' bounds in the volume's local space; false when there is none.
    virtual bool GetRenderersLocalBounds(MinMaxAABB& out) const = 0;
    // The probe context of the first active renderer (depth first) whose probe usage is the proxy
    // volume; null when there is none.
    virtual const LightProbeEvaluationContext* FindProbeContext() const = 0;
};

struct LightProbeProxyVolume
{
    LightProbeProxyVolumeScene* scene = nullptr;
    LightProbeProxyVolumeBoundingBoxMode boundingBoxMode =
        LightProbeProxyVolumeBoundingBoxMode::kAutomaticLocal;
    LightProbeProxyVolumeResolutionMode resolutionMode = LightProbeProxyVolumeResolutionMode::kAutomatic;
    int32_t refreshMode = int32_t(LightProbeProxyVolumeRefreshMode::kAutomatic);
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 1.0f;
    // Unset (infinite) until the first update in custom mode takes the renderers' local bounds.
    Vector3f customSize{__builtin_inff(), __builtin_inff(), __builtin_inff()};
    Vector3f customOrigin;
    LightProbeProxyVolumeProbePositionMode probePositionMode =
        LightProbeProxyVolumeProbePositionMode::kCellCorner;
    int32_t qualityMode = 0;

    // Kept by the update.
    AABB bounds;
    AABB worldBounds;
    int32_t resolution[3] = {1, 1, 1};
    int32_t index = -1;
    // Double-buffered textures: [pair][0 combined, 1 realtime], the current pair's index.
    Texture3D* textures[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int32_t currentPair = 0;
    bool dirty = true;
};

// What a renderer binds for a volume: the texture IDs (the realtime one is the default 3D texture
// when the volume has none), the box in volume space (its lowest corner and size), the
// world-to-volume matrix (identity for a world-space box) and the two mode flags.
struct LightProbeProxyVolumeRenderData
{
    TextureID combinedTexture = kNoTextureID;
    TextureID realtimeTexture = kNoTextureID;
    int32_t combinedInstanceID = 0;
    Vector3f boxOrigin;
    Vector3f boxSize;
    Matrix4x4f worldToVolume;
    int32_t qualityMode = 0;
    bool localSpace = false;
    bool cellCenterProbes = false;
};

// The frame's conditions the update depends on.
struct LightProbeProxyVolumeFrame
{
    bool playing = true;
    bool realtimeGI = false;
    bool supported = false;
};

// Per-axis sample count for an automatic resolution: round(size x clamped density) to the nearer of
// the two powers of two around it (ties go up), in 1..32.
int32_t LightProbeProxyVolumeAutomaticResolution(float size, float density);

// The volume's box, resolution, refresh and render record for one frame (see the manager's Update).
void LightProbeProxyVolumeUpdate(LightProbeProxyVolume& volume, const LightProbeProxyVolumeFrame& frame,
                                 LightProbeProxyVolumeRenderData& out);
// The volume matrix: local to world followed by the custom origin (custom box), local to world
// (automatic local box) or identity (world box).
Matrix4x4f LightProbeProxyVolumeMatrix(const LightProbeProxyVolume& volume);
// The grid's sample positions in world space, x fastest, then y, then z.
void LightProbeProxyVolumeGridPositions(const LightProbeProxyVolume& volume, dynamic_array<Vector3f>& out);
// Evaluates the probes at the grid (in batches of 64 as jobs, waited for) into texel arrays of
// 4 x resolution x texels laid out as the textures are (four texels per point along x).
void LightProbeProxyVolumeFillGrid(const LightProbeProxyVolume& volume,
                                   const LightProbeEvaluationContext& context, Vector4f* combined,
                                   Vector4f* realtime, bool alphaFirst);
void LightProbeProxyVolumeReleaseTextures(LightProbeProxyVolume& volume);

class LightProbeProxyVolumeManager
{
public:
    // Create publishes the manager and registers the light-probes-changed callback; Destroy undoes
    // both. Get answers the manager or null.
    static void Create();
    static void Destroy();
    static LightProbeProxyVolumeManager* Get();

    // Proxy volumes need a device of one of the renderer kinds that sample them, 3D textures and a
    // 128-bit float format (alpha first, or failing that RGBA).
    static bool ComputeSupported();
    bool IsSupported() const { return m_Supported; }

    void AddVolume(LightProbeProxyVolume* volume);
    void RemoveVolume(LightProbeProxyVolume* volume);
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }

    // Every volume refreshing automatically, or every volume when the player is not running.
    void MarkAllDirty(bool playing);
    // Once per frame: the records are rebuilt in list order, each volume updated first (no volumes, no
    // records).
    void Update(bool playing, bool realtimeGI);
    void Update();

private:
    static void OnLightProbesChanged();

    dynamic_array<LightProbeProxyVolume*> m_Volumes{kMemDynamicArray};
    dynamic_array<LightProbeProxyVolumeRenderData> m_RenderData{kMemRenderer};
    bool m_Supported = false;
};
