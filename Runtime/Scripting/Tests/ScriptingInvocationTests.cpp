/*
 * Runs registered C++ fixture methods through ScriptingInvocation records and checks what reaches
 * the method, what comes back and what is logged. A typical test initialises a record with a
 * method, adds arguments in parameter order, invokes it, then looks at the result, the exception
 * pointer, the captured log or g_Seen. g_Seen is the state the tests share: several fixture
 * methods write to it, and SetUp clears it before each test. The fixture types are registered
 * under one assembly name, and Point and Target draw their members from lists that are included
 * three times, to declare, define and register. Initialisers reset a record, so flags, context and
 * arguments have to be set after them.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace invocationtests
{
// The registrations and the lookups have to agree on this string: the warm-up walks the image
// found under it, and one initialiser test searches it by class name.
inline constexpr const char* kAssembly = "ScriptingInvocationTests.dll";

// The body is nothing but the included list, so x, y and Sum are declared there and a change to
// the fields is made in that file.
struct Point
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Point.members.inc"
};

inline float Point::Sum() const
{
    return x + y;
}

// The values skip 2, so kLight is 3 although it is the second entry; a test that expects 3 would
// notice a position being passed in place of the value.
enum class Shade : std::int32_t
{
    kDark = 1,
    kLight = 3,
};
} // namespace invocationtests

// Placed at global scope, hence the full names, and ahead of Target, whose methods take or return
// both types by value.
SCRIPTING_DECLARE_VALUE_TYPE(invocationtests::Point)
SCRIPTING_DECLARE_VALUE_TYPE(invocationtests::Shade)

namespace invocationtests
{
// What the fixture methods saw; reset by the fixture.
struct Seen
{
    // The first eight members, boolean to uint64, stand in the parameter order of TakeValues,
    // which fills them by position. Keep the two orders in step when adding or moving a member.
    bool boolean = false;
    std::int32_t int32 = 0;
    float single = 0.0f;
    double real = 0.0;
    // Starts at kDark because zero is no enumerator of Shade. The value test sends kLight, so an
    // argument that fails to arrive still shows.
    Shade shade = Shade::kDark;
    std::int64_t int64 = 0;
    void* intPtr = nullptr;
    std::uint64_t uint64 = 0;
    // The references are recorded as plain pointers, so tests compare identity: the method must
    // get the very object that was passed.
    scripting::String* string = nullptr;
    scripting::Object* object = nullptr;
    Point point{};
    scripting::Array* array = nullptr;
    // Tells an invocation that ran from one that was refused. It counts only the methods that
    // raise it; Four, for instance, sets sum and leaves this alone.
    int calls = 0;
    std::int32_t sum = 0;
};
// Global so that methods invoked without a target object can still report what they received.
Seen g_Seen;

// One is the method here that touches instance state, adding to m_Calls from the included list, so
// tests that run it supply an object. The others work from their arguments and g_Seen, and the
// tests invoke them with no target.
struct Target : scripting::Object
{
    SCRIPTING_OBJECT(Target, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Target.members.inc"
};

inline void Target::TakeValues(bool b, std::int32_t i, float f, double d, Shade e, std::int64_t l, void* p,
                               std::uint64_t u)
{
    // Replacing the whole record also clears the members not listed, calls among them, so the
    // increment below leaves exactly 1 however often this has run before.
    g_Seen = Seen{b, i, f, d, e, l, p, u};
    ++g_Seen.calls;
}
// Unlike TakeValues this changes only some members and adds to calls, so a caller that expects a
// count of 1 has to clear g_Seen first. The new string leaves through the caller's slot, not as a
// result.
inline void Target::TakeReferences(scripting::String* s, scripting::Object* o, Point point,
                                   scripting::Array* a, scripting::String** out)
{
    g_Seen.string = s;
    g_Seen.object = o;
    g_Seen.point = point;
    g_Seen.array = a;
    *out = scripting::StringNew("written by the method");
    ++g_Seen.calls;
}
inline bool Target::Not(bool value)
{
    return !value;
}
// Ends without a return statement, so it depends on Raise not coming back. It gives the boolean
// reader a method that declares a bool but never delivers one.
inline bool Target::RaiseForBool()
{
    scripting::Raise(scripting::ExceptionNewArgument("no answer", "value"));
}
inline std::int32_t Target::Square(std::int32_t value)
{
    return value * value;
}
// Returns an enum so that the integer reader can be shown to accept it, giving 3.
inline Shade Target::Pick()
{
    return Shade::kLight;
}
// Its float result matches none of the integer, boolean and string readers, which makes it the
// method for testing a wrong result type.
inline float Target::Half(float value)
{
    return value / 2.0f;
}
inline scripting::String* Target::Echo(scripting::String* text)
{
    return text;
}
// The message text matters: tests search the log for the word "boom".
inline void Target::Boom()
{
    scripting::Raise(scripting::ExceptionNewArgument("boom", "probe"));
}
inline void Target::Three(std::int32_t a, std::int32_t b, std::int32_t c)
{
    g_Seen.sum = a + b + c;
    ++g_Seen.calls;
}
// Serves the trimming cases as the method with more parameters than there are arguments.
inline void Target::Four(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    g_Seen.sum = a + b + c + d;
}
// Has as many parameters as an argument list can hold, so a full list can be seen to work before
// one more argument is refused.
inline void Target::Twelve(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e,
                           std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i, std::int32_t j,
                           std::int32_t k, std::int32_t l)
{
    g_Seen.sum = a + b + c + d + e + f + g + h + i + j + k + l;
    ++g_Seen.calls;
}
// Has no result; the effect is visible only in the storage the caller passed, which is what the
// write-back test looks at.
inline void Target::Scale(std::int32_t& value)
{
    value *= 10;
}
// Adds instead of assigning, so repeated calls on one object accumulate and each of them stays
// visible in the total.
inline void Target::One(std::int32_t amount)
{
    m_Calls += amount;
}
// Declares a plain object as its result, so the declaration says nothing about what actually comes
// back. The array reader therefore has to judge the object itself.
inline scripting::Object* Target::Same(scripting::Object* object)
{
    return object;
}
inline scripting::Array* Target::Numbers(std::int32_t count)
{
    return scripting::ArrayNew(scripting::Int32Class(), count, nullptr);
}

// Adds no members of its own, so a method found through this class can only have come from Target.
struct DerivedTarget : Target
{
    SCRIPTING_OBJECT(DerivedTarget, Target)
};
} // namespace invocationtests

namespace invocationtests
{
// Includes the list again in define mode, with the owning type as the macro's value. The
// registration below includes it a third time, so an edit to the list reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE Point
#include "Runtime/Scripting/Tests/Point.members.inc"
} // namespace invocationtests

// The registration sits outside the fixture namespace; the using-directive lets the included list
// name fixture types without qualification.
SCRIPTING_VALUE_TYPE(invocationtests::Point, "InvocationFixture", "Point", invocationtests::kAssembly)
{
    using namespace invocationtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Point.members.inc"
}

SCRIPTING_VALUE_TYPE(invocationtests::Shade, "InvocationFixture", "Shade", invocationtests::kAssembly)
{
    // The numbers repeat the C++ enumerators by hand, kDark as 1 and kLight as 3, so a change on
    // one side has to be made on the other.
    builder.Value("Dark", 1);
    builder.Value("Light", 3);
}

namespace invocationtests
{
#define SCRIPTING_MEMBERS_DEFINE Target
#include "Runtime/Scripting/Tests/Target.members.inc"
} // namespace invocationtests

SCRIPTING_CLASS(invocationtests::Target, "InvocationFixture", "Target", invocationtests::kAssembly)
{
    using invocationtests::Target;
    using namespace invocationtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Target.members.inc"
}

// The empty body registers no members, which leaves the inherited ones as the only methods a
// lookup can find.
SCRIPTING_CLASS(invocationtests::DerivedTarget, "InvocationFixture", "DerivedTarget",
                invocationtests::kAssembly)
{
}

namespace
{
using namespace invocationtests;
using scriptingtests::ScriptingDomainTest;

ScriptingClassPtr TargetClass()
{
    return Target::ManagedClass();
}

// Searches by name with any parameter count, which is unambiguous only while Target has no
// overloads. Tests also use the result as the expected value when they check which method an
// initialiser found.
ScriptingMethodPtr Method(const char* name)
{
    return ScriptingFindMethodByName(TargetClass(), name, kScriptingAnyParameterCount);
}

// Converts to std::string so that tests compare text and not the identity of string objects.
std::string Utf8(const scripting::String* string)
{
    std::string text;
    scripting::StringToUtf8(string, text);
    return text;
}

// The runtime describes classes and makes array classes on their first query and keeps them for the
// process; done once after the runtime has started, they are in every test's memory baseline.
class WarmUpListener : public ::testing::EmptyTestEventListener
{
    // gtest calls this after the global environments are set up and before the first test starts,
    // so a runtime started by an environment is already available.
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override
    {
        // Without a running runtime there are no classes to describe, so the warm-up does nothing.
        if (!scripting::RuntimeIsInitialized())
            return;
        // The image exists because the registrations above use the same assembly name.
        for (scripting::ClassRecord* klass : scripting::ImageFind(kAssembly)->m_Classes)
            scripting::EnsureClassDescribed(klass);
        // The array itself is dropped; what matters is that the array class for Int32 now exists,
        // since the tests that make integer arrays would otherwise create it within their own
        // measurement.
        scripting::Exception* failure = nullptr;
        scripting::ArrayNew(scripting::Int32Class(), 1, &failure);
    }
};
// Initialising this constant registers the listener before the tests run. Append returns nothing,
// so the comma expression supplies the true. The listener list takes ownership of the object,
// hence no delete, and nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool g_WarmUpAdded =
    (::testing::UnitTest::GetInstance()->listeners().Append(new WarmUpListener), true);

class ScriptingInvocationTests : public ScriptingDomainTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the reset then drops values and object pointers
        // recorded by an earlier test.
        ScriptingDomainTest::SetUp();
        g_Seen = Seen{};
    }
};

// Tests that loop over this expect the same outcome from both modes, so a difference between them
// shows up as a failure in one traced pass.
const ScriptingInvokeConversion kConversions[] = {ScriptingInvokeConversion::kAsGiven,
                                                  ScriptingInvokeConversion::kConvert};

TEST_F(ScriptingInvocationTests, EveryValueKindReachesTheMethod)
{
    int marker = 0;
    for (ScriptingInvokeConversion conversion : kConversions)
    {
        SCOPED_TRACE(conversion == ScriptingInvokeConversion::kConvert ? "converted" : "as given");
        // Without this, a pass whose method did not run would be checked against the values left
        // by the pass before it.
        g_Seen = Seen{};
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, Method("TakeValues"));
        // The values are picked to suffer from a wrong width or sign: -7 needs its sign, -1.0e300
        // is out of range for a float, -0x123456789 needs more than 32 bits, and the unsigned
        // value has its top bit set.
        ScriptingArgumentsAddBoolean(invocation.arguments, true);
        ScriptingArgumentsAddInt(invocation.arguments, -7);
        ScriptingArgumentsAddFloat(invocation.arguments, 2.5f);
        ScriptingArgumentsAddDouble(invocation.arguments, -1.0e300);
        ScriptingArgumentsAddEnum(invocation.arguments, static_cast<int32_t>(Shade::kLight));
        ScriptingArgumentsAddInt64(invocation.arguments, -0x123456789LL);
        ScriptingArgumentsAddIntPtr(invocation.arguments, &marker);
        ScriptingArgumentsAddUInt64(invocation.arguments, 0xFEDCBA9876543210ULL);

        const ScriptingArgumentKind expectedKinds[] = {
            ScriptingArgumentKind::kBoolean, ScriptingArgumentKind::kInt32,  ScriptingArgumentKind::kFloat,
            ScriptingArgumentKind::kDouble,  ScriptingArgumentKind::kEnum,   ScriptingArgumentKind::kInt64,
            ScriptingArgumentKind::kIntPtr,  ScriptingArgumentKind::kUInt64,
        };
        ASSERT_EQ(ScriptingArgumentsCount(invocation.arguments), std::size(expectedKinds));
        for (size_t i = 0; i < std::size(expectedKinds); ++i)
        {
            EXPECT_EQ(invocation.arguments.kinds[i], expectedKinds[i]) << i;
            // A value argument is stored in the list's own slot and its pointer leads to that
            // slot. This is why a list cannot be copied byte for byte, as the copy test below
            // shows.
            EXPECT_EQ(invocation.arguments.pointers[i], &invocation.arguments.values[i]) << i;
        }

        // Starts as a meaningless non-null pointer, so the null check after the call proves that a
        // successful invocation writes null and does not merely leave the variable alone.
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&invocation);
        EXPECT_EQ(ScriptingInvocationInvoke(invocation, &exception, conversion), nullptr);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(g_Seen.calls, 1);
        EXPECT_TRUE(g_Seen.boolean);
        EXPECT_EQ(g_Seen.int32, -7);
        EXPECT_EQ(g_Seen.single, 2.5f);
        EXPECT_EQ(g_Seen.real, -1.0e300);
        EXPECT_EQ(g_Seen.shade, Shade::kLight);
        EXPECT_EQ(g_Seen.int64, -0x123456789LL);
        EXPECT_EQ(g_Seen.intPtr, &marker);
        EXPECT_EQ(g_Seen.uint64, 0xFEDCBA9876543210ULL);
    }
}

TEST_F(ScriptingInvocationTests, EveryReferenceKindReachesTheMethodAndAnOutStringComesBack)
{
    for (ScriptingInvokeConversion conversion : kConversions)
    {
        SCOPED_TRACE(conversion == ScriptingInvokeConversion::kConvert ? "converted" : "as given");
        // Needed for the count as well: TakeReferences adds to calls, so the second pass would
        // otherwise see 2.
        g_Seen = Seen{};
        ScriptingObjectPtr object = scripting::ObjectNew(TargetClass());
        scripting::Exception* arrayFailure = nullptr;
        scripting::Array* array = scripting::ArrayNew(scripting::Int32Class(), 3, &arrayFailure);
        scripting::String* managed = scripting::StringNew("managed");
        Point point{1.5f, -4.0f};
        ScriptingObjectPtr outSlot = nullptr;

        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, Method("TakeReferences"));
        ScriptingArgumentsAddManagedString(invocation.arguments, managed);
        ScriptingArgumentsAddManagedObject(invocation.arguments, object);
        ScriptingArgumentsAddStruct(invocation.arguments, &point);
        ScriptingArgumentsAddArray(invocation.arguments, array);
        ScriptingArgumentsAddOutPointer(invocation.arguments, &outSlot);
        const ScriptingArgumentKind expectedKinds[] = {
            ScriptingArgumentKind::kString,     ScriptingArgumentKind::kManagedObject,
            ScriptingArgumentKind::kStruct,     ScriptingArgumentKind::kArray,
            ScriptingArgumentKind::kOutPointer,
        };
        // For these kinds the list holds the pointer it was given, not the address of its own
        // slot. The struct and the out slot therefore belong to the caller and have to stay alive
        // until the invocation is over.
        const void* expectedPointers[] = {managed, object, &point, array, &outSlot};
        for (size_t i = 0; i < std::size(expectedKinds); ++i)
        {
            EXPECT_EQ(invocation.arguments.kinds[i], expectedKinds[i]) << i;
            EXPECT_EQ(invocation.arguments.pointers[i], expectedPointers[i]) << i;
        }

        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocationInvoke(invocation, &exception, conversion);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(g_Seen.calls, 1);
        EXPECT_EQ(g_Seen.string, managed);
        EXPECT_EQ(g_Seen.object, object);
        EXPECT_EQ(g_Seen.point.x, 1.5f);
        EXPECT_EQ(g_Seen.point.y, -4.0f);
        EXPECT_EQ(g_Seen.array, array);
        // Stops the test before the conversion below would read through a null string.
        ASSERT_NE(outSlot, nullptr);
        EXPECT_EQ(Utf8(reinterpret_cast<scripting::String*>(outSlot)), "written by the method");
    }
}

TEST_F(ScriptingInvocationTests, AStringArgumentIsMadeFromUtf8)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, Method("Echo"));
    // The text contains a two-byte and a three-byte UTF-8 sequence, so the round trip through a
    // managed string covers more than ASCII.
    ScriptingArgumentsAddString(invocation.arguments, "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_EQ(invocation.arguments.kinds[0], ScriptingArgumentKind::kString);
    EXPECT_EQ(Utf8(ScriptingInvocationInvokeString(invocation, nullptr)), "h\xC3\xA9llo \xE2\x82\xAC");

    // A null C string stays null in the list, through the method and in the typed result; it does
    // not turn into an empty string.
    ScriptingInvocation none;
    ScriptingInvocationInit(none, Method("Echo"));
    ScriptingArgumentsAddString(none.arguments, nullptr);
    EXPECT_EQ(none.arguments.pointers[0], nullptr);
    EXPECT_EQ(ScriptingInvocationInvokeString(none, nullptr), nullptr);
}

TEST_F(ScriptingInvocationTests, AByReferenceValueIsWrittenBackWhenConverted)
{
    int32_t value = 4;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, Method("Scale"));
    ScriptingArgumentsAddOutPointer(invocation.arguments, &value);
    // The same record runs twice on the same variable: 4 becomes 40 as given and then 400
    // converted. If either mode lost its write, the total would stop at 40.
    for (ScriptingInvokeConversion conversion : kConversions)
        ScriptingInvocationInvoke(invocation, nullptr, conversion);
    EXPECT_EQ(value, 400);

    // Storage past the method's parameters is left alone.
    ScriptingObjectPtr untouched = reinterpret_cast<ScriptingObjectPtr>(&value);
    ScriptingInvocation extra;
    ScriptingInvocationInit(extra, Method("Square"));
    ScriptingArgumentsAddInt(extra.arguments, 3);
    // Square has one parameter, so this second argument is surplus. The plain invocation still
    // runs and gives 3 * 3 = 9, and the converting mode must not write its slot back.
    ScriptingArgumentsAddOutPointer(extra.arguments, &untouched);
    EXPECT_EQ(ScriptingInvocationInvokeInt(extra, nullptr, ScriptingInvokeConversion::kConvert), 9);
    EXPECT_EQ(untouched, reinterpret_cast<ScriptingObjectPtr>(&value));
}

TEST_F(ScriptingInvocationTests, ACopyNormalisesBooleansAndPointsAtItsOwnSlots)
{
    ScriptingArguments source;
    ScriptingArgumentsAddBoolean(source, true);
    reinterpret_cast<uint8_t*>(&source.values[0])[0] = 2; // a byte another writer left
    ScriptingArgumentsAddInt(source, 0x11223344);
    ScriptingArgumentsAddFloat(source, 0.25f);
    ScriptingArgumentsAddDouble(source, 8.5);
    ScriptingArgumentsAddEnum(source, 3);
    ScriptingArgumentsAddInt64(source, -5);
    // Two addresses are in play: the stored value is the address of source, and the slot's pointer
    // leads into source as well. A copy has to keep the first and redirect the second to its own
    // slot.
    ScriptingArgumentsAddIntPtr(source, &source);
    ScriptingArgumentsAddUInt64(source, ~0ULL);
    int caller = 0;
    // From here on the pointers do not lead into the list: two refer to the caller's variable and
    // the last is null.
    ScriptingArgumentsAddStruct(source, &caller);
    ScriptingArgumentsAddOutPointer(source, &caller);
    ScriptingArgumentsAddManagedObject(source, nullptr);

    // The copy constructor and the assignment operator are separate paths, so both results go
    // through the same checks below.
    ScriptingArguments copy(source);
    ScriptingArguments assigned;
    assigned = source;
    const ScriptingArguments& self = assigned; // an alias, so the self-assignment is not flagged
    assigned = self;                           // no effect on itself
    for (const ScriptingArguments* destination : {&copy, &assigned})
    {
        ASSERT_EQ(destination->count, source.count);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&destination->values[0])[0], 1)
            << "a boolean byte 2 copies as 1";
        for (uint32_t i = 0; i < source.count; ++i)
        {
            EXPECT_EQ(destination->kinds[i], source.kinds[i]) << i;
            // A pointer to its own slot marks a stored value, and the copy's pointer must then
            // lead to the copy's slot. Other pointers, such as those to the caller's variable, are
            // carried over unchanged.
            if (source.pointers[i] == &source.values[i])
            {
                EXPECT_EQ(destination->pointers[i], &destination->values[i]) << i;
                // Slot 0 differs on purpose, with byte 2 in the source and 1 in the copy, and was
                // checked before this loop.
                if (i != 0)
                {
                    EXPECT_EQ(destination->values[i], source.values[i]) << i;
                }
            }
            else
                EXPECT_EQ(destination->pointers[i], source.pointers[i]) << i;
        }
    }

    // The copy runs with its own values once the source has changed.
    ScriptingInvocation original;
    ScriptingInvocationInit(original, Method("Three"));
    ScriptingArgumentsAddInt(original.arguments, 1);
    ScriptingArgumentsAddInt(original.arguments, 2);
    ScriptingArgumentsAddInt(original.arguments, 3);
    ScriptingInvocation copied = original;
    // If the copy still pointed into the original, the sum would be 100 + 2 + 3 = 105 instead of
    // 6.
    original.arguments.values[0] = 100;
    ScriptingInvocationInvoke(copied, nullptr);
    EXPECT_EQ(g_Seen.sum, 6);
}

// One combination of whether the caller takes the exception and whether the record logs it, with
// the number of log entries that should follow.
struct ThrowingCase
{
    bool outPointer;
    bool logException;
    // Follows logException alone: in the table, handing the exception back neither causes a log
    // entry nor prevents one.
    size_t expectedLogs;
};

TEST_F(ScriptingInvocationTests, AnEscapingExceptionIsHandedBackOrLoggedWithTheManagedExceptionMode)
{
    const ThrowingCase cases[] = {
        {true, false, 0},
        {true, true, 1},
        {false, true, 1},
        {false, false, 0},
    };
    for (const ThrowingCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "out pointer " << c.outPointer << ", logged " << c.logException);
        // Made anew for each case, so the entry count covers only this invocation.
        LogCapture capture;
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, Method("Boom"));
        // Set after the initialiser, because that puts logException back to true and
        // contextInstanceID back to 0.
        invocation.logException = c.logException;
        invocation.contextInstanceID = 77;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(ScriptingInvocationInvoke(invocation, c.outPointer ? &exception : nullptr), nullptr);
        if (c.outPointer)
        {
            // Stops the test here if nothing came back, since the next check reads the class of
            // the exception object.
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentException::ManagedClass());
        }
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), c.expectedLogs);
        if (c.expectedLogs == 1)
        {
            EXPECT_NE(entries[0].message.find("boom"), std::string::npos);
            EXPECT_EQ(entries[0].mode, kLogModeManagedException);
            // Pins the number as well as the name, so a changed constant is noticed even though
            // the comparison above would still hold.
            EXPECT_EQ(entries[0].mode, 0x420100u);
            EXPECT_EQ(entries[0].type, kLogTypeException);
            EXPECT_EQ(entries[0].instanceId, 77);
        }
    }
}

TEST_F(ScriptingInvocationTests, TheOptionalClassAndMethodNameTheLoggedFrame)
{
    struct FrameCase
    {
        bool withClass;
        bool withMethod;
        const char* expected;
    };
    // A missing half is shown as a question mark, but with both halves missing the text is empty
    // and not "?:?".
    const FrameCase cases[] = {
        {true, true, "InvocationFixture.Target:Boom"},
        {false, true, "?:Boom"},
        {true, false, "InvocationFixture.Target:?"},
        {false, false, ""},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, Method("Boom"));
        // The pair only labels the frame. Boom is the invoked method in all four cases, whatever
        // class or method is named here.
        ScriptingInvocationSetLogFrame(invocation, c.withClass ? TargetClass() : nullptr,
                                       c.withMethod ? Method("Boom") : nullptr);
        core::string frame;
        ScriptingInvocationFormatLogFrame(invocation, frame);
        EXPECT_STREQ(frame.c_str(), c.expected);

        // With or without the pair, the exception is logged once, in the managed-exception mode.
        LogCapture capture;
        // Set after the formatting and before the call, so the captured entry can be tied to this
        // record through its instance id.
        invocation.contextInstanceID = 78;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(ScriptingInvocationInvoke(invocation, &exception), nullptr);
        EXPECT_NE(exception, nullptr);
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("boom"), std::string::npos);
        EXPECT_EQ(entries[0].mode, kLogModeManagedException);
        EXPECT_EQ(entries[0].instanceId, 78);
    }
}

TEST_F(ScriptingInvocationTests, TypedResults)
{
    for (bool value : {false, true})
    {
        ScriptingInvocation negate;
        ScriptingInvocationInit(negate, Method("Not"));
        ScriptingArgumentsAddBoolean(negate.arguments, value);
        // Non-null beforehand, so the check below shows the boolean reader clearing the pointer on
        // success too.
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&negate);
        EXPECT_EQ(ScriptingInvocationInvokeBool(negate, &exception), !value);
        EXPECT_EQ(exception, nullptr);
    }
    {
        LogCapture capture;
        ScriptingInvocation raising;
        ScriptingInvocationInit(raising, Method("RaiseForBool"));
        raising.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        // The false returned here looks like a genuine false result; only the exception pointer
        // tells them apart, and with logging off nothing else reports the failure.
        EXPECT_FALSE(ScriptingInvocationInvokeBool(raising, &exception));
        EXPECT_NE(exception, nullptr);
        EXPECT_TRUE(capture.entries().empty());
    }

    ScriptingInvocation square;
    ScriptingInvocationInit(square, Method("Square"));
    ScriptingArgumentsAddInt(square.arguments, -9);
    EXPECT_EQ(ScriptingInvocationInvokeInt(square, nullptr), 81);
    ScriptingInvocation pick;
    ScriptingInvocationInit(pick, Method("Pick"));
    EXPECT_EQ(ScriptingInvocationInvokeInt(pick, nullptr), 3) << "an enum result reads as its value";

    LogCapture capture;
    ScriptingInvocation boom;
    ScriptingInvocationInit(boom, Method("Boom"));
    boom.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    // Zero is likewise the fallback for an exception, so a caller that must tell it from a real 0
    // has to pass the pointer.
    EXPECT_EQ(ScriptingInvocationInvokeInt(boom, &exception), 0);
    EXPECT_NE(exception, nullptr);
    // Half returns 1.5 here and the one record is read in three wrong ways. Each reader gives its
    // empty value, 0, false or null, without converting the 1.5, and logs one message naming the
    // type it expected.
    ScriptingInvocation half;
    ScriptingInvocationInit(half, Method("Half"));
    ScriptingArgumentsAddFloat(half.arguments, 3.0f);
    EXPECT_EQ(ScriptingInvocationInvokeInt(half, nullptr), 0);
    EXPECT_FALSE(ScriptingInvocationInvokeBool(half, nullptr));
    EXPECT_EQ(ScriptingInvocationInvokeString(half, nullptr), nullptr);
    EXPECT_EQ(capture.Count("where a 32-bit integer was expected"), 1u);
    EXPECT_EQ(capture.Count("where a boolean was expected"), 1u);
    EXPECT_EQ(capture.Count("where a string was expected"), 1u);
}

TEST_F(ScriptingInvocationTests, ObjectAndArrayResults)
{
    // The object is of a derived class and goes through a method declared with the base object
    // type; it must come back as the same pointer.
    ScriptingObjectPtr object = scripting::ObjectNew(DerivedTarget::ManagedClass());
    ScriptingInvocation same;
    ScriptingInvocationInit(same, Method("Same"));
    ScriptingArgumentsAddManagedObject(same.arguments, object);
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&same);
    EXPECT_EQ(ScriptingInvocationInvokeObject(same, &exception), object);
    EXPECT_EQ(exception, nullptr);

    ScriptingInvocation numbers;
    ScriptingInvocationInit(numbers, Method("Numbers"));
    ScriptingArgumentsAddInt(numbers.arguments, 4);
    ScriptingArrayPtr array = ScriptingInvocationInvokeArray(numbers, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingArrayLength(array), 4u);

    // An exception gives null from both and comes back through the pointer.
    ScriptingInvocation boom;
    ScriptingInvocationInit(boom, Method("Boom"));
    boom.logException = false;
    // One record serves both readers, so this also shows that an invocation that raised leaves the
    // record fit to be used again.
    for (int variant = 0; variant < 2; ++variant)
    {
        // Cleared each time, or the second reader could pass on the exception left by the first.
        exception = nullptr;
        if (variant == 0)
            EXPECT_EQ(ScriptingInvocationInvokeObject(boom, &exception), nullptr);
        else
            EXPECT_EQ(ScriptingInvocationInvokeArray(boom, &exception), nullptr);
        EXPECT_NE(exception, nullptr) << variant;
    }

    // What is not an array is never handed out as one; no result is no array.
    LogCapture capture;
    ScriptingInvocation notAnArray;
    ScriptingInvocationInit(notAnArray, Method("Same"));
    ScriptingArgumentsAddManagedObject(notAnArray.arguments, object);
    EXPECT_EQ(ScriptingInvocationInvokeArray(notAnArray, nullptr), nullptr);
    EXPECT_EQ(capture.Count("where an array was expected"), 1u);
    ScriptingInvocation nothing;
    ScriptingInvocationInit(nothing, Method("Same"));
    ScriptingArgumentsAddManagedObject(nothing.arguments, nullptr);
    EXPECT_EQ(ScriptingInvocationInvokeArray(nothing, nullptr), nullptr);
    EXPECT_EQ(ScriptingInvocationInvokeObject(nothing, nullptr), nullptr);
    // The count is still 1: a null result is a valid absence of an array and logs nothing, unlike
    // the object of another class above.
    EXPECT_EQ(capture.Count("where an array was expected"), 1u);
}

// One call with a given number of arguments, and what trimming should report and leave behind.
struct TrimCase
{
    const char* method;
    uint32_t arguments;
    uint32_t expectedParameters;
    // The smaller of the arguments given and the parameters declared. One with 3 arguments drops
    // to 1, while Four with 3 stays at 3, because trimming adds nothing.
    uint32_t expectedArguments;
};

TEST_F(ScriptingInvocationTests, TrimmingLowersTheArgumentCountToTheParameters)
{
    const TrimCase cases[] = {
        {"One", 3, 1, 1}, {"Four", 3, 4, 3}, {"Three", 3, 3, 3}, {"Boom", 2, 0, 0}, {"Four", 0, 4, 0},
    };
    for (const TrimCase& c : cases)
    {
        SCOPED_TRACE(c.method);
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, Method(c.method));
        for (uint32_t i = 0; i < c.arguments; ++i)
            ScriptingArgumentsAddInt(invocation.arguments, static_cast<int32_t>(i));
        // Copied before the first trim, so both trimming functions start from the same full list.
        ScriptingInvocation viaOwnMethod = invocation;
        EXPECT_EQ(ScriptingInvocationTrimArguments(invocation, Method(c.method)), c.expectedParameters);
        EXPECT_EQ(invocation.arguments.count, c.expectedArguments);
        EXPECT_EQ(ScriptingInvocationTrimToMethod(viaOwnMethod), c.expectedParameters);
        EXPECT_EQ(viaOwnMethod.arguments.count, c.expectedArguments);
        // After trimming, only too few arguments can still cause a mismatch: the two rows for Four
        // fail here and the rest match.
        EXPECT_EQ(ScriptingInvocationArgumentCountMatches(invocation, Method(c.method)),
                  c.expectedArguments == c.expectedParameters);
    }

    // What a script method declares decides what it receives.
    ScriptingObjectPtr target = scripting::ObjectNew(TargetClass());
    ScriptingInvocation one;
    ScriptingInvocationInitWithObject(one, target, Method("One"));
    ScriptingArgumentsAddInt(one.arguments, 5);
    ScriptingArgumentsAddInt(one.arguments, 6);
    // Two arguments were added for one parameter. Trimming drops the 6, the check then accepts the
    // record, and m_Calls goes from 0 to 5.
    ScriptingInvocationTrimToMethod(one);
    EXPECT_TRUE(ScriptingInvocationCheck(one));
    ScriptingInvocationInvokeChecked(one, nullptr);
    EXPECT_EQ(static_cast<Target*>(target)->m_Calls, 5);
}

TEST_F(ScriptingInvocationTests, TheCheckRefusesAMissingMethodAndAWrongCount)
{
    LogCapture capture;
    ScriptingInvocation none;
    ScriptingInvocationInit(none, nullptr);
    EXPECT_FALSE(ScriptingInvocationCheck(none));
    EXPECT_EQ(ScriptingInvocationInvokeChecked(none, nullptr), nullptr);
    // Two entries, one for the direct check and one for InvokeChecked, which examines the record
    // again without relying on an earlier check.
    EXPECT_EQ(capture.Count("Failed to call function because it was null"), 2u);

    ScriptingInvocation three;
    ScriptingInvocationInit(three, Method("Three"));
    ScriptingArgumentsAddInt(three.arguments, 1);
    ScriptingArgumentsAddInt(three.arguments, 2);
    EXPECT_FALSE(ScriptingInvocationCheck(three));
    EXPECT_EQ(ScriptingInvocationInvokeChecked(three, nullptr), nullptr);
    EXPECT_EQ(g_Seen.calls, 0);
    // A refusal leaves the arguments in place, so supplying the missing third makes the same
    // record valid, and the method sees 1 + 2 + 3 = 6.
    ScriptingArgumentsAddInt(three.arguments, 3);
    EXPECT_TRUE(ScriptingInvocationCheck(three));
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&three);
    ScriptingInvocationInvokeChecked(three, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(g_Seen.calls, 1);
    EXPECT_EQ(g_Seen.sum, 6);
}

TEST_F(ScriptingInvocationTests, AThirteenthArgumentIsRefusedAndTheCountCheckFails)
{
    ScriptingInvocation twelve;
    ScriptingInvocationInit(twelve, Method("Twelve"));
    for (int32_t i = 1; i <= 12; ++i)
        ScriptingArgumentsAddInt(twelve.arguments, i);
    EXPECT_TRUE(ScriptingInvocationCheck(twelve));
    ScriptingInvocationInvokeChecked(twelve, nullptr);
    // The numbers 1 to 12 add up to 78, so a lost or repeated argument would change the sum.
    EXPECT_EQ(g_Seen.sum, 78);
    EXPECT_EQ(g_Seen.calls, 1);

    LogCapture capture;
    // Three further additions of different kinds are all refused: the count stays at the limit,
    // the overflow flag is set, and the message appears once and not three times.
    ScriptingArgumentsAddInt(twelve.arguments, 13);
    ScriptingArgumentsAddString(twelve.arguments, "fourteen");
    ScriptingArgumentsAddOutPointer(twelve.arguments, &twelve);
    EXPECT_EQ(twelve.arguments.count, kMaxScriptingArguments);
    EXPECT_TRUE(twelve.arguments.overflowed);
    EXPECT_EQ(capture.Count("at most 12 arguments"), 1u) << "logged once per list";
    // The count is still 12 and equals the parameters of Twelve, so comparing counts alone would
    // pass. The overflow flag is what makes the check fail for a list that has lost arguments.
    EXPECT_FALSE(ScriptingInvocationCheck(twelve));
    EXPECT_EQ(ScriptingInvocationInvokeChecked(twelve, nullptr), nullptr);
    EXPECT_EQ(ScriptingInvocationInvoke(twelve, nullptr), nullptr);
    EXPECT_EQ(g_Seen.calls, 1) << "nothing ran";
    EXPECT_EQ(capture.Count("was not invoked"), 1u);

    // Initialising the list clears the overflow flag along with the count, so a list that
    // overflowed can be filled again.
    ScriptingArgumentsInit(twelve.arguments);
    EXPECT_FALSE(twelve.arguments.overflowed);
    EXPECT_EQ(ScriptingArgumentsCount(twelve.arguments), 0u);
}

TEST_F(ScriptingInvocationTests, TargetsAndInitialisers)
{
    // One object serves several steps and One adds to its counter, so later checks rest on earlier
    // calls: 2, then 2 + 3 = 5, then 5 + 10 = 15.
    ScriptingObjectPtr derived = scripting::ObjectNew(DerivedTarget::ManagedClass());

    // The second target stands in for a null target.
    ScriptingInvocation second;
    ScriptingInvocationInit(second, Method("One"));
    second.secondTarget = derived;
    ScriptingArgumentsAddInt(second.arguments, 2);
    ScriptingInvocationInvoke(second, nullptr);
    EXPECT_EQ(static_cast<Target*>(derived)->m_Calls, 2);

    // A method found by name on the object's class, base classes included.
    ScriptingInvocation byName;
    ScriptingInvocationInitForMethodName(byName, derived, "One");
    EXPECT_EQ(byName.target, derived);
    // The search began at DerivedTarget, yet the result equals the method looked up on Target, so
    // an inherited method keeps a single identity.
    EXPECT_EQ(byName.method, Method("One"));
    ScriptingArgumentsAddInt(byName.arguments, 3);
    ScriptingInvocationInvoke(byName, nullptr);
    EXPECT_EQ(static_cast<Target*>(derived)->m_Calls, 5);

    ScriptingInvocation missing;
    ScriptingInvocationInitForMethodName(missing, derived, "Missing");
    EXPECT_EQ(missing.method, nullptr);

    // The second name of the method-name initialiser makes the same record.
    ScriptingInvocation stub;
    // The record is filled with other values first, so the checks below show the initialiser
    // resetting them and not merely the defaults of a new record.
    stub.contextInstanceID = 4;
    stub.logException = false;
    ScriptingArgumentsAddInt(stub.arguments, 8);
    ScriptingInvocationInitForMethodNameStub(stub, derived, "One");
    EXPECT_EQ(stub.target, derived);
    EXPECT_EQ(stub.method, Method("One"));
    EXPECT_EQ(stub.arguments.count, 0u);
    EXPECT_EQ(stub.contextInstanceID, 0);
    EXPECT_TRUE(stub.logException);
    ScriptingArgumentsAddInt(stub.arguments, 10);
    ScriptingInvocationInvoke(stub, nullptr);
    EXPECT_EQ(static_cast<Target*>(derived)->m_Calls, 15);
    // The record still holds One at this point, so null shows that a failed lookup replaces the
    // old method and does not leave it callable.
    ScriptingInvocationInitForMethodNameStub(stub, derived, "Missing");
    EXPECT_EQ(stub.method, nullptr);
    // With no object there is no class to search, so both the method and the target end up null.
    ScriptingInvocationInitForMethodNameStub(stub, nullptr, "One");
    EXPECT_EQ(stub.method, nullptr);
    EXPECT_EQ(stub.target, nullptr);

    ScriptingInvocation byClassName;
    // Takes names only and has no object to work from, so the target stays null.
    ScriptingInvocationInitByName(byClassName, kAssembly, "InvocationFixture", "Target", "Square");
    EXPECT_EQ(byClassName.method, Method("Square"));
    EXPECT_EQ(byClassName.target, nullptr);
    ScriptingInvocation unknownClass;
    ScriptingInvocationInitByName(unknownClass, kAssembly, "InvocationFixture", "Nobody", "Square");
    EXPECT_EQ(unknownClass.method, nullptr);

    ScriptingInvocation forClass;
    // Searches from the derived class and finds the method declared on its base. Square needs no
    // object, so the record can run as it is.
    ScriptingInvocationInitForClassMethod(forClass, DerivedTarget::ManagedClass(), "Square");
    EXPECT_EQ(forClass.method, Method("Square"));
    ScriptingArgumentsAddInt(forClass.arguments, 4);
    EXPECT_EQ(ScriptingInvocationInvokeInt(forClass, nullptr), 16);

    // Every initialiser leaves a fresh record.
    forClass.contextInstanceID = 9;
    forClass.logException = false;
    forClass.secondTarget = derived;
    ScriptingInvocationInitWithObject(forClass, derived, Method("One"));
    EXPECT_EQ(forClass.arguments.count, 0u);
    EXPECT_EQ(forClass.contextInstanceID, 0);
    EXPECT_TRUE(forClass.logException);
    EXPECT_EQ(forClass.secondTarget, nullptr);
    EXPECT_EQ(forClass.target, derived);
}

TEST_F(ScriptingInvocationTests, AValueTypeMethodRunsOnTheCallersValue)
{
    Point point{1.25f, 2.0f};
    ScriptingInvocation sum;
    // Looks on the class of Point, not Target, so the helper above does not apply; here the
    // parameter count is given as 0.
    ScriptingInvocationInit(sum,
                            ScriptingFindMethodByName(scripting::ManagedClassOf<Point>::Get(), "Sum", 0));
    // For a value type method the target is the address of the plain C++ value, cast to an object
    // pointer; no boxed object is made by the caller.
    sum.target = reinterpret_cast<ScriptingObjectPtr>(&point);
    ScriptingObjectPtr result = ScriptingInvocationInvoke(sum, nullptr);
    ASSERT_NE(result, nullptr);
    // The float result arrives boxed and has to be unboxed. 1.25 + 2.0 is exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(result)), 3.25f);
}

TEST_F(ScriptingInvocationTests, ARecordWithoutAMethodIsRefused)
{
    LogCapture capture;
    ScriptingInvocation none;
    ScriptingInvocationInit(none, nullptr);
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&none);
    EXPECT_EQ(ScriptingInvocationInvoke(none, &exception), nullptr);
    // A missing method is not reported as an exception: the pointer is cleared, the result is
    // null, and the log entry is the sign of failure.
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(ScriptingInvocationInvokeBool(none, nullptr));
    // One entry for each of the two invocations, the plain one and the one through the boolean
    // reader.
    EXPECT_EQ(capture.Count("without a method"), 2u);
}
} // namespace

namespace
{
// Calls the runtime function directly with an argument list and no record, so neither a logging
// flag nor a context id is involved.
TEST_F(ScriptingInvocationTests, TheRuntimeCallUnderneathHandsBackOrLogsItsException)
{
    // The list is only read by the calls, so one 7 serves both modes and each gives a boxed 49.
    ScriptingArguments arguments;
    ScriptingArgumentsAddInt(arguments, 7);
    for (ScriptingInvokeConversion conversion : kConversions)
    {
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&arguments);
        ScriptingObjectPtr result =
            ScriptingMethodInvoke(Method("Square"), nullptr, arguments, &exception, conversion);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(result)), 49);
        EXPECT_EQ(exception, nullptr);
    }

    LogCapture capture;
    ScriptingArguments none;
    ScriptingExceptionPtr exception = nullptr;
    // The caller's pointer alone decides here. With one, the exception is handed back and nothing
    // is logged; without one, as in the next call, it is logged once. A record behaves
    // differently: its logException flag can log an exception that is also handed back.
    EXPECT_EQ(
        ScriptingMethodInvoke(Method("Boom"), nullptr, none, &exception, ScriptingInvokeConversion::kAsGiven),
        nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(
        ScriptingMethodInvoke(Method("Boom"), nullptr, none, nullptr, ScriptingInvokeConversion::kAsGiven),
        nullptr);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].mode, kLogModeManagedException);
}
} // namespace
