// Action`1 and Action`2 closed over references, enumerations, structures and booleans: their class
// records, the arguments every combined handler receives, and the exception that stops the walk.
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/Invoke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace scripting;

namespace actiontests
{
inline constexpr const char* kImage = "GenericActionTests.dll";

enum class Kind : std::int32_t
{
    kFirst = 0,
    kSecond = 1,
    // The largest int32, 2147483647, so a handler that received a narrowed value would log a
    // different number.
    kLarge = 0x7fffffff,
};

struct Point
{
    std::int32_t x;
    std::int32_t y;
};

// What the handlers received, in call order ("<id>:<what>").
std::vector<std::string>& Calls()
{
    // One list serves the whole program, so entries outlive a test unless cleared; SetUp does
    // that, and some tests clear it again between steps.
    static std::vector<std::string> calls;
    return calls;
}

struct Listener : Object
{
    SCRIPTING_OBJECT(Listener, Object)
    std::int32_t m_Id;

    std::string Prefix() const { return std::to_string(m_Id) + ":"; }
    void TakeListenerAndKind(Listener* other, Kind kind)
    {
        // The receiver's id comes first and the argument's second, so a swap of the two shows up:
        // listener 1 given listener 3 and kSecond logs "1:3,1". A null argument is logged as
        // "null" and not dereferenced.
        Calls().push_back(Prefix() + (other != nullptr ? std::to_string(other->m_Id) : "null") + "," +
                          std::to_string(static_cast<std::int32_t>(kind)));
    }
    // Changes its own copy of the point: a later handler must still see the caller's value.
    void TakePointAndFlag(Point point, bool flag)
    {
        Calls().push_back(Prefix() + std::to_string(point.x) + "," + std::to_string(point.y) + "," +
                          (flag ? "true" : "false"));
        point.x = -1;
    }
    void TakeKind(Kind kind)
    {
        Calls().push_back(Prefix() + std::to_string(static_cast<std::int32_t>(kind)));
    }
    // Has the signature of TakeListenerAndKind, so both fit in one combined delegate. It raises
    // without logging, so its call leaves no entry in the list.
    void Fail(Listener*, Kind) { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "stop")); }
};

// Any other managed class.
struct Stranger : Object
{
    SCRIPTING_OBJECT(Stranger, Object)
};
} // namespace actiontests

SCRIPTING_DECLARE_VALUE_TYPE(actiontests::Kind)
SCRIPTING_DECLARE_VALUE_TYPE(actiontests::Point)

SCRIPTING_VALUE_TYPE(actiontests::Kind, "Tests", "Kind", actiontests::kImage)
{
    builder.Value("First", 0);
    builder.Value("Second", 1);
    builder.Value("Large", 0x7fffffff);
}
SCRIPTING_VALUE_TYPE(actiontests::Point, "Tests", "Point", actiontests::kImage)
{
    builder.Field<&actiontests::Point::x>("x");
    builder.Field<&actiontests::Point::y>("y");
}
SCRIPTING_CLASS(actiontests::Stranger, "Tests", "Stranger", actiontests::kImage) {}
SCRIPTING_CLASS(actiontests::Listener, "Tests", "Listener", actiontests::kImage)
{
    builder.Field<&actiontests::Listener::m_Id>("id");
    builder.Method<&actiontests::Listener::TakeListenerAndKind>("TakeListenerAndKind");
    builder.Method<&actiontests::Listener::TakePointAndFlag>("TakePointAndFlag");
    builder.Method<&actiontests::Listener::TakeKind>("TakeKind");
    builder.Method<&actiontests::Listener::Fail>("Fail");
}

