/*
 * Implements media loading, playback and frame reading on Linux over MediaContainer and its
 * decoders. An AVURLAsset opens a byte source, a local file or a delegate-fed loader for custom
 * schemes, and builds its tracks; a composition maps one range of such an asset to a new length,
 * and an AVPlayerItem prepares either. Playback time is computed from an anchor and the engine
 * clock when asked for, and that same query renders tapped audio and posts the end notification.
 * Video outputs and asset readers open their own decoders on the shared container. Locks nest
 * player or output first, then item, then asset, and observers run with those locks released.
 */
#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <unistd.h>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// How long a reader waits for the resource loader's delegate to finish one request.
constexpr auto kLoadingRequestTimeout = std::chrono::seconds(30);
// The least a read asks the delegate for (the rest is kept for the reads that follow).
constexpr int64_t kLoadingRequestMinimum = 256 * 1024;

// True when the engine clock is not monotonic. LoadValuesAsynchronouslyForKeys then loads on the
// calling thread, so the completion has already run when it returns.
bool InPlace()
{
    return !IsEngineClockMonotonic();
}

// Folds ASCII letters only, so the result does not depend on the locale. URLWithString stores
// schemes in this form, which lets later code compare them with lower-case literals.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

// ---- URLs ----

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text)
{
    if (text.empty())
        return nullptr;
    auto url = std::make_shared<NSURL>();
    url->absoluteString = text;
    size_t colon = text.find(':');
    bool hasScheme = colon != std::string::npos && colon > 0 &&
                     ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
    for (size_t i = 1; hasScheme && i < colon; ++i)
    {
        char c = text[i];
        hasScheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
    }
    if (!hasScheme)
    {
        url->path = text;
        return url;
    }
    url->scheme = Lower(text.substr(0, colon));
    std::string rest = text.substr(colon + 1);
    if (rest.compare(0, 2, "//") == 0)
        rest = rest.substr(2);
    if (url->scheme == "file" && rest.compare(0, 9, "localhost") == 0)
        rest = rest.substr(9);
    url->path = rest;
    return url;
}

std::shared_ptr<NSURL> NSURL::FileURLWithPath(const std::string& path)
{
    // A relative path is anchored to the working directory of this moment, so a later change of
    // directory does not move the URL. If the directory cannot be read, the path stays as given.
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/')
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)))
            absolute = std::string(cwd) + "/" + path;
    }
    auto url = std::make_shared<NSURL>();
    url->scheme = "file";
    url->path = absolute;
    url->absoluteString = "file://" + absolute;
    return url;
}

// ---- Resource loading ----

int64_t AVAssetResourceLoadingDataRequest::CurrentOffset() const
{
    // The next byte the delegate should supply: a request from offset 1000 that has received 300
    // bytes answers 1300. The bytes live in the owning request, hence its mutex.
    std::lock_guard<std::mutex> lock(m_Owner->m_Mutex);
    return m_RequestedOffset + static_cast<int64_t>(m_Owner->m_Bytes.size());
}

// Appends a piece of the answer; a delegate may call this many times, from any thread. Data that
// arrives after the request finished or was cancelled is dropped, which keeps the bytes stable for
// the reader that takes them.
void AVAssetResourceLoadingDataRequest::RespondWithData(const void* bytes, size_t size)
{
    std::lock_guard<std::mutex> lock(m_Owner->m_Mutex);
    if (m_Owner->m_Finished || m_Owner->m_Cancelled || !bytes)
        return;
    // Never stores more than was asked for: a request of 2 bytes answered with 5 keeps the first
    // 2. The inner minimum keeps the unsigned subtraction from wrapping.
    size_t room = static_cast<size_t>(m_RequestedLength) -
                  std::min(m_Owner->m_Bytes.size(), static_cast<size_t>(m_RequestedLength));
    size_t take = std::min(room, size);
    const auto* from = static_cast<const uint8_t*>(bytes);
    m_Owner->m_Bytes.insert(m_Owner->m_Bytes.end(), from, from + take);
    ++m_Owner->m_Responses;
}

std::shared_ptr<AVAssetResourceLoadingRequest>
AVAssetResourceLoadingRequest::Create(std::shared_ptr<NSURL> url, bool contentInformation, int64_t offset,
                                      int64_t length)
{
    std::shared_ptr<AVAssetResourceLoadingRequest> request(new AVAssetResourceLoadingRequest());
    request->m_URL = std::move(url);
    request->m_HasInformation = contentInformation;
    request->m_Data.m_RequestedOffset = offset;
    // RespondWithData casts this length to an unsigned size, so a negative one must not get
    // through.
    request->m_Data.m_RequestedLength = length < 0 ? 0 : length;
    return request;
}

void AVAssetResourceLoadingRequest::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Finished)
            return;
        m_Cancelled = true;
    }
    m_Done.notify_all();
}

std::vector<uint8_t> AVAssetResourceLoadingRequest::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes;
}

size_t AVAssetResourceLoadingRequest::ResponseCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Responses;
}

void AVAssetResourceLoadingRequest::FinishLoading()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Finished || m_Cancelled)
            return;
        m_Finished = true;
    }
    m_Done.notify_all();
}

void AVAssetResourceLoadingRequest::FinishLoadingWithError(int code)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Finished || m_Cancelled)
            return;
        m_Finished = true;
        // Zero means success to the waiting reader, so an error reported with code 0 is stored as
        // -1 to remain a failure.
        m_ErrorCode = code == 0 ? -1 : code;
    }
    m_Done.notify_all();
}

bool AVAssetResourceLoadingRequest::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Finished;
}

bool AVAssetResourceLoadingRequest::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cancelled;
}

void AVAssetResourceLoader::SetDelegate(AVAssetResourceLoaderDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
}

AVAssetResourceLoaderDelegate* AVAssetResourceLoader::Delegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

// The bytes of a custom-scheme URL, asked of the resource loader's delegate.
class ResourceLoaderSource final : public MediaByteSource
{
public:
    ResourceLoaderSource(std::shared_ptr<AVAssetResourceLoader> loader, std::shared_ptr<NSURL> url,
                         std::shared_ptr<std::atomic<bool>> cancel)
        : m_Loader(std::move(loader)), m_URL(std::move(url)), m_Cancel(std::move(cancel))
    {
    }

    // Must succeed before any read: it fetches the content length, which ReadAt uses to bound its
    // requests. A missing or non-positive length fails the open.
    bool Start(std::string& error)
    {
        // A two-byte request is enough to carry the content information; the bytes themselves are
        // not used.
        auto request = Ask(0, 2, true, error);
        if (!request)
            return false;
        if (request->m_Information.contentLength <= 0)
        {
            error = "the resource loader gave no content length";
            return false;
        }
        m_Length = request->m_Information.contentLength;
        return true;
    }

    int64_t Size() override { return m_Length; }

