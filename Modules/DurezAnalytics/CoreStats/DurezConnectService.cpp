/*
 * Turns start, pause, resume and stop requests into a running session time. Each request ends in
 * SetSessionState, which filters it, updates the timestamps, replaces the session id where needed
 * and tells the listeners last. This state lives in the tracker's fields; only the two ids kept
 * across a preferences wipe and the pointer to the tracker itself are process globals.
 */
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"

#include <cmath>
#include <string>

#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash64Bytes.h"

namespace
{
// What a wipe keeps, across every tracker of the process.
core::string g_WipedUserId;
uint64_t g_WipedSessionId = 0;

// Accepts digits only: "407" builds up as 4, 40, 407, while "12a" gives 0 as a whole, not 12.
// Empty text also gives 0, which the wipe code takes as no session id.
uint64_t ParseUnsigned(const core::string& text)
{
    uint64_t value = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text.c_str()[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}
} // namespace

uint64_t ConnectMonotonicMs()
{
    const double ms = GetSecondsSinceFirstCall() * 1000.0;
    // Converting a NaN, infinite or negative double to an unsigned integer is undefined in C++, so
    // those become 0 first. The fraction is cut: 1.2345 seconds gives 1234.
    return std::isfinite(ms) && ms > 0.0 ? uint64_t(ms) : 0;
}

DurezConnectService::DurezConnectService(Clock clock) : m_Clock(std::move(clock)) {}

uint64_t DurezConnectService::Now() const
{
    return m_Clock ? m_Clock() : ConnectMonotonicMs();
}

void DurezConnectService::StartNewSession()
{
    m_ElapsedMs = 0;
    GUID guid;
    GenerateGUID(guid);
    // With bit 63 clear the id also fits a signed 64-bit integer without turning negative.
    m_SessionId = Hash64Bytes(&guid, sizeof guid) & ~(uint64_t(1) << 63);
    PlayerPrefsSetString(core::string(kPlayerSessionIdPreference),
                         core::string(std::to_string(m_SessionId).c_str()));
}

void DurezConnectService::SetSessionState(int32_t state)
{
    if (state < kSessionStopped || state > kSessionResumed || state == m_State ||
        (m_State == kSessionStopped && state != kSessionStarted))
        return;
    // One reading serves the whole change, so the time added and the new timestamp agree.
    const uint64_t now = Now();
    m_State = state;
    bool newSession = false;
    if (state == kSessionStopped || state == kSessionPaused)
    {
        // Started at 1000 and paused at 5000 adds 4000; resumed at 6000 and paused at 9000 adds
        // 3000 more, 7000 in all.
        if (m_ResumedAtMs != 0)
            m_ElapsedMs += now - m_ResumedAtMs;
        m_PausedAtMs = now;
    }
    else
    {
        m_ResumedAtMs = now;
        // After a pause at 10000, a resume at 1810000 keeps the session and one at 1810001
        // replaces it.
        newSession =
            state == kSessionStarted || m_SessionId == 0 || now - m_PausedAtMs > kSessionResumeTimeoutMs;
        if (newSession)
            StartNewSession();
    }
    NotifySessionStateChanged(newSession);
}

void DurezConnectService::NotifySessionStateChanged(bool newSession)
{
    // A listener may add or remove one; the list is walked by index and each function copied.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
    {
        // Adding a listener can reallocate the vector, which would destroy a function while it
        // runs; the copy stays valid.
        Listener listener = m_Listeners[i].second;
        if (listener)
            listener(m_State, m_SessionId, m_ElapsedMs, newSession);
    }
}

uint32_t DurezConnectService::AddListener(Listener listener)
{
    m_Listeners.emplace_back(++m_NextListenerId, std::move(listener));
    return m_NextListenerId;
}

void DurezConnectService::RemoveListener(uint32_t id)
{
    // The entry is emptied, not erased, so the indexes of a notification in progress do not shift
    // and no listener is skipped.
    for (auto& entry : m_Listeners)
        if (entry.first == id)
            entry.second = nullptr;
}

namespace
{
DurezConnectService* g_ConnectService = nullptr;
}

DurezConnectService* CreateConnectService()
{
    if (g_ConnectService == nullptr)
        g_ConnectService = new DurezConnectService();
    return g_ConnectService;
}

void DestroyConnectService()
{
    delete g_ConnectService;
    g_ConnectService = nullptr;
}

DurezConnectService* GetConnectService()
{
    return g_ConnectService;
}

uint64_t DurezConnectService::GetSessionElapsedMs() const
{
    if ((m_State == kSessionStarted || m_State == kSessionResumed) && m_ResumedAtMs != 0)
        return m_ElapsedMs + (Now() - m_ResumedAtMs);
    return m_ElapsedMs;
}

void DurezConnectService::OnSceneLoaded(int32_t loadMode)
{
    // A repeated load in the started state changes nothing, but one in the paused or resumed state
    // starts a new session.
    if (loadMode == 2 || loadMode == 4)
        SetSessionState(kSessionStarted);
}

void DurezConnectService::OnPreferencesWipe(bool after)
{
    if (!after)
    {
        g_WipedUserId = PlayerPrefsGetString(core::string(kCloudUserIdPreference), core::string());
        g_WipedSessionId = ParseUnsigned(PlayerPrefsGetString(core::string(kPlayerSessionIdPreference), "0"));
        return;
    }
    // An empty id is not written back, so the wipe does not leave behind an empty preference.
    if (!g_WipedUserId.empty())
        PlayerPrefsSetString(core::string(kCloudUserIdPreference), g_WipedUserId);
    if (g_WipedSessionId != 0)
        PlayerPrefsSetString(core::string(kPlayerSessionIdPreference),
                             core::string(std::to_string(g_WipedSessionId).c_str()));
}
