/*
 * Turns leaderboard requests into kit calls and carries their answers back to managed code. Plain
 * score loads and managed leaderboards share one loader, which tells them apart by whether a
 * LeaderboardState is passed. A managed leaderboard owns a small native record, while its state is
 * shared with the pending kit handlers, so disposal can come before an answer and the late results
 * are dropped. Score data is handed over immediately on the kit's thread, whereas the success
 * flags go through the main-thread queue. The leaderboards screen and the values it was last
 * opened with sit behind a separate mutex.
 */
#include "Modules/GameCenter/GameCenterLeaderboards.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GameKit/GameKit.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Runtime.h"

// The state a managed leaderboard and its pending load share.
struct LeaderboardState
{
    // Guards the kit leaderboard, the disposed flag and the read of the weak handle. It is
    // released before managed code is called.
    std::mutex mutex;
    std::shared_ptr<gk::Leaderboard> leaderboard; // null until the kit made it
    // Weak so that a slow or unanswered load does not keep the managed leaderboard alive; its
    // target may therefore be null when the answer comes.
    ScriptingGCHandle managed;                    // weak
    bool disposed = false;
    // The last holder may be a kit thread.
    ~LeaderboardState()
    {
        // Even a weak handle has to be given back, and that needs a thread attached to the
        // runtime.
        ScriptingThreadAttachScope attach(ScriptingGetDomain());
        ReleaseGCHandle(managed);
    }
};

// The managed side holds the raw pointer to this record and ends it with GcLeaderboard_Dispose.
// Kit handlers capture the state inside and never this record, since it may be deleted while they
// wait.
struct NativeGcLeaderboard
{
    std::shared_ptr<LeaderboardState> state;
};

