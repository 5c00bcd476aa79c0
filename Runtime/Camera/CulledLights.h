#pragma once
// Culled lights: what a camera's cull keeps of the lights for the render loops and the forward light
// setup. The lights that can affect the camera are gathered (the component layer hands them over:
// directional lights, and local spot and point lights with bounding spheres); the main directional
// light is chosen and every directional light gets a record; the local lights are tested against the
// camera's frustum in jobs (visible, fading just outside, or culled) with their screen rectangles; then
// every surviving local light gets a record in a fixed order: visible spots, visible points (each
// followed by what the extra-light callbacks add), then the fading spots and points.
//
// Every record holds a counted reference to the light's record as it was when culled.
//
// Threads: gathering and record building on the main thread; the cull jobs read the gathered arrays
// and write only their own batch's part.

#include <cstdint>

#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kMaxLightCullingPlanes = 10;
inline constexpr size_t kLightCullingMinBatch = 16;

struct CulledLight
{
    RetainedPtr<SharedLightData> lightData;
    LightBakingOutput bakingOutput;
    int32_t shadowIndex = -1;
    bool needsShadows = false;
    bool visible = false;
    LightBakeKind bakeKind = LightBakeKind::kRealtime;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    Vector3f boundsCenter;
    Vector3f boundsExtents;
    Rectf screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    TextureBindingInfo cookieTexture;
    int32_t renderMode = 0;
    int32_t type = 0;
    Vector4f boundingSphere;
    Vector4f positionAndRange;
    float luminance = 0.0f;
    bool offScreen = false;
    float fadeWeight = 1.0f;
};

struct CulledLights
{
    dynamic_array<CulledLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    int32_t directionalCount = 0;
    int32_t visibleSpotCount = 0;
    int32_t visiblePointCount = 0;
    int32_t offScreenSpotCount = 0;
    int32_t offScreenPointCount = 0;
    bool anyDirectionalHasShadows = false;
    bool directionalShadowMask = false;
    bool localShadowMask = false;
};

// What light culling reads of the camera.
struct LightCullingInput
{
    Plane planes[kMaxLightCullingPlanes];
    int32_t planeCount = 0;
    Matrix4x4f viewProjection[2] = {};
    bool stereo = false;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint64_t sceneCullingMask = 0x8000000000000000ull;
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    bool cullShadowCasters = false;
    Vector4f shadowCullSphere; // centre and radius
    // The camera's forward axis through its position (depth = dot(axis, p) + offset).
    Vector3f viewAxis{0.0f, 0.0f, 1.0f};
    float viewAxisOffset = 0.0f;
    float lightDepthLimit = 1000.0f;
    bool shadowsEnabled = false;
};

// The gathered lights: directional records, and local records with spheres and full-strength-shadows
// flags; every record retained until Clear or destruction.
struct GatheredLights
{
    GatheredLights() = default;
    GatheredLights(const GatheredLights&) = delete;
    GatheredLights& operator=(const GatheredLights&) = delete;
    ~GatheredLights() { Clear(); }
    void Clear();
    // Retains the record.
    void AddDirectional(SharedLightData* light);
    void AddLocal(SharedLightData* light, const Vector4f& sphere);

    dynamic_array<SharedLightData*> directional{kMemTempJobAlloc};
    dynamic_array<SharedLightData*> local{kMemTempJobAlloc};
    dynamic_array<Vector4f> spheres{kMemTempJobAlloc};
    dynamic_array<uint8_t> fullStrengthShadows{kMemTempJobAlloc};
};

// The local cull's output.
struct LocalLightCullOutput
{
    dynamic_array<uint32_t> eyeMasks{kMemTempJobAlloc};
    dynamic_array<Rectf> screenRects{kMemTempJobAlloc}; // two a light
    dynamic_array<uint32_t> visible{kMemTempJobAlloc};
    dynamic_array<uint32_t> fading{kMemTempJobAlloc};
    dynamic_array<float> fadeWeights{kMemTempJobAlloc};
};

