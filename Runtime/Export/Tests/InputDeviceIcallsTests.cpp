// RazezAraruz.TouchScreenKeyboard and RazezAraruzInternal.Input.NativeInputSystem through their
// managed members on a host without an on-screen keyboard, and the AsyncOperation finaliser.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Interfaces/NewInputSystemModule.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::TouchScreenKeyboard;
using RazezAraruz::TouchScreenKeyboardStatus;
using RazezAraruzInternal::Input::NativeInputSystem;

// The round trip goes through c_str(), so the result ends at the first zero byte; a text with an
// embedded zero would compare short.
std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str());
}
// A null input stays a null managed reference and does not become an empty string, which lets the
// tests pass the two separately.
ScriptingStringPtr Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}
// Counts every live block under kMemDefault, whoever made it. A test reads it before its first
// allocation and compares at the end, so another block left alive under that label would break the
// equality too.
int64_t LiveDefaultBlocks()
{
    return GetMemoryManager().GetLiveAllocationCount(kMemDefault);
}

class InputDeviceIcalls : public DomainTest
{
};

TEST_F(InputDeviceIcalls, AKeyboardKeepsItsTextAndAnswersAsAnAbsentKeyboard)
{
    const int64_t before = LiveDefaultBlocks();
    // The é takes two bytes in UTF-8, so a conversion that went byte by byte would show up when
    // the text is read back.
    TouchScreenKeyboard* keyboard =
        TouchScreenKeyboard::Open(Text("héllo"), static_cast<RazezAraruz::TouchScreenKeyboardType>(3), true,
                                  false, true, false, Text("name"), 12);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(keyboard->m_Ptr) % 16, 0u) << "the record is 16-byte aligned";
    EXPECT_GT(LiveDefaultBlocks(), before) << "the record is made under the Default label";

    EXPECT_EQ(Utf8(keyboard->get_text()), "héllo");
    keyboard->set_text(Text("changed"));
    EXPECT_EQ(Utf8(keyboard->get_text()), "changed");
    keyboard->set_text(nullptr);
    EXPECT_EQ(Utf8(keyboard->get_text()), "") << "a null text is the empty text";

    keyboard->set_active(true);
    EXPECT_FALSE(keyboard->get_active()) << "no keyboard to show";
    EXPECT_EQ(static_cast<int32_t>(keyboard->get_status()), kKeyboardStatusNone);
    keyboard->set_characterLimit(-4); // no range check
    // Both outputs start at 7 so that the zeros below prove GetSelection wrote them; starting at 0
    // would hide a call that leaves them alone.
    int32_t start = 7;
    int32_t length = 7;
    TouchScreenKeyboard::SetSelection(2, 3); // ignored without a keyboard
    TouchScreenKeyboard::GetSelection(start, length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    // Neither 4 nor 5 is zero, so a range that was stored after all would appear in the read that
    // follows.
    keyboard->set_selection(RazezAraruz::IntRange{4, 5}); // ignored the same way
    const RazezAraruz::IntRange selection = keyboard->get_selection();
    EXPECT_EQ(selection.start, 0);
    EXPECT_EQ(selection.length, 0);
    // Scripts reach the status and the selection as properties.
    for (const auto& [name, parameters] :
         {std::pair<const char*, int>{"get_status", 0}, {"get_selection", 0}, {"set_selection", 1}})
        EXPECT_NE(scripting::ClassGetMethodFromName(TouchScreenKeyboard::ManagedClass(), name, parameters),
                  nullptr)
            << name;

    // Finalize is called directly so that the record goes at a known point, before the block count
    // is compared.
    keyboard->Finalize();
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(LiveDefaultBlocks(), before) << "the record and its text are freed";
    keyboard->Finalize(); // a second run frees nothing
    EXPECT_EQ(LiveDefaultBlocks(), before);
}

TEST_F(InputDeviceIcalls, NullTextsAndArgumentsGiveAnEmptyKeyboard)
{
    const int64_t before = LiveDefaultBlocks();
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(
        nullptr, RazezAraruz::TouchScreenKeyboardType::Default, false, false, false, false, nullptr, 0);
    EXPECT_EQ(Utf8(keyboard->get_text()), "");
    keyboard->Finalize();

    using Construct = void* (*)(void*, ScriptingStringPtr, ScriptingStringPtr);
    // Looking the call up by its registered name lets the test hand it a null arguments pointer.
    // The cast checks nothing, so Construct has to match the registered function's real signature.
    auto construct = reinterpret_cast<Construct>(scripting::InternalCallLookup(
        "RazezAraruz.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper"));
    ASSERT_NE(construct, nullptr);
    void* record = construct(nullptr, Text("x"), nullptr);
    ASSERT_NE(record, nullptr) << "no arguments record: zero arguments";
    // No managed wrapper holds this record, so the test has to destroy it by hand or the final
    // count would be one record too high.
    TouchScreenKeyboard::Internal_Destroy(record);
    TouchScreenKeyboard::Internal_Destroy(nullptr); // frees nothing
    EXPECT_EQ(LiveDefaultBlocks(), before);
}

