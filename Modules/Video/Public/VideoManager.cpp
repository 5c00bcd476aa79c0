/*
 * Connects the video module to the engine: the module's start installs the pause handler and two
 * player-loop callbacks, which drive the one manager while it exists. Each frame the early
 * callback advances the reference clock, then the playback manager, then the players; the late one
 * has the players render their outputs. The loops over players walk a copy of the list and test
 * each entry against the live one, since a player's handlers may change it. A second list, of
 * players holding a playback, serves the destructor.
 */
#include "Modules/Video/Public/VideoManager.h"

#include <algorithm>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
VideoManager* g_VideoManager = nullptr;

template <class T>
bool Contains(const dynamic_array<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void Erase(dynamic_array<T*>& list, const T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

void PauseHandler(bool paused)
{
    VideoManagerOnPause(GetVideoManager(), paused);
}

void UpdateCallback()
{
    VideoManagerUpdate(GetVideoManager());
}

void LateCallback()
{
    // Rendering must be possible: a device that is made and ready for a frame.
    if (!IsGfxDeviceCreated() || !CurrentGfxDevice().IsReadyForNewFrame())
        return;
    if (IVideo* video = GetIVideo())
        video->LateUpdate();
}

void ModuleStartup(void*)
{
    VideoModuleStart();
}
void ModulePerModule(void*) {}
void ModuleShutdown(void*)
{
    VideoModuleStop();
}

int g_ModuleInterface = 0;
void RegisterVideoModule(ModuleCallbacks&)
{
    // The module's one pair: a player (and any class derived from it) needs its transform.
    AddModuleComponentRequirement(VideoPlayer::GetClassRuntimeType(), Transform::GetClassRuntimeType());
    RegisterModule(&g_ModuleInterface, &ModuleStartup, &ModulePerModule, &ModuleShutdown);
}
ModuleRegistration g_Registration;
// Runs during static initialisation, so the module is registered without a call from elsewhere;
// g_Registration stands above it and is therefore initialised first.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterVideoModule);
    return true;
}();
} // namespace

VideoManager::VideoManager()
    : m_Players(kMemVideo), m_PlaybackOwners(kMemVideo),
      m_PlaybackMgr(NEW_WITH_LABEL(VideoPlaybackMgr, kMemVideo)())
{
    m_Clock.state = ReferenceTimeRecord::kRunning;
    m_Clock.time = 0.0;
}

VideoManager::~VideoManager()
{
    // The playback manager destroys every playback; their players forget them first.
    dynamic_array<VideoPlayer*> owners(kMemTempAlloc);
    // Swapped out first, so the member list is already empty while the playbacks are destroyed.
    owners.swap(m_PlaybackOwners);
    for (VideoPlayer* player : owners)
    {
        // The playback dies with the playback manager below; the player must keep no pointer to it
        // and no state that presumes it.
        player->m_Playback = nullptr;
        player->m_Prepared = false;
        player->m_Preparing = false;
        player->m_PlayPending = false;
    }
    DeleteWithLabel(m_PlaybackMgr, kMemVideo);
    m_PlaybackMgr = nullptr;
    ReleaseVideoDecodeMaterial();
}

void VideoManager::AddVideoPlayer(VideoPlayer* player)
{
    if (player == nullptr || Contains(m_Players, player))
    {
        WarningString(kVideoInvalidPlayerWarning);
        return;
    }
    // Set before listing, so a player added while the application is paused starts with the
    // not-paused condition unmet.
    player->SetPlayCondition(kVideoPlayNotPaused, m_Paused == 0);
    m_Players.push_back(player);
}

void VideoManager::RemoveVideoPlayer(VideoPlayer* player)
{
    Erase(m_Players, player);
}

void VideoManager::AddPlaybackOwner(VideoPlayer* player)
{
    // Null and repeated players are ignored without a warning; one entry per player lets a single
    // removal suffice.
    if (player != nullptr && !Contains(m_PlaybackOwners, player))
        m_PlaybackOwners.push_back(player);
}

