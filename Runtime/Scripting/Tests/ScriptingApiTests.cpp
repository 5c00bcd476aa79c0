#include "Runtime/Scripting/ScriptingApi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace scriptingtests;

ScriptingClassPtr FixtureClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(kFixtureAssembly), "Fixture", name);
}

ScriptingClassPtr NestedOf(ScriptingClassPtr outer, const char* name)
{
    return scripting::ClassGetNestedTypeByName(outer, name);
}

struct ClassLookupCase
{
    const char* assembly;
    const char* nameSpace;
    const char* name;
    const char* expected; // "Outer", "Outer/Inner", "Outer/Inner/Deep", "String" or null
};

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
    {kFixtureAssembly, "Fixture", "Outer//Inner", nullptr},
    {kFixtureAssembly, "Fixture", "/Inner", nullptr},
    {kFixtureAssembly, "Fixture", "Inner", nullptr},       // nested types are not top-level classes
    {kFixtureAssembly, "Fixture", "outer/inner", nullptr}, // names compare case-sensitively
    {kFixtureAssembly, "fixture", "Outer", nullptr},
    {"Missing.dll", "Fixture", "Outer", nullptr},
    {"mscorlib.dll", "System", "String", "String"},
};

TEST(ScriptingApi, TryFindManagedClassWalksNestedNamesAndNeverLogs)
{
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
    EXPECT_TRUE(capture.entries().empty());

    EXPECT_EQ(FindManagedClass(kFixtureAssembly, "Fixture", "Outer/Missing"), nullptr);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Unable to find type [ScriptingTests.dll]Fixture.Outer/Missing");
    EXPECT_NE(entries[0].mode & kLogModeError, 0u);
    EXPECT_EQ(entries[0].file, "");
}

TEST(ScriptingApi, MethodLookupClimbsTheBaseChainAndLogsOneMessage)
{
    ScriptingClassPtr outer = FixtureClass("Outer");
    ScriptingMethodPtr answer = scripting::ClassGetMethodFromName(outer, "Answer", 0);
    ASSERT_NE(answer, nullptr);

    LogCapture capture;
    EXPECT_EQ(ScriptingFindMethodByName(FixtureClass("Derived"), "Answer", kScriptingAnyParameterCount),
              answer);
    EXPECT_EQ(ScriptingFindMethodByName(outer, "Answer", 1), nullptr);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Derived", "Answer"), answer);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Missing", "Answer"), nullptr);
    EXPECT_EQ(TryFindManagedMethod(kFixtureAssembly, "Fixture", "Outer", "Missing"), nullptr);
    EXPECT_TRUE(capture.entries().empty());

    // A missing class gives the method message alone; so does a missing method.
    EXPECT_EQ(FindManagedMethod(kFixtureAssembly, "Fixture", "Missing", "Answer"), nullptr);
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
    EXPECT_EQ(ManagedFieldOffset(nullptr), -1);
}

TEST(ScriptingApi, ClassQueriesFollowTheHierarchy)
{
    ScriptingClassPtr object = DurezObject::ManagedClass();
    ScriptingClassPtr monoBehaviour = MonoBehaviourClassForTests();
    EXPECT_TRUE(ScriptingClassDerivesFrom(monoBehaviour, object));
    EXPECT_TRUE(ScriptingClassDerivesFrom(object, object));
    EXPECT_FALSE(ScriptingClassDerivesFrom(object, monoBehaviour));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(monoBehaviour, object));
    EXPECT_FALSE(ScriptingClassDerivesFrom(nullptr, object));
    EXPECT_STREQ(ScriptingClassGetName(monoBehaviour), "MonoBehaviour");
    EXPECT_STREQ(ScriptingClassNamespace(monoBehaviour), "RazezAraruz");
    EXPECT_STREQ(ScriptingClassGetName(nullptr), "");

    dynamic_array<ScriptingClassPtr> nested;
    ScriptingClassGetNestedTypes(FixtureClass("Outer"), nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], Expected("Outer/Inner"));
}

