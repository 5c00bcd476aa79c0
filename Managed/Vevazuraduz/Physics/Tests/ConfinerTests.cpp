// The confiner on the engine's 3-D and 2-D physics: a camera pushed back to a box volume (and left
// alone inside it), perspective cameras confined by their centre to a polygon, orthographic screen
// rectangles kept inside it, a view wider than the shape ending after 12 passes where an
// independent model of the passes over the square ends, the path cache kept until cleared, the
// shape's transform, shapes that confine nothing, damping and validation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Physics/Confiner.h"
#include "Managed/Vevazuraduz/Physics/Tests/PhysicsCameraFixture.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using RazezAraruz::Vector2;
using Vevazuraduz::CameraState;
using Vevazuraduz::ConfineMode;
using Vevazuraduz::Confiner;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzVirtualCamera;

[[maybe_unused]] const bool g_PhysicsLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
[[maybe_unused]] const bool g_Physics2DLoaded = AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);

const float kLn100 = std::log(100.0f);

class ConfinerTest : public PhysicsCameraTest
{
protected:
    struct Rig
    {
        VevazuraduzVirtualCamera* camera = nullptr;
        Confiner* confiner = nullptr;
    };
    Rig NewRig()
    {
        Rig rig;
        ::GameObject* object = NewGameObject("Camera");
        rig.camera = Add<VevazuraduzVirtualCamera>(*object);
        rig.confiner = Add<Confiner>(*object);
        return rig;
    }
    // A polygon collider of one path through the points, on an object at `position`.
    RA::PolygonCollider2D* NewPolygon(const Vector3f& position, const Vector2* points, int count)
    {
        ::GameObject* object = NewAt("Shape", position);
        core::string error;
        auto* polygon =
            static_cast<PolygonCollider2D*>(AddComponentByName(*object, "PolygonCollider2D", &error));
        EXPECT_NE(polygon, nullptr) << error.c_str();
        if (polygon == nullptr)
            return nullptr;
        auto* managed = Managed<RA::PolygonCollider2D>(polygon);
        SetPoints(managed, points, count);
        return managed;
    }
    static void SetPoints(RA::PolygonCollider2D* polygon, const Vector2* points, int count)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::ManagedClassOf<Vector2>::Get(), count, nullptr);
        ASSERT_NE(array, nullptr);
        std::memcpy(scripting::ArrayData<Vector2>(array), points,
                    sizeof(Vector2) * static_cast<size_t>(count));
        polygon->set_points(array);
    }
    // The square of half-size h about the origin, counter-clockwise.
    RA::PolygonCollider2D* NewSquare(float h, const Vector3f& position = Vector3f(0, 0, 0))
    {
        const Vector2 square[] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        return NewPolygon(position, square, 4);
    }
    // The position adjustment one body-stage callback makes for a camera at `position`.
    static Vector3 Run(Rig& rig, Vector3 position, float deltaTime = -1.0f, bool orthographic = false,
                       float orthographicSize = 1.0f, PipelineStage stage = PipelineStage::Body)
    {
        CameraState state = CameraState::get_Default();
        state.BasePosition = position;
        state.Lens.Orthographic = orthographic;
        state.Lens.OrthographicSize = orthographicSize;
        state.Lens.SensorSize = Vector2{1.0f, 1.0f}; // aspect 1
        rig.confiner->PostStageCallback(rig.camera, stage, state, deltaTime);
        return state.PositionAdjustment;
    }
};

