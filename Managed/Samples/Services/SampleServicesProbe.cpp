// Samples.ServicesProbe: the web request module, a form and the analytics gateway used from a script
// (SampleServicesProbe.h gives what it logs).
#include "Managed/Samples/Services/SampleServicesProbe.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
void Say(const std::string& line)
{
    RazezAraruz::Debug::Log(scripting::StringNew(("ServicesProbe " + line).c_str()));
}

// One finished request as a line: method, address, response code, error, downloaded text.
std::string Describe(RazezAraruz::Networking::DurezWebRequest* request)
{
    // A null error is how a request reports that nothing went wrong; it is printed as "none", so
    // it stays distinct from an empty message.
    scripting::String* error = request->get_error();
    RazezAraruz::Networking::DownloadHandler* download = request->get_downloadHandler();
    const std::string text = download != nullptr ? scripting::StringToUtf8(download->get_text()) : std::string("(no handler)");
    return scripting::StringToUtf8(request->get_method()) + " " + scripting::StringToUtf8(request->get_url()) + ": " +
           std::to_string(request->get_responseCode()) + ", error " + (error == nullptr ? "none" : scripting::StringToUtf8(error)) +
           ", text '" + text + "'";
}
const char* Flag(bool value)
{
    return value ? "True" : "False";
}
} // namespace

// Finds the method by its name and a parameter count of 1 at run time. The names passed in by this
// class are plain strings, so renaming a callback means changing its string too; the compiler does
// not link the two.
scripting::Delegate* ServicesProbe::Answer(const char* method)
{
    return scripting::DelegateNew(scripting::ActionOf<bool>::ManagedClass(), this,
                                  scripting::ClassGetMethodFromName(ManagedClass(), method, 1), nullptr);
}

// First link of the social chain: OnSignedIn, then OnScoreReported, then OnScoresLoaded, each
// started by the one before. The user is read again here, after the answer, and is logged for a
// refusal as well.
void ServicesProbe::OnSignedIn(bool success)
{
    auto* user = static_cast<RazezAraruz::SocialPlatforms::LocalUserRecord*>(RazezAraruz::SocialAccess::get_currentUser());
    Say(std::string("signed in: ") + Flag(success) + ", user '" +
        (user != nullptr ? scripting::StringToUtf8(user->get_userName()) : std::string("(none)")) + "'");
    if (!success)
    {
        // A refusal ends the chain but still counts as finished, so Update goes on to log "done"
        // instead of waiting for the give-up bound.
        m_SocialDone = true;
        return;
    }
    RazezAraruz::SocialAccess::ReportScore(kServicesProbeScore, scripting::StringNew(kServicesProbeBoard),
                                        Answer("OnScoreReported"));
}

void ServicesProbe::OnScoreReported(bool success)
{
    // The score is 2^33 + 7 = 8589934599; cut to 32 bits it would show as 7, so the log reveals a
    // narrowed value.
    Say("score " + std::to_string(kServicesProbeScore) + " to '" + kServicesProbeBoard + "': " + Flag(success));
    if (!success)
    {
        m_SocialDone = true;
        return;
    }
    // Kept in a field because OnScoresLoaded receives only the flag and reads the results from the
    // query. It is set before LoadScores so that the callback finds it however soon it comes.
    m_Query = RazezAraruz::SocialPlatforms::LeaderboardQuery::New();
    m_Query->set_id(scripting::StringNew(kServicesProbeBoard));
    m_Query->LoadScores(Answer("OnScoresLoaded"));
}

void ServicesProbe::OnScoresLoaded(bool success)
{
    std::string line = std::string("leaderboard loaded: ") + Flag(success);
    // OnDestroy clears the query, so an answer that comes after it logs only the success flag.
    // Otherwise the details are printed even when success is false.
    if (m_Query != nullptr)
    {
        line += ", title '" + scripting::StringToUtf8(m_Query->get_title()) + "', scores";
        scripting::Array* scores = m_Query->get_scores();
        const std::size_t count = scores != nullptr ? scripting::ArrayLength(scores) : 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Each element is a reference that may be null; it is printed as "null" so the number
            // of entries in the line still matches the array.
            auto* score = *static_cast<RazezAraruz::SocialPlatforms::ScoreRecord**>(scripting::ArrayElementAddress(scores, i));
            line += " " + (score != nullptr ? std::to_string(score->get_value()) : std::string("null"));
        }
        if (count == 0)
            line += " none";
        RazezAraruz::SocialPlatforms::ScoreRecord* own = m_Query->get_localUserScore();
        line += ", own " + (own != nullptr ? std::to_string(own->get_value()) : std::string("none"));
    }
    Say(line);
    // Last link of the chain, so it is finished whatever the flag says.
    m_SocialDone = true;
}

