// The plug-in message queue delivered to scripts of a small scene: order, paths and missing objects
// or receivers, the value conversions and the nesting limit, sends from scripts during delivery
// (bounded), a receiver that waits for a sending worker, and the queue's bounds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "PlatformDependent/iPhonePlayer/PluginMessages/PluginMessageQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// What a receiver heard, as text: "i:5", "f:2.5", "s:text", "[..,..]", "null".
std::string Describe(ScriptingObjectPtr value)
{
    // Null is handled before the class lookup, which needs an object; a null array element ends
    // here too.
    if (value == nullptr)
        return "null";
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (klass == scripting::Int32Class())
        return "i:" + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
    // std::to_string prints a float with six decimals, so 2.5f reads "f:2.500000" in the expected
    // texts.
    if (klass == scripting::SingleClass())
        return "f:" + std::to_string(*static_cast<float*>(ScriptingObjectUnbox(value)));
    if (klass == scripting::StringClass())
    {
        std::string text;
        scripting::StringToUtf8(reinterpret_cast<scripting::String*>(value), text);
        return "s:" + text;
    }
    // Whatever is left is read as an array of object references without a check, so a new kind of
    // argument needs its own branch above this line.
    auto* array = reinterpret_cast<ScriptingArrayPtr>(value);
    std::string out = "[";
    // Recursion handles nested arrays: the integer 1, the text "x" and a null come out as
    // "[i:1,s:x,null]".
    for (size_t i = 0; i < ScriptingArrayLength(array); ++i)
        out +=
            (i != 0 ? "," : "") +
            Describe(*static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(array, i, sizeof(void*))));
    return out + "]";
}

// Script that records or reacts to the messages it is sent. Its results are static, so a test
// reads them without holding an instance, and the scripts on "receiver" and "child" write to the
// same list; the fixture must therefore reset them. The member list is included three times in
// this file, under the declare, define and register switches, so the three stay in step.
struct PluginReceiver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PluginReceiver, RazezAraruz::MonoBehaviour)
    static std::vector<std::string> s_Heard;
    static int s_Answers;

#define SCRIPTING_MEMBERS_DECLARE
#include "PlatformDependent/iPhonePlayer/PluginMessages/Tests/PluginReceiver.members.inc"
};

inline void PluginReceiver::Hear(scripting::Object* value)
{
    s_Heard.push_back(Describe(value));
}
inline void PluginReceiver::Forward(scripting::Object* value)
{
    // The entry is recorded before the send, and the send only queues, so "forward s:a" comes
    // before "s:forwarded" in the list.
    s_Heard.push_back("forward " + Describe(value));
    SendMessageToNamedObject("receiver", "Hear", "forwarded");
}
inline void PluginReceiver::Answer(scripting::Object*)
{
    // Every call sends exactly one more message to the same method, so the queue never runs dry by
    // itself and a pass ends only through its bound.
    ++s_Answers;
    SendMessageToNamedObject("receiver", "Answer", "again");
}
inline void PluginReceiver::WaitForWorker(scripting::Object*)
{
    // The worker signals through the promise once its send has returned, which lets this method
    // see whether sending is possible while a delivery is still on the stack.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker(
        [&done]
        {
            SendMessageToNamedObject("receiver", "Hear", "from worker");
            done.set_value();
        });
    // The wait has a limit so that a queue holding its lock during delivery shows up as "worker
    // blocked" in the list rather than as a test run that hangs.
    if (finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
    {
        // The future becomes ready before the thread has ended. Joining keeps done alive until the
        // worker is finished with it, and a std::thread destroyed while joinable would terminate
        // the process.
        worker.join();
        s_Heard.push_back("worker finished");
    }
    else
    {
        worker.detach();
        s_Heard.push_back("worker blocked");
    }
}
std::vector<std::string> PluginReceiver::s_Heard;
int PluginReceiver::s_Answers = 0;
} // namespace enginetests

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE PluginReceiver
#include "PlatformDependent/iPhonePlayer/PluginMessages/Tests/PluginReceiver.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::PluginReceiver, "ExportFixture", "PluginReceiver",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "PlatformDependent/iPhonePlayer/PluginMessages/Tests/PluginReceiver.members.inc"
}