    // Serves reads from one cached window and refills it through the delegate on a miss. Returns 0
    // at or past the end, a short count when a later request fails after some bytes were copied,
    // and -1 when nothing could be read. The mutex is held across the requests, so concurrent
    // readers take turns on the one cache.
    int64_t ReadAt(int64_t offset, uint8_t* destination, int64_t size) override
    {
        std::lock_guard<std::mutex> lock(m_ReadMutex);
        if (offset < 0 || size < 0)
            return -1;
        if (offset >= m_Length)
            return 0;
        size = std::min(size, m_Length - offset);
        int64_t done = 0;
        while (done < size)
        {
            int64_t at = offset + done;
            if (at >= m_CacheOffset && at < m_CacheOffset + static_cast<int64_t>(m_Cache.size()))
            {
                int64_t n = std::min(size - done, m_CacheOffset + static_cast<int64_t>(m_Cache.size()) - at);
                std::copy_n(m_Cache.data() + (at - m_CacheOffset), n, destination + done);
                done += n;
                continue;
            }
            // Small reads are widened to 256 KiB but never past the end. Reading 1000 bytes at
            // 5000 of a large file asks for 262144 bytes, so a following read at 6000 comes from
            // the cache.
            int64_t length = std::min(std::max(size - done, kLoadingRequestMinimum), m_Length - at);
            std::string error;
            auto request = Ask(at, length, false, error);
            // An empty answer must stop the loop, since it would make no progress. A shorter
            // answer than asked is fine: the loop copies it and asks again from where it ended.
            if (!request || request->m_Bytes.empty())
                return done > 0 ? done : -1;
            m_CacheOffset = at;
            m_Cache = std::move(request->m_Bytes);
        }
        return done;
    }

private:
    // Sends one request to the delegate and blocks until it is finished, the asset is cancelled or
    // the timeout passes. Returns null with the error text on each failure, so a returned request
    // is a successful one.
    std::shared_ptr<AVAssetResourceLoadingRequest> Ask(int64_t offset, int64_t length, bool information,
                                                       std::string& error)
    {
        AVAssetResourceLoaderDelegate* delegate = m_Loader->Delegate();
        if (!delegate)
        {
            error = "no resource loader delegate for \"" + m_URL->absoluteString + "\"";
            return nullptr;
        }
        std::shared_ptr<AVAssetResourceLoadingRequest> request =
            AVAssetResourceLoadingRequest::Create(m_URL, information, offset, length);
        // The delegate may finish the request inside this call; the loop below tests the flag
        // before it waits, so that early finish is not missed.
        if (!delegate->ShouldWaitForLoadingOfRequestedResource(*m_Loader, request))
        {
            error = "the resource loader declined \"" + m_URL->absoluteString + "\"";
            return nullptr;
        }
        auto deadline = std::chrono::steady_clock::now() + kLoadingRequestTimeout;
        std::unique_lock<std::mutex> lock(request->m_Mutex);
        while (!request->m_Finished)
        {
            if (m_Cancel->load() || std::chrono::steady_clock::now() >= deadline)
            {
                // The flag is set directly because the request's mutex is already held here;
                // calling Cancel would lock it a second time.
                request->m_Cancelled = true;
                // Unlocked before the delegate is told, as the delegate may call back into the
                // request, whose methods take this mutex. The delegate is fetched again because it
                // may have been replaced or cleared during the wait.
                lock.unlock();
                if (AVAssetResourceLoaderDelegate* current = m_Loader->Delegate())
                    current->DidCancelLoadingRequest(*m_Loader, request);
                error = "the loading request was cancelled";
                return nullptr;
            }
            // The asset's cancel flag has no condition variable of its own, so the wait wakes
            // every 50 ms to look at it.
            request->m_Done.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (request->m_ErrorCode != 0)
        {
            error = "the resource loader failed (" + std::to_string(request->m_ErrorCode) + ")";
            return nullptr;
        }
        // The caller reads and moves the bytes without the lock: once finished, RespondWithData
        // adds nothing more.
        return request;
    }

    std::shared_ptr<AVAssetResourceLoader> m_Loader;
    std::shared_ptr<NSURL> m_URL;
    // Shared with the asset, which raises it from CancelLoading and its destructor; a read blocked
    // in Ask then gives up.
    std::shared_ptr<std::atomic<bool>> m_Cancel;
    std::mutex m_ReadMutex;
    int64_t m_Length = 0;
    // Media offset of the cache's first byte. It changes together with the cache, under the read
    // mutex.
    int64_t m_CacheOffset = 0;
    std::vector<uint8_t> m_Cache;
};

// ---- Assets ----

std::vector<AVAssetTrack> AVAsset::TracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AVAssetTrack> out;
    for (const AVAssetTrack& track : Tracks())
        if (track.mediaType == mediaType)
            out.push_back(track);
    return out;
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(std::shared_ptr<NSURL> url,
                                                        bool preferPreciseDurationAndTiming)
{
    (void)preferPreciseDurationAndTiming; // the index gives exact times
    if (!url)
        return nullptr;
    std::shared_ptr<AVURLAsset> asset(new AVURLAsset());
    asset->m_URL = std::move(url);
    return asset;
}

AVURLAsset::~AVURLAsset()
{
    // Raised before the join, so that a load waiting on the resource loader's delegate ends soon
    // instead of holding the destructor until its timeout.
    m_CancelFlag->store(true);
    if (m_Loader.joinable())
    {
        // The last reference can be dropped by the completion on the loader thread itself. A
        // thread cannot join itself, and destroying a joinable std::thread terminates the process,
        // so it is detached.
        if (m_Loader.get_id() == std::this_thread::get_id())
            m_Loader.detach();
        else
            m_Loader.join();
    }
}

// Chooses the byte source by scheme: file URLs are opened directly, http and https are refused,
// and everything else goes to the resource loader's delegate. For the last kind the content length
// has already been obtained when this returns.
std::shared_ptr<MediaByteSource> AVURLAsset::OpenSource(std::string& error)
{
    if (m_URL->IsFileURL())
        return OpenMediaFileSource(m_URL->path, error);
    if (m_URL->scheme == "http" || m_URL->scheme == "https")
    {
        error = "http and https are not read on this host";
        return nullptr;
    }
    auto source = std::make_shared<ResourceLoaderSource>(m_ResourceLoader, m_URL, m_CancelFlag);
    if (!source->Start(error))
        return nullptr;
    return source;
}

// Works in three steps: mark the wanted keys as loading under the lock, open and parse without it,
// then publish the result under it. Other threads can therefore query statuses during slow input.
// One container serves all three supported keys, so it is opened at most once per call.
void AVURLAsset::Load(const std::vector<std::string>& keys)
{
    bool needContainer = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& key : keys)
        {
            // An unsupported key fails alone and does not disturb the others.
            if (key != "tracks" && key != "duration" && key != "playable")
            {
                m_KeyStatus[key] = AVKeyValueStatusFailed;
                continue;
            }
            AVKeyValueStatus& status = m_KeyStatus[key];
            if (status == AVKeyValueStatusLoaded)
                continue;
            // An earlier load already produced the container, so a newly asked key is ready
            // without touching the source again.
            if (m_Container)
                status = AVKeyValueStatusLoaded;
            else
            {
                status = AVKeyValueStatusLoading;
                needContainer = true;
            }
        }
    }
    if (!needContainer)
        return;
    std::string error;
    std::shared_ptr<const MediaContainer> container;
    if (std::shared_ptr<MediaByteSource> source = OpenSource(error))
        container = MediaContainer::Open(source, error);
    std::vector<AVAssetTrack> tracks;
    CMTime duration = kCMTimeInvalid;
    if (container)
    {
        const auto& infos = container->Tracks();
        for (size_t i = 0; i < infos.size(); ++i)
        {
            const MediaTrackInfo& info = infos[i];
            AVAssetTrack track;
            track.trackID = info.trackID;
            track.mediaType = info.video ? kAVMediaTypeVideo : kAVMediaTypeAudio;
            track.naturalTimeScale = info.timeScale;
            track.timeRange = CMTimeRangeMake(CMTimeMake(info.startTicks, info.timeScale),
                                              CMTimeMake(info.durationTicks, info.timeScale));
            track.nominalFrameRate = static_cast<float>(info.nominalFrameRate);
            track.estimatedDataRate = static_cast<float>(info.estimatedDataRate);
            track.playable = !info.refused;
            // The index within the container, which is what decoders are created with; it is
            // separate from the track's own id.
            track.containerTrack = i;
            AVFormatDescription description;
            description.mediaSubType = info.mediaSubType;
            if (info.video)
            {
                track.naturalSize =
                    AVTrackSize{static_cast<float>(info.width), static_cast<float>(info.height)};
                description.width = info.width;
                description.height = info.height;
                description.hasDepth = info.depth > 0;
                description.depth = info.depth;
            }
            else
            {
                description.channels = info.channels;
                description.sampleRate = info.sampleRate;
            }
            track.formatDescriptions.push_back(description);
            tracks.push_back(track);
            // The asset lasts until the end of the first video track that has a length, its start
            // offset included: start 512 and length 15360 at scale 15360 end at 15872 ticks, about
            // 1.03 s. Without such a track the container's own duration is used below, in
            // microseconds.
            if (info.video && !CMTimeIsValid(duration) && info.durationTicks > 0)
                duration = CMTimeMake(info.startTicks + info.durationTicks, info.timeScale);
        }
        if (!CMTimeIsValid(duration))
            duration = CMTimeMakeWithSeconds(container->DurationSeconds(), 1000000);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [key, status] : m_KeyStatus)
    {
        // Settles the keys marked as loading and leaves loaded or unsupported ones alone. A
        // failure while the cancel flag is up is reported as cancelled, not failed.
        if (status != AVKeyValueStatusLoading)
            continue;
        if (container)
            status = AVKeyValueStatusLoaded;
        else
            status = m_CancelFlag->load() ? AVKeyValueStatusCancelled : AVKeyValueStatusFailed;
    }
    if (container)
    {
        m_Container = container;
        m_Tracks = std::move(tracks);
        m_Duration = duration;
        m_Error.clear();
    }
    else
        m_Error = error;
}

