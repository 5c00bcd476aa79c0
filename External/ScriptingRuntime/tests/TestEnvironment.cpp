// Process set-up for the runtime tests: the collector is initialised once, on the main thread, before
// any test runs (every test runs on the main thread too, so collections see its stack).

#include "ScriptingRuntime/Runtime.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

// AddressSanitizer's fake stacks would move locals off the thread stack, where the collector does not
// look for references; keep them on the real stack in this executable.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeOptions options;
        options.initialHeapSize = kTestInitialHeapSize;
        scripting::RuntimeInitialize(options);
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
} // namespace
