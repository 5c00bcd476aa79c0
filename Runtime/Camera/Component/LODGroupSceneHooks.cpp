/*
 * Gives the LOD group manager and the projector nodes what they need from transforms, cameras and
 * the clock, through two hook tables that a static object hands over at program start. A manager
 * gets two change systems, one for position and rotation and one for scale. WatchGroup marks a
 * group's transform as interesting to both, and UpdateLODGroupManagerTransforms later drains them
 * and writes the new world values into the manager. The remaining functions copy camera and time
 * values into the form that LOD and projector code takes.
 */
#include "Runtime/Camera/Component/LODGroupSceneHooks.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ProjectorNodes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
Transform* TransformOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// The two systems are separate because their changes cost differently: a move only rewrites a
// reference point, while a scale change also alters the world size and goes through
// UpdateGroupData.
void RegisterSystems(LODGroupManager& manager)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    manager.m_PositionRotationSystem =
        dispatch.RegisterSystem("kSystemLODGroupPositionRotation",
                                TransformChangeMask::kWorldPosition | TransformChangeMask::kWorldRotation);
    manager.m_ScaleSystem = dispatch.RegisterSystem("kSystemLODGroupScale", TransformChangeMask::kWorldScale);
}

void UnregisterSystems(LODGroupManager& manager)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(&manager.m_PositionRotationSystem);
    dispatch.UnregisterSystem(&manager.m_ScaleSystem);
}

// Calls visit(index, group) for every group of the manager whose game object's transform is at
// the access.
template <class Visit>
void ForGroupsAt(LODGroupManager& manager, const TransformAccess& access, Visit visit)
{
    if (access.hierarchy == nullptr || access.index < 0)
        return;
    const Transform* moved = access.hierarchy->transforms[access.index];
    // Record 0 is never visited; groups are looked for from index 1. The search is linear for each
    // changed transform, so 10 moved transforms against 200 records make about 2000 comparisons.
    // It does not stop at a match, so groups sharing a game object are all visited.
    for (size_t i = 1; i < manager.m_Groups.size(); ++i)
    {
        LODGroupData* group = manager.m_Groups[i].group;
        if (group != nullptr && moved != nullptr && TransformOf(group->gameObject) == moved)
            visit(int32_t(i), *group);
    }
}

void WatchGroup(LODGroupManager& manager, LODGroupData& group)
{
    Transform* transform = TransformOf(group.gameObject);
    if (transform == nullptr)
        return;
    // Interest is set on the slot the transform occupies now, in both systems that are registered.
    // A group whose game object has no transform is not watched.
    const TransformAccess access = transform->GetAccess();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {manager.m_PositionRotationSystem, manager.m_ScaleSystem})
        if (system != kTransformChangeSystemNone)
            dispatch.SetSystemInterested(access.hierarchy, access.index, system, true);
}

// The tables are filled by position, so the order of the functions must follow the members of the
// hook structure.
const LODGroupTransformHooks kLODHooks = {&RegisterSystems, &UnregisterSystems,
                                          &UpdateLODGroupManagerTransforms, &WatchGroup};
// The render manager's current camera (Camera.current), when it is a camera.
bool CurrentCameraValues(ProjectorCameraValues& values)
{
    Object* current = GetRenderManager().GetCurrentCamera();
    // The current camera is held as a plain Object, so both a missing one and one of another class
    // make the hook report no values.
    if (current == nullptr || !current->Is<Camera>())
        return false;
    FillProjectorCameraValues(*static_cast<Camera*>(current), values);
    return true;
}

const ProjectorNodeHooks kProjectorHooks = {&GetProjectorWorldToLocal, &CurrentCameraValues};

// The constructor runs during static initialisation. It stands below both tables in this unit, so
// they are ready when it passes their addresses on.
struct HookInstaller
{
    HookInstaller()
    {
        SetLODGroupTransformHooks(&kLODHooks);
        SetProjectorNodeHooks(&kProjectorHooks);
    }
} s_HookInstaller;
} // namespace

bool GetProjectorWorldToLocal(const Projector& projector, Matrix4x4f& worldToLocal)
{
    Transform* transform = TransformOf(projector.m_GameObject);
    if (transform == nullptr)
        return false;
    TransformGetWorldToLocalMatrix(transform->GetAccess(), worldToLocal);
    return true;
}

float LODGroupMaxScale(const TransformAccess& access)
{
    // Absolute values make a mirrored transform count by its magnitude: a scale of (-3, 1, 2)
    // gives 3.
    const Vector3f scale = TransformGetLossyScale(access);
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

void UpdateLODGroupManagerTransforms(LODGroupManager& manager)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (manager.m_PositionRotationSystem != kTransformChangeSystemNone)
    {
        // Reading also clears the system's list, so a change is seen by one update only and must
        // be applied here.
        dispatch.GetAndClearChangedTransforms(manager.m_PositionRotationSystem, changed);
        for (const TransformAccess& access : changed)
            ForGroupsAt(manager, access,
                        [&](int32_t index, LODGroupData& group)
                        {
                            manager.m_Groups[size_t(index)].worldReferencePoint =
                                TransformTransformPoint(access, group.localReferencePoint);
                        });
    }
    // The array serves both passes and is emptied so that the scale pass starts without the
    // position entries.
    changed.resize_uninitialized(0);
    if (manager.m_ScaleSystem != kTransformChangeSystemNone)
    {
        dispatch.GetAndClearChangedTransforms(manager.m_ScaleSystem, changed);
        // A transform that both moved and scaled is handled in both passes; the second computes
        // the reference point again. A group of size 2 under a scale of (1, 3, 1) gets the world
        // size 6.
        for (const TransformAccess& access : changed)
            ForGroupsAt(manager, access,
                        [&](int32_t index, LODGroupData& group)
                        {
                            UpdateGroupData(manager, index, group,
                                            TransformTransformPoint(access, group.localReferencePoint),
                                            group.size * LODGroupMaxScale(access));
                        });
    }
}

void FillCameraKey(const Camera& camera, LODCameraKey& key)
{
    key.cullingMask = camera.GetCullingMask();
    key.cameraInstanceID = camera.GetInstanceID();
    key.flag = 0;
}

void RemoveCameraLODRecords(const Camera& camera)
{
    LODCameraKey key;
    FillCameraKey(camera, key);
    // The key only serves to collect the managers; the record itself is removed by the camera's
    // instance ID. The list can hold null entries, which are skipped.
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    PrepareLODManagers(key, managers, false);
    for (LODGroupManager* manager : managers)
        if (manager != nullptr)
            RemoveCameraRecord(*manager, key.cameraInstanceID);
}

float GetLODAnimationStep()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void FillProjectorCameraValues(const Camera& camera, ProjectorCameraValues& values)
{
    values.cullingMask = camera.GetCullingMask();
    values.hasCullingScene = false;
    values.sceneCullingMask = 0;
    values.replacementShaderResolves = camera.GetReplacementShader() != nullptr;
}
