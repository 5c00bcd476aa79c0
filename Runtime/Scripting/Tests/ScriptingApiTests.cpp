/*
 * Exercises the native scripting layer against a small set of managed classes registered here and
 * in the shared fixtures: class, method and field lookups, GC handles, string and array
 * conversion, thread attachment, the stack-trace hook and method invocation. Expected values
 * mostly come straight from the runtime's own records, so the layer under test is compared with
 * something it did not compute. An environment warms the runtime's lazily built metadata before
 * the first test. Log captures show which calls must stay silent and which must report, and worker
 * threads hand their findings back through locals that are read after the join.
 */
#include "Runtime/Scripting/ScriptingApi.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadIdleScope.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace lookuptests
{
inline constexpr const char* kLookupAssembly = "ScriptingApiLookups.dll";

// The method bodies are empty because the tests compare method records and never run them. By
// index the lookup cases rely on: 0 a static Foo without parameters, 1 an instance Foo taking one,
// 2 Bar, 3 and 4 the Over overloads with one and two parameters. Reordering the member list
// changes what these indices mean.
struct LookupBase : scripting::Object
{
    SCRIPTING_OBJECT(LookupBase, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/LookupBase.members.inc"
};
inline void LookupBase::StaticFoo() {}
inline void LookupBase::InstanceFoo(std::int32_t) {}
inline void LookupBase::Bar() {}
inline void LookupBase::Over1(std::int32_t) {}
inline void LookupBase::Over2(std::int32_t, std::int32_t) {}
// Holds the cases that need a derived class: index 0 is the open generic Gen, 1 the ordinary Gen,
// 2 a static Bar with one parameter that competes with the base's instance Bar without any, and 3
// Only. Foo and Over are left to the base so that finding them proves the climb.
struct LookupChild : LookupBase
{
    SCRIPTING_OBJECT(LookupChild, LookupBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/LookupChild.members.inc"
};
inline void LookupChild::Gen(std::int32_t) {}
inline void LookupChild::BarWithValue(std::int32_t) {}
inline void LookupChild::Only() {}

// The child's first Gen is the open generic definition.
void MarkGenericDefinition(scripting::MethodRecord& method)
{
    // Lookups pass over a method with this flag, so asking for Gen with one parameter gives index
    // 1, not index 0.
    method.m_IsGenericDefinition = true;
}

// The same member list is included once to declare, once to define and once to register, which
// keeps the C++ methods and their records in one order.
#define SCRIPTING_MEMBERS_DEFINE LookupBase
#include "Runtime/Scripting/Tests/LookupBase.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LookupChild
#include "Runtime/Scripting/Tests/LookupChild.members.inc"
// Puts a generic class between GenericChild and Base, so that skipping generic classes has
// something to step over.
struct LookupGenericBase : LookupBase
{
    SCRIPTING_OBJECT(LookupGenericBase, LookupBase)
};
struct LookupGenericChild : LookupGenericBase
{
    SCRIPTING_OBJECT(LookupGenericChild, LookupGenericBase)
};

// These three globals steer and observe the managed extraction method below. The warm-up also runs
// through it and raises the count, so a test has to zero the counter before it relies on it.
int g_ExtractCalls = 0;
bool g_ExtractRaises = false;
bool g_ExtractLogs = false;
struct StackTraceUtility : scripting::Object
{
    SCRIPTING_OBJECT(StackTraceUtility, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/StackTraceUtility.members.inc"
};

inline scripting::String* StackTraceUtility::ExtractStackTrace()
{
    // Counted before the raise, so a call that ends in an exception still counts as 1.
    ++g_ExtractCalls;
    if (g_ExtractRaises)
        scripting::Raise(scripting::ExceptionNewArgument("no trace", "frames"));
    if (g_ExtractLogs)
    {
        // What a log from managed code during the extraction reaches.
        core::string stripped;
        core::string full;
        core::string file;
        int32_t line = 0;
        // Enters the hook again while the outer call is still inside it. The flag stays set, so if
        // the inner call reached this method too, the recursion would not end; the test expects
        // the call count to stay at 1.
        LogStackTraceHook(core::string("inner"), stripped, full, 0, file, line, 0, 0);
    }
    return scripting::StringNew("at Fixture.Run ()");
}
} // namespace lookuptests

// Method indices (declaration order) the lookup table names.
SCRIPTING_CLASS(lookuptests::LookupBase, "Lookup", "Base", lookuptests::kLookupAssembly)
{
    using namespace lookuptests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/LookupBase.members.inc"
}
SCRIPTING_CLASS(lookuptests::LookupChild, "Lookup", "Child", lookuptests::kLookupAssembly)
{
    using namespace lookuptests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/LookupChild.members.inc"
}
SCRIPTING_CLASS(lookuptests::LookupGenericBase, "Lookup", "GenericBase`1", lookuptests::kLookupAssembly)
{
    // Sets the mark that ScriptingClassIsGeneric reports. The backtick and 1 in the name are the
    // .NET notation for one type parameter and are part of the name a lookup has to pass.
    builder.GenericDefinition();
}
SCRIPTING_CLASS(lookuptests::LookupGenericChild, "Lookup", "GenericChild", lookuptests::kLookupAssembly) {}
// Where the stack-trace hook looks first.
namespace lookuptests
{
#define SCRIPTING_MEMBERS_DEFINE StackTraceUtility
#include "Runtime/Scripting/Tests/StackTraceUtility.members.inc"
} // namespace lookuptests

SCRIPTING_CLASS(lookuptests::StackTraceUtility, "RazezAraruz", "StackTraceUtility", "RazezAraruz.dll")
{
    using namespace lookuptests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/StackTraceUtility.members.inc"
}

namespace
{
using namespace scriptingtests;

// The runtime completes class records (and makes array classes and type objects) on first query and
// keeps them; done before the first test, they stay out of every test's memory balance.
class LookupMetadataEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const char* assembly : {lookuptests::kLookupAssembly, "RazezAraruz.dll"})
        {
            scripting::ImageRecord* image = scripting::ImageFind(assembly);
            // An assembly that is not registered has nothing to warm up and is no error here.
            if (image == nullptr)
                continue;
            for (scripting::ClassRecord* klass : image->m_Classes)
            {
                scripting::EnsureClassDescribed(klass);
                scripting::ClassGetSystemType(klass);
                scripting::ArrayClassOf(klass, 1);
                for (size_t i = 0; i < scripting::ClassGetMethodCount(klass); ++i)
                {
                    ScriptingMethodPtr method = scripting::ClassGetMethod(klass, i);
                    // TypeGetName returns a string that the caller owns, so each name is freed at
                    // once; the call is made only for what the runtime builds and keeps along the
                    // way.
                    for (size_t p = 0; p < scripting::MethodGetParamCount(method); ++p)
                        scripting::RuntimeFree(
                            scripting::TypeGetName(scripting::MethodGetParamType(method, p)));
                }
            }
        }
        // The hook's first calls warm its method and the runtime's first raise.
        core::string stripped;
        core::string full;
        core::string file;
        int32_t line = 0;
        LogStackTraceHook(core::string(), stripped, full, 0, file, line, 0, 0);
        // Swallows the failure line that the raising call below prints to the console.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        lookuptests::g_ExtractRaises = true;
        LogStackTraceHook(core::string(), stripped, full, 0, file, line, 0, 0);
        // The tests read the same flag, so it has to be false again before the first one starts,
        // and the console hook has to be gone.
        lookuptests::g_ExtractRaises = false;
        SetConsoleHook(nullptr);
    }
};
// The initializer registers the environment before main runs the tests; the variable itself is not
// read. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_LookupEnvironment =
    ::testing::AddGlobalTestEnvironment(new LookupMetadataEnvironment);

ScriptingClassPtr FixtureClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(kFixtureAssembly), "Fixture", name);
}

