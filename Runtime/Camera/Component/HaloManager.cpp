#include "Runtime/Camera/Component/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
HaloManager* g_HaloManager = nullptr;

// The ring's offsets from the centre, in units of the halo's size, and their texture coordinates.
constexpr float kRingOffsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
constexpr float kRingUV[8][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}};
constexpr float kCentreDepthShift = 0.333f;

float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

uint8_t PackChannel(float x)
{
    return static_cast<uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void OnTransformReplaced(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void* userData)
{
    if (g_HaloManager == nullptr)
        return;
    const int32_t system = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
    for (size_t i = 0; i < count; ++i)
    {
        TransformHierarchy* h = accesses[i].hierarchy;
        const int32_t slot = accesses[i].index;
        if (h == nullptr || slot < 0)
            continue;
        if (Transform* t = h->transforms[slot])
            g_HaloManager->TransformReplaced(*t, system);
    }
}

// ---- the light's services ----

int32_t ServiceAddHalo()
{
    return g_HaloManager != nullptr ? g_HaloManager->AddHalo(0) : 0;
}

void ServiceUpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, float size, uint32_t layerMask,
                       Light&)
{
    if (g_HaloManager != nullptr)
        g_HaloManager->UpdateHalo(handle, &transform, color, size, layerMask);
}

void ServiceDeleteHalo(int32_t handle)
{
    if (g_HaloManager != nullptr)
        g_HaloManager->DeleteHalo(handle);
}

float ServiceHaloStrength()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetHaloStrength() : 0.0f;
}

const LightHaloServices kHaloServices = {&ServiceAddHalo, &ServiceUpdateHalo, &ServiceDeleteHalo,
                                         &ServiceHaloStrength};

// ---- the vertex jobs ----

struct HaloJobs
{
    dynamic_array<HaloBatch> batches{kMemTempJobAlloc};
    dynamic_array<DynamicVBOGeometryJobEntry> entries{kMemTempJobAlloc};
};

void WriteBatch(void* userData, unsigned index)
{
    HaloJobs& jobs = *static_cast<HaloJobs*>(userData);
    const HaloBatch& batch = jobs.batches[index];
    HaloVertex* out = static_cast<HaloVertex*>(jobs.entries[index].vertexData);
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < batch.count; ++i)
        BuildHaloVertices(batch.entries[i], batch.cameraPosition, batch.stereo, batch.linear,
                          out + size_t(i) * kHaloVerticesPerHalo);
}

void FreeJobs(void* userData)
{
    delete static_cast<HaloJobs*>(userData);
}
} // namespace

// ---- vertices ----

ColorRGBA32 HaloFadedColor(ColorRGBA32 color, float viewZ, float size)
{
    if (viewZ <= -2.0f * size)
        return color;
    // 255 at two sizes in front of the camera down to 0 at one size.
    const float k = std::floor(-255.0f * (viewZ / size + 1.0f) + 0.5f);
    const int32_t scale = static_cast<int32_t>(std::clamp(k, 0.0f, 255.0f)) + 1;
    auto fade = [scale](uint8_t c) { return static_cast<uint8_t>((int32_t(c) * scale) >> 8); };
    return ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
}

ColorRGBA32 HaloColorToLinear(ColorRGBA32 color)
{
    return ColorRGBA32(PackChannel(GammaToLinear(color.r / 255.0f)), PackChannel(GammaToLinear(color.g / 255.0f)),
                       PackChannel(GammaToLinear(color.b / 255.0f)), color.a);
}

bool HaloIsVisible(const Vector3f& viewPosition, float size, uint32_t layerMask, uint32_t cullingMask)
{
    return viewPosition.z <= -size && (layerMask & cullingMask) != 0;
}