namespace enginetests
{
namespace
{
// The console hook is a plain function with no context argument, so the running fixture's list is
// reached through this pointer; it is null outside a test.
std::vector<std::string>* g_Console = nullptr;

int CaptureConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer line to 511 characters and the terminator, so an expected console
    // text has to be shorter than that.
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    if (g_Console != nullptr)
        g_Console->push_back(line);
    return 0;
}

// Builds a scene with "receiver" and its child "child", each carrying a PluginReceiver, and
// collects console output. The queue, the receiver's statics and the console hook outlive a single
// test, so they are reset at both ends where a leftover could reach the next one.
class PluginMessageQueueTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before the scene is used.
        if (HasFatalFailure())
            return;
        ClearPluginMessageQueue();
        PluginReceiver::s_Heard.clear();
        PluginReceiver::s_Answers = 0;
        GameObject* receiver = NewGameObject("receiver");
        ASSERT_NE(AddScript(*receiver, scripting::ManagedClassOf<PluginReceiver>::Get()), nullptr);
        GameObject* child = NewGameObject("child");
        // The parent link is what makes the path "receiver/child" resolve in the path cases.
        ASSERT_TRUE(TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*child)),
                                       static_cast<Transform*>(GameObjectGetTransform(*receiver)),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_NE(AddScript(*child, scripting::ManagedClassOf<PluginReceiver>::Get()), nullptr);
        // Capture starts after the scene is built, so setup output does not reach the
        // expectations; the pointer is set before the hook that uses it.
        g_Console = &console;
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        // The hook goes first, then the pointer, because the list it points to is a member that
        // dies with the fixture.
        SetConsoleHook(nullptr);
        g_Console = nullptr;
        ClearPluginMessageQueue();
        // Swapping with a temporary frees the static list's memory, where clear() may keep its
        // capacity.
        std::vector<std::string>().swap(PluginReceiver::s_Heard);
        ScriptedEngineTest::TearDown();
    }

    std::vector<std::string> console;
};

TEST_F(PluginMessageQueueTest, MessagesWaitForThePassAndArriveInOrder)
{
    // Sending only queues: nothing is heard until the pass runs, which then delivers in sending
    // order and empties the queue.
    SendMessageToNamedObject("receiver", "Hear", "first");
    SendMessageToNamedObject("receiver", "Hear", "second");
    EXPECT_TRUE(PluginReceiver::s_Heard.empty());
    EXPECT_EQ(GetQueuedPluginMessageCount(), 2u);

    ProcessWebSendMessages();
    EXPECT_EQ(PluginReceiver::s_Heard, (std::vector<std::string>{"s:first", "s:second"}));
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
    EXPECT_TRUE(console.empty());
}

TEST_F(PluginMessageQueueTest, NamesPathsAndMissingTargetsAreReportedOnceAndDropped)
{
    struct Case
    {
        const char* object;
        const char* method;
        std::vector<std::string> heard;
        std::vector<std::string> console;
    };
    // A path works with or without the leading slash. A null object or method name behaves like an
    // empty one, hence the two spaces in "object  not found".
    const Case cases[] = {
        {"/receiver/child", "Hear", {"s:m"}, {}},
        {"receiver/child", "Hear", {"s:m"}, {}},
        {"nobody", "Hear", {}, {"SendMessage: object nobody not found!\n"}},
        {"", "Hear", {}, {"SendMessage: object  not found!\n"}},
        {nullptr, "Hear", {}, {"SendMessage: object  not found!\n"}},
        {"receiver",
         "Missing",
         {},
         {"SendMessage: object receiver does not have receiver for function Missing!\n"}},
        {"receiver", nullptr, {}, {"SendMessage: object receiver does not have receiver for function !\n"}},
    };
    for (const Case& c : cases)
    {
        PluginReceiver::s_Heard.clear();
        console.clear();
        SendMessageToNamedObject(c.object, c.method, "m");
        ProcessWebSendMessages();
        // The second pass shows that an undeliverable message was dropped and not kept for a
        // retry: the console must still hold one line.
        ProcessWebSendMessages();
        EXPECT_EQ(PluginReceiver::s_Heard, c.heard) << (c.object ? c.object : "(null)");
        EXPECT_EQ(console, c.console) << (c.object ? c.object : "(null)");
        EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
    }
}

