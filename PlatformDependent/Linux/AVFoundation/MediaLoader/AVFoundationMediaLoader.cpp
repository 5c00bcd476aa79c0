/*
 * Plays one media asset through an AVPlayer: it opens a URL or a byte range of a file, waits for
 * the asset's keys, builds a player item, and hands out pictures, audio samples and events.
 * Control runs as a chain of callbacks: Open requests the keys, Prepare builds the item and
 * player, two observers set the readiness flags, and ConfigureOutput runs once both are set.
 * Callbacks hold a weak pointer to m_Self, and much of their work goes through a locked queue that
 * UpdateQueueFlush drains. Callers deal in media time, while the item may run on a timeline
 * shortened by m_CompositionRateMultiplier, so times are divided on the way in and multiplied on
 * the way out. Audio tracks are disabled, played directly, or routed through a tap that copies
 * their samples to a provider and silences the player.
 */
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationMediaLoader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/ReadBufferPool.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The module's time-pitch algorithm, read once.
const std::string& DefaultTimePitchAlgorithm()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::string algorithm = kAVAudioTimePitchAlgorithmTimeDomain;
    return algorithm;
}

bool IsHttpScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https"; // NSURL keeps schemes in lower case
}

std::string PercentEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned so that bytes above 127 give table indices of 0 to 15; a
    // negative char would index before the table.
    for (unsigned char c : text)
    {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
} // namespace

// ---- Helpers ----

namespace
{
// What a tap keeps (allocated by its init callback, freed by its finalize callback).
struct AudioTapStorage
{
    // Not owned: it is the clientInfo pointer handed over when the tap was created.
    PlayerPriv* playerPriv = nullptr;
    // Interleaved samples, sized by TapPrepare and filled by TapProcess.
    dynamic_array<float> buffer{kMemVideo};
    uint16_t track = 0;
    // Set by StopOutput and read in TapProcess, possibly on another thread, hence atomic.
    std::atomic<bool> stopped{false};
    // Holds a reference taken in ConfigureAudioOutput and given back in TapFinalize; null until
    // then.
    AudioSampleProvider* provider = nullptr;
};

// Runs while the tap is being created. The track index and provider are not known here;
// ConfigureAudioOutput fills them in afterwards through the tap's storage.
void TapInit(MTAudioProcessingTapRef, void* clientInfo, void** storageOut)
{
    AudioTapStorage* storage = NEW_WITH_LABEL(AudioTapStorage, kMemVideo)();
    storage->playerPriv = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = storage;
}

// Gives back the provider reference before the storage that holds it is freed.
void TapFinalize(MTAudioProcessingTapRef tap)
{
    auto* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    if (!storage)
        return;
    if (storage->provider)
        storage->provider->Release();
    DeleteWithLabel(storage, kMemVideo);
}

// Makes room for the largest block the tap may be asked for: 4096 frames of 2 channels need 8192
// floats. The buffer grows but does not shrink here, and a negative frame count is taken as 0. The
// new elements may stay uninitialized because TapProcess writes samples before it passes them on.
void TapPrepare(MTAudioProcessingTapRef tap, int64_t maxFrames, uint32_t channels, double)
{
    auto* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    const size_t wanted = static_cast<size_t>(std::max<int64_t>(maxFrames, 0)) * channels;
    if (storage && storage->buffer.size() < wanted)
        storage->buffer.resize_uninitialized(wanted);
}

// A range counts as usable when both its parts are valid and its duration is longer than zero and
// in epoch 0.
bool TimeRangeUsable(const CMTimeRange& range)
{
    return CMTimeIsValid(range.start) && CMTimeIsValid(range.duration) && range.duration.epoch == 0 &&
           CMTimeCompare(range.duration, kCMTimeZero) > 0;
}

// Pulls the source audio, interleaves it into the tap's buffer, empties the player's own output,
// and then queues the samples if the track is still wanted. The frame count reported back stays 0
// on every path.
void TapProcess(MTAudioProcessingTapRef tap, int64_t frames, uint32_t, AudioBufferList* list,
                int64_t* framesOut, uint32_t* flagsOut)
{
    *framesOut = 0;
    if (flagsOut)
        *flagsOut = 0;
    auto* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range{kCMTimeInvalid, kCMTimeInvalid};
    int64_t got = 0;
    uint32_t flags = 0;
    // A nonzero status is a failure; the function then leaves with 0 frames reported.
    if (!storage || MTAudioProcessingTapGetSourceAudio(tap, frames, list, &flags, &range, &got) != 0)
        return;
    const size_t nb = list->buffers.size();
    if (nb == 0)
        return;
    // Limits the copy to whole frames that fit the prepared buffer: with 8192 floats and 2
    // channels, at most 4096 frames are taken. The zero check above keeps this division valid.
    got = std::min<int64_t>(got, static_cast<int64_t>(storage->buffer.size() / nb));
    // Sample j of channel k lands at j * nb + k, so in stereo frame 3 of the second channel goes
    // to index 7.
    for (int64_t j = 0; j < got; ++j)
        for (size_t k = 0; k < nb; ++k)
            storage->buffer[static_cast<size_t>(j) * nb + k] = list->buffers[k].data[j];
    // The player itself outputs nothing of this track.
    for (AudioBuffer& buffer : list->buffers)
        buffer.dataByteSize = 0;
    // Tested after the output was emptied, so a stopped tap goes on silencing its track instead of
    // letting it through.
    if (storage->stopped.load())
        return;
    AVFoundationVideoPlayback* playback = storage->playerPriv ? storage->playerPriv->playback : nullptr;
    if (!playback || !playback->IsAudioTrackEnabled(storage->track))
        return;
    if (!TimeRangeUsable(range))
    {
        // Samples without a usable time range are not queued; the playback's providers are cleared
        // instead.
        playback->ClearAudioSampleProviders();
        return;
    }
    if (storage->provider && got > 0)
        storage->provider->QueueSampleFrames(storage->buffer.data(), static_cast<uint32_t>(got));
}
} // namespace

