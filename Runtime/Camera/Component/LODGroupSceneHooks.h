#pragma once
// What the LOD group manager and the projector nodes ask of the scene, answered here where
// transforms (and cameras) are seen: the two transform-change systems of every LOD group manager
// ("kSystemLODGroupPositionRotation" for position and rotation, "kSystemLODGroupScale" for scale),
// the update that brings moved groups' world reference points and sizes up to date, a projector's
// world-to-local matrix from its game object's transform, and the values of the render manager's
// current camera that a projector node is checked against. The hooks are installed when
// the program starts (a static initialiser of this unit), before the engine makes its managers.
//
// A group's transform reports to its manager's systems from the moment the group is added (the
// systems are not bound to the LOD group class, which sits on the renderers' floor above). A changed
// transform reaches the groups whose game object it is; the manager's records are searched for it.
//
// Threads: main thread (the culling pass).

class Camera;
class Projector;
struct Matrix4x4f;
class LODGroupManager;
struct LODCameraKey;
struct ProjectorCameraValues;
struct TransformAccess;

// The camera's key for its cull's LOD work: its culling mask, its instance ID and the flag, which
// is always 0 on this host.
void FillCameraKey(const Camera& camera, LODCameraKey& key);
// Every LOD group manager of the camera's cull forgets its record for the camera (the camera's
// main-thread clean-up).
void RemoveCameraLODRecords(const Camera& camera);
// The per-frame step the LOD cross-fades animate by: the time manager's frame delta time (0 while
// there is no time manager: the fades then do not animate).
float GetLODAnimationStep();

// The camera's values a projector node is checked against: its culling mask and whether its
// replacement shader resolves (a camera culls for no particular scene on this host).
void FillProjectorCameraValues(const Camera& camera, ProjectorCameraValues& values);

// The projector's world-to-local matrix from its game object's transform; false without one.
bool GetProjectorWorldToLocal(const Projector& projector, Matrix4x4f& worldToLocal);

// The largest absolute component of the transform's world (lossy) scale.
float LODGroupMaxScale(const TransformAccess& access);

// The manager's moved groups: position and rotation changes move the world reference points;
// scale changes refresh the group data with the new world size. The systems' pending changes are
// consumed.
void UpdateLODGroupManagerTransforms(LODGroupManager& manager);