// One pass through a polygon's cache, its outline and the per-camera record, so their first-use
// state is in every test's memory baseline.
class ConfinerWarmUp : public WarmUpRun<ConfinerTest>
{
protected:
    void Exercise() override
    {
        Rig rig = NewRig();
        if (rig.confiner == nullptr)
            return;
        rig.confiner->m_BoundingShape2D = NewSquare(5.0f);
        (void)ConfinerTest::Run(rig, Vector3{7, 0, -10});
        (void)ConfinerTest::Run(rig, Vector3{4.5f, 0, -10}, 0.1f, true, 1.0f);
    }
};
void WarmUpConfiner()
{
    ConfinerWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ConfinerWarmUp = AddTestWarmUp(&WarmUpConfiner);

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ConfinerTest, ACameraOutsideABoxVolumeIsPushedBackAndOneInsideIsLeftAlone)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    ::GameObject* volume = NewBox("Volume", Vector3f(0, 0, 0), Vector3f(10, 4, 10), false);
    rig.confiner->m_ConfineMode = ConfineMode::Confine3D;
    EXPECT_FALSE(rig.confiner->get_IsValid()) << "no volume yet";
    ExpectNear(Run(rig, Vector3{8, 0, 0}), Vector3{0, 0, 0});
    rig.confiner->m_BoundingVolume = Managed<RA::Collider>(Get<BoxCollider>(*volume));
    ASSERT_TRUE(rig.confiner->get_IsValid());
    struct Case
    {
        Vector3 position;
        Vector3 expected;
        bool moved;
    };
    const Case cases[] = {
        {{8, 0, 0}, {-3, 0, 0}, true},
        {{1, 1, 1}, {0, 0, 0}, false},
        {{6, 3, -7}, {-1, -1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position.x);
        ExpectNear(Run(rig, c.position), c.expected);
        EXPECT_EQ(rig.confiner->WasCameraMoved(rig.camera), c.moved);
    }
    // An orthographic screen rectangle is kept inside the volume too: its corners at x = 6.5.
    ExpectNear(Run(rig, Vector3{4.5f, 0, 0}, -1.0f, true, 2.0f), Vector3{-1.5f, 0, 0});
    // Other stages are left alone.
    ExpectNear(Run(rig, Vector3{8, 0, 0}, -1.0f, false, 1.0f, PipelineStage::Aim), Vector3{0, 0, 0});
}

TEST_F(ConfinerTest, APolygonConfinesPerspectiveCentresAndOrthographicScreenRectangles)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    rig.confiner->m_BoundingShape2D = NewSquare(5.0f);
    ASSERT_TRUE(rig.confiner->get_IsValid());
    struct Case
    {
        const char* what;
        Vector3 position;
        bool orthographic;
        float size;
        Vector3 expected;
    };
    const Case cases[] = {
        {"inside", {1, 2, -10}, false, 1, {0, 0, 0}},
        {"perspective right of the shape", {7, 0, -10}, false, 1, {-2, 0, 0}},
        {"perspective beyond a corner", {8, -9, -10}, false, 1, {-3, 4, 0}},
        // Perspective cameras are confined by their centre only, whatever their size says.
        {"perspective centre inside", {4.5f, 0, -10}, false, 3, {0, 0, 0}},
        {"orthographic right edge outside", {4.5f, 0, -10}, true, 1, {-0.5f, 0, 0}},
        {"orthographic top-right corner outside", {4.5f, 4.25f, -10}, true, 1, {-0.5f, -0.25f, 0}},
        {"orthographic inside", {3, 3, -10}, true, 1, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectNear(Run(rig, c.position, -1.0f, c.orthographic, c.size), c.expected);
    }
    // Without m_ConfineScreenEdges an orthographic camera is confined by its centre too.
    rig.confiner->m_ConfineScreenEdges = false;
    ExpectNear(Run(rig, Vector3{4.5f, 0, -10}, -1.0f, true, 1.0f), Vector3{0, 0, 0});
}

// The passes as the confiner makes them, over the square's own closest points (a clamp).
Vector3 ModelScreenPasses(float h, Vector3 pos, float dx, float dy)
{
    const auto clamp = [h](float x, float y)
    {
        const float cx = std::fmin(std::fmax(x, -h), h);
        const float cy = std::fmin(std::fmax(y, -h), h);
        return Vector3{cx - x, cy - y, 0.0f};
    };
    const auto small = [](Vector3 d) { return std::fabs(d.x) < 1e-5f && std::fabs(d.y) < 1e-5f; };
    Vector3 total{0, 0, 0};
    for (int pass = 0; pass < 12; ++pass)
    {
        Vector3 d = clamp(pos.x - dx, pos.y - dy);
        if (small(d))
            d = clamp(pos.x + dx, pos.y - dy);
        if (small(d))
            d = clamp(pos.x - dx, pos.y + dy);
        if (small(d))
            d = clamp(pos.x + dx, pos.y + dy);
        if (small(d))
            break;
        total = total + d;
        pos = pos + d;
    }
    return total;
}

