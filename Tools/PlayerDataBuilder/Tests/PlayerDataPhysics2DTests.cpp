// 2D physics in described data: the "physics2d" block checked by kind and range, the 2D body and box
// fields the builder sets and refuses (with the place named), and what a level stores, read back
// through the engine's loader.
#include <gtest/gtest.h>

#include <string>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// Holds one JSON member without the enclosing braces, so each use puts "{" before it and appends
// ", ..." and "}" after it. The text it completes is a whole description with the smallest scene
// used here.
const std::string kScene = R"("scene": {"path": "Assets/A.durez"})";

// One accepted block is checked value by value, then a table of bad blocks must each fail to parse
// with a message naming the key. The good values are read before the loop because the loop parses
// into the same description and error.
TEST(PlayerDataDescriptionTest, Physics2DSettingsAreCheckedByKindAndRange)
{
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(
        "{" + kScene +
            R"(, "physics2d": {"gravity": [1, -2.5], "velocityIterations": 12, "autoSimulation": false, )"
            R"("m_JobOptions": {"useMultithreading": true, "useConsistencySorting": true}}})",
        d, error))
        << error;
    // 1 and -2.5 have exact binary forms, so plain equality is enough for these floats.
    EXPECT_EQ(d.physics2d.gravity[0], 1.0f);
    EXPECT_EQ(d.physics2d.gravity[1], -2.5f);
    EXPECT_EQ(d.physics2d.velocityIterations, 12);
    // The block leaves this key out, so the value must be the struct's own default. Comparing with
    // a fresh DescribedPhysics2D keeps the test valid when the default changes.
    EXPECT_EQ(d.physics2d.positionIterations, DescribedPhysics2D().positionIterations);
    EXPECT_FALSE(d.physics2d.autoSimulation);
    // The two job options are nested under "m_JobOptions" in the JSON but are plain members of
    // physics2d once parsed.
    EXPECT_TRUE(d.physics2d.useMultithreading);
    EXPECT_TRUE(d.physics2d.useConsistencySorting);
    struct Case
    {
        // Raw JSON for the value of "physics2d", which need not be an object: the last case puts a
        // bare 3 there.
        const char* physics;
        // Text that must occur somewhere in the error: a key path with its reason, or just the
        // key's name where the wording is left open.
        const char* shown;
    };
    // The bad numbers lie on both sides of the range 1 to 1000000: 0 is just below it and 2000000
    // above it. 1.5 lies inside the range and fails for not being whole. The two entries that
    // expect just a name are keys the block does not take, one of them nested in m_JobOptions.
    for (const Case& c :
         {Case{R"({"gravity": [0, 1, 2]})", "physics2d.gravity: must be an array of 2 numbers"},
          Case{R"({"velocityIterations": 0})", "physics2d.velocityIterations: must be from 1 to 1000000"},
          Case{R"({"positionIterations": 2000000})",
               "physics2d.positionIterations: must be from 1 to 1000000"},
          Case{R"({"positionIterations": 1.5})", "physics2d.positionIterations: must be a whole number"},
          Case{R"({"autoSyncTransforms": "yes"})", "physics2d.autoSyncTransforms: must be a boolean"},
          Case{R"({"m_JobOptions": {"useMultithreading": 1}})",
               "physics2d.m_JobOptions.useMultithreading: must be a boolean"},
          Case{R"({"m_JobOptions": {"m_NewContactsPerJob": 3}})", "m_NewContactsPerJob"},
          Case{R"({"m_JobOptions": []})", "physics2d.m_JobOptions: must be an object"},
          Case{R"({"queriesHitTriggers": true})", "queriesHitTriggers"},
          Case{R"(3)", "physics2d: must be an object"}})
    {
        EXPECT_FALSE(
            ParsePlayerDataDescription("{" + kScene + R"(, "physics2d": )" + c.physics + "}", d, error))
            << c.physics;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

// Gives the component tests a one-object scene built from a JSON fragment and a folder to write
// the built level into. Parsing, starting the engine, building and loading stay in the tests,
// since each of them checks a different step.
class PlayerDataPhysics2DTest : public ::testing::Test
{
protected:
    // Runs before each test body, so what stays allocated under kMemNewDelete is not held against
    // the test. The exemption covers that one label; objects loaded from a built level still have
    // to be deleted before the test ends.
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // A scene of one object with the given components.
    bool Describe(const std::string& components, PlayerDataDescription& description, std::string& error)
    {
        // The fragment lands inside the "components" array, so it may hold one entry or several
        // separated by commas, and an entry may be an object or a bare class name in quotes. The
        // closing text ends the array, the object, the object list, the scene and the document.
        const std::string json =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Box", "position": [1, 2, 0],
                "components": [)" +
            components + R"(]}]}})";
        // Succeeds for field values the builder later refuses: the range table below asserts true
        // here for its bad entries too.
        return ParsePlayerDataDescription(json, description, error);
    }
    // gtest makes a new fixture for each test, so each starts with its own folder.
    // LoadBuiltResourcesAndLevel creates "Data" in it and fails if that exists already, which
    // allows one load per test.
    TemporaryDirectory folder{"builder-physics2d"};
};
} // namespace