ScriptingClassPtr NestedOf(ScriptingClassPtr outer, const char* name)
{
    return scripting::ClassGetNestedTypeByName(outer, name);
}

// One row of the lookup table. The expected class is given as text, because a class pointer can
// only be had from the runtime; Expected turns it into one while the test runs.
struct ClassLookupCase
{
    const char* assembly;
    const char* nameSpace;
    const char* name;
    const char* expected; // "Outer", "Outer/Inner", "Outer/Inner/Deep", "String" or null
};

// Resolves a label with direct runtime calls, one nesting level at a time, and not with the
// path-walking lookup under test.
ScriptingClassPtr Expected(const char* expected)
{
    if (expected == nullptr)
        return nullptr;
    ScriptingClassPtr outer = FixtureClass("Outer");
    const std::string text = expected;
    if (text == "Outer")
        return outer;
    if (text == "Outer/Inner")
        return NestedOf(outer, "Inner");
    if (text == "Outer/Inner/Deep")
        return NestedOf(NestedOf(outer, "Inner"), "Deep");
    if (text == "String")
        return scripting::StringClass();
    // An unknown label also ends as null, so a mistyped one would quietly turn its row into a "not
    // found" expectation. A new label needs its own branch above.
    return nullptr;
}

const ClassLookupCase kClassLookups[] = {
    {kFixtureAssembly, "Fixture", "Outer", "Outer"},
    {kFixtureAssembly, "Fixture", "Outer/Inner", "Outer/Inner"},
    {kFixtureAssembly, "Fixture", "Outer/Inner/Deep", "Outer/Inner/Deep"},
    {kFixtureAssembly, "Fixture", "Outer/", "Outer"},             // a trailing slash ends the walk
    {kFixtureAssembly, "Fixture", "Outer/Inner/", "Outer/Inner"}, // with the class found so far
    {kFixtureAssembly, "Fixture", "Outer/Missing", nullptr},
    {kFixtureAssembly, "Fixture", "Outer/Inner/Missing", nullptr},
    {kFixtureAssembly, "Fixture", "Outer//Inner", "Outer/Inner"}, // empty segments are skipped
    {kFixtureAssembly, "Fixture", "//Outer/Inner", "Outer/Inner"},
    {kFixtureAssembly, "Fixture", "Outer/Inner//", "Outer/Inner"},
    {kFixtureAssembly, "Fixture", "/", nullptr},
    {kFixtureAssembly, "Fixture", "/Inner", nullptr},      // the first segment names a top-level class
    {kFixtureAssembly, "Fixture", "Inner", nullptr},       // nested types are not top-level classes
    {kFixtureAssembly, "Fixture", "outer/inner", nullptr}, // names compare case-sensitively
    {kFixtureAssembly, "fixture", "Outer", nullptr},
    {"Missing.dll", "Fixture", "Outer", nullptr},
    {"mscorlib.dll", "System", "String", "String"},
};

TEST(ScriptingApi, TryFindManagedClassWalksNestedNamesAndNeverLogs)
{
    // Without the fixture class both the lookups and Expected would give null for the Outer rows,
    // and they would compare equal without testing anything.
    ASSERT_NE(FixtureClass("Outer"), nullptr);
    LogCapture capture;
    for (const ClassLookupCase& lookup : kClassLookups)
        EXPECT_EQ(TryFindManagedClass(lookup.assembly, lookup.nameSpace, lookup.name),
                  Expected(lookup.expected))
            << lookup.nameSpace << "." << lookup.name;
    EXPECT_TRUE(capture.entries().empty());
}

TEST(ScriptingApi, FindManagedClassLogsTheMissingClassAsPassed)
{
    LogCapture capture;
    EXPECT_EQ(FindManagedClass(kFixtureAssembly, "Fixture", "Outer/Inner"), Expected("Outer/Inner"));
    // The successful lookup must add nothing, so the single entry counted below belongs to the
    // failing call.
    EXPECT_TRUE(capture.entries().empty());

    EXPECT_EQ(FindManagedClass(kFixtureAssembly, "Fixture", "Outer/Missing"), nullptr);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    // Has to stop the test when it fails, since the lines below index the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Unable to find type [ScriptingTests.dll]Fixture.Outer/Missing");
    EXPECT_NE(entries[0].mode & kLogModeError, 0u);
    EXPECT_EQ(entries[0].file, "");
}

TEST(ScriptingApi, MethodLookupClimbsTheBaseChainAndLogsOneMessage)
{
    ScriptingClassPtr outer = FixtureClass("Outer");
    // Taken directly from the runtime as the reference. Later checks compare pointers, so finding
    // Answer through Derived must give the very record that Outer holds, not an equal copy.
    ScriptingMethodPtr answer = scripting::ClassGetMethodFromName(outer, "Answer", 0);
    ASSERT_NE(answer, nullptr);

    LogCapture capture;
    EXPECT_EQ(ScriptingFindMethodByName(FixtureClass("Derived"), "Answer", kScriptingAnyParameterCount),
              answer);
    // Answer takes no parameters, so asking for one parameter finds nothing even though the name
    // matches.
    EXPECT_EQ(ScriptingFindMethodByName(outer, "Answer", 1), nullptr);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Derived", "Answer"), answer);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Missing", "Answer"), nullptr);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Outer", "Missing"), nullptr);
    EXPECT_TRUE(capture.entries().empty());

    // A missing class gives the method message alone; so does a missing method.
    EXPECT_EQ(FindManagedMethod(kFixtureAssembly, "Fixture", "Missing", "Answer"), nullptr);
    // Inner is nested in Outer but does not derive from it. The search climbs base classes, not
    // enclosing ones, so Outer's Answer is not found from here.
    EXPECT_EQ(FindManagedMethod(kFixtureAssembly, "Fixture", "Outer/Inner", "Answer"), nullptr);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Unable to find method Answer in [ScriptingTests.dll]Fixture.Missing");
    EXPECT_EQ(entries[1].message, "Unable to find method Answer in [ScriptingTests.dll]Fixture.Outer/Inner");
}

