// System.Collections.Stack: 16 slots from its constructor, last in first out, doubling when full,
// "Stack empty." from an empty one, and its elements kept alive by the collector.

#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObjectStack.h"

#include <gtest/gtest.h>

#include <string>

using namespace scripting;

namespace
{
TEST(ObjectStack, TheConstructorMakesSixteenEmptySlots)
{
    Exception* exception = nullptr;
    auto* stack = static_cast<ObjectStack*>(ObjectNewConstructed(ObjectStack::ManagedClass(), &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetCount(), 0);
    EXPECT_EQ(stack->GetCapacity(), kObjectStackDefaultCapacity);
    EXPECT_STREQ(ClassGetNamespace(ObjectStack::ManagedClass()), "System.Collections");
    EXPECT_STREQ(ClassGetName(ObjectStack::ManagedClass()), "Stack");
}

TEST(ObjectStack, LastInFirstOutAcrossGrowthAndCollections)
{
    ObjectStack* stack = ObjectStack::New();
    // The loop pushes the texts "0" to "39", so the popping loop further down can check each
    // element against its index.
    constexpr int kCount = 40; // grows 16 -> 32 -> 64
    for (int i = 0; i < kCount; ++i)
        stack->Push(StringNew(std::to_string(i).c_str()));
    // Null is an ordinary element here: it raises the count to 41 and, being on top, must come off
    // before any string.
    stack->Push(nullptr);
    EXPECT_EQ(stack->GetCount(), kCount + 1);
    EXPECT_EQ(stack->GetCapacity(), 64);
    // The test keeps no reference of its own to the pushed strings, so the texts read back later
    // also prove that the stack's storage kept them alive.
    CollectWithCleanStack();
    EXPECT_TRUE(stack->Contains(nullptr));
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_FALSE(stack->Contains(nullptr));
    // The argument is a newly made string, so a search comparing references would miss the stored
    // "7".
    EXPECT_TRUE(stack->Contains(StringNew("7"))) << "equal strings match";
    for (int i = kCount - 1; i >= 0; --i)
    {
        // Peek comes first and must leave the element in place, or the Pop after it would return
        // the next lower number.
        EXPECT_EQ(Utf8(static_cast<String*>(stack->Peek())), std::to_string(i));
        EXPECT_EQ(Utf8(static_cast<String*>(stack->Pop())), std::to_string(i));
    }
    EXPECT_EQ(stack->GetCount(), 0);
    // Pass 0 pops and pass 1 peeks; both must raise the same class and message on the empty stack.
    for (int pass = 0; pass < 2; ++pass)
    {
        Exception* raised = pass == 0 ? Caught([&] { stack->Pop(); }) : Caught([&] { stack->Peek(); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(ObjectGetClass(raised), InvalidOperationException::ManagedClass());
        EXPECT_EQ(Utf8(raised->m_Message), collections::kStackEmptyMessage);
    }
    stack->Push(StringNew("x"));
    stack->Clear();
    EXPECT_EQ(stack->GetCount(), 0);
    EXPECT_FALSE(stack->Contains(StringNew("x")));
}
} // namespace