TEST_F(PluginMessageQueueTest, ValuesBecomeManagedArgumentsUpToTenLevels)
{
    using V = PluginMessageValue;
    // The loop wraps the integer 11 in eleven arrays, one more than is converted. Ten come out as
    // brackets, and the eleventh, with the number in it, becomes the null in the innermost place.
    V nested = V::FromInteger(11);
    for (int level = 0; level < 11; ++level)
        nested = V::FromArray({nested});
    struct Case
    {
        V value;
        std::string heard;
    };
    // An explicit length cuts the text, so "abcdef" with 3 gives "abc"; null text arrives as an
    // empty string, not as null; an empty value inside an array becomes a null element.
    const Case cases[] = {
        {V::FromInteger(-7), "i:-7"},
        {V::FromFloat(2.5f), "f:2.500000"},
        {V::FromString("abcdef", 3), "s:abc"},
        {V::FromString(nullptr), "s:"},
        {V::FromArray({V::FromInteger(1), V::FromString("x"), V::FromArray({V::FromFloat(0.5f)}), V{}}),
         "[i:1,s:x,[f:0.500000],null]"},
        // Ten arrays deep the eleventh level arrives as null.
        {nested, "[[[[[[[[[[null]]]]]]]]]]"},
    };
    for (const Case& c : cases)
    {
        PluginReceiver::s_Heard.clear();
        ASSERT_TRUE(QueuePluginMessage("receiver", "Hear", c.value));
        ProcessWebSendMessages();
        EXPECT_EQ(PluginReceiver::s_Heard, std::vector<std::string>{c.heard});
    }
    // No value is a null argument, which a method taking one cannot be called with.
    PluginReceiver::s_Heard.clear();
    LogCapture log;
    // Queuing an empty value succeeds; the call is refused only at delivery, so the evidence is in
    // the log and not in the return value.
    ASSERT_TRUE(QueuePluginMessage("receiver", "Hear", V{}));
    ProcessWebSendMessages();
    EXPECT_TRUE(PluginReceiver::s_Heard.empty());
    EXPECT_TRUE(log.Contains("Calling function Hear with no parameters"));
    const V fromString = V::FromString("t");
    // The number fields of a text value hold -1, not 0.
    EXPECT_EQ(fromString.integer, -1);
    EXPECT_EQ(fromString.floatValue, -1.0f);
}

TEST_F(PluginMessageQueueTest, AMessageAScriptSendsDuringDeliveryArrivesInTheSamePass)
{
    // The pass also takes messages queued while it runs, so the forwarded one needs no second pass
    // and comes after the one that caused it.
    SendMessageToNamedObject("receiver", "Forward", "a");
    ProcessWebSendMessages();
    EXPECT_EQ(PluginReceiver::s_Heard, (std::vector<std::string>{"forward s:a", "s:forwarded"}));
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
}

TEST_F(PluginMessageQueueTest, AReceiverAnsweringItselfIsBoundedPerPass)
{
    SendMessageToNamedObject("receiver", "Answer", "start");
    ProcessWebSendMessages();
    // The message queued beforehand is delivered, then as many sent during delivery as the bound
    // allows. With a bound of 3 that would be 4 answers, and the fourth answer's own message stays
    // queued.
    EXPECT_EQ(PluginReceiver::s_Answers, 1 + static_cast<int>(kMaxPluginMessagesSentDuringDelivery));
    EXPECT_EQ(GetQueuedPluginMessageCount(), 1u);
    ProcessWebSendMessages();
    // The second pass starts from that leftover and gets a fresh allowance, so it adds the same
    // number again: 8 in total for a bound of 3.
    EXPECT_EQ(PluginReceiver::s_Answers, 2 + 2 * static_cast<int>(kMaxPluginMessagesSentDuringDelivery));
    EXPECT_EQ(GetQueuedPluginMessageCount(), 1u);
}

TEST_F(PluginMessageQueueTest, AReceiverWaitingForASendingWorkerDoesNotDeadlock)
{
    SendMessageToNamedObject("receiver", "WaitForWorker", "");
    ProcessWebSendMessages();
    // "worker finished" comes first because the worker's message is merely queued while
    // WaitForWorker runs and is delivered after it returns.
    EXPECT_EQ(PluginReceiver::s_Heard, (std::vector<std::string>{"worker finished", "s:from worker"}));
}

