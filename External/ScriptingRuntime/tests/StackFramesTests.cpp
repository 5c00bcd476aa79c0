/*
 * Checks the record of managed calls that the runtime keeps for a thread: RuntimeInvoke and
 * ManagedFrameScope add frames, ThreadCaptureFrames lists them innermost first, and
 * ThreadFrameDepth counts them. A small registered class supplies methods that run through the
 * runtime, and its innermost method leaves what it saw as text in a shared static list, read once
 * the invoke has returned. Depths are compared with a value taken beforehand, so frames already on
 * the thread do not matter.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace scripting;

namespace frametests
{
// What the innermost method saw, as names (plain native data).
std::vector<std::string>& SeenFrames()
{
    static std::vector<std::string> seen;
    return seen;
}

std::string Describe(const ManagedFrame& frame)
{
    // A missing class or method prints as a question mark. The location is added only when there
    // is a file name, so a scope given a null file prints as plain Caller::Inner.
    std::string text = frame.klass != nullptr ? ClassGetName(frame.klass) : "?";
    text += "::";
    text += frame.method != nullptr ? MethodGetName(frame.method) : "?";
    if (frame.fileName != nullptr)
        text += "@" + std::string(frame.fileName) + ":" + std::to_string(frame.line);
    return text;
}

struct Caller : Object
{
    SCRIPTING_OBJECT(Caller, Object)
    static void Inner()
    {
        SeenFrames().clear();
        for (const ManagedFrame& frame : ThreadCaptureFrames(0))
            SeenFrames().push_back(Describe(frame));
    }
    static void Outer()
    {
        // Inner is reached through the runtime because that is what gives it a frame; its body
        // records none of its own.
        RuntimeInvoke(ClassGetMethodFromName(ManagedClass(), "Inner", 0), nullptr, nullptr, 0, nullptr);
    }
    static void Throwing() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "stop")); }
};
} // namespace frametests

SCRIPTING_CLASS(frametests::Caller, "Tests", "Caller", "StackFramesTests.dll")
{
    builder.Method<&frametests::Caller::Inner>("Inner");
    builder.Method<&frametests::Caller::Outer>("Outer");
    builder.Method<&frametests::Caller::Throwing>("Throwing");
}

namespace
{
using frametests::Caller;
using frametests::SeenFrames;

MethodRecord* CallerMethod(const char* name)
{
    return ClassGetMethodFromName(Caller::ManagedClass(), name, 0);
}

TEST(StackFrames, InvokedMethodsAreListedInnermostFirst)
{
    const std::size_t before = ThreadFrameDepth();
    Exception* exception = nullptr;
    RuntimeInvoke(CallerMethod("Outer"), nullptr, nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    // Only a lower bound, since frames from before the invoke may follow these two.
    ASSERT_GE(SeenFrames().size(), 2u);
    EXPECT_EQ(SeenFrames()[0], "Caller::Inner");
    EXPECT_EQ(SeenFrames()[1], "Caller::Outer");
    EXPECT_EQ(ThreadFrameDepth(), before);
}

TEST(StackFrames, ARaiseUnwindsItsFrames)
{
    const std::size_t before = ThreadFrameDepth();
    Exception* exception = nullptr;
    RuntimeInvoke(CallerMethod("Throwing"), nullptr, nullptr, 0, &exception);
    ASSERT_NE(exception, nullptr);
    // Throwing leaves by an exception, so its frame must go on that path too; a leaked one would
    // leave the depth one higher.
    EXPECT_EQ(ThreadFrameDepth(), before);
}

TEST(StackFrames, ScopesCarryTheirLocationAndSkipCountsFromTheInnermost)
{
    ManagedFrameScope outer(CallerMethod("Outer"), "Game/Outer.cs", 12);
    ManagedFrameScope inner(Caller::ManagedClass(), CallerMethod("Inner"), nullptr, 0);
    const std::vector<ManagedFrame> all = ThreadCaptureFrames(0);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(frametests::Describe(all[0]), "Caller::Inner");
    EXPECT_EQ(frametests::Describe(all[1]), "Caller::Outer@Game/Outer.cs:12");
    const std::vector<ManagedFrame> skipped = ThreadCaptureFrames(1);
    // Skipping one drops Inner, the innermost, and makes Outer the first entry. Skipping more than
    // exist gives an empty list.
    ASSERT_EQ(skipped.size(), all.size() - 1);
    EXPECT_EQ(frametests::Describe(skipped[0]), "Caller::Outer@Game/Outer.cs:12");
    EXPECT_TRUE(ThreadCaptureFrames(all.size() + 5).empty());
}

TEST(StackFrames, FramesBeyondTheRecordedDepthAreCountedNotRecorded)
{
    const std::size_t before = ThreadFrameDepth();
    {
        std::vector<std::unique_ptr<ManagedFrameScope>> scopes;
        for (std::size_t i = 0; i < kMaxRecordedFrames + 10; ++i)
            scopes.push_back(std::make_unique<ManagedFrameScope>(CallerMethod("Inner")));
        EXPECT_EQ(ThreadFrameDepth(), before + kMaxRecordedFrames + 10);
        EXPECT_EQ(ThreadCaptureFrames(0).size(), kMaxRecordedFrames);
        // Popping from the back destroys the scopes in reverse order of construction, as nested
        // locals would be; the vector's own destructor promises no such order.
        while (!scopes.empty())
            scopes.pop_back();
    }
    EXPECT_EQ(ThreadFrameDepth(), before);
}

TEST(StackFrames, EachThreadSeesOnlyItsOwnFrames)
{
    ManagedFrameScope here(CallerMethod("Outer"));
    // Starts at a value other than the expected 0, so a thread that never wrote it fails the
    // check.
    std::size_t otherDepth = 99;
    std::thread other([&] { otherDepth = ThreadCaptureFrames(0).size(); });
    other.join();
    EXPECT_EQ(otherDepth, 0u);
    EXPECT_FALSE(ThreadCaptureFrames(0).empty());
}
} // namespace
