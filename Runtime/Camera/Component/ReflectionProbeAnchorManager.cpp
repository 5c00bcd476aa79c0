/*
 * Caches a world position and a reference count per anchor transform ID, and picks the box and
 * probe a renderer is matched with. Renderers reach the cache through a table of service functions
 * that Create installs and Destroy withdraws. An added anchor is either resolved at once or parked
 * in the pending set, and UpdateAnchors later retries the pending ones and then refreshes those
 * the transform dispatch reports as changed. GetProbeSelectionBox reads the cache, so its answer
 * is as fresh as the last UpdateAnchors.
 */
#include "Runtime/Camera/Component/ReflectionProbeAnchorManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/ProbeAnchorServices.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Set by Create and cleared by Destroy. It can be null at any call, so the service functions and
// GetProbeSelectionBox test it first.
ReflectionProbeAnchorManager* g_AnchorManager = nullptr;

// The renderers' anchor references reach the cache while it exists.
const ProbeAnchorServices kAnchorServices = {
    [](int32_t id)
    {
        if (g_AnchorManager != nullptr)
            g_AnchorManager->AddAnchor(id);
    },
    [](int32_t id)
    {
        if (g_AnchorManager != nullptr)
            g_AnchorManager->RemoveAnchor(id);
    },
    []
    {
        if (g_AnchorManager != nullptr)
            g_AnchorManager->UpdateAnchors();
    },
};

// The cache stores IDs, not pointers, and looks the object up on each use. The result is null for
// ID 0, for an ID that finds nothing and for an object that is not a Transform.
Transform* ResolveTransform(int32_t id)
{
    Object* object = id != 0 ? InstanceIDMapFind(id) : nullptr;
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

void OnHierarchyChange(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                       void* userData)
{
    auto* manager = static_cast<ReflectionProbeAnchorManager*>(userData);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        // A negative index would read before the start of the transforms array.
        if (access.hierarchy == nullptr || access.index < 0)
            continue;
        if (Transform* transform = access.hierarchy->transforms[access.index])
            manager->OnHierarchyChanged(*transform);
    }
}
} // namespace

void ReflectionProbeAnchorManager::Create()
{
    // A repeated Create keeps the existing manager with its anchors and only installs the service
    // table again.
    if (g_AnchorManager == nullptr)
        g_AnchorManager = NEW_WITH_LABEL(ReflectionProbeAnchorManager, kMemRenderer)();
    SetProbeAnchorServices(&kAnchorServices);
}

void ReflectionProbeAnchorManager::Destroy()
{
    // The global is cleared before the delete, so a service call or Get made while the destructor
    // runs finds null, not a half-destroyed manager.
    ReflectionProbeAnchorManager* manager = g_AnchorManager;
    g_AnchorManager = nullptr;
    // A different table installed in the meantime is left in place.
    if (GetProbeAnchorServices() == &kAnchorServices)
        SetProbeAnchorServices(nullptr);
    if (manager != nullptr)
        DeleteWithLabel(manager, kMemRenderer);
}

ReflectionProbeAnchorManager* ReflectionProbeAnchorManager::Get()
{
    return g_AnchorManager;
}

ReflectionProbeAnchorManager::ReflectionProbeAnchorManager()
    : m_Pending(kMemRenderer), m_Anchors(kMemRenderer)
{
    m_ChangeSystem = GetTransformChangeDispatch().RegisterSystem(
        "ReflectionProbeAnchorManager::kChangeSystem", TransformChangeMask::kWorldPosition |
                                                           TransformChangeMask::kWorldRotation |
                                                           TransformChangeMask::kWorldScale);
    m_HierarchyChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
        "ReflectionProbeAnchorManager::kHierarchyChangeSystem", TransformHierarchyChangeKind::kDestroyed,
        &OnHierarchyChange, this);
}

ReflectionProbeAnchorManager::~ReflectionProbeAnchorManager()
{
    // Interests go first, because SetInterest needs both system handles while they are still
    // registered.
    for (const auto& entry : m_Anchors)
        if (Transform* transform = ResolveTransform(entry.first))
            SetInterest(*transform, false);
    GetTransformChangeDispatch().UnregisterSystem(&m_ChangeSystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&m_HierarchyChangeSystem);
}

void ReflectionProbeAnchorManager::SetInterest(Transform& transform, bool interested) const
{
    const TransformAccess access = transform.GetAccess();
    if (access.hierarchy == nullptr)
        return;
    // A handle below zero means the system is not registered, so its half of the work is skipped.
    if (m_ChangeSystem >= 0)
        GetTransformChangeDispatch().SetSystemInterested(access.hierarchy, access.index, m_ChangeSystem,
                                                         interested);
    if (m_HierarchyChangeSystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index,
                                                              m_HierarchyChangeSystem, interested);
}

