// Feeds arbitrary bytes to the video player's stored form: the first byte picks the reader (bit 0:
// the streamed read, or the type-checked read over the player's tree; bit 1 the other byte order,
// FuzzObjectRead.h). The rest is the stored player, read into a fresh one that has no game object,
// then consistency-checked. The promises are checked: every enumeration within its values (a stored
// value outside becomes its default), finite speed and opacity, a URL source's track count at most
// 64, the four per-track vectors as long as the count, the URL without blanks or tabs at its ends,
// the target property a name or none, and a player without a clip or URL makes no playback when
// asked to prepare without the video manager. Any crash, sanitizer report, hang, unbounded allocation or
// broken promise is a finding.
//
// VIDEO_PLAYER_SEED_DIR=DIR writes the seed corpus into DIR and exits: players of each render, audio
// and data-source mode with three tracks and a padded URL, written by the player's own writer, for
// both read modes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
TypeTree* g_Tree = nullptr;

VideoPlayer* NewPlayer()
{
    return static_cast<VideoPlayer*>(ProduceObjectFromType(nullptr, VideoPlayer::GetClassRuntimeType(), 0,
                                                           kMemDefault, kCreateObjectDefault));
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

void UsePlayer(VideoPlayer& player)
{
    FuzzRequire(int32_t(player.GetRenderMode()) >= 0 && int32_t(player.GetRenderMode()) <= 5);
    FuzzRequire(int32_t(player.GetAspectRatio()) >= 0 && int32_t(player.GetAspectRatio()) <= 5);
    FuzzRequire(int32_t(player.GetAudioOutputMode()) >= 0 && int32_t(player.GetAudioOutputMode()) <= 3);
    FuzzRequire(int32_t(player.GetSource()) == 0 || int32_t(player.GetSource()) == 1);
    FuzzRequire(int32_t(player.GetTimeReference()) >= 0 && int32_t(player.GetTimeReference()) <= 2);
    FuzzRequire(player.GetTargetCamera3DLayout() >= 0 && player.GetTargetCamera3DLayout() <= 2);
    FuzzRequire(std::isfinite(player.GetPlaybackSpeed()) && std::isfinite(player.GetTargetCameraAlpha()));
    player.CheckConsistency();
    const size_t count = player.GetControlledAudioTrackCount();
    if (player.GetSource() == VideoSource::kUrl)
        FuzzRequire(count <= kVideoMaxAudioTracks);
    FuzzRequire(player.GetEnabledAudioTracks().size() == count);
    FuzzRequire(player.GetTargetAudioSources().size() == count);
    FuzzRequire(player.GetDirectAudioVolumes().size() == count);
    FuzzRequire(player.GetDirectAudioMutes().size() == count);
    const core::string& url = player.GetUrl();
    FuzzRequire(url.empty() || (!Blank(url[0]) && !Blank(url[url.size() - 1])));
    FuzzRequire((player.GetTargetMaterialProperty() == -1) ==
                (player.GetTargetMaterialPropertyName()[0] == '\0'));
    // No manager exists here: preparing never makes a playback.
    player.Prepare();
    FuzzRequire(player.GetPlayback() == nullptr);
    volatile float sink =
        player.GetDirectAudioVolume(int(count) - 1) + player.GetDirectAudioVolume(int(count));
    (void)sink;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int32_t mode = 0; mode < 5; ++mode)
        for (int32_t audio = 0; audio < 4; ++audio)
        {
            VideoPlayer* player = NewPlayer();
            player->SetRenderMode(VideoRenderMode(mode));
            player->SetAudioOutputMode(VideoAudioOutputMode(audio));
            player->SetAspectRatio(VideoAspectRatio((mode + audio) % 6));
            player->SetSource(VideoSource(audio % 2));
            player->SetTimeReference(VideoTimeReference(mode % 3));
            player->SetTargetMaterialProperty(mode % 2 == 0 ? "_MainTex" : "");
            player->SetControlledAudioTrackCount(3);
            player->CheckConsistency();
            // Stored untrimmed and with more tracks than a URL may control: the check mends both.
            player->SetUrl(" \tclip.webm?frame=3\t ");
            if (audio == 3)
                player->SetControlledAudioTrackCount(100);
            player->EnableAudioTrack(1, false);
            player->SetDirectAudioVolume(2, 0.5f);
            player->SetLooping(mode % 2 != 0);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            if (!WriteObjectToMemory(*player, bytes, 0))
                std::exit(1);
            for (uint8_t reader : {uint8_t(0), uint8_t(1)})
                FuzzWriteSeed(folder, index++, reader, bytes.data(), bytes.size());
            DeleteObjectInternal(player);
        }
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    // Stored property names get their IDs.
    if (!IsPropertyNameRegistryCreated() && !CreatePropertyNameRegistry())
        std::abort();
    // Without the video manager no playback is made: inputs never open files or start jobs.
    DestroyVideoManager();
    g_Tree = FuzzTypeTreeOf(NewPlayer());
    FuzzWriteSeedsIfAsked("VIDEO_PLAYER_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzReadUseDelete(data, size, *g_Tree, NewPlayer, UsePlayer);
    return 0;
}