// Loads the keys on a thread of the asset and then calls the completion there, or does both in
// place when InPlace says so. A call from another thread first waits for an earlier load, its
// completion included. The completion runs on failure too, so it must check the key statuses.
void AVURLAsset::LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys,
                                                 std::function<void()> completion)
{
    if (m_Loader.joinable() && m_Loader.get_id() != std::this_thread::get_id())
        m_Loader.join();
    if (InPlace())
    {
        Load(keys);
        if (completion)
            completion();
        return;
    }
    // The thread holds no reference to the asset: the destructor cancels and joins it.
    m_Loader = std::thread(
        [this, keys, completion = std::move(completion)]()
        {
            Load(keys);
            if (completion)
                completion();
        });
}

// Blocks until the tracks are loaded or have failed, loading them on the calling thread if needed.
// An earlier asynchronous load is waited for first, so its result is reused; when the caller is
// that load's own completion the wait is skipped, as the load is done by then.
void AVURLAsset::EnsureTracksLoaded()
{
    if (m_Loader.joinable() && m_Loader.get_id() != std::this_thread::get_id())
        m_Loader.join();
    if (StatusOfValueForKey("tracks", nullptr) != AVKeyValueStatusLoaded)
        Load({"tracks", "duration", "playable"});
}

AVKeyValueStatus AVURLAsset::StatusOfValueForKey(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_KeyStatus.find(key);
    AVKeyValueStatus status = it == m_KeyStatus.end() ? AVKeyValueStatusUnknown : it->second;
    // The text is filled for a failed status and emptied for the rest. It is the asset's last load
    // error, not one per key, so an unsupported key on a healthy asset gets the general text.
    if (error)
        *error =
            status == AVKeyValueStatusFailed ? (m_Error.empty() ? "the key cannot be loaded" : m_Error) : "";
    return status;
}

void AVURLAsset::CancelLoading()
{
    // Does not wait: the load notices the flag at its next check and settles its keys later.
    m_CancelFlag->store(true);
}

std::vector<AVAssetTrack> AVURLAsset::Tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

CMTime AVURLAsset::Duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

bool AVURLAsset::IsPlayable() const
{
    // One playable track is enough, so a file with refused audio and good video still plays.
    // Before a successful load the answer is false.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Container)
        return false;
    for (const AVAssetTrack& track : m_Tracks)
        if (track.playable)
            return true;
    return false;
}

std::shared_ptr<const MediaContainer> AVURLAsset::Container() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Container;
}

// ---- Compositions ----

bool AVMutableComposition::InsertTimeRange(CMTimeRange range, const std::shared_ptr<AVURLAsset>& asset,
                                           CMTime at)
{
    // The composition holds a single segment that starts at its time zero. Any other insertion
    // time, an empty range or a non-numeric one is refused; a later successful call replaces the
    // segment and undoes earlier scaling.
    if (!asset || !CMTimeIsNumeric(range.start) || !CMTimeIsNumeric(range.duration) ||
        CMTimeCompare(range.duration, kCMTimeZero) <= 0 || CMTimeCompare(at, kCMTimeZero) != 0)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Source = asset;
    m_SourceRange = range;
    m_Duration = range.duration;
    return true;
}

void AVMutableComposition::ScaleTimeRange(CMTimeRange range, CMTime duration)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only the whole composition can be scaled: the range must start at zero and equal the current
    // duration, otherwise the call does nothing. The source range stays as it was, and the ratio
    // of the two durations becomes the playback speed.
    if (!m_Source || !CMTimeIsNumeric(duration) || CMTimeCompare(duration, kCMTimeZero) <= 0 ||
        CMTimeCompare(range.start, kCMTimeZero) != 0 || CMTimeCompare(range.duration, m_Duration) != 0)
        return;
    m_Duration = duration;
}

std::vector<AVAssetTrack> AVMutableComposition::Tracks() const
{
    std::shared_ptr<AVURLAsset> source = Source();
    if (!source)
        return {};
    // Source, Duration and SourceSecondsPerSecond each take the mutex, which is not recursive, so
    // this method must not hold it itself.
    std::vector<AVAssetTrack> tracks = source->Tracks();
    // With 10 s of source squeezed into 5 s the factor is 2 and this scale 0.5, so a 30 fps track
    // reports 60 fps.
    double scale = 1.0 / SourceSecondsPerSecond();
    for (AVAssetTrack& track : tracks)
    {
        track.timeRange.start = kCMTimeZero;
        track.timeRange.duration = Duration();
        track.nominalFrameRate = static_cast<float>(track.nominalFrameRate / scale);
    }
    return tracks;
}

CMTime AVMutableComposition::Duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

bool AVMutableComposition::IsPlayable() const
{
    std::shared_ptr<AVURLAsset> source = Source();
    return source && source->IsPlayable();
}

std::shared_ptr<AVURLAsset> AVMutableComposition::Source() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Source;
}

CMTime AVMutableComposition::SourceStart() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SourceRange.start;
}

// Source seconds that pass per composition second: 10 s of source over 5 s gives 2. Falls back to
// 1 while either duration is not positive, so callers may divide by it.
double AVMutableComposition::SourceSecondsPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    double composition = CMTimeGetSeconds(m_Duration);
    double source = CMTimeGetSeconds(m_SourceRange.duration);
    return composition > 0 && source > 0 ? source / composition : 1.0;
}

// ---- Video outputs ----

std::shared_ptr<AVPlayerItemVideoOutput>
AVPlayerItemVideoOutput::WithPixelBufferAttributes(const AVPixelBufferAttributes& attributes)
{
    // BGRA is the one pixel format delivered; any other request is refused at creation.
    if (attributes.pixelFormat != FourCC("BGRA"))
        return nullptr;
    return std::make_shared<AVPlayerItemVideoOutput>();
}

CMTime AVPlayerItemVideoOutput::ItemTimeForHostTime(double seconds) const
{
    (void)seconds; // the player's time runs on the same clock
    std::shared_ptr<AVPlayerItem> item;
    {
        // The lock covers just the fetch of the item. CurrentTime reaches into the player and may
        // run tap callbacks and end observers, which could call back into this output.
        std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_Mutex));
        item = m_Item.lock();
    }
    return item ? item->CurrentTime() : kCMTimeInvalid;
}

// Tells whether a copy at this time would give a different picture from the last one copied. It
// compares the start time of the frame on show, so asking again within the same frame answers
// false.
bool AVPlayerItemVideoOutput::HasNewPixelBufferForItemTime(CMTime t)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::shared_ptr<AVPlayerItem> item = m_Item.lock();
    if (!item || item->Status() != AVPlayerItemStatusReadyToPlay || !CMTimeIsNumeric(t))
        return false;
    // No decoder yet means nothing was copied yet; the copy has to run to open it.
    if (!m_Decoder)
        return true;
    double shown = 0;
    std::string error;
    if (!m_Decoder->FrameTimeAt(item->MediaSecondsForItemTime(t), shown, error))
        return true; // the copy reports the error
    return shown != m_LastCopiedTime;
}