namespace
{
constexpr int32_t kLeaderboardsViewState = 0;
constexpr int32_t kAllTime = 2;

// Guards the view and the three last-screen values below, which are written together so that a
// reader gets a matching set.
std::mutex g_ScreenMutex;
std::unique_ptr<gk::GameCenterViewController> g_LeaderboardView;
std::string g_LastScreenIdentifier;
int32_t g_LastScreenTimeScope = kAllTime;
bool g_LastScreenIdentifierSet = false;

std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// The identifier of the player a score belongs to.
const std::string& ScorePlayerID(const gk::Score& score)
{
    return score.playerID;
}

void SetLeaderboardIdentifier(gk::Leaderboard& leaderboard, const std::string& identifier)
{
    leaderboard.identifier = identifier;
}

// Creates managed strings, so the calling thread must be attached to the runtime. The target is
// either an array element or a record on the stack.
void FillScoreData(const gk::Score& score, GcScoreData& out)
{
    out.m_LeaderboardID = NewManagedString(score.leaderboardIdentifier.c_str());
    out.m_Value = score.value;
    out.m_Date = static_cast<int32_t>(score.date);
    out.m_FormattedValue = NewManagedString(score.formattedValue.c_str());
    out.m_PlayerID = NewManagedString(ScorePlayerID(score).c_str());
    out.m_Rank = score.rank;
}

// Missing scores give an empty array, not null, so the managed side can read its length after a
// failed load. Null is the answer when the element class is not found, and the loop's second
// condition then skips the filling.
ScriptingArrayPtr ScoreArray(const std::vector<gk::Score>* scores)
{
    ScriptingClassPtr element = ScriptingFindClass(kGameCenterAssembly, kGameCenterNamespace, "GcScoreData");
    const size_t count = scores != nullptr ? scores->size() : 0;
    ScriptingArrayPtr array =
        element != nullptr ? NewManagedArray(element, sizeof(GcScoreData), count) : nullptr;
    for (size_t i = 0; i < count && array != nullptr; ++i)
    {
        const gk::Score& score = (*scores)[i];
        NSLog("Nr %d: %s - %s - %lld\n", static_cast<int>(i), ScorePlayerID(score).c_str(),
              score.formattedValue.c_str(), static_cast<long long>(score.date));
        FillScoreData(score,
                      *static_cast<GcScoreData*>(ManagedArrayElementAddress(array, i, sizeof(GcScoreData))));
    }
    return array;
}

// An instance method of the managed leaderboard, now.
void CallLeaderboardMethod(ScriptingObjectPtr managed, const char* name, const ScriptingArguments& arguments,
                           int requiredParameters)
{
    ScriptingMethodPtr method = ScriptingFindMethodInClass(ScriptingObjectGetClass(managed), name);
    // A negative requiredParameters accepts any parameter count. With 1, as for SetScores, a
    // method of that name with another count is treated like a missing one and is logged instead
    // of invoked.
    if (method == nullptr ||
        (requiredParameters >= 0 && ScriptingMethodGetParamCount(method) != requiredParameters))
    {
        ErrorStringMsg("Failed to call function because it was null");
        return;
    }
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, managed, method);
    invocation.arguments = arguments;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void ApplyLeaderboardInfo(const gk::Leaderboard& leaderboard, ScriptingObjectPtr managed)
{
    gk::Score local;
    GcScoreData record;
    // Without a score for the local player SetLocalScore is not called, so the managed object
    // keeps the value it had.
    if (leaderboard.LocalPlayerScore(local))
    {
        FillScoreData(local, record);
        ScriptingArguments arguments;
        ScriptingArgumentsAddStruct(arguments, &record);
        CallLeaderboardMethod(managed, "SetLocalScore", arguments, -1);
    }
    const uint32_t maxRange = static_cast<uint32_t>(leaderboard.MaxRange());
    ScriptingArguments rangeArguments;
    // Boxed explicitly as an unsigned 32-bit value, unlike the signed integers that
    // ScriptingArgumentsAddInt passes. The box is made from the address of maxRange, which must be
    // a live variable.
    ScriptingArgumentsAddManagedObject(rangeArguments,
                                       scripting::ValueBox(scripting::UInt32Class(), &maxRange));
    CallLeaderboardMethod(managed, "SetMaxRange", rangeArguments, -1);
    ScriptingArguments titleArguments;
    ScriptingArgumentsAddString(titleArguments, leaderboard.Title().c_str());
    CallLeaderboardMethod(managed, "SetTitle", titleArguments, -1);
}

// A plain top-score load (no managed leaderboard) or the load of a managed leaderboard's state.
void LoadLeaderboardScores(const std::shared_ptr<gk::Leaderboard>& leaderboard,
                           const std::shared_ptr<LeaderboardState>& state, GameCenterCallbackRef callback)
{
    // The handler's captures keep the kit leaderboard, the state and the callback alive until the
    // answer, even if every other owner has let go.
    gk::Leaderboard::LoadScores(
        leaderboard,
        [leaderboard, state, callback](const std::vector<gk::Score>* scores, const gk::Error* error)
        {
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            // A null state marks the plain load started by GameCenterLoadScores, which has no
            // managed leaderboard to fill.
            if (state == nullptr)
            {
                if (error != nullptr)
                    NSLog("Failed to load scores %s\n", error->localizedDescription.c_str());
                ScriptingArrayPtr array = ScoreArray(error == nullptr ? scores : nullptr);
                // Called directly on this thread because the array is a managed reference, and a
                // queued call has no place for one.
                CallGameCenterMethod("ScoreLoaderCallbackWrapper", callback->Object(), array);
                return;
            }
            ScriptingObjectPtr managed = nullptr;
            {
                // The disposed flag and the weak target are read under one lock, then the lock is
                // dropped before managed methods run. A managed method that disposes its
                // leaderboard takes the same mutex, so calling it with the lock held would
                // deadlock.
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->disposed)
                    return; // the owner went before its results: they are dropped
                managed = GetGCHandleTarget(state->managed);
            }
            if (error != nullptr)
            {
                NSLog("Failed to load scores %s\n", error->localizedDescription.c_str());
                QueueGameCenterMethod("LeaderboardCallbackWrapper", callback, 0);
                return;
            }
            // The target is null once the managed leaderboard was collected without being
            // disposed. The scores then have nowhere to go, but the callback is still told of
            // success below.
            if (managed != nullptr)
            {
                ScriptingArguments arguments;
                ScriptingArgumentsAddArray(arguments, ScoreArray(scores));
                CallLeaderboardMethod(managed, "SetScores", arguments, 1);
                ApplyLeaderboardInfo(*leaderboard, managed);
            }
            // Queued after the setters have run, so when the main thread delivers the callback the
            // scores, range and title are already in place.
            QueueGameCenterMethod("LeaderboardCallbackWrapper", callback, 1);
        });
}

