#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
ScriptingObjectPtr TypeOf(ScriptingClassPtr klass)
{
    return ScriptingClassGetSystemType(klass);
}

class ResourceHelpers : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(resources, nullptr);
        SetManagerInContext(kManagerResourceManager, resources);
    }
    void Add(const char* path, Object* object)
    {
        resources->m_Container.emplace(core::string(path), PPtr<Object>(object));
    }

    ResourceManager* resources = nullptr;
};

TEST_F(ResourceHelpers, LoadLowersThePathAndFallsBackToAComponentOfTheType)
{
    GameObject* sound = NewGameObject("a");
    GameObject* other = NewGameObject("b");
    Add("sounds/a", sound);
    Add("sounds/b", other);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr loaded =
        ResourcesLoadHelper("Sounds\\A", TypeOf(RazezAraruz::GameObject::ManagedClass()), &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(loaded), sound);

    // The type does not match the object, but a component on it.
    ScriptingObjectPtr transform =
        ResourcesLoadHelper("sounds/a", TypeOf(RazezAraruz::Transform::ManagedClass()), &exception);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(transform), GameObjectGetTransform(*sound));

    EXPECT_EQ(ResourcesLoadHelper("sounds/c", TypeOf(RazezAraruz::GameObject::ManagedClass()), &exception),
              nullptr);
    EXPECT_EQ(ResourcesLoadHelper(nullptr, TypeOf(RazezAraruz::GameObject::ManagedClass()), &exception),
              nullptr);
    EXPECT_EQ(exception, nullptr);

    // A null type: the component query's exception comes back through the slot.
    EXPECT_EQ(ResourcesLoadHelper("sounds/a", nullptr, &exception), nullptr);
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(exception), "Type cannot be null.");
}

TEST_F(ResourceHelpers, LoadAllTakesTheFolderAndItsSubfoldersOnly)
{
    GameObject* a = NewGameObject("a");
    GameObject* folder = NewGameObject("sounds");
    GameObject* fx = NewGameObject("fx");
    Add("sounds/a", a);
    Add("sounds", folder);
    Add("soundsfx/a", fx);
    dynamic_array<int32_t> result(kMemTempAlloc);
    ScriptingExceptionPtr exception = nullptr;
    ResourcesLoadAllHelper(result, "Sounds", TypeOf(RazezAraruz::GameObject::ManagedClass()), &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], folder->GetInstanceID()) << "map order: sounds before sounds/a";
    EXPECT_EQ(result[1], a->GetInstanceID());

    ResourcesLoadAllHelper(result, "", TypeOf(RazezAraruz::GameObject::ManagedClass()), &exception);
    EXPECT_EQ(result.size(), 3u) << "the empty folder takes every entry";

    ResourcesLoadAllHelper(result, "", TypeOf(RazezAraruz::Transform::ManagedClass()), &exception);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], GameObjectGetTransform(*folder)->GetInstanceID()) << "the components' IDs";
}

TEST_F(ResourceHelpers, FindObjectsOfTypeAllIncludesInactiveObjects)
{
    GameObject* active = NewGameObject("active");
    GameObject* inactive = NewGameObject("inactive");
    GameObjectSetActive(*inactive, false);
    ScriptingArrayPtr all = FindObjectsOfTypeAllHelper(TypeOf(RazezAraruz::GameObject::ManagedClass()));
    ASSERT_NE(all, nullptr);
    bool foundActive = false;
    bool foundInactive = false;
    for (size_t i = 0; i < GetArrayLengthSafe(all); ++i)
    {
        Object* native = NativePtrFromManagedObject(
            *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(all, i, 8)));
        foundActive |= native == active;
        foundInactive |= native == inactive;
    }
    EXPECT_TRUE(foundActive);
    EXPECT_TRUE(foundInactive);
}

class SceneHelpers : public EngineTest
{
};

TEST_F(SceneHelpers, HandleZeroAndAMissingScene)
{
    const int32_t missing = SceneManagerGetActiveSceneHandle() + 1000;
    for (int32_t handle : {0, missing})
    {
        EXPECT_FALSE(SceneHandleIsValid(handle)) << handle;
        EXPECT_EQ(SceneGetNameByHandle(handle), nullptr) << handle;
        EXPECT_FALSE(SceneGetIsLoadedByHandle(handle)) << handle;
        EXPECT_EQ(SceneGetBuildIndexByHandle(handle), -1) << handle;
        EXPECT_EQ(SceneGetRootCountByHandle(handle), 0) << handle;
    }
    const int32_t active = SceneManagerGetActiveSceneHandle();
    EXPECT_NE(active, 0);
    EXPECT_TRUE(SceneHandleIsValid(active));
    EXPECT_NE(SceneGetNameByHandle(active), nullptr);
}

TEST_F(SceneHelpers, RootGameObjectsGrowAShortItemArrayAndNeverWritePastIt)
{
    const int32_t active = SceneManagerGetActiveSceneHandle();
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    GameObject* child = NewGameObject("child");
    ASSERT_TRUE(TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*child)),
                                   static_cast<Transform*>(GameObjectGetTransform(*first)),
                                   TransformSetParentMode::kWorldPositionStays));
    ASSERT_EQ(SceneGetRootCountByHandle(active), 2);

    auto* list = scripting::List<RazezAraruz::GameObject*>::New(1);
    scripting::Array* shortItems = list->m_Items;
    const int32_t version = list->m_Version;
    SceneGetRootGameObjectsByHandle(active, list);
    ASSERT_NE(list->m_Items, shortItems) << "a one-element array cannot take two roots";
    ASSERT_GE(GetArrayLengthSafe(list->m_Items), 2u);
    EXPECT_EQ(list->m_Size, 2);
    EXPECT_EQ(list->m_Version, version + 1);
    EXPECT_EQ(*static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(shortItems, 0, 8)), nullptr)
        << "the short array is left alone";
    Object* stored[2] = {NativePtrFromManagedObject(*static_cast<ScriptingObjectPtr*>(
                             ManagedArrayElementAddress(list->m_Items, 0, 8))),
                         NativePtrFromManagedObject(*static_cast<ScriptingObjectPtr*>(
                             ManagedArrayElementAddress(list->m_Items, 1, 8)))};
    EXPECT_TRUE((stored[0] == first && stored[1] == second) || (stored[0] == second && stored[1] == first));

    // A long enough array is filled in place.
    auto* roomy = scripting::List<RazezAraruz::GameObject*>::New(4);
    scripting::Array* items = roomy->m_Items;
    SceneGetRootGameObjectsByHandle(active, roomy);
    EXPECT_EQ(roomy->m_Items, items);
    EXPECT_EQ(roomy->m_Size, 2);

    // A missing scene touches nothing.
    SceneGetRootGameObjectsByHandle(0, roomy);
    EXPECT_EQ(roomy->m_Size, 2);
}
TEST_F(SceneHelpers, StartingALoadOfAnUnknownSceneGivesNull)
{
    LogCapture capture;
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&capture); // cleared first
    EXPECT_EQ(SceneManagerStartSceneLoad(core::string("NoSuchScene"), -1, false, false, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_GE(capture.entries().size(), 1u) << "the scene manager logs the unknown scene";
}
} // namespace
} // namespace enginetests
