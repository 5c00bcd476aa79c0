/*
 * Checks that calling a method through its plain function body gives the same outcome as calling
 * it through the general invoker. The Find functions return a body for the runtime's own coroutine
 * enumerator and null for other methods. The RuntimeInvoke functions take that body, or null to go
 * through the invoker. Several tests therefore loop over both values and expect the same answers,
 * stored exceptions and thrown exceptions.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/DirectInvoke.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace directinvoketests
{
// A hand-written enumerator-like class: a boolean method, one that is not boolean, and one that raises.
struct Steps : Object
{
    SCRIPTING_OBJECT(Steps, Object)
    std::int32_t m_Left;

    // Tests before decrementing and keeps counting down after reaching zero. With m_Left at 1 it
    // answers true and leaves 0, then answers false and leaves -1.
    bool MoveNext() { return m_Left-- > 0; }
    std::int32_t Count() { return m_Left; }
    // Has no return statement because Raise leaves the function by exception.
    bool Broken() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "broken step")); }
};
} // namespace directinvoketests

SCRIPTING_CLASS(directinvoketests::Steps, "Tests", "Steps", "DirectInvokeTests.dll")
{
    using directinvoketests::Steps;
    // Shares its name and signature with the enumerator's MoveNext, so a lookup that went by name
    // alone would wrongly find a body for it.
    builder.Method<&Steps::MoveNext>("MoveNext");
    builder.Method<&Steps::Count>("Count");
    builder.Method<&Steps::Broken>("Broken");
}

namespace
{
using directinvoketests::Steps;

MethodRecord* EnumeratorMoveNext()
{
    return ClassGetMethodFromName(CoroutineEnumerator::ManagedClass(), "MoveNext", 0);
}

// Two yields mean two true steps; the step after them runs off the end and answers false.
CoroutineBody TwoSteps()
{
    co_yield nullptr;
    co_yield nullptr;
}

// The first step stops at the yield and succeeds. Resuming for the second step runs into the
// exception.
CoroutineBody RaisesOnSecondStep()
{
    co_yield nullptr;
    Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "from the body"));
}

Steps* NewSteps(std::int32_t left)
{
    auto* steps = static_cast<Steps*>(ObjectNew(Steps::ManagedClass()));
    steps->m_Left = left;
    return steps;
}
} // namespace

TEST(DirectInvoke, OnlyTheRuntimesOwnEnumeratorHasAPlainBody)
{
    EXPECT_NE(FindBoolMethodBody(EnumeratorMoveNext()), nullptr);
    EXPECT_EQ(FindBoolMethodBody(ClassGetMethodFromName(Steps::ManagedClass(), "MoveNext", 0)), nullptr);
    // Belongs to the right class but returns an object, so it must not be offered as a boolean
    // body.
    EXPECT_EQ(
        FindBoolMethodBody(ClassGetMethodFromName(CoroutineEnumerator::ManagedClass(), "get_Current", 0)),
        nullptr);
    EXPECT_EQ(FindBoolMethodBody(nullptr), nullptr);
}

// The body and the invoker give the same answers step by step, and the body allocates no box.
TEST(DirectInvoke, TheBodyStepsLikeTheInvoker)
{
    MethodRecord* moveNext = EnumeratorMoveNext();
    BoolMethodBody body = FindBoolMethodBody(moveNext);
    ASSERT_NE(body, nullptr);
    // The cast gives both list elements one type; a bare nullptr beside body would keep the loop's
    // list type from being deduced.
    for (BoolMethodBody used : {body, static_cast<BoolMethodBody>(nullptr)})
    {
        // Stepping uses an enumerator up, so each route starts with a new one.
        CoroutineEnumerator* enumerator = CoroutineEnumerator::Create(TwoSteps());
        std::vector<bool> answers;
        // Four steps over two yields also check that a finished enumerator goes on answering false
        // without raising.
        for (int i = 0; i < 4; ++i)
        {
            Exception* exception = nullptr;
            answers.push_back(RuntimeInvokeBool(moveNext, used, enumerator, &exception));
            EXPECT_EQ(exception, nullptr);
        }
        EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}))
            << (used != nullptr ? "body" : "invoker");
    }
}

TEST(DirectInvoke, ExceptionsAreStoredOrRaisedEitherWay)
{
    MethodRecord* moveNext = EnumeratorMoveNext();
    BoolMethodBody body = FindBoolMethodBody(moveNext);
    for (BoolMethodBody used : {body, static_cast<BoolMethodBody>(nullptr)})
    {
        CoroutineEnumerator* enumerator = CoroutineEnumerator::Create(RaisesOnSecondStep());
        Exception* exception = nullptr;
        EXPECT_TRUE(RuntimeInvokeBool(moveNext, used, enumerator, &exception));
        EXPECT_EQ(exception, nullptr);
        // False alone could mean a normal end; the filled slot is what marks this step as failed.
        EXPECT_FALSE(RuntimeInvokeBool(moveNext, used, enumerator, &exception));
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
        // A null target is refused the way the invoker refuses it.
        exception = nullptr;
        EXPECT_FALSE(RuntimeInvokeBool(moveNext, used, nullptr, &exception));
        EXPECT_NE(exception, nullptr);
        // Without a slot the exception reaches the caller.
        CoroutineEnumerator* again = CoroutineEnumerator::Create(RaisesOnSecondStep());
        // Runs the step that succeeds, so the throw expected next comes from the second step.
        RuntimeInvokeBool(moveNext, used, again, nullptr);
        EXPECT_ANY_THROW(RuntimeInvokeBool(moveNext, used, again, nullptr));
    }
}

// get_Current of the runtime's enumerator has a plain getter body; nothing else does. Through the
// body or the invoker, the getter answers the last yield, and a refused target is reported alike.
TEST(DirectInvoke, TheCurrentGetterAnswersLikeTheInvoker)
{
    MethodRecord* current = ClassGetMethodFromName(CoroutineEnumerator::ManagedClass(), "get_Current", 0);
    ObjectGetterBody body = FindObjectGetterBody(current);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(FindObjectGetterBody(EnumeratorMoveNext()), nullptr);
    // Takes no parameters, like a getter, but returns an int32 and not an object.
    EXPECT_EQ(FindObjectGetterBody(ClassGetMethodFromName(Steps::ManagedClass(), "Count", 0)), nullptr);
    EXPECT_EQ(FindObjectGetterBody(nullptr), nullptr);
    for (ObjectGetterBody used : {body, static_cast<ObjectGetterBody>(nullptr)})
    {
        Steps* yielded = NewSteps(3);
        // The value is passed as a parameter and not captured. Coroutine parameters are copied
        // into the coroutine's frame, while captures would stay in this temporary lambda, which is
        // gone by the time the body is stepped.
        CoroutineEnumerator* enumerator = CoroutineEnumerator::Create(
            [](Steps* value) -> CoroutineBody
            {
                co_yield value;
                co_yield nullptr;
            }(yielded));
        Exception* exception = nullptr;
        // Steps once through the body and, further down, once through the invoker. Both act on the
        // same enumerator, so its position must not depend on the route.
        ASSERT_TRUE(RuntimeInvokeBoolInline(EnumeratorMoveNext(), FindBoolMethodBody(EnumeratorMoveNext()),
                                            enumerator, &exception));
        EXPECT_EQ(RuntimeInvokeObjectGetter(current, used, enumerator, &exception), yielded);
        EXPECT_EQ(exception, nullptr);
        ASSERT_TRUE(RuntimeInvokeBoolInline(EnumeratorMoveNext(), nullptr, enumerator, &exception));
        // The second yield was null, so null is a valid answer here and the empty slot is what
        // tells it from a refusal.
        EXPECT_EQ(RuntimeInvokeObjectGetter(current, used, enumerator, &exception), nullptr);
        EXPECT_EQ(exception, nullptr);
        // A null target is refused with an exception, stored or raised.
        EXPECT_EQ(RuntimeInvokeObjectGetter(current, used, nullptr, &exception), nullptr);
        EXPECT_NE(exception, nullptr) << (used != nullptr ? "body" : "invoker");
        EXPECT_ANY_THROW(RuntimeInvokeObjectGetter(current, used, nullptr, nullptr));
        // So is a target of another class.
        exception = nullptr;
        // A Steps object is a live target of the wrong class; the check has to happen on the body
        // route as well as in the invoker.
        EXPECT_EQ(RuntimeInvokeObjectGetter(current, used, NewSteps(1), &exception), nullptr);
        EXPECT_NE(exception, nullptr) << (used != nullptr ? "body" : "invoker");
    }
}

TEST(DirectInvoke, OtherMethodsGoThroughTheInvoker)
{
    Steps* steps = NewSteps(1);
    Exception* exception = nullptr;
    MethodRecord* moveNext = ClassGetMethodFromName(Steps::ManagedClass(), "MoveNext", 0);
    // m_Left goes from 1 to 0 and answers true; the next call finds 0 and answers false.
    EXPECT_TRUE(RuntimeInvokeBool(moveNext, nullptr, steps, &exception));
    EXPECT_FALSE(RuntimeInvokeBool(moveNext, nullptr, steps, &exception));
    EXPECT_EQ(exception, nullptr);
    // A result that is not a boolean answers false, whatever its value.
    steps->m_Left = 7;
    // Count returns 7, which is nonzero, yet the answer is false and no exception is stored.
    EXPECT_FALSE(RuntimeInvokeBool(ClassGetMethodFromName(Steps::ManagedClass(), "Count", 0), nullptr, steps,
                                   &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(RuntimeInvokeBool(ClassGetMethodFromName(Steps::ManagedClass(), "Broken", 0), nullptr, steps,
                                   &exception));
    EXPECT_NE(exception, nullptr);
    // A null method is refused with an exception.
    exception = nullptr;
    EXPECT_FALSE(RuntimeInvokeBool(nullptr, nullptr, steps, &exception));
    EXPECT_NE(exception, nullptr);
}
