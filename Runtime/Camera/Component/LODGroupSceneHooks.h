#pragma once
// What the LOD group manager and the projector nodes ask of the scene, answered here where
// transforms (and cameras) are seen: the two transform-change systems of every LOD group manager
// ("kSystemLODGroupPositionRotation" for position and rotation, "kSystemLODGroupScale" for scale),
// the update that brings moved groups' world reference points and sizes up to date, and a
// projector's world-to-local matrix from its game object's transform. The hooks are installed when
// the program starts (a static initialiser of this unit), before the engine makes its managers.
//
// A changed transform reaches the groups whose game object it is; with no LOD group component
// registered yet, the manager's records are searched for it.
//
// Threads: main thread (the culling pass).

class LODGroupManager;
struct TransformAccess;

// The largest absolute component of the transform's world (lossy) scale.
float LODGroupMaxScale(const TransformAccess& access);

// The manager's moved groups: position and rotation changes move the world reference points;
// scale changes refresh the group data with the new world size. The systems' pending changes are
// consumed.
void UpdateLODGroupManagerTransforms(LODGroupManager& manager);