void ShowLeaderboardScreen(const std::string* identifier, int32_t timeScope)
{
    // Without the kit's view class the call returns before anything changes: the last-screen
    // values stay as they were and the player keeps its focus.
    if (GKGameCenterViewControllerClass() == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    g_LeaderboardView = std::make_unique<gk::GameCenterViewController>(
        []
        {
            // gameCenterViewControllerDidFinish: the screen is dismissed (outside the lock: the
            // dismissal is the application layer's code), then it goes and the focus comes back.
            void* shown = nullptr;
            {
                std::lock_guard<std::mutex> inner(g_ScreenMutex);
                shown = g_LeaderboardView.get();
            }
            DismissGameCenterView(shown);
            {
                std::lock_guard<std::mutex> inner(g_ScreenMutex);
                g_LeaderboardView.reset();
            }
            SetPlayerFocus(true);
        });
    g_LeaderboardView->viewState = kLeaderboardsViewState;
    // Recorded for GetLastLeaderboardScreen. A null identifier leaves false, an empty text and
    // scope 2; identifier "weekly" with scope 1 leaves true, "weekly" and 1.
    g_LastScreenIdentifierSet = identifier != nullptr;
    g_LastScreenIdentifier = identifier != nullptr ? *identifier : std::string();
    g_LastScreenTimeScope = identifier != nullptr ? timeScope : kAllTime;
    if (identifier != nullptr)
    {
        // Set before the view is presented, so that the screen opens on this leaderboard. A
        // general screen leaves both fields at the view's defaults.
        g_LeaderboardView->leaderboardIdentifier = *identifier;
        g_LeaderboardView->leaderboardTimeScope = timeScope;
    }
    PresentGameCenterView(g_LeaderboardView.get());
    SetPlayerFocus(false);
    g_LeaderboardView->Present();
}
// Creates the leaderboard of the given players: looks the identifiers up and hands `created` the
// identifiers of the players found (none when the lookup fails, which is logged).
void PerformCreateLeaderboard(const std::vector<std::string>& playerIDs,
                              std::function<void(std::vector<std::string>)> created)
{
    gk::LoadPlayersForIdentifiers(playerIDs,
                                  [created](const std::vector<gk::Player>* players, const gk::Error* error)
                                  {
                                      std::vector<std::string> found;
                                      if (error != nullptr || players == nullptr)
                                          NSLog("Failed to init leaderboard with player ids %s\n",
                                                error != nullptr ? error->localizedDescription.c_str() : "");
                                      else
                                          for (const gk::Player& player : *players)
                                              found.push_back(player.playerID);
                                      // Reached after a failed lookup as well, so the leaderboard
                                      // is still made and loaded. If three identifiers are asked
                                      // for and two are known, two are handed on.
                                      created(std::move(found));
                                  });
}
} // namespace

void GameCenterReportScore(int64_t score, const char* identifier, ScriptingObjectPtr callback)
{
    // Taken before the class test, so without the kit the holder is dropped on return and its
    // handle released; the managed callback is then not called.
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    if (GKScoreClass() == nullptr)
        return;
    gk::Score report;
    report.leaderboardIdentifier = TextOrEmpty(identifier);
    report.value = score;
    // The handler shares the holder, which lives until the queued call has run. No error is
    // reported as 1, an error as 0.
    gk::ReportScores({report}, [held](const gk::Error* error)
                     { QueueGameCenterMethod("ScoreCallbackWrapper", held, error == nullptr ? 1 : 0); });
}

void GameCenterLoadScores(const char* identifier, ScriptingObjectPtr callback)
{
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    if (GKLeaderboardClass() == nullptr)
        return;
    auto leaderboard = std::make_shared<gk::Leaderboard>();
    SetLeaderboardIdentifier(*leaderboard, TextOrEmpty(identifier));
    leaderboard->timeScope = kAllTime;
    // Location 1 with length 1 asks for a single score, the first of the ranking.
    leaderboard->rangeLocation = 1;
    leaderboard->rangeLength = 1;
    // The null state sends the answer down the plain path, to ScoreLoaderCallbackWrapper.
    LoadLeaderboardScores(leaderboard, nullptr, held);
}

void GameCenterShowLeaderboardUI()
{
    ShowLeaderboardScreen(nullptr, kAllTime);
}

