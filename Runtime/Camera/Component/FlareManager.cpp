/*
 * Tracks the flares of lights, fades each one per camera by whether it can be seen, and draws
 * those that are lit. Lights reach the manager through a table of service functions and hold a
 * handle, which is an index into m_Entries. Each camera has a brightness array with the same
 * indices, so the two must grow together. RenderFlaresForCamera starts a draw: RenderFlares first
 * has UpdateFlareVisibility refresh positions and brightness in jobs, then builds one record per
 * lit flare and hands them to DrawFlares.
 */
#include "Runtime/Camera/Component/FlareManager.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/FlareLayer.h"
#include "Runtime/Camera/Component/HaloManager.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/FlareRendering.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
FlareManager* g_FlareManager = nullptr;

void OnTransformReplaced(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                         void* userData)
{
    if (g_FlareManager == nullptr)
        return;
    // The user data is no pointer but the system's index, 0 or 1, carried in its bits.
    const int32_t system = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
    ForEachDispatchedTransform(accesses, count,
                               [system](Transform& t) { g_FlareManager->TransformReplaced(t, system); });
}

// ---- the light's services ----

int32_t ServiceAddFlare()
{
    // Without a manager the light gets -1, a handle that UpdateFlare and RemoveFlare both ignore.
    return g_FlareManager != nullptr ? g_FlareManager->AddFlare(0) : -1;
}

void ServiceUpdateFlare(int32_t handle, Flare& flare, Transform& transform, bool directional,
                        ColorRGBAf color, uint32_t layerMask, Light&)
{
    if (g_FlareManager == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings a flare is drawn at full strength and fades at the default speed.
    const float strength = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
    const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : kFlareDefaultFadeSpeed;
    g_FlareManager->UpdateFlare(handle, &flare, &transform, directional, strength, color, fadeSpeed,
                                layerMask, kFlareLightIgnoreLayers);
}

void ServiceDeleteFlare(int32_t handle)
{
    if (g_FlareManager != nullptr)
        g_FlareManager->RemoveFlare(handle);
}

const LightFlareServices kFlareServices = {&ServiceAddFlare, &ServiceUpdateFlare, &ServiceDeleteFlare};

// ---- the visibility jobs ----

struct FlareVisibilityBatch
{
    // Copies of the entries, so a job does not read the manager's array.
    FlareEntry entries[kFlareVisibilityBatchSize];
    // Each pointer leads to one flare's value in the camera's brightness array. That array must
    // not be resized before the jobs end, and as a flare is put in one batch only, no two jobs
    // write the same value.
    float* brightness[kFlareVisibilityBatchSize] = {};
    Vector3f viewportPoints[kFlareVisibilityBatchSize];
    uint32_t count = 0;
    float farClip = 1000.0f;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    float timeStep = 1.0f;
    IRaycast* physics = nullptr;
    IPhysics2D* physics2D = nullptr;
};

// Whether a collider of either physics scene lies between the camera and the flare: the ray from the
// camera towards the flare's position (against a directional flare's direction, 10000 long) on the
// layers the flare's ignore layers leave, first in the 3D scene, then in the 2D one.
bool FlareOccluded(const FlareVisibilityBatch& batch, const FlareEntry& entry)
{
    if (batch.physics == nullptr && batch.physics2D == nullptr)
        return false;
    Ray ray;
    ray.origin = batch.cameraPosition;
    float length = kFlareDirectionalRayLength;
    // For a directional flare, position holds the direction the light shines in. A light shining
    // along (0, -1, 0) is looked for along (0, 1, 0), over the fixed ray length.
    if (entry.directional)
        ray.direction = -entry.position;
    else
    {
        ray.direction = entry.position - batch.cameraPosition;
        length = Magnitude(ray.direction);
    }
    const float directionLength = Magnitude(ray.direction);
    // Written as a negated comparison so that NaN is caught together with zero. A flare exactly at
    // the camera has no direction to test and counts as not occluded, and the division below never
    // gets a zero.
    if (!(directionLength > 0.0f) || !std::isfinite(directionLength))
        return false;
    ray.direction = ray.direction / directionLength;
    // Ignore layers name what the ray passes through, hence the inversion: an ignore mask of 4
    // leaves every layer but the one at bit 2.
    const uint32_t layerMask = ~entry.ignoreLayers;
    if (batch.physics != nullptr && batch.physics->RaycastAny(ray, length, layerMask))
        return true;
    return batch.physics2D != nullptr && batch.physics2D->RayIntersects2DAny(ray, length, layerMask);
}

// The physics scenes' automatic transform sync while the occlusion jobs read them: each scene is
// brought up to date first (when its sync is on), then the sync is switched off so that no job's
// query writes to the scene, and the saved settings come back when the jobs are done.
class FlareQueryScope
{
public:
    FlareQueryScope(IRaycast* physics, IPhysics2D* physics2D) : m_Physics(physics), m_Physics2D(physics2D)
    {
        if (m_Physics != nullptr)
        {
            m_Physics->SyncTransformsIfAutoSync();
            m_SavedSync = m_Physics->GetAutoSyncTransforms();
            m_Physics->SetAutoSyncTransforms(false);
        }
        if (m_Physics2D != nullptr)
        {
            m_Physics2D->SyncTransformsIfAutoSync();
            m_SavedSync2D = m_Physics2D->GetAutoSyncTransforms();
            m_Physics2D->SetAutoSyncTransforms(false);
        }
    }
    ~FlareQueryScope()
    {
        if (m_Physics != nullptr)
            m_Physics->SetAutoSyncTransforms(m_SavedSync);
        if (m_Physics2D != nullptr)
            m_Physics2D->SetAutoSyncTransforms(m_SavedSync2D);
    }
    FlareQueryScope(const FlareQueryScope&) = delete;
    FlareQueryScope& operator=(const FlareQueryScope&) = delete;

private:
    IRaycast* m_Physics;
    IPhysics2D* m_Physics2D;
    bool m_SavedSync = false;
    bool m_SavedSync2D = false;
};

// Handles one batch per job index and moves each flare's brightness towards 1 when it is seen and
// towards 0 when it is not.
void UpdateVisibilityBatch(void* userData, unsigned index)
{
    FlareVisibilityBatch& batch = static_cast<FlareVisibilityBatch*>(userData)[index];
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const FlareEntry& entry = batch.entries[i];
        const bool candidate =
            (entry.layerMask & batch.cullingMask) != 0 &&
            FlareIsVisibleCandidate(batch.viewportPoints[i], entry.directional, batch.farClip);
        // The candidate test comes first, so rays are cast just for flares on a layer the camera
        // draws and whose viewport point qualifies.
        const float target = candidate && !FlareOccluded(batch, entry) ? 1.0f : 0.0f;
        float& value = *batch.brightness[i];
        // The step grows with elapsed time: a fade speed of 3 and a frame of 0.02 seconds pass a
        // step of 0.06.
        value = FlareFadeStep(value, target, entry.fadeSpeed * batch.timeStep);
    }
}

