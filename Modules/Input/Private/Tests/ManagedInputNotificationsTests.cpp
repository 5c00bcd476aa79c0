// The input backend's hand-over reaching the managed input system: the module installs the managed
// notifications at start-up, the backend's discoveries, before-updates and updates arrive at
// NativeInputSystem's entry points and through them at the handlers a package installs (each read
// once per call), the discovery flag set from managed code gates the discoveries, a native listener
// installed afterwards takes the hand-over back, and the class constructor tells the module that no
// discovery handler is installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/Input/Private/InputModuleInterface.h"
#include "Modules/Input/Private/ManagedInputNotifications.h"
#include "Runtime/Interfaces/NewInputSystemModule.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace inputtests
{
using RazezAraruzInternal::Input::NativeInputSystem;
using RazezAraruzInternal::Input::NativeInputUpdateKind;
using RazezAraruzInternal::Input::NativeUpdateCallback;

inline constexpr const char* kAssembly = "InputTests.dll";
[[maybe_unused]] const bool g_WarmUp = enginetests::AddMetadataWarmUp(kAssembly);
// The scripting manager loads the input module's assembly, as a player whose data lists it does.
[[maybe_unused]] const bool g_InputAssembly =
    enginetests::AddTestAssembly(RazezAraruzInternal::Input::kInputModuleFileName);

// A function-local static is built on first use, so the list exists whenever a handler first
// records into it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A managed class made for the tests, whose handlers record their calls. Its member list lives in
// one .inc file that is included three times, with a different macro each time, to declare, define
// and register the members; a handler added there needs a body below.
struct InputHandlerProbe : scripting::Object
{
    SCRIPTING_OBJECT(InputHandlerProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Input/Private/Tests/InputHandlerProbe.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE InputHandlerProbe
#include "Modules/Input/Private/Tests/InputHandlerProbe.members.inc"

void InputHandlerProbe::OnUpdate(NativeInputUpdateKind kind, std::int32_t eventCount,
                                 scripting::IntPtr events)
{
    std::string text = "update " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(eventCount);
    // The event memory is read only when there is an address and at least one event, so an empty
    // update is recorded without the "first" part.
    if (events.m_Value != nullptr && eventCount > 0)
    {
        const uint32_t type = InputGetU32(static_cast<const uint8_t*>(events.m_Value), kInputEventTypeOffset);
        text += " first " + std::string(InputFourCCToText(type).text);
    }
    Calls().push_back(text);
}
void InputHandlerProbe::OnBeforeUpdate(NativeInputUpdateKind kind)
{
    Calls().push_back("before " + std::to_string(static_cast<int>(kind)));
}
// Takes every before-update handler away during the call.
void InputHandlerProbe::OnBeforeUpdateLeaving(NativeInputUpdateKind kind)
{
    Calls().push_back("leaving " + std::to_string(static_cast<int>(kind)));
    // Clears the static field while the delegate it held is still being invoked, which is the case
    // the read-once test needs.
    NativeInputSystem::Statics()->s_BeforeUpdateHandler = nullptr;
}
void InputHandlerProbe::OnDeviceDiscovered(std::int32_t deviceId, scripting::String* description)
{
    std::string text;
    scripting::StringToUtf8(description, text);
    Calls().push_back("discovered " + std::to_string(deviceId) + " " + text);
}
} // namespace inputtests

SCRIPTING_IMAGE(inputtests::kAssembly)
SCRIPTING_CLASS(inputtests::InputHandlerProbe, "InputTests", "InputHandlerProbe", inputtests::kAssembly)
{
    using inputtests::InputHandlerProbe;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Input/Private/Tests/InputHandlerProbe.members.inc"
}

namespace inputtests
{
namespace
{
// Builds a managed delegate of type D for one of the probe's static methods; the null target is
// what a static method takes. The checks are EXPECT rather than ASSERT because ASSERT cannot be
// used in a function that returns a value.
template <class D, auto Method>
D* Handler()
{
    scripting::Exception* exception = nullptr;
    scripting::Delegate* handler = scripting::DelegateNew(
        D::ManagedClass(), nullptr, scripting::ClassFindMethodOf<Method>(InputHandlerProbe::ManagedClass()),
        &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(handler, nullptr);
    return static_cast<D*>(handler);
}

// The first combination of two handlers makes the invocation lists' array class, which stays for the
// process: made before the first test, it is in every test's memory baseline.
[[maybe_unused]] const bool g_CombineWarmUp = enginetests::AddTestWarmUp(
    []
    {
        using Before = RazezAraruzInternal::Input::NativeBeforeUpdateCallback;
        scripting::DelegateCombine(Handler<Before, &InputHandlerProbe::OnBeforeUpdate>(),
                                   Handler<Before, &InputHandlerProbe::OnBeforeUpdate>(), nullptr);
    });

// Starts the module inside a running scripting environment with an empty call record. The base
// class is set up first and torn down last, since the managed statics and delegates used in
// between need its runtime.
class ManagedInputNotificationsTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        InputModuleReset();
        // Forgets methods cached by an earlier test, so that each test goes through the lookup
        // itself.
        ResetManagedInputNotifications();
        InputModuleStartup();
        Calls().clear();
    }
    void TearDown() override
    {
        // The handlers are removed while the runtime is still up, so no delegate stays reachable
        // from the class's statics after the test.
        RazezAraruzInternal::Input::NativeInputSystemStatics* statics = NativeInputSystem::Statics();
        statics->s_UpdateHandler = nullptr;
        statics->s_BeforeUpdateHandler = nullptr;
        statics->s_DeviceDiscoveredHandler = nullptr;
        InputModuleShutdown();
        InputModuleReset();
        // Swapping with an empty vector also gives back the capacity, which clear() would keep and
        // which would then count against the test's memory baseline.
        std::vector<std::string>().swap(Calls());
        EngineTest::TearDown();
    }
    static void InstallAllHandlers()
    {
        RazezAraruzInternal::Input::NativeInputSystemStatics* statics = NativeInputSystem::Statics();
        statics->s_UpdateHandler = Handler<NativeUpdateCallback, &InputHandlerProbe::OnUpdate>();
        statics->s_BeforeUpdateHandler = Handler<RazezAraruzInternal::Input::NativeBeforeUpdateCallback,
                                                 &InputHandlerProbe::OnBeforeUpdate>();
        statics->s_DeviceDiscoveredHandler =
            Handler<RazezAraruzInternal::Input::NativeDeviceDiscoveredCallback,
                    &InputHandlerProbe::OnDeviceDiscovered>();
    }
    static void QueueValue(uint32_t type, int32_t deviceId)
    {
        // ASSERT leaves only this helper when it fails; the calling test goes on.
        ASSERT_TRUE(QueueValueEvent(type, deviceId, 1.0, 7));
    }
};

TEST_F(ManagedInputNotificationsTest, UpdatesAndDiscoveriesReachTheInstalledHandlers)
{
    ASSERT_TRUE(ManagedInputNotificationsInstalled());
    InstallAllHandlers();
    ASSERT_NE(NativeInputSystem::Statics(), nullptr);
    ASSERT_NE(NativeInputSystem::Statics()->s_UpdateHandler, nullptr);
    // Discoveries are handed over only while this flag is set, so it is set before the device is
    // registered.
    NativeInputSystem::set_hasDeviceDiscoveredCallback(true);
    const int32_t pad = static_cast<int32_t>(InputModuleRegisterDevice("pad", nullptr));
    ASSERT_EQ(pad, 1);
    QueueValue(InputFourCC("VALU"), pad);
    QueueValue(InputFourCC("NEXT"), pad);
    DispatchInputUpdate(kInputUpdateDynamic);
    DispatchInputUpdate(kInputUpdateFixed);
    // The discovery comes first, then a before-update and an update for each dispatch. The dynamic
    // dispatch (1) carries both queued events and shows the type of the first, VALU; the fixed one
    // (2) finds the queue already emptied and reports 0.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"discovered 1 pad", "before 1", "update 1 2 first VALU",
                                                 "before 2", "update 2 0"}));

    // With the flag cleared from managed code, a new device waits and arrives once it is set again.
    Calls().clear();
    NativeInputSystem::set_hasDeviceDiscoveredCallback(false);
    // The managed setter and the native module share one flag, so the change can be read from the
    // native side at once.
    EXPECT_EQ(GetNewInputSystemModule()->hasDeviceDiscoveredCallback.load(), 0);
    ASSERT_EQ(InputModuleRegisterDevice("stick", nullptr), 2u);
    DispatchInputUpdate(kInputUpdateDynamic);
    NativeInputSystem::set_hasDeviceDiscoveredCallback(true);
    DispatchInputUpdate(kInputUpdateDynamic);
    // The first dispatch announces nothing although "stick" is registered. The device is kept, and
    // the second dispatch, made with the flag set, announces it ahead of its own before-update.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before 1", "update 1 0", "discovered 2 stick", "before 1",
                                                 "update 1 0"}));
}

