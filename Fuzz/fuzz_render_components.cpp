// Feeds arbitrary bytes to the stored forms of the render components: the first byte picks the
// component (bit 7 set: with bits 3 to 7 at 11100 the skinned mesh renderer, at 11101 the sprite
// renderer, at 11110 the reflection probe, its bit 2 set for the type-checked read of stored
// version 1, at 11111 the flare asset, else with bits 5 and 6 at 01 the mesh filter, at 10 the
// mesh renderer, else the least renderer; else bit 6 set: the render settings; else bit 5 set: the
// light; else the camera) and the reader (bits 0 and 1, FuzzObjectRead.h: the streamed read, or the
// type-checked read in either byte order); for the render settings bits 2 to 5 pick the stored
// version the type-checked read takes (1 to 9, with the older versions' own fields). The rest is the
// stored object, read into a fresh one. What was read is then made sound by the consistency check
// and used: a camera gives
// its projection, view, clip, culling and skybox matrices, pixel rect, frustum sizes and shader near
// and far; a renderer answers its materials and bounds; a mesh filter its mesh; a mesh renderer
// resolves its meshes (none lives here) and answers zero bounds, no static-batch mesh and no node;
// a skinned mesh renderer resolves its mesh (none lives here) and answers no bones per vertex, no
// active blend shape, no bone bounds and no node; the render settings rebuild their ambient
// probe, set up fog and ambient and derive the indirect specular colour. The promises are checked:
// a camera's field of view within 1e-5..179 and a far plane beyond the near one, both finite; the
// render settings' fog density and halo strength within 0..1, a power-of-two reflection resolution
// in 16..2048 and 1 to 5 bounces; a reflection probe's near clip at least 0.01 below its far clip,
// its resolution at least 2 and a probe texture made for it of 16..2048 pixels. Any crash, sanitizer report,
// hang, unbounded allocation or broken promise is a finding.
//
// RENDER_COMPONENTS_SEED_DIR=DIR writes the seed corpus into DIR and exits: cameras of each
// projection mode, renderers, mesh filters and mesh renderers written by the components' own
// writers, and, with
// RENDER_COMPONENTS_SEED_DATA naming a data folder the data builder wrote, every camera of its level0
// (Fuzz/make-render-components-seeds.sh), each in both read modes.
//
// Particle renderers: a first byte of 0x84 to 0x9F (bit 7 set, bits 5 and 6 clear, bits 2 to 4 not
// all clear; 0x80 to 0x83 stay the least renderer's) reads a particle system renderer, the
// type-checked read taking stored version v = bits 2 to 4 (1 to 6; 7 reads as 6), so data of
// versions 1 to 5 comes forward. No mesh lives here: it caches none; its stream list holds at most
// 45 entries, its drawn mask interaction is 0 to 2, its draw functions exist for any stored mode,
// and its layouts (copied and instanced) stay bounded. Its seeds are renderers of each version
// with custom stream lists of 45 entries, one stored with 46 (the 46th consumed) and one with mask
// interaction 7.
//
// Sprite renderers: a first byte whose bits 3 to 7 are 11101 (0xE8 to 0xEF) reads a sprite renderer; it
// resolves no sprite here, so it keeps zero bounds, makes no nine-slice geometry whatever its stored
// draw mode and no node. Its seeds are sprite renderers of each draw mode.
#include <algorithm>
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
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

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
// The render settings' stored form at an older version: the current fields, with "m_AmbientLight"
// up to version 1 and "m_MixedShadowColor" for the shadow colour up to version 7. Its trees and
// seeds are read as render settings.
class FuzzOldRenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(FuzzOldRenderSettings, LevelGameManager)
    DECLARE_OBJECT_TRANSFER(FuzzOldRenderSettings)
