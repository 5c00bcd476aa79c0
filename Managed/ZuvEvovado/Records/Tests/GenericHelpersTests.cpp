// The package's small generic helpers: the lazily loaded instance over an engine object that gets
// destroyed, the non-public method lookup, the reference holder, composition and the type text.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/GenericHelpers.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::GameObject;

// Allocation and construction are separate steps here: without Construct the object would be
// allocated but not set up. The caller has to destroy the result.
GameObject* NewManagedGameObject()
{
    auto* object =
        static_cast<GameObject*>(scripting::ObjectNew(scripting::ManagedClassOf<GameObject>::Get()));
    object->Construct();
    return object;
}

class GenericHelpersTest : public enginetests::EngineTest
{
};

TEST_F(GenericHelpersTest, TheLazyInstanceLoadsOnceAndAgainAfterDestruction)
{
    int loads = 0;
    // Counts its calls through a reference, so the test can tell a cached answer from a fresh
    // load.
    auto load = [&]
    {
        ++loads;
        return NewManagedGameObject();
    };
    ZuvEvovado::LazyInstance<GameObject, decltype(load)> lazy(load);
    GameObject* first = lazy.Get();
    // The second request must return the cached object and leave the counter at 1.
    EXPECT_EQ(lazy.Get(), first);
    EXPECT_EQ(loads, 1);
    // The holder's pointer is not cleared by this, so a plain null test would keep returning the
    // destroyed object. The next request has to notice the destruction.
    RazezAraruz::Object::DestroyImmediate(first);
    GameObject* second = lazy.Get();
    EXPECT_NE(second, first);
    EXPECT_EQ(loads, 2) << "a destroyed cache loads again";
    RazezAraruz::Object::DestroyImmediate(second);
}

TEST_F(GenericHelpersTest, TheReferenceHolderKeepsItsObject)
{
    GameObject* object = NewManagedGameObject();
    const ZuvEvovado::ReferenceHolder<GameObject> holder(object);
    EXPECT_EQ(holder.Get(), object);
    // A null object is accepted and handed back as null.
    EXPECT_EQ(ZuvEvovado::ReferenceHolder<GameObject>(nullptr).Get(), nullptr);
    RazezAraruz::Object::DestroyImmediate(object);
}

TEST(GenericHelpers, TheNonPublicLookupFindsOnlyNonPublicInstanceMethods)
{
    // AsyncOperation.InvokeCompletionEvent is private and an instance method: found.
    scripting::MethodRecord* found =
        ZuvEvovado::FindNonPublicInstanceMethod<RazezAraruz::AsyncOperation>("InvokeCompletionEvent");
    // Ends the test on null, since the name is read from the record next.
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(scripting::MethodGetName(found), "InvokeCompletionEvent");
    // Object.CompareBaseObjects is private but static; GameObject.get_transform is public.
    EXPECT_EQ(ZuvEvovado::FindNonPublicInstanceMethod<RazezAraruz::Object>("CompareBaseObjects"), nullptr);
    // The method exists on the class, so null here comes from the filter and not from a misspelled
    // name.
    EXPECT_EQ(ZuvEvovado::FindNonPublicInstanceMethod<GameObject>("get_transform"), nullptr);
    // In .NET's BindingFlags, Instance is 4 and NonPublic is 32, together 36.
    EXPECT_EQ(ZuvEvovado::kNonPublicInstance, 36u);
}

TEST(GenericHelpers, CompositionAndTypeText)
{
    const ZuvEvovado::Composed compose([](int x) { return x * 10; }, [](int x) { return x + 1; });
    // 4 + 1 = 5, then 5 * 10 = 50; the other order would give 41.
    EXPECT_EQ(compose(4), 50) << "the second first, then the first";
    // The fraction is cut off, not rounded: 4.9 gives 4.
    EXPECT_EQ(ZuvEvovado::TypeValueText("LogLevel", 4.9), "LogLevel: 4");
    EXPECT_EQ(ZuvEvovado::TypeValueText("Kind", -2), "Kind: -2");
}
} // namespace
} // namespace zuvevovadotests