TEST(ScriptingApi, FieldOffsetsComeFromTheClassLayout)
{
    ScriptingClassPtr object = DurezObject::ManagedClass();
    ScriptingFieldPtr cachedPtr = FindManagedField(object, "m_CachedPtr");
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(ManagedFieldOffset(cachedPtr), CachedPtrOffsetForTests());
    // Inherited fields are found through the derived class.
    EXPECT_EQ(FindManagedField(MonoBehaviourClassForTests(), "m_CachedPtr"), cachedPtr);
    EXPECT_EQ(FindManagedField(object, "m_Missing"), nullptr);
    // A null field gives -1, which cannot be mistaken for a real offset.
    EXPECT_EQ(ManagedFieldOffset(nullptr), -1);
}

TEST(ScriptingApi, ClassQueriesFollowTheHierarchy)
{
    ScriptingClassPtr object = DurezObject::ManagedClass();
    ScriptingClassPtr monoBehaviour = MonoBehaviourClassForTests();
    EXPECT_TRUE(ScriptingClassDerivesFrom(monoBehaviour, object));
    // A class counts as derived from itself; only the reverse direction and a null class give
    // false.
    EXPECT_TRUE(ScriptingClassDerivesFrom(object, object));
    EXPECT_FALSE(ScriptingClassDerivesFrom(object, monoBehaviour));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(monoBehaviour, object));
    EXPECT_FALSE(ScriptingClassDerivesFrom(nullptr, object));
    EXPECT_STREQ(ScriptingClassGetName(monoBehaviour), "MonoBehaviour");
    EXPECT_STREQ(ScriptingClassNamespace(monoBehaviour), "RazezAraruz");
    EXPECT_STREQ(ScriptingClassGetName(nullptr), "");

    dynamic_array<ScriptingClassPtr> nested;
    ScriptingClassGetNestedTypes(FixtureClass("Outer"), nested);
    // Inner has a nested class of its own, Deep, yet the count is 1: only the direct level is
    // listed.
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], Expected("Outer/Inner"));
}

// Follows a handle record through acquire, collection and release. A strong record also keeps the
// object pointer, while a weak one leaves that field null and can be resolved only through its
// handle.
TEST(ScriptingApi, GCHandleRecordsKeepStrongObjectsAndForgetWeakOnes)
{
    ScriptingGCHandle none;
    // Acquiring for a null object still records the kind but creates no handle, so kind alone does
    // not tell whether a record holds anything.
    AcquireGCHandle(none, nullptr, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(none.handle, kScriptingNoGCHandle);
    EXPECT_EQ(none.kind, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(none.object, nullptr);
    ReleaseGCHandle(none);
    EXPECT_EQ(none.kind, ScriptingGCHandleKind::kNone);

    ScriptingGCHandle strong;
    ScriptingGCHandle weak;
    {
        // The local pointer ends with this block, so from there on the strong record is what is
        // meant to keep the array alive.
        ScriptingArrayPtr array = NewManagedArray(DurezObject::ManagedClass(), 0, 3);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(scripting::ArrayLength(array), 3u);
        AcquireStrongGCHandle(strong, array);
        AcquireGCHandle(weak, array, ScriptingGCHandleKind::kWeak);
    }
    EXPECT_NE(strong.handle, kScriptingNoGCHandle);
    EXPECT_EQ(strong.kind, ScriptingGCHandleKind::kStrong);
    EXPECT_NE(strong.object, nullptr);
    EXPECT_NE(weak.handle, kScriptingNoGCHandle);
    EXPECT_EQ(weak.kind, ScriptingGCHandleKind::kWeak);
    EXPECT_EQ(weak.object, nullptr);

    // The weak handle still resolves after the collection because the strong one holds the same
    // array. Both targets are compared with the pointer stored in the strong record.
    ManagedGarbageCollect();
    EXPECT_EQ(GetGCHandleTarget(strong), strong.object);
    EXPECT_EQ(GetGCHandleTarget(weak), strong.object);
    EXPECT_EQ(ScriptingObjectGetClass(strong.object),
              scripting::ArrayClassOf(DurezObject::ManagedClass(), 1));

    ReleaseGCHandle(weak);
    ReleaseGCHandle(strong);
    // Release resets all three fields, which is what makes the second release at the end of the
    // test harmless.
    EXPECT_EQ(strong.handle, kScriptingNoGCHandle);
    EXPECT_EQ(strong.kind, ScriptingGCHandleKind::kNone);
    EXPECT_EQ(strong.object, nullptr);
    EXPECT_EQ(GetGCHandleTarget(strong), nullptr);
    ReleaseGCHandle(strong); // an empty record releases nothing
}

TEST(ScriptingApi, NewManagedArrayRefusesBadInput)
{
    LogCapture capture;
    EXPECT_EQ(NewManagedArray(nullptr, 0, 0), nullptr);
    // The cast gives the largest size_t, a length no array can have. It and the null class above
    // must each return null and log one entry.
    EXPECT_EQ(NewManagedArray(DurezObject::ManagedClass(), 0, static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(capture.entries().size(), 2u);
}

// Units and the UTF-8 they give: "a" then "\xC3\xA9" alternate, so a cut in the wrong place shows.
std::u16string AlternatingUnits(size_t count)
{
    std::u16string units;
    for (size_t i = 0; i < count; ++i)
        units.push_back(i % 2 == 0 ? u'a' : u'\u00E9');
    return units;
}
// The expected bytes for the function above. Each "a" is one byte and each accented letter two, so
// 499 units give 250 + 249 * 2 = 748 bytes and 500 units give 750.
std::string AlternatingUtf8(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i % 2 == 0 ? "a" : "\xC3\xA9";
    return text;
}

// Covers both conversion paths and each surrogate fault. The same string is converted once by
// pointer and once through the address of a slot that holds it, and the two must agree.
TEST(ScriptingApi, ManagedStringsConvertToEngineStrings)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        std::string expected;
    };
    // 499 and 500 units sit on either side of the switch from the stack to the heap. The pair D83D
    // DE00 is U+1F600 and becomes four bytes, while a surrogate without its partner becomes the
    // three bytes of U+FFFD. The "b" stands in a literal of its own because it is a hex digit and
    // would otherwise extend the escape before it.
    const Case cases[] = {
        {"empty", u"", ""},
        {"499 units, on the stack", AlternatingUnits(499), AlternatingUtf8(499)},
        {"500 units, through the heap", AlternatingUnits(500), AlternatingUtf8(500)},
        {"a pair", std::u16string{u'x', char16_t(0xD83D), char16_t(0xDE00)}, "x\xF0\x9F\x98\x80"},
        {"a lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"a lone low surrogate at the end", std::u16string{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD"},
        {"a lone surrogate in a long text", AlternatingUnits(600) + char16_t(0xD800),
         AlternatingUtf8(600) + "\xEF\xBF\xBD"},
    };
    LogCapture capture;
    // Read before the loop, so that a temporary block left behind by any of the long cases shows
    // as a difference afterwards.
    const int64_t tempBlocks = GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc);
    for (const Case& c : cases)
    {
        scripting::String* string = scripting::StringNewUtf16(c.units.data(), c.units.size());
        ASSERT_NE(string, nullptr) << c.name;
        // The old content shows that the result replaces the text and is not appended; for the
        // empty case it is the only sign that anything was written.
        core::string text = "stale";
        ManagedStringToUtf8(text, string);
        EXPECT_EQ(std::string(text.c_str(), text.size()), c.expected) << c.name;
        // The string must keep its own memory label and not take on that of the temporary block
        // used during conversion.
        EXPECT_EQ(text.get_memory_label().identifier, kMemString.identifier) << c.name;

        core::string fromSlot = "stale";
        ManagedStringToUtf8(fromSlot, &string);
        EXPECT_EQ(std::string(fromSlot.c_str(), fromSlot.size()), c.expected) << c.name;
        EXPECT_EQ(ManagedStringLengthSafe(&string), static_cast<int32_t>(c.units.size())) << c.name;
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc), tempBlocks) << "the block is freed";
    EXPECT_TRUE(capture.entries().empty());

    core::string text = "stale";
    // The cast picks the overload: a bare nullptr would fit both the string pointer and the slot
    // pointer.
    ManagedStringToUtf8(text, static_cast<ScriptingStringPtr>(nullptr));
    EXPECT_STREQ(text.c_str(), "");
    // A slot that exists but holds null is a separate case from a null slot; both have to read as
    // an empty text of length 0.
    scripting::String* none = nullptr;
    ManagedStringToUtf8(text, &none);
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(ManagedStringLengthSafe(nullptr), 0);
    EXPECT_EQ(ManagedStringLengthSafe(&none), 0);
}