TEST_F(ConfinerTest, AnOrthographicViewWiderThanTheShapeStopsAfterTwelvePasses)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    rig.confiner->m_BoundingShape2D = NewSquare(5.0f);
    const Vector3 positions[] = {{0, 0, -10}, {1, 0.5f, -10}, {-2, 3, -10}};
    for (const Vector3& position : positions)
    {
        SCOPED_TRACE(position.x);
        const Vector3 expected = ModelScreenPasses(5.0f, position, 8.0f, 8.0f);
        const Vector3 actual = Run(rig, position, -1.0f, true, 8.0f);
        EXPECT_TRUE(std::isfinite(actual.x) && std::isfinite(actual.y));
        ExpectNear(actual, expected, 1e-3f);
    }
    // The model itself: a view that fits stops early at the same answer the confiner gives.
    ExpectNear(ModelScreenPasses(5.0f, Vector3{4.5f, 0, 0}, 1.0f, 1.0f), Vector3{-0.5f, 0, 0});
}

TEST_F(ConfinerTest, EditedPointsKeepTheOldCacheUntilItIsCleared)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    RA::PolygonCollider2D* polygon = NewSquare(5.0f);
    ASSERT_NE(polygon, nullptr);
    rig.confiner->m_BoundingShape2D = polygon;
    ExpectNear(Run(rig, Vector3{7, 0, -10}), Vector3{-2, 0, 0});
    // The same path count with a smaller square: the shape's overlap test sees the new one, the
    // outline is still the cached one.
    const Vector2 smaller[] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    SetPoints(polygon, smaller, 4);
    ExpectNear(Run(rig, Vector3{4, 0, -10}), Vector3{1, 0, 0});
    rig.confiner->ClearShapeCache();
    ExpectNear(Run(rig, Vector3{4, 0, -10}), Vector3{-1, 0, 0});
    // A second path changes the count: the cache is rebuilt on its own.
    const Vector2 island[] = {{10, -1}, {12, -1}, {12, 1}, {10, 1}};
    scripting::Array* path = scripting::ArrayNew(scripting::ManagedClassOf<Vector2>::Get(), 4, nullptr);
    ASSERT_NE(path, nullptr);
    std::memcpy(scripting::ArrayData<Vector2>(path), island, sizeof(island));
    polygon->set_pathCount(2);
    polygon->SetPath(1, path);
    // The island's edge at x = 10 is nearest.
    ExpectNear(Run(rig, Vector3{8.5f, 0, -10}), Vector3{1.5f, 0, 0});
}

// A composite of a box and a polygon far apart: two paths, read through one array of the
// composite's own point count, each edge a candidate.
TEST_F(ConfinerTest, ACompositeConfinesToTheNearestOfItsPaths)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    ::GameObject* object = NewAt("Composite", Vector3f(0, 0, 0));
    core::string error;
    auto* body = static_cast<Rigidbody2D*>(AddComponentByName(*object, "Rigidbody2D", &error));
    ASSERT_NE(body, nullptr) << error.c_str();
    body->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    auto* box = static_cast<BoxCollider2D*>(AddComponentByName(*object, "BoxCollider2D", &error));
    ASSERT_NE(box, nullptr) << error.c_str();
    box->SetSize(Vector2f(4.0f, 4.0f));
    box->m_UsedByComposite = true;
    auto* polygon = static_cast<PolygonCollider2D*>(AddComponentByName(*object, "PolygonCollider2D", &error));
    ASSERT_NE(polygon, nullptr) << error.c_str();
    const Vector2f far[] = {Vector2f(8, -2), Vector2f(12, -2), Vector2f(12, 2), Vector2f(8, 2)};
    ASSERT_TRUE(polygon->SetPoints(far, std::size(far)));
    polygon->m_UsedByComposite = true;
    auto* composite =
        static_cast<CompositeCollider2D*>(AddComponentByName(*object, "CompositeCollider2D", &error));
    ASSERT_NE(composite, nullptr) << error.c_str();
    // Polygon geometry, so that the overlap test sees the insides (outlines are only their edges).
    composite->m_GeometryType = int32_t(CompositeGeometryType2D::kPolygons);
    composite->RecreateShapesSlot();
    auto* managed = Managed<RA::CompositeCollider2D>(composite);
    ASSERT_EQ(managed->get_pathCount(), 2);
    rig.confiner->m_BoundingShape2D = managed;
    struct Case
    {
        Vector3 position;
        Vector3 expected;
    };
    const Case cases[] = {
        {{1, 1, -10}, {0, 0, 0}},        // inside the box
        {{10, 1, -10}, {0, 0, 0}},       // inside the polygon
        {{6, 0, -10}, {2, 0, 0}},        // nearer the polygon's left edge
        {{4.5f, 0, -10}, {-2.5f, 0, 0}}, // nearer the box's right edge
        {{0, 3, -10}, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position.x);
        ExpectNear(Run(rig, c.position), c.expected, 1e-3f);
    }
}

