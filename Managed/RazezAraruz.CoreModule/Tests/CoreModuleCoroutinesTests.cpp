// The core module's coroutine classes: the fields the engine reads at the first-field offset, the
// custom yield instruction's MoveNext through its derived keepWaiting, and SetupCoroutine's two
// entry points.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace coremodulecoroutinetests
{
inline constexpr const char* kAssembly = "CoreModuleCoroutinesTests.dll";

// Waits while m_Remaining is above zero, counting down on each keepWaiting.
struct Countdown : RazezAraruz::CustomYieldInstruction
{
    SCRIPTING_OBJECT(Countdown, RazezAraruz::CustomYieldInstruction)
    int32_t m_Remaining;
    bool KeepWaiting() { return m_Remaining-- > 0; }
};

struct Target : scripting::Object
{
    SCRIPTING_OBJECT(Target, scripting::Object)
    float m_Received;
    void TakeFloat(float value) { m_Received = value; }
};

scripting::ClassRecord* CoreClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}

scripting::MethodRecord* SetupMethod(const char* name)
{
    return scripting::ClassGetMethodFromName(CoreClass("SetupCoroutine"), name, -1);
}

// Class members are built on first use and kept for the process; built here, before the first
// test's memory baseline.
class CoreModuleCoroutines : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (scripting::ClassRecord* klass :
             {scripting::ManagedClassOf<Countdown>::Get(), scripting::ManagedClassOf<Target>::Get(),
              CoreClass("CustomYieldInstruction"), CoreClass("SetupCoroutine"),
              scripting::ManagedClassOf<scripting::IEnumerator>::Get()})
            scripting::EnsureClassDescribed(klass);
    }
};

struct FirstFieldCase
{
    const char* className;
    const char* fieldName;
};

class CoroutineClassLayout : public ::testing::TestWithParam<FirstFieldCase>
{
};

TEST_P(CoroutineClassLayout, EngineReadFieldIsTheFirstField)
{
    scripting::ClassRecord* klass = CoreClass(GetParam().className);
    ASSERT_NE(klass, nullptr);
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, GetParam().fieldName);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(scripting::FieldGetOffset(field), scripting::kFirstFieldOffset);
}

INSTANTIATE_TEST_SUITE_P(Classes, CoroutineClassLayout,
                         ::testing::Values(FirstFieldCase{"WaitForSeconds", "m_WaitSeconds"},
                                           FirstFieldCase{"Coroutine", "m_Ptr"},
                                           FirstFieldCase{"AsyncOperation", "m_Ptr"}),
                         [](const ::testing::TestParamInfo<FirstFieldCase>& info)
                         { return std::string(info.param.className); });

TEST_F(CoreModuleCoroutines, YieldInstructionsAndTheCustomOneAreWhatTheEngineTestsFor)
{
    scripting::ClassRecord* yield = CoreClass("YieldInstruction");
    for (const char* name :
         {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame", "Coroutine", "AsyncOperation"})
        EXPECT_TRUE(scripting::ClassIsSubclassOf(CoreClass(name), yield, false)) << name;
    scripting::ClassRecord* custom = CoreClass("CustomYieldInstruction");
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(
        scripting::ClassIsSubclassOf(custom, scripting::ManagedClassOf<scripting::IEnumerator>::Get(), true));
    for (const char* name : {"ImageEffectAfterScale", "ImageEffectOpaque", "ImageEffectTransformsToLDR",
                             "ImageEffectAllowedInSceneView"})
        EXPECT_TRUE(scripting::ClassIsSubclassOf(
            CoreClass(name), scripting::ManagedClassOf<scripting::Attribute>::Get(), false))
            << name;
}

TEST_F(CoreModuleCoroutines, InvokeMoveNextStepsAnEnumeratorAndACustomYieldInstruction)
{
    auto* countdown =
        static_cast<Countdown*>(scripting::ObjectNew(scripting::ManagedClassOf<Countdown>::Get()));
    countdown->m_Remaining = 2;
    scripting::MethodRecord* moveNext = SetupMethod("InvokeMoveNext");
    ASSERT_NE(moveNext, nullptr);
    bool results[3] = {};
    for (bool& result : results)
    {
        bool* address = &result;
        void* arguments[] = {countdown, &address};
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
        EXPECT_EQ(exception, nullptr);
    }
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[2]);

    // A null enumerator raises instead of stepping.
    bool ignored = true;
    bool* address = &ignored;
    void* arguments[] = {nullptr, &address};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
    EXPECT_NE(exception, nullptr);
}

TEST_F(CoreModuleCoroutines, InvokeMemberConvertsTheArgumentOrRaises)
{
    auto* target = static_cast<Target*>(scripting::ObjectNew(scripting::ManagedClassOf<Target>::Get()));
    scripting::MethodRecord* invokeMember = SetupMethod("InvokeMember");
    ASSERT_NE(invokeMember, nullptr);
    float value = 2.5f;
    scripting::Object* box = scripting::ValueBox(scripting::SingleClass(), &value);
    void* arguments[] = {target, scripting::StringNew("TakeFloat"), box};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(invokeMember, nullptr, arguments, 3, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(target->m_Received, 2.5f);

    void* missing[] = {target, scripting::StringNew("NoSuchMethod"), box};
    scripting::RuntimeInvoke(invokeMember, nullptr, missing, 3, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(exception)), "MissingMethodException");
}
} // namespace coremodulecoroutinetests

SCRIPTING_CLASS(coremodulecoroutinetests::Countdown, "CoreModuleCoroutinesTests", "Countdown",
                coremodulecoroutinetests::kAssembly)
{
    builder.Field<&coremodulecoroutinetests::Countdown::m_Remaining>("m_Remaining");
    builder.Method<&coremodulecoroutinetests::Countdown::KeepWaiting>(
        "get_keepWaiting", scripting::kMethodPublic | scripting::kMethodVirtual);
}
SCRIPTING_CLASS(coremodulecoroutinetests::Target, "CoreModuleCoroutinesTests", "Target",
                coremodulecoroutinetests::kAssembly)
{
    builder.Field<&coremodulecoroutinetests::Target::m_Received>("m_Received");
    builder.Method<&coremodulecoroutinetests::Target::TakeFloat>("TakeFloat");
}