TEST_F(ManagedInputNotificationsTest, WithoutHandlersTheEntryPointsDoNothingAndEachReadsItsHandlerOnce)
{
    NativeInputSystem::set_hasDeviceDiscoveredCallback(true);
    InputModuleRegisterDevice("pad", nullptr);
    QueueValue(InputFourCC("VALU"), 1);
    DispatchInputUpdate(kInputUpdateDynamic);
    // The entry points were reached with null handlers and recorded nothing.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(InputModuleQueuedEventCount(), 0u)
        << "the hand-over empties the queue with or without handlers";

    // A handler that takes the handlers away during the call: the call in progress still reaches
    // every handler it read; the next one reaches none.
    scripting::Delegate* both = scripting::DelegateCombine(
        Handler<RazezAraruzInternal::Input::NativeBeforeUpdateCallback,
                &InputHandlerProbe::OnBeforeUpdateLeaving>(),
        Handler<RazezAraruzInternal::Input::NativeBeforeUpdateCallback, &InputHandlerProbe::OnBeforeUpdate>(),
        nullptr);
    NativeInputSystem::Statics()->s_BeforeUpdateHandler =
        static_cast<RazezAraruzInternal::Input::NativeBeforeUpdateCallback*>(both);
    // The first call has read the combined delegate, so both handlers run although the first of
    // them clears the field. The second call reads null and adds nothing, which leaves "leaving 2"
    // and "before 2" as the whole record.
    NativeInputSystem::NotifyBeforeUpdate(NativeInputUpdateKind::Fixed);
    NativeInputSystem::NotifyBeforeUpdate(NativeInputUpdateKind::Fixed);
    // A count of 3 with a null address does no harm here, because no update handler is installed
    // to read it.
    NativeInputSystem::NotifyUpdate(NativeInputUpdateKind::Dynamic, 3, scripting::IntPtr{nullptr});
    NativeInputSystem::NotifyDeviceDiscovered(9, scripting::StringNew("none"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"leaving 2", "before 2"}));
}

