#pragma once
// EXPECT_IN_FRESH_PROCESS: test support for what happens once a process (a first registration, a
// warning given once, state made on first use). The statement runs in a new run of this test program
// that runs the current test alone (the framework's "threadsafe" death-test style starts the program
// again), so it meets the process as it is before any test ran, whatever order the tests run in and
// however often they repeat. The child prints the failures of the checks inside the statement and
// exits 1 when there were any; the test then fails with that output. The child leaves by _Exit: no
// static destructor or exit handler of the program runs there.
//
// The statement's checks are the child's: the parent's memory label check leaves NewDelete out,
// since the framework keeps a record of each child run there. Call from the main thread.

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace fresh_process
{
// The child's end: prints each failure the checks recorded on standard error (which the parent shows
// when the test fails) and exits 1 when there was one, 0 otherwise.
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

// The checks run in a function of their own, so a failed ASSERT_ in them ends that function and the
// child still reports. Braces around them are optional; commas in them are safe.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        ExemptMemoryLabelFromThisTest(kMemNewDelete);                                                        \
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