// Each entry must parse, and the outcome is then decided by BuildPlayerData. Entries with a null
// error guard against refusing too much, the others against accepting too much.
TEST_F(PlayerDataPhysics2DTest, FieldsOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* component;
        const char* error; // null: built
    };
    // Accepted and refused values sit on either side of a limit: m_Constraints 5 builds and 8 is
    // past 7, m_VertexDistance 0.01 builds and 0.0001 does not. In m_Points an empty path is
    // accepted, but a point of three numbers is not, nor is [[0, 0]], which is one level too
    // shallow: its single path would have the numbers 0 and 0 as its points.
    const Case cases[] = {
        {R"({"class": "Rigidbody2D", "fields": {"m_BodyType": 1, "m_Mass": 3, "m_Constraints": 5}})",
         nullptr},
        {R"({"class": "BoxCollider2D", "fields": {"m_Size": [2, 1], "m_Offset": [0, -1], "m_IsTrigger": true}})",
         nullptr},
        {R"({"class": "Rigidbody2D", "fields": {"m_BodyType": 3}})",
         "fields.m_BodyType: the field \"m_BodyType\" of Rigidbody2D takes a number from 0 to 2"},
        {R"({"class": "Rigidbody2D", "fields": {"m_Mass": 0}})", "of Rigidbody2D takes a number from 0.0001"},
        {R"({"class": "Rigidbody2D", "fields": {"m_Constraints": 8}})", "takes a number from 0 to 7"},
        {R"({"class": "Rigidbody2D", "fields": {"m_Interpolate": 1.5}})", "m_Interpolate"},
        {R"({"class": "BoxCollider2D", "fields": {"m_Size": [-1, 2]}})",
         "takes [x, y] as numbers from at least 0"},
        {R"({"class": "BoxCollider2D", "fields": {"m_Density": -1}})", "fields.m_Density"},
        {R"({"class": "BoxCollider2D", "fields": {"m_Radius": 1}})", "stores no field \"m_Radius\""},
        {R"({"class": "BoxCollider2D", "fields": {"m_AutoTiling": true}})", nullptr},
        {R"({"class": "BoxCollider2D", "fields": {"m_AutoTiling": 1}})", "fields.m_AutoTiling"},
        {R"({"class": "PolygonCollider2D", "fields": {"m_Points": [[[0, 0], [1, 0], [0, 1]], []]}})",
         nullptr},
        {R"({"class": "PolygonCollider2D", "fields": {"m_Points": [[[0, 0], [1, 0, 2]]]}})",
         "fields.m_Points: the field \"m_Points\" of PolygonCollider2D takes an array of paths, each an "
         "array of "
         "points [x, y]"},
        {R"({"class": "PolygonCollider2D", "fields": {"m_Points": [[[0, 0], [2000000, 0], [0, 1]]]}})",
         "fields.m_Points"},
        {R"({"class": "PolygonCollider2D", "fields": {"m_Points": [[0, 0]]}})", "fields.m_Points"},
        {R"({"class": "PolygonCollider2D", "fields": {"m_Points": {"x": 1}}})", "fields.m_Points"},
        {R"({"class": "CompositeCollider2D", "fields": {"m_GeometryType": 1, "m_VertexDistance": 0.01}})",
         nullptr},
        {R"({"class": "CompositeCollider2D", "fields": {"m_GeometryType": 2}})",
         "the field \"m_GeometryType\" of CompositeCollider2D takes a number from 0 to 1"},
        {R"({"class": "CompositeCollider2D", "fields": {"m_GenerationType": -1}})",
         "fields.m_GenerationType"},
        {R"({"class": "CompositeCollider2D", "fields": {"m_VertexDistance": 0.0001}})",
         "fields.m_VertexDistance"},
        {R"({"class": "CompositeCollider2D", "fields": {"m_EdgeRadius": -1}})", "fields.m_EdgeRadius"},
        {R"({"class": "CompositeCollider2D", "fields": {"m_ColliderPaths": []}})",
         "stores no field \"m_ColliderPaths\""},
        {R"({"class": "BoxCollider2D", "fields": {"m_UsedByComposite": 1}})", "fields.m_UsedByComposite"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each entry, so neither a description nor a message can carry over from the
        // entry before.
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(Describe(c.component, description, error)) << c.component << "\n" << error;
        // A new engine for each entry. It is declared before the build, so the build is destroyed
        // first while the engine still exists.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        // Checks both directions at once: an entry without an expected error must build, and one
        // with an error must not.
        EXPECT_EQ(built, c.error == nullptr) << c.component << "\n" << error;
        if (c.error != nullptr)
        {
            // A substring search, so an entry can give the whole message with its place or just
            // the part that matters, such as "takes a number from 0 to 7".
            EXPECT_NE(error.find(c.error), std::string::npos) << c.component << "\n" << error;
        }
    }
}