// Divides by raising the timescale where possible, which loses no precision: 600/600 divided by 2
// becomes 600/1200, half a second. If the new timescale does not fit 32 bits, it multiplies by the
// reciprocal in floating point. A divisor of 0 gives an invalid time or an infinity, as worked out
// at the end.
CMTime DivideTimeByInt(CMTime time, int32_t divisor)
{
    // The product is formed in 64 bits, so the range test itself cannot overflow.
    if (divisor != 0 && static_cast<int64_t>(time.timescale) * divisor <= INT32_MAX &&
        static_cast<int64_t>(time.timescale) * divisor >= INT32_MIN)
    {
        CMTime exact = CMTimeMake(time.value, time.timescale * divisor);
        // The source must be numeric too: CMTimeMake builds a plain time from value and timescale
        // and would drop an infinite or indefinite flag.
        if (CMTimeIsValid(exact) && CMTimeIsNumeric(time))
            return exact;
    }
    if (divisor != 0)
        return CMTimeMultiplyByFloat64(time, 1.0 / divisor);
    // From here on the divisor is 0. An invalid, infinite or indefinite time goes back unchanged,
    // since its flags differ from plain valid.
    const uint32_t kinds = kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity |
                           kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite;
    if ((time.flags & kinds) != kCMTimeFlags_Valid)
        return time;
    // Zero divided by zero has no meaningful result, so it is marked invalid.
    if (time.value == 0)
        return kCMTimeInvalid;
    // The sign of the infinity follows the sign of the time, which is negative when value and
    // timescale differ in sign.
    return (time.value < 0) != (time.timescale < 0) ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
}

// Splits a playback rate into a power-of-two timeline multiplier and the rate left for the player;
// their product is the requested rate. The current multiplier is kept over a band so that small
// rate changes do not rescale the composition: 4 holds for magnitudes above 2 and up to 8. From
// multiplier 1, a rate of 2 stays at 1 with player rate 2, while a rate of 3 picks 4 with player
// rate 0.75.
int32_t ChooseCompositionRateMultiplier(float rate, int32_t multiplier, bool changing, float& outPlayerRate)
{
    // While a change is still under way the multiplier is kept, whatever the rate, and just the
    // player rate is recomputed.
    int32_t chosen = multiplier;
    float magnitude = std::fabs(rate);
    if (!changing && ((multiplier >= 2 && magnitude <= static_cast<float>(multiplier / 2)) ||
                      magnitude > 2.0f * static_cast<float>(multiplier)))
    {
        // Rounds the base-2 logarithm to the nearest whole exponent: rate 3 gives 1.58, plus 0.5,
        // floored to 2, so 4. Rates below 1, and a rate of 0 whose logarithm is minus infinity,
        // are raised to exponent 0.
        double exponent = std::floor(std::max(std::log2(static_cast<double>(magnitude)), 0.0) + 0.5);
        // An exponent of 30 is the largest whose power of two fits a signed 32-bit integer.
        exponent = std::min(exponent, 30.0);
        chosen = static_cast<int32_t>(std::ldexp(1.0, static_cast<int>(exponent)));
    }
    // Close leaves the multiplier at 0, so it is raised to 1 before it is used as a divisor.
    if (chosen < 1)
        chosen = 1;
    outPlayerRate = rate / static_cast<float>(chosen);
    return chosen;
}

// Rounds to the nearest power of two and then clamps to the pool's buffer sizes. Before the clamp,
// 320000 lies 57856 above 262144 and 204288 below 524288, so it becomes 262144.
uint32_t RoundReadChunkSize(uint64_t q)
{
    if (q == 0)
        return static_cast<uint32_t>(ReadBufferPool::kSmallestBuffer);
    uint64_t n = 1;
    // The bound of 2^40 ends the loop for huge inputs; without it the shift could run n past 64
    // bits to 0 and loop forever.
    while (n < q && n < (uint64_t(1) << 40))
        n <<= 1;
    // A tie goes up: 6 is 2 away from both 4 and 8 and becomes 8, while 5 becomes 4.
    uint64_t chosen = (q - n / 2 < n - q) ? n / 2 : n;
    return static_cast<uint32_t>(
        std::clamp<uint64_t>(chosen, ReadBufferPool::kSmallestBuffer, ReadBufferPool::kLargestBuffer));
}

bool ArchiveSchemeSupported(const std::string& scheme)
{
    return scheme == kArchiveScheme;
}

std::string VideoUrlToLocalPath(const std::string& url)
{
    std::string path = url.compare(0, 7, "file://") == 0 ? url.substr(7) : url;
    if (!path.empty() && path[0] != '/')
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)))
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

// ---- Life cycle ----

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv),
      m_Self(std::make_shared<AVFoundationMediaLoader*>(this)), m_MainThread(std::this_thread::get_id())
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    Close();
    // Expires the weak pointers held by callbacks and queued blocks, so those that try to lock one
    // after this do nothing.
    m_Self.reset();
}

// Starts loading and returns at once: true means that the keys were requested, not that the asset
// can be played. It refuses to run while an asset is open, which is why Prepare clears m_Asset
// before it tries again.
bool AVFoundationMediaLoader::Open(const std::shared_ptr<NSURL>& url)
{
    if (m_Asset || !url)
        return false;
    m_Asset = AVURLAsset::URLAssetWithURL(url, true);
    if (!m_Asset)
        return false;
    // Set before the keys are requested, because loading them already needs bytes and the archive
    // scheme is served by this object.
    if (m_DataProvider)
        m_Asset->ResourceLoader().SetDelegate(this);
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    // 0 stands for not yet known; loading requests use default sizes until ObserveItemStatus has
    // read the video track.
    m_ReadChunkSize = 0;
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    std::vector<std::string> keys = {"tracks", "playable"};
    // Over HTTP the duration is not waited for. Prepare checks this same list, so an HTTP asset is
    // not rejected because its duration has not loaded.
    if (!IsHttpScheme(url->scheme))
        keys.push_back("duration");
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    m_Asset->LoadValuesAsynchronouslyForKeys(
        keys,
        [weak, keys]()
        {
            std::shared_ptr<AVFoundationMediaLoader*> self = weak.lock();
            if (!self)
                return;
            AVFoundationMediaLoader* loader = *self;
            // The completion handler does no work of its own but queues Prepare, so that it runs
            // from UpdateQueueFlush. The inner block locks the weak pointer again, because the
            // loader may be gone by the time the queue is drained.
            loader->UpdateQueueAdd(
                [weak, keys]()
                {
                    if (std::shared_ptr<AVFoundationMediaLoader*> still = weak.lock())
                    {
                        // Read when the block runs, not when it is queued; after a Close in
                        // between this is null and Prepare returns.
                        std::shared_ptr<AVURLAsset> asset = (*still)->m_Asset;
                        (*still)->Prepare(asset, keys);
                    }
                });
        });
    return true;
}

