// The scene's reference manager as a behaviour: found by searching the scene, refused when the scene
// holds two, a second one merged into the first and destroyed at its start, and the references of a
// saved game object resolved through it.

#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

#include <fstream>
#include <sstream>

namespace
{
using ManagedGameObject = RazezAraruz::GameObject;
using RazezAraruz::Object;

[[maybe_unused]] const bool g_GameAssembly = enginetests::AddTestAssembly(kSaveKit3ImageName);

class SaveKit3ReferenceManagerTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        UseSaveKit3EngineServices(m_Services, m_Directory, NewManagerObject<TagManager>());
    }
    void TearDown() override
    {
        for (std::int32_t id : m_Made)
            if (Object* made = Object::FindObjectFromInstanceID(id))
                Object::DestroyImmediate(made);
        // Also what a load made before it failed.
        scripting::Array* objects = Object::FindObjectsOfType<ManagedGameObject>();
        for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
            Object::DestroyImmediate(static_cast<Object*>(scripting::ArrayGetReference(objects, i)));
        for (scripting::ClassRecord* klass :
             {SaveKit3ReferenceManager::ManagedClass(), SaveKit3SceneReferenceManager::ManagedClass(),
              SaveKit3LocalReferenceSet::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        EXPECT_EQ(SaveKit3References::CurrentIfSet(), nullptr) << "a destroyed manager stays current";
        SetSaveKit3ObjectLiveness(nullptr);
        SetSaveKit3Services(nullptr);
        ScriptedEngineTest::TearDown();
    }

    ManagedGameObject* NewObject(const char* name)
    {
        auto* object = static_cast<ManagedGameObject*>(ManagedObjectForNative(NewGameObject(name)));
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    scripting::Object* NewBehaviour(ManagedGameObject* object, scripting::ClassRecord* klass)
    {
        auto* native = static_cast<::GameObject*>(NativePtrFromManagedObject(object));
        MonoBehaviour* behaviour = AddScript(*native, klass);
        return behaviour == nullptr ? nullptr : ManagedObjectForNative(behaviour);
    }
    SaveKit3ReferenceManager* NewManager(const char* name)
    {
        return static_cast<SaveKit3ReferenceManager*>(
            NewBehaviour(NewObject(name), SaveKit3ReferenceManager::ManagedClass()));
    }
    // The scene component form.
    SaveKit3ReferenceManager* NewSceneManager(const char* name)
    {
        return static_cast<SaveKit3ReferenceManager*>(
            NewBehaviour(NewObject(name), SaveKit3SceneReferenceManager::ManagedClass()));
    }
    static bool Alive(Object* object) { return Object::IsAlive(object); }

    std::string Stored() const
    {
        std::ifstream in(m_Directory.Path() + "/persistent/scene.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TemporaryDirectory m_Directory{"savekit3refs"};
    TestServices m_Services;
    std::vector<std::int32_t> m_Made;
};

TEST_F(SaveKit3ReferenceManagerTest, CurrentIsFoundBySearchingTheScene)
{
    // No manager in the scene: none, and nothing is made.
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), nullptr);
    EXPECT_EQ(SaveKit3References::Current(), nullptr);

    // A manager that has not started yet is found by the search, also through the kit's own seam.
    SaveKit3ReferenceManager* manager = NewManager("refs");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SaveKit3References::CurrentIfSet(), nullptr);
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), manager);
    EXPECT_EQ(SaveKit3References::Current(), &manager->References());

    // Its start keeps it current; destroyed, it is no longer, and the search finds none.
    RunFrame();
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), manager);
    Object::DestroyImmediate(manager);
    EXPECT_EQ(SaveKit3References::CurrentIfSet(), nullptr);
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), nullptr);
}

