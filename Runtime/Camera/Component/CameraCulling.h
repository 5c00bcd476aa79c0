#pragma once
// What a camera cull takes from the camera: its culling parameters (the planes of its culling
// matrix with near and far rebuilt from the transform while the view is implicit, per-layer cull
// distances, LOD values, masks) and the full CameraCullingData record the shadow-caster culling
// reads (Runtime/Camera/CameraCullingData.h).
//
// Threads: main thread (the cull's set-up).

class Camera;
struct CameraCullingData;
struct CullingParameters;
struct Plane;

// The culling parameters of the camera; answers the far-plane base (-f.p for the implicit view, the
// matrix far plane's distance minus the far clip plane otherwise).
float PrepareCameraCullingParameters(const Camera& camera, CullingParameters& parameters);
// Fills the record; false, writing nothing, when the camera is not valid to render.
bool PrepareCameraCullingData(const Camera& camera, CameraCullingData& data);
// Replaces planes 4 (near) and 5 (far) by planes built from the camera's transform, the far one at
// `farDistance` in front of the camera; answers the far-plane base (-f.p).
float RebuildCameraNearFarPlanes(const Camera& camera, Plane planes[6], float farDistance);
