#pragma once
// The media playback layer the application layer's video code calls, over MediaDecoding: URLs,
// assets with asynchronous key loading and custom-scheme resource loaders, mutable compositions
// that scale time, player items (status, tracks, outputs, end and stall notifications), players
// (rate, seeks with tolerances and completions, stepping, the action at the end) and video outputs
// that hand out BGRA pixel buffers.
//
// Clock: a player's time runs on the engine clock (GetSecondsSinceFirstCall). While the engine clock
// is a virtual one, everything answers in place so a run shows the same frames every time: key
// loading completes before LoadValuesAsynchronouslyForKeys returns, and a video output has decoded
// up to the item's time before it answers. On the monotonic clock key loading runs on a thread of the
// asset's own; pictures are still decoded in the output's calls.
//
// Sources: a "file" URL or a path is read from disk; a URL of any other scheme except http and https
// is read through the asset's resource loader, whose delegate serves loading requests (a first one
// asking for the content information, then byte ranges), from any thread, within 30 seconds of
// each request. http and https are not read by this host: their "tracks" key fails.
//
// Notifications go through NSNotificationCenter's default centre with the item as their object:
// kAVPlayerItemDidPlayToEndTimeNotification once each time playing forward reaches the end. This
// host decodes in the output's calls, so it never stalls of itself (tests post the stalled
// notification). Observations (an item's "status", a player's "currentItem") are callbacks, called
// on the thread that made the change, never under a lock of the layer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformDependent/Linux/AVFoundation/CMTime.h"
#include "PlatformDependent/Linux/AVFoundation/MediaDecoding.h"

inline constexpr const char* kAVPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* kAVPlayerItemPlaybackStalledNotification =
    "AVPlayerItemPlaybackStalledNotification";
inline constexpr const char* kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

inline constexpr const char* kAVMediaTypeVideo = "vide";
inline constexpr const char* kAVMediaTypeAudio = "soun";

inline constexpr const char* kAVAudioTimePitchAlgorithmTimeDomain = "TimeDomain";
inline constexpr const char* kAVAudioTimePitchAlgorithmVarispeed = "Varispeed";
inline constexpr const char* kAVAudioTimePitchAlgorithmSpectral = "Spectral";

// Four-character codes as the media frameworks write them ('BGRA' is 0x42475241).
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// A URL: "scheme:rest", or a path when there is no scheme.
struct NSURL
{
    std::string absoluteString;
    std::string scheme; // lower case; empty for a bare path
    std::string path;   // the part after "scheme://" (the path of a file URL)

    // Null for an empty string.
    static std::shared_ptr<NSURL> URLWithString(const std::string& text);
    // "file://" and the path made absolute.
    static std::shared_ptr<NSURL> FileURLWithPath(const std::string& path);
    bool IsFileURL() const { return scheme == "file" || scheme.empty(); }
};

// A track's picture size (its own name: the application layer's CGSize is a different record).
struct AVTrackSize
{
    float width = 0, height = 0;
};

enum AVKeyValueStatus : int32_t
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

// ---- Resource loading ----

struct AVAssetResourceLoadingContentInformationRequest
{
    std::string contentType;
    int64_t contentLength = 0;
    bool byteRangeAccessSupported = false;
};

class AVAssetResourceLoadingRequest;

class AVAssetResourceLoadingDataRequest
{
public:
    int64_t RequestedOffset() const { return m_RequestedOffset; }
    int64_t RequestedLength() const { return m_RequestedLength; }
    bool RequestsAllDataToEndOfResource() const { return m_ToEnd; }
    // The offset the next bytes given belong at.
    int64_t CurrentOffset() const;
    // Appends bytes to the answer; bytes beyond the requested length are dropped.
    void RespondWithData(const void* bytes, size_t size);

private:
    friend class AVAssetResourceLoadingRequest;
    friend class ResourceLoaderSource;
    AVAssetResourceLoadingRequest* m_Owner = nullptr;
    int64_t m_RequestedOffset = 0, m_RequestedLength = 0;
    bool m_ToEnd = false;
};