TEST_F(SaveKit3ReferenceManagerTest, TwoManagersInTheSceneAreAnInvalidOperation)
{
    ASSERT_NE(NewManager("first"), nullptr);
    ASSERT_NE(NewSceneManager("second"), nullptr); // the scene component counts
    try
    {
        SaveKit3ReferenceManager::Current();
        ADD_FAILURE() << "two managers were accepted";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kInvalidOperation);
        EXPECT_EQ(error.Message(), kSaveKit3TwoReferenceManagersMessage);
    }
    EXPECT_EQ(SaveKit3References::CurrentIfSet(), nullptr);

    // A save that needs a reference fails with that error, logged once, and writes nothing.
    ManagedGameObject* object = NewObject("object");
    EXPECT_FALSE(SaveKit3::Save("object", object, SaveKit3Settings("scene.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kInvalidOperation);
    EXPECT_EQ(std::string(SaveKit3LastError().message), kSaveKit3TwoReferenceManagersMessage);
    EXPECT_EQ(Stored(), "");
}

TEST_F(SaveKit3ReferenceManagerTest, ASecondManagerMergesItsPairsAndIsDestroyedAtItsStart)
{
    ManagedGameObject* a = NewObject("a");
    ManagedGameObject* b = NewObject("b");
    SaveKit3ReferenceManager* first = NewManager("first");
    ASSERT_NE(first, nullptr);
    RunFrame();
    ASSERT_EQ(SaveKit3ReferenceManager::Current(), first);
    const std::int64_t idOfA = first->Add(a);
    EXPECT_EQ(first->Add(a), idOfA);

    struct Case
    {
        const char* holder;
        bool holderGoes; // the name names the manager: its whole object goes
    };
    for (const Case& c : {Case{"level objects", false}, Case{"SaveKit3ReferenceManager (loaded)", true}})
    {
        SCOPED_TRACE(c.holder);
        // The scene component form behaves as the manager.
        SaveKit3ReferenceManager* second = c.holderGoes ? NewSceneManager(c.holder) : NewManager(c.holder);
        ASSERT_NE(second, nullptr);
        ManagedGameObject* holder = second->get_gameObject();
        const std::int64_t idOfB = 1000 + (c.holderGoes ? 1 : 0);
        second->Add(b, idOfB);
        second->Add(a, idOfA); // the same pair: nothing to merge
        RunFrame();            // its start
        RunFrame();            // the destruction it asked for
        EXPECT_FALSE(Alive(second));
        EXPECT_EQ(Alive(holder), !c.holderGoes);
        EXPECT_EQ(SaveKit3ReferenceManager::Current(), first);
        EXPECT_EQ(first->GetObject(idOfB), b);
        EXPECT_EQ(first->GetObject(idOfA), a);
    }

    // An id the first maps to another live object: the conflict is logged, nothing is merged, and
    // the second goes all the same.
    ManagedGameObject* c = NewObject("c");
    SaveKit3ReferenceManager* conflicting = NewManager("conflicting");
    ASSERT_NE(conflicting, nullptr);
    conflicting->Add(c, idOfA);
    conflicting->Add(c, 2000);
    RunFrame();
    RunFrame();
    EXPECT_FALSE(Alive(conflicting));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
    EXPECT_EQ(first->GetObject(idOfA), a);
    EXPECT_FALSE(first->Contains(std::int64_t{2000}));
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), first);
}

