/*
 * Checks tangent frame generation in its two steps: each triangle yields a tangent and binormal
 * per corner, and the sum at a vertex is then turned into a unit tangent with a handedness sign in
 * w. Most tests use flat triangles with the normal along +Z, so the expected axes can be read off
 * the coordinates. The rest feed in degenerate or non-finite data, for which the result must still
 * be usable.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/TangentFrames.h"

namespace
{
// Adds the three corners as though they met in one vertex. It relies on a default-constructed
// contribution being zero.
TangentFrameContribution Sum(const TangentFrameContribution (&c)[3])
{
    TangentFrameContribution s;
    for (const TangentFrameContribution& x : c)
    {
        s.tangent = Double3{s.tangent.x + x.tangent.x, s.tangent.y + x.tangent.y, s.tangent.z + x.tangent.z};
        s.binormal =
            Double3{s.binormal.x + x.binormal.x, s.binormal.y + x.binormal.y, s.binormal.z + x.binormal.z};
    }
    return s;
}

// The direction gets a tolerance, but w is a pure sign and must match exactly.
void ExpectTangent(const float (&t)[4], float x, float y, float z, float w)
{
    EXPECT_NEAR(t[0], x, 1e-6f);
    EXPECT_NEAR(t[1], y, 1e-6f);
    EXPECT_NEAR(t[2], z, 1e-6f);
    EXPECT_EQ(t[3], w);
}
} // namespace

TEST(TangentFrames, PlanarTriangleFollowsTextureAxesWeightedByCornerAngles)
{
    TangentFrameContribution c[3];
    ComputeTriangleTangentContributions(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0),
                                        Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), c);
    // A right triangle with two equal legs has angles of 90, 45 and 45 degrees.
    const double angles[3] = {M_PI / 2, M_PI / 4, M_PI / 4};
    for (int i = 0; i < 3; ++i)
    {
        // |det| = 1: unit tangent +X and binormal +Y, times the corner angle.
        EXPECT_NEAR(c[i].tangent.x, angles[i], 1e-9) << i;
        EXPECT_NEAR(c[i].tangent.y, 0.0, 1e-9);
        EXPECT_NEAR(c[i].binormal.y, angles[i], 1e-9) << i;
        EXPECT_NEAR(c[i].binormal.x, 0.0, 1e-9);
    }
    float t[4];
    // The tangents add up to pi along +X and are normalized to 1. Normal cross tangent is +Y, the
    // same way as the binormal, so w is +1.
    FinalizeVertexTangent(Sum(c), Vector3f(0, 0, 1), t);
    ExpectTangent(t, 1, 0, 0, 1);
}

TEST(TangentFrames, CollinearTextureCoordinatesContributeNothing)
{
    // The texture edges (1, 1) and (2, 2) have the determinant 1 * 2 - 2 * 1 = 0. No texture
    // direction can be solved from them, although the triangle itself is sound.
    TangentFrameContribution c[3];
    ComputeTriangleTangentContributions(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                        Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 2), c);
    for (const TangentFrameContribution& x : c)
    {
        EXPECT_EQ(DotDouble3(x.tangent, x.tangent), 0.0);
        EXPECT_EQ(DotDouble3(x.binormal, x.binormal), 0.0);
    }
}

TEST(TangentFrames, FallbackFrameForTangentAlongTheNormal)
{
    struct Case
    {
        Vector3f normal;
        float tx, ty, tz;
    };
    // The tangent is three times the normal, so nothing remains once the part along the normal is
    // removed. The replacement is based on X, or on Y when the normal itself is X.
    const Case cases[] = {
        {Vector3f(0, 0, 1), 1, 0, 0}, {Vector3f(1, 0, 0), 0, 1, 0}, {Vector3f(0, 1, 0), 1, 0, 0}};
    for (const Case& c : cases)
    {
        TangentFrameContribution frame;
        frame.tangent = Double3{c.normal.x * 3.0, c.normal.y * 3.0, c.normal.z * 3.0};
        frame.binormal = Double3{0, 1, 0};
        float t[4];
        FinalizeVertexTangent(frame, c.normal, t);
        EXPECT_NEAR(t[0], c.tx, 1e-6f);
        EXPECT_NEAR(t[1], c.ty, 1e-6f);
        EXPECT_NEAR(t[2], c.tz, 1e-6f);
        EXPECT_NEAR(t[0] * c.normal.x + t[1] * c.normal.y + t[2] * c.normal.z, 0.0f, 1e-6f);
    }
    // The binormal stays zero here, so it gives no sign and w falls back to +1.
    TangentFrameContribution frame;
    frame.tangent = Double3{0, 0, 2};
    float t[4];
    FinalizeVertexTangent(frame, Vector3f(0, 0, 1), t);
    ExpectTangent(t, 1, 0, 0, 1);
}

TEST(TangentFrames, MirroredMappingGivesNegativeHandedness)
{
    TangentFrameContribution c[3];
    // u runs along -x: the binormal is opposite to cross(normal, tangent).
    ComputeTriangleTangentContributions(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0),
                                        Vector2f(1, 0), Vector2f(0, 0), Vector2f(1, 1), c);
    float t[4];
    // The tangent is -X, so normal cross tangent is -Y, while v grows along +Y. The two are
    // opposed, which makes w -1.
    FinalizeVertexTangent(Sum(c), Vector3f(0, 0, 1), t);
    ExpectTangent(t, -1, 0, 0, -1);
}

TEST(TangentFrames, TangentIsMadeOrthogonalToTheNormal)
{
    TangentFrameContribution frame;
    // The part along the normal is 1, so (1, 0, 1) becomes (1, 0, 0).
    frame.tangent = Double3{1, 0, 1};
    frame.binormal = Double3{0, 1, 0};
    float t[4];
    FinalizeVertexTangent(frame, Vector3f(0, 0, 1), t);
    ExpectTangent(t, 1, 0, 0, 1);
    // The second argument is the vector's length. At 1e-11 the result is zero instead of a
    // division by a tiny number; at 5 the y component is 4 / 5 = 0.8.
    EXPECT_EQ(NormalizeDouble3(Double3{1e-11, 0, 0}, 1e-11).x, 0.0);
    EXPECT_DOUBLE_EQ(NormalizeDouble3(Double3{3, 4, 0}, 5).y, 0.8);
}

TEST(TangentFrames, DegenerateAndNonFiniteInputsStayDefined)
{
    TangentFrameContribution c[3];
    // All corners coincide while the texture coordinates are fine, so it is the edges that vanish
    // this time. The zero sum then leads to the fallback tangent.
    const Vector3f p(1, 2, 3);
    ComputeTriangleTangentContributions(p, p, p, Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), c);
    for (const TangentFrameContribution& x : c)
        EXPECT_EQ(DotDouble3(x.tangent, x.tangent), 0.0);
    float t[4];
    FinalizeVertexTangent(Sum(c), Vector3f(0, 0, 1), t);
    ExpectTangent(t, 1, 0, 0, 1);

    const float nan = std::nanf("");
    ComputeTriangleTangentContributions(Vector3f(nan, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                        Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), c);
    FinalizeVertexTangent(Sum(c), Vector3f(0, 0, 1), t);
    // With NaN in a position only the sign is guaranteed, so x, y and z are left unchecked.
    EXPECT_TRUE(t[3] == 1.0f || t[3] == -1.0f);
}
