// Storing only on a real change: exact colour equality, value equality, engine-object equality for
// references (a destroyed object equals null).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"

namespace uitests
{
namespace
{
namespace props = RazezAraruz::UI::SetPropertyUtility;
using RazezAraruz::Color;

using SetPropertyUtilityTest = UITest;

TEST_F(SetPropertyUtilityTest, AColourIsStoredOnAnyDifferenceAtAll)
{
    Color stored{0.5f, 0.25f, 1.0f, 1.0f};
    EXPECT_FALSE(props::SetColor(stored, Color{0.5f, 0.25f, 1.0f, 1.0f}));
    // The next float above 0.5 is only about 6e-8 away. A comparison with a tolerance would call
    // the two colours equal and lose the change.
    const Color nudged{std::nextafter(0.5f, 1.0f), 0.25f, 1.0f, 1.0f};
    EXPECT_TRUE(props::SetColor(stored, nudged));
    EXPECT_EQ(stored.r, nudged.r);
    // The stored red is the nudged one by now, so this call changes red as well as alpha.
    EXPECT_TRUE(props::SetColor(stored, Color{0.5f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(stored.a, 0.0f);
}

TEST_F(SetPropertyUtilityTest, ValuesAreStoredOnlyWhenTheyDiffer)
{
    std::int32_t number = 3;
    // The result tells whether a store took place, which is what a setter needs to know before it
    // marks anything dirty.
    EXPECT_FALSE(props::SetStruct(number, 3));
    EXPECT_TRUE(props::SetStruct(number, 4));
    EXPECT_EQ(number, 4);
    float amount = 0.5f;
    EXPECT_FALSE(props::SetStruct(amount, 0.5f));
    EXPECT_TRUE(props::SetStruct(amount, 0.75f));
    bool flag = false;
    EXPECT_TRUE(props::SetStruct(flag, true));
    EXPECT_FALSE(props::SetStruct(flag, true));
}

TEST_F(SetPropertyUtilityTest, ReferencesFollowEngineObjectEquality)
{
    // One reference is taken from null to the first object, then to the second, which is then
    // destroyed. Each check starts from what the one before it left in the variable, so the order
    // of these calls matters.
    RazezAraruz::GameObject* first = NewObject("First");
    RazezAraruz::GameObject* second = NewObject("Second");
    RazezAraruz::GameObject* stored = nullptr;
    EXPECT_FALSE(props::SetClass(stored, static_cast<RazezAraruz::GameObject*>(nullptr)));
    EXPECT_TRUE(props::SetClass(stored, first));
    EXPECT_FALSE(props::SetClass(stored, first));
    EXPECT_TRUE(props::SetClass(stored, second));
    EXPECT_EQ(stored, second);

    // Null over a destroyed object is no change: the stale reference stays.
    RazezAraruz::Object::DestroyImmediate(second);
    EXPECT_FALSE(props::SetClass(stored, static_cast<RazezAraruz::GameObject*>(nullptr)));
    EXPECT_EQ(stored, second);
    // A live object does differ from a destroyed one, so here the stale reference is replaced at
    // last.
    EXPECT_TRUE(props::SetClass(stored, first));
    EXPECT_EQ(stored, first);
}
} // namespace
} // namespace uitests