namespace
{
// The decoded picture as a pixel buffer, its pixels moved out of the frame.
std::shared_ptr<AVPixelBuffer> PixelBufferOfFrame(MediaVideoFrame& frame)
{
    auto buffer = std::make_shared<AVPixelBuffer>();
    buffer->width = static_cast<uint32_t>(frame.width);
    buffer->height = static_cast<uint32_t>(frame.height);
    buffer->bytes = std::move(frame.bgra);
    return buffer;
}
} // namespace

std::shared_ptr<AVPixelBuffer> AVPlayerItemVideoOutput::CopyPixelBufferForItemTime(CMTime t,
                                                                                   CMTime* outDisplayTime)
{
    // Opens the decoder on first use, decodes the frame on show at the time and remembers its
    // start for HasNewPixelBufferForItemTime. A decoding or opening failure marks the whole item
    // as failed.
    std::shared_ptr<AVPlayerItem> item;
    std::string error;
    std::shared_ptr<AVPixelBuffer> buffer;
    MediaVideoFrame frame;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        item = m_Item.lock();
        if (!item || item->Status() != AVPlayerItemStatusReadyToPlay || !CMTimeIsNumeric(t))
            return nullptr;
        if (!m_Decoder)
        {
            std::shared_ptr<const MediaContainer> container = item->ContainerForOutputs();
            size_t videoTrack = SIZE_MAX;
            // Takes the first enabled video track. The choice holds as long as the decoder does,
            // so switching tracks afterwards has no effect until the output is added to an item
            // again.
            for (const AVPlayerItemTrack& track : item->Tracks())
                if (track.enabled && track.assetTrack.mediaType == kAVMediaTypeVideo)
                {
                    videoTrack = track.assetTrack.containerTrack;
                    break;
                }
            if (container && videoTrack != SIZE_MAX)
                m_Decoder = container->CreateVideoDecoder(videoTrack, error);
            else
                error = "the item has no video track enabled";
        }
        if (m_Decoder && m_Decoder->FrameAt(item->MediaSecondsForItemTime(t), frame, error))
        {
            // Just the pixels are moved out; the frame's time stays usable below.
            buffer = PixelBufferOfFrame(frame);
            m_LastCopiedTime = frame.time;
        }
    }
    if (!buffer)
    {
        // Reached with the output's mutex released, since SetStatus calls observers that may use
        // this output. Having no enabled video track is not a fault of the media, so it leaves the
        // item's status alone.
        if (error != "the item has no video track enabled")
            item->SetStatus(AVPlayerItemStatusFailed, error);
        return nullptr;
    }
    // The frame's time is in media seconds and is mapped back to the item's timeline, which
    // differs from it for compositions.
    if (outDisplayTime)
        *outDisplayTime = item->ItemTimeForMediaSeconds(frame.time);
    return buffer;
}

// ---- Audio processing taps ----

struct MTAudioProcessingTap
{
    MTAudioProcessingTapCallbacks callbacks;
    void* storage = nullptr;
    // Starts at one, the creator's own reference, which it has to release.
    std::atomic<int> references{1};
    // The source of the process call in progress, or null.
    const std::function<int32_t(int64_t, AudioBufferList*, uint32_t*, CMTimeRange*, int64_t*)>* source =
        nullptr;
};

int32_t MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags,
                                   MTAudioProcessingTapRef* tapOut)
{
    (void)flags;
    // The process callback is mandatory because RenderAudio calls it without a check; the other
    // callbacks may be null.
    if (!tapOut || callbacks.version != 0 || !callbacks.process)
        return -1;
    auto* tap = new MTAudioProcessingTap();
    tap->callbacks = callbacks;
    // The init callback receives the address of the storage slot to fill. It runs before the tap
    // is handed to the caller, so it must use the tap passed to it.
    if (callbacks.init)
        callbacks.init(tap, callbacks.clientInfo, &tap->storage);
    *tapOut = tap;
    return 0;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap)
{
    return tap ? tap->storage : nullptr;
}

void MTAudioProcessingTapRetain(MTAudioProcessingTapRef tap)
{
    if (tap)
        tap->references.fetch_add(1);
}

void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Finalize runs while the tap and its storage pointer still exist.
    if (!tap || tap->references.fetch_sub(1) != 1)
        return;
    if (tap->callbacks.finalize)
        tap->callbacks.finalize(tap);
    delete tap;
}

int32_t MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, int64_t frames,
                                           AudioBufferList* buffers, uint32_t* flagsOut,
                                           CMTimeRange* timeRangeOut, int64_t* framesOut)
{
    // The source exists just while the tap's process callback runs; at other times the call fails
    // with -1.
    if (!tap || !tap->source)
        return -1;
    return (*tap->source)(frames, buffers, flagsOut, timeRangeOut, framesOut);
}

AVAudioMixInputParameters::AVAudioMixInputParameters(const AVAudioMixInputParameters& other)
    : trackID(other.trackID), volume(other.volume), audioTapProcessor(other.audioTapProcessor)
{
    // The members are copied above; this adds the reference that the copy's destructor will
    // release.
    MTAudioProcessingTapRetain(audioTapProcessor);
}

AVAudioMixInputParameters& AVAudioMixInputParameters::operator=(const AVAudioMixInputParameters& other)
{
    if (this != &other)
    {
        trackID = other.trackID;
        volume = other.volume;
        SetAudioTapProcessor(other.audioTapProcessor);
    }
    return *this;
}

AVAudioMixInputParameters::~AVAudioMixInputParameters()
{
    MTAudioProcessingTapRelease(audioTapProcessor);
}

void AVAudioMixInputParameters::SetAudioTapProcessor(MTAudioProcessingTapRef tap)
{
    // Retained before the old one is released: when both are the same tap with a single reference,
    // the other order would destroy it before storing it.
    MTAudioProcessingTapRetain(tap);
    MTAudioProcessingTapRelease(audioTapProcessor);
    audioTapProcessor = tap;
}

// A tapped track's rendering: its decoder and the sample frames handed to the tap so far.
struct AVPlayerItem::TapState
{
    MTAudioProcessingTapRef tap = nullptr;
    size_t containerTrack = 0;
    std::unique_ptr<MediaAudioDecoder> decoder;
    int channels = 0, rate = 0;
    // Position in the track, in sample frames: set to the target by a jump and advanced by what
    // the tap pulls. RenderAudio compares it with the playback time to find how much is due.
    int64_t delivered = 0;
    // Prepared pairs the prepare callback with unprepare in the destructor; broken takes the track
    // out of rendering for good after a decoder or seek failure.
    bool prepared = false, broken = false;

    ~TapState()
    {
        // Unprepare has to come before the release, which may finalize and free the tap.
        if (prepared && tap->callbacks.unprepare)
            tap->callbacks.unprepare(tap);
        MTAudioProcessingTapRelease(tap);
    }
};

// ---- Items ----

std::shared_ptr<AVPlayerItem> AVPlayerItem::PlayerItemWithAsset(std::shared_ptr<AVAsset> asset)
{
    // Finds the URL asset that holds the media: the asset itself, or the one inserted into a
    // composition. A composition with nothing inserted yields no item. The source is picked once,
    // here.
    std::shared_ptr<AVURLAsset> source = std::dynamic_pointer_cast<AVURLAsset>(asset);
    if (!source)
        if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset))
            source = composition->Source();
    if (!source)
        return nullptr;
    std::shared_ptr<AVPlayerItem> item(new AVPlayerItem());
    item->m_Asset = std::move(asset);
    item->m_Source = std::move(source);
    return item;
}

AVPlayerItem::~AVPlayerItem() = default;

AVPlayerItemStatus AVPlayerItem::Status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

std::string AVPlayerItem::ErrorDescription() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

CMTime AVPlayerItem::Duration() const
{
    if (Status() != AVPlayerItemStatusReadyToPlay)
        return kCMTimeInvalid;
    return m_Asset->Duration();
}

CMTime AVPlayerItem::CurrentTime() const
{
    // The player's time counts for an item just while it is the current one; otherwise the item
    // reports zero. The item's mutex is released before the player is called, because the player
    // locks itself first and then the item.
    std::shared_ptr<AVPlayer> player;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        player = m_Player.lock();
    }
    if (!player || player->CurrentItem().get() != this)
        return kCMTimeZero;
    return player->CurrentTime();
}

