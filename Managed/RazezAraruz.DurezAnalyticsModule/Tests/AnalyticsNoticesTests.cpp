// The service's notices to scripts: AnalyticsSessionInfo.sessionStateChanged and RemoteSettings'
// Updated, BeforeFetchFromServer and Completed, raised by the calls the service makes by name (each
// handler once per subscription, nothing without one), and reached from the session tracker and the
// connect client's "prefs" store through the bindings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsNotices.h"
#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/TemporaryDirectory.h"

namespace durezanalyticsnoticetests
{
// What the handlers saw, one short line each (fixed storage: the memory labels stay balanced).
char g_Seen[16][64];
// Number of valid lines in g_Seen. Setting it to zero empties the log; the old text stays in the
// array but is no longer read.
std::size_t g_SeenCount = 0;

// Appends one formatted line. Once 16 lines are held, further ones are dropped, and snprintf cuts
// a line at 63 characters plus the terminator. A format may use fewer than four numbers, as
// surplus arguments are ignored.
void See(const char* format, long long a = 0, long long b = 0, long long c = 0, long long d = 0)
{
    if (g_SeenCount < std::size(g_Seen))
        std::snprintf(g_Seen[g_SeenCount++], sizeof g_Seen[0], format, a, b, c, d);
}

// Copies the lines into strings, so the result stays as it was when the log is reset or grows.
std::vector<std::string> Seen()
{
    return std::vector<std::string>(g_Seen, g_Seen + g_SeenCount);
}

// The managed target of the test delegates. Its methods only write to the log, so the tests can
// compare order, count and arguments as plain text.
struct NoticeListener : scripting::Object
{
    SCRIPTING_OBJECT(NoticeListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/NoticeListener.members.inc"
};
void NoticeListener::OnSession(RazezAraruz::Analytics::AnalyticsSessionState state, std::int64_t id,
                               std::int64_t elapsed, bool changed)
{
    // A real session id is not known in advance, so only whether it is non-zero is logged, as 1 or
    // 0. The state appears as its number and the flag as 0 or 1.
    See("session %lld %lld %lld %lld", static_cast<long long>(state), id != 0 ? 1 : 0, elapsed, changed);
}
void NoticeListener::OnUpdated()
{
    See("updated");
}
void NoticeListener::OnBeforeFetch()
{
    See("before fetch");
}
void NoticeListener::OnCompleted(bool fromServer, bool changed, std::int32_t response)
{
    See("completed %lld %lld %lld", fromServer, changed, response);
}
#define SCRIPTING_MEMBERS_DEFINE NoticeListener
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/NoticeListener.members.inc"
} // namespace durezanalyticsnoticetests

SCRIPTING_IMAGE("DurezAnalyticsNoticeTests.dll")
SCRIPTING_CLASS(durezanalyticsnoticetests::NoticeListener, "DurezAnalyticsNoticeTests", "NoticeListener",
                "DurezAnalyticsNoticeTests.dll")
{
    using durezanalyticsnoticetests::NoticeListener;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/NoticeListener.members.inc"
}

namespace durezanalyticsnoticetests
{
namespace
{
using RazezAraruz::RemoteSettings;
using RazezAraruz::RemoteSettingsCompletedHandler;
using RazezAraruz::RemoteSettingsUpdatedHandler;
using RazezAraruz::Analytics::AnalyticsSessionInfo;
using RazezAraruz::Analytics::AnalyticsSessionState;
using RazezAraruz::Analytics::SessionStateChanged;

// Binds a listener method to a delegate of the event's own class. The cast is sound because the
// object is created from Handler::ManagedClass().
template <auto Method, class Handler>
Handler* HandlerOf(scripting::Object* listener)
{
    return static_cast<Handler*>(scripting::DelegateNewOf<Method>(Handler::ManagedClass(), listener));
}

// Keeps the delegates together so that Unsubscribe can pass the very objects that Subscribe added.
struct Handlers
{
    SessionStateChanged* session;
    RemoteSettingsUpdatedHandler* updated;
    RemoteSettingsUpdatedHandler* beforeFetch;
    RemoteSettingsCompletedHandler* completed;
};

// All four delegates share one listener; the log tells them apart by the text each method writes.
Handlers NewHandlers()
{
    scripting::Object* listener = scripting::ObjectNew(NoticeListener::ManagedClass());
    return {HandlerOf<&NoticeListener::OnSession, SessionStateChanged>(listener),
            HandlerOf<&NoticeListener::OnUpdated, RemoteSettingsUpdatedHandler>(listener),
            HandlerOf<&NoticeListener::OnBeforeFetch, RemoteSettingsUpdatedHandler>(listener),
            HandlerOf<&NoticeListener::OnCompleted, RemoteSettingsCompletedHandler>(listener)};
}

void Subscribe(const Handlers& handlers)
{
    AnalyticsSessionInfo::AddSessionStateChanged(handlers.session);
    RemoteSettings::AddUpdated(handlers.updated);
    RemoteSettings::AddBeforeFetchFromServer(handlers.beforeFetch);
    RemoteSettings::AddCompleted(handlers.completed);
}

void Unsubscribe(const Handlers& handlers)
{
    AnalyticsSessionInfo::RemoveSessionStateChanged(handlers.session);
    RemoteSettings::RemoveUpdated(handlers.updated);
    RemoteSettings::RemoveBeforeFetchFromServer(handlers.beforeFetch);
    RemoteSettings::RemoveCompleted(handlers.completed);
}

// Raises the four events directly, without a service, in a fixed order. With one subscription each
// this logs "session 2 0 1500 0" first: Paused is 2 and the id 0 stays 0.
void CallAll()
{
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::Paused, 0, 1500, false);
    RemoteSettings::RemoteSettingsUpdated(true);
    RemoteSettings::RemoteSettingsBeforeFetchFromServer();
    RemoteSettings::RemoteSettingsUpdateCompleted(true, false, 304);
}

// Runs subscribing, raising and unsubscribing once, then empties the log so that these lines do
// not count in a test.
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    []
    {
        const Handlers handlers = NewHandlers();
        Subscribe(handlers);
        CallAll();
        Unsubscribe(handlers);
        g_SeenCount = 0;
    });

class AnalyticsNoticesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        enginetests::EngineTest::SetUp();
        g_SeenCount = 0;
        ClearEvents();
    }
    // The second test never unsubscribes its handlers, so this clearing is what keeps them from
    // outliving it.
    void TearDown() override
    {
        ClearEvents();
        enginetests::EngineTest::TearDown();
    }
    // The events live in statics that last beyond a test. They are set to null directly, which
    // drops every subscription whatever its number.
    static void ClearEvents()
    {
        AnalyticsSessionInfo::Statics()->sessionStateChanged = nullptr;
        RemoteSettings::Statics()->Updated = nullptr;
        RemoteSettings::Statics()->BeforeFetchFromServer = nullptr;
        RemoteSettings::Statics()->Completed = nullptr;
    }
};

