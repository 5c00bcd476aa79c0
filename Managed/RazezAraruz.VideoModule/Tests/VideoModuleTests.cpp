// The video player's events over its entry points, found by name as the native video module finds
// them: a null player raises NullReferenceException, a player without handlers is left alone, and a
// player's handlers run in the order added with the player and the entry point's value unchanged
// (a frame index above 2^31 included); removing handlers, a handler that removes itself during the
// call, and VideoClipPlayable's equality by pointer and version.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.VideoModule/VideoModule.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace videotests
{
using RazezAraruz::Video::PlayerErrorHandler;
using RazezAraruz::Video::PlayerEventHandler;
using RazezAraruz::Video::PlayerFrameHandler;
using RazezAraruz::Video::PlayerTimeHandler;
using RazezAraruz::Video::VideoPlayer;

// The listener registers under an image of its own, so looking up VideoPlayer in the video
// module's image never meets the test's class.
inline constexpr const char* kAssembly = "VideoTests.dll";

// The log all listeners append to, in call order. It is shared by the whole process, so SetUp
// empties it before each test and a test that loops empties it between rounds.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// The player most recently handed to a recording handler, returned by reference so handlers can
// assign it. OnEventLeaving does not set it.
VideoPlayer*& SeenPlayer()
{
    static VideoPlayer* player = nullptr;
    return player;
}

// The target object of the test's delegates. Its handlers write m_Name, a number, in front of
// their text, so "2 event" after "1 event" shows both who was called and in which order.
struct VideoListener : scripting::Object
{
    SCRIPTING_OBJECT(VideoListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/Tests/VideoListener.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE VideoListener
#include "Managed/RazezAraruz.VideoModule/Tests/VideoListener.members.inc"

void VideoListener::OnEvent(VideoPlayer* source)
{
    SeenPlayer() = source;
    Calls().push_back(std::to_string(m_Name) + " event");
}
// The managed message is converted to UTF-8 before it is logged: listener 7 receiving "Codec
// failed" records "7 error Codec failed".
void VideoListener::OnError(VideoPlayer* source, scripting::String* message)
{
    SeenPlayer() = source;
    std::string text;
    scripting::StringToUtf8(message, text);
    Calls().push_back(std::to_string(m_Name) + " error " + text);
}
// The index is printed with all its 64 bits, so a value cut to 32 bits on the way would show up as
// a different number in the log.
void VideoListener::OnFrame(VideoPlayer* source, std::int64_t frame)
{
    SeenPlayer() = source;
    Calls().push_back(std::to_string(m_Name) + " frame " + std::to_string(frame));
}
// std::to_string prints six decimals, so 2.5 is recorded as "2.500000"; the expected text in the
// table has to match that form.
void VideoListener::OnTime(VideoPlayer* source, double seconds)
{
    SeenPlayer() = source;
    Calls().push_back(std::to_string(m_Name) + " time " + std::to_string(seconds));
}
void VideoListener::OnEventLeaving(VideoPlayer* source)
{
    Calls().push_back(std::to_string(m_Name) + " leaving");
    scripting::Exception* exception = nullptr;
    // The delegate built here is a new object, not the one that was added. Removal still finds the
    // added one because delegates compare by target and method.
    source->remove_started(static_cast<PlayerEventHandler*>(scripting::DelegateNew(
        PlayerEventHandler::ManagedClass(), this,
        scripting::ClassFindMethodOf<&VideoListener::OnEventLeaving>(ManagedClass()), &exception)));
}
} // namespace videotests

SCRIPTING_IMAGE(videotests::kAssembly)
SCRIPTING_CLASS(videotests::VideoListener, "VideoTests", "VideoListener", videotests::kAssembly)
{
    using videotests::VideoListener;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/Tests/VideoListener.members.inc"
}

namespace videotests
{
namespace
{
class RuntimeEnvironment : public ::testing::Environment
{
public:
    // Google Test runs this after static initialisation and before the first test, so the classes
    // registered by static initialisers are already known when the runtime starts.
    void SetUp() override { scripting::RuntimeInitialize(scripting::RuntimeOptions{}); }
};
// The variable exists only to make the registration run during static initialisation. Google Test
// owns the environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

VideoListener* NewListener(std::int32_t name)
{
    auto* listener = static_cast<VideoListener*>(scripting::ObjectNew(VideoListener::ManagedClass()));
    listener->m_Name = name;
    return listener;
}
// Builds a D bound to listener and to the given VideoListener method. Each call makes a new
// delegate, so adding with one call and removing with another exercises removal by equality rather
// than by identity.
template <class D, auto Method>
D* Handler(VideoListener* listener)
{
    scripting::Exception* exception = nullptr;
    scripting::Delegate* handler = scripting::DelegateNew(
        D::ManagedClass(), listener, scripting::ClassFindMethodOf<Method>(VideoListener::ManagedClass()),
        &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(handler, nullptr);
    return static_cast<D*>(handler);
}

// An entry point as the native module calls it: found by name on the class of the module's image,
// the arguments by the runtime's convention. The exception it raised, or null.
scripting::Exception* CallEntryPoint(const char* name, VideoPlayer* player, void* value)
{
    scripting::ClassRecord* klass = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kVideoModuleFileName), "RazezAraruz.Video", "VideoPlayer");
    // The record found by name must be the very one the C++ type uses, otherwise the test would be
    // calling some other class.
    EXPECT_EQ(klass, VideoPlayer::ManagedClass());
    // The parameter count follows from the value: &g_Frame gives 2, null gives 1. An entry point
    // that takes a value can therefore not be called with null through this helper, as the lookup
    // would ask for the one-parameter form.
    const int parameters = value != nullptr ? 2 : 1;
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(klass, name, parameters, scripting::kFindStaticOnly);
    EXPECT_NE(method, nullptr) << name;
    // A reference argument is the object pointer itself, as with the player and the message; a
    // number is passed as the address of its storage, as with &g_Frame. With one parameter the
    // second slot is not counted.
    void* arguments[] = {player, value};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(method, nullptr, arguments, static_cast<std::size_t>(parameters), &exception);
    return exception;
}

// One row per entry point, so that each test can run the same steps over the whole set.
struct EntryPoint
{
    const char* name;
    // Adds listener's handler to the entry point's event (removes it when `add` is false).
    void (*subscribe)(VideoPlayer* player, VideoListener* listener, bool add);
    // The value the call passes (null for none) and the text the handler records for it.
    void* value;
    // Held without the listener's number; the tests put "1 ", "2 " or "7 " in front before
    // comparing.
    const char* recorded;
};

// The accessors are template arguments rather than run-time ones, so every instantiation has the
// same plain function type and fits EntryPoint::subscribe, whatever its handler type.
template <class D, auto Method, auto Add, auto Remove>
void Subscribe(VideoPlayer* player, VideoListener* listener, bool add)
{
    D* handler = Handler<D, Method>(listener);
    if (add)
        (player->*Add)(handler);
    else
        (player->*Remove)(handler);
}

// 2^31 + 5 is 2147483653, just above the largest 32-bit signed value, 2147483647. Narrowed to 32
// bits it would be logged as -2147483643.
std::int64_t g_Frame = (std::int64_t{1} << 31) + 5;
// 2.5 is exact in binary, so comparing its printed form involves no rounding.
double g_Seconds = 2.5;
// Filled by the fixture's SetUp, because a managed string can be created only once the runtime has
// been initialised.
scripting::String* g_Message = nullptr;

const std::vector<EntryPoint>& EntryPoints()
{
    using L = VideoListener;
    using P = VideoPlayer;
    // The row order matters: the invoker test builds its expected log from this table and makes
    // its calls in the same order. The error row holds null as its value, and ValueOf supplies the
    // message instead.
    static const std::vector<EntryPoint> entries = {
        {"InvokePrepareCompletedCallback_Internal",
         &Subscribe<PlayerEventHandler, &L::OnEvent, &P::add_prepareCompleted, &P::remove_prepareCompleted>,
         nullptr, "event"},
        {"InvokeFrameReadyCallback_Internal",
         &Subscribe<PlayerFrameHandler, &L::OnFrame, &P::add_frameReady, &P::remove_frameReady>, &g_Frame,
         "frame 2147483653"},
        {"InvokeLoopPointReachedCallback_Internal",
         &Subscribe<PlayerEventHandler, &L::OnEvent, &P::add_loopPointReached, &P::remove_loopPointReached>,
         nullptr, "event"},
        {"InvokeStartedCallback_Internal",
         &Subscribe<PlayerEventHandler, &L::OnEvent, &P::add_started, &P::remove_started>, nullptr, "event"},
        {"InvokeFrameDroppedCallback_Internal",
         &Subscribe<PlayerEventHandler, &L::OnEvent, &P::add_frameDropped, &P::remove_frameDropped>, nullptr,
         "event"},
        {"InvokeErrorReceivedCallback_Internal",
         &Subscribe<PlayerErrorHandler, &L::OnError, &P::add_errorReceived, &P::remove_errorReceived>,
         nullptr, "error Codec failed"},
        {"InvokeSeekCompletedCallback_Internal",
         &Subscribe<PlayerEventHandler, &L::OnEvent, &P::add_seekCompleted, &P::remove_seekCompleted>,
         nullptr, "event"},
        {"InvokeClockResyncOccurredCallback_Internal",
         &Subscribe<PlayerTimeHandler, &L::OnTime, &P::add_clockResyncOccurred,
                    &P::remove_clockResyncOccurred>,
         &g_Seconds, "time 2.500000"},
    };
    return entries;
}

class VideoPlayerEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records, delegates' array classes and the message string live for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Created by the first test that gets here and reused by the later ones.
        if (g_Message == nullptr)
            g_Message = scripting::StringNew("Codec failed");
        Calls().clear();
        SeenPlayer() = nullptr;
    }
    static VideoPlayer* NewPlayer()
    {
        return static_cast<VideoPlayer*>(scripting::ObjectNew(VideoPlayer::ManagedClass()));
    }
    // Tests take a row's value through here and not from the field, since the message does not yet
    // have a fixed address when the table is written. Every other row returns its stored value.
    static void* ValueOf(const EntryPoint& entry)
    {
        return std::string(entry.name) == "InvokeErrorReceivedCallback_Internal" ? g_Message : entry.value;
    }
};

TEST_F(VideoPlayerEvents, ANullPlayerRaisesAndAPlayerWithoutHandlersIsLeftAlone)
{
    VideoPlayer* player = NewPlayer();
    for (const EntryPoint& entry : EntryPoints())
    {
        scripting::Exception* raised = CallEntryPoint(entry.name, nullptr, ValueOf(entry));
        // Fatal on failure, because the next line reads the class of the raised object.
        ASSERT_NE(raised, nullptr) << entry.name;
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass())
            << entry.name;
        // The same call with a real player that has no handlers must raise nothing, which
        // separates the null player from the empty event.
        EXPECT_EQ(CallEntryPoint(entry.name, player, ValueOf(entry)), nullptr) << entry.name;
    }
    // Checked once after the loop: neither kind of call may have reached a listener.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(VideoPlayerEvents, EachEntryPointRaisesItsOwnEventInTheOrderAddedWithTheValueUnchanged)
{
    // Each round takes a new player and subscribes listeners 1 and 2 to a single event, then fires
    // the seven other entry points before the matching one.
    for (const EntryPoint& entry : EntryPoints())
    {
        VideoPlayer* player = NewPlayer();
        entry.subscribe(player, NewListener(1), true);
        entry.subscribe(player, NewListener(2), true);
        // Every other entry point leaves this player's handlers alone.
        for (const EntryPoint& other : EntryPoints())
        {
            // Comparing addresses tells the rows apart, since both loops walk the same static
            // vector.
            if (&other != &entry)
            {
                EXPECT_EQ(CallEntryPoint(other.name, player, ValueOf(other)), nullptr) << other.name;
            }
        }
        // This has to come before the matching call, while an empty log still proves that no other
        // entry point raised this event.
        EXPECT_TRUE(Calls().empty()) << entry.name;
        EXPECT_EQ(CallEntryPoint(entry.name, player, ValueOf(entry)), nullptr) << entry.name;
        EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("1 ") + entry.recorded,
                                                     std::string("2 ") + entry.recorded}))
            << entry.name;
        EXPECT_EQ(SeenPlayer(), player) << entry.name;
        // Without this the next round's check for an empty log would fail on this round's two
        // entries.
        Calls().clear();
    }
}

