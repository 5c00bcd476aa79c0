// Test main shared by every test executable. The process-wide memory manager is started on the
// main thread as the engine's runtime initialisation does, so tests run under the label map of a
// normal build (in sanitizer builds the manager serves every label from the system heap instead).
// Every test is checked for memory labels it leaves changed (MemoryLabelLeakListener). A program
// that links the headless host (every program of the engine's areas) runs on it, as the player does;
// the others have no host.
#include <gtest/gtest.h>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/MemoryLabelLeakListener.h"

int main(int argc, char** argv)
{
    MemoryManagerAttachThread(0x100000);
    if (IsHostBackendLinked(kHeadlessHostBackend))
        InstallHostBackend(kHeadlessHostBackend);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so its end-of-test check runs before the printer reports.
    ::testing::UnitTest::GetInstance()->listeners().Append(new MemoryLabelLeakListener);
    return RUN_ALL_TESTS();
}