// Unlike the lenient conversion, which substitutes U+FFFD, this one reports failure, clears the
// output and logs. Null is not a failure: it returns true with an empty text.
TEST(ScriptingApi, TheCheckedConversionRefusesUnpairedSurrogates)
{
    core::string text;
    EXPECT_TRUE(ManagedStringToCoreString(text, scripting::StringNew("h\xC3\xA9llo")));
    EXPECT_STREQ(text.c_str(), "h\xC3\xA9llo");
    EXPECT_TRUE(ManagedStringToCoreString(text, nullptr));
    EXPECT_STREQ(text.c_str(), "");

    const std::u16string longText = AlternatingUnits(600);
    EXPECT_TRUE(ManagedStringToCoreString(text, scripting::StringNewUtf16(longText.data(), longText.size())));
    EXPECT_EQ(std::string(text.c_str(), text.size()), AlternatingUtf8(600));

    const char16_t unpaired[] = {u'a', 0xD800};
    // Filled in advance so that the empty text after the failure proves that it was cleared.
    text = "kept?";
    LogCapture capture;
    EXPECT_FALSE(ManagedStringToCoreString(text, scripting::StringNewUtf16(unpaired, 2)));
    EXPECT_STREQ(text.c_str(), "");
    // The text of 601 units sends the same fault down the path for long strings, where the bad
    // unit is the very last one.
    std::u16string longUnpaired = longText + char16_t(0xDC00);
    EXPECT_FALSE(
        ManagedStringToCoreString(text, scripting::StringNewUtf16(longUnpaired.data(), longUnpaired.size())));
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(capture.Count("unpaired surrogate"), 2u);
}

// Fixed values pin the algorithm for short texts; longer ones are compared with the CRC of their
// converted bytes. A string therefore hashes like its UTF-8 form, not like its UTF-16 units.
TEST(ScriptingApi, TheCrcOfAManagedStringIsTheCrcOfItsUtf8Bytes)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        uint32_t expected;
    };
    // Expected values are the IEEE 802.3 CRC-32 of the UTF-8 text.
    const Case cases[] = {
        {"ASCII", u"hello", 0x3610A686u},
        {"the check text", u"123456789", 0xCBF43926u},
        {"a two-byte character", u"h\u00E9llo", 0x9E3B8236u},
        {"a surrogate pair", std::u16string{u'x', char16_t(0xD83D), char16_t(0xDE00)}, 0x2B89364Bu},
        {"a lone surrogate hashes as U+FFFD", std::u16string{u'a', char16_t(0xD800), u'b'}, 0xD0B99122u},
        {"empty", u"", 0u},
    };
    for (const Case& c : cases)
    {
        scripting::String* string = scripting::StringNewUtf16(c.units.data(), c.units.size());
        ASSERT_NE(string, nullptr) << c.name;
        EXPECT_EQ(CRC32OfManagedString(string), c.expected) << c.name;
    }
    // Null and the empty string share the value 0, so the hash cannot tell them apart.
    EXPECT_EQ(CRC32OfManagedString(nullptr), 0u);

    // Long texts: ASCII (hashed from the units in pieces) and not (converted first) agree with the
    // CRC of the same UTF-8 bytes.
    for (const std::u16string& units : {std::u16string(1000, u'k'), AlternatingUnits(600)})
    {
        scripting::String* string = scripting::StringNewUtf16(units.data(), units.size());
        core::string utf8;
        ManagedStringToUtf8(utf8, string);
        EXPECT_EQ(CRC32OfManagedString(string), ComputeCrc32(utf8.c_str(), utf8.size()));
    }
}