// Sends http and https URLs on as parsed and treats any other scheme, or none, as a local path. A
// failed open closes the loader completely, which also clears its callbacks, so the caller learns
// of it from the return value and the status.
bool AVFoundationMediaLoader::OpenWithURL(const core::string& url)
{
    bool opened = false;
    if (!url.empty())
    {
        std::string text(url.c_str(), url.size());
        if (text.find('\\') != std::string::npos)
        {
            WarningStringMsg(
                "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They "
                "were changed to '/'.\n%s\n",
                text.c_str());
            std::replace(text.begin(), text.end(), '\\', '/');
        }
        std::shared_ptr<NSURL> parsed = NSURL::URLWithString(text);
        if (parsed && IsHttpScheme(parsed->scheme))
            opened = Open(parsed);
        else if (parsed)
            opened = Open(NSURL::FileURLWithPath(VideoUrlToLocalPath(text)));
    }
    if (opened)
        return true;
    // Close resets the status, so the failure is recorded after it.
    Close();
    m_Status = kStatusOpenFailed;
    return false;
}

// Plays a byte range of a file by giving the asset a URL in the archive scheme, so that its reads
// come back to ShouldWaitForLoadingOfRequestedResource and are answered by the data provider. If a
// provider already exists the open fails, and the failure path closes whatever was open.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint32_t offset, uint32_t size)
{
    bool opened = false;
    if (!m_DataProvider && !path.empty())
    {
        {
            // Loading requests use the provider under this same lock, so the pointer is not
            // changed while one of them reads it.
            std::lock_guard<std::mutex> lock(m_DataProviderLock);
            m_DataProvider = NEW_WITH_LABEL(VideoDataFileProvider, kMemVideo)();
        }
        // An empty range (an offset at or past the file's end) cannot be played either.
        if (m_DataProvider->Init(path.c_str(), offset, size) && m_DataProvider->GetSize() > 0)
        {
            // Escaping runs over the whole text; the scheme separator survives because colon and
            // slash are left alone.
            std::string text = std::string(kArchiveScheme) + "://" + std::string(path.c_str(), path.size());
            opened = Open(NSURL::URLWithString(PercentEscaped(text)));
        }
    }
    if (opened)
        return true;
    // Close resets the status, so the failure is recorded after it.
    Close();
    m_Status = kStatusOpenFailed;
    return false;
}

// Checks that the requested keys loaded, then builds the composition, the player item, its
// observers and the player. The observers registered here carry the opening on to ConfigureOutput.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<AVURLAsset>& asset,
                                      const std::vector<std::string>& keys)
{
    if (!asset)
        return;
    // A copy, used for messages after m_Asset may have been replaced below.
    const std::string url = asset->URL()->absoluteString;
    for (const std::string& key : keys)
    {
        if (asset->StatusOfValueForKey(key, nullptr) == AVKeyValueStatusLoaded)
            continue;
        if (key == "tracks")
        {
            // A failed track load is tried again with a fresh asset up to four times; the fifth
            // failure in a row is reported. Open does not reset this counter, as that would make
            // the retries endless.
            ++m_FailedLoadTracksAttempts;
            if (m_FailedLoadTracksAttempts <= 4 && m_Asset)
            {
                std::shared_ptr<NSURL> again = m_Asset->URL();
                // The old asset is detached before it is dropped, and m_Asset must be null or Open
                // would refuse the retry.
                m_Asset->ResourceLoader().SetDelegate(nullptr);
                m_Asset = nullptr;
                // The new asset queues a Prepare of its own, so this call has nothing more to do.
                if (Open(again))
                    return;
            }
        }
        m_Status = kStatusOpenFailed;
        ReportError("Player failed to load \"%s\"", url.c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    bool playable = asset->IsPlayable();
    if (!playable)
        WarningString("Video unsupported by hardware: may not play smoothly or play at all.");
    // A playable asset is wrapped in a composition whose length can be scaled for high rates. Any
    // other asset plays directly, with the multiplier fixed at 1, and SetEffectivePlayerRate then
    // just passes the rate to the player.
    if (playable)
    {
        m_Composition = AVMutableComposition::Composition();
        m_Composition->InsertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->Duration()), asset, kCMTimeZero);
        // This halved length is provisional: a 10 second clip spans 5 seconds until
        // ObserveItemStatus scales it back to 10 and sets the multiplier to 1.
        m_Composition->ScaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->Duration()),
                                      DivideTimeByInt(asset->Duration(), 2));
        m_PlayerItem = AVPlayerItem::PlayerItemWithAsset(m_Composition);
        if (m_PlayerItem)
            m_PlayerItem->SetAudioTimePitchAlgorithm(DefaultTimePitchAlgorithm());
    }
    else
    {
        m_Composition = nullptr;
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = AVPlayerItem::PlayerItemWithAsset(asset);
    }
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", url.c_str());
        return;
    }
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    m_StatusObservation = m_PlayerItem->AddStatusObserver(
        [weak](AVPlayerItemStatus status)
        {
            if (auto self = weak.lock())
                (*self)->ObserveItemStatus(status);
        },
        true);
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    m_EndNotification = center.AddObserver(kAVPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(),
                                           [weak](const NSNotification&)
                                           {
                                               if (auto self = weak.lock())
                                                   (*self)->PlayerReachedEnd();
                                           });
    m_StallNotification = center.AddObserver(kAVPlayerItemPlaybackStalledNotification, m_PlayerItem.get(),
                                             [weak](const NSNotification&)
                                             {
                                                 if (auto self = weak.lock())
                                                     (*self)->HandleStallNotification();
                                             });
    // The two notifications above are bound to this player item; the route change is observed with
    // no object, as it does not belong to an item.
    m_RouteNotification =
        center.AddObserver(kAVAudioSessionRouteChangeNotification, nullptr,
                           [weak](const NSNotification& notification)
                           {
                               if (auto self = weak.lock())
                                   (*self)->HandleAudioHardwareRouteChanged(notification.userInfo);
                           });
    m_Player = AVPlayer::PlayerWithPlayerItem(m_PlayerItem);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", url.c_str());
        return;
    }
    m_CurrentItemObservation = m_Player->AddCurrentItemObserver(
        [weak](bool hasItem)
        {
            if (auto self = weak.lock())
                (*self)->ObserveCurrentItem(hasItem);
        },
        true);
    m_Player->ReplaceCurrentItemWithPlayerItem(m_PlayerItem);
}

