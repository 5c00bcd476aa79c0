// The spline tube component's refresh on the engine: the tube swept from its own points and settings
// into the editable mesh of its object (every ring around a sample of the path, checked against a
// direct evaluation of the cubic curve in double), rebuilt in place with the same object and engine
// mesh when the settings change, a new modelled object made and cached when there is no mesh, and
// the builder's errors for a missing list or a negative column count leaving the mesh as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::SplineControlPoint;
using ZuvEvovado::SplineTubeShape;

[[maybe_unused]] const bool g_PhysicsLoaded = enginetests::AddTestAssembly(RA::kPhysicsModuleFileName);

class SplineTubeRefreshTest : public ModelFixture
{
protected:
    RA::GameObject* NewObject()
    {
        auto* object = static_cast<RA::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RA::GameObject>::Get()));
        object->Construct();
        return object;
    }
    SplineTubeShape* AddTube(RA::GameObject* object)
    {
        SplineTubeShape* tube = object->AddComponent<SplineTubeShape>();
        if (!m_TubeTracked)
        {
            Track(static_cast<::Object*>(FindMonoScriptByClass(SplineTubeShape::ManagedClass())));
            m_TubeTracked = true;
        }
        return tube;
    }
    // A modelled object (filter, renderer, editable mesh) holding a box, with a tube component.
    SplineTubeShape* TubeOnModelledObject(EditableMesh*& model)
    {
        const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
        model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        return model != nullptr ? AddTube(model->get_gameObject()) : nullptr;
    }
    bool m_TubeTracked = false;
};

class SplineTubeRefreshWarmUp : public enginetests::WarmUpRun<SplineTubeRefreshTest>
{
protected:
    void Exercise() override
    {
        EditableMesh* model = nullptr;
        if (SplineTubeShape* tube = TubeOnModelledObject(model))
        {
            tube->AddDefaultPoints();
            tube->Refresh();
        }
        if (SplineTubeShape* bare = AddTube(NewObject()))
        {
            bare->AddDefaultPoints();
            bare->Refresh();
            Keep(bare->get_Mesh());
            bare->m_ControlPoints = nullptr;
            (void)RaisedClass([&] { bare->Refresh(); });
        }
        (void)LiveModels();
    }
};
void WarmUpSplineTubeRefresh()
{
    SplineTubeRefreshWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_SplineTubeRefreshWarmUpAdded =
    enginetests::AddTestWarmUp(&WarmUpSplineTubeRefresh);

struct Point
{
    double x, y, z;
};

// The cubic curve from a to b at t, in double.
Point Cubic(const SplineControlPoint& a, const SplineControlPoint& b, double t)
{
    const double u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.position.x + w1 * a.outTangent.x + w2 * b.inTangent.x + w3 * b.position.x,
            w0 * a.position.y + w1 * a.outTangent.y + w2 * b.inTangent.y + w3 * b.position.y,
            w0 * a.position.z + w1 * a.outTangent.z + w2 * b.inTangent.z + w3 * b.position.z};
}

