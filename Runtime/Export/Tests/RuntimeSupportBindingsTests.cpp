#include "Runtime/Export/RuntimeSupportBindings.h"

#include <gtest/gtest.h>

#include <thread>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
class RuntimeSupportBindings : public DomainTest
{
};

TEST_F(RuntimeSupportBindings, ResizeListChecksTheListAndTheSize)
{
    auto* list = scripting::List<std::int32_t>::New(4);
    list->Add(1);
    struct Case
    {
        ScriptingObjectPtr target;
        int32_t size;
        bool accepted;
    };
    ScriptingObjectPtr notAList = scripting::StringNew("text");
    const Case cases[] = {
        {list, 4, true},   {list, 0, true},      {list, 5, false},
        {list, -1, false}, {notAList, 0, false}, {nullptr, 0, false},
    };
    for (const Case& c : cases)
    {
        list->m_Size = 1;
        ScriptingExceptionPtr exception =
            CatchManaged([&] { NoAllocHelpers_Internal_ResizeList(c.target, c.size); });
        if (c.accepted)
        {
            EXPECT_EQ(exception, nullptr) << c.size;
            EXPECT_EQ(list->m_Size, c.size);
        }
        else
        {
            EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentOutOfRangeException") << c.size;
            EXPECT_EQ(ExceptionParamName(exception), "size");
            EXPECT_EQ(list->m_Size, 1) << "nothing written";
        }
    }
}

TEST_F(RuntimeSupportBindings, ExtractArrayFromList)
{
    auto* list = scripting::List<std::int32_t>::New(3);
    EXPECT_EQ(NoAllocHelpers_ExtractArrayFromList(list), list->m_Items);
    EXPECT_EQ(NoAllocHelpers_ExtractArrayFromList(nullptr), nullptr);
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([] { NoAllocHelpers_ExtractArrayFromList(scripting::StringNew("x")); })),
              "System.ArgumentException");
}

TEST_F(RuntimeSupportBindings, PlayerConnectionAndDestroyMembers)
{
    EXPECT_FALSE(PlayerConnectionInternal_IsConnected());
    PlayerConnectionInternal_SendMessage(scripting::StringNew("id"), nullptr, 0);
    EXPECT_FALSE(PlayerConnectionInternal_IsConnected());
    NotificationHelper_DestroyLocal(nullptr);
    NotificationHelper_DestroyRemote(nullptr);

    static void* released = nullptr;
    NotificationPlatform platform{[](void* n) { released = n; }, nullptr};
    SetNotificationPlatform(&platform);
    auto* block = static_cast<NotificationBlock*>(MALLOC_WITH_LABEL(kMemDefault, sizeof(NotificationBlock)));
    int notification = 0;
    block->platformNotification = &notification;
    NotificationHelper_DestroyLocal(block);
    EXPECT_EQ(released, &notification);
    SetNotificationPlatform(nullptr);
    ResetHostDeviceProfile();
    EXPECT_EQ(Device_get_generation(), GetDeviceProfile(DeviceProfileKind::kPhone).generation)
        << "no hardware model on this host: the default profile, a phone";
}

// Device.generation and SystemInfo.deviceModel answer from the one host profile, each profile in turn.
TEST_F(RuntimeSupportBindings, TheDeviceQueriesFollowTheHostProfile)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    for (DeviceProfileKind kind :
         {DeviceProfileKind::kPhone, DeviceProfileKind::kTablet, DeviceProfileKind::kInsetPhone})
    {
        SetHostDeviceProfile(kind);
        const DeviceProfile& profile = GetDeviceProfile(kind);
        EXPECT_EQ(Device_get_generation(), profile.generation) << profile.settingName;
        EXPECT_EQ(RazezAraruz::ios::Device::get_generation(), profile.generation) << profile.settingName;
        std::string model;
        ASSERT_TRUE(scripting::StringToUtf8(RazezAraruz::SystemInfo::get_deviceModel(), model));
        EXPECT_EQ(model, profile.model) << profile.settingName;
    }
    ResetHostDeviceProfile();
}

TEST_F(RuntimeSupportBindings, TheHandlerOnAWorkerThreadReturns)
{
    ScriptingStringPtr type = scripting::StringNew("System.Exception");
    std::thread worker(
        [&]
        {
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            UnhandledExceptionHandler_NativeUnhandledExceptionHandler(type, nullptr, nullptr);
        });
    worker.join();
    EXPECT_FALSE(HasRecordedManagedException());
}

using RuntimeSupportBindingsDeathTest = RuntimeSupportBindings;
TEST_F(RuntimeSupportBindingsDeathTest, TheHandlerOnTheMainThreadRecordsAndEndsTheProcess)
{
    // The collector's threads make forking unsafe: the child runs this test alone in a new process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The framework keeps a record of the death test's child in the heap after the test.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::InternalCall<void(scripting::String*, scripting::String*, scripting::String*)> handler(
        "RazezAraruz.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,"
        "System.String)");
    EXPECT_DEATH(handler(scripting::StringNew("System.InvalidOperationException"),
                         scripting::StringNew("boom"), scripting::StringNew("at Game.Update()")),
                 "Unhandled managed exception: System.InvalidOperationException: boom\nat Game.Update\\(\\)");
}
} // namespace
} // namespace enginetests