public:
    FuzzOldRenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    int16_t version = 9;
    bool fog = true;
    int32_t ints[5] = {1, 3, 1, 128, 2}; // fog mode, ambient mode, reflection mode, resolution, bounces
    float floats[8] = {0.5f, 1, 90, 0.75f, 0.5f, 1, 3, 0.5f};
    StoredColorRGBAf colors[6] = {{0.5f, 0.5f, 0.5f, 1},    {0.2f, 0.3f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 1},
                                  {0.05f, 0.05f, 0.05f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0, 0, 0, 1}};
    StoredSphericalHarmonicsL2 probe;
    PPtr<Material> material;
    PPtr<Texture2D> texture;
    PPtr<Cubemap> cubemap;
    PPtr<LightClassKey> sun;
    bool radiance = true;
};
} // namespace

IMPLEMENT_OBJECT_CLASS(FuzzOldRenderSettings, 9403, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(FuzzOldRenderSettings)

template <class TransferFunction>
void FuzzOldRenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(version);
    transfer.Transfer(fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(colors[0], "m_FogColor");
    transfer.Transfer(ints[0], "m_FogMode");
    transfer.Transfer(floats[0], "m_FogDensity");
    transfer.Transfer(floats[1], "m_LinearFogStart");
    transfer.Transfer(floats[2], "m_LinearFogEnd");
    if (version <= 1)
        transfer.Transfer(colors[1], "m_AmbientLight");
    transfer.Transfer(colors[1], "m_AmbientSkyColor");
    transfer.Transfer(colors[2], "m_AmbientEquatorColor");
    transfer.Transfer(colors[3], "m_AmbientGroundColor");
    transfer.Transfer(floats[3], "m_AmbientIntensity");
    transfer.Transfer(ints[1], "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(colors[4], version <= 7 ? "m_MixedShadowColor" : "m_SubtractiveShadowColor");
    transfer.Transfer(material, "m_SkyboxMaterial");
    transfer.Transfer(floats[4], "m_HaloStrength");
    transfer.Transfer(floats[5], "m_FlareStrength");
    transfer.Transfer(floats[6], "m_FlareFadeSpeed");
    transfer.Transfer(texture, "m_HaloTexture");
    transfer.Transfer(texture, "m_SpotCookie");
    transfer.Transfer(ints[2], "m_DefaultReflectionMode");
    transfer.Transfer(ints[3], "m_DefaultReflectionResolution");
    transfer.Transfer(ints[4], "m_ReflectionBounces");
    transfer.Transfer(floats[7], "m_ReflectionIntensity");
    transfer.Transfer(cubemap, "m_CustomReflection");
    transfer.Transfer(probe, "m_AmbientProbe");
    transfer.Transfer(cubemap, "m_GeneratedSkyboxReflection");
    transfer.Transfer(sun, "m_Sun");
    transfer.Transfer(colors[5], "m_IndirectSpecularColor");
    if (version >= 9)
        transfer.Transfer(radiance, "m_UseRadianceAmbientProbe");
    transfer.Align();
}

namespace
{
bool RegisterFuzzClasses()
{
    return FuzzBoxRenderer::RegisterClass("Core") && FuzzOldRenderSettings::RegisterClass("Core");
}
} // namespace

REGISTER_ENGINE_CLASS("FuzzBoxRenderer", kEngineClassOrderBehaviours + 22, &RegisterFuzzClasses);

namespace
{
TypeTree* g_CameraTree = nullptr;
TypeTree* g_RendererTree = nullptr;
TypeTree* g_LightTree = nullptr;
TypeTree* g_MeshFilterTree = nullptr;
TypeTree* g_MeshRendererTree = nullptr;
TypeTree* g_FlareTree = nullptr;
TypeTree* g_SpriteRendererTree = nullptr;
TypeTree* g_SkinnedMeshRendererTree = nullptr;
// The particle renderer's tree at stored versions 1 to 6 (current).
constexpr int kParticleRendererVersionCount = kParticleSystemRendererVersion;
TypeTree* g_ParticleRendererTrees[kParticleRendererVersionCount] = {};
// The reflection probe's tree at stored versions 2 (current) and 1.
TypeTree* g_ReflectionProbeTrees[2] = {};
constexpr int kRenderSettingsVersionCount = 9;
// The render settings' tree at stored versions 1 to 9.
TypeTree* g_RenderSettingsTrees[kRenderSettingsVersionCount] = {};

FuzzOldRenderSettings* NewOldRenderSettings(int16_t version)
{
    auto* old = static_cast<FuzzOldRenderSettings*>(ProduceObjectFromType(
        nullptr, FuzzOldRenderSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (old == nullptr)
        std::abort();
    old->version = version;
    for (size_t i = 0; i < kSHChannelCount * kSHCoefficientCount; ++i)
        old->probe.sh[i / kSHCoefficientCount][i % kSHCoefficientCount] = 0.01f * float(i);
    return old;
}

RenderSettings* NewRenderSettings()
{
    auto* settings = static_cast<RenderSettings*>(ProduceObjectFromType(
        nullptr, RenderSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (settings != nullptr)
        settings->Reset();
    return settings;
}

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

MeshFilter* NewMeshFilter()
{
    return static_cast<MeshFilter*>(ProduceObjectFromType(nullptr, MeshFilter::GetClassRuntimeType(), 0,
                                                          kMemBaseObject, kCreateObjectDefault));
}

MeshRenderer* NewMeshRenderer()
{
    return static_cast<MeshRenderer*>(ProduceObjectFromType(nullptr, MeshRenderer::GetClassRuntimeType(), 0,
                                                            kMemBaseObject, kCreateObjectDefault));
}

Flare* NewFlare()
{
    return static_cast<Flare*>(ProduceObjectFromType(nullptr, Flare::GetClassRuntimeType(), 0, kMemBaseObject,
                                                     kCreateObjectDefault));
}

SpriteRenderer* NewSpriteRenderer()
{
    return static_cast<SpriteRenderer*>(ProduceObjectFromType(nullptr, SpriteRenderer::GetClassRuntimeType(),
                                                              0, kMemBaseObject, kCreateObjectDefault));
}

SkinnedMeshRenderer* NewSkinnedMeshRenderer()
{
    return static_cast<SkinnedMeshRenderer*>(ProduceObjectFromType(
        nullptr, SkinnedMeshRenderer::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

ReflectionProbe* NewReflectionProbe()
{
    auto* probe = static_cast<ReflectionProbe*>(ProduceObjectFromType(
        nullptr, ReflectionProbe::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (probe != nullptr)
        probe->Reset();
    return probe;
}

FuzzBoxRenderer* NewRenderer()
{
    return static_cast<FuzzBoxRenderer*>(ProduceObjectFromType(
        nullptr, FuzzBoxRenderer::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

ParticleSystemRenderer* NewParticleRenderer()
{
    return static_cast<ParticleSystemRenderer*>(ProduceObjectFromType(
        nullptr, ParticleSystemRenderer::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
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
        write(*light, 0x20);
        DeleteObjectInternal(light);
    }
    // Render settings of every stored version (the type-checked read of its version's tree) and the
    // current form in the streamed read.
    for (int16_t version = 1; version <= kRenderSettingsVersionCount; ++version)
    {
        FuzzOldRenderSettings* old = NewOldRenderSettings(version);
        const std::vector<uint8_t> bytes = Stored(*old);
        FuzzWriteSeed(folder, index++, uint8_t(0x40 | ((version - 1) << 2) | 1), bytes.data(), bytes.size());
        if (version == kRenderSettingsVersionCount)
            FuzzWriteSeed(folder, index++, 0x40, bytes.data(), bytes.size());
        DeleteObjectInternal(old);
    }
    // Mesh filters and mesh renderers.
    for (int32_t meshID : {0, 2})
    {
        MeshFilter* filter = NewMeshFilter();
        filter->SetSharedMesh(PPtr<Mesh>::FromInstanceID(meshID));
        write(*filter, 0xA0);
        DeleteObjectInternal(filter);
    }
    for (int materials : {0, 2})
    {
        MeshRenderer* renderer = NewMeshRenderer();
        renderer->SetMaterialCount(materials);
        renderer->SetAdditionalVertexStreams(PPtr<Mesh>::FromInstanceID(materials));
        renderer->m_RendererData.staticBatchFirstSubMesh = uint16_t(materials);
        renderer->m_RendererData.staticBatchSubMeshCount = uint16_t(materials / 2);
        write(*renderer, 0xC0);
        DeleteObjectInternal(renderer);
    }
    // Flares: the reset one and one of three elements over a grid layout.
    for (int32_t layout : {0, 3})
    {
        Flare* flare = NewFlare();
        flare->SetTextureLayout(layout);
        if (layout != 0)
        {
            FlareElement element;
            element.m_ImageIndex = 3;
            element.m_Position = 2.0f;
            element.m_Rotate = true;
            element.m_UseLightColor = false;
            flare->GetElements().push_back(element);
            element.m_Zoom = false;
            element.m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
            flare->GetElements().push_back(element);
            flare->SetUseFog(false);
        }
        write(*flare, 0xF8);
        DeleteObjectInternal(flare);
    }
    // Particle renderers: each stored version read type-checked, the current one streamed too; a
    // mesh renderer with a custom list of 45 streams, the same stored with a 46th entry, and a
    // stored mask interaction of 7.
    for (int16_t version = 1; version <= kParticleRendererVersionCount; ++version)
    {
        ParticleSystemRenderer* renderer = NewParticleRenderer();
        renderer->SetRenderMode(ParticleRenderMode(version % 6));
        renderer->SetRenderAlignment(version % 5);
        renderer->SetMaskInteraction(version % 3);
        renderer->SetPivot(Vector3f(0.5f, -1.0f, 2.0f));
        std::vector<uint8_t> bytes = Stored(*renderer);
        FuzzWriteSeed(folder, index++, uint8_t(0x80 | (version << 2) | 1), bytes.data(), bytes.size());
        if (version == kParticleRendererVersionCount)
            FuzzWriteSeed(folder, index++, 0x98, bytes.data(), bytes.size());
        DeleteObjectInternal(renderer);
    }
    {
        ParticleSystemRenderer* renderer = NewParticleRenderer();
        renderer->SetRenderMode(ParticleRenderMode::kMesh);
        renderer->SetUseCustomVertexStreams(true);
        uint8_t streams[kParticleVertexStreamCapacity - 1];
        for (size_t i = 0; i < sizeof(streams); ++i)
            streams[i] = uint8_t(i);
        renderer->SetVertexStreams(streams, int(sizeof(streams)));
        renderer->SetMaskInteraction(1);
        std::vector<uint8_t> bytes = Stored(*renderer);
        FuzzWriteSeed(folder, index++, 0x98, bytes.data(), bytes.size());
        FuzzWriteSeed(folder, index++, 0x99, bytes.data(), bytes.size());
        // The list's count (45) before its entries: stored as 46, the padding byte after the 45th
        // becomes a 46th entry; then the last field, the mask interaction, as 7.
        for (size_t at = 0; at + 4 + sizeof(streams) < bytes.size(); ++at)
        {
            uint32_t count = 0;
            std::memcpy(&count, bytes.data() + at, 4);
            if (count != sizeof(streams) || std::memcmp(bytes.data() + at + 4, streams, sizeof(streams)) != 0)
                continue;
            const uint32_t longer = sizeof(streams) + 1;
            std::memcpy(bytes.data() + at, &longer, 4);
            bytes[at + 4 + sizeof(streams)] = 40;
            FuzzWriteSeed(folder, index++, 0x99, bytes.data(), bytes.size());
            break;
        }
        const int32_t mask = 7;
        std::memcpy(bytes.data() + bytes.size() - 4, &mask, 4);
        FuzzWriteSeed(folder, index++, 0x99, bytes.data(), bytes.size());
        FuzzWriteSeed(folder, index++, 0x98, bytes.data(), bytes.size());
        DeleteObjectInternal(renderer);
    }
    // Sprite renderers of each draw mode, flipped, masked and sized.
    for (int32_t mode : {0, 1, 2})
    {
        SpriteRenderer* renderer = NewSpriteRenderer();
        renderer->Reset();
        renderer->SetDrawMode(mode);
        renderer->SetSprite(PPtr<Sprite>::FromInstanceID(mode));
        renderer->SetSize(Vector2f(float(mode) + 0.5f, 2.0f));
        renderer->SetFlipX(mode == 1);
        renderer->SetMaskInteraction(mode);
        renderer->SetSpriteTileMode(mode == 2 ? 1 : 0);
        write(*renderer, 0xE8);
        DeleteObjectInternal(renderer);
    }
    // Skinned mesh renderers: without and with bones, weights, a root bone and a box.
    for (int bones : {0, 3})
    {
        SkinnedMeshRenderer* renderer = NewSkinnedMeshRenderer();
        renderer->SetMaterialCount(bones == 0 ? 1 : 2);
        renderer->SetQuality(bones == 0 ? kSkinQualityAuto : kSkinQualityTwoBones);
        renderer->SetUpdateWhenOffscreen(bones != 0);
        renderer->SetSharedMesh(PPtr<Mesh>::FromInstanceID(bones * 2));
        std::vector<PPtr<Transform>> references;
        for (int b = 0; b < bones; ++b)
            references.push_back(PPtr<Transform>::FromInstanceID(2 * b + 4));
        renderer->SetBones(references.data(), references.size());
        renderer->SetLocalAABB(AABB(Vector3f(0, float(bones), 0), Vector3f(1, 2, 3)));
        write(*renderer, 0xE0);
        DeleteObjectInternal(renderer);
    }
    // Reflection probes of each mode, type and time slicing, at odd resolutions.
    for (int32_t mode : {0, 1, 2})
    {
        ReflectionProbe* probe = NewReflectionProbe();
        probe->m_Mode = mode;
        probe->m_Type = mode == 2 ? 1 : 0;
        probe->m_TimeSlicingMode = mode;
        probe->m_Resolution = mode == 0 ? 8 : (mode == 1 ? 4096 : 128);
        probe->m_BoxSize = Vector3f(-4.0f, 2.0f, 0.0f);
        probe->m_Importance = int16_t(mode - 1);
        write(*probe, 0xF0);
        const std::vector<uint8_t> bytes = Stored(*probe);
        FuzzWriteSeed(folder, index++, 0xF5, bytes.data(), bytes.size());
        DeleteObjectInternal(probe);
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
    g_MeshFilterTree = FuzzTypeTreeOf(NewMeshFilter());
    g_MeshRendererTree = FuzzTypeTreeOf(NewMeshRenderer());
    g_FlareTree = FuzzTypeTreeOf(NewFlare());
    g_SpriteRendererTree = FuzzTypeTreeOf(NewSpriteRenderer());
    g_SkinnedMeshRendererTree = FuzzTypeTreeOf(NewSkinnedMeshRenderer());
    for (int16_t version = 1; version <= kParticleRendererVersionCount; ++version)
    {
        g_ParticleRendererTrees[version - 1] = FuzzTypeTreeOf(NewParticleRenderer());
        g_ParticleRendererTrees[version - 1]->m_Nodes[0].m_Version = version;
    }
    g_ReflectionProbeTrees[0] = FuzzTypeTreeOf(NewReflectionProbe());
    g_ReflectionProbeTrees[1] = FuzzTypeTreeOf(NewReflectionProbe());
    g_ReflectionProbeTrees[1]->m_Nodes[0].m_Version = 1;
    for (int16_t version = 1; version <= kRenderSettingsVersionCount; ++version)
    {
        TypeTree* tree = FuzzTypeTreeOf(NewOldRenderSettings(version));
        TypeTreeSetTypeName(*tree, TypeTreeRoot(*tree), "RenderSettings");
        g_RenderSettingsTrees[version - 1] = tree;
    }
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

bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

void UseRenderSettings(RenderSettings& settings)
{
    settings.CheckConsistency();
    FuzzRequire(settings.GetFogDensity() >= 0.0f && settings.GetFogDensity() <= 1.0f);
    FuzzRequire(settings.GetHaloStrength() >= 0.0f && settings.GetHaloStrength() <= 1.0f);
    const int32_t resolution = settings.GetDefaultReflectionResolution();
    FuzzRequire(IsPowerOfTwo(resolution) && resolution >= kMinReflectionResolution &&
                resolution <= kMaxReflectionResolution);
    FuzzRequire(settings.GetReflectionBounces() >= 1 && settings.GetReflectionBounces() <= 5);
    settings.RebuildAmbientProbe();
    settings.ApplyFogParams();
    settings.ApplyAmbientParams();
    settings.UpdateIndirectSpecularColor();
    volatile float sink = settings.GetFinalAmbientProbe().sh[0][0];
    sink = sink + ExpSquaredFogFactor(settings.GetFogDensity(), settings.GetFogEndDistance());
    sink = sink + (settings.GetSunLight() != nullptr ? 1.0f : 0.0f);
    sink = sink + (settings.GetDefaultReflection() != nullptr ? 1.0f : 0.0f);
    (void)sink;
}

void UseReflectionProbe(ReflectionProbe& probe)
{
    probe.CheckConsistency();
    FuzzRequire(probe.m_NearClip >= 0.01f && Finite(probe.m_NearClip));
    FuzzRequire(probe.m_FarClip > probe.m_NearClip);
    FuzzRequire(probe.m_Resolution >= 2 && probe.m_UpdateFrequency >= 0 && probe.m_Importance >= 0);
    FuzzRequire(probe.m_IntensityMultiplier >= 0.0f && probe.m_BlendDistance >= 0.0f &&
                probe.m_ShadowDistance >= 0.0f);
    volatile float sink = float(probe.GetProbeTexture());
    sink = sink + probe.GetProbeBoxCenter().x + probe.GetProbeBoxExtents().y;
    sink = sink + (probe.IsProbeHDR() ? 1.0f : 0.0f);
    if (RenderTexture* texture = CreateProbeRenderTexture(probe, true))
    {
        FuzzRequire(texture->GetDataWidth() >= kReflectionProbeMinResolution &&
                    texture->GetDataWidth() <= kReflectionProbeMaxResolution &&
                    texture->GetDataHeight() == texture->GetDataWidth());
        DeleteObjectInternal(texture);
    }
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
void UseFlare(Flare& flare)
{
    FlareDrawRecord record;
    Matrix4x4fSetIdentity(record.viewMatrix);
    Matrix4x4fSetIdentity(record.inverseViewMatrix);
    record.position = Vector3f(1.0f, 2.0f, -10.0f);
    record.brightness = 0.75f;
    record.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    record.textureLayout = flare.GetTextureLayout();
    record.useFog = flare.GetUseFog();
    record.fogDensity = 0.05f;
    record.halfTexelX = record.halfTexelY = 1.0f / 64.0f;
    const size_t count = std::min<size_t>(flare.GetElements().size(), 16);
    record.elements.assign(flare.GetElements().begin(), flare.GetElements().begin() + count);
    for (const FlareElement& element : record.elements)
    {
        const FlareImageRect rect = FlareTextureRect(record.textureLayout, element.m_ImageIndex,
                                                     record.halfTexelX, record.halfTexelY);
        FuzzRequire(Finite(rect.uMin) && Finite(rect.uMax) && Finite(rect.vTop) && Finite(rect.vBottom));
    }
    FlareVertex vertices[16 * kFlareVerticesPerElement];
    uint16_t indices[16 * kFlareIndicesPerElement];
    BuildFlareGeometry(record, uint32_t(count), vertices, indices);
    for (size_t i = 0; i < count * kFlareIndicesPerElement; ++i)
        FuzzRequire(indices[i] < count * kFlareVerticesPerElement);
    record.stereo = true;
    BuildFlareGeometry(record, uint32_t(count), vertices, indices);
    volatile uint32_t sink = count != 0 ? vertices[0].color.r : 0u;
    (void)sink;
}

void UseMeshFilter(MeshFilter& filter)
{
    filter.CheckConsistency();
    // Without a game object the filter hands its mesh to no renderer.
    filter.AssignToRenderer();
    volatile int32_t sink = filter.GetSharedMesh().GetInstanceID();
    (void)sink;
}

// A renderer without its geometry here (no mesh or sprite lives in this harness) makes no node.
template <class R>
void RequireNoRenderNode(R& renderer)
{
    RenderNodeQueue queue(kMemRenderer);
    queue.m_Nodes.push_back(RenderNode());
    PagedBuffer pages;
    pages.m_Allocator = &queue.m_PageAllocator;
    RenderNodeSetup setup;
    setup.pages = &pages;
    FuzzRequire(renderer.AddAsRenderNode(queue, setup) == -1);
    RenderNodeQueueClear(queue, false);
}

void UseMeshRenderer(MeshRenderer& renderer)
{
    renderer.CheckConsistency();
    renderer.UpdateMesh();
    // No mesh lives here: a stored reference resolves to nothing, so the bounds are zero and the
    // renderer makes no node.
    FuzzRequire(renderer.GetCachedMesh() == nullptr && renderer.GetStaticBatchMeshID() == 0);
    const AABB bounds = renderer.GetLocalBounds();
    FuzzRequire(bounds.m_Extent.x == 0.0f && bounds.m_Extent.y == 0.0f && bounds.m_Extent.z == 0.0f);
    RequireNoRenderNode(renderer);
    volatile int32_t sink =
        renderer.GetMaterialCount() + renderer.GetAdditionalVertexStreams().GetInstanceID();
    (void)sink;
}

// No sprite lives here: whatever the stored reference, the renderer resolves none, keeps zero bounds,
// generates no nine-slice geometry whatever its stored mode and makes no node.
void UseSpriteRenderer(SpriteRenderer& renderer)
{
    renderer.CheckConsistency();
    FuzzRequire(renderer.GetMaterialCount() == 1);
    renderer.RefreshSpriteRegistration(true);
    renderer.UpdateMaterialProperties();
    renderer.UpdateRenderData(true);
    FuzzRequire(renderer.GetRegisteredSprite() == nullptr && !renderer.GetWasSpriteAssigned());
    const SpriteDrawMode mode = renderer.GetEffectiveDrawMode();
    FuzzRequire(mode == SpriteDrawMode::kSimple || mode == SpriteDrawMode::kSliced ||
                mode == SpriteDrawMode::kTiled);
    FuzzRequire(renderer.GetNineSliceRenderData() != nullptr &&
                renderer.GetNineSliceRenderData()->GetSharedMesh().vertexData.GetVertexCount() == 0);
    const AABB bounds = renderer.ComputeLocalBounds(mode);
    FuzzRequire(bounds.m_Extent.x == 0.0f && bounds.m_Extent.y == 0.0f && bounds.m_Extent.z == 0.0f);
    FuzzRequire(!renderer.IsGeometryReady() && !renderer.PrepareGeometry());
    SpriteTilingProperty tiling;
    renderer.GetTilingProperty(tiling);
    FuzzRequire(tiling.drawMode == renderer.GetDrawMode());
    RequireNoRenderNode(renderer);
    volatile float sink = renderer.GetSize().x + renderer.GetColor().a + renderer.GetAdaptiveModeThreshold();
    // Stored values are any int: sum them as floats so no addition overflows.
    sink = sink + float(renderer.GetMaskInteraction()) + float(renderer.GetSpriteSortPoint()) +
           float(renderer.GetSpriteTileMode());
    (void)sink;
}

// No mesh lives here: whatever was stored, the renderer caches none. Its list, mask and draw
// functions stay within what the draws index, and its layouts are bounded by the 45 streams.
void UseParticleRenderer(ParticleSystemRenderer& renderer)
{
    renderer.CheckConsistency();
    renderer.RefreshMeshBounds();
    FuzzRequire(renderer.GetCachedMesh(0) == nullptr && ParticleSystemRendererMeshCount(renderer) == 0);
    const int streams = renderer.GetVertexStreamCount();
    FuzzRequire(streams >= 0 && streams < kParticleVertexStreamCapacity);
    const int32_t mask = renderer.GetDrawnMaskInteraction();
    FuzzRequire(mask >= 0 && mask <= 2);
    const ParticleDrawFunctions functions = GetParticleDrawFunctions(renderer.GetStoredRenderMode(), mask);
    FuzzRequire(functions.draw != nullptr && functions.drawBatched != nullptr);
    for (bool instanced : {false, true})
    {
        renderer.BuildVertexLayout(instanced);
        const ParticleVertexLayout& layout = renderer.GetVertexLayout();
        FuzzRequire(layout.stride <= 64u * kParticleVertexStreamCapacity);
        const ParticleInstanceLayout records =
            ComputeParticleInstanceLayout(layout.streams, kParticleStreamListBytes);
        FuzzRequire(records.customSize <= records.stride && records.stride <= 64u * kParticleVertexStreamCapacity);
    }
    volatile float sink = renderer.GetPivot().x + renderer.GetLengthScale() + float(renderer.GetSortMode());
    (void)sink;
}

void UseSkinnedMeshRenderer(SkinnedMeshRenderer& renderer)
{
    renderer.CheckConsistency();
    renderer.RefreshResolvedMesh();
    // No mesh and no transform live here: nothing to skin, bound or draw, whatever was stored.
    FuzzRequire(renderer.GetResolvedMesh() == nullptr);
    FuzzRequire(renderer.GetSkinBonesPerVertex(true) == 0 && renderer.CountActiveBlendShapes() == 0);
    AABB box;
    FuzzRequire(!renderer.ComputeBoundsFromBones(box));
    const int32_t bones = int32_t(renderer.GetBones().size());
    dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
    matrices.resize(size_t(bones > 0 && bones < 64 ? bones : 1));
    Vector3f min, max;
    FuzzRequire(!renderer.CalculateBoneBounds(matrices.data(), int32_t(matrices.size()), min, max));
    renderer.UpdateSkinnedTransformInfo();
    RequireNoRenderNode(renderer);
    volatile float sink = renderer.GetBlendShapeWeight(0) + renderer.GetStoredAABB().m_Extent.x;
    sink = sink + float(renderer.GetQuality()) + float(renderer.GetBlendShapeWeights().size());
    for (int32_t i = 0; i < bones && i < 4; ++i)
        sink = sink + float(renderer.GetBones()[size_t(i)].GetInstanceID());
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
    if ((data[0] & 0x80) != 0)
    {
        if ((data[0] & 0xF8) == 0xF0)
            FuzzReadUseDelete(data, size, *g_ReflectionProbeTrees[(data[0] >> 2) & 1], NewReflectionProbe,
                              UseReflectionProbe);
        else if ((data[0] & 0xF8) == 0xE0)
            FuzzReadUseDelete(data, size, *g_SkinnedMeshRendererTree, NewSkinnedMeshRenderer,
                              UseSkinnedMeshRenderer);
        else if ((data[0] & 0xF8) == 0xF8)
            FuzzReadUseDelete(data, size, *g_FlareTree, NewFlare, UseFlare);
        else if ((data[0] & 0xF8) == 0xE8)
            FuzzReadUseDelete(data, size, *g_SpriteRendererTree, NewSpriteRenderer, UseSpriteRenderer);
        else if ((data[0] & 0x60) == 0x20)
            FuzzReadUseDelete(data, size, *g_MeshFilterTree, NewMeshFilter, UseMeshFilter);
        else if ((data[0] & 0x60) == 0x40)
            FuzzReadUseDelete(data, size, *g_MeshRendererTree, NewMeshRenderer, UseMeshRenderer);
        else if ((data[0] & 0x1C) != 0)
        {
            const int version = std::min((data[0] >> 2) & 7, kParticleRendererVersionCount);
            FuzzReadUseDelete(data, size, *g_ParticleRendererTrees[version - 1], NewParticleRenderer,
                              UseParticleRenderer);
        }
        else
            FuzzReadUseDelete(data, size, *g_RendererTree, NewRenderer, UseRenderer);
    }
    else if ((data[0] & 0x40) != 0)
    {
        const TypeTree& tree = *g_RenderSettingsTrees[((data[0] >> 2) & 0xF) % kRenderSettingsVersionCount];
        FuzzReadUseDelete(data, size, tree, NewRenderSettings, UseRenderSettings);
    }
    else if ((data[0] & 0x20) != 0)
        FuzzReadUseDelete(data, size, *g_LightTree, NewLight, UseLight);
    else
        FuzzReadUseDelete(data, size, *g_CameraTree, NewCamera, UseCamera);
    return 0;
}