// A record the camera may light with: not baked, on one of the layers, bright enough, with an extent.
bool IsLightValidToRender(const SharedLightData& light, uint32_t layerMask);
// (0.3 r + 0.59 g + 0.11 b) × intensity.
float LightLuminance(const SharedLightData& light);
// The brightest light by luminance (× 16 with shadows), render mode 2 excluded, the first on ties;
// -1 for none.
int32_t FindMainLight(SharedLightData* const* lights, size_t count);
// Where a light's volume lands on the screen for one eye (normalised viewport units); false when
// nothing of it remains after clipping.
bool ComputeLightScreenRect(const SharedLightData& light, const Matrix4x4f& viewProjection, Rectf& rect);

// Empties the records (their references released) and resets the counts and flags; the list keeps
// its storage.
void ClearCulledLights(CulledLights& lights);
// The directional records (the main light first) into the result, which they clear.
void BuildDirectionalLightRecords(const GatheredLights& gathered, CulledLights& result);
// Tests the local lights in batches of at least kLightCullingMinBatch on the job queue; the fence
// completes once the batches' lists are joined in batch order. Nothing is scheduled without local
// lights. The gathered arrays and the input must outlive the fence.
void ScheduleLocalLightCulling(JobFence& fence, const GatheredLights& gathered,
                               const LightCullingInput& input, LocalLightCullOutput& output);
// The same on the calling thread.
void CullLocalLights(const GatheredLights& gathered, const LightCullingInput& input,
                     LocalLightCullOutput& output);
// The local records after the directional ones, in their order, with the counts. extraSpots and
// extraPoints are records the extra-light callbacks made for each type (appended after the visible
// lights of that type).
void BuildLocalLightRecords(const GatheredLights& gathered, const LightCullingInput& input,
                            const LocalLightCullOutput& output, CulledLights& result,
                            const dynamic_array<CulledLight>* extraSpots = nullptr,
                            const dynamic_array<CulledLight>* extraPoints = nullptr);

// A local light outside the gathered lists (the extra-light sources): tested against the camera's
// planes as a gathered one is (its sphere: position and range, or area range, widened by the spot
// secant for spots) and its screen rectangles computed. When it is visible with a rectangle, `record`
// is filled as a visible local record (fade weight 1), retaining the light, and true returned.
bool CullExtraLight(SharedLightData& light, const LightCullingInput& input, CulledLight& record);

// ---- the culling extension ----

// What the culling extension sees of one batch of the local cull, after the batch's lights were
// tested: the gathered lights and the camera's values (read only), the batch's range of light indices,
// the batch's own visible and fading lists (indices into the gathered lights, with the fading weights)
// and the output's per-light eye masks and screen rectangles, of which the batch's range is its own.
struct LightCullBatch
{
    const GatheredLights* gathered = nullptr;
    const LightCullingInput* input = nullptr;
    LocalLightCullOutput* output = nullptr;
    unsigned batch = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    dynamic_array<uint32_t>* visible = nullptr;
    dynamic_array<uint32_t>* fading = nullptr;
    dynamic_array<float>* fadeWeights = nullptr;
};

// A culling extension: code outside the engine's own culling that looks at (and may refine) each batch
// of the local light cull. CullLightBatch runs on the job workers, one call per batch and possibly
// several batches at once: it may change only its batch's lists and the output's entries of its range.
class CullingExtension
{
public:
    virtual ~CullingExtension() = default;
    virtual void CullLightBatch(const LightCullBatch& batch) = 0;
};

// The installed extension (none by default). Install and remove it on the main thread while no light
// cull is in flight: a cull takes the extension once, when it starts, and calls that one throughout.
void SetCullingExtension(CullingExtension* extension);
CullingExtension* GetCullingExtension();

// How the component layer hands the lights of a camera to the cull: fills `gathered` from the
// listed lights. Without a gatherer there are no lights.
using LightGatherFunction = void (*)(const LightCullingInput& input, GatheredLights& gathered);
void SetLightGatherFunction(LightGatherFunction function);
LightGatherFunction GetLightGatherFunction();