// On the first ready status, reads size, duration, frame rate and alpha from the first video
// track; a failed status is reported as a decoding error. Later ready statuses skip the reading
// because m_AssetTracksReady is already set.
void AVFoundationMediaLoader::ObserveItemStatus(AVPlayerItemStatus status)
{
    // Taken before any flag changes, so that AfterObservation can tell the moment both became true
    // from a repeated notification.
    bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    std::shared_ptr<AVURLAsset> asset = m_Asset;
    const std::string url = asset ? asset->URL()->absoluteString : std::string();
    if (status == AVPlayerItemStatusFailed)
    {
        std::string description = m_PlayerItem ? m_PlayerItem->ErrorDescription() : std::string();
        ReportError("Error decoding %s\n%s", url.c_str(), description.c_str());
    }
    else if (status == AVPlayerItemStatusReadyToPlay && !m_AssetTracksReady && asset)
    {
        std::vector<AVAssetTrack> tracks = asset->TracksWithMediaType(kAVMediaTypeVideo);
        if (tracks.empty())
            ReportError("No video tracks found in %s", url.c_str());
        else
        {
            const AVAssetTrack& track = tracks[0];
            if (!track.formatDescriptions.empty())
            {
                // The size in the format description is preferred; the track's natural size is
                // used when there is no description.
                m_TrackWidth = static_cast<float>(track.formatDescriptions[0].width);
                m_TrackHeight = static_cast<float>(track.formatDescriptions[0].height);
            }
            else
            {
                m_TrackWidth = track.naturalSize.width;
                m_TrackHeight = track.naturalSize.height;
            }
            m_TimeScale = track.naturalTimeScale;
            m_Duration = CMTimeGetSeconds(track.timeRange.duration);
            m_FrameRate = track.nominalFrameRate;
            bool alpha = false;
            if (!track.formatDescriptions.empty())
            {
                const AVFormatDescription& description = track.formatDescriptions[0];
                // Two subtypes count as having alpha by themselves, while ap4h does so just when
                // the description states a depth of 32.
                if (description.mediaSubType == 32 || description.mediaSubType == FourCC("BGRA"))
                    alpha = true;
                else if (description.mediaSubType == FourCC("ap4h"))
                    alpha = description.hasDepth && description.depth == 32;
            }
            m_SourceHasAlpha = alpha;
            // Bytes a frame; a track without a frame rate (or a rate beyond counting) takes the smallest
            // chunk.
            double q = m_FrameRate > 0 ? track.estimatedDataRate / m_FrameRate : 0.0;
            // Converting a NaN, a negative or a too large double to an integer is undefined, so
            // such values become 0. The limit lies a little below 2^64, about 1.845e19.
            uint64_t bytes = std::isfinite(q) && q > 0 && q < 1.8e19 ? static_cast<uint64_t>(q) : 0;
            m_ReadChunkSize = RoundReadChunkSize(bytes);
            m_AssetTracksReady = true;
            // The multiplier and the composition's length have to agree, so setting 1 goes with
            // scaling back to the full asset duration.
            m_CompositionRateMultiplier = 1;
            if (m_Composition)
                m_Composition->ScaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->Duration()),
                                              DivideTimeByInt(asset->Duration(), 1));
            if (m_PlayerItem)
            {
                // The default algorithm may already have been set in Prepare; passing through
                // another value makes the second call a change and not a repeat.
                m_PlayerItem->SetAudioTimePitchAlgorithm(kAVAudioTimePitchAlgorithmVarispeed);
                m_PlayerItem->SetAudioTimePitchAlgorithm(DefaultTimePitchAlgorithm());
            }
        }
    }
    AfterObservation(wasReady);
}

// The flag is set when an item appears and is not cleared when it goes; Open and Close do that.
void AVFoundationMediaLoader::ObserveCurrentItem(bool hasItem)
{
    bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    if (hasItem)
        m_PlayerItemReady = true;
    AfterObservation(wasReady);
}

// Queues ConfigureOutput on the one transition to both flags being set, whichever observer came
// last. A notification that finds both flags set beforehand queues nothing.
void AVFoundationMediaLoader::AfterObservation(bool wasReady)
{
    if (m_PlayerItemReady && m_AssetTracksReady && !wasReady)
    {
        std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
        UpdateQueueAdd(
            [weak]()
            {
                if (auto self = weak.lock())
                    (*self)->ConfigureOutput();
            });
    }
}

// Attaches the video output, sets up audio, leaves one video track enabled and then announces
// readiness.
void AVFoundationMediaLoader::ConfigureOutput()
{
    // An existing output means that this already ran; after a Close the item is null and a block
    // still in the queue stops here.
    if (m_VideoOutput || !m_PlayerItem)
        return;
    AVPixelBufferAttributes attributes;
    attributes.pixelFormat = FourCC("BGRA");
    attributes.openGLESCompatible = true;
    attributes.metalCompatible = true;
    m_VideoOutput = AVPlayerItemVideoOutput::WithPixelBufferAttributes(attributes);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput);
    // The result is not used: when audio setup fails, the video still becomes ready.
    ConfigureAudioOutput();
    std::vector<AVPlayerItemTrack> tracks = m_PlayerItem->Tracks();
    bool seenVideo = false;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (tracks[i].assetTrack.mediaType != kAVMediaTypeVideo)
            continue;
        // The first video track is enabled and later ones disabled, matching the track whose size
        // and rate ObserveItemStatus took.
        m_PlayerItem->SetTrackEnabled(i, !seenVideo);
        seenVideo = true;
    }
    m_PlayerReady = true;
    if (m_ReadyCallback)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // State 0 means that Play was called before the loader was ready, so the request is carried
    // out now. State 1 is playing and 2 is paused or stopped.
    if (m_PlayState == 0)
        Play();
}