namespace
{
using actiontests::Calls;
using actiontests::Kind;
using actiontests::Listener;
using actiontests::Point;

using ListenerAndKind = ActionOf<Listener*, Kind>;
using PointAndFlag = ActionOf<Point, bool>;
using OneKind = ActionOf<Kind>;

// Supplies three listeners with ids 1 to 3 and helpers that bind their methods to delegates and
// chain them. Tests name a listener by its id, which is also the prefix of whatever it logs.
class GenericActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        for (std::int32_t id = 1; id <= 3; ++id)
        {
            auto* listener = static_cast<Listener*>(ObjectNew(Listener::ManagedClass()));
            listener->m_Id = id;
            // The strong handle keeps the listener alive between SetUp and the test body, where no
            // local variable refers to it any more.
            m_Listeners.push_back(GCHandleNew(listener, false));
        }
    }
    void TearDown() override
    {
        for (GCHandle handle : m_Listeners)
            GCHandleFree(handle);
    }

    Listener* ListenerAt(std::size_t id)
    {
        // Ids start at 1 and the vector at 0, so id 3 reads index 2. Id 0 would wrap round to a
        // huge index; callers must pass 1 to 3.
        return static_cast<Listener*>(GCHandleGetTarget(m_Listeners[id - 1]));
    }

    // Binds one Listener method to one listener as a delegate of type A. The method is found by
    // name and parameter count, so the count must match the C++ signature. A failed creation is
    // recorded as a test failure here, but the helper still returns whatever pointer it got.
    template <class A>
    A* Handler(std::size_t id, const char* method, std::size_t parameters)
    {
        Exception* exception = nullptr;
        Delegate* delegate =
            DelegateNew(A::ManagedClass(), ListenerAt(id),
                        ClassGetMethodFromName(Listener::ManagedClass(), method, parameters), &exception);
        EXPECT_EQ(exception, nullptr);
        return static_cast<A*>(delegate);
    }
    template <class A>
    static A* Combine(std::initializer_list<A*> parts)
    {
        // Starting from null lets the first part go through the same call as the rest. Parts are
        // appended in list order, which is the order the tests expect the handlers to run in; an
        // empty list gives null.
        Delegate* result = nullptr;
        for (A* part : parts)
            result = DelegateCombine(result, part, nullptr);
        return static_cast<A*>(result);
    }

    std::vector<GCHandle> m_Listeners;
};
} // namespace

TEST_F(GenericActions, EachArityIsFoundThroughItsOwnDefinition)
{
    // One row pairs a closed class with the open definition, the name and the ordered type
    // arguments it must report.
    struct Case
    {
        ClassRecord* closed;
        ClassRecord* definition;
        const char* name;
        std::vector<ClassRecord*> arguments;
    };
    // The last two rows share Action`2, so they show that one definition can be closed in
    // different ways, over a reference, an enumeration, a structure and a boolean.
    const Case cases[] = {
        {OneKind::ManagedClass(),
         ActionDefinition1::ManagedClass(),
         "Action`1",
         {ManagedClassOf<Kind>::Get()}},
        {ListenerAndKind::ManagedClass(),
         ActionDefinition2::ManagedClass(),
         "Action`2",
         {Listener::ManagedClass(), ManagedClassOf<Kind>::Get()}},
        {PointAndFlag::ManagedClass(),
         ActionDefinition2::ManagedClass(),
         "Action`2",
         {ManagedClassOf<Point>::Get(), BooleanClass()}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.closed, nullptr);
        EXPECT_STREQ(ClassGetNamespace(c.closed), "System");
        EXPECT_STREQ(ClassGetName(c.closed), c.name);
        EXPECT_TRUE(ClassIsGeneric(c.definition));
        EXPECT_FALSE(ClassIsGeneric(c.closed));
        EXPECT_EQ(ClassGetGenericDefinition(c.closed), c.definition);
        ASSERT_EQ(ClassGetGenericArgumentCount(c.closed), c.arguments.size());
        for (std::size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(ClassGetGenericArgument(c.closed, i), c.arguments[i]) << i;
        EXPECT_TRUE(ClassIsSubclassOf(c.closed, MulticastDelegate::ManagedClass(), false));
        // Invoke must be registered on the closed class with as many parameters as there are type
        // arguments, for example two for Action`2.
        EXPECT_NE(ClassGetMethodFromName(c.closed, "Invoke", c.arguments.size()), nullptr);
    }
    EXPECT_NE(ListenerAndKind::ManagedClass(), PointAndFlag::ManagedClass());
    EXPECT_NE(static_cast<ClassRecord*>(ActionOf<Listener*, std::int32_t>::ManagedClass()),
              ListenerAndKind::ManagedClass())
        << "an enumeration closes its own class, not its underlying integer's";
    // Asking again must give the same record, since classes are compared by pointer throughout
    // these tests.
    EXPECT_EQ(ListenerAndKind::ManagedClass(), ListenerAndKind::ManagedClass());
}

TEST_F(GenericActions, EveryHandlerReceivesTheReferenceAndTheEnumerationInOrder)
{
    ListenerAndKind* both = Combine<ListenerAndKind>({Handler<ListenerAndKind>(1, "TakeListenerAndKind", 2),
                                                      Handler<ListenerAndKind>(2, "TakeListenerAndKind", 2)});
    ASSERT_NE(both, nullptr);
    // Listener 3 is an argument here and not a handler, so "1:3,1" followed by "2:3,1" proves both
    // the call order and that each handler got the same reference.
    both->Invoke(ListenerAt(3), Kind::kSecond);
    both->Invoke(nullptr, Kind::kLarge);
    both->Invoke(ListenerAt(1), static_cast<Kind>(-5)); // an undefined value passes unchanged
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:3,1", "2:3,1", "1:null,2147483647", "2:null,2147483647",
                                                 "1:1,-5", "2:1,-5"}));

    OneKind* single = Handler<OneKind>(2, "TakeKind", 1);
    // Drops the six entries checked above, so the next comparison sees just the call made through
    // the single delegate.
    Calls().clear();
    single->Invoke(Kind::kFirst);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"2:0"}));
}

