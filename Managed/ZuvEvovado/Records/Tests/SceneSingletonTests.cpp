// The scene singleton over a test behaviour: one instance kept, extras destroyed, one made when
// there is none, and the start and enable hooks.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Records/SceneSingleton.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
struct SingletonFixture : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SingletonFixture, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/Tests/SingletonFixture.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE SingletonFixture
#include "Managed/ZuvEvovado/Records/Tests/SingletonFixture.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::SingletonFixture, "ExportFixture", "SingletonFixture",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/Tests/SingletonFixture.members.inc"
}

namespace enginetests
{
namespace
{
using Singleton = ZuvEvovado::SceneSingleton<SingletonFixture>;

std::size_t LiveFixtures()
{
    return scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType<SingletonFixture>());
}

class SceneSingletonTest : public ScriptedEngineTest
{
protected:
    SingletonFixture* AddFixture(const char* name)
    {
        ::MonoBehaviour* behaviour = AddScript(*NewGameObject(name), SingletonFixture::ManagedClass());
        return behaviour != nullptr ? static_cast<SingletonFixture*>(behaviour->GetInstance()) : nullptr;
    }
};

// The first search, the first made instance and its destruction, before the first test.
class SceneSingletonWarmUp : public WarmUpRun<SceneSingletonTest>
{
protected:
    void Exercise() override
    {
        AddFixture("warm");
        AddFixture("warm too");
        (void)Singleton::FindInstance();
        if (SingletonFixture* found = Singleton::FindInstance())
            RazezAraruz::Object::DestroyImmediate(found->get_gameObject());
        if (SingletonFixture* made = Singleton::Instance())
            RazezAraruz::Object::DestroyImmediate(made->get_gameObject());
        Track(static_cast<::Object*>(FindMonoScriptByClass(SingletonFixture::ManagedClass())));
        Singleton::SetInstance(nullptr);
    }
};
void WarmUpSceneSingleton()
{
    SceneSingletonWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_SceneSingletonWarmUpAdded = AddTestWarmUp(&WarmUpSceneSingleton);

TEST_F(SceneSingletonTest, FindingKeepsTheFirstAndDestroysTheOthers)
{
    SingletonFixture* first = AddFixture("first");
    SingletonFixture* second = AddFixture("second");
    ASSERT_EQ(LiveFixtures(), 2u);
    SingletonFixture* found = Singleton::FindInstance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(LiveFixtures(), 1u) << "the other one is destroyed at once";
    EXPECT_EQ(Singleton::FindInstance(), found);
    ASSERT_TRUE(found == first || found == second);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(found == first ? second : first));
    EXPECT_TRUE(Singleton::Exists());
}

TEST_F(SceneSingletonTest, InstanceMakesOneWhenThereIsNone)
{
    EXPECT_FALSE(Singleton::Exists());
    SingletonFixture* made = Singleton::Instance();
    ASSERT_NE(made, nullptr);
    // Adding a behaviour of the class lists a script for it; the scripting manager of this test
    // goes at tear-down, the script with it.
    Track(static_cast<::Object*>(FindMonoScriptByClass(SingletonFixture::ManagedClass())));
    EXPECT_EQ(LiveFixtures(), 1u);
    EXPECT_EQ(Singleton::Instance(), made);
    RazezAraruz::GameObject* holder = made->get_gameObject();
    ASSERT_NE(holder, nullptr);
    std::string name;
    ASSERT_TRUE(scripting::StringToUtf8(holder->get_name(), name));
    EXPECT_EQ(name, "SingletonFixture");
    RazezAraruz::Object::DestroyImmediate(holder);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(holder));
    EXPECT_FALSE(Singleton::Exists()) << "a destroyed instance counts as missing";
}

TEST_F(SceneSingletonTest, StartingBesideAnotherInstanceDestroysOnlyTheNewcomer)
{
    SingletonFixture* kept = AddFixture("kept");
    Singleton::SetInstance(kept);
    Singleton::RegisterOrDestroy(kept);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(kept)) << "the instance keeps itself when it starts";
    SingletonFixture* newcomer = AddFixture("newcomer");
    Singleton::RegisterOrDestroy(newcomer);
    EXPECT_EQ(Singleton::FindInstance(), kept);
    SingletonFixture* enabled = AddFixture("enabled");
    Singleton::SetInstance(enabled);
    EXPECT_EQ(Singleton::FindInstance(), enabled) << "enabling replaces the instance";
}
} // namespace
} // namespace enginetests