TEST_F(SaveKit3ReferenceManagerTest, ASavedGameObjectIsFoundAgainThroughTheManager)
{
    ManagedGameObject* leaf = NewObject("leaf");
    leaf->set_layer(3);
    SaveKit3ReferenceManager* manager = NewManager("refs");
    ASSERT_NE(manager, nullptr);
    RunFrame();
    ASSERT_TRUE(SaveKit3::Save("leaf", leaf, SaveKit3Settings("scene.json")));

    // The stored reference is the manager's id of the object.
    const std::int64_t id = manager->GetId(leaf);
    ASSERT_NE(id, kSaveKit3NoRefId);
    EXPECT_NE(Stored().find("\"_ref\":" + std::to_string(id) + ","), std::string::npos) << Stored();
    EXPECT_NE(manager->GetId(leaf->get_transform()), kSaveKit3NoRefId);

    // Loaded without a target, the id names the scene's object, which gets its members back.
    leaf->set_layer(0);
    leaf->set_name(scripting::StringNew("renamed"));
    ManagedGameObject* found = nullptr;
    SaveKit3Settings file("scene.json");
    ASSERT_TRUE(SaveKit3::LoadInto("leaf", found, &file));
    EXPECT_EQ(found, leaf);
    EXPECT_EQ(leaf->get_layer(), 3);
    std::string name;
    scripting::StringToUtf8(leaf->get_name(), name);
    EXPECT_EQ(name, "leaf");

    // Removed from the manager, the same text makes a new object registered under the stored id.
    EXPECT_TRUE(manager->Remove(leaf));
    EXPECT_TRUE(manager->Remove(leaf->get_transform()));
    EXPECT_FALSE(manager->Contains(leaf));
    EXPECT_FALSE(manager->Remove(leaf));
    found = nullptr;
    ASSERT_TRUE(SaveKit3::LoadInto("leaf", found, &file));
    ASSERT_NE(found, nullptr);
    m_Made.push_back(found->GetInstanceID());
    EXPECT_NE(found, leaf);
    EXPECT_EQ(manager->GetObject(id), found);
}
TEST_F(SaveKit3ReferenceManagerTest, ALocalReferenceSetMapsItsIdsOntoTheManagers)
{
    ManagedGameObject* a = NewObject("a");
    ManagedGameObject* b = NewObject("b");
    ManagedGameObject* holder = NewObject("set");
    auto* set = static_cast<SaveKit3LocalReferenceSet*>(
        NewBehaviour(holder, SaveKit3LocalReferenceSet::ManagedClass()));
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->setId, kSaveKit3NoRefId);
    EXPECT_GE(set->setId, 0);
    const std::int64_t localA = set->GetOrAdd(a);
    EXPECT_EQ(set->GetOrAdd(a), localA);
    EXPECT_EQ(set->Get(b), kSaveKit3NoRefId);
    EXPECT_EQ(set->GetOrAdd(nullptr), kSaveKit3NoRefId);

    // Without a manager: no mapping, and applying one changes nothing.
    EXPECT_TRUE(set->GetReferences().empty());
    set->ApplyReferences({{localA, 5}});
    EXPECT_EQ(SaveKit3ReferenceManager::Current(), nullptr);

    // With the scene's manager: the set's start adds its objects, GetReferences maps the local ids
    // onto the manager's, and ApplyReferences registers objects under the mapped ids.
    SaveKit3ReferenceManager* manager = NewManager("refs");
    ASSERT_NE(manager, nullptr);
    RunFrame();
    EXPECT_TRUE(manager->Contains(a));
    const std::int64_t localB = set->GetOrAdd(b);
    const auto references = set->GetReferences();
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{localA, manager->GetId(a)},
                                                                         {localB, manager->GetId(b)}};
    EXPECT_EQ(references, expected);
    set->ApplyReferences({{localA, 77}, {localB + 1, 78}});
    EXPECT_EQ(manager->GetObject(77), a);
    EXPECT_FALSE(manager->Contains(std::int64_t{78}));

    // The manager lists the set by its id.
    EXPECT_EQ(manager->GetReferenceSetId(set), kSaveKit3NoRefId);
    EXPECT_EQ(manager->GetReferenceSet(set->setId), nullptr);
    manager->AddReferenceSet(set);
    manager->AddReferenceSet(set);
    EXPECT_EQ(manager->referenceSets->GetCount(), 1);
    EXPECT_EQ(manager->GetReferenceSet(set->setId), set);
    EXPECT_EQ(manager->GetReferenceSetId(set), set->setId);
}
} // namespace