TEST_F(InputDeviceIcalls, EveryMemberOfAKeyboardWithoutItsRecordRaises)
{
    // ObjectNew alone runs no constructor: m_Ptr is still null, which is the state each member has
    // to detect.
    auto* keyboard =
        static_cast<TouchScreenKeyboard*>(scripting::ObjectNew(TouchScreenKeyboard::ManagedClass()));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->m_Ptr, nullptr);
    // std::function gives getters and setters one type, so a single loop covers them; the name
    // only labels a failure.
    const std::pair<const char*, std::function<void()>> members[] = {
        {"get_text", [&] { keyboard->get_text(); }},
        {"set_text", [&] { keyboard->set_text(Text("a")); }},
        {"get_active", [&] { keyboard->get_active(); }},
        {"set_active", [&] { keyboard->set_active(true); }},
        {"get_status", [&] { keyboard->get_status(); }},
        {"set_characterLimit", [&] { keyboard->set_characterLimit(3); }},
    };
    for (const auto& [name, call] : members)
    {
        ScriptingExceptionPtr raised = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException") << name;
        // The parameter name tells the receiver check apart from an argument check: set_text gets
        // a valid text here, so only the missing record can be the cause.
        EXPECT_EQ(ExceptionParamName(raised), "_durez_self") << name;
    }
    // The static selection members never raise.
    int32_t start = 1;
    int32_t length = 1;
    // CatchManaged returns null when nothing was raised. These members are static, so the keyboard
    // without a record plays no part, and even -1 is accepted.
    EXPECT_EQ(CatchManaged([&] { TouchScreenKeyboard::GetSelection(start, length); }), nullptr);
    EXPECT_EQ(CatchManaged([] { TouchScreenKeyboard::SetSelection(-1, -1); }), nullptr);
}

TEST_F(InputDeviceIcalls, TheDeviceDiscoveredFlagFollowsTheSetter)
{
    NewInputSystemModuleRecord* module = GetNewInputSystemModule();
    ASSERT_NE(module, nullptr);
    // The sequence covers both changes and setting the flag again after a clear. It ends on false,
    // so the module is left with the flag cleared.
    for (bool value : {true, false, true, false})
    {
        NativeInputSystem::set_hasDeviceDiscoveredCallback(value);
        EXPECT_EQ(module->hasDeviceDiscoveredCallback.load(), value ? 1 : 0);
    }
    // The lookup matches the name, two parameters and static methods only, so changing the
    // method's signature fails here even if the name stays.
    EXPECT_NE(scripting::ClassFindMethod(NativeInputSystem::ManagedClass(), "NotifyDeviceDiscovered", 2,
                                         scripting::kFindStaticOnly),
              nullptr)
        << "the engine's entry points are there for its class table";
}

// ---- AsyncOperation ----

class CountedOperation : public AsyncOperation
{
public:
    // The operation keeps only a pointer to the caller's flag, so the flag must outlive it; the
    // test declares the flag before it creates the operation.
    explicit CountedOperation(bool* destroyed) : AsyncOperation(kMemDefault), m_Destroyed(destroyed) {}
    // The flag is how the test sees the destruction, because the object itself must not be read
    // once its last reference is gone.
    ~CountedOperation() override { *m_Destroyed = true; }
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

private:
    bool* m_Destroyed;
};

TEST_F(InputDeviceIcalls, TheOperationsFinaliserReleasesTheWrappersReference)
{
    ScriptingClassPtr klass = RazezAraruz::AsyncOperation::ManagedClass();
    scripting::MethodRecord* finalize =
        scripting::ClassFindMethod(klass, "Finalize", 0, scripting::kFindInstanceOnly);
    ASSERT_NE(finalize, nullptr);

    bool destroyed = false;
    // The count runs 1 after creation, 2 after Retain, 1 after the finaliser and 0 after the
    // closing Release, which destroys the operation.
    auto* operation = NEW_WITH_LABEL(CountedOperation, kMemDefault)(&destroyed);
    operation->Retain(); // a loading thread's reference
    auto* managed = static_cast<RazezAraruz::AsyncOperation*>(scripting::ObjectNew(klass));
    // The cast to the base comes before the store, so m_Ptr holds the address of the
    // AsyncOperation part, which is what its readers expect.
    managed->m_Ptr = static_cast<AsyncOperation*>(operation);
    // The link now runs both ways, and the finaliser has to cut both ends: m_Ptr on the wrapper
    // and the wrapper held by the operation.
    operation->SetManagedWrapper(managed);

    // This run goes through the class's method record, so it also proves that the record leads to
    // the finaliser; the second run calls the member directly.
    scripting::RuntimeInvoke(finalize, managed, nullptr, 0, nullptr);
    EXPECT_EQ(managed->m_Ptr, nullptr);
    EXPECT_FALSE(operation->HasManagedWrapper());
    EXPECT_EQ(operation->GetRefCount(), 1) << "the loading thread's reference stays";
    EXPECT_FALSE(destroyed);

    managed->Finalize(); // cleared first: nothing more is released
    EXPECT_EQ(operation->GetRefCount(), 1);
    // This drops the last reference, so from here on only the flag may be read and not the
    // operation.
    operation->Release();
    EXPECT_TRUE(destroyed);
}
} // namespace
} // namespace enginetests
