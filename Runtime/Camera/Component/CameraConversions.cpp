/*
 * Maps points between world, screen and viewport space, builds pick rays and frustum corners, and
 * casts the rays that find the object under a pointer. CameraProjectPoint and CameraUnprojectPoint
 * do the matrix work on plain inputs; the functions taking a camera choose the matrices of the
 * requested eye and the pixel rectangle, then call them. Viewport conversions to and from the
 * world go through screen space. Both raycast helpers share the same ray check and layer mask, and
 * no state is kept between calls.
 */
#include "Runtime/Camera/Component/CameraConversions.h"

#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kProjectEpsilon = 1e-7f;
constexpr float kDepthEpsilon = 1e-6f;
// Any clip depth on the pixel's line of sight would serve: the unprojected sample is afterwards
// moved to the depth the caller asked for, so this value only picks where the sample is taken.
constexpr float kUnprojectClipDepth = 0.95f;
constexpr float kRayLengthEpsilon = 1e-5f;
// Layer 2 takes no events.
constexpr uint32_t kIgnoreRaycastLayerMask = 1u << 2;

// Row i of m times (p, 1).
float RowDot(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

// Both matrices must come from the same eye, since unprojecting takes the line of sight from one
// and the camera position and view axis from the other.
struct EyeMatrices
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
};

EyeMatrices MatricesFor(const Camera& camera, CameraConversionEye eye)
{
    EyeMatrices matrices;
    if (eye == CameraConversionEye::kMono)
    {
        matrices.cameraToWorld = camera.GetCameraToWorldMatrix();
        matrices.worldToClip = camera.GetWorldToClipMatrix();
        return matrices;
    }
    const CameraEye stereoEye = eye == CameraConversionEye::kLeft ? CameraEye::kLeft : CameraEye::kRight;
    const Matrix4x4f& view = camera.GetStereoViewMatrix(stereoEye);
    // The affine inverse relies on the stereo view having a bottom row of 0, 0, 0, 1; the
    // projection is kept out of it and multiplied in separately below.
    Matrix4x4InvertAffine(view, matrices.cameraToWorld);
    Matrix4x4fMultiply(camera.GetStereoProjectionMatrix(stereoEye), view, matrices.worldToClip);
    return matrices;
}

// Projecting and unprojecting both use this integer rectangle, so a point sent to the screen and
// back meets the same offsets. The viewport functions divide by the float rectangle instead.
RectInt PixelRectInt(const Camera& camera)
{
    return camera.GetPixelRectInt(camera.GetStereoEnabled(), true);
}

bool Unproject(const Camera& camera, const Vector3f& screen, CameraConversionEye eye, Vector3f& out)
{
    const EyeMatrices matrices = MatricesFor(camera, eye);
    Matrix4x4f clipToWorld;
    Matrix4x4Invert(matrices.worldToClip, clipToWorld);
    return CameraUnprojectPoint(screen, matrices.cameraToWorld, clipToWorld, PixelRectInt(camera), out);
}

Ray FallbackRay(const Camera& camera, const Vector2f& screen, const RectInt& rect)
{
    // The message is held back only when x, y, width and height are all below 1; a larger or
    // offset rectangle logs.
    if (!(rect.x < 1 && rect.y < 1 && rect.width < 1 && rect.height < 1))
        ErrorStringMsg("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)",
                       screen.x, screen.y, rect.x, rect.y, rect.width, rect.height);
    GameObject* gameObject = camera.GetGameObjectPtr();
    auto* transform =
        gameObject != nullptr
            ? static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()))
            : nullptr;
    return Ray(transform != nullptr ? transform->GetPosition() : camera.GetPosition(), Vector3f(0, 0, 1));
}

uint32_t EventMask(const Camera& camera, uint32_t layerMask)
{
    // Layer 2 is dropped even when both masks contain it: with a culling mask of all ones and a
    // layerMask of 7, the result is 3.
    return camera.GetCullingMask() & layerMask & ~kIgnoreRaycastLayerMask;
}

// The ray with a unit direction, false when it is too short to aim or the distance is below epsilon.
bool AimedRay(const Ray& ray, float distance, Ray& aimed)
{
    // Written as a negated comparison so that a NaN distance is refused too; the length test below
    // does the same for the direction.
    if (!(distance >= FLT_EPSILON))
        return false;
    const float length = std::sqrt(Dot(ray.direction, ray.direction));
    if (!(length > kRayLengthEpsilon))
        return false;
    // The caller's direction may have any length: (0, 0, 2) becomes (0, 0, 1), so the distance
    // passed to the physics module goes with a unit direction.
    aimed = Ray(ray.origin,
                Vector3f(ray.direction.x / length, ray.direction.y / length, ray.direction.z / length));
    return true;
}
} // namespace

