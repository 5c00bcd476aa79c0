// Voices of encoded sounds: per-voice decoders, the decoded window the mixer reads, the stream
// thread that keeps stream FIFOs filled ahead, and the loader thread of non-blocking opens.

#include <algorithm>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
void WakeStreams(SystemImpl& sys)
{
    // Taking the stream lock orders this wake after the stream thread's check of its FIFOs.
    {
        std::lock_guard<std::mutex> lock(sys.streamMutex);
    }
    sys.streamWake.notify_all();
}

namespace
{
constexpr size_t kChunkFrames = 2048;
constexpr size_t kMinFifoFrames = 8192;

// Decodes up to `frames` into out; at the end of a looping voice's data starts over. Returns the
// frames written; sets ended when the data is over (or bad: it ends at the last good block).
size_t DecodeInto(VoiceFeed& feed, uint8_t* out, size_t frames, bool& ended)
{
    size_t done = 0;
    int restarts = 0;
    while (done < frames)
    {
        const int64_t got =
            feed.decoder->Read(out + done * feed.bytesPerFrame, static_cast<unsigned int>(frames - done));
        if (got > 0)
        {
            done += static_cast<size_t>(got);
            restarts = 0;
            continue;
        }
        if (got == 0 && feed.loop && restarts == 0 && feed.decoder->Seek(0))
        {
            ++restarts; // a loop that yields nothing after a restart is over
            continue;
        }
        ended = true;
        break;
    }
    return done;
}

void DropBefore(VoiceFeed& feed, uint64_t from)
{
    if (from <= feed.windowStart)
        return;
    const size_t drop = static_cast<size_t>(std::min<uint64_t>(from - feed.windowStart, feed.windowFrames));
    const size_t bpf = static_cast<size_t>(feed.bytesPerFrame);
    std::memmove(feed.window.data(), feed.window.data() + drop * bpf, (feed.windowFrames - drop) * bpf);
    feed.windowFrames -= drop;
    feed.windowStart += drop;
}

void StreamThreadLoop(SystemImpl* sys)
{
    std::vector<uint8_t> chunk;
    for (;;)
    {
        std::vector<std::shared_ptr<VoiceFeed>> feeds;
        {
            std::unique_lock<std::mutex> lock(sys->streamMutex);
            sys->streamFeeds.erase(std::remove_if(sys->streamFeeds.begin(), sys->streamFeeds.end(),
                                                  [](const auto& f) { return f->retired; }),
                                   sys->streamFeeds.end());
            auto needsWork = [&]
            {
                for (const auto& f : sys->streamFeeds)
                {
                    std::lock_guard<std::mutex> fifo(f->fifoMutex);
                    if (f->seekPending || (!f->fifoEnded && f->fifoFrames < f->fifoCapacity))
                        return true;
                }
                return false;
            };
            sys->streamWake.wait(lock, [&] { return sys->streamQuit || needsWork(); });
            if (sys->streamQuit)
                return;
            feeds = sys->streamFeeds;
        }
        for (const auto& feed : feeds)
        {
            bool seek = false;
            uint64_t seekTo = 0;
            size_t room = 0;
            {
                std::lock_guard<std::mutex> fifo(feed->fifoMutex);
                seek = feed->seekPending;
                seekTo = feed->seekTo;
                if (seek)
                {
                    feed->fifoFrames = 0;
                    feed->fifoEnded = false;
                }
                room = feed->fifoEnded ? 0 : feed->fifoCapacity - feed->fifoFrames;
            }
            bool ended = false;
            if (seek && !feed->decoder->Seek(seekTo))
                ended = true;
            size_t got = 0;
            const size_t want = std::min(room, kChunkFrames);
            if (!ended && want > 0)
            {
                chunk.resize(want * static_cast<size_t>(feed->bytesPerFrame));
                got = DecodeInto(*feed, chunk.data(), want, ended);
            }
            {
                std::lock_guard<std::mutex> fifo(feed->fifoMutex);
                if (seek)
                    feed->seekPending = feed->seekTo != seekTo; // a newer seek came in meanwhile
                if (!feed->seekPending)
                {
                    const size_t bpf = static_cast<size_t>(feed->bytesPerFrame);
                    std::memcpy(feed->fifo.data() + feed->fifoFrames * bpf, chunk.data(), got * bpf);
                    feed->fifoFrames += got;
                    feed->fifoEnded = feed->fifoEnded || ended;
                    feed->primed = true;
                }
            }
            feed->fifoChanged.notify_all();
        }
    }
}
} // namespace

