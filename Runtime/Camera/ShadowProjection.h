#pragma once
// Shadow projections: the geometry the shadow-map job fits a light's views and projections with.
// A directional light gets one orthographic projection per cascade, fitted either closely to the
// part of the camera slice that holds casters (close fit: the slice clipped against the caster box
// and extended toward the light) or to the bounding sphere of the slice (stable fit: the sphere's
// size does not change as the camera turns, and its origin is snapped to whole shadow texels so
// that the map does not shimmer as the camera moves). A point light gets six 90-degree cube-face
// frusta, a spot light one perspective frustum along its axis.
//
// Projections follow the OpenGL clip-space convention; with a reversed depth buffer the matrices
// that place receivers in a shadow map have their depth row negated (ApplyReversedDepth), while the
// projections the map is drawn with stay as built (the device reverses them itself).
//
// Threads: pure functions of their arguments; the shadow-map job calls them on a worker.

#include <cstdint>

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// Most points ComputeMinimalBoundingSphere accepts.
inline constexpr int kMaxBoundingSpherePoints = 64;

struct ShadowSphere
{
    Vector3f center;
    float radius = 0.0f;
};

// The volume a caster sweeps: a segment with a radius.
struct ShadowCapsule
{
    Vector3f p0;
    Vector3f p1;
    float radius = 0.0f;
};

// Face f (0..5: +x, -x, +y, -y, +z, -z; others are clamped) has the face's x, y and z axes as the
// rows of its rotation; the face looks along -z.
void GetShadowCubeFaceRotation(int face, Matrix4x4f& out);
Vector3f GetShadowCubeFaceDirection(int face);

// out = in with its depth row (row 2) negated when reversed; a plain copy otherwise. out may be in.
void ApplyReversedDepth(bool reversed, const Matrix4x4f& in, Matrix4x4f& out);
// Clip space -1..1 to 0..1 on x, y and z.
void GetShadowBiasMatrix(Matrix4x4f& out);
// The matrix that puts every point at the far depth (no shadow anywhere): zero but m33 = 1, and
// m23 = 1 too with a reversed depth buffer.
void GetNoShadowMatrix(bool reversed, Matrix4x4f& out);

// How far a caster's shadow reaches along direction (unit) from a sphere (center, radius) before it
// leaves the convex volume of the inward-facing planes: the distance to the nearest plane the ray
// crosses on its way out, lengthened by what the sphere needs to pass that plane at the ray's angle.
// 0 when the ray leaves through no plane.
float ShadowSweepDistance(const Vector3f& direction, const Vector3f& center, float radius,
                          const Plane* planes, int planeCount);
// Whether the whole capsule lies inside the sphere: both end spheres do.
bool CapsuleInsideSphere(const ShadowCapsule& capsule, const ShadowSphere& sphere);

// The smallest sphere holding every point (randomised incremental construction, exact up to
// rounding). False, with an error and a zero sphere, for no points, a null array or more than
// kMaxBoundingSpherePoints.
bool ComputeMinimalBoundingSphere(const Vector3f* points, int count, ShadowSphere& out);
// The smallest sphere of a frustum slice's eight corners (corner order of Frustum.h): the sphere on
// the far-face or the near-to-far diagonal when it holds every corner, else the general sphere.
ShadowSphere ComputeShadowSliceSphere(const Vector3f corners[8]);

// The stable fit's share of the shadow range: with k the distance of the far top-right corner over
// the far plane distance, l = 0.4 (orthographic) or 0.4 clamp(1 - fieldOfView / 180, 0, 1), and
// s = (l + sqrt(l² + k² (1 - 2l))) / k².
float StableFitLambda(bool orthographic, float fieldOfView);
float StableFitRangeScale(float k, float lambda);
// k of a camera's standard projection and far distance (the corner at the far top-right of clip
// space, carried back into camera space). 1 for a far distance that is not positive.
float StableFitCornerRatio(const Matrix4x4f& standardProjection, float projectionFar);

// Snaps a world position to whole texels along the light's right and up axes (in double precision,
// so large coordinates do not drift): p -= right fmod(right·p, tx) + up fmod(up·p, ty). An axis whose
// texel size is not a positive finite number is left as it is.
Vector3f SnapToShadowTexels(const Vector3f& position, const Vector3f& right, const Vector3f& up, float texelX,
                            float texelY);

// The near plane of a local light's shadow: max(shadowNearPlane, min(0.01 range, 0.1)).
float LocalShadowNearPlane(float shadowNearPlane, float range);
// Face f of a point light: the view (face rotation times translation to the light), a 90-degree
// perspective of aspect 1 from LocalShadowNearPlane to 1.01 range, and the face direction.
void GetPointShadowFace(int face, const Vector3f& lightPosition, float range, float shadowNearPlane,
                        Matrix4x4f& view, Matrix4x4f& projection, Vector3f& direction);
// A spot light's view (the world-to-light matrix with z negated), its projection (x and y scaled by
// the spot cotangent, from LocalShadowNearPlane to range) and the matrix placing receivers in its
// map: bias × reversed-depth projection × view.
void GetSpotShadowMatrices(const Matrix4x4f& worldToLight, float range, float shadowNearPlane,
                           float cotangent, bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection,
                           Matrix4x4f& worldToShadow);