TEST_F(PluginMessageQueueTest, MessagesPastTheBoundsAreDroppedWithOneErrorAPass)
{
    // The text bound is inclusive: exactly this many bytes are accepted and one more is refused,
    // whether in the value, in the object name or inside an array.
    const std::string longest(kMaxPluginMessageTextBytes, 'x');
    const std::string tooLong(kMaxPluginMessageTextBytes + 1, 'x');
    EXPECT_TRUE(QueuePluginMessage("receiver", "Hear", PluginMessageValue::FromString(longest.c_str())));
    EXPECT_FALSE(QueuePluginMessage("receiver", "Hear", PluginMessageValue::FromString(tooLong.c_str())));
    EXPECT_FALSE(QueuePluginMessage(tooLong.c_str(), "Hear", PluginMessageValue::FromInteger(1)));
    EXPECT_FALSE(
        QueuePluginMessage("receiver", "Hear",
                           PluginMessageValue::FromArray({PluginMessageValue::FromString(tooLong.c_str())})));
    // Counting starts at 1 because the longest text already takes one place; the loop fills the
    // queue exactly to its bound.
    for (size_t i = 1; i < kMaxQueuedPluginMessages; ++i)
        ASSERT_TRUE(QueuePluginMessage("nobody", "Hear", PluginMessageValue{}));
    EXPECT_FALSE(QueuePluginMessage("receiver", "Hear", PluginMessageValue::FromInteger(2)));
    EXPECT_EQ(GetQueuedPluginMessageCount(), kMaxQueuedPluginMessages);

    LogCapture log;
    ProcessWebSendMessages();
    // The four are the three oversized messages and the one sent to the full queue. Refusals are
    // counted as they happen and reported together by the pass.
    EXPECT_EQ(log.Count("SendMessage: 4 message(s) dropped"), 1u);
    // The one heard is the longest text; the filler messages name an object that does not exist.
    EXPECT_EQ(PluginReceiver::s_Heard.size(), 1u);
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
    ProcessWebSendMessages();
    // Reporting resets the count, so a pass without new refusals adds no line.
    EXPECT_EQ(log.Count("dropped"), 1u);
}

TEST_F(PluginMessageQueueTest, SendersOnManyThreadsAreAllDelivered)
{
    constexpr int kThreads = 4;
    // Must not exceed 1000, or the numbers of two senders would overlap: a value is sender * 1000
    // + index, so sender 2's message 7 is 2007.
    constexpr int kEach = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back(
            [t]
            {
                for (int i = 0; i < kEach; ++i)
                    QueuePluginMessage("receiver", "Hear", PluginMessageValue::FromInteger(t * 1000 + i));
            });
    // Joining before the pass means that every message is queued when delivery starts, so a single
    // pass can be expected to deliver the full count.
    for (std::thread& sender : senders)
        sender.join();
    ProcessWebSendMessages();
    ASSERT_EQ(PluginReceiver::s_Heard.size(), static_cast<size_t>(kThreads * kEach));
    // Each sender's messages stay in its order.
    std::vector<int> next(kThreads, 0);
    for (const std::string& heard : PluginReceiver::s_Heard)
    {
        // Skips the "i:" prefix. 2007 is then checked as index 7 of sender 2, against that
        // sender's own counter, so senders may interleave freely.
        const int value = std::stoi(heard.substr(2));
        EXPECT_EQ(value % 1000, next[value / 1000]++);
    }
}

TEST_F(PluginMessageQueueTest, ThePassIsThePlayerLoopsSystem)
{
    // A reference into the loop's table, so the registration below becomes visible through it; the
    // earlier callback is saved because the table is shared beyond this test.
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ProcessWebSendMessages);
    const PlayerLoopCallback before = slot;
    RegisterPluginMessagePlayerLoopCallback();
    SendMessageToNamedObject("receiver", "Hear", "by the loop");
    ASSERT_NE(slot, nullptr);
    slot();
    EXPECT_EQ(PluginReceiver::s_Heard, std::vector<std::string>{"s:by the loop"});
    slot = before;
}
} // namespace
} // namespace enginetests
