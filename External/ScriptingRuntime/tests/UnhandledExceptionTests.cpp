#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/UnhandledException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scripting;

namespace uetests
{
struct Calls
{
    std::vector<std::string> names;
    std::vector<GCHandle> exceptions; // what each handler was given, kept visible to the collector
    std::vector<bool> terminating;
    void Clear()
    {
        for (GCHandle handle : exceptions)
            GCHandleFree(handle);
        *this = Calls{};
    }
};
Calls& Seen()
{
    static Calls calls;
    return calls;
}

struct Handlers : Object
{
    SCRIPTING_OBJECT(Handlers, Object)
    static void Record(const char* name, UnhandledExceptionEventArgs* e)
    {
        Seen().names.push_back(name);
        Seen().exceptions.push_back(GCHandleNew(e->get_ExceptionObject(), false));
        Seen().terminating.push_back(e->get_IsTerminating());
    }
    static void First(Object*, UnhandledExceptionEventArgs* e) { Record("first", e); }
    static void Second(Object*, UnhandledExceptionEventArgs* e) { Record("second", e); }
    static void Failing(Object*, UnhandledExceptionEventArgs*)
    {
        Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "handler failed"));
    }
};
} // namespace uetests

SCRIPTING_CLASS(uetests::Handlers, "Tests", "Handlers", "UnhandledExceptionTests.dll")
{
    builder.Method<&uetests::Handlers::First>("First");
    builder.Method<&uetests::Handlers::Second>("Second");
    builder.Method<&uetests::Handlers::Failing>("Failing");
}

namespace
{
using uetests::Handlers;
using uetests::Seen;

Delegate* HandlerFor(const char* name)
{
    return DelegateNew(UnhandledExceptionEventHandler::ManagedClass(), nullptr,
                       ClassGetMethodFromName(Handlers::ManagedClass(), name, 2), nullptr);
}

class UnhandledExceptionEvent : public ::testing::Test
{
protected:
    void SetUp() override { Seen().Clear(); }
    void TearDown() override
    {
        DomainRemoveUnhandledExceptionHandler(DomainGet(), DomainGetUnhandledExceptionHandlers(DomainGet()));
        Seen().Clear();
    }
};

TEST_F(UnhandledExceptionEvent, NoHandlerMeansNothingRan)
{
    EXPECT_EQ(DomainGetUnhandledExceptionHandlers(DomainGet()), nullptr);
    EXPECT_FALSE(DomainRaiseUnhandledException(DomainGet(), nullptr, true));
}

TEST_F(UnhandledExceptionEvent, HandlersRunInSubscriptionOrderWithTheExceptionAndFlag)
{
    Delegate* first = HandlerFor("First");
    Delegate* second = HandlerFor("Second");
    ASSERT_TRUE(DomainAddUnhandledExceptionHandler(DomainGet(), first, nullptr));
    ASSERT_TRUE(DomainAddUnhandledExceptionHandler(DomainGet(), second, nullptr));
    CollectGarbage(); // the subscription keeps both delegates alive
    Exception* thrown = ExceptionNew(InvalidOperationException::ManagedClass(), "boom");
    EXPECT_TRUE(DomainRaiseUnhandledException(DomainGet(), thrown, true));
    ASSERT_EQ(Seen().names, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(GCHandleGetTarget(Seen().exceptions[0]), thrown);
    EXPECT_EQ(GCHandleGetTarget(Seen().exceptions[1]), thrown);
    EXPECT_TRUE(Seen().terminating[0]);

    DomainRemoveUnhandledExceptionHandler(DomainGet(), first);
    Seen().Clear();
    EXPECT_TRUE(DomainRaiseUnhandledException(DomainGet(), thrown, false));
    EXPECT_EQ(Seen().names, (std::vector<std::string>{"second"}));
    EXPECT_FALSE(Seen().terminating[0]);
}

TEST_F(UnhandledExceptionEvent, AHandlerOfAnotherClassOrANullDomainIsRefused)
{
    Delegate* action = DelegateNew(Action::ManagedClass(), nullptr,
                                   ClassGetMethodFromName(Handlers::ManagedClass(), "First", 2), nullptr);
    Exception* failure = nullptr;
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(DomainAddUnhandledExceptionHandler(DomainGet(), action, &failure));
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(ObjectIsInstance(failure, ArgumentException::ManagedClass()), nullptr);
    failure = nullptr;
    EXPECT_FALSE(DomainAddUnhandledExceptionHandler(nullptr, HandlerFor("First"), &failure));
    EXPECT_NE(failure, nullptr);
    EXPECT_TRUE(DomainAddUnhandledExceptionHandler(DomainGet(), nullptr, nullptr));
    EXPECT_EQ(DomainGetUnhandledExceptionHandlers(DomainGet()), nullptr);
}

TEST_F(UnhandledExceptionEvent, ARaisingHandlerStopsTheWalkAndIsReported)
{
    RuntimeLogCapture log;
    ASSERT_TRUE(DomainAddUnhandledExceptionHandler(DomainGet(), HandlerFor("Failing"), nullptr));
    ASSERT_TRUE(DomainAddUnhandledExceptionHandler(DomainGet(), HandlerFor("Second"), nullptr));
    Exception* handlerFailure = nullptr;
    EXPECT_TRUE(DomainRaiseUnhandledException(DomainGet(), nullptr, true, &handlerFailure));
    ASSERT_NE(handlerFailure, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetMessage(handlerFailure)), "handler failed");
    EXPECT_TRUE(Seen().names.empty());
    EXPECT_TRUE(log.Contains("handler failed"));
}
} // namespace
