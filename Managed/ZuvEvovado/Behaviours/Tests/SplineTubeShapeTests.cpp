// The spline tube component on the engine: its stored fields in order with their defaults, the two
// default points appended (not replacing), and the mesh found on the same object and cached until
// it is destroyed or replaced.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::SplineControlPoint;
using ZuvEvovado::SplineTubeShape;

// Fixture for the tests below and for the warm-up, which runs as a subclass of it, so both create
// components by the same route.
class SplineTubeShapeTest : public enginetests::ScriptedEngineTest
{
protected:
    // Attaches the script class of T to an engine object and returns the managed instance rather
    // than the engine's behaviour. The cast is unchecked; it holds because the class passed to
    // AddScript comes from the same T. The result is null when no behaviour was made, so callers
    // check it before use.
    template <typename T>
    T* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
};

// The first components' scripts, lists and lookups, made before the first test.
class SplineTubeShapeWarmUp : public enginetests::WarmUpRun<SplineTubeShapeTest>
{
protected:
    // Walks the same lookups as the tests: one that finds no mesh, one replaced through set_Mesh,
    // and one made after the set mesh was destroyed with its object.
    void Exercise() override
    {
        ::GameObject* holder = NewGameObject("warm");
        ::GameObject* other = NewGameObject("warm other");
        if (SplineTubeShape* tube = Add<SplineTubeShape>(*holder))
        {
            tube->AddDefaultPoints();
            (void)tube->get_Mesh();
            (void)Add<EditableMesh>(*holder);
            tube->set_Mesh(Add<EditableMesh>(*other));
            DestroyObjectImmediately(other, true);
            (void)tube->get_Mesh();
        }
        (void)scripting::ManagedClassOf<SplineControlPoint>::Get();
        DestroyObjectImmediately(holder, true);
    }
};
void WarmUpSplineTubeShape()
{
    SplineTubeShapeWarmUp warm;
    warm.Run();
}
// The initializer of this namespace-scope constant does the registration, before any test body
// runs; the value itself is never read.
[[maybe_unused]] const bool g_SplineTubeShapeWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSplineTubeShape);

// Compares exactly, without a tolerance. That is enough here because the expected coordinates are
// small whole numbers, which a float holds exactly.
bool Same(RA::Vector3 a, RA::Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(SplineTubeShapeTest, StoredFieldsComeInOrderWithTheirDefaults)
{
    // Looking the class up by image, namespace and name must give the same record as the C++ type,
    // so a renamed or unregistered class stops the test here.
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                 ZuvEvovado::kZuvEvovadoNamespace, "SplineTubeShape");
    ASSERT_EQ(klass, SplineTubeShape::ManagedClass());
    const char* stored[] = {"m_ControlPoints", "m_CloseLoop", "m_Radius", "m_Rows",
                            "m_Columns",       "m_Smooth",    "m_ReservedFlag"};
    // Seven stored fields plus the mesh cache need at least eight. This is an assertion because
    // index 7 is read further down; further fields may follow without failing it.
    ASSERT_GE(scripting::ClassGetFieldCount(klass), std::size(stored) + 1);
    for (std::size_t i = 0; i < std::size(stored); ++i)
    {
        // Position matters as well as name: field i must be the i-th entry of the list, so
        // reordering the members fails even when all of them are still there.
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), stored[i]);
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RA::SerializeField::ManagedClass())) << stored[i];
    }
    // The field straight after the stored ones, index 7, must carry the not-serialized flag.
    EXPECT_NE(scripting::FieldGetFlags(scripting::ClassGetField(klass, std::size(stored))) &
                  scripting::kFieldNotSerialized,
              0)
        << "the mesh cache is never stored";
    // The control point is stored as its four fields.
    scripting::ClassRecord* point = scripting::ManagedClassOf<SplineControlPoint>::Get();
    ASSERT_NE(point, nullptr);
    // Exactly four here, unlike the component's lower bound, with the rotation last at index 3.
    ASSERT_EQ(scripting::ClassGetFieldCount(point), 4u);
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(point, 3)), "rotation");

    ::GameObject* object = NewGameObject("tube");
    SplineTubeShape* tube = Add<SplineTubeShape>(*object);
    ASSERT_NE(tube, nullptr);
    EXPECT_TRUE(tube->ControlPoints().empty());
    ASSERT_NE(tube->m_ControlPoints, nullptr) << "an empty list, not none";
    EXPECT_FALSE(tube->CloseLoop());
    EXPECT_EQ(tube->Radius(), 0.5f);
    EXPECT_EQ(tube->Rows(), 8);
    EXPECT_EQ(tube->Columns(), 16);
    EXPECT_TRUE(tube->Smooth());
    EXPECT_FALSE(tube->m_ReservedFlag);
}

// Two calls must give four points. With replacing instead of appending there would be two, and the
// size assertion stops before the loop reads past them.
TEST_F(SplineTubeShapeTest, DefaultPointsAreAppended)
{
    ::GameObject* object = NewGameObject("tube");
    SplineTubeShape* tube = Add<SplineTubeShape>(*object);
    ASSERT_NE(tube, nullptr);
    tube->AddDefaultPoints();
    tube->AddDefaultPoints();
    const auto points = tube->ControlPoints();
    ASSERT_EQ(points.size(), 4u);
    // Steps by pairs, (0, 1) then (2, 3). Both pairs are held to the same values, so the second
    // call must not shift its points to follow the first.
    for (std::size_t i = 0; i < 4; i += 2)
    {
        EXPECT_TRUE(Same(points[i].position, {0, 0, 0}));
        // Tangents are stored as positions, not as offsets from their point: the second point sits
        // at x = 3 and its tangents also have x = 3, two units to either side in z.
        EXPECT_TRUE(Same(points[i].inTangent, {0, 0, -2}));
        EXPECT_TRUE(Same(points[i].outTangent, {0, 0, 2}));
        EXPECT_TRUE(Same(points[i + 1].position, {3, 0, 0}));
        EXPECT_TRUE(Same(points[i + 1].inTangent, {3, 0, 2}));
        EXPECT_TRUE(Same(points[i + 1].outTangent, {3, 0, -2}));
        EXPECT_EQ(points[i + 1].rotation.w, 1.0f);
        EXPECT_EQ(points[i + 1].rotation.x, 0.0f);
    }
}

TEST_F(SplineTubeShapeTest, TheMeshIsFoundOnTheObjectAndCachedUntilGone)
{
    ::GameObject* object = NewGameObject("tube");
    SplineTubeShape* tube = Add<SplineTubeShape>(*object);
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->get_Mesh(), nullptr) << "no mesh on the object";

    // The mesh is added after a lookup that found none, so this also shows that an empty result is
    // not remembered.
    EditableMesh* first = Add<EditableMesh>(*object);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tube->get_Mesh(), first);

    ::GameObject* elsewhere = NewGameObject("elsewhere");
    EditableMesh* other = Add<EditableMesh>(*elsewhere);
    ASSERT_NE(other, nullptr);
    tube->set_Mesh(other);
    EXPECT_EQ(tube->get_Mesh(), other) << "a set mesh replaces the cache, wherever it is";

    // Destroyed at once, so the very next lookup meets a dead cache. The first mesh is still on
    // the tube's own object, and that is what the lookup must return to.
    DestroyObjectImmediately(elsewhere, true);
    EXPECT_EQ(tube->get_Mesh(), first) << "a destroyed cache is looked up again";
}
} // namespace
} // namespace zuvevovadotests
