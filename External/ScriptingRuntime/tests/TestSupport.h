#pragma once

// Test support: records the runtime's log messages while alive, steps a worker thread through a
// handshake, reads managed strings as UTF-8, catches the managed exception an action raises, and
// helps collector tests keep stale copies of pointers off the stack, and runs checks of what happens
// once a process in a fresh run of the test program (EXPECT_IN_FRESH_PROCESS).

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The heap the test environment asks for at initialisation (RuntimeOptions::initialHeapSize).
inline constexpr std::size_t kTestInitialHeapSize = std::size_t{24} << 20;

// A staged handshake between a test and one worker: each side waits for the stage the other reaches.
struct Handshake
{
    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;

    void Advance(int to)
    {
        std::lock_guard lock(mutex);
        stage = to;
        changed.notify_all();
    }
    void WaitFor(int at)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stage >= at; });
    }
};

class RuntimeLogCapture
{
public:
    RuntimeLogCapture() { scripting::RuntimeSetLogCallback(&Record, this); }
    ~RuntimeLogCapture() { scripting::RuntimeSetLogCallback(nullptr, nullptr); }

    bool Contains(const std::string& text) const
    {
        std::lock_guard lock(m_Mutex);
        for (const std::string& message : m_Messages)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Messages.size();
    }

private:
    static void Record(scripting::LogLevel, const char* message, void* self)
    {
        auto* capture = static_cast<RuntimeLogCapture*>(self);
        std::lock_guard lock(capture->m_Mutex);
        capture->m_Messages.emplace_back(message);
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};

inline std::string Utf8(const scripting::String* string)
{
    std::string text;
    scripting::StringToUtf8(string, text);
    return text;
}

// Runs `action` and returns the managed exception it raised, or null when it raised none. The carrier
// is gone on return: the exception stays alive while the caller's stack refers to it.
template <class F>
scripting::Exception* Caught(F&& action)
{
    try
    {
        action();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

// The collector scans stacks conservatively: a dead frame may still hold an object's address. Tests
// that expect an object to be reclaimed create it in a separate frame and overwrite the dead stack.
__attribute__((noinline)) inline void ClobberStack()
{
    volatile unsigned char area[32 * 1024];
    std::memset(const_cast<unsigned char*>(area), 0, sizeof(area));
}

inline void CollectWithCleanStack()
{
    ClobberStack();
    scripting::CollectGarbage();
    scripting::CollectGarbage();
}

namespace fresh_process
{
// The child's end: prints each failure the checks recorded on standard error (which the parent shows
// when the test fails) and exits 1 when there was one, 0 otherwise, by _Exit (no exit handlers).
[[noreturn]] inline void ExitWithTheChecks(const ::testing::TestPartResultArray& results)
{
    int failures = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() != nullptr ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}
} // namespace fresh_process

// For what happens once a process (a call not yet registered, a closed class not yet made, a report
// given when a class is first made): the checks run in a new run of this test program that runs the
// current test alone (the framework's "threadsafe" death-test style starts the program again), so
// they meet the runtime as it is before any test ran, whatever order the tests run in and however
// often they repeat. The child prints its failures and exits 1 when there were any; the test then
// fails with that output. The checks run in a function of their own, so a failed ASSERT_ ends that
// function and the child still reports; commas in them are safe. Call from the main thread.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        auto freshProcessChecks = [&]() { __VA_ARGS__; };                                                    \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                ::testing::TestPartResultArray freshProcessResults;                                          \
                {                                                                                            \
                    ::testing::ScopedFakeTestPartResultReporter freshProcessReporter(                        \
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,                  \
                        &freshProcessResults);                                                               \
                    freshProcessChecks();                                                                    \
                }                                                                                            \
                ::fresh_process::ExitWithTheChecks(freshProcessResults);                                     \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
    } while (false)