double Distance(Vector3 v, Point p)
{
    const double dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(SplineTubeRefreshTest, TheTubeIsSweptIntoTheObjectsOwnMeshAndRebuiltInPlace)
{
    EditableMesh* model = nullptr;
    SplineTubeShape* tube = TubeOnModelledObject(model);
    ASSERT_NE(tube, nullptr);
    tube->AddDefaultPoints();
    tube->m_Columns = 4;
    tube->m_Rows = 6;
    tube->m_Radius = 0.25f;
    const std::size_t models = LiveModels();
    tube->Refresh();
    ASSERT_EQ(tube->get_Mesh(), model) << "the object's own mesh";
    EXPECT_EQ(LiveModels(), models) << "no new object";

    // Two points, 4 columns: 5 samples on the open path, 4 segments; 6 sides a ring, each segment
    // two rings of 12 vertices (every side over its own two) and 6 quads.
    const auto& data = model->Data();
    ASSERT_EQ(data.faces.size(), 24u);
    ASSERT_EQ(data.positions.size(), 96u);
    const SplineControlPoint a = tube->ControlPoints()[0];
    const SplineControlPoint b = tube->ControlPoints()[1];
    for (std::size_t segment = 0; segment < 4; ++segment)
        for (std::size_t ring = 0; ring < 2; ++ring)
        {
            const Point centre = Cubic(a, b, static_cast<double>(segment + ring) / 4.0);
            for (std::size_t k = 0; k < 12; ++k)
            {
                const Vector3 v = data.positions[segment * 24 + ring * 12 + k];
                EXPECT_NEAR(Distance(v, centre), 0.25, 1e-4) << "segment " << segment << " ring " << ring;
            }
        }
    for (const ZuvEvovado::MeshFace& face : data.faces)
        EXPECT_EQ(face.SmoothGroup(), 2) << "smooth shading";
    RA::Mesh* drawn = ZuvEvovado::ModelledMesh::GetMesh(*model);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->get_vertexCount(), 96) << "the engine mesh is rebuilt from it";

    // New settings: a closed loop of 3 sides, flat, rebuilt in the same component and object.
    tube->m_Rows = 3;
    tube->m_CloseLoop = true;
    tube->m_Smooth = false;
    RA::GameObject* object = model->get_gameObject();
    tube->Refresh();
    EXPECT_EQ(tube->get_Mesh(), model);
    EXPECT_EQ(model->get_gameObject(), object);
    EXPECT_EQ(LiveModels(), models);
    // Closed: 4 samples a curve, two curves, 8 segments of 3 quads.
    ASSERT_EQ(model->Data().faces.size(), 24u);
    EXPECT_EQ(model->Data().positions.size(), 8u * 12u);
    for (const ZuvEvovado::MeshFace& face : model->Data().faces)
        EXPECT_EQ(face.SmoothGroup(), 0);
}

TEST_F(SplineTubeRefreshTest, WithoutAMeshANewModelledObjectIsMadeAndCached)
{
    RA::GameObject* holder = NewObject();
    SplineTubeShape* tube = AddTube(holder);
    ASSERT_NE(tube, nullptr);
    tube->AddDefaultPoints();
    ASSERT_EQ(tube->get_Mesh(), nullptr);
    const std::size_t models = LiveModels();
    tube->Refresh();
    EditableMesh* made = Keep(tube->get_Mesh());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->get_gameObject(), holder) << "the builder's own new object";
    EXPECT_EQ(LiveModels(), models + 1);
    // Default settings: 16 columns, 8 rows: 16 segments of 8 quads.
    EXPECT_EQ(made->Data().faces.size(), 128u);
    tube->Refresh();
    EXPECT_EQ(tube->get_Mesh(), made) << "the cached mesh is rebuilt";
    EXPECT_EQ(LiveModels(), models + 1);
}

TEST_F(SplineTubeRefreshTest, BuilderErrorsLeaveTheMeshAsItWas)
{
    EditableMesh* model = nullptr;
    SplineTubeShape* tube = TubeOnModelledObject(model);
    ASSERT_NE(tube, nullptr);
    const std::size_t faces = model->Data().faces.size();
    ASSERT_EQ(faces, 6u) << "the box";
    const struct
    {
        const char* name;
        bool list;
        std::int32_t points;
        std::int32_t columns;
        const char* raised;
    } cases[] = {
        {"no list", false, 0, 16, "NullReferenceException"},
        {"negative columns", true, 2, -1, "ArgumentException"},
        {"one point", true, 1, 16, ""},
        {"no columns", true, 2, 0, ""},
    };
    for (const auto& c : cases)
    {
        tube->m_ControlPoints = c.list ? ZuvEvovado::ControlPointList::New() : nullptr;
        for (std::int32_t i = 0; i < c.points; i += 2)
            tube->AddDefaultPoints();
        if (c.list && c.points == 1)
            tube->m_ControlPoints->RemoveAt(1);
        tube->m_Columns = c.columns;
        EXPECT_EQ(RaisedClass([&] { tube->Refresh(); }), c.raised) << c.name;
        EXPECT_EQ(model->Data().faces.size(), faces) << c.name;
        EXPECT_EQ(tube->get_Mesh(), model) << c.name;
    }
}
} // namespace
} // namespace zuvevovadotests