// Gives each audio track one of three routes: disabled, tapped into a sample provider, or played
// directly. It returns true when there is nothing to configure and false when a provider or tap
// cannot be set up.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (!m_PlayerItem || !m_Asset)
        return true;
    const std::vector<AVAssetTrack> tracks = m_Asset->TracksWithMediaType(kAVMediaTypeAudio);
    if (tracks.empty())
        return true;
    // One entry per audio track, null for those without a tap, so that track numbers index it
    // directly and GetNumAudioTracks can return its size.
    m_AudioTaps.resize(tracks.size(), nullptr);
    auto mix = std::make_shared<AVAudioMix>();
    PlayerPriv* priv = m_PlayerPriv.load();
    AVFoundationVideoPlayback* playback = priv ? priv->playback : nullptr;
    const std::vector<AVPlayerItemTrack> itemTracks = m_PlayerItem->Tracks();
    bool direct = false;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const int index = static_cast<int>(i);
        // Without a playback object every audio track ends up disabled.
        const bool enabled = playback && playback->IsAudioTrackEnabled(index);
        // The item lists tracks of other media too, so its indices differ from the audio track
        // numbers; the track ID links the two.
        for (size_t t = 0; t < itemTracks.size(); ++t)
            if (itemTracks[t].assetTrack.trackID == tracks[i].trackID &&
                itemTracks[t].assetTrack.mediaType == kAVMediaTypeAudio)
            {
                m_PlayerItem->SetTrackEnabled(t, enabled);
                break;
            }
        if (enabled && playback->IsAudioTrackToSampleProvider(index))
        {
            const AVFormatDescription format = tracks[i].formatDescriptions.empty()
                                                   ? AVFormatDescription{}
                                                   : tracks[i].formatDescriptions[0];
            // A negative rate becomes 0, and the channel count is clamped to what 16 bits can hold
            // before it is narrowed.
            const uint32_t rate = static_cast<uint32_t>(std::max(format.sampleRate, 0));
            const uint16_t channels = static_cast<uint16_t>(std::clamp(format.channels, 0, 65535));
            if (!playback->SetupAudioSampleProvider(index, channels, rate))
                return false;
            MTAudioProcessingTapCallbacks callbacks;
            callbacks.version = 0;
            callbacks.clientInfo = priv;
            callbacks.init = &TapInit;
            callbacks.finalize = &TapFinalize;
            callbacks.prepare = &TapPrepare;
            callbacks.unprepare = nullptr;
            callbacks.process = &TapProcess;
            MTAudioProcessingTapRef tap = nullptr;
            if (MTAudioProcessingTapCreate(callbacks, kMTAudioProcessingTapCreationFlag_PostEffects, &tap) !=
                    0 ||
                !tap)
                return false;
            // An entry of an earlier open was released and cleared by Close.
            m_AudioTaps[i] = tap;
            // TapInit has created the storage by now. Track and provider are filled in before the
            // mix is installed below, which is what puts the tap to use.
            auto* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
            storage->track = static_cast<uint16_t>(i);
            // The reference belongs to the tap's storage and is released by TapFinalize.
            storage->provider = playback->AcquireAudioSampleProviderRef(index);
            AVAudioMixInputParameters parameters;
            parameters.trackID = tracks[i].trackID;
            parameters.SetAudioTapProcessor(tap);
            mix->inputParameters.push_back(parameters);
        }
        else if (enabled)
            direct = true;
    }
    // Sized for all audio tracks, not just the direct ones, so a track number is the index. It
    // grows but does not shrink, so volumes and mutes set earlier are kept.
    if (direct && m_DirectAudioInfos.size() < tracks.size())
        m_DirectAudioInfos.resize(tracks.size());
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// Needs m_PlayerItem and m_Player still in place, so Close calls it before it drops them. A token
// of 0 means not registered, and zeroing the tokens makes a second call harmless.
void AVFoundationMediaLoader::RemoveObservations()
{
    if (m_PlayerItem && m_StatusObservation)
        m_PlayerItem->RemoveStatusObserver(m_StatusObservation);
    if (m_Player && m_CurrentItemObservation)
        m_Player->RemoveCurrentItemObserver(m_CurrentItemObservation);
    m_StatusObservation = m_CurrentItemObservation = 0;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    for (uint64_t* token : {&m_EndNotification, &m_StallNotification, &m_RouteNotification})
    {
        if (*token)
            center.RemoveObserver(*token);
        *token = 0;
    }
}

// Returns the loader to its unopened state and may be called repeatedly. Playback, observers,
// delegate and output are taken off first, while the objects they hang on still exist, and the
// objects are dropped after that.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->Pause();
    RemoveObservations();
    if (m_Asset)
        m_Asset->ResourceLoader().SetDelegate(nullptr);
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->RemoveOutput(m_VideoOutput);
    if (m_Player)
        m_Player->ReplaceCurrentItemWithPlayerItem(nullptr);
    // Each tap is released once: its entry is cleared as it goes, so a second close finds none.
    for (MTAudioProcessingTapRef& tap : m_AudioTaps)
    {
        MTAudioProcessingTapRelease(tap);
        tap = nullptr;
    }
    m_VideoOutput = nullptr;
    m_Asset = nullptr;
    m_PlayerItem = nullptr;
    m_Composition = nullptr;
    // 0 means that no scale has been chosen yet; code that divides or multiplies by it treats it
    // as 1.
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player = nullptr;
    {
        // A read serving a loading request finishes before the provider goes.
        std::lock_guard<std::mutex> lock(m_DataProviderLock);
        DeleteWithLabel(m_DataProvider, kMemVideo);
        m_DataProvider = nullptr;
    }
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_PlaybackRate = 1.0f;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = 2;
    m_Status = kStatusNoError;
    m_Looping = false;
    // The callbacks are cleared as well, so a caller that opens again has to register them again.
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget =
        m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
    m_LastFrameTime = -1;
}