TEST_F(ConfinerTest, TheShapesTransformPlacesItsOutline)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    rig.confiner->m_BoundingShape2D = NewSquare(2.0f, Vector3f(10, 0, 0));
    ExpectNear(Run(rig, Vector3{10.5f, 1, -10}), Vector3{0, 0, 0});
    ExpectNear(Run(rig, Vector3{14, 1, -10}), Vector3{-2, 0, 0});
    ExpectNear(Run(rig, Vector3{5, -5, -10}), Vector3{3, 3, 0});
}

TEST_F(ConfinerTest, ShapesOfAnotherKindAndMissingBoundsConfineNothing)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    EXPECT_FALSE(rig.confiner->get_IsValid());
    ExpectNear(Run(rig, Vector3{50, 0, -10}), Vector3{0, 0, 0});
    ::GameObject* box = NewBox2D("Box", Vector3f(0, 0, 0), Vector2f(2, 2), false);
    rig.confiner->m_BoundingShape2D = Managed<RA::Collider2D>(Get<BoxCollider2D>(*box));
    EXPECT_TRUE(rig.confiner->get_IsValid()) << "a shape is set";
    ExpectNear(Run(rig, Vector3{50, 0, -10}), Vector3{0, 0, 0});
    EXPECT_FALSE(rig.confiner->WasCameraMoved(rig.camera));
    // A 3-D volume set while the mode is 2-D is not used either.
    rig.confiner->m_BoundingShape2D = nullptr;
    ::GameObject* volume = NewBox("Volume", Vector3f(0, 0, 0), Vector3f(2, 2, 2), false);
    rig.confiner->m_BoundingVolume = Managed<RA::Collider>(Get<BoxCollider>(*volume));
    EXPECT_FALSE(rig.confiner->get_IsValid());
    ExpectNear(Run(rig, Vector3{50, 0, 0}), Vector3{0, 0, 0});
}

TEST_F(ConfinerTest, DampingEasesTheCorrectionInUnlessItIsZeroOrTheFrameIsAReset)
{
    Rig rig = NewRig();
    ASSERT_TRUE(rig.camera != nullptr && rig.confiner != nullptr);
    rig.confiner->m_BoundingShape2D = NewSquare(5.0f);
    rig.confiner->m_Damping = 1.0f;
    // A reset frame applies it all.
    ExpectNear(Run(rig, Vector3{7, 0, -10}, -1.0f), Vector3{-2, 0, 0});
    // From the previous -2 towards -4: a share 1 − e^(−ln 100 × 0.1) of the difference.
    const float share = 1.0f - std::exp(-kLn100 * 0.1f);
    ExpectNear(Run(rig, Vector3{9, 0, -10}, 0.1f), Vector3{-2.0f - 2.0f * share, 0, 0});
    const float previous = -2.0f - 2.0f * share;
    ExpectNear(Run(rig, Vector3{9, 0, -10}, 0.1f), Vector3{previous + (-4.0f - previous) * share, 0, 0});
    rig.confiner->m_Damping = 0.0f;
    ExpectNear(Run(rig, Vector3{9, 0, -10}, 0.1f), Vector3{-4, 0, 0});
    // Validation raises a negative damping to 0.
    rig.confiner->m_Damping = -3.0f;
    rig.confiner->OnValidate();
    EXPECT_EQ(rig.confiner->m_Damping, 0.0f);
}

TEST_F(ConfinerTest, ANewConfinerConfinesTwoDScreenEdgesUndamped)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.confiner, nullptr);
    EXPECT_EQ(rig.confiner->m_ConfineMode, ConfineMode::Confine2D);
    EXPECT_EQ(rig.confiner->m_BoundingVolume, nullptr);
    EXPECT_EQ(rig.confiner->m_BoundingShape2D, nullptr);
    EXPECT_TRUE(rig.confiner->m_ConfineScreenEdges);
    EXPECT_EQ(rig.confiner->m_Damping, 0.0f);
}
} // namespace
} // namespace enginetests
