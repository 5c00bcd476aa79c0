// Spawning on a skinned renderer: the particles start on the mesh as its bones and blend shapes pose
// it at the emission, relative to the emitting system.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ShapeSurfaceSampling.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/ShapeSurface.h"

using namespace skinnedtests;

namespace
{
class ShapeSkinnedSurfaceTest : public SkinnedTest
{
protected:
    // A unit quad in z = 0, corners 0 (0, 0), 1 (1, 0), 2 (0, 1), 3 (1, 1), triangles (0, 1, 2) and
    // (1, 3, 2), normals +z. The corners at x = 0 belong to bone 0, those at x = 1 to bone 1; the
    // bind poses are the bones' inverses at rest (bone b at x = b). One blend-shape channel lifts
    // corner 0 by (0, 0, 1) at its full weight 100 (and turns its normal by normalDelta).
    Mesh* NewQuad(bool withNormals = true, const Vector3f& normalDelta = Vector3f(0, 0, 0))
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        mesh->SetName("Quad");
        DestroyAtTearDown(mesh->GetInstanceID());
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        MeshSetVertices(*mesh, positions, 4);
        if (withNormals)
            MeshSetNormals(*mesh, normals, 4);
        const int32_t indices[6] = {0, 1, 2, 1, 3, 2};
        EXPECT_TRUE(MeshSetIndices(*mesh, -1, MeshTopology::kTriangles, indices, 6, true, 0));
        BoneWeights4 weights[4];
        for (int v = 0; v < 4; ++v)
        {
            weights[v].weight[0] = 1.0f;
            weights[v].boneIndex[0] = (v == 1 || v == 3) ? 1 : 0;
        }
        EXPECT_TRUE(MeshSetBoneWeights(*mesh, weights, 4));
        Matrix4x4f poses[2];
        Matrix4x4SetTranslate(poses[0], Vector3f(0, 0, 0));
        Matrix4x4SetTranslate(poses[1], Vector3f(-1, 0, 0));
        MeshSetBindposes(*mesh, poses, 2);
        BlendShapeData& shapes = mesh->m_Shapes;
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 0, 1);
        delta.normal = normalDelta;
        delta.index = 0;
        shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        frame.hasNormals = true;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        MeshRecalculateBounds(*mesh);
        return mesh;
    }

    // The quad's rig with bone 1 raised by 2 along z and the blend shape at half weight: the posed
    // corners are (0, 0, 0.5), (1, 0, 2), (0, 1, 0), (1, 1, 2).
    Rig PosedQuad()
    {
        Rig rig = NewRig(NewQuad(), 2);
        TransformSetLocalPosition(Access(*rig.bones[1]), Vector3f(1, 0, 2));
        rig.renderer->SetBlendShapeWeight(0, 50.0f);
        return rig;
    }

    static void SkinnedShape(ShapeModule& m, SkinnedMeshRenderer& renderer, int32_t placement)
    {
        m.type = kShapeSkinnedMeshRenderer;
        m.m_SkinnedMeshRenderer.SetInstanceID(renderer.GetInstanceID());
        m.placementMode = placement;
        m.ResetSeed(4321);
    }

    // count points (with their normals) from the prepared module's sampler.
    static std::vector<Vector3f> Sample(ShapeModule& m, size_t count,
                                        std::vector<Vector3f>* normals = nullptr)
    {
        return shapetests::SampleSurface(m, count, nullptr, nullptr, normals);
    }

    // Whether p lies on the triangle (a, b, c): in its plane and inside it.
    static bool OnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        const Vector3f u = b - a, v = c - a, w = p - a;
        const double uu = Dot(u, u), uv = Dot(u, v), vv = Dot(v, v), wu = Dot(w, u), wv = Dot(w, v);
        const double det = uu * vv - uv * uv;
        const double s = (vv * wu - uv * wv) / det, t = (uu * wv - uv * wu) / det;
        const Vector3f back = a + u * float(s) + v * float(t);
        const Vector3f miss = back - p;
        return s >= -1e-5 && t >= -1e-5 && s + t <= 1.0 + 1e-5 && Dot(miss, miss) < 1e-9f;
    }
    static float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // The posed corners, moved by offset.
    static std::vector<Vector3f> Posed(const Vector3f& offset)
    {
        std::vector<Vector3f> corners = {{0, 0, 0.5f}, {1, 0, 2}, {0, 1, 0}, {1, 1, 2}};
        for (Vector3f& c : corners)
            c = c + offset;
        return corners;
    }

    // Counts the points on each posed triangle; every point must lie on one of them.
    static void ExpectOnPosedTriangles(const std::vector<Vector3f>& points, const Vector3f& offset)
    {
        const std::vector<Vector3f> k = Posed(offset);
        size_t first = 0, second = 0;
        for (const Vector3f& p : points)
        {
            const bool a = OnTriangle(p, k[0], k[1], k[2]), b = OnTriangle(p, k[1], k[3], k[2]);
            EXPECT_TRUE(a || b) << p.x << ", " << p.y << ", " << p.z;
            first += a ? 1 : 0;
            second += b ? 1 : 0;
        }
        EXPECT_GT(first, points.size() / 4);
        EXPECT_GT(second, points.size() / 4);
    }
};
} // namespace