// Cuts the loader off from its owner: the taps stop delivering samples and the blocks still queued
// are dropped. The taps hold their own copy of the owner pointer, so clearing the member does not
// reach them and each one needs its stopped flag set.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (m_PlayerItem)
        if (std::shared_ptr<AVAudioMix> mix = m_PlayerItem->AudioMix())
            for (const AVAudioMixInputParameters& parameters : mix->inputParameters)
                if (auto* storage = static_cast<AudioTapStorage*>(
                        MTAudioProcessingTapGetStorage(parameters.audioTapProcessor)))
                    storage->stopped = true;
    std::lock_guard<std::mutex> lock(m_UpdateQueueLock);
    m_UpdateQueue.clear();
}

// ---- Errors and the update queue ----

void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatting takes two passes, one to measure and one to write. A va_list cannot be reused
    // after vsnprintf has consumed it, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error gives a negative length and leaves the message empty.
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    // On the thread that created the loader the callback runs at once; from any other thread the
    // finished text is queued. The block owns a copy of the text, since the format arguments are
    // gone by the time it runs.
    if (std::this_thread::get_id() == m_MainThread)
    {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, core::string(message.c_str()));
        return;
    }
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    UpdateQueueAdd(
        [weak, message]()
        {
            if (auto self = weak.lock())
                if ((*self)->m_ErrorCallback)
                    (*self)->m_ErrorCallback((*self)->m_ErrorCallbackTarget, core::string(message.c_str()));
        });
}

// May be called from any thread. A block that arrives after termination is dropped.
void AVFoundationMediaLoader::UpdateQueueAdd(std::function<void()> block)
{
    std::lock_guard<std::mutex> lock(m_UpdateQueueLock);
    if (!IsTerminated())
        m_UpdateQueue.push_back(std::move(block));
}

void AVFoundationMediaLoader::UpdateQueueFlush()
{
    // The blocks are swapped out and run without the lock, so a block may queue more work without
    // deadlocking; that work waits for the next flush.
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(m_UpdateQueueLock);
        taken.swap(m_UpdateQueue);
    }
    // Tested before each block, because an earlier one may have terminated the loader.
    for (std::function<void()>& block : taken)
        if (!IsTerminated())
            block();
}

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(EventCallback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(EventCallback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    uint32_t width = static_cast<uint32_t>(m_TrackWidth);
    // With split alpha half the stored width is reported: 3840 gives 1920.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackHeight) : 0;
}

// Returns 1 for pictures with alpha and 0 otherwise. Split alpha is known from construction and is
// answered even before the tracks are read.
int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

// ---- Playback control ----

void AVFoundationMediaLoader::Play()
{
    // Playing before the loader is ready is remembered as state 0, and ConfigureOutput then calls
    // Play again.
    if (!IsReady())
    {
        m_PlayState = 0;
        return;
    }
    // A stored rate of 0 would leave the picture standing still, so Play falls back to normal
    // speed.
    if (m_PlaybackRate == 0.0f)
        m_PlaybackRate = 1.0f;
    SetEffectivePlayerRate(m_PlaybackRate);
    m_PlayState = 1;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    // Set even without a player, which also cancels a Play that was waiting for readiness.
    m_PlayState = 2;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Zero tolerances ask for the exact start. Passing true with no completion also removes
        // the callback of an earlier seek, so it is not called for this one.
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_PlayState = 2;
}

// Takes media time and converts it to item time; the tolerances are passed on unconverted, in item
// time. With doCallbacks false, as in SetEffectivePlayerRate, a completion registered by an
// earlier seek is left in place.
void AVFoundationMediaLoader::SeekTo(CMTime time, bool doCallbacks, EventCallback completion, void* target,
                                     CMTime toleranceBefore, CMTime toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completion ? target : nullptr;
    }
    // Holds the target in media time until the seek completes. SetEffectivePlayerRate resumes from
    // it, and GetCurrentTime reports it while the multiplier changes.
    m_PendingSeekTime = time;
    if (!m_Player)
        return;
    // Before the tracks are read the multiplier is 0; the item then runs at media time.
    int32_t multiplier = std::max(m_CompositionRateMultiplier, 1);
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    // With multiplier 4, media time 8 s is item time 2 s.
    m_Player->SeekToTime(DivideTimeByInt(time, multiplier), toleranceBefore, toleranceAfter,
                         [weak, doCallbacks](bool finished)
                         {
                             auto self = weak.lock();
                             // An unfinished seek leaves the pending time and the change flag
                             // untouched.
                             if (!self || !finished)
                                 return;
                             (*self)->UpdateQueueAdd(
                                 [weak, doCallbacks]()
                                 {
                                     auto still = weak.lock();
                                     if (!still)
                                         return;
                                     AVFoundationMediaLoader* loader = *still;
                                     loader->m_PendingSeekTime = kCMTimeInvalid;
                                     if (loader->m_ChangingCompositionRateMultiplier)
                                     {
                                         // Rates set during a change kept the multiplier they
                                         // found, so once the seek lands the flag is cleared and
                                         // the rate applied again, this time with a free choice of
                                         // multiplier.
                                         loader->m_ChangingCompositionRateMultiplier = false;
                                         loader->SetEffectivePlayerRate(loader->m_PlaybackRate);
                                     }
                                     if (doCallbacks && loader->m_SeekCompletedCallback)
                                         loader->m_SeekCompletedCallback(
                                             loader->m_SeekCompletedCallbackTarget);
                                 });
                         });
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep() && m_Player)
        m_Player->StepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    // In any other state the rate is just stored, and the next Play applies it.
    if (m_PlayState == 1)
        SetEffectivePlayerRate(rate);
}