// Takes two components from JSON through the written files and back into live objects, then
// compares their members with the numbers described.
TEST_F(PlayerDataPhysics2DTest, TheLevelStoresTheBodyAndTheBoxAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(Describe(R"({"class": "Rigidbody2D", "fields": {"m_BodyType": 1, "m_GravityScale": -2,
                              "m_Interpolate": 2, "m_Constraints": 4, "m_SleepingMode": 2}},
                            {"class": "BoxCollider2D", "fields": {"m_Size": [3, 0.5], "m_Offset": [0.25, 0],
                              "m_EdgeRadius": 0.1, "m_Density": 4}})",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // The loader reads from files on disk and not from the build in memory, so the values below
    // have gone through the stored format.
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> bodies(kMemTempAlloc);
    FindAllObjectsOfType(Rigidbody2D::GetClassRuntimeType(), bodies, ObjectSortMode::kByInstanceID);
    // Besides making bodies[0] valid, the count shows that the one described body was stored once
    // and that nothing else added another.
    ASSERT_EQ(bodies.size(), 1u);
    const auto* body = static_cast<Rigidbody2D*>(bodies[0]);
    // Reached through the component's own game object, so this also shows that the link from the
    // body to the described "Box" was stored.
    EXPECT_STREQ(body->GetGameObject().GetName(), "Box");
    EXPECT_EQ(body->m_BodyType, 1);
    EXPECT_FLOAT_EQ(body->m_GravityScale, -2.0f);
    EXPECT_EQ(body->m_Interpolate, 2);
    EXPECT_EQ(body->m_Constraints, 4);
    EXPECT_EQ(body->m_SleepingMode, 2);
    dynamic_array<Object*> boxes(kMemTempAlloc);
    FindAllObjectsOfType(BoxCollider2D::GetClassRuntimeType(), boxes, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(boxes.size(), 1u);
    const auto* box = static_cast<BoxCollider2D*>(boxes[0]);
    EXPECT_FLOAT_EQ(box->m_Size.x, 3.0f);
    EXPECT_FLOAT_EQ(box->m_Size.y, 0.5f);
    EXPECT_FLOAT_EQ(box->m_Offset.x, 0.25f);
    // 0.1 has no exact binary form, so the comparison allows the few rounding steps that
    // EXPECT_FLOAT_EQ permits.
    EXPECT_FLOAT_EQ(box->m_EdgeRadius, 0.1f);
    EXPECT_FLOAT_EQ(box->m_Density, 4.0f);
    // Comes after the last read because it deletes the objects that body and box point to, and
    // before the engine goes out of scope.
    UnloadResourcesAndLevel();
}