TEST_F(ManagedInputNotificationsTest, ANativeListenerTakesTheHandOverInPlaceOfTheManagedSide)
{
    // Leaves before-updates unhandled, so its record holds only discoveries and updates.
    struct Listener : InputUpdateListener
    {
        std::vector<std::string> seen;
        void DeviceDiscovered(int32_t deviceId, const std::string& description) override
        {
            seen.push_back("discovered " + std::to_string(deviceId) + " " + description);
        }
        void Update(int32_t updateType, uint32_t eventCount, const uint8_t*, size_t) override
        {
            seen.push_back("update " + std::to_string(updateType) + " " + std::to_string(eventCount));
        }
    } listener;
    InstallAllHandlers();
    // Installing the listener clears the managed notifications, so the managed handlers installed
    // just above must stay silent.
    SetInputUpdateListener(&listener);
    EXPECT_FALSE(ManagedInputNotificationsInstalled());
    SetInputDeviceDiscoveryFlag(true);
    InputModuleRegisterDevice("pad", nullptr);
    DispatchInputUpdate(kInputUpdateDynamic);
    EXPECT_TRUE(Calls().empty());
    // One new device and one dynamic update with an empty queue, seen by the listener alone.
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"discovered 1 pad", "update 1 0"}));

    // A module started with a listener in place leaves it the hand-over.
    InputModuleShutdown();
    InputModuleStartup();
    EXPECT_FALSE(ManagedInputNotificationsInstalled());
    // The listener is a local of this test and is gone before TearDown runs, so it has to be
    // detached here.
    SetInputUpdateListener(nullptr);
}

TEST_F(ManagedInputNotificationsTest, TheClassConstructorClearsTheDiscoveryFlag)
{
    // The initializer is looked up and invoked by hand, because the runtime runs a class
    // constructor once and will not repeat it for a test that needs to see its effect.
    scripting::MethodRecord* initializer = scripting::ClassFindMethod(
        NativeInputSystem::ManagedClass(), ".cctor", 0, scripting::kFindStaticOnly);
    ASSERT_NE(initializer, nullptr);
    // The flag is raised first, so that the zero read after the call can only come from the
    // constructor.
    NativeInputSystem::set_hasDeviceDiscoveredCallback(true);
    ASSERT_EQ(GetNewInputSystemModule()->hasDeviceDiscoveredCallback.load(), 1);
    ScriptingInvocation invocation;
    invocation.method = initializer;
    ScriptingInvocationInvoke(invocation, nullptr);
    EXPECT_EQ(GetNewInputSystemModule()->hasDeviceDiscoveredCallback.load(), 0);
    // The backend's flag went with it: a new device waits.
    InputModuleRegisterDevice("pad", nullptr);
    InstallAllHandlers();
    DispatchInputUpdate(kInputUpdateDynamic);
    // The handlers are installed, discovery included, and still no "discovered" entry appears: the
    // cleared flag holds the device back.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before 1", "update 1 0"}));
}
} // namespace
} // namespace inputtests