// Applies a rate by splitting it between the composition's length and the player. The steps depend
// on their order: pause, save the position under the old multiplier, rescale, seek to that
// position under the new one, then play.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Composition)
    {
        if (m_Player)
            m_Player->SetRate(rate);
        return;
    }
    if (!m_Player)
        return;
    float playerRate = 0;
    int32_t multiplier = ChooseCompositionRateMultiplier(rate, m_CompositionRateMultiplier,
                                                         m_ChangingCompositionRateMultiplier, playerRate);
    // Nothing would change, so the pause and seek below are skipped.
    if (multiplier == m_CompositionRateMultiplier && m_Player->Rate() == playerRate)
        return;
    m_Player->Pause();
    // A seek still pending already holds the wanted position. Otherwise it is computed with the
    // old multiplier, so this must come before the multiplier changes: item time 3 s at 2 is media
    // time 6 s, which SeekTo turns into 1.5 s at 4.
    if (!CMTimeIsValid(m_PendingSeekTime))
    {
        CMTime itemTime = m_PlayerItem ? m_PlayerItem->CurrentTime() : kCMTimeZero;
        m_PendingSeekTime = CMTimeMultiplyByFloat64(itemTime, std::max(m_CompositionRateMultiplier, 1));
    }
    if (multiplier != m_CompositionRateMultiplier)
    {
        m_CompositionRateMultiplier = multiplier;
        // Until the seek below completes, this makes GetCurrentTime report the pending time,
        // PlayerReachedEnd ignore the end, and the multiplier stay fixed.
        m_ChangingCompositionRateMultiplier = true;
        CMTime assetDuration = m_Asset ? m_Asset->Duration() : m_Composition->Duration();
        // The target length comes from the asset's duration, not from the already scaled one, so
        // repeated changes do not add up: 60 s at multiplier 4 is 15 s.
        m_Composition->ScaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->Duration()),
                                      DivideTimeByInt(assetDuration, multiplier));
        if (m_PlayerItem)
        {
            m_PlayerItem->SetAudioTimePitchAlgorithm(kAVAudioTimePitchAlgorithmVarispeed);
            m_PlayerItem->SetAudioTimePitchAlgorithm(DefaultTimePitchAlgorithm());
        }
    }
    // The tolerance is in item time: rate 4 with multiplier 4 gives 0.5 s, or 2 s of media. It is
    // granted on the side towards which playback moves, so a forward seek does not land before the
    // position and a backward one not after it.
    CMTime tolerance = CMTimeMakeWithSeconds(std::fabs(rate) * 0.5 / multiplier, GetTimeScale());
    CMTime before = rate > 0 ? kCMTimeZero : tolerance;
    CMTime after = rate < 0 ? kCMTimeZero : tolerance;
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, before, after);
    m_Player->Play();
    // Follows Play because AVPlayer's play sets the rate to 1.
    m_Player->SetRate(playerRate);
}

// Returns media time: item time 2 s at multiplier 4 is 8 s. While the multiplier changes, the
// item's clock may still belong to the old scale, so the seek target is reported instead.
CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    CMTime itemTime = m_PlayerItem ? m_PlayerItem->CurrentTime() : kCMTimeZero;
    if (m_CompositionRateMultiplier <= 1)
        return itemTime;
    return CMTimeMultiplyByFloat64(itemTime, m_CompositionRateMultiplier);
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    // A call before the loader is ready is ignored, not remembered, and Close resets the setting.
    // When looping, the player takes no action at the end, so that the seek in PlayerReachedEnd
    // carries playback on.
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? AVPlayerActionAtItemEndNone : AVPlayerActionAtItemEndPause);
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // Shortening the composition can leave the old position beyond the new end: 20 s into a 60 s
    // clip lies past the 15 s it has at multiplier 4. An end reported during the change is
    // therefore ignored.
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kCMTimeZero);
    else
        m_PlayState = 2;
    // The callback is queued on looping passes as well as at a final end.
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    UpdateQueueAdd(
        [weak]()
        {
            if (auto self = weak.lock())
                if ((*self)->m_ReachedEndCallback)
                    (*self)->m_ReachedEndCallback((*self)->m_ReachedEndCallbackTarget);
        });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    CMTime t = GetCurrentTime();
    WarningStringMsg(
        "Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.",
        CMTimeGetSeconds(t));
    // Seeking to the position already reached is what prods the player to resume.
    SeekTo(t);
}

void AVFoundationMediaLoader::HandleAudioHardwareRouteChanged(const NSDictionary& userInfo)
{
    if (m_PlayState != 1)
        return;
    auto reason = userInfo.find("AVAudioSessionRouteChangeReasonKey");
    if (reason == userInfo.end() || reason->second != "2")
        return;
    LogString("Restarting video playback after audio device change");
    // Pausing first changes the player's rate, so SetEffectivePlayerRate does not take its early
    // return for an unchanged rate.
    if (m_Player)
        m_Player->Pause();
    SetEffectivePlayerRate(m_PlaybackRate);
}

// ---- Audio tracks ----

int32_t AVFoundationMediaLoader::GetNumAudioTracks() const
{
    // Counts all audio tracks seen by ConfigureAudioOutput, tapped or not; it is 0 before that has
    // run for the first time.
    return static_cast<int32_t>(m_AudioTaps.size());
}

std::string AVFoundationMediaLoader::GetAudioLanguageCode(int32_t track) const
{
    (void)track; // the containers this host reads give no language this layer reports
    return std::string();
}

int32_t AVFoundationMediaLoader::GetNumAudioChannels(int32_t track) const
{
    if (!m_Asset || track < 0)
        return 0;
    std::vector<AVAssetTrack> tracks = m_Asset->TracksWithMediaType(kAVMediaTypeAudio);
    if (static_cast<size_t>(track) >= tracks.size() ||
        tracks[static_cast<size_t>(track)].formatDescriptions.empty())
        return 0;
    return tracks[static_cast<size_t>(track)].formatDescriptions[0].channels;
}