TEST_F(GenericActions, StructureAndBooleanArgumentsArriveByValue)
{
    // Handler 1 sets x to -1 in its own copy before handler 3 runs. Handler 3 must still log
    // "3:7,-9,true"; a copy shared along the chain would give "3:-1,-9,true".
    PointAndFlag* both = Combine<PointAndFlag>(
        {Handler<PointAndFlag>(1, "TakePointAndFlag", 2), Handler<PointAndFlag>(3, "TakePointAndFlag", 2)});
    Point point{7, -9};
    both->Invoke(point, true);
    both->Invoke(Point{0, 1}, false);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"1:7,-9,true", "3:7,-9,true", "1:0,1,false", "3:0,1,false"}));
    EXPECT_EQ(point.x, 7) << "the caller's value is never written";
}

TEST_F(GenericActions, TheManagedInvokeMemberPassesValuesByAddress)
{
    // The way a managed caller (or the engine) reaches the delegate: the registered Invoke member
    // with the argument convention of Invoke.h.
    ListenerAndKind* handler = Handler<ListenerAndKind>(2, "TakeListenerAndKind", 2);
    MethodRecord* invoke = ClassGetMethodFromName(ListenerAndKind::ManagedClass(), "Invoke", 2);
    ASSERT_NE(invoke, nullptr);
    Kind kind = Kind::kSecond;
    // A reference argument is passed as the object pointer itself, while a value type is passed as
    // the address of its value, hence the & on kind alone.
    void* arguments[] = {ListenerAt(1), &kind};
    Exception* exception = nullptr;
    // An exception comes back through the last parameter here, unlike the direct Invoke calls,
    // which raise it.
    RuntimeInvoke(invoke, handler, arguments, 2, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"2:1,1"}));

    // A reference argument of another class is refused before any handler runs.
    Calls().clear();
    // The argument count and the enumeration are still right, so the class of the first argument
    // is the sole reason for the refusal.
    void* wrong[] = {ObjectNew(actiontests::Stranger::ManagedClass()), &kind};
    RuntimeInvoke(invoke, handler, wrong, 2, &exception);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GenericActions, TheFirstExceptionStopsTheWalkAndIsRaised)
{
    // The failing handler sits in the middle, so the test covers both sides: the handler before it
    // must have run and the one after it must not.
    ListenerAndKind* three = Combine<ListenerAndKind>(
        {Handler<ListenerAndKind>(1, "TakeListenerAndKind", 2), Handler<ListenerAndKind>(2, "Fail", 2),
         Handler<ListenerAndKind>(3, "TakeListenerAndKind", 2)});
    Exception* raised = Caught([&] { three->Invoke(ListenerAt(1), Kind::kFirst); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ObjectGetClass(raised), InvalidOperationException::ManagedClass());
    // Just handler 1 appears: listener 2 raised without logging, and listener 3 was not reached,
    // or "3:1,0" would follow.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:1,0"}));
}