bool CameraProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                        const RectInt& rect, Vector3f& out)
{
    const float w = RowDot(worldToClip, 3, point);
    if (std::fabs(w) <= kProjectEpsilon)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const float cx = RowDot(worldToClip, 0, point) / w;
    const float cy = RowDot(worldToClip, 1, point) / w;
    const Vector3f fromCamera = point - cameraToWorld.GetPosition();
    // Clip -1 to 1 spans the rectangle: with x 100, width 800 and cx 0.5, the pixel is 100 + 1.5 *
    // 800 * 0.5 = 700. The z is the distance along the view axis, not clip depth; cameraToWorld's
    // z axis points backward, hence the minus. A point behind the camera still returns true, with
    // a negative z.
    out = Vector3f(float(rect.x) + (cx + 1.0f) * float(rect.width) * 0.5f,
                   float(rect.y) + (cy + 1.0f) * float(rect.height) * 0.5f,
                   -Dot(fromCamera, cameraToWorld.GetAxisZ()));
    return true;
}

bool CameraUnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld,
                          const Matrix4x4f& clipToWorld, const RectInt& rect, Vector3f& out)
{
    // Cleared first so that both failure returns below leave zeros.
    out = Vector3f(0, 0, 0);
    // The inverse of the mapping in CameraProjectPoint: pixel 700 in a rectangle at 100 with width
    // 800 gives 2 * 600 / 800 - 1 = 0.5.
    const float nx = 2.0f * (screen.x - float(rect.x)) / float(rect.width) - 1.0f;
    const float ny = 2.0f * (screen.y - float(rect.y)) / float(rect.height) - 1.0f;
    const Vector3f clip(nx, ny, kUnprojectClipDepth);
    const float w = RowDot(clipToWorld, 3, clip);
    // The negated test also catches a NaN w, which a rectangle of zero width can produce; the
    // depth test below is negated for the same reason.
    if (!(std::fabs(w) > kProjectEpsilon))
        return false;
    const Vector3f q(RowDot(clipToWorld, 0, clip) / w, RowDot(clipToWorld, 1, clip) / w,
                     RowDot(clipToWorld, 2, clip) / w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = cameraToWorld.GetAxisZ();
    const Vector3f v = q - position;
    const float depth = -Dot(v, forward);
    if (!(std::fabs(depth) >= kDepthEpsilon))
        return false;
    // Elements 3, 7, 11 and 15 are the bottom row. When it is exactly 0, 0, 0, 1, w is 1 for every
    // point and the lines of sight are parallel rather than meeting at the camera.
    const bool affine = clipToWorld[3] == 0.0f && clipToWorld[7] == 0.0f && clipToWorld[11] == 0.0f &&
                        clipToWorld[15] == 1.0f;
    // With a sample at depth 30 and a requested z of 10, the affine case slides the sample 20
    // units back along the view axis and keeps its sideways offset. The other case scales the
    // offset from the camera by 10 / 30, which keeps the point on its line of sight.
    if (affine)
        out = q - (Vector3f(0, 0, 0) - forward) * (depth - screen.z);
    else
        out = position + v * (screen.z / depth);
    return true;
}

Vector3f CameraWorldToScreenPoint(const Camera& camera, const Vector3f& position, CameraConversionEye eye)
{
    const EyeMatrices matrices = MatricesFor(camera, eye);
    Vector3f screen;
    // The result can be ignored because a failed projection has already written (0, 0, 0), which
    // is returned without a log.
    CameraProjectPoint(position, matrices.cameraToWorld, matrices.worldToClip, PixelRectInt(camera), screen);
    return screen;
}

Vector3f CameraScreenToWorldPoint(const Camera& camera, const Vector3f& screen, CameraConversionEye eye)
{
    Vector3f world;
    if (Unproject(camera, screen, eye, world))
        return world;
    const RectInt rect = PixelRectInt(camera);
    ErrorStringMsg("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
                   screen.x, screen.y, screen.z, rect.x, rect.y, rect.width, rect.height);
    return Vector3f(0, 0, 0);
}

Vector3f CameraWorldToViewportPoint(const Camera& camera, const Vector3f& position, CameraConversionEye eye)
{
    const Vector3f screen = CameraWorldToScreenPoint(camera, position, eye);
    const Rectf rect = camera.GetPixelRect(camera.GetStereoEnabled(), true);
    // Pixel 700 in a rectangle at 100 with width 800 becomes 600 / 800 = 0.75; z stays a distance
    // in world units and is not scaled.
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f CameraScreenToViewportPoint(const Camera& camera, const Vector3f& screen)
{
    const Rectf rect = camera.GetPixelRect(camera.GetStereoEnabled(), true);
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f CameraViewportToWorldPoint(const Camera& camera, const Vector3f& viewport, CameraConversionEye eye)
{
    // Undoes the division above, 0.75 * 800 + 100 = 700, then leaves the depth handling and the
    // error message to CameraScreenToWorldPoint.
    const Rectf rect = camera.GetPixelRect(camera.GetStereoEnabled(), true);
    return CameraScreenToWorldPoint(
        camera, Vector3f(rect.width * viewport.x + rect.x, rect.height * viewport.y + rect.y, viewport.z),
        eye);
}

Ray CameraScreenPointToRay(const Camera& camera, const Vector2f& screen, CameraConversionEye eye)
{
    const RectInt rect = PixelRectInt(camera);
    Vector3f nearPoint;
    if (!Unproject(camera, Vector3f(screen.x, screen.y, camera.GetNear()), eye, nearPoint))
        return FallbackRay(camera, screen, rect);
    if (camera.GetOrthographic())
    {
        // One unprojected point is enough here, because parallel lines of sight share the view
        // direction; the z axis points backward and is negated.
        const Vector3f forward = MatricesFor(camera, eye).cameraToWorld.GetAxisZ();
        return Ray(nearPoint, NormalizeSafe(Vector3f(0, 0, 0) - forward));
    }
    Vector3f farPoint;
    // A second point on the same pixel, 1000 units deeper, gives the direction by subtraction, so
    // an off-centre projection is followed correctly. It need not lie inside the far plane.
    if (!Unproject(camera, Vector3f(screen.x, screen.y, camera.GetNear() + 1000.0f), eye, farPoint))
        return FallbackRay(camera, screen, rect);
    return Ray(nearPoint, NormalizeSafe(farPoint - nearPoint));
}

void CameraCalculateFrustumCorners(const Camera& camera, const Rectf& viewport, float distance,
                                   CameraConversionEye eye, Vector3f corners[4])
{
    const Matrix4x4f& projection =
        eye == CameraConversionEye::kMono
            ? camera.GetProjectionMatrix()
            : camera.GetStereoProjectionMatrix(eye == CameraConversionEye::kLeft ? CameraEye::kLeft
                                                                                 : CameraEye::kRight);
    Matrix4x4f inverse;
    Matrix4x4Invert(projection, inverse);
    // An orthographic projection's corners do not spread with depth: they keep x and y and only move
    // to the distance (scaling them by distance / z would pull them into the middle of the view).
    const bool orthographic =
        inverse[3] == 0.0f && inverse[7] == 0.0f && inverse[11] == 0.0f && inverse[15] == 1.0f;
    // Viewport 0 to 1 becomes clip -1 to 1: x 0.25 with width 0.5 gives a left edge of -0.5 and a
    // right edge of 0.5. The two arrays are paired by index, which fixes the corner order.
    const float left = 2.0f * viewport.x - 1.0f;
    const float bottom = 2.0f * viewport.y - 1.0f;
    const float clipX[4] = {left, left, left + 2.0f * viewport.width, left + 2.0f * viewport.width};
    const float clipY[4] = {bottom, bottom + 2.0f * viewport.height, bottom + 2.0f * viewport.height, bottom};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f clip(clipX[i], clipY[i], kUnprojectClipDepth);
        const float w = RowDot(inverse, 3, clip);
        Vector3f corner(0, 0, 0);
        if (std::fabs(w) > kProjectEpsilon)
            corner = Vector3f(RowDot(inverse, 0, clip) / w, RowDot(inverse, 1, clip) / w,
                              RowDot(inverse, 2, clip) / w);
        // Camera space looks down -z, so the flip makes depth positive in front. A perspective
        // corner (4, 2, 10) asked for at distance 5 is then scaled by 5 / 10 to (2, 1, 5).
        corner.z = -corner.z;
        // All four at the requested depth; a corner without depth stays where it is.
        if (orthographic)
            corner.z = distance;
        else if (corner.z != 0.0f)
            corner = corner * (distance / corner.z);
        corners[i] = corner;
    }
}

GameObject* CameraRaycastTry(const Camera& camera, const Ray& ray, float distance, uint32_t layerMask)
{
    Ray aimed;
    IRaycast* physics = GetIRaycast();
    // The aimed ray is written only when AimedRay succeeds, so this check has to pass before it is
    // used; it also spares the transform sync for a ray that cannot be cast.
    if (physics == nullptr || !AimedRay(ray, distance, aimed))
        return nullptr;
    // Transforms scripts moved since the last step are pushed to the physics world first.
    if (IPhysics* module = GetIPhysics())
        module->AutoSyncTransforms();
    // Triggers as the physics manager's setting says; the hit's body, or its collider, owns the
    // game object.
    RaycastHit hit;
    if (!physics->Raycast(aimed, distance, EventMask(camera, layerMask), 0, hit))
        return nullptr;
    return physics->GetHitGameObject(hit);
}

GameObject* CameraRaycastTry2D(const Camera& camera, const Ray& ray, float distance, uint32_t layerMask)
{
    Ray aimed;
    IPhysics2D* physics = GetPhysicsManager2D();
    if (physics == nullptr || !AimedRay(ray, distance, aimed))
        return nullptr;
    // The 2D module answers with the game object itself, so there is no hit record to resolve as
    // in the 3D case.
    return physics->Raycast2DFirstGameObject(aimed, distance, EventMask(camera, layerMask));
}