void VideoManager::RemovePlaybackOwner(VideoPlayer* player)
{
    Erase(m_PlaybackOwners, player);
}

void VideoManager::Update()
{
    VideoSourceClock& source = m_RealTime != nullptr ? *m_RealTime : GetSharedVideoRealtimeSource();
    const double now = source.GetCurrentTime();
    // The first update has no earlier reading (m_LastRealTime starts at -1) and adds 0; after
    // that, readings of 10.00 and 10.02 advance the clock by 0.02.
    const double delta = m_LastRealTime < 0.0 ? 0.0 : now - m_LastRealTime;
    m_LastRealTime = now;
    m_Clock.Advance(delta);
    // On a host's clock (the virtual clock of tests and frame-stepping tools) the decode work a frame
    // schedules finishes before its frames are presented, so a run repeats exactly.
    const bool stepped = !IsEngineClockMonotonic();
    // Waited for twice: here so that jobs scheduled earlier are done when the playback manager
    // updates, and again below so that those it schedules are done before the players run.
    if (stepped)
        m_PlaybackMgr->WaitForJobs();
    m_PlaybackMgr->Update();
    if (stepped)
        m_PlaybackMgr->WaitForJobs();
    // A player's update (its events' handlers) may remove players; each runs while still listed.
    dynamic_array<VideoPlayer*> players(kMemTempAlloc);
    players.assign(m_Players.begin(), m_Players.end());
    // The copied pointer is merely compared until Contains finds it, so a removed player is not
    // touched; one added during the loop waits for the next frame.
    for (VideoPlayer* player : players)
        if (Contains(m_Players, player))
            player->PlayerUpdate();
}

void VideoManager::LateUpdate()
{
    dynamic_array<VideoPlayer*> players(kMemTempAlloc);
    players.assign(m_Players.begin(), m_Players.end());
    for (VideoPlayer* player : players)
        if (Contains(m_Players, player))
            player->RenderToTargetTexture();
}

void VideoManager::OnPause(bool paused)
{
    // Stored before the players hear of it, so a player that a handler adds meanwhile gets the new
    // state from AddVideoPlayer.
    m_Paused = paused ? 1 : 0;
    dynamic_array<VideoPlayer*> players(kMemTempAlloc);
    players.assign(m_Players.begin(), m_Players.end());
    for (VideoPlayer* player : players)
        if (Contains(m_Players, player))
            player->OnApplicationPause(paused);
}

VideoManager* GetVideoManager()
{
    return g_VideoManager;
}

void CreateVideoManager()
{
    if (g_VideoManager != nullptr)
        return;
    g_VideoManager = NEW_WITH_LABEL(VideoManager, kMemVideo)();
    SetIVideo(g_VideoManager);
}

void DestroyVideoManager()
{
    if (g_VideoManager == nullptr)
        return;
    // Another implementation may have been installed since; it is left in place.
    if (GetIVideo() == g_VideoManager)
        SetIVideo(nullptr);
    VideoManager* manager = g_VideoManager;
    // Cleared before the deletion, so code run by the destructor finds no manager through
    // GetVideoManager.
    g_VideoManager = nullptr;
    DeleteWithLabel(manager, kMemVideo);
}

void VideoManagerUpdate(VideoManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}

void VideoManagerLateUpdate(VideoManager* manager)
{
    if (manager != nullptr)
        manager->LateUpdate();
}

void VideoManagerOnPause(VideoManager* manager, bool paused)
{
    if (manager != nullptr)
        manager->OnPause(paused);
}

void VideoModuleStart()
{
    GlobalCallbacksGet()[kGlobalCallbackPauseChanged].RegisterWith<bool>(&PauseHandler);
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo) = &UpdateCallback;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo) = &LateCallback;
}

void VideoModuleStop()
{
    GlobalCallbacksGet()[kGlobalCallbackPauseChanged].UnregisterWith<bool>(&PauseHandler);
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo) = nullptr;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo) = nullptr;
}