// A user stream's frames come from its read callback, on the thread that mixes the voice and
// under the kit lock (as the callbacks of a user sample run in createSound), so the callback may
// call back into the kit and is never running when its sound is released. It reads at most the
// sound's length; a seek goes to the position callback when there is one.
class UserStreamDecoder final : public Decoder
{
public:
    explicit UserStreamDecoder(SoundImpl& sound) : m_Sound(sound)
    {
        channels = sound.channels;
        rate = static_cast<int>(sound.frequency);
        format = sound.format;
        lengthFrames = sound.lengthFrames;
        type = SoundType::User;
    }
    int64_t Read(void* out, unsigned int frames) override
    {
        const uint64_t left = lengthFrames > m_Position ? lengthFrames - m_Position : 0;
        const unsigned int take = static_cast<unsigned int>(std::min<uint64_t>(frames, left));
        if (take == 0 || m_Sound.pcmRead == nullptr)
            return 0;
        const size_t bytes = static_cast<size_t>(take) * static_cast<size_t>(m_Sound.BytesPerFrame());
        const Result result = m_Sound.pcmRead(&m_Sound, out, static_cast<unsigned int>(bytes));
        if (result == Result::EndOfData)
            return 0;
        if (result != Result::Ok)
            return -1;
        m_Position += take;
        return take;
    }
    bool Seek(uint64_t frame) override
    {
        if (frame > lengthFrames)
            return false;
        if (m_Sound.pcmSetPos != nullptr &&
            m_Sound.pcmSetPos(&m_Sound, 0, static_cast<unsigned int>(frame), TimeUnit::Pcm) != Result::Ok)
            return false;
        m_Position = frame;
        return true;
    }

private:
    SoundImpl& m_Sound;
    uint64_t m_Position = 0;
};

