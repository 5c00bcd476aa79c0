/*
 * Keeps a list of halo entries addressed by handle and turns them, for one camera at a time, into
 * an instance array that DrawHalos draws. A light reaches the single manager through a table of
 * plain functions, which CreateHaloManager installs and DestroyHaloManager withdraws, so light
 * code holds a handle and no manager pointer. Transform replacement arrives from the other side,
 * through the hierarchy change dispatch, and points the entry at the new transform. Everything
 * meets at g_HaloManager, which the service functions, the dispatch callback and the camera stage
 * test for null before use.
 */
#include "Runtime/Camera/Component/HaloManager.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
HaloManager* g_HaloManager = nullptr;

void OnTransformReplaced(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                         void* userData)
{
    if (g_HaloManager == nullptr)
        return;
    // The user data is a small integer carried in the pointer value, not an address, so it must
    // not be dereferenced.
    const int32_t system = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
    ForEachDispatchedTransform(accesses, count,
                               [system](Transform& t) { g_HaloManager->TransformReplaced(t, system); });
}

// ---- the light's services ----

int32_t ServiceAddHalo()
{
    // Lights use system 0, the one whose replacement handling looks for a Light. Handles start at
    // 1, so the 0 returned without a manager reads as "no halo".
    return g_HaloManager != nullptr ? g_HaloManager->AddHalo(0) : 0;
}

void ServiceUpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, float size,
                       uint32_t layerMask, Light&)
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
    // Without render settings the strength is 0, which makes a light compute a halo of size 0.
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetHaloStrength() : 0.0f;
}

const LightHaloServices kHaloServices = {&ServiceAddHalo, &ServiceUpdateHalo, &ServiceDeleteHalo,
                                         &ServiceHaloStrength};

} // namespace

// ---- the manager ----

HaloManager::HaloManager() : m_Entries(kMemDefault)
{
    // m_Systems receives the dispatch's index for each system. A slot left negative means no
    // system, and Follow then only stores the pointer.
    GetTransformHierarchyChangeDispatch().RegisterIndexedSystems(
        "s_HierarchySystemHaloTransformReplacement", kHaloTransformSystemCount,
        TransformHierarchyChangeKind::kComponentReplaced, &OnTransformReplaced, m_Systems);
}

HaloManager::~HaloManager()
{
    // The interest bits are cleared while the system indices are still registered; after
    // UnregisterSystems they would name nothing.
    for (HaloEntry& entry : m_Entries)
        Follow(entry, nullptr);
    GetTransformHierarchyChangeDispatch().UnregisterSystems(m_Systems, kHaloTransformSystemCount);
    // The hidden material goes with the manager (nothing when the object tables are already gone).
    if (Object* material = InstanceIDMapFind(m_Material.GetInstanceID()))
        DeleteObjectInternal(material);
}

HaloEntry* HaloManager::Find(int32_t handle)
{
    // The returned pointer goes into m_Entries, so it holds only until the next AddHalo or
    // DeleteHalo.
    for (HaloEntry& entry : m_Entries)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}

void HaloManager::Follow(HaloEntry& entry, Transform* transform)
{
    const int32_t system = m_Systems[entry.transformSystem];
    // An unchanged transform needs no work, which is the usual case when a light only changes
    // colour or size.
    if (entry.transform == transform)
        return;
    // The bit belongs to a hierarchy slot, not to the entry, so the old slot is released before
    // the new one is marked.
    if (entry.transform != nullptr && system >= 0 && entry.transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(
            entry.transform->GetHierarchyInternal(), entry.transform->GetSlotInternal(), system, false);
    entry.transform = transform;
    if (transform != nullptr && system >= 0 && transform->GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(transform->GetHierarchyInternal(),
                                                              transform->GetSlotInternal(), system, true);
}

int32_t HaloManager::AddHalo(int32_t transformSystem)
{
    HaloEntry entry;
    // One more than the last entry's handle: with 1, 2 and 3 held and 2 deleted, the next is 4.
    // The list is therefore in rising handle order, and 0 is never given out.
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    entry.transformSystem = transformSystem == 1 ? 1 : 0;
    m_Entries.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int32_t handle, Transform* transform, ColorRGBA32 color, float size,
                             uint32_t layerMask)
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
        // The slot's interest is dropped first, because after the erase the entry that knew the
        // transform is gone. Erasing in place keeps the order, so AddHalo still finds the largest
        // handle at the back.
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
    // System 1 has no owner to look up here, so its handle stays 0 and the call ends without
    // touching an entry.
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
    // Follow would return at once, as the entry already holds the new transform, so the interest
    // is set directly.
    if (m_Systems[entry->transformSystem] >= 0 && transform.GetHierarchyInternal() != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(transform.GetHierarchyInternal(),
                                                              transform.GetSlotInternal(),
                                                              m_Systems[entry->transformSystem], true);
}

void HaloManager::RenderHalos(Camera& camera, const Matrix4x4f& viewMatrix)
{
    // Reset first, so that each early return below reports 0 drawn.
    m_LastDrawn = 0;
    if (!HasHalosFor(&camera))
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kLightHalo), m_Material,
                                1);
    Material* material = m_Material.Get();
    if (material == nullptr)
        return;
    dynamic_array<HaloInstance> halos(kMemTempAlloc);
    halos.reserve(m_Entries.size());
    for (HaloEntry& entry : m_Entries)
    {
        // An entry has no transform between AddHalo and its first UpdateHalo.
        if (entry.transform == nullptr)
            continue;
        // Positions are read afresh for each camera, so ordinary movement needs no notification;
        // only replacement of the transform does.
        entry.worldPosition = entry.transform->GetPosition();
        entry.viewPosition = viewMatrix.MultiplyPoint3(entry.worldPosition);
        HaloInstance halo;
        halo.worldPosition = entry.worldPosition;
        halo.color = entry.color;
        halo.size = entry.size;
        halo.layerMask = entry.layerMask;
        halos.push_back(halo);
    }
    // Layers are not tested here: all collected halos go to DrawHalos together with the camera's
    // culling mask.
    HaloView view;
    view.viewMatrix = viewMatrix;
    view.cameraPosition = camera.GetPosition();
    view.cullingMask = camera.GetCullingMask();
    view.stereo = camera.GetStereoEnabled();
    m_LastDrawn = DrawHalos(GetGfxDevice(), *material, halos.data(), halos.size(), view);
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
    // The services are withdrawn before the delete, so a light updated meanwhile finds an empty
    // table and not a dying manager.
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