void GameCenterShowSpecificLeaderboardUI(const char* identifier, int32_t timeScope)
{
    const std::string text = TextOrEmpty(identifier);
    // Passing the address makes the identifier count as set even when it was null: the screen then
    // gets an empty identifier and the given scope, unlike GameCenterShowLeaderboardUI, which
    // passes no identifier at all.
    ShowLeaderboardScreen(&text, timeScope);
}

// Returns a record in every case, with or without the kit, and the caller must end it with
// GcLeaderboard_Dispose. The load is started here, but its outcome arrives later through the
// callback.
NativeGcLeaderboard* NativeLeaderboardCreate(ScriptingObjectPtr managedLeaderboard, const char* identifier,
                                             int32_t from, int32_t count, ScriptingArrayPtr playerIDs,
                                             int32_t playerScope, int32_t timeScope,
                                             ScriptingObjectPtr callback)
{
    auto* native = new NativeGcLeaderboard;
    native->state = std::make_shared<LeaderboardState>();
    AcquireWeakGCHandle(native->state->managed, managedLeaderboard);
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    // Without the kit the record stays without a kit leaderboard: GcLeaderboard_Loading answers
    // false for it and the callback is released without being called.
    if (GKLeaderboardClass() == nullptr)
        return native;
    const std::string id = TextOrEmpty(identifier);
    std::shared_ptr<LeaderboardState> state = native->state;
    // Captures the shared state and copies of the settings, because the player lookup may answer
    // after this function has returned and after the record was disposed.
    auto created = [state, id, from, count, playerScope, timeScope, held](std::vector<std::string> players)
    {
        auto leaderboard = std::make_shared<gk::Leaderboard>();
        SetLeaderboardIdentifier(*leaderboard, id);
        leaderboard->timeScope = timeScope;
        leaderboard->playerScope = playerScope;
        leaderboard->rangeLocation = from;
        leaderboard->rangeLength = count;
        leaderboard->players = std::move(players);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Disposal during the player lookup ends here, before any score load is started.
            if (state->disposed)
                return;
            // Published before the load starts, so GcLeaderboard_Loading can ask the kit about it
            // from then on.
            state->leaderboard = leaderboard;
        }
        LoadLeaderboardScores(leaderboard, state, held);
    };
    // A null array means no player list, so no lookup is needed and the load starts before this
    // function returns. An empty array is not null and does go through the lookup.
    if (playerIDs == nullptr)
    {
        created({});
        return native;
    }
    std::vector<std::string> ids;
    for (const core::string& text : StringArrayToNSArray(playerIDs))
        ids.emplace_back(text.c_str(), text.size());
    PerformCreateLeaderboard(ids, std::move(created));
    return native;
}

bool GcLeaderboard_Loading(NativeGcLeaderboard* leaderboard)
{
    if (leaderboard == nullptr)
        return false;
    std::shared_ptr<gk::Leaderboard> kit;
    {
        std::lock_guard<std::mutex> lock(leaderboard->state->mutex);
        // Only the pointer is copied under the lock. The copy keeps the kit object alive while it
        // is asked, even if another thread clears the state's own pointer.
        kit = leaderboard->state->leaderboard;
    }
    // Also false while the player lookup is still running, since the kit leaderboard does not
    // exist until it has answered.
    return kit != nullptr && kit->IsLoading();
}

void GcLeaderboard_Dispose(NativeGcLeaderboard* leaderboard)
{
    if (leaderboard == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(leaderboard->state->mutex);
        // The flag is what stops handlers that are still pending; the kit request itself is not
        // cancelled. A handler that has already read the flag as false goes on to deliver its
        // results.
        leaderboard->state->disposed = true;
        leaderboard->state->leaderboard.reset();
    }
    // Frees the record and its share of the state. Pending handlers hold their own shares, so the
    // state, its mutex and its weak handle last until the final one ends.
    delete leaderboard;
}

void GetLastLeaderboardScreen(const char*& identifier, int32_t& timeScope, bool& identifierSet)
{
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    // Points into the stored string and is not a copy, so it is valid only until the next screen
    // is shown; callers that need it longer must copy it.
    identifier = g_LastScreenIdentifier.c_str();
    timeScope = g_LastScreenTimeScope;
    identifierSet = g_LastScreenIdentifierSet;
}