TEST_F(VideoPlayerEvents, RemovedHandlersAreNotCalledAndARemovalDuringTheCallWaitsForTheNextOne)
{
    VideoPlayer* player = NewPlayer();
    VideoListener* first = NewListener(1);
    VideoListener* second = NewListener(2);
    // The listener that leaves is added first, so the test also shows that its removal does not
    // make the call in progress skip the second listener.
    player->add_started(Handler<PlayerEventHandler, &VideoListener::OnEventLeaving>(first));
    player->add_started(Handler<PlayerEventHandler, &VideoListener::OnEvent>(second));
    player->add_frameReady(Handler<PlayerFrameHandler, &VideoListener::OnFrame>(second));
    // A second, equal delegate is passed here, and it must cancel the one added on the line above.
    player->remove_frameReady(Handler<PlayerFrameHandler, &VideoListener::OnFrame>(second));
    // The first call logs "1 leaving" and "2 event"; the second finds only listener 2 and logs "2
    // event". The frame call that follows finds no handler and logs nothing.
    VideoPlayer::InvokeStartedCallback_Internal(player);
    VideoPlayer::InvokeStartedCallback_Internal(player);
    VideoPlayer::InvokeFrameReadyCallback_Internal(player, -1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1 leaving", "2 event", "2 event"}));
}

// The engine's side: the invokers of the video table reach the entry points with the values as given,
// and hand back the null player's exception.
TEST_F(VideoPlayerEvents, TheEnginesInvokersReachTheEntryPoints)
{
    // Paired with ClearScriptingClasses at the end. The inner block closes first, so the log
    // capture is gone before the classes are cleared.
    InitializeRuntimeStatics();
    {
        LogCapture capture;
        VideoPlayer* player = NewPlayer();
        VideoListener* listener = NewListener(7);
        // One listener on all eight events: each invoker must then produce exactly one entry, and
        // a call routed to the wrong event would change the text or the count.
        for (const EntryPoint& entry : EntryPoints())
            entry.subscribe(player, listener, true);
        VideoPlayerInvokePrepareCompleted(player);
        VideoPlayerInvokeFrameReady(player, g_Frame);
        VideoPlayerInvokeLoopPointReached(player);
        VideoPlayerInvokeStarted(player);
        VideoPlayerInvokeFrameDropped(player);
        // The engine's side passes a C string here, while the handler receives a managed one; the
        // recorded text shows that the contents survive the conversion.
        VideoPlayerInvokeErrorReceived(player, "Codec failed");
        VideoPlayerInvokeSeekCompleted(player);
        VideoPlayerInvokeClockResyncOccurred(player, g_Seconds);
        std::vector<std::string> expected;
        for (const EntryPoint& entry : EntryPoints())
            expected.push_back(std::string("7 ") + entry.recorded);
        EXPECT_EQ(Calls(), expected);
        // The log is checked as well as the calls, so that a failed lookup is reported by its own
        // message.
        EXPECT_EQ(capture.Count("Unable to find method"), 0u) << "every entry point is there";
        EXPECT_EQ(capture.Count("Unable to find type"), 0u) << "every class of the table is there";

        ScriptingExceptionPtr raised = nullptr;
        // With a null player the exception comes back through the last argument, and its class is
        // compared below.
        VideoPlayerInvokeFrameReady(nullptr, 1, &raised);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    }
    ClearScriptingClasses();
}

TEST(VideoClipPlayable, EqualOnlyWithTheSamePointerAndVersion)
{
    using RazezAraruz::Experimental::Video::VideoClipPlayable;
    using RazezAraruz::Playables::PlayableHandle;
    // The class record described on first use stays for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // Only the two distinct addresses are used; the contents are never read.
    int nodes[2] = {};
    auto playable = [](void* pointer, std::uint32_t version)
    {
        VideoClipPlayable value{};
        value.m_Handle.m_Pointer = pointer;
        value.m_Handle.m_Version = version;
        return value;
    };
    struct Case
    {
        void* pointer;
        std::uint32_t version;
        bool equal;
    };
    // Compared with the base (&nodes[0], 3): the same pair, another version, another pointer, and
    // a null pointer with a matching version. Only the first may be equal.
    const Case cases[] = {
        {&nodes[0], 3, true}, {&nodes[0], 4, false}, {&nodes[1], 3, false}, {nullptr, 3, false}};
    const VideoClipPlayable base = playable(&nodes[0], 3);
    for (const Case& c : cases)
    {
        const VideoClipPlayable other = playable(c.pointer, c.version);
        EXPECT_EQ(base.Equals(other), c.equal) << c.pointer << " " << c.version;
        // Equality must not depend on which side is asked.
        EXPECT_EQ(other.Equals(base), c.equal);
    }
    const PlayableHandle handle = base.GetHandle();
    EXPECT_EQ(handle.m_Pointer, &nodes[0]);
    EXPECT_EQ(handle.m_Version, 3u);
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kVideoModuleFileName),
                                 "RazezAraruz.Experimental.Video", "VideoClipPlayable");
    ASSERT_NE(klass, nullptr);
    // Equals must also be reachable by name with one parameter, as a script call would find it,
    // and not only as a C++ member.
    EXPECT_NE(scripting::ClassFindMethod(klass, "Equals", 1, 0), nullptr);
}
} // namespace
} // namespace videotests