std::shared_ptr<VoiceFeed> MakeFeed(SystemImpl& sys, SoundImpl& sound)
{
    auto feed = std::make_shared<VoiceFeed>();
    if (!sound.encoded && sound.type == SoundType::User)
    {
        feed->decoder = std::make_unique<UserStreamDecoder>(sound);
        feed->bytesPerFrame = sound.BytesPerFrame();
        feed->lengthFrames = sound.lengthFrames;
        feed->loop = (sound.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
        return feed;
    }
    feed->decoder = OpenDecoder(sound.encoded);
    if (!feed->decoder)
        return nullptr;
    feed->stream = sound.stream;
    feed->bytesPerFrame = feed->decoder->BytesPerFrame();
    feed->lengthFrames = sound.lengthFrames;
    feed->loop = (sound.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    if (feed->stream)
    {
        const size_t bytes = std::max<size_t>(sys.streamBufferSize, 1);
        feed->fifoCapacity = std::max(kMinFifoFrames, bytes / static_cast<size_t>(feed->bytesPerFrame));
        feed->fifo.resize(feed->fifoCapacity * static_cast<size_t>(feed->bytesPerFrame));
        sys.StartStreamThread();
        {
            std::lock_guard<std::mutex> lock(sys.streamMutex);
            sys.streamFeeds.push_back(feed);
        }
        sys.streamWake.notify_all();
        // Wait for the first decode, so a stream starts with data (and answers seeks).
        std::unique_lock<std::mutex> fifo(feed->fifoMutex);
        feed->fifoChanged.wait(fifo, [&] { return feed->primed; });
    }
    return feed;
}

void RetireFeed(SystemImpl& sys, ChannelImpl& ch)
{
    if (!ch.feed)
        return;
    if (ch.feed->stream)
    {
        {
            std::lock_guard<std::mutex> lock(sys.streamMutex);
            ch.feed->retired = true;
        }
        sys.streamWake.notify_all();
    }
    ch.feed.reset();
}

void FillWindow(SystemImpl& sys, VoiceFeed& feed, uint64_t from, uint64_t need)
{
    DropBefore(feed, from);
    const size_t bpf = static_cast<size_t>(feed.bytesPerFrame);
    const uint64_t have = feed.windowStart + feed.windowFrames;
    if (need <= have || feed.ended)
        return;
    const size_t want = static_cast<size_t>(need - have);
    if (feed.window.size() < (feed.windowFrames + want) * bpf)
        feed.window.resize((feed.windowFrames + want) * bpf);
    uint8_t* out = feed.window.data() + feed.windowFrames * bpf;
    if (!feed.stream)
    {
        bool ended = false;
        feed.windowFrames += DecodeInto(feed, out, want, ended);
        feed.ended = ended;
        return;
    }
    const bool wait = !sys.output || !sys.output->RealTime();
    size_t taken = 0;
    while (taken < want)
    {
        std::unique_lock<std::mutex> fifo(feed.fifoMutex);
        if (wait)
            feed.fifoChanged.wait(fifo, [&] { return feed.fifoFrames > 0 || feed.fifoEnded; });
        const size_t take = std::min(want - taken, feed.fifoFrames);
        if (take == 0)
        {
            if (feed.fifoEnded && !feed.seekPending)
                feed.ended = true;
            break; // starved (device output): the voice plays silence past its window
        }
        std::memcpy(out + taken * bpf, feed.fifo.data(), take * bpf);
        std::memmove(feed.fifo.data(), feed.fifo.data() + take * bpf, (feed.fifoFrames - take) * bpf);
        feed.fifoFrames -= take;
        taken += take;
        fifo.unlock();
        WakeStreams(sys);
    }
    feed.windowFrames += taken;
}

Result SeekFeed(VoiceFeed& feed, uint64_t frame, bool lockstep)
{
    if (feed.stream)
    {
        std::lock_guard<std::mutex> fifo(feed.fifoMutex);
        // On a real-time output a seek the stream thread has not taken yet makes the next one
        // wait; in lockstep the newer seek replaces it (the stream thread drops what it decoded
        // for the older one), so the answer never depends on that thread's speed.
        if (!feed.primed || (feed.seekPending && !lockstep))
            return Result::NotReady;
        feed.seekPending = true;
        feed.seekTo = frame;
        // The buffered data is dropped, and with it its end: the mixer waits for the data after
        // the seek instead of taking the old end for a starved stream.
        feed.fifoFrames = 0;
        feed.fifoEnded = false;
    }
    else if (!feed.decoder->Seek(frame))
        return Result::NoSeek;
    feed.windowStart = frame;
    feed.windowFrames = 0;
    feed.ended = false;
    return Result::Ok;
}

void SystemImpl::StartStreamThread()
{
    if (streamThread.joinable())
        return;
    streamQuit = false;
    streamThread = std::thread(StreamThreadLoop, this);
}

void SystemImpl::StopStreamThread()
{
    if (!streamThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        streamQuit = true;
    }
    streamWake.notify_all();
    streamThread.join();
    streamFeeds.clear();
}

void SystemImpl::QueueLoad(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(loaderMutex);
        loaderJobs.push_back(std::move(job));
        if (!loaderThread.joinable())
        {
            loaderQuit = false;
            loaderThread = std::thread(
                [this]
                {
                    for (;;)
                    {
                        std::function<void()> next;
                        {
                            std::unique_lock<std::mutex> wait(loaderMutex);
                            loaderWake.wait(wait, [this] { return loaderQuit || !loaderJobs.empty(); });
                            if (loaderJobs.empty())
                                return;
                            next = std::move(loaderJobs.front());
                            loaderJobs.erase(loaderJobs.begin());
                        }
                        next();
                    }
                });
        }
    }
    loaderWake.notify_all();
}

void SystemImpl::StopLoaderThread()
{
    if (!loaderThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(loaderMutex);
        loaderQuit = true;
    }
    loaderWake.notify_all();
    loaderThread.join(); // queued opens finish first: every one ends ready or failed
}

} // namespace SoundKit::detail