std::vector<AVPlayerItemTrack> AVPlayerItem::Tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

bool AVPlayerItem::CanStepForward() const
{
    if (Status() != AVPlayerItemStatusReadyToPlay)
        return false;
    for (const AVPlayerItemTrack& track : Tracks())
        if (track.enabled && track.assetTrack.mediaType == kAVMediaTypeVideo)
            return true;
    return false;
}

void AVPlayerItem::SetTrackEnabled(size_t index, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < m_Tracks.size())
        m_Tracks[index].enabled = enabled;
}

void AVPlayerItem::SetAudioTimePitchAlgorithm(const std::string& algorithm)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TimePitch = algorithm;
}

std::string AVPlayerItem::AudioTimePitchAlgorithm() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_TimePitch;
}

void AVPlayerItem::AddOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    if (!output)
        return;
    {
        // The item's lock ends before the output's is taken. CopyPixelBufferForItemTime locks the
        // output and then the item, so holding both here in the other order could deadlock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
            return;
        m_Outputs.push_back(output);
    }
    std::lock_guard<std::mutex> lock(output->m_Mutex);
    output->m_Item = weak_from_this();
    // The decoder belongs to the previous item's container, so the next copy must open a new one;
    // a last time of -1 stands for nothing copied yet.
    output->m_Decoder.reset();
    output->m_LastCopiedTime = -1;
}

void AVPlayerItem::RemoveOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = std::find(m_Outputs.begin(), m_Outputs.end(), output);
        if (it == m_Outputs.end())
            return;
        m_Outputs.erase(it);
    }
    std::lock_guard<std::mutex> lock(output->m_Mutex);
    output->m_Item.reset();
    output->m_Decoder.reset();
}

std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> AVPlayerItem::Outputs() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Outputs;
}

uint64_t AVPlayerItem::AddStatusObserver(std::function<void(AVPlayerItemStatus)> observer, bool initial)
{
    auto callback = std::make_shared<std::function<void(AVPlayerItemStatus)>>(std::move(observer));
    uint64_t token;
    AVPlayerItemStatus status;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        token = m_NextToken++;
        m_StatusObservers.push_back(StatusObserver{token, callback});
        // Read under the same lock as the registration, so a change is seen either in this value
        // or through a callback and cannot fall in between.
        status = m_Status;
    }
    if (initial && *callback)
        (*callback)(status);
    return token;
}

void AVPlayerItem::RemoveStatusObserver(uint64_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_StatusObservers.erase(std::remove_if(m_StatusObservers.begin(), m_StatusObservers.end(),
                                           [token](const StatusObserver& o) { return o.token == token; }),
                            m_StatusObservers.end());
}

// Moves the status and tells the observers. Repeating the current status does nothing, and a
// failed item stays failed with its first error.
void AVPlayerItem::SetStatus(AVPlayerItemStatus status, const std::string& error)
{
    std::vector<StatusObserver> observers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Status == status || m_Status == AVPlayerItemStatusFailed)
            return;
        m_Status = status;
        m_Error = error;
        // The copy lets observers add or remove observers from inside their callback without a
        // deadlock or a broken loop. One removed while this runs may still get this one call.
        observers = m_StatusObservers;
    }
    for (const StatusObserver& observer : observers)
        if (*observer.callback)
            (*observer.callback)(status);
}

std::shared_ptr<const MediaContainer> AVPlayerItem::ContainerForOutputs() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Container;
}

// Loads the source if needed and takes the item from unknown to ready or failed; it has no effect
// in any other status. It blocks on input and is called by the player when the item becomes
// current.
void AVPlayerItem::Prepare()
{
    if (Status() != AVPlayerItemStatusUnknown)
        return;
    m_Source->EnsureTracksLoaded();
    std::string error;
    if (m_Source->StatusOfValueForKey("tracks", &error) != AVKeyValueStatusLoaded)
    {
        SetStatus(AVPlayerItemStatusFailed, error);
        return;
    }
    if (!m_Asset->IsPlayable())
    {
        SetStatus(AVPlayerItemStatusFailed, "the media has no track this host plays");
        return;
    }
    {
        // The container and tracks are stored before the status turns ready, so code that sees a
        // ready item can rely on both.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Container = m_Source->Container();
        m_Tracks.clear();
        for (const AVAssetTrack& track : m_Asset->Tracks())
        {
            m_Tracks.push_back(AVPlayerItemTrack{track, true});
            // A time scale of 600 counts as not chosen yet. The first video track with a
            // different, positive scale sets it, so that the item's times can land on frame
            // boundaries; later tracks no longer change it.
            if (track.mediaType == kAVMediaTypeVideo && m_TimeScale == 600 && track.naturalTimeScale > 0)
                m_TimeScale = track.naturalTimeScale;
        }
    }
    SetStatus(AVPlayerItemStatusReadyToPlay, "");
}

// Maps the item's timeline to the source's. With a source start of 4 s and a factor of 2, item
// time 3 s is media time 4 + 3 * 2 = 10 s; ItemTimeForMediaSeconds turns 10 s back into (10 - 4) /
// 2 = 3 s. For a plain URL asset the two are equal.
double AVPlayerItem::MediaSecondsForItemTime(CMTime t) const
{
    double seconds = CMTimeGetSeconds(t);
    if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(m_Asset))
        return CMTimeGetSeconds(composition->SourceStart()) + seconds * composition->SourceSecondsPerSecond();
    return seconds;
}

CMTime AVPlayerItem::ItemTimeForMediaSeconds(double seconds) const
{
    if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(m_Asset))
        seconds =
            (seconds - CMTimeGetSeconds(composition->SourceStart())) / composition->SourceSecondsPerSecond();
    return CMTimeMakeWithSeconds(seconds, m_TimeScale);
}

// Pairs each tap in the mix with the playable audio track of the same id and gives the pair fresh
// rendering state. The track list is filled by Prepare, so the item has to be ready before the mix
// is set.
void AVPlayerItem::SetAudioMix(std::shared_ptr<AVAudioMix> mix)
{
    std::vector<AVPlayerItemTrack> tracks = Tracks();
    std::vector<std::shared_ptr<TapState>> states;
    if (mix)
        for (const AVAudioMixInputParameters& parameters : mix->inputParameters)
        {
            if (!parameters.audioTapProcessor)
                continue;
            for (const AVPlayerItemTrack& track : tracks)
            {
                if (track.assetTrack.trackID != parameters.trackID ||
                    track.assetTrack.mediaType != kAVMediaTypeAudio || !track.assetTrack.playable ||
                    track.assetTrack.formatDescriptions.empty())
                    continue;
                auto state = std::make_shared<TapState>();
                // The state takes its own reference, so the tap outlives changes to the mix as
                // long as it is rendered.
                state->tap = parameters.audioTapProcessor;
                MTAudioProcessingTapRetain(state->tap);
                state->containerTrack = track.assetTrack.containerTrack;
                state->channels = track.assetTrack.formatDescriptions[0].channels;
                state->rate = track.assetTrack.formatDescriptions[0].sampleRate;
                states.push_back(state);
                break;
            }
        }
    // Declared outside the locked block, so the replaced states are destroyed after the mutex is
    // released. Their unprepare and finalize callbacks therefore do not run under it.
    std::vector<std::shared_ptr<TapState>> old;
    {
        std::lock_guard<std::mutex> lock(m_AudioMutex);
        m_AudioMix = std::move(mix);
        old.swap(m_TapStates);
        m_TapStates = std::move(states);
    }
}

std::shared_ptr<AVAudioMix> AVPlayerItem::AudioMix() const
{
    std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_AudioMutex));
    return m_AudioMix;
}

