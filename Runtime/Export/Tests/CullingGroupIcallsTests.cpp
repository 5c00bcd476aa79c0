// The two disposal calls of RazezAraruz.CullingGroup over a wrapper whose first field holds the
// native group: Dispose destroys at once and clears the field; the finalizer's call logs, clears the
// field and leaves the list to the main thread's end-of-frame callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using DisposalCall = void (*)(ScriptingObjectPtr self);

DisposalCall Call(const char* name)
{
    return reinterpret_cast<DisposalCall>(const_cast<void*>(FindIcallFunction(name)));
}

// Stands for the managed wrapper: only its first field is read and written.
struct FakeWrapper
{
    alignas(16) unsigned char bytes[kScriptingFirstFieldOffset + sizeof(void*)] = {};
    ScriptingObjectPtr Self() { return reinterpret_cast<ScriptingObjectPtr>(bytes); }
};

using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionParamName;

class CullingGroupIcalls : public enginetests::EngineTest
{
};

TEST_F(CullingGroupIcalls, DisposeInternalDestroysAtOnceAndOnlyOnce)
{
    const DisposalCall dispose = Call("RazezAraruz.CullingGroup::DisposeInternal");
    ASSERT_NE(dispose, nullptr);
    FakeWrapper wrapper;
    SetOwnedPtrOfManagedObject(wrapper.Self(), CreateCullingGroup());
    ASSERT_EQ(GetCullingGroups().size(), 1u);
    dispose(wrapper.Self());
    EXPECT_TRUE(GetCullingGroups().empty());
    EXPECT_EQ(OwnedPtrOfManagedObject(wrapper.Self()), nullptr);

    // Nothing left to free: a second call, or one without a wrapper, raises before touching anything.
    CullingGroup* other = CreateCullingGroup();
    for (ScriptingObjectPtr self : {wrapper.Self(), ScriptingObjectPtr(nullptr)})
    {
        ScriptingExceptionPtr raised = CatchManaged([&] { dispose(self); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(raised), "_durez_self");
    }
    ASSERT_EQ(GetCullingGroups().size(), 1u);
    EXPECT_EQ(GetCullingGroups()[0], other);
    DisposeCullingGroup(other);
}

TEST_F(CullingGroupIcalls, FinalizerFailureLogsAndLeavesTheListToTheMainThread)
{
    const DisposalCall finalizerFailure = Call("RazezAraruz.CullingGroup::FinalizerFailure");
    ASSERT_NE(finalizerFailure, nullptr);
    FakeWrapper wrapper;
    CullingGroup* group = CreateCullingGroup();
    SetOwnedPtrOfManagedObject(wrapper.Self(), group);
    LogCapture capture;
    std::thread finalizer([&] { finalizerFailure(wrapper.Self()); });
    finalizer.join();
    EXPECT_EQ(capture.Count("Culling group was not disposed."), 1u);
    EXPECT_EQ(OwnedPtrOfManagedObject(wrapper.Self()), nullptr);
    ASSERT_EQ(GetCullingGroups().size(), 1u);
    EXPECT_TRUE(group->IsDestructionQueued());
    TriggerEndOfFrameCallbacks();
    EXPECT_TRUE(GetCullingGroups().empty());
}
} // namespace