// Checks that nested arrays keep their shape as well as their numbers: three paths with four
// points, no point and one point.
TEST_F(PlayerDataPhysics2DTest, TheLevelStoresThePolygonPathsAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    // The body is given as a bare class name, the short form for a component without fields. The
    // empty path stands between two others so that dropping it would shift the third.
    ASSERT_TRUE(Describe(R"("Rigidbody2D", {"class": "PolygonCollider2D", "fields": {"m_Offset": [0.5, -0.25],
                              "m_Density": 3, "m_Points": [[[0, 0], [2, 0], [2, 1], [0, 1]], [], [[5, 6]]]}})",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));
    dynamic_array<Object*> polygons(kMemTempAlloc);
    FindAllObjectsOfType(PolygonCollider2D::GetClassRuntimeType(), polygons, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(polygons.size(), 1u);
    const auto* polygon = static_cast<PolygonCollider2D*>(polygons[0]);
    // Three and not two: the empty path keeps its slot, so [[5, 6]] is still found at index 2.
    ASSERT_EQ(polygon->GetPathCount(), 3u);
    ASSERT_EQ(polygon->GetPath(0).size(), 4u);
    // Point 2 of the first path is [2, 1]. Its coordinates differ, so swapped axes would show.
    EXPECT_FLOAT_EQ(polygon->GetPath(0)[2].x, 2.0f);
    EXPECT_FLOAT_EQ(polygon->GetPath(0)[2].y, 1.0f);
    EXPECT_TRUE(polygon->GetPath(1).empty());
    ASSERT_EQ(polygon->GetPath(2).size(), 1u);
    EXPECT_FLOAT_EQ(polygon->GetPath(2)[0].y, 6.0f);
    EXPECT_FLOAT_EQ(polygon->m_Offset.x, 0.5f);
    EXPECT_FLOAT_EQ(polygon->m_Density, 3.0f);
    UnloadResourcesAndLevel();
}

// One body, one composite and two boxes share an object, and just one box is marked as a
// contributor. The composite's own settings must be stored while its merged geometry must still be
// empty.
TEST_F(PlayerDataPhysics2DTest, TheLevelStoresACompositeAndItsContributingBoxes)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(Describe(R"({"class": "Rigidbody2D", "fields": {"m_BodyType": 2}},
                            {"class": "CompositeCollider2D", "fields": {"m_VertexDistance": 0.02, "m_EdgeRadius": 0.05,
                              "m_GeometryType": 1, "m_GenerationType": 1, "m_Offset": [0.5, 0]}},
                            {"class": "BoxCollider2D", "fields": {"m_Size": [2, 1], "m_UsedByComposite": true}},
                            {"class": "BoxCollider2D", "fields": {"m_Size": [1, 1], "m_Offset": [1.5, 0]}})",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));
    dynamic_array<Object*> composites(kMemTempAlloc);
    FindAllObjectsOfType(CompositeCollider2D::GetClassRuntimeType(), composites,
                         ObjectSortMode::kByInstanceID);
    ASSERT_EQ(composites.size(), 1u);
    const auto* composite = static_cast<CompositeCollider2D*>(composites[0]);
    EXPECT_FLOAT_EQ(composite->m_VertexDistance, 0.02f);
    EXPECT_FLOAT_EQ(composite->m_EdgeRadius, 0.05f);
    EXPECT_EQ(composite->m_GeometryType, 1);
    EXPECT_EQ(composite->m_GenerationType, 1);
    EXPECT_FLOAT_EQ(composite->m_Offset.x, 0.5f);
    // The paths are merged from the contributors when the level plays, not stored by the builder.
    EXPECT_TRUE(composite->GetSubColliders().empty());
    EXPECT_EQ(composite->GetPathCount(), 0u);
    dynamic_array<Object*> boxes(kMemTempAlloc);
    FindAllObjectsOfType(BoxCollider2D::GetClassRuntimeType(), boxes, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(boxes.size(), 2u);
    // Counted over both boxes because they come sorted by instance ID, which the description does
    // not fix. One flagged box of two shows that the mark was neither lost nor spread to its
    // neighbour.
    int flagged = 0;
    for (Object* object : boxes)
        flagged += static_cast<BoxCollider2D*>(object)->m_UsedByComposite ? 1 : 0;
    EXPECT_EQ(flagged, 1) << "only the box described so feeds the composite";
    UnloadResourcesAndLevel();
}
