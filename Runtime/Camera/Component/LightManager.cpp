/*
 * Tracks lights in a circular linked list whose nodes sit inside the lights themselves, and tells
 * registered listeners when a light is added, removed or changed. Create also registers a
 * transform-change system, so moves are recorded by the dispatch and copied into light records
 * later, when culling or another caller asks. GatherCameraLights and FindMainDirectionalLight walk
 * the list and work on the lights' shared records; both find nothing until Create has run. Destroy
 * drops the system and then the manager.
 */
#include "Runtime/Camera/Component/LightManager.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
LightManager* g_LightManager = nullptr;

// Does nothing while the system index is negative or the light lacks a transform or hierarchy, so
// adding and removing a light need no checks of their own.
void SetTransformInterest(const Light& light, int32_t system, bool interested)
{
    if (system < 0)
        return;
    if (Transform* transform = light.GetTransformPtr())
    {
        const TransformAccess access = transform->GetAccess();
        if (access.hierarchy != nullptr)
            GetTransformChangeDispatch().SetSystemInterested(access.hierarchy, access.index, system,
                                                             interested);
    }
}

// The list is circular, so a linked node has a neighbour on both sides, if only the head, and no
// end case is needed.
void Unlink(LightListNode& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}
} // namespace

LightManager* GetLightManagerPtr()
{
    return g_LightManager;
}

LightManager::LightManager() : m_Listeners(kMemRenderer)
{
    // The head is a sentinel that carries no light: pointing at itself means empty, and a walk
    // ends when it comes back to it.
    m_Head.previous = m_Head.next = &m_Head;
}

LightManager::~LightManager()
{
    // Lights still listed keep no links into a freed list.
    while (m_Head.next != &m_Head)
        Unlink(*m_Head.next);
}

void LightManager::Create()
{
    if (g_LightManager != nullptr)
        return;
    g_LightManager = NEW_WITH_LABEL(LightManager, kMemRenderer)();
    // Only world position, rotation and scale changes mark a transform for this system.
    g_LightManager->m_TransformSystem = GetTransformChangeDispatch().RegisterSystem(
        "LightManager::kSystemTRS", TransformChangeMask::kWorldPosition |
                                        TransformChangeMask::kWorldRotation |
                                        TransformChangeMask::kWorldScale);
}

void LightManager::Destroy()
{
    if (g_LightManager == nullptr)
        return;
    // Must come before the delete, because the call takes the address of a member of the manager.
    GetTransformChangeDispatch().UnregisterSystem(&g_LightManager->m_TransformSystem);
    DeleteWithLabel(g_LightManager, kMemRenderer);
    g_LightManager = nullptr;
}

// Unlinking first means a light added twice moves to the end instead of being listed twice: with
// A, B listed, adding A again gives B, A. Listeners are called again in that case too.
void LightManager::AddLight(Light& light)
{
    LightListNode& node = light.GetManagerNode();
    Unlink(node);
    node.light = &light;
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
    SetTransformInterest(light, m_TransformSystem, true);
    for (LightListener* listener : m_Listeners)
        listener->OnLightAdded(light);
}

// Listeners run after the unlink, so a walk of the list from their callback no longer meets this
// light. They are called even if the light was not listed.
void LightManager::RemoveLight(Light& light)
{
    Unlink(light.GetManagerNode());
    SetTransformInterest(light, m_TransformSystem, false);
    for (LightListener* listener : m_Listeners)
        listener->OnLightRemoved(light);
}

void LightManager::NotifyLightChanged(Light& light)
{
    for (LightListener* listener : m_Listeners)
        listener->OnLightChanged(light);
}