// Centre C and ring R0..R7, strung as C, C, R0, C, R1, ..., C, R7, C, R0, C, C: the repeated
// centres at both ends join consecutive halos of one strip through degenerate triangles.
void BuildHaloVertices(const HaloEntry& entry, const Vector3f& cameraPosition, bool stereo, bool linear,
                       HaloVertex out[kHaloVerticesPerHalo])
{
    const float s = entry.size;
    ColorRGBA32 color = HaloFadedColor(entry.color, entry.viewPosition.z, s);
    if (linear)
        color = HaloColorToLinear(color);

    Vector3f centre;
    Vector3f ring[8];
    if (!stereo)
    {
        const Vector3f& c = entry.viewPosition;
        centre = Vector3f(c.x, c.y, c.z + kCentreDepthShift * s);
        for (int k = 0; k < 8; ++k)
            ring[k] = Vector3f(c.x + kRingOffsets[k][0] * s, c.y + kRingOffsets[k][1] * s, c.z);
    }
    else
    {
        const Vector3f& p = entry.worldPosition;
        Vector3f forward = cameraPosition - p;
        const float length = Magnitude(forward);
        forward = length > 0.0f ? forward / length : Vector3f(0.0f, 0.0f, 1.0f);
        Matrix3x3f frame;
        if (!LookRotationToMatrix(forward, Vector3f(0.0f, 1.0f, 0.0f), frame))
            LookRotationToMatrix(forward, Vector3f(1.0f, 0.0f, 0.0f), frame);
        const Vector3f right = frame.GetColumn(0);
        const Vector3f up = frame.GetColumn(1);
        centre = p - forward * (kCentreDepthShift * s);
        for (int k = 0; k < 8; ++k)
            ring[k] = p + (right * kRingOffsets[k][0] + up * kRingOffsets[k][1]) * s;
    }

    const HaloVertex middle{centre, color, Vector2f(0.5f, 0.5f)};
    int n = 0;
    out[n++] = middle;
    for (int k = 0; k < 9; ++k)
    {
        const int r = k % 8;
        out[n++] = middle;
        out[n++] = HaloVertex{ring[r], color, Vector2f(kRingUV[r][0], kRingUV[r][1])};
    }
    out[n++] = middle;
    out[n++] = middle;
}

// ---- the manager ----

HaloManager::HaloManager() : m_Entries(kMemDefault)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    for (int i = 0; i < kHaloTransformSystemCount; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "s_HierarchySystemHaloTransformReplacement%d", i);
        m_Systems[i] = dispatch.RegisterSystem(name, TransformHierarchyChangeKind::kComponentReplaced,
                                               &OnTransformReplaced, reinterpret_cast<void*>(intptr_t(i)));
    }
}

HaloManager::~HaloManager()
{
    for (HaloEntry& entry : m_Entries)
        Follow(entry, nullptr);
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    for (int32_t& system : m_Systems)
        dispatch.UnregisterSystem(&system);
    // The hidden material goes with the manager (nothing when the object tables are already gone).
    if (Object* material = FindObjectInInstanceIDMap(m_Material.GetInstanceID()))
        DeleteObjectInternal(material);
}

HaloEntry* HaloManager::Find(int32_t handle)
{
    for (HaloEntry& entry : m_Entries)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}

void HaloManager::Follow(HaloEntry& entry, Transform* transform)
{
    const int32_t system = m_Systems[entry.transformSystem];
    if (entry.transform == transform)
        return;
    if (entry.transform != nullptr && system >= 0 && entry.transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(entry.transform->GetHierarchyInternal(),
                                                              entry.transform->GetSlotInternal(), system, false);
    entry.transform = transform;
    if (transform != nullptr && system >= 0 && transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(transform->GetHierarchyInternal(),
                                                              transform->GetSlotInternal(), system, true);
}

int32_t HaloManager::AddHalo(int32_t transformSystem)
{
    HaloEntry entry;
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    entry.transformSystem = transformSystem == 1 ? 1 : 0;
    m_Entries.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int32_t handle, Transform* transform, ColorRGBA32 color, float size, uint32_t layerMask)
{
    HaloEntry* entry = Find(handle);
    if (entry == nullptr)
        return;
    Follow(*entry, transform);
    entry->color = color;
    entry->size = size;
    entry->layerMask = layerMask;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].handle != handle)
            continue;
        Follow(m_Entries[i], nullptr);
        m_Entries.erase(m_Entries.begin() + i);
        if (m_Entries.empty())
            m_Entries.clear(); // gives the storage back
        return;
    }
}

bool HaloManager::HasHalosFor(const Camera* camera) const
{
    // The camera keeps no flag that turns its halos off on this host.
    (void)camera;
    return !m_Entries.empty();
}