float AVFoundationMediaLoader::GetDirectAudioVolume(int32_t track) const
{
    // The entries exist once ConfigureAudioOutput has met a directly played track; until then the
    // volume reads as 0 and the setters do nothing.
    return track >= 0 && static_cast<size_t>(track) < m_DirectAudioInfos.size()
               ? m_DirectAudioInfos[static_cast<size_t>(track)].volume
               : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, int32_t track)
{
    if (track < 0 || static_cast<size_t>(track) >= m_DirectAudioInfos.size())
        return;
    DirectAudioInfo& info = m_DirectAudioInfos[static_cast<size_t>(track)];
    if (info.volume == volume)
        return;
    info.volume = volume;
    // A volume set while muted is stored and takes effect when SetDirectAudioMute lifts the mute.
    if (!info.mute)
        ApplyDirectVolume(track, volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(int32_t track) const
{
    return track >= 0 && static_cast<size_t>(track) < m_DirectAudioInfos.size() &&
           m_DirectAudioInfos[static_cast<size_t>(track)].mute;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, int32_t track)
{
    if (track < 0 || static_cast<size_t>(track) >= m_DirectAudioInfos.size())
        return;
    DirectAudioInfo& info = m_DirectAudioInfos[static_cast<size_t>(track)];
    if (info.mute == mute)
        return;
    info.mute = mute;
    ApplyDirectVolume(track, mute ? 0.0f : info.volume);
}

void AVFoundationMediaLoader::ApplyDirectVolume(int32_t track, float volume)
{
    if (!m_PlayerItem || !m_Asset)
        return;
    std::vector<AVAssetTrack> tracks = m_Asset->TracksWithMediaType(kAVMediaTypeAudio);
    // The callers have already refused negative numbers, so the upper bound is enough here.
    if (static_cast<size_t>(track) >= tracks.size())
        return;
    // The tapped tracks keep their parameters: only this track's are replaced.
    auto mix = std::make_shared<AVAudioMix>();
    if (std::shared_ptr<AVAudioMix> old = m_PlayerItem->AudioMix())
        for (const AVAudioMixInputParameters& parameters : old->inputParameters)
            if (parameters.trackID != tracks[static_cast<size_t>(track)].trackID)
                mix->inputParameters.push_back(parameters);
    // These new parameters carry no tap, which suits a directly played track.
    AVAudioMixInputParameters parameters;
    parameters.trackID = tracks[static_cast<size_t>(track)].trackID;
    parameters.volume = volume;
    mix->inputParameters.push_back(parameters);
    m_PlayerItem->SetAudioMix(mix);
}

// ---- Frames ----

std::shared_ptr<AVPixelBuffer> AVFoundationMediaLoader::CopyPixelBufferForItemTime(CMTime mediaTime)
{
    if (!m_VideoOutput)
        return nullptr;
    // Media time 8 s at multiplier 4 asks the output for item time 2 s.
    CMTime itemTime = DivideTimeByInt(mediaTime, std::max(m_CompositionRateMultiplier, 1));
    // Null means that there is no new picture for this time, not that something failed.
    if (!m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
        return nullptr;
    return m_VideoOutput->CopyPixelBufferForItemTime(itemTime, nullptr);
}

// ---- Serving the archive scheme ----

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(
    AVAssetResourceLoader& loader, const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
{
    (void)loader;
    const std::string& url = request->URL()->absoluteString;
    const std::string prefix = std::string(kArchiveScheme) + ":";
    // Returning false declines the request; other schemes are not served here.
    if (url.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (AVAssetResourceLoadingContentInformationRequest* information = request->ContentInformationRequest())
    {
        std::lock_guard<std::mutex> lock(m_DataProviderLock);
        information->contentType = "public.mpeg-4";
        information->contentLength =
            m_DataProvider ? static_cast<int64_t>(static_cast<uint32_t>(m_DataProvider->GetSize())) : 0;
        information->byteRangeAccessSupported = true;
    }
    AVAssetResourceLoadingDataRequest* data = request->DataRequest();
    if (!data)
        return true;
    const uint32_t chunkSize = m_ReadChunkSize;
    // Until the track has been read, 4 MiB chunks and an 8 MiB limit apply; afterwards one request
    // gets up to about eight chunks, for example 524288 bytes for a chunk of 65536.
    const uint64_t chunk = chunkSize != 0 ? chunkSize : 4194304;
    const uint64_t limit = chunkSize != 0 ? 8 * chunk : 8388608;
    // A negative length is taken as 0, which passes the loop once with an empty response and then
    // finishes.
    const uint64_t requested = static_cast<uint64_t>(std::max<int64_t>(data->RequestedLength(), 0));
    uint64_t remaining = requested;
    uint32_t position = static_cast<uint32_t>(data->RequestedOffset());
    for (;;)
    {
        // The last chunk may be shorter. With the defaults, a request for 10000000 bytes is
        // answered with two chunks of 4194304 and then ends at the limit.
        const uint64_t n = std::min(chunk, remaining);
        void* buffer = ReadBufferPool::AcquireReadBuffer(static_cast<size_t>(n));
        if (!buffer)
            return false;
        uint64_t got = 0;
        {
            // Held for one read at a time, so Close waits for at most the chunk being read. After
            // that the provider is null, got stays 0 and the request is given up.
            std::lock_guard<std::mutex> lock(m_DataProviderLock);
            if (m_DataProvider)
                got = static_cast<uint32_t>(m_DataProvider->ReadAt(position, n, buffer));
        }
        // No bytes for a nonempty chunk means an error, the end of the data or a closed provider;
        // the buffer goes back to the pool before leaving.
        if (got == 0 && n != 0)
        {
            ReadBufferPool::ReleaseReadBuffer(buffer, static_cast<size_t>(n));
            return false;
        }
        data->RespondWithData(buffer, static_cast<size_t>(got));
        // Released with the size it was acquired with, not the number of bytes read.
        ReadBufferPool::ReleaseReadBuffer(buffer, static_cast<size_t>(n));
        if (got == remaining || request->IsCancelled())
            break;
        // A short read is not an error: the next round continues right behind the bytes received.
        position += static_cast<uint32_t>(got);
        remaining -= got;
        // The difference is what has been delivered so far; reaching the limit finishes the
        // request even though bytes remain.
        if (requested - remaining >= limit)
            break;
    }
    request->FinishLoading();
    return true;
}