// Triangle placement: every particle lies on one of the posed triangles (bones moved, blend shape
// applied), none on the quad at rest; edge placement stays on the posed edges.
TEST_F(ShapeSkinnedSurfaceTest, ParticlesStartOnThePosedTriangles)
{
    Rig rig = PosedQuad();
    ShapeModule m;
    SkinnedShape(m, *rig.renderer, 2);
    m.PrepareEmission();
    ASSERT_NE(m.skinningState.state, nullptr);
    ASSERT_EQ(m.weights.size(), 2u);
    std::vector<Vector3f> normals;
    const std::vector<Vector3f> points = Sample(m, 4000, &normals);
    ExpectOnPosedTriangles(points, Vector3f(0, 0, 0));
    size_t raised = 0;
    for (const Vector3f& p : points)
        raised += p.z > 1e-3f ? 1 : 0;
    EXPECT_GT(raised, points.size() * 9 / 10) << "the quad at rest lies in z = 0";
    // The bones only move: the normals stay +z.
    for (const Vector3f& n : normals)
        EXPECT_NEAR(n.z, 1.0f, 1e-5f);
    m.ReleaseEmission();
    EXPECT_EQ(m.skinningState.state, nullptr);
}

// As the renderer's skinning, a blend shape's normal deltas turn the normals of a mesh that has
// normals; a mesh without keeps its stand-in +z (the bones only move).
TEST_F(ShapeSkinnedSurfaceTest, NormalDeltasTurnOnlyTheNormalsOfAMeshThatHasThem)
{
    for (const bool withNormals : {true, false})
    {
        SCOPED_TRACE(withNormals);
        Rig rig = NewRig(NewQuad(withNormals, Vector3f(1, 0, 0)), 2);
        rig.renderer->SetBlendShapeWeight(0, 100.0f);
        ShapeModule m;
        SkinnedShape(m, *rig.renderer, 0);
        m.PrepareEmission();
        ASSERT_NE(m.skinningState.state, nullptr);
        std::vector<Vector3f> normals;
        const std::vector<Vector3f> points = Sample(m, 400, &normals);
        size_t turned = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(normals[i].z, 1.0f, 1e-5f);
            turned += std::fabs(normals[i].x - 1.0f) < 1e-5f ? 1 : 0;
            if (!withNormals)
            {
                EXPECT_EQ(normals[i].x, 0.0f) << i;
            }
        }
        if (withNormals)
        {
            EXPECT_GT(turned, 0u) << "corner 0's normal takes its delta";
        }
        m.ReleaseEmission();
    }
}

// Vertex placement gives exactly the four posed corners, each about a quarter of the time (the two
// triangles share two corners: 0 and 3 a sixth each, 1 and 2 a third each).
TEST_F(ShapeSkinnedSurfaceTest, VertexPlacementGivesThePosedCorners)
{
    Rig rig = PosedQuad();
    ShapeModule m;
    SkinnedShape(m, *rig.renderer, 0);
    m.PrepareEmission();
    ASSERT_NE(m.skinningState.state, nullptr);
    const std::vector<Vector3f> corners = Posed(Vector3f(0, 0, 0));
    const double expected[4] = {1.0 / 6.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0};
    std::vector<size_t> hits(4, 0);
    const std::vector<Vector3f> points = Sample(m, 24000);
    for (const Vector3f& p : points)
    {
        bool found = false;
        for (size_t k = 0; k < 4; ++k)
        {
            const Vector3f d = p - corners[k];
            if (Dot(d, d) < 1e-10f)
            {
                ++hits[k];
                found = true;
            }
        }
        EXPECT_TRUE(found) << p.x << ", " << p.y << ", " << p.z;
    }
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(double(hits[k]) / double(points.size()), expected[k], 0.015) << k;
    m.ReleaseEmission();
}