TEST(ScriptingApi, ManagedStringsAreMadeFromUtf8)
{
    ScriptingStringPtr whole = NewManagedString("h\xC3\xA9llo");
    // Six bytes become five units, because the two bytes C3 A9 form one character.
    EXPECT_EQ(ScriptingStringLength(whole), 5);
    EXPECT_EQ(ScriptingStringChars(whole)[1], u'\u00E9');
    // The length counts bytes, not characters: three bytes cover "h" and the whole accented
    // letter, which gives two units.
    ScriptingStringPtr part = NewManagedStringWithLength("h\xC3\xA9llo", 3);
    EXPECT_EQ(ScriptingStringLength(part), 2);
    LogCapture capture;
    EXPECT_EQ(NewManagedString(nullptr), nullptr);
    EXPECT_EQ(NewManagedStringWithLength(nullptr, 3), nullptr);
    EXPECT_EQ(capture.Count("needs a text"), 2u);
}

TEST(ScriptingApi, ArrayElementsLieAfterTheHeader)
{
    ScriptingArrayPtr array = NewManagedArray(DurezObject::ManagedClass(), 0, 3);
    ASSERT_NE(array, nullptr);
    unsigned char* base = reinterpret_cast<unsigned char*>(array);
    // The address is header size plus index times element size. Index 2 with size 8 gives 16 bytes
    // past the header, and the four-byte variant gives 2 * 4 = 8. The size comes from the caller
    // and is not taken from the array's class.
    EXPECT_EQ(ManagedArrayElementAddress(array, 0, 4), base + scripting::kArrayHeaderSize);
    EXPECT_EQ(ManagedArrayElementAddress(array, 2, 8), base + scripting::kArrayHeaderSize + 16);
    EXPECT_EQ(ManagedArrayElementAddress4(array, 2), base + scripting::kArrayHeaderSize + 8);
    ScriptingObjectPtr element = scripting::ObjectNew(DurezObject::ManagedClass());
    ManagedArraySetReference(array, 2, element);
    EXPECT_EQ(scripting::ArrayGetReference(array, 2), element);
    // The store at index 2 must leave the other slots as they were; a new array starts with null
    // references.
    EXPECT_EQ(scripting::ArrayGetReference(array, 0), nullptr);
    EXPECT_EQ(ScriptingArrayLength(array), 3u);
    EXPECT_EQ(GetArrayLengthSafe(array), 3u);
    EXPECT_EQ(GetArrayLengthSafe(nullptr), 0u);
}

TEST(ScriptingApi, AnAttachedThreadMayCreateManagedObjects)
{
    LogCapture capture;
    // A null domain is refused with a log entry before any worker is started.
    EXPECT_FALSE(ScriptingAttachCurrentThreadStub(nullptr));
    EXPECT_EQ(capture.Count("without a domain"), 1u);

    bool attached = false;
    size_t length = 0;
    std::thread worker(
        [&]
        {
            attached = ScriptingAttachCurrentThreadStub(ScriptingGetDomain());
            // Managed objects may be made only while the thread is attached, so the allocation
            // depends on the result. The length stays 0 if attaching failed, which the check after
            // the join then reports.
            if (attached)
                length = scripting::ArrayLength(NewManagedArray(DurezObject::ManagedClass(), 0, 4));
            ScriptingDetachCurrentThreadStub();
        });
    // The join has to come before the locals are read, since the worker writes them without a
    // lock.
    worker.join();
    EXPECT_TRUE(attached);
    EXPECT_EQ(length, 4u);
}

// A worker waiting in an idle scope is out of the collector; it is attached again (and may allocate)
// when the scope closes. The main thread, an unattached thread and a missing domain are left alone.
TEST(ScriptingApi, AnIdleScopeDetachesAnAttachedWorkerForItsLength)
{
    {
        // On the main thread the scope must do nothing, so the thread is still attached while the
        // scope is open.
        ScriptingThreadIdleScope onMain(ScriptingGetDomain());
        EXPECT_FALSE(onMain.Detached());
        EXPECT_TRUE(scripting::ThreadIsAttached());
    }
    // Every default is the opposite of what the checks after the join expect. A worker that
    // returns early because it could not attach therefore fails the test and cannot pass
    // unnoticed.
    struct Seen
    {
        bool detachedInside = false;
        bool attachedInside = true;
        bool attachedAfter = false;
        bool nullDomainDetached = true;
        bool unattachedDetached = true;
        bool attachedAfterUnattached = true;
        size_t lengthAfter = 0;
    } seen;
    std::thread worker(
        [&]
        {
            {
                // The scope has to remember that it detached nothing, or its close would attach a
                // thread that was not attached before. The line after the block checks that.
                ScriptingThreadIdleScope unattached(ScriptingGetDomain());
                seen.unattachedDetached = unattached.Detached();
            }
            seen.attachedAfterUnattached = scripting::ThreadIsAttached();
            if (!ScriptingAttachCurrentThreadStub(ScriptingGetDomain()))
                return;
            {
                ScriptingThreadIdleScope noDomain(nullptr);
                seen.nullDomainDetached = noDomain.Detached();
            }
            {
                // The inner braces matter: the scope attaches the thread again when it closes, so
                // the state after it can be read only outside the block.
                ScriptingThreadIdleScope idle(ScriptingGetDomain());
                seen.detachedInside = idle.Detached();
                seen.attachedInside = scripting::ThreadIsAttached();
            }
            seen.attachedAfter = scripting::ThreadIsAttached();
            if (seen.attachedAfter)
                seen.lengthAfter = scripting::ArrayLength(NewManagedArray(DurezObject::ManagedClass(), 0, 3));
            ScriptingDetachCurrentThreadStub();
        });
    worker.join();
    EXPECT_FALSE(seen.unattachedDetached);
    EXPECT_FALSE(seen.attachedAfterUnattached);
    EXPECT_FALSE(seen.nullDomainDetached);
    EXPECT_TRUE(seen.detachedInside);
    EXPECT_FALSE(seen.attachedInside);
    EXPECT_TRUE(seen.attachedAfter);
    EXPECT_EQ(seen.lengthAfter, 3u);
}

// ---- Method lookups ----

ScriptingClassPtr LookupClass(const char* name)
{
    return ScriptingFindClass(lookuptests::kLookupAssembly, "Lookup", name);
}
// Picks a method by its position in the class, so the expected record does not depend on the name
// lookup being tested.
ScriptingMethodPtr LookupMethod(const char* className, size_t index)
{
    return scripting::ClassGetMethod(LookupClass(className), index);
}