// Entries keep the flare's instance ID instead of a pointer, so the asset is looked up for each
// draw. An ID of 0, an unknown object or one of another class gives null.
Flare* ResolveFlare(int32_t instanceID)
{
    Object* object = instanceID != 0 ? ObjectFromInstanceID(instanceID) : nullptr;
    return object != nullptr && object->Is<Flare>() ? static_cast<Flare*>(object) : nullptr;
}
} // namespace

// Outside play mode, or without a time manager, the step is a fixed 1 instead of a frame time.
float FlareVisibilityTimeStep()
{
    if (!IsPlaying())
        return 1.0f;
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 1.0f;
}

// ---- the manager ----

FlareManager::FlareManager() : m_Entries(kMemRenderer)
{
    GetTransformHierarchyChangeDispatch().RegisterIndexedSystems(
        "s_HierarchySystemFlareTransformReplacement", kFlareTransformSystemCount,
        TransformHierarchyChangeKind::kComponentReplaced, &OnTransformReplaced, m_Systems);
}

FlareManager::~FlareManager()
{
    // The interest bits are cleared while m_Systems still holds valid indices, since Follow needs
    // them. Unregistering comes after.
    for (FlareEntry& entry : m_Entries)
        Follow(entry, nullptr);
    GetTransformHierarchyChangeDispatch().UnregisterSystems(m_Systems, kFlareTransformSystemCount);
    // The hidden material goes with the manager (nothing when the object tables are already gone).
    if (Object* material = InstanceIDMapFind(m_Material.GetInstanceID()))
        DeleteObjectInternal(material);
}

