#pragma once
// DurezConnectService: the player-session tracker. It counts the session's playing time, starts a
// new session id on a scene start, on the first resume and after a pause of more than 30 minutes
// (exactly 30 minutes keeps the session), keeps the id in the player preference
// "durez.player_sessionid" (unsigned decimal text) and tells its listeners of every state change
// with (state, session id, elapsed ms, new session).
//
// States: 0 stopped, 1 started, 2 paused, 3 resumed. A change to the current state does nothing,
// and from the stopped state only a start counts. Pausing or stopping adds the time since the last
// start or resume to the elapsed time; a new session sets it to 0. A session id is 64 bits of the
// hash of a fresh GUID with bit 63 clear.
//
// A wipe of the preferences is bracketed by OnPreferencesWipe(false) before (both ids are read into
// a process-wide cache) and OnPreferencesWipe(true) after (the non-empty user id and the non-zero
// session id are written back), so both ids survive it.
//
// The clock is the engine's monotonic milliseconds unless the maker gives one.
//
// Threads: main thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

inline constexpr const char* kPlayerSessionIdPreference = "durez.player_sessionid";
inline constexpr const char* kCloudUserIdPreference = "durez.cloud_userid";
inline constexpr uint64_t kSessionResumeTimeoutMs = 1800000;

enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// The engine's seconds since its first clock reading, in whole milliseconds.
uint64_t ConnectMonotonicMs();

class DurezConnectService
{
public:
    using Clock = std::function<uint64_t()>;
    using Listener =
        std::function<void(int32_t state, uint64_t sessionId, uint64_t elapsedMs, bool newSession)>;

    explicit DurezConnectService(Clock clock = Clock());
    virtual ~DurezConnectService() = default;
    DurezConnectService(const DurezConnectService&) = delete;
    DurezConnectService& operator=(const DurezConnectService&) = delete;

    void SetSessionState(int32_t state);
    // In a started or resumed session, the elapsed time plus the time since it resumed.
    uint64_t GetSessionElapsedMs() const;
    int32_t GetSessionState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }

    // The pause list: paused pauses, unpaused resumes.
    void OnPlayerPause(bool paused) { SetSessionState(paused ? kSessionPaused : kSessionResumed); }
    // A scene load of mode 2 or 4 starts a session; other modes are ignored.
    void OnSceneLoaded(int32_t loadMode);
    void OnPlayerQuit() { SetSessionState(kSessionStopped); }
    void OnPreferencesWipe(bool after);

    // Replaces the clock (a null one is the engine's again); for tools and tests.
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    // A handle for RemoveListener; a removed listener is not told again.
    uint32_t AddListener(Listener listener);
    void RemoveListener(uint32_t id);

private:
    uint64_t Now() const;
    void StartNewSession();
    // Every listener, in the order added, with the state, session id, elapsed time and newSession.
    void NotifySessionStateChanged(bool newSession);

    Clock m_Clock;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedMs = 0;
    uint64_t m_ResumedAtMs = 0;
    uint64_t m_PausedAtMs = 0;
    std::vector<std::pair<uint32_t, Listener>> m_Listeners;
    uint32_t m_NextListenerId = 0;
};

// The process-wide tracker: made on first call (engine start), destroyed at engine shutdown.
DurezConnectService* CreateConnectService();
void DestroyConnectService();
// The tracker, or null outside CreateConnectService and DestroyConnectService.
DurezConnectService* GetConnectService();