// Each row gives a starting class, a name, a parameter count and flags, and names the expected
// record by class and index. A method that fails the count or a flag does not end the search,
// which goes on with the next overload and then the base class. Child's Bar with kInstanceOnly
// shows it: index 2 of Child is static and rejected, so Bar in Base is the answer.
TEST(ScriptingApi, MethodLookupsFollowNamesCountsFlagsAndBases)
{
    using F = ScriptingMethodLookup;
    struct Case
    {
        const char* klass; // null: no class
        const char* name;
        int count;
        ScriptingMethodLookup flags;
        const char* expectedClass; // null: no method
        size_t expectedIndex;
    };
    const int any = kScriptingAnyParameterCount;
    const Case cases[] = {
        {"Base", "Foo", any, F::kAny, "Base", 0},          // first overload in declaration order
        {"Base", "Foo", 1, F::kAny, "Base", 1},            // a count skips other arities
        {"Base", "Foo", any, F::kInstanceOnly, "Base", 1}, // static rejected
        {"Base", "Foo", any, F::kStaticOnly, "Base", 0},   // instance rejected
        {"Base", "Foo", 1, F::kStaticOnly, nullptr, 0},    // the one-parameter Foo is an instance method
        {"Base", "Foo", any, F::kNoParameters, "Base", 0},
        {"Base", "Over", any, F::kAny, "Base", 3},
        {"Base", "Over", 2, F::kAny, "Base", 4},
        {"Base", "Over", 3, F::kAny, nullptr, 0},
        {"Base", "Over", any, F::kNoParameters, nullptr, 0},  // both overloads take parameters
        {"Child", "Foo", any, F::kAny, "Base", 0},            // found in the base class
        {"Child", "Foo", any, F::kThisClassOnly, nullptr, 0}, // unless flag 8 is given
        {"Child", "Gen", 1, F::kAny, "Child", 1},             // the open generic method is skipped
        {"Child", "Gen", any, F::kStaticOnly, "Child", 1},
        {"Child", "Bar", any, F::kAny, "Child", 2},         // the class's own method first
        {"Child", "Bar", any, F::kNoParameters, "Base", 2}, // Child's Bar takes one: the base's
        {"Child", "Bar", any, F::kInstanceOnly, "Base", 2},
        {"Child", "Bar", any, F::kNoParameters | F::kThisClassOnly, nullptr, 0},
        {"Child", "Only", 0, F::kInstanceOnly | F::kNoParameters, "Child", 3},
        {"Child", "Missing", any, F::kAny, nullptr, 0},
        {"Child", "foo", any, F::kAny, nullptr, 0}, // names compare byte-wise
        {nullptr, "Foo", any, F::kAny, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = c.klass != nullptr ? LookupClass(c.klass) : nullptr;
        ScriptingMethodPtr expected =
            c.expectedClass != nullptr ? LookupMethod(c.expectedClass, c.expectedIndex) : nullptr;
        EXPECT_EQ(ScriptingFindMethod(klass, c.name, c.count, c.flags), expected)
            << (c.klass ? c.klass : "null") << "." << c.name << " count " << c.count << " flags "
            << ToUnderlying(c.flags);
    }
    // Two nulls would compare equal, so this shows that Child and its first record really resolve.
    ASSERT_NE(LookupMethod("Child", 0), nullptr);
    EXPECT_EQ(ScriptingFindMethodByName(LookupClass("Child"), "Foo", 1), LookupMethod("Base", 1));
    // In spite of its name this call also climbs to the base class: Child has no Over, and the
    // first one in Base is returned.
    EXPECT_EQ(ScriptingFindMethodInClass(LookupClass("Child"), "Over"), LookupMethod("Base", 3));
    EXPECT_EQ(ScriptingFindMethodInClass(nullptr, "Over"), nullptr);
    // The flags reach the search here, so the same call can be limited to Child, where there is no
    // Foo.
    EXPECT_EQ(ScriptingFindMethodInClassOrBases(LookupClass("Child"), "Foo", F::kThisClassOnly), nullptr);
    EXPECT_EQ(ScriptingFindMethodInClassOrBases(LookupClass("Child"), "Foo", F::kInstanceOnly),
              LookupMethod("Base", 1));
    EXPECT_EQ(ScriptingFindMethodByClassName(lookuptests::kLookupAssembly, "Lookup", "Child", "Over"),
              LookupMethod("Base", 3));
    EXPECT_EQ(ScriptingFindMethodByClassName(lookuptests::kLookupAssembly, "Lookup", "Missing", "Over"),
              nullptr);
}

TEST(ScriptingApi, BoundedLookupsStopAtTheGivenClass)
{
    ScriptingClassPtr base = LookupClass("Base");
    ScriptingClassPtr child = LookupClass("Child");
    EXPECT_EQ(ScriptingFindMethodUpTo("Bar", child, base), LookupMethod("Child", 2));
    EXPECT_EQ(ScriptingFindMethodUpTo("Foo", child, base), nullptr) << "the stop class is not searched";
    // With a null stop class the whole chain is searched, so Foo in Base is found again.
    EXPECT_EQ(ScriptingFindMethodUpTo("Foo", child, nullptr), LookupMethod("Base", 0));

    ScriptingClassPtr genericBase = LookupClass("GenericBase`1");
    ScriptingClassPtr genericChild = LookupClass("GenericChild");
    ASSERT_TRUE(ScriptingClassIsGeneric(genericBase));
    // A class that is not generic is returned as it is, even though its base is generic.
    EXPECT_EQ(ScriptingSkipGenericClasses(genericChild, base), genericChild);
    EXPECT_EQ(ScriptingSkipGenericClasses(genericBase, base), base);
    // The walk ends at the limit even when the limit is generic itself; from the same start with
    // Base as the limit it moves on to Base.
    EXPECT_EQ(ScriptingSkipGenericClasses(genericBase, genericBase), genericBase);
    EXPECT_EQ(ScriptingSkipGenericClasses(nullptr, base), nullptr);
}

TEST(ScriptingApi, ClassAndMemberQueriesForwardAndAcceptNull)
{
    ScriptingClassPtr child = LookupClass("Child");
    EXPECT_EQ(ScriptingClassGetParent(child), LookupClass("Base"));
    EXPECT_STREQ(ScriptingClassGetAssemblyName(child), lookuptests::kLookupAssembly);
    EXPECT_EQ(ScriptingClassGetDeclaringType(TryFindManagedClass(kFixtureAssembly, "Fixture", "Outer/Inner")),
              FixtureClass("Outer"));
    dynamic_array<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(child, methods);
    // The list holds the class's own four methods in declaration order, with the open generic one
    // included although name lookups skip it.
    ASSERT_EQ(methods.size(), 4u);
    EXPECT_EQ(methods[2], LookupMethod("Child", 2));
    EXPECT_STREQ(ScriptingMethodGetName(methods[2]), "Bar");
    EXPECT_EQ(ScriptingMethodGetParamCount(methods[2]), 1);
    EXPECT_EQ(ScriptingMethodGetClass(methods[2]), child);
    EXPECT_FALSE(ScriptingMethodIsInstance(methods[2]));
    EXPECT_TRUE(ScriptingMethodIsInstance(methods[3]));
    // Bar has one parameter, so index 1 is just past the end and must give null.
    EXPECT_EQ(ScriptingMethodGetParamType(methods[2], 1), nullptr);
    core::string typeName;
    ScriptingTypeGetName(ScriptingMethodGetParamType(methods[2], 0), typeName);
    EXPECT_STREQ(typeName.c_str(), "System.Int32");
    EXPECT_EQ(ScriptingClassFromType(ScriptingClassGetType(child)), child);
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(child)), child);
    // For an array type the answer is the element's class, not the array class.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingArrayClassOf(child, 1))),
              child);
    EXPECT_EQ(GetCorlibImage(), ScriptingClassGetImage(scripting::StringClass()));
    EXPECT_FALSE(IsGenericListClass(child));

    // Null handles give the empty result.
    EXPECT_EQ(ScriptingClassGetParent(nullptr), nullptr);
    EXPECT_STREQ(ScriptingClassGetAssemblyName(nullptr), "");
    EXPECT_STREQ(ScriptingMethodGetName(nullptr), "");
    EXPECT_EQ(ScriptingMethodGetParamCount(nullptr), 0);
    EXPECT_EQ(ScriptingClassInstanceSize(nullptr), 0);
    EXPECT_FALSE(ScriptingClassIsValueType(nullptr));
    // Without an object there is no class to resolve an override in, so the method comes back
    // unchanged.
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(nullptr, methods[3]), methods[3]);
    // typeName still holds "System.Int32" from above, so the empty text proves that a null type
    // clears the output.
    ScriptingTypeGetName(nullptr, typeName);
    EXPECT_STREQ(typeName.c_str(), "");
    EXPECT_EQ(ScriptingObjectUnbox(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(nullptr), nullptr);
}

