// Test main shared by every test executable. The process-wide memory manager is started on the
// main thread as the engine's runtime initialisation does, so tests run under the label map of a
// normal build (in sanitizer builds the manager serves every label from the system heap instead).
// Every test is checked for memory labels it leaves changed (MemoryLabelLeakListener). A program
// that links the headless host (every program of the engine's areas) runs on it, as the player does;
// the others have no host. Every program keeps the user's data and cache folders in a fresh folder
// under /tmp for the whole process and the processes it starts, removed at exit: a save file, the
// preferences, the console's history or the saved games of one run never reach the user's home or
// another run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tests/TestFolders.h"

int main(int argc, char** argv)
{
    // The GL driver's shader cache stays where it was (it holds no user data, and every program
    // would otherwise compile each shader anew).
    if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr)
    {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        if (cache != nullptr && cache[0] == '/')
            ::setenv("MESA_SHADER_CACHE_DIR", (std::string(cache) + "/mesa_shader_cache").c_str(), 0);
        else if (home != nullptr && home[0] == '/')
            ::setenv("MESA_SHADER_CACHE_DIR", (std::string(home) + "/.cache/mesa_shader_cache").c_str(), 0);
    }
    // Removed by its destructor when the process exits. A run of a test program that a test starts
    // (a fresh-process check, a death test) leaves by _Exit, where no destructor runs: its folder is
    // made inside the folder of the run that started it (kTestFoldersVariable), which goes with it.
    const char* outer = std::getenv(kTestFoldersVariable);
    static TemporaryDirectory s_UserFolders("vantorel-tests",
                                            outer != nullptr && outer[0] == '/' ? outer : "/tmp");
    if (outer == nullptr && !s_UserFolders.Path().empty())
        ::setenv(kTestFoldersVariable, s_UserFolders.Path().c_str(), 1);
    s_UserFolders.UseAsUserFolders();
    // The framework's temporary folder (testing::TempDir) is this run's too: ctest runs one program
    // several times side by side (each OpenGL ES level, each suite), and files a test writes under a
    // fixed name in a shared /tmp were read back half-written by another run's test.
    if (std::getenv("TEST_TMPDIR") == nullptr && !s_UserFolders.Path().empty())
        ::setenv("TEST_TMPDIR", s_UserFolders.Path().c_str(), 1);
    MemoryManagerAttachThread(0x100000);
    if (IsHostBackendLinked(kHeadlessHostBackend))
        InstallHostBackend(kHeadlessHostBackend);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so its end-of-test check runs before the printer reports.
    ::testing::UnitTest::GetInstance()->listeners().Append(new MemoryLabelLeakListener);
    return RUN_ALL_TESTS();
}