void ReflectionProbeAnchorManager::AddAnchor(int32_t anchorID)
{
    if (anchorID == 0)
        return;
    auto [it, inserted] = m_Anchors.FindOrInsert(anchorID);
    Anchor& anchor = it->second;
    // The first user does the lookup and later ones only count: two adds of ID 7 resolve once and
    // leave the count at 2. An entry can also exist with count 0, because UpdateAnchors inserts
    // one for a pending ID that has none, and that entry is resolved here like a new one.
    if (inserted || anchor.referenceCount == 0)
    {
        if (Transform* transform = ResolveTransform(anchorID))
        {
            SetInterest(*transform, true);
            // Read at once, so the position is usable before the next UpdateAnchors. An unresolved
            // anchor keeps the origin until it resolves.
            anchor.position = transform->GetPosition();
        }
        else
            m_Pending.insert(anchorID);
    }
    ++anchor.referenceCount;
}

void ReflectionProbeAnchorManager::RemoveAnchor(int32_t anchorID)
{
    auto it = m_Anchors.Find(anchorID);
    if (it == m_Anchors.end())
        return;
    // With two users the count goes from 2 to 1 and the entry stays; the next removal brings it to
    // 0 and erases it.
    if (--it->second.referenceCount > 0)
        return;
    m_Anchors.erase(anchorID);
    if (Transform* transform = ResolveTransform(anchorID))
    {
        const TransformAccess access = transform->GetAccess();
        // OnHierarchyChanged may already have dropped the interest while the anchor was pending,
        // so it is withdrawn only where it is still set.
        if (access.hierarchy != nullptr && m_ChangeSystem >= 0 &&
            GetTransformChangeDispatch().GetSystemInterested(access.hierarchy, access.index, m_ChangeSystem))
            SetInterest(*transform, false);
    }
    // Pending or not, the ID is nobody's anchor any more.
    m_Pending.erase(anchorID);
}

void ReflectionProbeAnchorManager::OnHierarchyChanged(Transform& transform)
{
    // The entry in m_Anchors is untouched, so the count and last position survive while the anchor
    // waits.
    SetInterest(transform, false);
    m_Pending.insert(transform.GetInstanceID());
}

void ReflectionProbeAnchorManager::UpdateAnchors()
{
    // Resolved IDs are collected first and erased afterwards, since erasing from m_Pending inside
    // its own loop would disturb the iteration.
    dynamic_array<int32_t> resolved(kMemTempAlloc);
    for (int32_t id : m_Pending)
    {
        Transform* transform = ResolveTransform(id);
        if (transform == nullptr)
            continue;
        // Interest belongs to a hierarchy and index, so it is set again at the place the transform
        // occupies now.
        SetInterest(*transform, true);
        auto [it, inserted] = m_Anchors.FindOrInsert(id);
        (void)inserted;
        it->second.position = transform->GetPosition();
        resolved.push_back(id);
    }
    for (int32_t id : resolved)
        m_Pending.erase(id);

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Fetching also clears the list, so every change fetched has to be handled in this call.
    if (m_ChangeSystem >= 0)
        GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform =
            access.hierarchy != nullptr ? access.hierarchy->transforms[access.index] : nullptr;
        if (transform == nullptr)
            continue;
        // A reported transform may have no entry here; it is skipped, not added.
        auto it = m_Anchors.Find(transform->GetInstanceID());
        if (it != m_Anchors.end())
            it->second.position = TransformGetPosition(access);
    }
}

int32_t ReflectionProbeAnchorManager::GetReferenceCount(int32_t anchorID) const
{
    auto it = m_Anchors.Find(anchorID);
    return it != m_Anchors.end() ? it->second.referenceCount : 0;
}

bool ReflectionProbeAnchorManager::GetAnchorPosition(int32_t anchorID, Vector3f& position) const
{
    auto it = m_Anchors.Find(anchorID);
    if (it == m_Anchors.end())
        return false;
    position = it->second.position;
    return true;
}

ProbeSelection GetProbeSelectionBox(int32_t anchorID, const AABB& rendererBounds)
{
    ProbeSelection selection;
    selection.center = rendererBounds.m_Center;
    selection.extents = rendererBounds.m_Extent;
    if (anchorID == 0)
        return selection;
    Transform* transform = ResolveTransform(anchorID);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject != nullptr)
    {
        Component* component = GameObjectQueryComponent(*gameObject, ReflectionProbe::GetClassRuntimeType());
        auto* probe = static_cast<ReflectionProbe*>(component);
        // A probe that fails one of these tests is not named outright, and the anchor is then
        // treated as a plain position.
        if (probe != nullptr && probe->GetType() == ReflectionProbeType::kCube && probe->m_RecordIndex >= 0 &&
            probe->IsAddedToManager())
        {
            selection.anchorProbeIndex = int16_t(probe->m_RecordIndex);
            selection.anchorProbeImportance = probe->m_Importance;
            return selection;
        }
    }
    Vector3f position;
    const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get();
    // The cached position comes first, then the live transform for an ID that is not cached; with
    // neither, the renderer's own center stays. For bounds centered at (0,0,0) with extents
    // (1,1,1) and an anchor at (5,0,0), the box is centered at (5,0,0) with the same extents.
    if (anchors != nullptr && anchors->GetAnchorPosition(anchorID, position))
        selection.center = position;
    else if (transform != nullptr)
        selection.center = transform->GetPosition();
    return selection;
}