class AVAssetResourceLoadingRequest
{
public:
    // A request as the reader makes it (delegates' tests make their own).
    static std::shared_ptr<AVAssetResourceLoadingRequest>
    Create(std::shared_ptr<NSURL> url, bool contentInformation, int64_t offset, int64_t length);
    std::shared_ptr<NSURL> URL() const { return m_URL; }
    // Null for a request of bytes only.
    AVAssetResourceLoadingContentInformationRequest* ContentInformationRequest()
    {
        return m_HasInformation ? &m_Information : nullptr;
    }
    AVAssetResourceLoadingDataRequest* DataRequest() { return &m_Data; }
    void FinishLoading();
    // `code` is kept for the reader's message.
    void FinishLoadingWithError(int code);
    bool IsFinished() const;
    bool IsCancelled() const;
    // Cancels the request: the delegate's further answers are dropped.
    void Cancel();
    // What the delegate has given so far: the bytes and the number of answers.
    std::vector<uint8_t> ReceivedBytes() const;
    size_t ResponseCount() const;

private:
    friend class AVAssetResourceLoadingDataRequest;
    friend class ResourceLoaderSource;
    AVAssetResourceLoadingRequest() { m_Data.m_Owner = this; }
    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    std::shared_ptr<NSURL> m_URL;
    bool m_HasInformation = false;
    AVAssetResourceLoadingContentInformationRequest m_Information;
    AVAssetResourceLoadingDataRequest m_Data;
    std::vector<uint8_t> m_Bytes;
    size_t m_Responses = 0;
    bool m_Finished = false, m_Cancelled = false;
    int m_ErrorCode = 0;
};

class AVAssetResourceLoader;

class AVAssetResourceLoaderDelegate
{
public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    // True when the delegate will finish the request (now or later, from any thread).
    virtual bool ShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader& loader, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) = 0;
    virtual void DidCancelLoadingRequest(AVAssetResourceLoader& loader,
                                         const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
    {
        (void)loader;
        (void)request;
    }
};

class AVAssetResourceLoader
{
public:
    // The delegate is not owned; clear it (null) before it goes away. Requests are handed to it
    // on the reading thread.
    void SetDelegate(AVAssetResourceLoaderDelegate* delegate);
    AVAssetResourceLoaderDelegate* Delegate() const;

private:
    friend class ResourceLoaderSource;
    mutable std::mutex m_Mutex;
    AVAssetResourceLoaderDelegate* m_Delegate = nullptr;
};

// ---- Assets ----

struct AVFormatDescription
{
    uint32_t mediaSubType = 0;
    int32_t width = 0, height = 0; // presentation dimensions (video)
    bool hasDepth = false;
    int32_t depth = 0;                    // the depth extension, when hasDepth
    int32_t channels = 0, sampleRate = 0; // audio
};

struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType; // kAVMediaTypeVideo or kAVMediaTypeAudio
    AVTrackSize naturalSize;
    int32_t naturalTimeScale = 0;
    CMTimeRange timeRange;
    float nominalFrameRate = 0;
    float estimatedDataRate = 0;
    std::vector<AVFormatDescription> formatDescriptions;
    bool playable = true; // false for a refused audio track
    size_t containerTrack = 0;
};

class AVAsset
{
public:
    virtual ~AVAsset() = default;
    // Loaded keys only; empty before "tracks" has loaded.
    virtual std::vector<AVAssetTrack> Tracks() const = 0;
    std::vector<AVAssetTrack> TracksWithMediaType(const std::string& mediaType) const;
    virtual CMTime Duration() const = 0;
    virtual bool IsPlayable() const = 0;
};

class AVURLAsset : public AVAsset, public std::enable_shared_from_this<AVURLAsset>
{
public:
    // Null for a null URL.
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(std::shared_ptr<NSURL> url,
                                                       bool preferPreciseDurationAndTiming);
    ~AVURLAsset() override;

    std::shared_ptr<NSURL> URL() const { return m_URL; }
    AVAssetResourceLoader& ResourceLoader() { return *m_ResourceLoader; }

    // Loads the keys ("tracks", "duration", "playable"; others fail) and then calls the completion
    // once, on the loading thread (in place on the virtual clock). A second call while a load runs
    // waits for it, then loads what is still unloaded.
    void LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys,
                                         std::function<void()> completion);
    AVKeyValueStatus StatusOfValueForKey(const std::string& key, std::string* error) const;
    // Stops a load in progress: the keys it has not loaded become cancelled.
    void CancelLoading();

    std::vector<AVAssetTrack> Tracks() const override;
    CMTime Duration() const override;
    bool IsPlayable() const override;

    // The opened container once "tracks" has loaded (for items), or null.
    std::shared_ptr<const MediaContainer> Container() const;