void LightManager::AddListener(LightListener* listener)
{
    // Null and repeated listeners are ignored, so one listener hears each event once.
    if (listener != nullptr &&
        std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void LightManager::RemoveListener(LightListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

// For a listed light, one bit test decides whether any work is needed. When the bit is set, every
// pending change is handled at once, which clears the marks of the other moved lights, so their
// own calls return early.
void LightManager::EnsureTransformCurrent(Light& light)
{
    if (light.GetManagerNode().IsLinked() && m_TransformSystem >= 0)
    {
        Transform* transform = light.GetTransformPtr();
        if (transform == nullptr)
            return;
        const TransformAccess access = transform->GetAccess();
        // System 5, for example, tests mask 0x20. The 64-bit one is needed because the index may
        // exceed what an int shift can hold.
        if (access.hierarchy == nullptr || access.hierarchy->changedMasks == nullptr ||
            (access.hierarchy->changedMasks[access.index] & (uint64_t(1) << m_TransformSystem)) == 0)
            return;
    }
    UpdateAllChangedLights();
}

void LightManager::UpdateAllChangedLights()
{
    if (m_TransformSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Fetching also clears the marks, so each reported change must be handled in this pass; it
    // will not be reported again.
    GetTransformChangeDispatch().GetAndClearChangedTransforms(m_TransformSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform =
            access.hierarchy != nullptr ? access.hierarchy->transforms[access.index] : nullptr;
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        // A marked transform's game object may have no Light, in which case the query result is
        // null and the entry is skipped.
        if (auto* light =
                static_cast<Light*>(GameObjectQueryComponent(*gameObject, Light::GetClassRuntimeType())))
            light->CopyTransformIntoRecord();
    }
}

void LightManager::RefreshLightHalosAndFlares(LightEffectRefresh what)
{
    ForEachLight(
        [what](Light& light)
        {
            // Each test excludes only the opposite single effect, so a value that is neither kHalo
            // nor kFlare refreshes both.
            if (what != LightEffectRefresh::kFlare)
                light.UpdateHalo();
            if (what != LightEffectRefresh::kHalo)
                light.UpdateFlare();
        });
}

// Counts by walking the whole list, so the cost grows with the number of lights.
size_t LightManager::GetLightCount() const
{
    size_t count = 0;
    for (const LightListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

void GatherCameraLights(const LightCullingInput& input, GatheredLights& gathered)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    manager->ForEachLight(
        [&](Light& light)
        {
            GameObject* gameObject = light.GetGameObjectPtr();
            if (gameObject == nullptr ||
                (GameObjectGetSceneCullingMask(*gameObject) & input.sceneCullingMask) == 0)
                return;
            manager->EnsureTransformCurrent(light);
            // Read after the transform refresh, which may give the light a new record; a pointer
            // taken earlier could still show the old position.
            SharedLightData* record = light.GetSharedLightData();
            if (record == nullptr || !IsLightValidToRender(*record, input.layerMask))
                return;
            switch (static_cast<LightType>(record->m_Type))
            {
                case LightType::kDirectional:
                    gathered.AddDirectional(record);
                    break;
                case LightType::kSpot:
                case LightType::kPoint:
                {
                    const Vector3f centre = record->m_LocalToWorld.GetPosition();
                    // The sphere is centred on the light. With a range of 10, a point light gets
                    // radius 10, and a spot light whose m_SpotInverseCosine is 1.25 gets 12.5.
                    const float radius =
                        record->m_Range *
                        (record->m_Type == int32_t(LightType::kSpot) ? record->m_SpotInverseCosine : 1.0f);
                    gathered.AddLocal(record, Vector4f(centre.x, centre.y, centre.z, radius));
                    break;
                }
                default:
                    ErrorStringObject(light.GetInstanceID(), "%s", "Unsupported light type");
                    break;
            }
        });
}

Light* FindMainDirectionalLight(bool validOnly)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The two arrays are filled in step, so the index FindMainLight returns for a record also
    // picks its light. A negative index becomes null.
    dynamic_array<Light*> lights(kMemTempAlloc);
    dynamic_array<SharedLightData*> records(kMemTempAlloc);
    manager->ForEachLight(
        [&](Light& light)
        {
            const SharedLightData& data = light.GetLightData();
            // The all-ones mask keeps the validity check from rejecting a light for its layers.
            if (data.m_Type != int32_t(LightType::kDirectional) ||
                (validOnly && !IsLightValidToRender(data, ~0u)))
                return;
            lights.push_back(&light);
            records.push_back(light.GetSharedLightData());
        });
    const int32_t main = FindMainLight(records.data(), records.size());
    return main >= 0 ? lights[size_t(main)] : nullptr;
}
