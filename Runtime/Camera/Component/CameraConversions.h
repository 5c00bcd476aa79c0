#pragma once
// Conversions between the world, the screen and the viewport of a camera, the screen-point ray, the
// four frustum corners, and the raycast helpers the managed mouse and touch events use.
//
// Screen points are pixels of the camera's target with the origin at the bottom left; their z is the
// distance in front of the camera. Viewport points are 0..1 over the camera's pixel rectangle. The eye
// is 0 (left), 1 (right) or 2 (mono): the left and right eyes use the camera's stereo matrices.
// Failures give defined values: zero vectors, or the fallback ray along +z from the camera.
//
// Threads: main thread, as the camera.

#include <cstdint>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class GameObject;

enum class CameraConversionEye : int32_t
{
    kLeft = 0,
    kRight = 1,
    kMono = 2,
};

// The world point on the screen of the rectangle: false with (0, 0, 0) when the point lies in the
// camera's plane (|w| <= 1e-7).
bool CameraProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                        const RectInt& rect, Vector3f& out);
// The world point at the screen point's distance: false with (0, 0, 0) when the screen point maps to
// no point (|w| <= 1e-7) or lies in the camera's plane (|depth| < 1e-6). An affine clipToWorld (an
// orthographic camera) moves the point along the view direction, any other scales it from the camera.
bool CameraUnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld,
                          const Matrix4x4f& clipToWorld, const RectInt& rect, Vector3f& out);

Vector3f CameraWorldToScreenPoint(const Camera& camera, const Vector3f& position,
                                  CameraConversionEye eye = CameraConversionEye::kMono);
// Logs "Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)" and
// answers (0, 0, 0) when the point cannot be unprojected.
Vector3f CameraScreenToWorldPoint(const Camera& camera, const Vector3f& screen,
                                  CameraConversionEye eye = CameraConversionEye::kMono);
Vector3f CameraWorldToViewportPoint(const Camera& camera, const Vector3f& position,
                                    CameraConversionEye eye = CameraConversionEye::kMono);
Vector3f CameraScreenToViewportPoint(const Camera& camera, const Vector3f& screen);
Vector3f CameraViewportToWorldPoint(const Camera& camera, const Vector3f& viewport,
                                    CameraConversionEye eye = CameraConversionEye::kMono);
// The ray from the near plane through the screen point (unit direction). When the point cannot be
// unprojected: "Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)"
// (not for a rectangle below one pixel each way at the origin) and the ray from the camera's
// position along +z.
Ray CameraScreenPointToRay(const Camera& camera, const Vector2f& screen,
                           CameraConversionEye eye = CameraConversionEye::kMono);
// The corners of the viewport rectangle (0..1) at camera-space depth `distance`, in camera space:
// bottom left, top left, top right, bottom right. A perspective corner is scaled along its line of
// sight to the distance, an orthographic one keeps its x and y.
void CameraCalculateFrustumCorners(const Camera& camera, const Rectf& viewport, float distance,
                                   CameraConversionEye eye, Vector3f corners[4]);
// The game object the ray hits first through the 3D (RaycastTry) or 2D (RaycastTry2D) physics
// module, on the camera's culling mask and the event mask without layer 2; null below the float
// epsilon of distance, without the module, or for a direction of length 1e-5 or less.
GameObject* CameraRaycastTry(const Camera& camera, const Ray& ray, float distance, uint32_t layerMask);
GameObject* CameraRaycastTry2D(const Camera& camera, const Ray& ray, float distance, uint32_t layerMask);