// Sends everything without waiting for answers. Update polls the two requests, so both must be
// stored in their fields.
void ServicesProbe::Start()
{
    const std::string base = scripting::StringToUtf8(address);
    m_Get = RazezAraruz::Networking::DurezWebRequest::CreateGet(scripting::StringNew((base + "/hello").c_str()));
    m_Get->SendRequest();

    RazezAraruz::WebForm* form = RazezAraruz::WebForm::New();
    // The space here and the ampersand in the next value have to be escaped in a URL-encoded body;
    // a bare "&" would end the score field early.
    form->AddTextField(scripting::StringNew("player"), scripting::StringNew("Ada Lovelace"));
    form->AddTextField(scripting::StringNew("score"), scripting::StringNew("42 & more"));
    m_Post = RazezAraruz::Networking::DurezWebRequest::CreatePost(scripting::StringNew((base + "/form").c_str()), form);
    m_Post->SendRequest();
    Say("sent GET /hello and POST /form");

    // The status is returned by the call itself, so analytics plays no part in Update's test for
    // being done.
    const std::int32_t status = RazezAraruz::Analytics::AnalyticsGateway::SendName(eventName);
    Say("event '" + scripting::StringToUtf8(eventName) + "': status " + std::to_string(status));
}

// Moves forward through flags that are only ever set, never cleared. Several stages can pass in
// one call: if both requests are done, both are logged and the sign-in starts in the same Update.
void ServicesProbe::Update()
{
    // Quit does not stop this method from being called again, and with stayWhenDone the scene
    // simply goes on; the flag keeps the closing lines from being repeated.
    if (m_Quit)
        return;
    ++m_Updates;
    if (!m_GetLogged && m_Get != nullptr && m_Get->get_isDone())
    {
        Say(Describe(m_Get));
        m_GetLogged = true;
    }
    // Waits for m_GetLogged, so a POST that finishes first is held back and the GET line still
    // comes first.
    if (m_GetLogged && !m_PostLogged && m_Post != nullptr && m_Post->get_isDone())
    {
        Say(Describe(m_Post));
        m_PostLogged = true;
    }
    // The sign-in starts once the web answers are logged, so the log's order does not hang on which
    // of the two services answers first.
    if (m_GetLogged && m_PostLogged && !m_SocialStarted)
    {
        // Set before Authenticate is called, so the sign-in is started once only, however late its
        // answer comes.
        m_SocialStarted = true;
        auto* user =
            static_cast<RazezAraruz::SocialPlatforms::LocalUserRecord*>(RazezAraruz::SocialAccess::get_currentUser());
        Say("signing in");
        user->Authenticate(static_cast<scripting::ActionOf<bool>*>(Answer("OnSignedIn")));
    }
    // Zero and negative settings both select the default of 6000.
    const std::int32_t bound = giveUpAfterUpdates > 0 ? giveUpAfterUpdates : kServicesProbeDefaultGiveUp;
    // Tested before the bound, so a probe that finishes in its last allowed Update ends with
    // "done" and not "gave up".
    if (m_GetLogged && m_PostLogged && m_SocialDone)
    {
        Say("done");
        if (!stayWhenDone)
            RazezAraruz::Application::Quit();
        // Set even when the probe stays, so here it means finished rather than quitting; the
        // give-up branch can then no longer be reached.
        m_Quit = true;
        return;
    }
    // Equality is enough because the counter rises by one per call. With the GET logged and the
    // rest pending, the line reads "gave up: POST social not done".
    if (m_Updates == bound)
    {
        Say(std::string("gave up: ") + (m_GetLogged ? "" : "GET ") + (m_PostLogged ? "" : "POST ") +
            (m_SocialDone ? "" : "social ") + "not done");
        RazezAraruz::Application::Quit();
        m_Quit = true;
    }
}

void ServicesProbe::OnDestroy()
{
    // The request is null if Start never ran, for example when the object is destroyed early.
    if (m_Get != nullptr)
        m_Get->Dispose();
    if (m_Post != nullptr)
        m_Post->Dispose();
    m_Get = nullptr;
    m_Post = nullptr;
    // The query is only let go; the two requests are the objects that need an explicit Dispose.
    m_Query = nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE ServicesProbe
#include "Managed/Samples/Services/ServicesProbe.members.inc"
} // namespace Samples

// The member list is included in another mode here: the header declares from it, the include above
// defines, and this one registers, so all three passes share one list.
SCRIPTING_CLASS(Samples::ServicesProbe, Samples::kSamplesNamespace, Samples::kServicesProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Services/ServicesProbe.members.inc"
}
