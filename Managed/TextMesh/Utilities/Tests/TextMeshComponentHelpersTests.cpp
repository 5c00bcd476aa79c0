// The component helpers on live game objects: an existing component is reused, a missing one is
// added once; lookups by instance id find the first match and refuse null input with one error.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshComponentHelpers.h"
#include "ScriptingRuntime/List.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using TextMeshComponentHelpersTest = UITest;

TEST_F(TextMeshComponentHelpersTest, GetOrAddComponentAddsOnlyWhenMissing)
{
    RazezAraruz::GameObject* holder = NewObject("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetComponent<RazezAraruz::Light>(), nullptr);
    RazezAraruz::Light* added = TextMesh::GetOrAddComponent<RazezAraruz::Light>(holder);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(holder->GetComponent<RazezAraruz::Light>(), added);
    EXPECT_EQ(TextMesh::GetOrAddComponent<RazezAraruz::Light>(holder), added);
    EXPECT_EQ(TextMesh::GetOrAddComponent<RazezAraruz::Light>(nullptr), nullptr);
}

TEST_F(TextMeshComponentHelpersTest, FindByInstanceIdFindsTheFirstMatch)
{
    RazezAraruz::GameObject* a = NewObject("A");
    RazezAraruz::GameObject* b = NewObject("B");
    RazezAraruz::GameObject* c = NewObject("C");
    auto* list = scripting::List<RazezAraruz::GameObject*>::New();
    list->Add(a);
    list->Add(b);
    list->Add(b);
    EXPECT_EQ(TextMesh::FindByInstanceId(list, a), 0);
    EXPECT_EQ(TextMesh::FindByInstanceId(list, b), 1);
    EXPECT_EQ(TextMesh::FindByInstanceId(list, c), -1);

    struct Case
    {
        const char* name;
        bool nullObject;
        bool nullEntryFirst;
        const char* message;
    };
    const Case cases[] = {
        {"no object", true, false, TextMesh::kFindByInstanceIdNullObjectMessage},
        {"an empty entry before the match", false, true, TextMesh::kFindByInstanceIdNullEntryMessage},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto* probe = scripting::List<RazezAraruz::GameObject*>::New();
        if (k.nullEntryFirst)
            probe->Add(nullptr);
        probe->Add(a);
        LogCapture log;
        EXPECT_EQ(TextMesh::FindByInstanceId(probe, k.nullObject ? nullptr : a), -1);
        EXPECT_EQ(log.Count(k.message), 1u);
    }
}

// The first light added and the first logged error make class records and engine state that stay
// for the process; made here, before the first test's memory baseline.
class ComponentHelpersWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        TextMesh::GetOrAddComponent<RazezAraruz::Light>(NewObject("WarmUp"));
        LogCapture log;
        TextMesh::FindByInstanceId(scripting::List<RazezAraruz::GameObject*>::New(),
                                   static_cast<RazezAraruz::GameObject*>(nullptr));
    }
};
void RunComponentHelpersWarmUp()
{
    ComponentHelpersWarmUp warm;
    warm.Run();
}
const bool g_ComponentHelpersWarmUpAdded = enginetests::AddTestWarmUp(&RunComponentHelpersWarmUp);
} // namespace
} // namespace uitests