private:
    AVURLAsset() = default;
    friend class AVPlayerItem;
    friend class AVAssetReader;
    void Load(const std::vector<std::string>& keys);
    // Waits for a load in progress, then loads the tracks in place if nothing has.
    void EnsureTracksLoaded();
    std::shared_ptr<MediaByteSource> OpenSource(std::string& error);

    std::shared_ptr<NSURL> m_URL;
    std::shared_ptr<AVAssetResourceLoader> m_ResourceLoader = std::make_shared<AVAssetResourceLoader>();
    std::map<std::string, AVKeyValueStatus> m_KeyStatus;
    mutable std::mutex m_Mutex;
    std::thread m_Loader;
    std::shared_ptr<std::atomic<bool>> m_CancelFlag = std::make_shared<std::atomic<bool>>(false);
    std::string m_Error;
    std::shared_ptr<const MediaContainer> m_Container;
    std::vector<AVAssetTrack> m_Tracks;
    CMTime m_Duration = kCMTimeInvalid;
};

// A copy of one asset's range whose time can be scaled: a composition time t shows the asset at
// t * (the inserted duration / the composition's duration).
class AVMutableComposition : public AVAsset
{
public:
    static std::shared_ptr<AVMutableComposition> Composition()
    {
        return std::make_shared<AVMutableComposition>();
    }
    // Inserts the asset's range at `at` (only one source range is held; a second insert replaces it).
    bool InsertTimeRange(CMTimeRange range, const std::shared_ptr<AVURLAsset>& asset, CMTime at);
    // Scales the whole held range to `duration` (other ranges are refused).
    void ScaleTimeRange(CMTimeRange range, CMTime duration);

    std::vector<AVAssetTrack> Tracks() const override;
    CMTime Duration() const override;
    bool IsPlayable() const override;

    std::shared_ptr<AVURLAsset> Source() const;
    CMTime SourceStart() const;
    // Seconds of the source per second of composition time (1 when unscaled).
    double SourceSecondsPerSecond() const;

private:
    mutable std::mutex m_Mutex;
    std::shared_ptr<AVURLAsset> m_Source;
    CMTimeRange m_SourceRange{kCMTimeZero, kCMTimeZero};
    CMTime m_Duration = kCMTimeZero;
};

// ---- Items, outputs, players ----

enum AVPlayerItemStatus : int32_t
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

struct AVPixelBuffer
{
    uint32_t width = 0, height = 0;
    uint32_t pixelFormat = FourCC("BGRA");
    std::vector<uint8_t> bytes; // width * height * 4, rows top first
};

struct AVPixelBufferAttributes
{
    uint32_t pixelFormat = FourCC("BGRA");
    bool openGLESCompatible = false;
    bool metalCompatible = false;
};

class AVPlayerItem;

class AVPlayerItemVideoOutput
{
public:
    // Null for a pixel format other than BGRA.
    static std::shared_ptr<AVPlayerItemVideoOutput>
    WithPixelBufferAttributes(const AVPixelBufferAttributes& attributes);

    // The item's time at the engine clock's `seconds`.
    CMTime ItemTimeForHostTime(double seconds) const;
    // Whether the picture on show at item time `t` differs from the last one copied.
    bool HasNewPixelBufferForItemTime(CMTime t);
    // The picture on show at item time `t`, with its own item time; null when the output is not
    // on a ready item or the picture cannot be decoded (the item then fails).
    std::shared_ptr<AVPixelBuffer> CopyPixelBufferForItemTime(CMTime t, CMTime* outDisplayTime);

private:
    friend class AVPlayerItem;
    std::mutex m_Mutex;
    std::weak_ptr<AVPlayerItem> m_Item;
    std::unique_ptr<MediaVideoDecoder> m_Decoder;
    double m_LastCopiedTime = -1;
};

struct AVPlayerItemTrack
{
    AVAssetTrack assetTrack;
    bool enabled = true;
};

// ---- Audio processing taps and audio mixes ----

// One non-interleaved channel of float samples.
struct AudioBuffer
{
    uint32_t numberChannels = 1;
    uint32_t dataByteSize = 0;
    float* data = nullptr;
};

struct AudioBufferList
{
    std::vector<AudioBuffer> buffers;
};

