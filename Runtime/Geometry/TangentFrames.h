#pragma once
// Tangent frames for mesh vertices: per-triangle corner contributions (angle-weighted) and the final
// per-vertex four-component tangent, orthogonal to the normal, with handedness in w. Intermediate
// values are double precision. Stateless; any thread.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct Double3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct TangentFrameContribution
{
    Double3 tangent;
    Double3 binormal;
};

// Texture-coordinate determinants below this are degenerate: the triangle contributes nothing.
inline constexpr double kTangentDeterminantEpsilon = 1e-8;

void ComputeTriangleTangentContributions(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                         const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                                         TangentFrameContribution out[3]);
// out: x, y, z (unit or zero) and w = +1 or -1.
void FinalizeVertexTangent(const TangentFrameContribution& accumulated, const Vector3f& normal, float out[4]);

// vector / length when length > 1e-10, else zero.
Double3 NormalizeDouble3(const Double3& vector, double length);
double DotDouble3(const Double3& a, const Double3& b);