// The skin is captured relative to the given matrix, and anew at each preparation: the renderer
// moved away by (0, -3, 0) from the matrix's space, then its blend shape turned off.
TEST_F(ShapeSkinnedSurfaceTest, TheCaptureFollowsTheMatrixAndTheCurrentPose)
{
    Rig rig = PosedQuad();
    ShapeModule m;
    SkinnedShape(m, *rig.renderer, 2);
    Matrix4x4f worldToSystem;
    Matrix4x4SetTranslate(worldToSystem, Vector3f(0, -3, 0));
    m.PrepareEmission(worldToSystem);
    ExpectOnPosedTriangles(Sample(m, 800), Vector3f(0, -3, 0));
    m.ReleaseEmission();

    rig.renderer->SetBlendShapeWeight(0, 0.0f);
    m.PrepareEmission();
    const std::vector<Vector3f> points = Sample(m, 800);
    const Vector3f flat0(0, 0, 0), raised1(1, 0, 2), flat2(0, 1, 0), raised3(1, 1, 2);
    for (const Vector3f& p : points)
        EXPECT_TRUE(OnTriangle(p, flat0, raised1, flat2) || OnTriangle(p, raised1, raised3, flat2))
            << p.x << ", " << p.y << ", " << p.z;
    m.ReleaseEmission();
}

// Only the skinned renderer type captures a skin; a renderer whose bones cannot be resolved gives
// none and its vertices are sampled as stored; a copy of the module holds nothing.
TEST_F(ShapeSkinnedSurfaceTest, OnlyAResolvableSkinIsCaptured)
{
    Rig rig = PosedQuad();
    ShapeModule m;
    SkinnedShape(m, *rig.renderer, 2);
    m.PrepareEmission();
    ASSERT_NE(m.skinningState.state, nullptr);
    const ShapeModule copy = m;
    EXPECT_EQ(copy.skinningState.state, nullptr);
    m.ReleaseEmission();

    // One bone reference for two bind poses: no skin matrices, the mesh at rest.
    Rig missing = NewRig(NewQuad(), 2, 1);
    ShapeModule rest;
    SkinnedShape(rest, *missing.renderer, 2);
    rest.PrepareEmission();
    EXPECT_EQ(rest.skinningState.state, nullptr);
    for (const Vector3f& p : Sample(rest, 64))
        EXPECT_EQ(p.z, 0.0f);
    rest.ReleaseEmission();
}

// A skinned mesh destroyed while an emission holds its skin lets go of it.
TEST_F(ShapeSkinnedSurfaceTest, ADestroyedMeshLetsGoOfTheSkin)
{
    Rig rig = PosedQuad();
    ShapeModule m;
    SkinnedShape(m, *rig.renderer, 2);
    m.PrepareEmission();
    ASSERT_NE(m.skinningState.state, nullptr);
    m.OnMeshDeleted();
    EXPECT_EQ(m.skinningState.state, nullptr);
    m.ReleaseEmission();
}

// End to end: a particle system emitting from the renderer is placed at the renderer, so the
// particles start on the posed quad in the renderer's space (the rig 3 units up, the system's own
// object elsewhere); simulated in world space they start on the quad where it is drawn.
TEST_F(ShapeSkinnedSurfaceTest, ASystemEmitsOnThePosedQuadInTheRenderersSpace)
{
    struct Case
    {
        int32_t space;
        Vector3f offset;
    };
    for (const Case& c : {Case{kParticleSimulationSpaceLocal, Vector3f(0, 0, 0)},
                          Case{kParticleSimulationSpaceWorld, Vector3f(0, 3, 0)}})
    {
        SCOPED_TRACE(c.space);
        Rig rig = NewRig(NewQuad(), 2, -1, Vector3f(0, 3, 0));
        TransformSetLocalPosition(Access(*rig.bones[1]), Vector3f(1, 0, 2));
        rig.renderer->SetBlendShapeWeight(0, 50.0f);
        GameObject* go = NewChild("Sparks", nullptr, Vector3f(5, 0, 0));
        core::string error;
        auto* system = static_cast<ParticleSystem*>(
            AddComponent(*go, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(system, nullptr) << error.c_str();
        system->Stop(kParticleStopEmittingAndClear);
        system->GetParameters().moveWithTransform = c.space;
        MinMaxCurveInit(system->GetModules().initial.startSpeed, kCurveModeConstant, 0.0f);
        ShapeModule& shape = system->GetModules().shape;
        shape.enabled = true;
        SkinnedShape(shape, *rig.renderer, 2);
        system->Emit(200);
        const ParticleStorage& s = system->GetParticles();
        ASSERT_EQ(s.GetParticleCount(), 200u);
        std::vector<Vector3f> points;
        for (size_t i = 0; i < s.GetParticleCount(); ++i)
            points.push_back(Vector3f(s.position[0][i], s.position[1][i], s.position[2][i]));
        ExpectOnPosedTriangles(points, c.offset);
        EXPECT_EQ(shape.skinningState.state, nullptr) << "released after the emission";
    }
}
