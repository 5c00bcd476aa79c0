// Feeds arbitrary bytes to the stored forms of the render components: the first byte picks the
// component (bit 7: the camera when clear, the least renderer when set) and the reader (bits 0 and 1,
// FuzzObjectRead.h: the streamed read, or the type-checked read in either byte order); the rest is the
// stored object, read into a fresh component. What was read is then made sound by the consistency
// check and used: a camera gives its projection, view, clip, culling and skybox matrices, pixel rect,
// frustum sizes and shader near and far; a renderer answers its materials and bounds. The camera's
// promises are checked: a field of view within 1e-5..179 and a far plane beyond the near one, both
// finite. Any crash, sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// RENDER_COMPONENTS_SEED_DIR=DIR writes the seed corpus into DIR and exits: cameras of each
// projection mode and renderers written by the components' own writers, and, with
// RENDER_COMPONENTS_SEED_DATA naming a data folder the data builder wrote, every camera of its level0
// (Fuzz/make-render-components-seeds.sh), each in both read modes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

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
TypeTree* g_LightTree = nullptr;

Camera* NewCamera()
{
    auto* camera = static_cast<Camera*>(ProduceObjectFromType(nullptr, Camera::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
    if (camera != nullptr)
        camera->Reset();
    return camera;
}

Light* NewLight()
{
    auto* light = static_cast<Light*>(ProduceObjectFromType(nullptr, Light::GetClassRuntimeType(), 0,
                                                            kMemBaseObject, kCreateObjectDefault));
    if (light != nullptr)
        light->Reset();
    return light;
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

bool ReadBytes(FILE* file, size_t start, size_t size, std::vector<uint8_t>& out)
{
    out.resize(size);
    return std::fseek(file, static_cast<long>(start), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, size, file) == size;
}

// Every object of the builder's level0 stored with the camera's current tree, as seeds from `index`.
void WriteBuilderSeeds(const char* folder, const char* dataFolder, int index)
{
    const std::string path = std::string(dataFolder) + "/level0";
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ResourceImageGroup images;
    if (SerializedFileInitializeRead(*reader, path.c_str(), images, 4096, 0) != kSerializedFileOK)
    {
        std::fprintf(stderr, "fuzz_render_components: '%s' could not be read\n", path.c_str());
        std::exit(1);
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        std::exit(1);
    int written = 0;
    for (const ObjectTableEntry& entry : reader->GetObjects())
    {
        const StoredTypeEntry& type = reader->GetStoredTypes()[entry.typeIndex];
        if (type.tree == nullptr || !CompareTypeTrees(TypeTreeRoot(*type.tree), TypeTreeRoot(*g_CameraTree)))
            continue;
        std::vector<uint8_t> bytes;
        if (!ReadBytes(file, entry.start, entry.byteSize, bytes))
            std::exit(1);
        FuzzWriteSeed(folder, index++, 0, bytes.data(), bytes.size());
        FuzzWriteSeed(folder, index++, 1, bytes.data(), bytes.size());
        ++written;
    }
    std::fclose(file);
    SerializedFileRelease(reader);
    if (written == 0)
    {
        std::fprintf(stderr, "fuzz_render_components: no camera in '%s'\n", path.c_str());
        std::exit(1);
    }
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
    for (LightType type : {LightType::kSpot, LightType::kDirectional, LightType::kPoint, LightType::kArea})
    {
        Light* light = NewLight();
        light->SetType(type);
        light->SetSpotAngle(45.0f);
        light->SetIntensity(1.5f);
        light->SetShadows(2);
        write(*light, 0x40);
        DeleteObjectInternal(light);
    }
    if (const char* dataFolder = std::getenv("RENDER_COMPONENTS_SEED_DATA"))
        WriteBuilderSeeds(folder, dataFolder, index);
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    g_CameraTree = FuzzTypeTreeOf(NewCamera());
    g_RendererTree = FuzzTypeTreeOf(NewRenderer());
    g_LightTree = FuzzTypeTreeOf(NewLight());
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

void UseLight(Light& light)
{
    light.CheckConsistency();
    const SharedLightData& d = light.GetLightData();
    FuzzRequire(d.m_Type >= 0 && d.m_Type <= 3);
    FuzzRequire(!(d.m_SpotAngle < 1.0f) && !(d.m_SpotAngle > 179.0f));
    FuzzRequire(!(d.m_Shadows.m_Strength < 0.0f) && !(d.m_Shadows.m_Strength > 1.0f));
    light.RecomputeColor();
    volatile float sink = light.GetRange() + d.m_GpuLight.range + d.m_FinalColor.r;
    sink = sink + (LightHasNonZeroExtent(d) ? 1.0f : 0.0f) + float(GetLightBakeKind(d));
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
    if ((data[0] & 0xC0) == 0x40)
        FuzzReadUseDelete(data, size, *g_LightTree, NewLight, UseLight);
    else if ((data[0] & 0x80) == 0)
        FuzzReadUseDelete(data, size, *g_CameraTree, NewCamera, UseCamera);
    else
        FuzzReadUseDelete(data, size, *g_RendererTree, NewRenderer, UseRenderer);
    return 0;
}
