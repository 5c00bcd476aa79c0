/*
 * Checks the service first as a table created and destroyed by hand, then as the process-wide
 * instance that start-up creates and the internal-call hook fills. FunctionA and FunctionB only
 * supply two distinct addresses and are never called.
 */
#include <gtest/gtest.h>

#include "Runtime/Jobs/VarerJobException.h"
#include "Runtime/Scripting/InternalCallHooks.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Scripting/VarerCompilerService.h"
#include "Tests/LogCapture.h"

namespace
{
void FunctionA() {}
void FunctionB() {}

const void* Address(void (*function)())
{
    return reinterpret_cast<const void*>(function);
}

TEST(VarerCompilerService, HoldsAbortAndKeepsTheLastRegistration)
{
    VarerCompilerService* service = VarerServiceCreate();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->ownLabel, kMemManager);
    EXPECT_EQ(VarerServiceFindFunction(service, "varer_abort"),
              reinterpret_cast<const void*>(&ThrowVarerJobException));

    VarerServiceRegisterFunction(service, "Some::Call", Address(&FunctionA));
    VarerServiceRegisterFunction(service, "Some::Call", Address(&FunctionB));
    EXPECT_EQ(VarerServiceFindFunction(service, "Some::Call"), Address(&FunctionB));
    // The two entries are "varer_abort" and "Some::Call"; registering the same name again replaced
    // the pointer instead of adding a third.
    EXPECT_EQ(service->functionTable.size(), 2u);
    EXPECT_EQ(VarerServiceFindFunction(service, "Other"), nullptr);
    VarerServiceRegisterFunction(service, nullptr, Address(&FunctionA));
    EXPECT_EQ(service->functionTable.size(), 2u);
    VarerServiceDestroy(service);
}

TEST(VarerCompilerService, ProcessWideServiceReceivesEveryInternalCall)
{
    // Requires that no earlier test left the process-wide service alive, which is why this test
    // ends with a release as well.
    EXPECT_EQ(GetVarerCompilerServiceIfCreated(), nullptr);
    InitializeRuntimeStatics(); // creates the service, which adds its hook
    VarerCompilerService* service = GetVarerCompilerServiceIfCreated();
    ASSERT_NE(service, nullptr);
    // Other tests of this program may have added hooks of their own; the service's is one of them.
    const size_t hooksWithService = GetInternalCallHookCount();
    EXPECT_GE(hooksWithService, 1u);

    InvokeInternalCallHooks("Engine::Call", Address(&FunctionA));
    EXPECT_EQ(VarerServiceFindFunction(service, "Engine::Call"), Address(&FunctionA));

    ReleaseRuntimeStatics();
    EXPECT_EQ(GetVarerCompilerServiceIfCreated(), nullptr);
    // The hook outlives the service: it still runs here, gets null from
    // GetVarerCompilerServiceIfCreated, and the registration returns without effect.
    InvokeInternalCallHooks("After::Release",
                            Address(&FunctionB)); // no service: ignored

    // Created again: one hook still, a fresh table.
    service = GetVarerCompilerService();
    ASSERT_NE(service, nullptr);
    // The flag guarding the hook is set once per process and survives the release, so creating the
    // service again adds no second hook.
    EXPECT_EQ(GetInternalCallHookCount(), hooksWithService);
    EXPECT_EQ(VarerServiceFindFunction(service, "Engine::Call"), nullptr);
    ReleaseRuntimeStatics();
}

} // namespace