void HaloManager::TransformReplaced(Transform& transform, int32_t system)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    int32_t handle = 0;
    if (system == 0)
    {
        Component* light = GameObjectQueryComponent(*gameObject, Light::GetClassRuntimeType());
        if (light != nullptr)
            handle = static_cast<Light*>(light)->GetHaloHandle();
    }
    HaloEntry* entry = handle != 0 ? Find(handle) : nullptr;
    if (entry == nullptr)
        return;
    // The old transform no longer holds the slot: its interest bit moved with the slot.
    entry->transform = &transform;
    if (m_Systems[entry->transformSystem] >= 0 && transform.GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(
            transform.GetHierarchyInternal(), transform.GetSlotInternal(), m_Systems[entry->transformSystem], true);
}

void HaloManager::RenderHalos(Camera& camera, const Matrix4x4f& viewMatrix)
{
    m_LastDrawn = 0;
    if (!HasHalosFor(&camera))
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kLightHalo), m_Material, 1);
    Material* material = m_Material.Get();
    if (material == nullptr)
        return;

    const bool stereo = camera.GetStereoEnabled();
    GfxDevice& device = GetGfxDevice();
    HaloJobs* jobs = new HaloJobs();
    const Vector3f cameraPosition = camera.GetPosition();
    const uint32_t cullingMask = camera.GetCullingMask();
    for (HaloEntry& entry : m_Entries)
    {
        if (entry.transform == nullptr)
            continue;
        entry.worldPosition = entry.transform->GetPosition();
        entry.viewPosition = viewMatrix.MultiplyPoint3(entry.worldPosition);
        if (!HaloIsVisible(entry.viewPosition, entry.size, entry.layerMask, cullingMask))
            continue;
        if (jobs->batches.empty() || jobs->batches.back().count == kHaloBatchSize)
        {
            jobs->batches.emplace_back();
            HaloBatch& batch = jobs->batches.back();
            batch.cameraPosition = cameraPosition;
            batch.stereo = stereo;
            batch.linear = device.UsesLinearColorSpace();
        }
        HaloBatch& batch = jobs->batches.back();
        batch.entries[batch.count++] = entry;
        ++m_LastDrawn;
    }
    if (jobs->batches.empty())
    {
        delete jobs;
        return;
    }
    jobs->entries.resize(jobs->batches.size());
    for (size_t i = 0; i < jobs->batches.size(); ++i)
    {
        jobs->entries[i].vertexCount = jobs->batches[i].count * kHaloVerticesPerHalo;
        jobs->entries[i].vertexStride = sizeof(HaloVertex);
        jobs->entries[i].indexCount = 0;
    }

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    if (!stereo)
        device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    ShaderKeywordSet keywords;
    if (MaterialSetPass(device, *material, 0, keywords, MaterialActiveSubShaderIndex(*material)))
    {
        DynamicVBOChunkHandle chunk;
        // The jobs' record is freed by the completion, also when no chunk is granted.
        device.ScheduleDynamicVBOGeometryJob(&WriteBatch, &FreeJobs, jobs, jobs->entries.data(),
                                             uint32_t(jobs->entries.size()), GfxPrimitiveType::TriangleStrip, &chunk);
        if (chunk.vertexData != nullptr)
            device.DrawDynamicVBOGeometryJobChunk(kHaloVertexChannels, nullptr, 0);
        else
            m_LastDrawn = 0;
    }
    else
    {
        delete jobs;
        m_LastDrawn = 0;
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- lifetime ----

HaloManager* GetHaloManagerPtr()
{
    return g_HaloManager;
}

const LightHaloServices* GetHaloManagerLightServices()
{
    return &kHaloServices;
}

void CreateHaloManager()
{
    if (g_HaloManager != nullptr)
        return;
    g_HaloManager = new HaloManager();
    SetLightHaloServices(&kHaloServices);
}

void DestroyHaloManager()
{
    if (g_HaloManager == nullptr)
        return;
    SetLightHaloServices(nullptr);
    delete g_HaloManager;
    g_HaloManager = nullptr;
}

void InstallHaloManagerHooks()
{
    GraphicsSettingsManagerHooks hooks;
    hooks.createHaloManager = &CreateHaloManager;
    hooks.destroyHaloManager = &DestroyHaloManager;
    SetGraphicsSettingsManagerHooks(&hooks);
}

void RemoveHaloManagerHooks()
{
    SetGraphicsSettingsManagerHooks(nullptr);
}

void RenderHalosForCamera(Camera& camera)
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager != nullptr && manager->HasHalosFor(&camera))
        manager->RenderHalos(camera, camera.GetWorldToCameraMatrix());
}