// Brings each tapped track up to the given media time, driven by AVPlayer::CurrentTime. It works
// by pull: the tap's process callback is called for a block and fetches decoded samples through
// the source set on the tap.
void AVPlayerItem::RenderAudio(double seconds, bool jumped)
{
    constexpr int64_t kBlock = 4096;
    // Held through the tap callbacks, so a callback must not call this item's SetAudioMix or
    // AudioMix. It also keeps a state from being replaced in the middle of rendering.
    std::lock_guard<std::mutex> lock(m_AudioMutex);
    if (m_TapStates.empty() || !std::isfinite(seconds))
        return;
    std::shared_ptr<const MediaContainer> container = ContainerForOutputs();
    for (const std::shared_ptr<TapState>& state : m_TapStates)
    {
        if (state->broken || state->rate <= 0 || state->channels <= 0)
            continue;
        std::string error;
        if (!state->decoder)
        {
            if (container)
                state->decoder = container->CreateAudioDecoder(state->containerTrack, error);
            if (!state->decoder)
            {
                state->broken = true;
                continue;
            }
        }
        MTAudioProcessingTapRef tap = state->tap;
        bool jump = jumped;
        if (!state->prepared)
        {
            if (tap->callbacks.prepare)
                tap->callbacks.prepare(tap, kBlock, static_cast<uint32_t>(state->channels), state->rate);
            state->prepared = true;
            // A newly prepared track has no position yet, so it starts with a seek to the current
            // time instead of catching up from zero.
            jump = true;
        }
        const int64_t target = std::llround(std::max(seconds, 0.0) * state->rate);
        std::vector<std::vector<float>> scratch(static_cast<size_t>(state->channels),
                                                std::vector<float>(static_cast<size_t>(kBlock)));
        // Runs the process callback once for a block. With empty set, the source hands out no
        // samples, which lets the tap see the new position without hearing anything.
        auto call = [&](int64_t frames, bool empty)
        {
            std::vector<std::vector<float>> planes;
            const std::function<int32_t(int64_t, AudioBufferList*, uint32_t*, CMTimeRange*, int64_t*)>
                source = [&](int64_t asked, AudioBufferList* buffers, uint32_t* flagsOut,
                             CMTimeRange* rangeOut, int64_t* framesOut)
            {
                if (flagsOut)
                    *flagsOut = 0;
                int64_t got = 0;
                if (!empty && buffers && !buffers->buffers.empty())
                {
                    // The tap may pass its own buffers, so the read is limited to the smallest of
                    // them: one of 8192 bytes holds 2048 float samples and lowers a 4096-frame
                    // request to 2048.
                    int64_t room = asked;
                    for (const AudioBuffer& b : buffers->buffers)
                        room = std::min<int64_t>(room, static_cast<int64_t>(b.dataByteSize / sizeof(float)));
                    got = std::max<int64_t>(state->decoder->Read(room, planes, error), 0);
                    for (size_t k = 0; k < buffers->buffers.size(); ++k)
                        if (buffers->buffers[k].data && k < planes.size())
                            std::copy_n(planes[k].begin(), got, buffers->buffers[k].data);
                }
                // The range starts at the position before this read, which is why the position is
                // advanced after it.
                if (rangeOut)
                    *rangeOut = CMTimeRangeMake(CMTimeMake(state->delivered, state->rate),
                                                CMTimeMake(got, state->rate));
                if (framesOut)
                    *framesOut = got;
                state->delivered += got;
                return 0;
            };
            AudioBufferList list;
            list.buffers.assign(static_cast<size_t>(state->channels), AudioBuffer{});
            for (size_t k = 0; k < list.buffers.size(); ++k)
            {
                list.buffers[k].data = scratch[k].data();
                list.buffers[k].dataByteSize = static_cast<uint32_t>(frames * sizeof(float));
            }
            // Points at a local of this call and is cleared right after the callback, so
            // MTAudioProcessingTapGetSourceAudio cannot reach it later.
            tap->source = &source;
            int64_t out = 0;
            uint32_t flags = 0;
            tap->callbacks.process(tap, frames, 0, &list, &out, &flags);
            tap->source = nullptr;
        };
        // A jump (or more than a second at once) restarts the track at the time with one empty call.
        if (jump || target < state->delivered || target - state->delivered > state->rate)
        {
            if (!state->decoder->Seek(static_cast<double>(target) / state->rate, error))
            {
                state->broken = true;
                continue;
            }
            // Set before the empty call, so the time range the tap receives already names the new
            // position.
            state->delivered = target;
            call(kBlock, true);
            continue;
        }
        while (state->delivered < target)
        {
            const int64_t before = state->delivered;
            // At 48000 Hz, half a second behind is 24000 frames: five blocks of 4096 and a last
            // one of 3520.
            call(std::min(kBlock, target - state->delivered), false);
            // Also stops when the process callback did not ask for source audio, which would
            // otherwise loop forever.
            if (state->delivered == before)
                break; // the end of the track
        }
    }
}

// ---- Players ----

std::shared_ptr<AVPlayer> AVPlayer::PlayerWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer());
    if (item)
        player->ReplaceCurrentItemWithPlayerItem(std::move(item));
    return player;
}

AVPlayer::~AVPlayer() = default;

std::shared_ptr<AVPlayerItem> AVPlayer::CurrentItem() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Item;
}

void AVPlayer::ReplaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    std::function<void(bool)> dropped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Setting the current item again is no change: the time keeps running, pending seeks live
        // on and observers are not called.
        if (m_Item == item)
            return;
        m_Item = item;
        m_AnchorItemSeconds = 0;
        m_AnchorClock = GetSecondsSinceFirstCall();
        m_EndPosted = false;
        m_AudioJumped = true;
        m_FrameTimes.clear();
        m_KeyTimes.clear();
        // Outdates the finishing task of a seek made on the previous item; its completion is taken
        // out and told false through the run loop.
        ++m_SeekGeneration;
        dropped = std::move(m_PendingSeekCompletion);
        m_PendingSeekCompletion = nullptr;
    }
    if (dropped)
        NSRunLoop::Main().PerformAsync([dropped]() { dropped(false); });
    if (item)
    {
        {
            std::lock_guard<std::mutex> lock(item->m_Mutex);
            item->m_Player = weak_from_this();
        }
        // Runs without the player's lock, because it may block on loading and calls status
        // observers.
        item->Prepare();
        if (item->Status() == AVPlayerItemStatusReadyToPlay)
        {
            std::shared_ptr<const MediaContainer> container = item->ContainerForOutputs();
            for (const AVPlayerItemTrack& track : item->Tracks())
            {
                if (track.assetTrack.mediaType != kAVMediaTypeVideo)
                    continue;
                std::string error;
                if (auto decoder = container->CreateVideoDecoder(track.assetTrack.containerTrack, error))
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    // Another item may have been set while this decoder was opened unlocked; its
                    // tables must not be overwritten. The decoder serves just to read the frame
                    // index, used for stepping and key frame seeks.
                    if (m_Item == item)
                    {
                        m_FrameTimes = decoder->FrameTimes();
                        m_KeyTimes = decoder->KeyFrameTimes();
                    }
                }
                break;
            }
        }
    }
    // Observers come last, when the item is ready or failed, and run without the lock. They are
    // told whether there is an item, not whether it can play.
    std::vector<ItemObserver> observers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        observers = m_ItemObservers;
    }
    for (const ItemObserver& observer : observers)
        if (*observer.callback)
            (*observer.callback)(item != nullptr);
}

uint64_t AVPlayer::AddCurrentItemObserver(std::function<void(bool)> observer, bool initial)
{
    auto callback = std::make_shared<std::function<void(bool)>>(std::move(observer));
    uint64_t token;
    bool hasItem;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        token = m_NextToken++;
        m_ItemObservers.push_back(ItemObserver{token, callback});
        hasItem = m_Item != nullptr;
    }
    if (initial && *callback)
        (*callback)(hasItem);
    return token;
}

void AVPlayer::RemoveCurrentItemObserver(uint64_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ItemObservers.erase(std::remove_if(m_ItemObservers.begin(), m_ItemObservers.end(),
                                         [token](const ItemObserver& o) { return o.token == token; }),
                          m_ItemObservers.end());
}

