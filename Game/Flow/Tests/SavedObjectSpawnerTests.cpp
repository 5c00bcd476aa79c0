// The saved-object spawner on the engine: nothing loaded without a save file, three objects back at
// their saved transforms after the scene starts again, the delete button through a real GUI pass,
// and a saved count out of range refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Core/GameAssembly.h"
#include "Game/Flow/SavedObjectSpawner.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace flowtests
{
namespace
{
using Game::SavedObjectSpawner;
using RazezAraruz::GameObject;
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;

// The initialiser runs AddTestAssembly while the program's globals are set up, ahead of the tests.
// Nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const bool g_GUIModuleAdded =
    enginetests::AddTestAssembly(RazezAraruz::kIMGUIModuleFileName);

// Fixture that keeps each spawner made by NewSpawner in m_Spawners, so that TearDown can reach the
// objects those spawners made. The tests call Start, Spawn and the pause message themselves, or
// click the buttons, and so control when files are read and written.
class SavedObjectSpawnerTest : public enginetests::IMGUIManagedTest
{
protected:
    void SetUp() override
    {
        IMGUIManagedTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would run on a half-built engine.
        if (HasFatalFailure())
            return;
        // The kit over a folder of the test's own, with the engine types and the tags the transform
        // record carries.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        BeginSaveKit2TestState(m_Services, m_Directory.Path());
        SaveKit2TypeRegistry::Init();
        auto* tags = NewManagerObject<TagManager>();
        tags->Reset();
        SetManagerInContext(kManagerTagManager, tags);
        m_Prefab = static_cast<GameObject*>(ManagedObjectForNative(NewGameObject("Crate")));
        ASSERT_NE(m_Prefab, nullptr);
    }
    void TearDown() override
    {
        // Spawned reads each spawner's own list, so this loop has to run before m_Spawners is
        // cleared and while the spawners still exist. Objects that are already destroyed are
        // skipped.
        for (SavedObjectSpawner* spawner : m_Spawners)
            for (GameObject* object : Spawned(spawner))
                if (RazezAraruz::Object::IsAlive(object))
                    DestroyAtTearDown(object->GetInstanceID());
        m_Spawners.clear();
        // SetUp is undone in reverse: the tag manager leaves the context, then the save kit's
        // state ends, and the base fixture goes last.
        SetManagerInContext(kManagerTagManager, nullptr);
        EndSaveKit2TestState();
        IMGUIManagedTest::TearDown();
    }
    // A spawner of the crate on a new object, before its start message.
    SavedObjectSpawner* NewSpawner()
    {
        MonoBehaviour* behaviour = AddScript(*NewGameObject("Spawner"), SavedObjectSpawner::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        auto* spawner = static_cast<SavedObjectSpawner*>(behaviour->GetInstance());
        // The prefab is set before the spawner is handed out, since the tests spawn or load
        // straight away.
        spawner->m_Prefab = m_Prefab;
        // A spawner missing from this list would leave its objects behind at TearDown.
        m_Spawners.push_back(spawner);
        return spawner;
    }
    // Copies the pointers out of the spawner's list, so the result still names the objects after
    // the spawner has emptied that list. It holds plain pointers and keeps nothing alive.
    static std::vector<GameObject*> Spawned(SavedObjectSpawner* spawner)
    {
        std::vector<GameObject*> out;
        for (std::int32_t i = 0; i < spawner->SpawnedCount(); ++i)
            out.push_back(spawner->m_Spawned->GetItem(i));
        return out;
    }
    GameObject* m_Prefab = nullptr;
    std::vector<SavedObjectSpawner*> m_Spawners;
    TemporaryDirectory m_Directory{"saved-object-spawner"};
    TestServices m_Services;
};

TEST_F(SavedObjectSpawnerTest, WithoutASaveFileNothingIsLoaded)
{
    SavedObjectSpawner* spawner = NewSpawner();
    ASSERT_NE(spawner, nullptr);
    std::string fileName;
    scripting::StringToUtf8(spawner->m_FileName, fileName);
    EXPECT_EQ(fileName, "spawned");
    // Capturing begins before Start so that a message logged during the load is counted.
    LogCapture capture;
    spawner->Start();
    EXPECT_EQ(spawner->SpawnedCount(), 0);
    EXPECT_EQ(capture.Count("spawner"), 0u) << "no file is no error";
}

TEST_F(SavedObjectSpawnerTest, ThreeSavedObjectsComeBackAtTheirTransformsAfterARestart)
{
    SavedObjectSpawner* first = NewSpawner();
    ASSERT_NE(first, nullptr);
    first->Start();
    for (int i = 0; i < 3; ++i)
        first->Spawn();
    // Fatal, because the loop below indexes items 0 to 2 without a check of its own.
    ASSERT_EQ(first->SpawnedCount(), 3);
    struct Placement
    {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    // The three placements differ, so objects restored in the wrong order would fail. Both turned
    // rotations are unit quaternions: 0.70710677 in y and w is 90 degrees about y, and four halves
    // give 4 x 0.25 = 1. The last scale is uneven, so its y of 3 can't be mistaken for x or z.
    const Placement placements[] = {
        {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {{-4.5f, 0.25f, 2.0f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f}, {2.0f, 2.0f, 2.0f}},
        {{0.0f, -1.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 3.0f, 0.5f}},
    };
    for (int i = 0; i < 3; ++i)
    {
        Transform* transform = first->m_Spawned->GetItem(i)->get_transform();
        transform->set_localPosition(placements[i].position);
        transform->set_localRotation(placements[i].rotation);
        transform->set_localScale(placements[i].scale);
    }
    // The pause message saves.
    first->OnApplicationPause(false);
    EXPECT_FALSE(SaveKit2::Exists(SavedObjectSpawner::kFileName)) << "only a pause saves";
    first->OnApplicationPause(true);
    ASSERT_TRUE(SaveKit2::Exists(SavedObjectSpawner::kFileName));

    // The scene again: a new spawner finds the file on its start.
    SavedObjectSpawner* second = NewSpawner();
    ASSERT_NE(second, nullptr);
    second->Start();
    const std::vector<GameObject*> loaded = Spawned(second);
    // The size is checked before loaded[i] is read, as operator[] on a vector has no bounds check.
    ASSERT_EQ(loaded.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        Transform* transform = loaded[i]->get_transform();
        const Vector3 position = transform->get_localPosition();
        const Quaternion rotation = transform->get_localRotation();
        const Vector3 scale = transform->get_localScale();
        // Position and scale must come back exactly, while rotation may drift by up to 1e-6.
        EXPECT_EQ(position.x, placements[i].position.x) << i;
        EXPECT_EQ(position.y, placements[i].position.y) << i;
        EXPECT_EQ(position.z, placements[i].position.z) << i;
        EXPECT_NEAR(rotation.y, placements[i].rotation.y, 1e-6f) << i;
        EXPECT_NEAR(rotation.w, placements[i].rotation.w, 1e-6f) << i;
        EXPECT_EQ(scale.y, placements[i].scale.y) << i;
        // The first spawner's objects are still in its list here, so different pointers prove that
        // loading made new objects.
        EXPECT_NE(loaded[i], first->m_Spawned->GetItem(i)) << "new copies";
    }
}

TEST_F(SavedObjectSpawnerTest, TheDeleteButtonRemovesTheFileAndTheObjects)
{
    SavedObjectSpawner* spawner = NewSpawner();
    ASSERT_NE(spawner, nullptr);
    // The spawn button at (10, 10), 250 x 100; the delete button below it at (10, 120).
    Click(100, 50);
    Click(100, 50);
    ASSERT_EQ(spawner->SpawnedCount(), 2);
    ASSERT_TRUE(spawner->SaveAll());
    ASSERT_TRUE(SaveKit2::Exists(SavedObjectSpawner::kFileName));
    // Taken before the click, because the spawner's list is empty afterwards and could no longer
    // name the objects to check.
    const std::vector<GameObject*> made = Spawned(spawner);
    // At y 170 the click is past the spawn button, which ends at 10 + 100 = 110, and below the
    // delete button's top edge at 120.
    Click(100, 170);
    EXPECT_EQ(spawner->SpawnedCount(), 0);
    EXPECT_FALSE(SaveKit2::Exists(SavedObjectSpawner::kFileName));
    // A frame runs first so that destruction put off to the end of a frame has happened before
    // IsAlive is asked.
    RunFrame();
    for (GameObject* object : made)
        EXPECT_FALSE(RazezAraruz::Object::IsAlive(object)) << "each spawned object is destroyed";
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(m_Prefab)) << "the prefab stays";
    SavedObjectSpawner* next = NewSpawner();
    ASSERT_NE(next, nullptr);
    next->Start();
    EXPECT_EQ(next->SpawnedCount(), 0) << "the next start loads nothing";
}

TEST_F(SavedObjectSpawnerTest, ASavedCountOutOfRangeLoadsNothing)
{
    SavedObjectSpawner* spawner = NewSpawner();
    ASSERT_NE(spawner, nullptr);
    struct Case
    {
        std::int32_t count;
        bool loads;
    };
    // -1 and 0 sit on either side of the lower bound, and 2147483647 is the largest 32-bit count.
    // A saved 0 is valid: LoadAll returns true with no objects, so its result, not the spawned
    // count, tells a refusal from an empty save.
    const Case cases[] = {{-1, false}, {10001, false}, {2147483647, false}, {0, true}};
    for (const Case& c : cases)
    {
        // Only the count is written, under the identifier the spawner itself uses, so LoadAll
        // meets this case's number.
        ASSERT_TRUE(SaveKit2::Save(c.count, spawner->CountIdentifier()));
        // A new capture for each case keeps the expected number of messages at 0 or 1 instead of
        // adding up over the loop.
        LogCapture capture;
        EXPECT_EQ(spawner->LoadAll(), c.loads) << c.count;
        EXPECT_EQ(spawner->SpawnedCount(), 0) << c.count;
        EXPECT_EQ(capture.Count("nothing is loaded"), c.loads ? 0u : 1u) << c.count;
    }
}
} // namespace
} // namespace flowtests