// ---- Threads ----

TEST(ScriptingApi, TheAttachScopeAttachesOnlyWorkersThatAreNotAttached)
{
    {
        ScriptingThreadAttachScope onMain(ScriptingGetDomain());
        EXPECT_EQ(onMain.GetAttachedThread(), nullptr) << "the main thread is never attached by a scope";
    }
    // The defaults contradict the expected results, so a worker that did not get through its steps
    // would fail the checks.
    bool attachedBefore = true;
    bool attachedAfter = false;
    bool firstAttached = false;
    bool secondAttached = true;
    std::thread worker(
        [&]
        {
            attachedBefore = ScriptingThreadIsAttached();
            {
                ScriptingThreadAttachScope first(ScriptingGetDomain());
                firstAttached = first.GetAttachedThread() != nullptr;
            }
            // The first scope has closed by now but left the thread attached. The second one
            // therefore finds nothing to do and reports no thread of its own.
            ScriptingThreadAttachScope second(ScriptingGetDomain());
            secondAttached = second.GetAttachedThread() != nullptr;
            attachedAfter = ScriptingThreadIsAttached(); // the first scope's attachment lasts
        });
    worker.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(firstAttached);
    EXPECT_FALSE(secondAttached);
    EXPECT_TRUE(attachedAfter);
}

TEST(ScriptingApi, TheThreadLocalWordIsPerThreadAndResetWithTheRuntimeStatics)
{
    // Sets up the runtime statics first, because the per-thread value is tied to them: the release
    // further down must bring it back to 0.
    InitializeRuntimeStatics();
    EXPECT_EQ(GetScriptingThreadValue(), 0u);
    SetScriptingThreadValue(7);
    EXPECT_EQ(GetScriptingThreadValue(), 7u);
    uint32_t seenByWorker = 1;
    uint32_t workerAfterSet = 0;
    std::thread worker(
        [&]
        {
            // A new thread starts at 0 although the main thread has already stored 7, and its own
            // 9 must not reach the main thread either.
            seenByWorker = GetScriptingThreadValue();
            SetScriptingThreadValue(9);
            workerAfterSet = GetScriptingThreadValue();
        });
    worker.join();
    EXPECT_EQ(seenByWorker, 0u);
    EXPECT_EQ(workerAfterSet, 9u);
    EXPECT_EQ(GetScriptingThreadValue(), 7u);
    ReleaseRuntimeStatics();
    EXPECT_EQ(GetScriptingThreadValue(), 0u) << "every thread reads 0 after the teardown";
    // Storing a value must work again after the teardown. The reset to 0 that follows keeps the
    // value from reaching later tests on this thread.
    SetScriptingThreadValue(3);
    EXPECT_EQ(GetScriptingThreadValue(), 3u);
    SetScriptingThreadValue(0);
}

// ---- The stack-trace hook ----

std::vector<std::string> g_ConsoleLines;
// Formats the arguments at once, because a va_list is valid only during the call. Lines longer
// than 255 characters are cut to fit the buffer.
int CaptureConsole(int, const char* format, va_list args)
{
    char line[256];
    std::vsnprintf(line, sizeof(line), format, args);
    g_ConsoleLines.emplace_back(line);
    return 0;
}

// Each row gives the log mode, the calling thread and the behaviour of the managed method, with
// the number of extractions and the trace that should follow. Where a trace is expected, the file
// and line are added on a line of their own unless the mode suppresses them. In the other rows the
// output must stay as it was.
TEST(ScriptingApi, TheStackTraceHookAsksTheManagedSideOnlyWhenItMay)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        bool fromWorker;
        bool raises;
        bool logs;
        int calls;
        const char* expected; // null: the hook leaves the trace alone
    };
    const Case cases[] = {
        {"error", kLogModeError, false, false, false, 1, "at Fixture.Run ()\n[Game.cpp line 12]"},
        {"line may be ignored", kLogModeError | 0x4000, false, false, false, 1, "at Fixture.Run ()"},
        {"no stack trace", kLogModeError | kLogModeDontExtractStackTrace, false, false, false, 0, nullptr},
        {"unattached thread", kLogModeError, true, false, false, 0, nullptr},
        {"extraction raises", kLogModeError, false, true, false, 1, nullptr},
        {"extraction logs", kLogModeError, false, false, true, 1, "at Fixture.Run ()\n[Game.cpp line 12]"},
    };
    for (const Case& c : cases)
    {
        lookuptests::g_ExtractCalls = 0;
        lookuptests::g_ExtractRaises = c.raises;
        lookuptests::g_ExtractLogs = c.logs;
        g_ConsoleLines.clear();
        SetConsoleHook(&CaptureConsole);
        // Marks the outputs, so a hook that should leave them alone can be told from one that
        // wrote an empty text.
        core::string stripped = "kept";
        core::string full = "kept";
        core::string file = "Game.cpp";
        int32_t line = 12;
        auto run = [&]
        { LogStackTraceHook(core::string("message"), stripped, full, 0, file, line, c.mode, 0); };
        if (c.fromWorker)
        {
            // This thread is never attached, so the hook may not call managed code on it and the
            // extraction count has to stay 0.
            std::thread worker(run);
            worker.join();
        }
        else
        {
            run();
        }
        // Hook and flags are shared state and are put back before the checks and the next row.
        SetConsoleHook(nullptr);
        lookuptests::g_ExtractRaises = false;
        lookuptests::g_ExtractLogs = false;
        EXPECT_EQ(lookuptests::g_ExtractCalls, c.calls) << c.name << ": a re-entered hook returns at once";
        EXPECT_EQ(g_ConsoleLines,
                  c.raises
                      ? std::vector<std::string>{"Failed to extract ra2diz stacktrace from Log message\n"}
                      : std::vector<std::string>{})
            << c.name;
        EXPECT_STREQ(full.c_str(), c.expected != nullptr ? c.expected : "kept") << c.name;
        EXPECT_STREQ(stripped.c_str(), "kept") << c.name << ": no core table, nothing to postprocess";
    }
    // Swapping with an empty vector gives the memory back at once, where clear() would keep the
    // capacity and show up in the memory balance.
    std::vector<std::string>().swap(g_ConsoleLines); // the record goes with the test
}