// The caller must hold the mutex. Time is the anchor plus the elapsed clock times the rate:
// anchored at 10 s with rate 2, it reads 13 s after 1.5 s. The result is kept between zero and the
// duration.
double AVPlayer::NowItemSeconds(double clock) const
{
    double t = m_AnchorItemSeconds + (clock - m_AnchorClock) * m_Rate;
    double duration = m_Item ? CMTimeGetSeconds(m_Item->Duration()) : 0;
    // Written as a negation to catch NaN as well; an item without a usable duration then stays at
    // zero.
    if (!(duration > 0))
        duration = 0;
    return std::clamp(t, 0.0, duration);
}

// Makes the given time the new starting point of the clock. Called with the mutex held whenever
// the time jumps or the rate is about to change.
void AVPlayer::Anchor(double itemSeconds)
{
    m_AnchorItemSeconds = itemSeconds;
    m_AnchorClock = GetSecondsSinceFirstCall();
}

float AVPlayer::Rate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rate;
}

void AVPlayer::SetRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    CurrentTime(); // settles a pending end first
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Fixes the time reached at the old rate before the new one applies. Without it, 4 s played at
    // rate 1 from 10 s would turn from 14 into 18 when the rate becomes 2.
    Anchor(NowItemSeconds(GetSecondsSinceFirstCall()));
    m_Rate = rate;
}

AVPlayerActionAtItemEnd AVPlayer::ActionAtItemEnd() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActionAtItemEnd;
}

void AVPlayer::SetActionAtItemEnd(AVPlayerActionAtItemEnd action)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ActionAtItemEnd = action;
}

// More than a getter: it detects the end of the item, may stop the player, renders tapped audio
// and posts the notification. End detection and tap rendering happen only when this is called, so
// playback needs it regularly.
CMTime AVPlayer::CurrentTime()
{
    std::shared_ptr<AVPlayerItem> ended;
    double seconds;
    int32_t scale = 600;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Item)
            return kCMTimeZero;
        scale = m_Item->m_TimeScale;
        double duration = CMTimeGetSeconds(m_Item->Duration());
        seconds = NowItemSeconds(GetSecondsSinceFirstCall());
        if (duration > 0 && m_Rate > 0 && seconds >= duration)
        {
            // One notification per arrival: the flag holds while the time stays at the end and is
            // cleared when the time drops below the duration or a seek, step or new item comes.
            if (!m_EndPosted)
            {
                m_EndPosted = true;
                ended = m_Item;
            }
            // Pins the time to the end, so that a later change to a negative rate starts from
            // there at once.
            Anchor(duration);
            if (m_ActionAtItemEnd == AVPlayerActionAtItemEndPause)
                m_Rate = 0;
        }
        else if (seconds < duration)
            m_EndPosted = false;
    }
    // The tapped tracks follow the time forward; anything else is a jump for them.
    std::shared_ptr<AVPlayerItem> item;
    bool jumped = false, render = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        item = m_Item;
        jumped = m_AudioJumped;
        render = m_Rate >= 0;
        // Taps are not rendered while playing backward. Leaving the flag up makes the next forward
        // call restart them at the new time.
        m_AudioJumped = !render;
    }
    // Nanosecond scale keeps the position exact to the sample; at a scale of 600 one tick would
    // already be 80 samples at 48000 Hz. The player's lock is released, since tap callbacks run
    // inside.
    if (item && render)
        item->RenderAudio(item->MediaSecondsForItemTime(CMTimeMakeWithSeconds(seconds, 1000000000)), jumped);
    // Posted after the lock is released and the audio rendered, so an observer can seek or replace
    // the item right away.
    if (ended)
        NSNotificationCenter::DefaultCenter().PostNotificationName(kAVPlayerItemDidPlayToEndTimeNotification,
                                                                   ended.get());
    return CMTimeMakeWithSeconds(seconds, scale);
}

// Moves the time at once and reports through the main run loop later. The completion gets true if
// no newer seek or item change came before that, and false if it was overtaken or the seek could
// not be made.
void AVPlayer::SeekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                          std::function<void(bool)> completion)
{
    std::function<void(bool)> dropped;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Item || !CMTimeIsNumeric(time))
        {
            if (completion)
                NSRunLoop::Main().PerformAsync([completion]() { completion(false); });
            return;
        }
        double duration = CMTimeGetSeconds(m_Item->Duration());
        if (!(duration > 0))
            duration = 0;
        double target = std::clamp(CMTimeGetSeconds(time), 0.0, duration);
        double before = CMTimeIsValid(toleranceBefore) ? CMTimeGetSeconds(toleranceBefore) : 0;
        double after = CMTimeIsValid(toleranceAfter) ? CMTimeGetSeconds(toleranceAfter) : 0;
        // Invalid, NaN or negative tolerances count as zero, which asks for the exact time.
        before = std::isnan(before) || before < 0 ? 0 : before;
        after = std::isnan(after) || after < 0 ? 0 : after;
        double landing = target;
        double best = INFINITY;
        // Lands on the nearest key frame within the tolerances, else on the exact target. With
        // keys at 0, 2 and 4 s and a target of 3.1 s, a tolerance of 0.5 s on both sides finds
        // none and stays at 3.1, while 1 s after reaches 4. Key times are media times, so they are
        // mapped to the item first.
        for (double key : m_KeyTimes)
        {
            double itemKey = CMTimeGetSeconds(m_Item->ItemTimeForMediaSeconds(key));
            if (itemKey >= target - before && itemKey <= target + after && std::fabs(itemKey - target) < best)
            {
                best = std::fabs(itemKey - target);
                landing = itemKey;
            }
        }
        Anchor(std::clamp(landing, 0.0, duration));
        m_EndPosted = false;
        m_AudioJumped = true;
        generation = ++m_SeekGeneration;
        dropped = std::move(m_PendingSeekCompletion);
        m_PendingSeekCompletion = std::move(completion);
    }
    if (dropped)
        NSRunLoop::Main().PerformAsync([dropped]() { dropped(false); });
    // A weak reference, so a pending seek does not keep the player alive; if it is gone, the
    // completion is not called.
    std::weak_ptr<AVPlayer> weak = weak_from_this();
    NSRunLoop::Main().PerformAsync(
        [weak, generation]()
        {
            std::shared_ptr<AVPlayer> self = weak.lock();
            if (!self)
                return;
            std::function<void(bool)> done;
            {
                std::lock_guard<std::mutex> lock(self->m_Mutex);
                // A newer seek or item change has already taken this seek's completion and
                // reported false, and the stored one belongs to someone else.
                if (self->m_SeekGeneration != generation)
                    return;
                done = std::move(self->m_PendingSeekCompletion);
                self->m_PendingSeekCompletion = nullptr;
            }
            if (done)
                done(true);
        });
}

void AVPlayer::StepByCount(int count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Item || m_FrameTimes.empty())
        return;
    double now = NowItemSeconds(GetSecondsSinceFirstCall());
    double media = m_Item->MediaSecondsForItemTime(CMTimeMakeWithSeconds(now, 1000000000));
    // Finds the frame on show as the last one starting at or before now; the small margin absorbs
    // rounding when now is exactly a frame start. With frames at 0, 0.04 and 0.08 s and now at
    // 0.05 s, the frame shown is number 1.
    auto it = std::upper_bound(m_FrameTimes.begin(), m_FrameTimes.end(), media + 1e-9);
    int64_t shown = it == m_FrameTimes.begin() ? 0 : static_cast<int64_t>(it - m_FrameTimes.begin()) - 1;
    // Stepping past either end stays on the first or last frame.
    int64_t next = std::clamp<int64_t>(shown + count, 0, static_cast<int64_t>(m_FrameTimes.size()) - 1);
    // Stepping pauses the player; with a running clock the chosen frame would pass at once.
    m_Rate = 0;
    Anchor(CMTimeGetSeconds(m_Item->ItemTimeForMediaSeconds(m_FrameTimes[static_cast<size_t>(next)])));
    m_EndPosted = false;
    m_AudioJumped = true;
}

// ---- Asset readers ----