TEST(ScriptingApi, GCHandleRecordsKeepStrongObjectsAndForgetWeakOnes)
{
    ScriptingGCHandle none;
    AcquireGCHandle(none, nullptr, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(none.handle, kScriptingNoGCHandle);
    EXPECT_EQ(none.kind, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(none.object, nullptr);
    ReleaseGCHandle(none);
    EXPECT_EQ(none.kind, ScriptingGCHandleKind::kNone);

    ScriptingGCHandle strong;
    ScriptingGCHandle weak;
    {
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

    ManagedGarbageCollect();
    EXPECT_EQ(GetGCHandleTarget(strong), strong.object);
    EXPECT_EQ(GetGCHandleTarget(weak), strong.object);
    EXPECT_EQ(ScriptingObjectGetClass(strong.object),
              scripting::ArrayClassOf(DurezObject::ManagedClass(), 1));

    ReleaseGCHandle(weak);
    ReleaseGCHandle(strong);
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
    EXPECT_EQ(NewManagedArray(DurezObject::ManagedClass(), 0, static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(capture.entries().size(), 2u);
}

TEST(ScriptingApi, ManagedStringsConvertToEngineStrings)
{
    core::string text;
    EXPECT_TRUE(ManagedStringToCoreString(text, scripting::StringNew("h\xC3\xA9llo")));
    EXPECT_STREQ(text.c_str(), "h\xC3\xA9llo");
    EXPECT_TRUE(ManagedStringToCoreString(text, nullptr));
    EXPECT_STREQ(text.c_str(), "");

    const char16_t unpaired[] = {u'a', 0xD800};
    text = "kept?";
    LogCapture capture;
    EXPECT_FALSE(ManagedStringToCoreString(text, scripting::StringNewUtf16(unpaired, 2)));
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(capture.Count("unpaired surrogate"), 1u);
}

TEST(ScriptingApi, AnAttachedThreadMayCreateManagedObjects)
{
    LogCapture capture;
    EXPECT_FALSE(ScriptingAttachCurrentThreadStub(nullptr));
    EXPECT_EQ(capture.Count("without a domain"), 1u);

    bool attached = false;
    size_t length = 0;
    std::thread worker(
        [&]
        {
            attached = ScriptingAttachCurrentThreadStub(ScriptingGetDomain());
            if (attached)
                length = scripting::ArrayLength(NewManagedArray(DurezObject::ManagedClass(), 0, 4));
            ScriptingDetachCurrentThreadStub();
        });
    worker.join();
    EXPECT_TRUE(attached);
    EXPECT_EQ(length, 4u);
}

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
    ScriptingArgumentsAddBool(invocation.arguments, true);
    ScriptingArgumentsAddInt32(invocation.arguments, -7);
    ScriptingArgumentsAddFloat(invocation.arguments, 2.5f);
    ScriptingArgumentsAddInt64(invocation.arguments, 0x123456789LL);
    ScriptingArgumentsAddEnum(invocation.arguments, 5);
    ScriptingArgumentsAddManagedObject(invocation.arguments, object);
    EXPECT_EQ(invocation.arguments.kinds[4], ScriptingArgumentKind::kEnum);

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
    ScriptingArgumentsAddInt32(twice.arguments, 21);
    ScriptingObjectPtr result = ScriptingInvocationInvoke(twice, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(result)), 42);

    for (bool value : {false, true})
    {
        ScriptingInvocation negate;
        ScriptingInvocationInit(negate, ProbeMethod("Not"));
        ScriptingArgumentsAddBool(negate.arguments, value);
        EXPECT_EQ(ScriptingInvocationInvokeBool(negate, nullptr), !value);
    }
}

TEST_F(ScriptingInvocationTest, ExceptionsAreHandedBackOrLogged)
{
    LogCapture capture;
    ScriptingInvocation handedBack;
    ScriptingInvocationInit(handedBack, ProbeMethod("Fail"));
    handedBack.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(ScriptingInvocationInvoke(handedBack, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentException::ManagedClass());
    EXPECT_TRUE(capture.entries().empty());

    ScriptingInvocation logged;
    ScriptingInvocationInit(logged, ProbeMethod("Fail"));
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
    for (size_t i = 0; i <= kMaxScriptingArguments; ++i)
        ScriptingArgumentsAddInt32(tooMany.arguments, static_cast<int32_t>(i));
    EXPECT_EQ(tooMany.arguments.count, kMaxScriptingArguments);
    Probe().intArgument = -1;
    EXPECT_EQ(ScriptingInvocationInvoke(tooMany, nullptr), nullptr);
    EXPECT_EQ(Probe().intArgument, -1) << "nothing ran";
    EXPECT_EQ(capture.Count("at most 12 arguments"), 1u);
    EXPECT_EQ(capture.Count("was not invoked"), 1u);
}
} // namespace