struct MTAudioProcessingTap;
using MTAudioProcessingTapRef = MTAudioProcessingTap*;

struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(MTAudioProcessingTapRef tap, void* clientInfo, void** storageOut) = nullptr;
    void (*finalize)(MTAudioProcessingTapRef tap) = nullptr;
    // The most frames one process call asks for, and the track's format.
    void (*prepare)(MTAudioProcessingTapRef tap, int64_t maxFrames, uint32_t channels,
                    double sampleRate) = nullptr;
    void (*unprepare)(MTAudioProcessingTapRef tap) = nullptr;
    void (*process)(MTAudioProcessingTapRef tap, int64_t frames, uint32_t flags, AudioBufferList* buffers,
                    int64_t* framesOut, uint32_t* flagsOut) = nullptr;
};

inline constexpr uint32_t kMTAudioProcessingTapCreationFlag_PostEffects = 1u << 1;

// A counted tap (one reference for the creator); the finalize callback runs with the last release.
// 0 on success.
int32_t MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags,
                                   MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
void MTAudioProcessingTapRetain(MTAudioProcessingTapRef tap);
void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap);
// Inside a process call: the track's source samples for this call into the list's buffers (one per
// channel, each as long as its data byte size allows), their media time range (of zero duration
// after a jump in time), and the frames given. Not 0 outside a process call.
int32_t MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, int64_t frames,
                                           AudioBufferList* buffers, uint32_t* flagsOut,
                                           CMTimeRange* timeRangeOut, int64_t* framesOut);

struct AVAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    // A reference of the parameters' own (retained when set).
    MTAudioProcessingTapRef audioTapProcessor = nullptr;

    AVAudioMixInputParameters() = default;
    AVAudioMixInputParameters(const AVAudioMixInputParameters& other);
    AVAudioMixInputParameters& operator=(const AVAudioMixInputParameters& other);
    ~AVAudioMixInputParameters();
    void SetAudioTapProcessor(MTAudioProcessingTapRef tap);
};

struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

class AVPlayer;

class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem>
{
public:
    // The item over a URL asset or a composition over one; null for anything else.
    static std::shared_ptr<AVPlayerItem> PlayerItemWithAsset(std::shared_ptr<AVAsset> asset);
    ~AVPlayerItem();

    std::shared_ptr<AVAsset> Asset() const { return m_Asset; }
    AVPlayerItemStatus Status() const;
    std::string ErrorDescription() const;
    // The item's duration (invalid until ready).
    CMTime Duration() const;
    // The player's time when on a player, else zero.
    CMTime CurrentTime() const;

    std::vector<AVPlayerItemTrack> Tracks() const;
    void SetTrackEnabled(size_t index, bool enabled);
    // Whether the item can step forward a frame: it is ready to play and one of its video tracks is
    // enabled.
    bool CanStepForward() const;

    void SetAudioTimePitchAlgorithm(const std::string& algorithm);
    std::string AudioTimePitchAlgorithm() const;

    // Adding an output twice adds it once.
    void AddOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    void RemoveOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> Outputs() const;

    // Observation of "status": called with each new status (and at once with the current one when
    // `initial`). Returns a token above 0.
    uint64_t AddStatusObserver(std::function<void(AVPlayerItemStatus)> observer, bool initial);
    void RemoveStatusObserver(uint64_t token);

    // The audio mix: a track whose parameters carry a tap has its samples handed to the tap as the
    // player's time moves forward (in the player's calls, on their thread), in blocks of at most
    // 4096 frames; a jump in time (a seek, a rate change backwards, more than a second at once)
    // gives the tap one call of an empty time range. Tracks without a tap are not rendered on this
    // host.
    void SetAudioMix(std::shared_ptr<AVAudioMix> mix);
    std::shared_ptr<AVAudioMix> AudioMix() const;

    // Media seconds of the source at item time `t`, and back.
    double MediaSecondsForItemTime(CMTime t) const;
    CMTime ItemTimeForMediaSeconds(double seconds) const;

private:
    friend class AVPlayer;
    friend class AVPlayerItemVideoOutput;
    AVPlayerItem() = default;
    // Reads the asset's tracks (waiting for their load); the status becomes ready or failed.
    void Prepare();
    void SetStatus(AVPlayerItemStatus status, const std::string& error);
    std::shared_ptr<const MediaContainer> ContainerForOutputs() const;