// Gives null for -1, for a handle past the end and for a slot whose flare was removed, so callers
// need a single check.
FlareEntry* FlareManager::Find(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || !m_Entries[handle].inUse)
        return nullptr;
    return &m_Entries[handle];
}

// Moves an entry from one transform to another, or to none, together with the interest bit that
// makes the dispatch report a replaced transform. The old bit is cleared before the pointer is
// overwritten, as the pointer is the way to find it. Transforms without a hierarchy have no bit to
// change.
void FlareManager::Follow(FlareEntry& entry, Transform* transform)
{
    const int32_t system = m_Systems[entry.transformSystem];
    if (entry.transform == transform)
        return;
    if (entry.transform != nullptr && system >= 0 && entry.transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(
            entry.transform->GetHierarchyInternal(), entry.transform->GetSlotInternal(), system, false);
    entry.transform = transform;
    if (transform != nullptr && system >= 0 && transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(transform->GetHierarchyInternal(),
                                                              transform->GetSlotInternal(), system, true);
}

int32_t FlareManager::AddFlare(int32_t transformSystem)
{
    // Any value but 1 becomes 0, which keeps the later indexing of m_Systems in range.
    const int32_t system = transformSystem == 1 ? 1 : 0;
    // Handles are indices, so removed entries stay in the array and the first free slot is used
    // again. With slot 1 of three free, the next flare gets handle 1 and the others keep theirs.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].inUse)
            continue;
        m_Entries[i] = FlareEntry();
        m_Entries[i].transformSystem = system;
        // Without this reset the new flare would start with the brightness its predecessor had for
        // each camera.
        for (auto& [camera, values] : m_CameraBrightness)
            values[i] = 0.0f;
        return int32_t(i);
    }
    FlareEntry entry;
    entry.transformSystem = system;
    m_Entries.push_back(entry);
    // Keeps each camera's array as long as m_Entries. UpdateFlareVisibility and RenderFlares index
    // it without a range check.
    for (auto& [camera, values] : m_CameraBrightness)
        values.push_back(0.0f);
    return int32_t(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, Flare* flare, Transform* transform, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed, uint32_t layerMask,
                               uint32_t ignoreLayers)
{
    // Checks the range itself instead of calling Find, since a slot not in use is accepted here
    // and marked as used.
    if (handle < 0 || size_t(handle) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[handle];
    entry.inUse = true;
    Follow(entry, transform);
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::RemoveFlare(int32_t handle)
{
    FlareEntry* entry = Find(handle);
    if (entry == nullptr)
        return;
    // Has to happen before the slot is given up: AddFlare overwrites a free entry without calling
    // Follow, and the old transform's interest bit would remain set.
    Follow(*entry, nullptr);
    entry->inUse = false;
}

void FlareManager::AddCamera(int32_t cameraInstanceID)
{
    // A camera already known keeps its fade values. A new one starts with every flare dark.
    auto [found, added] = m_CameraBrightness.try_emplace(cameraInstanceID, kMemRenderer);
    if (added)
        found->second.resize(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(int32_t cameraInstanceID)
{
    m_CameraBrightness.erase(cameraInstanceID);
}

// Makes the brightness arrays match the render manager's cameras: arrays of cameras no longer
// listed are erased, and new cameras get one. The set holds a camera once even if both lists name
// it.
void FlareManager::SyncCamerasWithRenderManager()
{
    const RenderManager& manager = GetRenderManager();
    std::set<int32_t> listed(manager.GetOnScreenCameras().begin(), manager.GetOnScreenCameras().end());
    listed.insert(manager.GetOffscreenCameras().begin(), manager.GetOffscreenCameras().end());
    for (auto it = m_CameraBrightness.begin(); it != m_CameraBrightness.end();)
        it = listed.count(it->first) != 0 ? std::next(it) : m_CameraBrightness.erase(it);
    for (int32_t id : listed)
        AddCamera(id);
}

const dynamic_array<float>* FlareManager::GetCameraBrightness(int32_t cameraInstanceID) const
{
    auto found = m_CameraBrightness.find(cameraInstanceID);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

// Refreshes the position and the brightness of the flares for one camera. It gathers the entries
// in use into batches on the calling thread, where transforms and the camera are read, and leaves
// the ray casts and fades to jobs. A camera the render manager does not list has no brightness
// array, and nothing is done for it.
void FlareManager::UpdateFlareVisibility(Camera& camera, float timeStep)
{
    SyncCamerasWithRenderManager();
    auto found = m_CameraBrightness.find(camera.GetInstanceID());
    if (found == m_CameraBrightness.end())
        return;
    dynamic_array<float>& values = found->second;

    const Vector3f cameraPosition = camera.GetPosition();
    dynamic_array<FlareVisibilityBatch> batches(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        FlareEntry& entry = m_Entries[i];
        if (!entry.inUse || entry.transform == nullptr)
            continue;
        // Holds a direction for directional flares, namely the transform's forward axis in world
        // space, and a point for the others. FlareOccluded and the draw records depend on the
        // directional flag to tell them apart.
        entry.position = entry.directional
                             ? RotateVector(entry.transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))
                             : entry.transform->GetPosition();
        // Opens a batch for the first flare and whenever the last batch is full. The camera's
        // values are copied into each batch so that jobs do not touch the camera.
        if (batches.empty() || batches.back().count == kFlareVisibilityBatchSize)
        {
            batches.emplace_back();
            FlareVisibilityBatch& batch = batches.back();
            batch.farClip = camera.GetFar();
            batch.cameraPosition = cameraPosition;
            batch.cullingMask = camera.GetCullingMask();
            batch.timeStep = timeStep;
            batch.physics = GetIRaycast();
            batch.physics2D = GetPhysicsManager2D();
        }
        FlareVisibilityBatch& batch = batches.back();
        const uint32_t k = batch.count++;
        batch.entries[k] = entry;
        batch.brightness[k] = &values[i];
        // A directional flare is seen where its light comes from: against the direction it shines.
        const Vector3f target = entry.directional ? cameraPosition - entry.position : entry.position;
        batch.viewportPoints[k] = CameraWorldToViewportPoint(camera, target);
    }
    if (batches.empty())
        return;
    // Created after the early return and destroyed at the end of the function, so automatic sync
    // stays off until the wait below is over.
    const FlareQueryScope scope(GetIRaycast(), GetPhysicsManager2D());
    if (GetJobQueue() != nullptr)
    {
        JobFence fence;
        // The address is taken once no more batches are added, because growing the array could
        // move them. It must stay alive until the fence is synced.
        ScheduleJobForEach(fence, &UpdateVisibilityBatch, batches.data(), unsigned(batches.size()), nullptr);
        SyncFence(fence);
    }
    else
    {
        for (size_t b = 0; b < batches.size(); ++b)
            UpdateVisibilityBatch(batches.data(), unsigned(b));
    }
}

void FlareManager::RenderFlares(Camera& camera, const Matrix4x4f& viewMatrix)
{
    // Cleared first, so that each early return below reports no flares drawn.
    m_LastDrawn = 0;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kLensFlare), m_Material,
                                1);
    Material* material = m_Material.Get();
    if (material == nullptr)
        return;
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    // Disabled fog is passed on as a density of 0.
    const float fogDensity =
        renderSettings != nullptr && renderSettings->GetFog() ? renderSettings->GetFogDensity() : 0.0f;

    // Must run before the records are built, as it writes both the brightness values and the entry
    // positions they copy.
    UpdateFlareVisibility(camera, FlareVisibilityTimeStep());
    const dynamic_array<float>* values = GetCameraBrightness(camera.GetInstanceID());
    if (values == nullptr)
        return;

    Matrix4x4f inverseView;
    // A view matrix that cannot be inverted is replaced by the identity, so the records never
    // carry an undefined inverse.
    if (!Matrix4x4Invert(viewMatrix, inverseView))
        Matrix4x4fSetIdentity(inverseView);
    const bool stereo = camera.GetStereoEnabled();
    dynamic_array<FlareDrawRecord> records(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.inUse || (*values)[i] <= 0.0f)
            continue;
        Flare* flare = ResolveFlare(entry.flare);
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        // A flare asset that is gone or has no texture is skipped, though its brightness goes on
        // fading.
        if (texture == nullptr)
            continue;
        records.emplace_back();
        FlareDrawRecord& record = records.back();
        record.viewMatrix = viewMatrix;
        record.inverseViewMatrix = inverseView;
        // Combines the camera's fade with the strength from the render settings: a flare faded to
        // 0.5 at strength 0.8 is drawn at 0.4.
        record.brightness = (*values)[i] * entry.brightness;
        record.color = entry.color;
        record.textureLayout = flare->GetTextureLayout();
        record.fogDensity = fogDensity;
        record.nearClip = camera.GetNear();
        record.directional = entry.directional;
        record.useFog = flare->GetUseFog();
        record.position = entry.position;
        record.stereo = stereo;
        float texelX = 0.0f, texelY = 0.0f;
        texture->GetTexelSize(texelX, texelY);
        record.halfTexelX = texelX * 0.5f;
        record.halfTexelY = texelY * 0.5f;
        record.texture = texture;
        // The record gets its own copy of the elements, so it does not refer to the asset's array.
        record.elements.assign(flare->GetElements().begin(), flare->GetElements().end());
    }
    if (records.empty())
        return;
    m_LastDrawn = DrawFlares(GetGfxDevice(), *material, std::move(records));
}

// Finds the entry by way of the light on the new transform's game object, since the light holds
// the flare handle. For system 1 the handle stays -1, Find returns null and nothing changes.
void FlareManager::TransformReplaced(Transform& transform, int32_t system)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    int32_t handle = -1;
    if (system == 0)
    {
        Component* light = GameObjectQueryComponent(*gameObject, Light::GetClassRuntimeType());
        if (light != nullptr)
            handle = static_cast<Light*>(light)->GetFlareHandle();
    }
    FlareEntry* entry = Find(handle);
    if (entry == nullptr)
        return;
    // The old transform no longer holds the slot: its interest bit moved with the slot.
    entry->transform = &transform;
    // Follow is not used here because it would reach through the old transform to clear its bit.
    if (m_Systems[entry->transformSystem] >= 0 && transform.GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(transform.GetHierarchyInternal(),
                                                              transform.GetSlotInternal(),
                                                              m_Systems[entry->transformSystem], true);
}

// ---- lifetime ----

FlareManager* GetFlareManagerPtr()
{
    return g_FlareManager;
}

const LightFlareServices* GetFlareManagerLightServices()
{
    return &kFlareServices;
}

void CreateFlareManager()
{
    // A second call keeps the existing manager, whose handles the lights already hold.
    if (g_FlareManager != nullptr)
        return;
    g_FlareManager = NEW_WITH_LABEL(FlareManager, kMemRenderer)();
    SetLightFlareServices(&kFlareServices);
}

void DestroyFlareManager()
{
    if (g_FlareManager == nullptr)
        return;
    // The services are withdrawn before the manager is deleted, so lights are no longer given
    // functions that lead to it.
    SetLightFlareServices(nullptr);
    DeleteWithLabel(g_FlareManager, kMemRenderer);
    g_FlareManager = nullptr;
}

// Hands the creation and destruction of both the halo and the flare manager to the graphics
// settings as four callbacks.
void InstallHaloAndFlareManagerHooks()
{
    GraphicsSettingsManagerHooks hooks;
    hooks.createHaloManager = &CreateHaloManager;
    hooks.destroyHaloManager = &DestroyHaloManager;
    hooks.createFlareManager = &CreateFlareManager;
    hooks.destroyFlareManager = &DestroyFlareManager;
    SetGraphicsSettingsManagerHooks(&hooks);
}

void RemoveHaloAndFlareManagerHooks()
{
    SetGraphicsSettingsManagerHooks(nullptr);
}

void RenderFlaresForCamera(Camera& camera)
{
    FlareManager* manager = GetFlareManagerPtr();
    GameObject* gameObject = camera.GetGameObjectPtr();
    // Nothing is drawn without a manager, a game object or an enabled flare layer beside the
    // camera.
    if (manager == nullptr || gameObject == nullptr || !GameObjectHasEnabledFlareLayer(*gameObject))
        return;
    if (camera.GetStereoEnabled() && camera.IsSinglePassStereoUsable())
    {
        GfxDevice& device = GetGfxDevice();
        // The active eye is device state that other drawing shares, so it is saved here and put
        // back after both eyes are drawn, each with its own view matrix.
        const int savedEye = device.GetStereoActiveEye();
        for (CameraEye eye : {CameraEye::kLeft, CameraEye::kRight})
        {
            device.SetStereoActiveEye(int(eye));
            manager->RenderFlares(camera, camera.GetEyeViewMatrix(eye));
        }
        device.SetStereoActiveEye(savedEye);
        return;
    }
    manager->RenderFlares(camera, camera.GetWorldToCameraMatrix());
}