std::shared_ptr<AVAssetReader> AVAssetReader::AssetReaderWithAsset(std::shared_ptr<AVAsset> asset,
                                                                   std::string* error)
{
    auto fail = [error](const std::string& text) -> std::shared_ptr<AVAssetReader>
    {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!asset)
        return fail("the reader has no asset");
    // Compositions are refused: the reader hands out frames by the source's own times and applies
    // no mapping.
    std::shared_ptr<AVURLAsset> source = std::dynamic_pointer_cast<AVURLAsset>(asset);
    if (!source)
        return fail("the reader reads URL assets only");
    // May block on loading; the reader starts with the tracks known, so CanAddOutput can check
    // against them.
    source->EnsureTracksLoaded();
    std::string loadError;
    std::shared_ptr<const MediaContainer> container = source->Container();
    if (source->StatusOfValueForKey("tracks", &loadError) != AVKeyValueStatusLoaded || !container)
        return fail(loadError.empty() ? "the asset's tracks cannot be loaded" : loadError);
    std::shared_ptr<AVAssetReader> reader(new AVAssetReader());
    reader->m_Source = std::move(source);
    reader->m_Container = std::move(container);
    if (error)
        error->clear();
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // Outputs may outlive the reader in the caller's hands, so their decoders are freed here.
    for (const auto& output : m_Outputs)
        output->m_Decoder.reset();
}

AVAssetReaderStatus AVAssetReader::Status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

std::string AVAssetReader::Error() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

void AVAssetReader::SetTimeRange(CMTimeRange range)
{
    // Ignored once reading has started, as the frame lists are built from the range then. The
    // duration just has to be valid, not numeric, so an open-ended one passes; a negative one does
    // not.
    if (Status() != AVAssetReaderStatusUnknown || !CMTimeIsNumeric(range.start) ||
        !CMTimeIsValid(range.duration) || CMTimeCompare(range.duration, kCMTimeZero) < 0)
        return;
    m_TimeRange = range;
}

bool AVAssetReader::CanAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const
{
    // An output belongs to one reader at a time and can be added just before reading starts.
    if (!output || Status() != AVAssetReaderStatusUnknown || !output->m_Reader.expired() ||
        std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return false;
    // The track must be one of this asset's video tracks, by id and container index together, so
    // an output made from an unrelated track description is refused.
    for (const AVAssetTrack& track : m_Source->TracksWithMediaType(kAVMediaTypeVideo))
        if (track.trackID == output->m_Track.trackID &&
            track.containerTrack == output->m_Track.containerTrack)
            return track.playable;
    return false;
}

void AVAssetReader::AddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output)
{
    if (!CanAddOutput(output))
        return;
    output->m_Reader = weak_from_this();
    m_Outputs.push_back(output);
}

// Opens a decoder for each output and lists the frames to hand out, then switches to reading. It
// works once: a failure, including having no outputs, leaves the reader failed.
bool AVAssetReader::StartReading()
{
    if (Status() != AVAssetReaderStatusUnknown)
    {
        // A second start leaves a reading or finished reader as it is.
        return false;
    }
    if (m_Outputs.empty())
    {
        Fail("the reader has no outputs");
        return false;
    }
    const double start = CMTimeGetSeconds(m_TimeRange.start);
    const double end = CMTimeGetSeconds(CMTimeRangeGetEnd(m_TimeRange));
    for (const auto& output : m_Outputs)
    {
        std::string error;
        output->m_Decoder = m_Container->CreateVideoDecoder(output->m_Track.containerTrack, error);
        if (!output->m_Decoder)
        {
            Fail(error.empty() ? "the track's decoder cannot be opened" : error);
            return false;
        }
        // The frames shown at some time inside the range: each is on show until the next starts.
        const std::vector<double>& times = output->m_Decoder->FrameTimes();
        output->m_Times.clear();
        if (end > start)
            for (size_t i = 0; i < times.size(); ++i)
            {
                // The frame already on show at the start belongs to the range. With frames at 0,
                // 0.04, 0.08 and 0.12 s and a range of 0.05 to 0.10 s, those at 0.04 and 0.08 are
                // kept. The last frame has no successor and counts as shown from its start on.
                const bool shownAfterStart = i + 1 == times.size() || times[i + 1] > start;
                if (shownAfterStart && times[i] < end)
                    output->m_Times.push_back(times[i]);
            }
        output->m_Next = 0;
        output->m_Finished = false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Checked again because a cancel may have come while the decoders were being opened; it must
    // not be overwritten by the reading status.
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A completed, failed or already cancelled reader keeps its status.
        if (m_Status != AVAssetReaderStatusUnknown && m_Status != AVAssetReaderStatusReading)
            return;
        m_Status = AVAssetReaderStatusCancelled;
    }
    for (const auto& output : m_Outputs)
        output->m_Decoder.reset();
}

void AVAssetReader::Fail(const std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The first failure keeps its text, and a cancelled reader does not turn into a failed
        // one.
        if (m_Status == AVAssetReaderStatusCancelled || m_Status == AVAssetReaderStatusFailed)
            return;
        m_Status = AVAssetReaderStatusFailed;
        m_Error = error;
    }
    for (const auto& output : m_Outputs)
        output->m_Decoder.reset();
}

void AVAssetReader::OutputFinished()
{
    // The reader is complete when its last output has been drained, so each output must be read
    // until it returns null.
    for (const auto& output : m_Outputs)
        if (!output->m_Finished)
            return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Status == AVAssetReaderStatusReading)
        m_Status = AVAssetReaderStatusCompleted;
}

std::shared_ptr<AVAssetReaderTrackOutput>
AVAssetReaderTrackOutput::AssetReaderTrackOutputWithTrack(const AVAssetTrack& track,
                                                          const AVOutputSettings& settings)
{
    // Asks for exactly one setting, the BGRA pixel format; any additional setting is refused
    // rather than silently ignored.
    if (track.mediaType != kAVMediaTypeVideo || settings.size() != 1)
        return nullptr;
    auto format = settings.find(kCVPixelBufferPixelFormatTypeKey);
    if (format == settings.end() || format->second != FourCC("BGRA"))
        return nullptr;
    std::shared_ptr<AVAssetReaderTrackOutput> output(new AVAssetReaderTrackOutput());
    output->m_Track = track;
    return output;
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput() = default;

// Decodes the next listed frame. Null can mean the end, a failure or a cancel, and the reader's
// status tells them apart.
std::shared_ptr<CMSampleBuffer> AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    std::shared_ptr<AVAssetReader> reader = m_Reader.lock();
    if (!reader || reader->Status() != AVAssetReaderStatusReading || m_Finished || !m_Decoder)
        return nullptr;
    const int32_t timeScale = m_Track.naturalTimeScale > 0 ? m_Track.naturalTimeScale : 600;
    if (m_Next < m_Times.size())
    {
        const double wanted = m_Times[m_Next++];
        MediaVideoFrame frame;
        std::string error;
        if (!m_Decoder->FrameAt(wanted, frame, error))
        {
            reader->Fail(error.empty() ? "the picture cannot be decoded" : error);
            return nullptr;
        }
        // The index lists the frame, so a decoder that shows one handed out already ran out of data
        // (a file cut short or spoiled under the reader).
        if (m_Next > 1 && frame.time <= m_Times[m_Next - 2])
        {
            // The index has already moved on, so the frame before the wanted one is two back: at
            // the second frame it is 2 and the comparison uses entry 0. Failing here avoids
            // delivering the same picture again as if it were new.
            reader->Fail("the track's data ends before its frame at " + std::to_string(wanted) + " s");
            return nullptr;
        }
        auto sample = std::make_shared<CMSampleBuffer>();
        sample->imageBuffer = PixelBufferOfFrame(frame);
        // The time is the asset's own, not relative to the range, so the first sample can lie
        // before the range's start.
        sample->presentationTimeStamp = CMTimeMakeWithSeconds(frame.time, timeScale);
        return sample;
    }
    // Reached on the call after the last frame, not with it. The flag is set before the reader is
    // told, because OutputFinished checks it on each output.
    m_Finished = true;
    m_Decoder.reset();
    reader->OutputFinished();
    return nullptr;
}