    std::shared_ptr<AVAsset> m_Asset;
    std::shared_ptr<AVURLAsset> m_Source;
    mutable std::mutex m_Mutex;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    std::string m_Error;
    std::vector<AVPlayerItemTrack> m_Tracks;
    std::string m_TimePitch = kAVAudioTimePitchAlgorithmTimeDomain;
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> m_Outputs;
    struct StatusObserver
    {
        uint64_t token;
        std::shared_ptr<std::function<void(AVPlayerItemStatus)>> callback;
    };
    std::vector<StatusObserver> m_StatusObservers;
    uint64_t m_NextToken = 1;
    // Renders the tapped tracks up to media time `seconds` (`jumped`: the time did not run there).
    void RenderAudio(double seconds, bool jumped);
    struct TapState;
    std::shared_ptr<AVAudioMix> m_AudioMix;
    std::vector<std::shared_ptr<TapState>> m_TapStates;
    std::mutex m_AudioMutex;
    std::weak_ptr<AVPlayer> m_Player;
    std::shared_ptr<const MediaContainer> m_Container;
    double m_SourceStart = 0, m_SourcePerItemSecond = 1;
    CMTime m_Duration = kCMTimeInvalid;
    // Read by the player under its own lock: atomic rather than under the item's.
    std::atomic<int32_t> m_TimeScale{600};
};

enum AVPlayerActionAtItemEnd : int32_t
{
    AVPlayerActionAtItemEndAdvance = 0,
    AVPlayerActionAtItemEndPause = 1,
    AVPlayerActionAtItemEndNone = 2,
};

class AVPlayer : public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> PlayerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    ~AVPlayer();

    std::shared_ptr<AVPlayerItem> CurrentItem() const;
    // Prepares the item if it is new (its status becomes ready or failed before this returns);
    // null removes the current item.
    void ReplaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    // Observation of "currentItem": called with whether the new value is an item.
    uint64_t AddCurrentItemObserver(std::function<void(bool hasItem)> observer, bool initial);
    void RemoveCurrentItemObserver(uint64_t token);

    float Rate() const;
    // Any finite rate; a negative one plays backwards. 0 pauses.
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }

    AVPlayerActionAtItemEnd ActionAtItemEnd() const;
    void SetActionAtItemEnd(AVPlayerActionAtItemEnd action);

    // The current item's time (zero without an item), between zero and its duration. Reaching the
    // end while playing forward posts the end notification (once until the time leaves the end)
    // and, with the pause action, sets the rate to 0.
    CMTime CurrentTime();

    // Moves to a time within [time - toleranceBefore, time + toleranceAfter]: the sync frame
    // nearest the target inside that window when there is one, else the target itself. The
    // completion runs on the main run loop with true, or with false when a later seek replaced
    // this one before it ran.
    void SeekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                    std::function<void(bool finished)> completion);
    void SeekToTime(CMTime time, std::function<void(bool finished)> completion)
    {
        SeekToTime(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity, std::move(completion));
    }
    // Pauses and moves by `count` frames from the one on show (clamped to the first and last).
    void StepByCount(int count);

private:
    AVPlayer() = default;
    double NowItemSeconds(double clock) const; // under m_Mutex
    void Anchor(double itemSeconds);           // under m_Mutex
    std::vector<double> FrameTimesInItem() const;
    std::vector<double> KeyTimesInItem() const;

    mutable std::mutex m_Mutex;
    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0;
    AVPlayerActionAtItemEnd m_ActionAtItemEnd = AVPlayerActionAtItemEndPause;
    double m_AnchorItemSeconds = 0, m_AnchorClock = 0;
    bool m_EndPosted = false;
    uint64_t m_SeekGeneration = 0;
    struct ItemObserver
    {
        uint64_t token;
        std::shared_ptr<std::function<void(bool)>> callback;
    };
    std::vector<ItemObserver> m_ItemObservers;
    uint64_t m_NextToken = 1;
    std::vector<double> m_FrameTimes, m_KeyTimes; // media seconds, from the item's first video track
    std::function<void(bool)> m_PendingSeekCompletion;
    bool m_AudioJumped = true;
};

