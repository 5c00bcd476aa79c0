// Feeds arbitrary bytes to the stored forms of the render components: the first byte picks the
// component (bit 7: the camera when clear, the least renderer when set) and the reader (bits 0 and 1,
// FuzzObjectRead.h: the streamed read, or the type-checked read in either byte order); the rest is the
// stored object, read into a fresh component. What was read is then made sound by the consistency
// check and used: a camera gives its projection, view, clip, culling and skybox matrices, pixel rect,
// frustum sizes and shader near and far; a renderer answers its materials and bounds. The camera's
// promises are checked: a field of view within 1e-5..179 and a far plane beyond the near one, both
// finite. Any crash, sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// RENDER_COMPONENTS_SEED_DIR=DIR writes the seed corpus (cameras of each projection mode and
// renderers, written by the components' own writers, in both read modes) into DIR and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"

namespace
{
// The least renderer: a box, with nothing of its own beyond the renderer's stored form.
class FuzzBoxRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(FuzzBoxRenderer, Renderer)
public:
    FuzzBoxRenderer(MemLabelId label, ObjectCreationMode mode)
        : Renderer(label, mode, RendererType::kMeshRenderer)
    {
    }
    AABB GetLocalBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)); }
};
} // namespace

IMPLEMENT_OBJECT_CLASS(FuzzBoxRenderer, 9402, "", kObjectClassNone)

namespace
{
bool RegisterFuzzBoxRenderer()
{
    return FuzzBoxRenderer::RegisterClass("Core");
}
} // namespace

REGISTER_ENGINE_CLASS("FuzzBoxRenderer", kEngineClassOrderBehaviours + 22, &RegisterFuzzBoxRenderer);

namespace
{
TypeTree* g_CameraTree = nullptr;
TypeTree* g_RendererTree = nullptr;

Camera* NewCamera()
{
    auto* camera = static_cast<Camera*>(ProduceObjectFromType(nullptr, Camera::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
    if (camera != nullptr)
        camera->Reset();
    return camera;
}

FuzzBoxRenderer* NewRenderer()
{
    return static_cast<FuzzBoxRenderer*>(ProduceObjectFromType(
        nullptr, FuzzBoxRenderer::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<uint8_t> Stored(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    auto write = [&](Object& object, uint8_t kind)
    {
        const std::vector<uint8_t> bytes = Stored(object);
        FuzzWriteSeed(folder, index++, kind, bytes.data(), bytes.size());
        FuzzWriteSeed(folder, index++, uint8_t(kind | 1), bytes.data(), bytes.size());
    };
    struct Seed
    {
        CameraProjectionMode mode;
        bool orthographic;
        float nearDistance, farDistance, fov;
        Rectf viewport;
    };
    const Seed seeds[] = {
        {CameraProjectionMode::kImplicit, false, 0.3f, 1000.0f, 60.0f, {0, 0, 1, 1}},
        {CameraProjectionMode::kImplicit, true, -5.0f, 5.0f, 60.0f, {0.5f, 0, 0.5f, 1}},
        {CameraProjectionMode::kPhysical, false, 0.1f, 50.0f, 30.0f, {0.9f, 0.1f, 0.5f, 0.5f}},
        {CameraProjectionMode::kCustom, false, 1.0f, 2.0f, 179.0f, {0, 0, 0, 0}},
    };
    for (const Seed& seed : seeds)
    {
        Camera* camera = NewCamera();
        camera->SetProjectionModeForData(seed.mode);
        camera->SetOrthographicForData(seed.orthographic);
        camera->SetNear(seed.nearDistance);
        camera->SetFar(seed.farDistance);
        camera->SetFovForData(seed.fov);
        camera->SetLensShift(Vector2f(0.1f, -0.2f));
        CameraSetRect(*camera, seed.viewport);
        camera->SetCullingMask(0x0F0F0F0Fu);
        write(*camera, 0);
        DeleteObjectInternal(camera);
    }
    for (int materials : {0, 1, 3})
    {
        FuzzBoxRenderer* renderer = NewRenderer();
        renderer->SetMaterialCount(materials);
        renderer->SetSortingOrder(int16_t(materials * 7 - 3));
        write(*renderer, 0x80);
        DeleteObjectInternal(renderer);
    }
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    g_CameraTree = FuzzTypeTreeOf(NewCamera());
    g_RendererTree = FuzzTypeTreeOf(NewRenderer());
    FuzzWriteSeedsIfAsked("RENDER_COMPONENTS_SEED_DIR", WriteSeeds);
}

bool Finite(float value)
{
    return std::isfinite(value);
}

void UseCamera(Camera& camera)
{
    camera.CheckConsistency();
    FuzzRequire(camera.GetFov() >= kCameraMinFieldOfView && camera.GetFov() <= kCameraMaxFieldOfView);
    FuzzRequire(Finite(camera.GetNear()) && Finite(camera.GetFar()) && camera.GetFar() > camera.GetNear());
    volatile float sink = 0.0f;
    sink = sink + CameraGetProjectionMatrix(camera)[0];
    sink = sink + camera.GetWorldToClipMatrix()[5];
    sink = sink + camera.GetCullingMatrix()[10];
    sink = sink + camera.GetSkyboxProjectionMatrix(camera.GetNear())[14];
    sink = sink + CameraGetPixelRect(camera, false, false).width;
    sink = sink + camera.GetFrustumSize(10.0f).x;
    sink = sink + camera.GetFarPlaneWorldSpaceWidth();
    sink = sink + camera.GetProjectionNear() + camera.GetProjectionFar();
    sink = sink + camera.GetPhysicalLensOffset().x;
    sink = sink + (camera.IsValidToRender() ? 1.0f : 0.0f);
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetCullingMatrix(), planes);
    ExtractProjectionPlanesRobustFar(camera.GetCullingMatrix(), planes);
    (void)sink;
}

void UseRenderer(FuzzBoxRenderer& renderer)
{
    renderer.CheckConsistency();
    volatile int32_t sink = renderer.GetMaterialCount();
    for (int32_t i = 0; i < renderer.GetMaterialCount() && i < 4; ++i)
        sink = sink + renderer.GetMaterial(i).GetInstanceID();
    (void)sink;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 0x80) == 0)
        FuzzReadUseDelete(data, size, *g_CameraTree, NewCamera, UseCamera);
    else
        FuzzReadUseDelete(data, size, *g_RendererTree, NewRenderer, UseRenderer);
    return 0;
}