// Adds a shortcut to the methods of the Probe class. Those methods store what they receive, and
// the tests read it back through Probe() after the invocation.
class ScriptingInvocationTest : public ScriptingDomainTest
{
protected:
    static ScriptingMethodPtr ProbeMethod(const char* name)
    {
        return TryFindManagedMethod(kFixtureAssembly, "Fixture", "Probe", name);
    }
};

TEST_F(ScriptingInvocationTest, ArgumentsReachTheMethodByKind)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, ProbeMethod("Record"));
    ScriptingObjectPtr object = scripting::ObjectNew(FixtureClass("Outer"));
    // The arguments are positional, so these calls must follow the parameter order of Record. The
    // 64-bit value needs more than 32 bits, so a truncated copy would be noticed.
    ScriptingArgumentsAddBoolean(invocation.arguments, true);
    ScriptingArgumentsAddInt(invocation.arguments, -7);
    ScriptingArgumentsAddFloat(invocation.arguments, 2.5f);
    ScriptingArgumentsAddInt64(invocation.arguments, 0x123456789LL);
    ScriptingArgumentsAddEnum(invocation.arguments, 5);
    ScriptingArgumentsAddManagedObject(invocation.arguments, object);
    EXPECT_EQ(invocation.arguments.kinds[4], ScriptingArgumentKind::kEnum);

    // Starts as a non-null address that is never dereferenced, to prove that a successful
    // invocation sets the exception to null.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&invocation);
    EXPECT_EQ(ScriptingInvocationInvoke(invocation, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(Probe().boolArgument);
    EXPECT_EQ(Probe().intArgument, -7);
    EXPECT_EQ(Probe().floatArgument, 2.5f);
    EXPECT_EQ(Probe().longArgument, 0x123456789LL);
    EXPECT_EQ(Probe().enumArgument, 5);
    EXPECT_EQ(Probe().objectArgument, object);
}

TEST_F(ScriptingInvocationTest, ResultsComeBackBoxed)
{
    ScriptingInvocation twice;
    ScriptingInvocationInit(twice, TryFindManagedMethod(kFixtureAssembly, "Fixture", "Outer", "Twice"));
    ScriptingArgumentsAddInt(twice.arguments, 21);
    ScriptingObjectPtr result = ScriptingInvocationInvoke(twice, nullptr);
    ASSERT_NE(result, nullptr);
    // The integer comes back as a boxed object and has to be unboxed before it can be read: 21
    // doubled is 42.
    EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(result)), 42);

    for (bool value : {false, true})
    {
        // A fresh invocation for each value, because added arguments pile up in the record and a
        // second one would not match the method.
        ScriptingInvocation negate;
        ScriptingInvocationInit(negate, ProbeMethod("Not"));
        ScriptingArgumentsAddBoolean(negate.arguments, value);
        EXPECT_EQ(ScriptingInvocationInvokeBool(negate, nullptr), !value);
    }
}

TEST_F(ScriptingInvocationTest, ExceptionsAreHandedBackOrLogged)
{
    LogCapture capture;
    ScriptingInvocation handedBack;
    ScriptingInvocationInit(handedBack, ProbeMethod("Fail"));
    // With logging off, the exception reaches the caller only through the pointer, and the log
    // must stay empty.
    handedBack.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(ScriptingInvocationInvoke(handedBack, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentException::ManagedClass());
    EXPECT_TRUE(capture.entries().empty());

    ScriptingInvocation logged;
    ScriptingInvocationInit(logged, ProbeMethod("Fail"));
    // Logging is on by default. The caller passes no place for the exception, so the log entry is
    // its only trace, and the boolean result falls back to false.
    EXPECT_FALSE(ScriptingInvocationInvokeBool(logged, nullptr));
    EXPECT_EQ(capture.Count("System.ArgumentException: probe failure"), 1u);
}

TEST_F(ScriptingInvocationTest, BadInvocationsAreRefused)
{
    LogCapture capture;
    ScriptingInvocation noMethod;
    ScriptingInvocationInit(noMethod, nullptr);
    EXPECT_EQ(ScriptingInvocationInvoke(noMethod, nullptr), nullptr);
    EXPECT_EQ(capture.Count("without a method"), 1u);

    ScriptingInvocation tooMany;
    ScriptingInvocationInit(tooMany, ProbeMethod("Record"));
    // The <= adds one argument more than fits: 13 calls for a limit of 12. The extra one is
    // dropped with a log entry and the count stays at the limit.
    for (size_t i = 0; i <= kMaxScriptingArguments; ++i)
        ScriptingArgumentsAddInt(tooMany.arguments, static_cast<int32_t>(i));
    EXPECT_EQ(tooMany.arguments.count, kMaxScriptingArguments);
    // The loop passes only 0 to 12, so -1 can survive only if the method did not run.
    Probe().intArgument = -1;
    // The invocation is refused as a whole and does not run with the arguments that did fit. This
    // adds its own log entry beside the one from the dropped argument.
    EXPECT_EQ(ScriptingInvocationInvoke(tooMany, nullptr), nullptr);
    EXPECT_EQ(Probe().intArgument, -1) << "nothing ran";
    EXPECT_EQ(capture.Count("at most 12 arguments"), 1u);
    EXPECT_EQ(capture.Count("was not invoked"), 1u);
}
} // namespace
