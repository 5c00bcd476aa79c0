// The object spawn and persistence test bed: prefabs found by name (the later of two alike), Spawn's
// two failures, Despawn of a whole branch, saves with nothing spawned, a scene object without a
// stored parent, a round trip of spawned objects in a parent chain, and the stress routines on the
// virtual clock with a seeded random source.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Screens/ObjectSpawnTexts.h"
#include "Game/Screens/ObjectSpawning.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Math/Random.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/LogCapture.h"

namespace
{
using Game::Live;
using Game::ObjectPersistence;
using Game::ObjectRegistry;
using Game::ObjectStressTester;
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;

// The seed is a constant so that objects which draw from the random source behave the same in
// every run. The stress test depends on it: whether a reparenting is seen within its twenty
// seconds is decided by the draws.
std::uint32_t FixedSeed()
{
    return 20261231u;
}

// Fixture for the registry, the persistence component and the stress routines. The tests make the
// registry before the persistence component, because NewPersistence runs a frame and the load in
// that frame works on the registry's lists.
class ObjectSpawningTest : public SaveKit2EngineObjectTest
{
protected:
    void SetUp() override
    {
        SaveKit2EngineObjectTest::SetUp();
        // The replaced source is kept so that TearDown can put it back; otherwise tests of other
        // fixtures in the same process would go on drawing from the fixed seed.
        m_PreviousSeed = SetRandomSeedSource(&FixedSeed);
    }
    void TearDown() override
    {
        SetRandomSeedSource(m_PreviousSeed);
        // A test uses only some of these three classes, so a class without a script is skipped.
        // The scripts are destroyed before the base TearDown runs.
        for (scripting::ClassRecord* klass :
             {ObjectRegistry::ManagedClass(), ObjectStressTester::ManagedClass(),
              ObjectPersistence::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        SaveKit2EngineObjectTest::TearDown();
    }

    static scripting::Array* ArrayOf(const std::vector<ManagedGameObject*>& objects)
    {
        // An empty vector gives an array of length 0, not null, so a registry made with {} has
        // lists that can be walked.
        scripting::Array* array = scripting::ArrayNew(ManagedGameObject::ManagedClass(),
                                                      static_cast<std::intptr_t>(objects.size()), nullptr);
        for (std::size_t i = 0; i < objects.size(); ++i)
            scripting::ArraySetReference(array, i, objects[i]);
        return array;
    }
    // An object with a save identity.
    ManagedGameObject* WithId(const char* name)
    {
        ManagedGameObject* object = NewObject(name);
        AddId(object);
        return object;
    }
    ObjectRegistry* NewRegistry(const std::vector<ManagedGameObject*>& sceneObjects,
                                const std::vector<ManagedGameObject*>& prefabs)
    {
        // Awake has already run when AddBehaviour returns, and the two lists are filled in only
        // after that. Awake therefore can't see them, and lookups are valid only on the registry
        // this method returns. A failed add returns null, which the tests assert on.
        auto* registry = AddBehaviour<ObjectRegistry>(NewObject("registry"));
        if (registry != nullptr)
        {
            registry->m_SceneObjects = ArrayOf(sceneObjects);
            registry->m_Prefabs = ArrayOf(prefabs);
        }
        return registry;
    }
    // A persistence component past its Start, which loads what the save holds.
    ObjectPersistence* NewPersistence()
    {
        auto* persistence = AddBehaviour<ObjectPersistence>(NewObject("persistence"));
        // Start is called in this frame. A test that wants stored objects back must have saved
        // before this call; with no save yet, the load finds nothing to restore.
        RunFrame();
        return persistence;
    }

    static scripting::String* Text(const char* text) { return scripting::StringNew(text); }
    static std::int32_t SpawnedCount() { return ObjectRegistry::get_Spawned()->GetCount(); }
    static ManagedGameObject* SpawnedAt(std::int32_t i) { return ObjectRegistry::get_Spawned()->GetItem(i); }
    static SaveObjectId* IdOf(ManagedGameObject* object) { return object->GetComponent<SaveObjectId>(); }
    // Builds the full path of one stored entry: the save file, "?tag=", the component's key and
    // then the entry's own text. It has to match the way the persistence component joins them,
    // since the tests read and overwrite its entries directly.
    static std::string Key(const char* prefix, const char* text)
    {
        return std::string(Game::objectspawn::kSaveFile) + "?tag=" + prefix + text;
    }
    // The message of the exception `body` raises; empty when it raises none.
    template <typename Body>
    static std::string RaisedMessage(Body&& body)
    {
        // Only the scripting exception wrapper is caught. Any other C++ exception leaves the
        // helper and fails the test, so it can't be mistaken for one of the expected messages.
        try
        {
            body();
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            return Utf8Of(scripting::ExceptionGetMessage(carrier.Get()));
        }
        return {};
    }
    static void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
    {
        // Each axis is compared with an absolute tolerance, because positions are computed in
        // floats through the parent chain and need not come back bit for bit.
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    RandomSeedSource m_PreviousSeed = nullptr;
};

TEST_F(ObjectSpawningTest, APrefabNameListedTwiceResolvesToTheLaterEntry)
{
    ManagedGameObject* first = WithId("crate");
    ManagedGameObject* barrel = WithId("barrel");
    ManagedGameObject* second = WithId("crate");
    // The two crates differ only by instance, and the barrel stands between them, so the lookup
    // has to go by name over the whole list and not just compare neighbours.
    ObjectRegistry* registry = NewRegistry({}, {first, barrel, second});
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(ObjectRegistry::get_Instance(), registry) << "Awake registers the instance";
    // A name that is not listed, and the empty name, give null from FindPrefab without raising.
    // Spawn is the one that turns a missing prefab into an exception.
    const struct
    {
        const char* name;
        ManagedGameObject* expected;
    } cases[] = {{"crate", second}, {"barrel", barrel}, {"chest", nullptr}, {"", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(registry->FindPrefab(Text(c.name)), c.expected) << c.name;

    // The copy is of the later entry: it carries its marker.
    second->set_tag(Text("Player"));
    // The tag was set on the second crate after the registry got its list, so the copy shows both
    // which entry was chosen and that the prefab is copied as it stands at the time of the call.
    ManagedGameObject* spawned = registry->Spawn(Text("crate"));
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(Utf8Of(spawned->get_tag()), "Player");
}

TEST_F(ObjectSpawningTest, SpawnPlacesACopyTracksItAndFailsWithTheGameTexts)
{
    ManagedGameObject* crate = WithId("crate");
    // This object can be found by name but has no SaveObjectId, which leads to the second of
    // Spawn's failures.
    ManagedGameObject* bare = NewObject("bare");
    ObjectRegistry* registry = NewRegistry({}, {crate, bare});
    ASSERT_NE(registry, nullptr);

    // A quarter turn about y: for 90 degrees both sin 45 and cos 45 are 0.70710677, which go into
    // y and w.
    const Quaternion turn{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    ManagedGameObject* placed = registry->Spawn(Text("crate"), Vector3{1.0f, 2.0f, 3.0f}, turn);
    // The overload without a placement has to give the origin and no rotation, hence the position
    // of zero and the w of 1 checked below.
    ManagedGameObject* plain = registry->Spawn(Text("crate"));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(placed, crate);
    ExpectNear(placed->get_transform()->get_position(), Vector3{1.0f, 2.0f, 3.0f}, "placed");
    EXPECT_NEAR(placed->get_transform()->get_rotation().y, 0.70710677f, 1e-5f);
    ExpectNear(plain->get_transform()->get_position(), Vector3{}, "at the origin");
    EXPECT_NEAR(plain->get_transform()->get_rotation().w, 1.0f, 1e-6f);
    ASSERT_EQ(SpawnedCount(), 2);
    EXPECT_EQ(SpawnedAt(0), placed);
    EXPECT_EQ(SpawnedAt(1), plain);
    EXPECT_EQ(Utf8Of(IdOf(placed)->text), "crate") << "the copy keeps the name it was spawned by";
    // Both copies come from one prefab that has an identity of its own, so equal ids here would
    // mean that Spawn had left the prefab's id on its copies.
    EXPECT_NE(IdOf(placed)->id, IdOf(plain)->id);

    // Both messages end with the requested name. "ghost" is not in the list at all, while "bare"
    // is found and then refused for its lack of an identity.
    EXPECT_EQ(RaisedMessage([&] { registry->Spawn(Text("ghost")); }),
              std::string(Game::objectspawn::kPrefabNotFound) + "ghost");
    EXPECT_EQ(RaisedMessage([&] { registry->Spawn(Text("bare")); }),
              std::string(Game::objectspawn::kPrefabWithoutIdentity) + "bare");
    EXPECT_EQ(SpawnedCount(), 2) << "a failed spawn tracks nothing";
}

TEST_F(ObjectSpawningTest, DespawnTakesTheWholeBranchDepthFirst)
{
    ObjectRegistry* registry = NewRegistry({}, {WithId("crate")});
    ASSERT_NE(registry, nullptr);
    ManagedGameObject* root = registry->Spawn(Text("crate"));
    ManagedGameObject* child = registry->Spawn(Text("crate"));
    ManagedGameObject* grandchild = registry->Spawn(Text("crate"));
    ManagedGameObject* sibling = registry->Spawn(Text("crate"));
    ManagedGameObject* other = registry->Spawn(Text("crate"));
    // The tree is root with child and sibling below it, and grandchild below child. All five
    // objects are tracked in one flat list, so Despawn must follow the transforms to know which
    // four belong together and leave the fifth alone.
    child->get_transform()->SetParent(root->get_transform());
    sibling->get_transform()->SetParent(root->get_transform());
    grandchild->get_transform()->SetParent(child->get_transform());
    // Instance ids are taken while the objects still exist, since the check after the frame should
    // not have to ask a destroyed object for its id.
    const std::vector<std::int32_t> branch = {root->GetInstanceID(), child->GetInstanceID(),
                                              grandchild->GetInstanceID(), sibling->GetInstanceID()};

    registry->Despawn(root);
    // The list is checked before the frame and the objects after it: Despawn must untrack the
    // branch at once, while the destruction itself need only be done once a frame has run.
    ASSERT_EQ(SpawnedCount(), 1);
    EXPECT_EQ(SpawnedAt(0), other);
    RunFrame();
    for (std::int32_t id : branch)
        EXPECT_FALSE(IsAlive(id)) << id;
    EXPECT_TRUE(Live(other));
}

TEST_F(ObjectSpawningTest, SavingWithNothingSpawnedStoresACountOfZeroAndLoadingSpawnsNothing)
{
    ManagedGameObject* floor = WithId("floor");
    ObjectRegistry* registry = NewRegistry({floor}, {WithId("crate")});
    ObjectPersistence* persistence = NewPersistence();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(persistence, nullptr);
    EXPECT_EQ(Utf8Of(persistence->m_SceneKey), Game::objectspawn::kSceneKey);
    EXPECT_EQ(Utf8Of(persistence->m_SpawnKey), Game::objectspawn::kSpawnKey);

    // A pause saves, a resume does not; the quit saves too.
    persistence->OnApplicationPause(false);
    // Nothing has written the count so far, so this also shows that the load in Start stores
    // nothing by itself.
    EXPECT_FALSE(SaveKit2::Exists(Key(Game::objectspawn::kSpawnKey, Game::objectspawn::kSpawnCountText)));
    persistence->OnApplicationPause(true);
    EXPECT_TRUE(SaveKit2::Exists(Key(Game::objectspawn::kSpawnKey, Game::objectspawn::kSpawnCountText)));
    persistence->OnApplicationQuit();
    // Both counts start at -1, a value no count can have, so the 0 expected for the spawned
    // objects must have come from the save.
    std::int32_t sceneCount = -1;
    std::int32_t spawnCount = -1;
    ASSERT_TRUE(
        SaveKit2::Load(Key(Game::objectspawn::kSceneKey, Game::objectspawn::kSceneCountText), sceneCount));
    ASSERT_TRUE(
        SaveKit2::Load(Key(Game::objectspawn::kSpawnKey, Game::objectspawn::kSpawnCountText), spawnCount));
    EXPECT_EQ(sceneCount, 1);
    EXPECT_EQ(spawnCount, 0);

    // Each spawned copy carries an identity, so an unchanged number of identities shows that the
    // load made no object, not even one that was left out of the spawned list.
    const std::size_t identities = SaveObjectId::Instances().size();
    persistence->Load();
    EXPECT_EQ(SpawnedCount(), 0);
    EXPECT_EQ(SaveObjectId::Instances().size(), identities) << "no object was made";
}

TEST_F(ObjectSpawningTest, AStoredParentOfMinusOneKeepsTheCurrentParent)
{
    // With no identity on the holder, the save has nothing by which to name the lamp's parent and
    // stores -1.
    ManagedGameObject* holder = NewObject("holder"); // no identity
    ManagedGameObject* shelf = NewObject("shelf");
    // The shelf stands away from the origin to tell local from world placement. After the load the
    // lamp must be at local (0, 1, 0) under it; restoring the old world position instead would
    // give local (-5, 1, 0).
    shelf->get_transform()->set_position(Vector3{5.0f, 0.0f, 0.0f});
    ManagedGameObject* lamp = WithId("lamp");
    lamp->get_transform()->SetParent(holder->get_transform());
    lamp->get_transform()->set_localPosition(Vector3{0.0f, 1.0f, 0.0f});
    ObjectRegistry* registry = NewRegistry({lamp}, {});
    ObjectPersistence* persistence = NewPersistence();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(persistence, nullptr);
    persistence->Save();
    // Starts at 0 so that the -1 can only be the stored value.
    std::int32_t parent = 0;
    ASSERT_TRUE(SaveKit2::Load(Key(Game::objectspawn::kSceneKey, "Parent0"), parent));
    EXPECT_EQ(parent, -1);

    // Parent, local position and active flag are all changed after the save. The load must put
    // back the last two and leave the new parent, as -1 names none to return to.
    lamp->get_transform()->SetParent(shelf->get_transform());
    lamp->get_transform()->set_localPosition(Vector3{0.0f, 9.0f, 0.0f});
    lamp->SetActive(false);
    persistence->Load();
    EXPECT_EQ(lamp->get_transform()->get_parent(), shelf->get_transform());
    ExpectNear(lamp->get_transform()->get_localPosition(), Vector3{0.0f, 1.0f, 0.0f},
               "stored local position");
    EXPECT_TRUE(lamp->get_activeSelf()) << "the stored flag";
}

TEST_F(ObjectSpawningTest, SpawnedObjectsInAParentChainAreSavedAndRestored)
{
    ManagedGameObject* floor = WithId("floor");
    floor->get_transform()->set_position(Vector3{0.0f, -1.0f, 0.0f});
    ObjectRegistry* registry = NewRegistry({floor}, {WithId("crate"), WithId("barrel")});
    ObjectPersistence* persistence = NewPersistence();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(persistence, nullptr);
    // first under second under third under the floor: each parent is stored after its child.
    ManagedGameObject* first = registry->Spawn(Text("crate"));
    ManagedGameObject* second = registry->Spawn(Text("barrel"));
    ManagedGameObject* third = registry->Spawn(Text("crate"));
    // False keeps the local values instead of the world placement. The loop below sets local
    // position and scale explicitly, so the expected values do not depend on the order of these
    // three calls.
    third->get_transform()->SetParent(floor->get_transform(), false);
    second->get_transform()->SetParent(third->get_transform(), false);
    first->get_transform()->SetParent(second->get_transform(), false);
    const Vector3 local[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
    ManagedGameObject* made[] = {first, second, third};
    for (int i = 0; i < 3; ++i)
    {
        made[i]->get_transform()->set_localPosition(local[i]);
        // The x scales are 1, 2 and 3, so a lost scale or link shows up in the world position of
        // the first object: its local x of 1 becomes 1 * 2 * 3 = 6, y is 2 - 1 = 1 and z is 3.
        made[i]->get_transform()->set_localScale(Vector3{1.0f + static_cast<float>(i), 1.0f, 1.0f});
    }
    // Only the middle object is switched off. Its child keeps its own flag, so the check of i != 1
    // after the load is about each object's own flag and not about being active in the hierarchy.
    second->SetActive(false);
    const Vector3 world = first->get_transform()->get_position();
    // The ids are copied out as numbers because the objects that hold them are destroyed before
    // the comparison.
    std::int32_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = IdOf(made[i])->id;
    const char* names[] = {"crate", "barrel", "crate"};

    persistence->Save();
    // A new session: the spawned objects are gone.
    registry->Despawn(third);
    ASSERT_EQ(SpawnedCount(), 0);
    RunFrame();
    for (ManagedGameObject* gone : made)
        EXPECT_FALSE(Live(gone));

    // The next session's component loads when it starts.
    ASSERT_NE(NewPersistence(), nullptr);
    // The list was empty just before, so these three come from the load alone. They must be in the
    // order of the original spawns, as the loop compares them by index.
    ASSERT_EQ(SpawnedCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        ManagedGameObject* back = SpawnedAt(i);
        // A rfind from position 0 that returns 0 means "starts with". The object's name may have
        // something added to it when it is copied, while the text in its identity must match in
        // full.
        EXPECT_EQ(Utf8Of(back->get_name()).rfind(names[i], 0), 0u) << i;
        EXPECT_EQ(Utf8Of(IdOf(back)->text), names[i]) << i;
        EXPECT_EQ(IdOf(back)->id, ids[i]) << i;
        EXPECT_EQ(back->get_activeSelf(), i != 1) << i;
        ExpectNear(back->get_transform()->get_localPosition(), local[i], "local position");
        EXPECT_NEAR(back->get_transform()->get_localScale().x, 1.0f + static_cast<float>(i), 1e-5f) << i;
    }
    // The first link points to an object stored later in the save, so it can be made only once all
    // the objects exist again.
    EXPECT_EQ(SpawnedAt(0)->get_transform()->get_parent(), SpawnedAt(1)->get_transform());
    EXPECT_EQ(SpawnedAt(1)->get_transform()->get_parent(), SpawnedAt(2)->get_transform());
    EXPECT_EQ(SpawnedAt(2)->get_transform()->get_parent(), floor->get_transform());
    ExpectNear(SpawnedAt(0)->get_transform()->get_position(), world, "world position of the chain's end");
}

TEST_F(ObjectSpawningTest, IncompleteSavesAndUnknownObjectsAreLoggedAndSkipped)
{
    // The scene object has no SaveObjectId, so Save has to log it and leave its entries out, while
    // still counting it.
    ObjectRegistry* registry = NewRegistry({NewObject("no identity")}, {WithId("crate")});
    ObjectPersistence* persistence = NewPersistence();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(persistence, nullptr);
    registry->Spawn(Text("crate"));
    {
        LogCapture capture;
        persistence->Save();
        EXPECT_EQ(capture.Count(Game::objectspawn::kObjectWithoutIdentity), 1u);
    }
    // The stored spawn names a prefab that is gone, and the count promises more than is stored.
    ASSERT_TRUE(SaveKit2::Save(std::string("chest"), Key(Game::objectspawn::kSpawnKey, "Prefab0")));
    ASSERT_TRUE(SaveKit2::Save(5, Key(Game::objectspawn::kSpawnKey, Game::objectspawn::kSpawnCountText)));
    // The live crate is removed so that a spawned count of 0 after the load means that nothing was
    // brought back.
    registry->Despawn(SpawnedAt(0));
    // The capture of the save has ended with its scope; this one counts only what the load logs.
    LogCapture capture;
    persistence->Load();
    EXPECT_EQ(SpawnedCount(), 0);
    EXPECT_EQ(capture.Count(Game::objectspawn::kSpawnFailed), 1u);
    // One miss is the scene object, the other is spawn entry 1. The count of 5 also covers entries
    // 2 to 4, yet they add no messages, so loading stops at the first spawn entry that is missing.
    EXPECT_EQ(capture.Count(Game::objectspawn::kEntryMissing), 2u)
        << "the scene object saved without its entries, then the count past the stored spawns";
}

TEST_F(ObjectSpawningTest, TheStressRoutinesWaitThenSpawnRescaleAndReparentOnceASecond)
{
    ManagedGameObject* floor = WithId("floor");
    ManagedGameObject* wall = WithId("wall");
    ObjectRegistry* registry = NewRegistry({floor, wall}, {WithId("crate"), WithId("barrel")});
    ASSERT_NE(registry, nullptr);
    auto* tester = AddBehaviour<ObjectStressTester>(NewObject("tester"));
    ASSERT_NE(tester, nullptr);
    // Reports whether either scene object has left its starting scale. Exact comparison is right
    // here, because a scale that nobody has set is exactly 1.
    const auto scaled = [&]
    {
        for (ManagedGameObject* object : {floor, wall})
        {
            const Vector3 scale = object->get_transform()->get_localScale();
            if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
                return true;
        }
        return false;
    };

    // The samples are taken at half seconds, away from the whole seconds, so a small rounding
    // error in the summed frame times can't move a spawn across them. The first spawn has to fall
    // between 2.5 s and 3.5 s.
    RunFrames(25, 0.1); // 2.5 s
    EXPECT_EQ(SpawnedCount(), 0) << "the initial wait";
    EXPECT_FALSE(scaled());
    RunFrames(10, 0.1); // 3.5 s
    EXPECT_EQ(SpawnedCount(), 1);
    EXPECT_TRUE(scaled());
    const Vector3 at = SpawnedAt(0)->get_transform()->get_position();
    EXPECT_LE(std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z), ObjectStressTester::kSpawnRadius + 1e-3f);

    bool reparented = false;
    std::int32_t most = 0;
    for (int second = 0; second < 20; ++second)
    {
        RunFrames(10, 0.1);
        most = std::max(most, SpawnedCount());
        // Checked every second, the count may stand one above kMostSpawned but no higher. The
        // check after the loop requires that this peak is really reached.
        ASSERT_LE(SpawnedCount(), ObjectStressTester::kMostSpawned + 1) << second;
        for (std::int32_t i = 0; i < SpawnedCount(); ++i)
        {
            Transform* parent = SpawnedAt(i)->get_transform()->get_parent();
            // Only a parent that is itself a spawned object counts as a reparenting. An object
            // without a parent is skipped by the loop condition.
            for (std::int32_t j = 0; j < SpawnedCount() && parent != nullptr; ++j)
                reparented = reparented || parent == SpawnedAt(j)->get_transform();
        }
    }
    EXPECT_EQ(most, ObjectStressTester::kMostSpawned + 1) << "it spawns up to ten";
    EXPECT_TRUE(reparented);
    for (ManagedGameObject* object : {floor, wall})
    {
        const Vector3 scale = object->get_transform()->get_localScale();
        // The new scales lie within a sphere of radius 1. An untouched scale of (1, 1, 1) has a
        // squared length of 3 and would fail, so this also shows that both objects have been
        // rescaled by now.
        EXPECT_LE(scale.x * scale.x + scale.y * scale.y + scale.z * scale.z, 1.0f + 1e-4f);
    }
}
} // namespace
