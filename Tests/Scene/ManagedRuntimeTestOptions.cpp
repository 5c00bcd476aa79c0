// The engine tests start the managed runtime (the player's start-up does). Its collector finds
// references on thread stacks; AddressSanitizer's fake stacks would move locals off them, so every
// test program of the Engine area (each links this) keeps them on the real stack.
//
// The runtime keeps what it builds when it starts for the whole process, so it is started before
// the first test of every such program: what it holds is in every test's memory baseline, and the
// tests meet the runtime the player has (starting it again is a no-op).
#include <gtest/gtest.h>

#include "ScriptingRuntime/Runtime.h"

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { scripting::RuntimeInitialize(scripting::RuntimeOptions{}); }
};
[[maybe_unused]] ::testing::Environment* const g_ManagedRuntimeEnvironment =
    ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
} // namespace