// ---- Asset readers ----
//
// A reader hands out an asset's decoded pictures one after another, in presentation order, for a
// time range of the asset: the frames shown at some time inside it (the frame on show at its start
// comes first). It reads URL assets (their "tracks" are loaded in place when they are not yet) and
// decodes only video, to 32-bit BGRA. Each output decodes through a decoder of its own, opened when
// reading starts. Errors are texts (the reader's Error()); once failed or cancelled a reader hands
// out nothing more.
//
// Threads: one thread at a time drives a reader and its outputs (cancelling too); Status() and
// Error() may be read from any thread.

enum AVAssetReaderStatus : int32_t
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

// The output settings' key of the pixel format (the only key an output takes).
inline constexpr const char* kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
using AVOutputSettings = std::map<std::string, uint32_t>;

// One decoded picture and the asset time it is shown from.
struct CMSampleBuffer
{
    std::shared_ptr<AVPixelBuffer> imageBuffer;
    CMTime presentationTimeStamp = kCMTimeInvalid;
};

inline std::shared_ptr<AVPixelBuffer> CMSampleBufferGetImageBuffer(const CMSampleBuffer* buffer)
{
    return buffer != nullptr ? buffer->imageBuffer : nullptr;
}
inline CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer* buffer)
{
    return buffer != nullptr ? buffer->presentationTimeStamp : kCMTimeInvalid;
}

class AVAssetReader;

class AVAssetReaderTrackOutput
{
public:
    // Null for a track that is not video, or settings other than the one entry
    // kCVPixelBufferPixelFormatTypeKey -> BGRA.
    static std::shared_ptr<AVAssetReaderTrackOutput>
    AssetReaderTrackOutputWithTrack(const AVAssetTrack& track, const AVOutputSettings& settings);
    ~AVAssetReaderTrackOutput();

    const AVAssetTrack& Track() const { return m_Track; }
    // Every sample buffer owns its pixels on this host; the choice is kept for callers to read.
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopiesSampleData = copies; }
    bool AlwaysCopiesSampleData() const { return m_AlwaysCopiesSampleData; }

    // The next picture while the reader is reading; null at the end of the range (the reader is
    // then completed), on a decoding error (the reader is then failed) and when not reading.
    std::shared_ptr<CMSampleBuffer> CopyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;

    AVAssetTrack m_Track;
    bool m_AlwaysCopiesSampleData = true;
    std::weak_ptr<AVAssetReader> m_Reader;
    std::unique_ptr<MediaVideoDecoder> m_Decoder;
    std::vector<double> m_Times; // media seconds of the frames inside the range
    size_t m_Next = 0;
    bool m_Finished = false;
};

class AVAssetReader : public std::enable_shared_from_this<AVAssetReader>
{
public:
    // The reader of a URL asset; null with the error when the asset is not one or its tracks cannot
    // be loaded.
    static std::shared_ptr<AVAssetReader> AssetReaderWithAsset(std::shared_ptr<AVAsset> asset,
                                                               std::string* error);
    ~AVAssetReader();

    std::shared_ptr<AVAsset> Asset() const { return m_Source; }
    AVAssetReaderStatus Status() const;
    // Empty unless the reader failed.
    std::string Error() const;

    // From zero to positive infinity until set; only before reading starts (later ranges are
    // ignored). A range that is not numeric in its start or has a negative duration is ignored.
    void SetTimeRange(CMTimeRange range);
    CMTimeRange TimeRange() const { return m_TimeRange; }

    // Whether the output can be added: the reader has not started, the output is not on a reader
    // yet, and its track is one of the asset's video tracks.
    bool CanAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const;
    // Adds the output when it can be added (else nothing).
    void AddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);
    const std::vector<std::shared_ptr<AVAssetReaderTrackOutput>>& Outputs() const { return m_Outputs; }

    // Opens each output's decoder and becomes reading; false with the reader failed (and its error
    // set) when there is no output, a decoder cannot be opened, or the reader was started before.
    bool StartReading();
    // Stops reading (from unknown or reading): the reader becomes cancelled and its outputs' decoders
    // are closed.
    void CancelReading();

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;
    void Fail(const std::string& error);
    // One output has handed out its last picture: the reader completes when every output has.
    void OutputFinished();

    std::shared_ptr<AVURLAsset> m_Source;
    std::shared_ptr<const MediaContainer> m_Container;
    CMTimeRange m_TimeRange{kCMTimeZero, kCMTimePositiveInfinity};
    std::vector<std::shared_ptr<AVAssetReaderTrackOutput>> m_Outputs;
    mutable std::mutex m_Mutex;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    std::string m_Error;
};