// Takes the number of subscriptions from none to one, two, one and back to none, comparing the log
// at each step.
TEST_F(AnalyticsNoticesTest, EachCallRaisesItsEventOncePerSubscription)
{
    CallAll();
    EXPECT_TRUE(Seen().empty()) << "no handler: nothing";
    const Handlers handlers = NewHandlers();
    Subscribe(handlers);
    CallAll();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"session 2 0 1500 0", "updated", "before fetch",
                                                "completed 1 0 304"}));
    g_SeenCount = 0;
    Subscribe(handlers); // twice: each handler twice
    // Adding null must change nothing: the lines expected below come only from the two real
    // subscriptions.
    AnalyticsSessionInfo::AddSessionStateChanged(nullptr);
    RemoteSettings::AddUpdated(nullptr);
    RemoteSettings::RemoteSettingsUpdated(false);
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::Resumed, 9, 0, true);
    // Both handlers of one event run before the next event is raised, so equal lines stand in
    // pairs. The id 9 is logged as 1.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"updated", "updated", "session 3 1 0 1", "session 3 1 0 1"}));
    g_SeenCount = 0;
    // Removing a delegate that was added twice takes away one occurrence, so each event fires once
    // more below, four lines in all.
    Unsubscribe(handlers);
    CallAll();
    EXPECT_EQ(Seen().size(), 4u) << "one subscription left";
    g_SeenCount = 0;
    Unsubscribe(handlers);
    RemoteSettings::RemoveUpdated(nullptr);
    CallAll();
    EXPECT_TRUE(Seen().empty());
}

// Reaches the same events from the native side: a session change through the connect service, and
// a configuration with a "prefs" section through the client's callback hub.
TEST_F(AnalyticsNoticesTest, TheServiceTellsTheEventsOfTheSessionAndOfItsPrefsStore)
{
    TemporaryDirectory folders;
    ASSERT_FALSE(folders.Path().empty());
    // Points the user folders at the temporary directory before the service and client are
    // created, so what they keep there does not touch the real ones.
    folders.UseAsUserFolders();
    JobSystemCreate();
    DurezConnectService* service = CreateConnectService();
    ASSERT_NE(service, nullptr);
    RazezAraruz::Analytics::DurezAnalytics* client = RazezAraruz::Analytics::CreateConnectClient();
    ASSERT_NE(client, nullptr);
    Subscribe(NewHandlers());

    service->SetSessionState(kSessionStarted);
    // Fatal, because the next check reads the first line and there must be one.
    ASSERT_EQ(g_SeenCount, 1u);
    // State 1 is started, then a non-zero id, no elapsed time and the changed flag set.
    EXPECT_EQ(Seen()[0].rfind("session 1 1 0 1", 0), 0u) << Seen()[0];
    g_SeenCount = 0;

    RazezAraruz::Analytics::ConfigCallbackHub* hub = client->GetHub();
    ASSERT_NE(hub, nullptr);
    hub->TellBeforeFetch();
    hub->DispatchConfigText(R"({"prefs": {"coins": 3}})", true, true, 200);
    // Runs the callbacks waiting for the main thread, so notices delivered that way are in the log
    // before it is read.
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    const std::vector<std::string> seen = Seen();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "before fetch");
    EXPECT_EQ(seen[1], "updated");
    // Searched for anywhere in the log, since only the places of the first two notices are fixed.
    // The numbers match the two true flags and the 200 given to the hub.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "completed 1 1 200"), seen.end()) << seen.size();

    service->SetSessionState(kSessionStopped);
    // The client goes first, then callbacks still queued are run while the service and the job
    // system exist; those two are taken down last, in reverse order of creation.
    RazezAraruz::Analytics::DestroyConnectClient();
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    DestroyConnectService();
    JobSystemStop();
    JobSystemDestroy();
}
} // namespace
} // namespace durezanalyticsnoticetests
