// Sound creation: user sounds (empty PCM or filled by a PCM read callback) and raw PCM from memory.
// Encoded files go through the decoders (KitDecoders.cpp).

#include <algorithm>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
namespace
{
using Lock = KitLock;

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
constexpr size_t kMaxSampleBytes = size_t(1) << 30; // one sound may hold at most 1 GiB of PCM

int FormatBits(SoundFormat format)
{
    switch (format)
    {
        case SoundFormat::Pcm8:
            return 8;
        case SoundFormat::Pcm16:
            return 16;
        case SoundFormat::Pcm24:
            return 24;
        case SoundFormat::Pcm32:
        case SoundFormat::PcmFloat:
            return 32;
        default:
            return 0;
    }
}

bool ValidLayout(int channels, int rate, SoundFormat format)
{
    return channels >= 1 && channels <= 8 && rate >= kMinRate && rate <= kMaxRate && FormatBits(format) != 0;
}

// Frames per PCM read request of a user sample made without a decode buffer size.
constexpr unsigned int kDefaultUserRequestFrames = 4096;

// Fills a sample from its PCM read callback, a request at a time (of the decode buffer size, else
// kDefaultUserRequestFrames).
Result FillFromCallback(SoundImpl& s, unsigned int requestFrames)
{
    const size_t bpf = static_cast<size_t>(s.BytesPerFrame());
    const size_t chunk =
        static_cast<size_t>(requestFrames != 0 ? requestFrames : kDefaultUserRequestFrames) * bpf;
    for (size_t at = 0; at < s.data.size(); at += chunk)
    {
        const size_t len = std::min(chunk, s.data.size() - at);
        Result r = s.pcmRead(&s, s.data.data() + at, static_cast<unsigned int>(len));
        if (r != Result::Ok && r != Result::EndOfData)
            return r;
        if (r == Result::EndOfData)
            break;
    }
    return Result::Ok;
}
} // namespace

Result CreateFromDecoder(SystemImpl& sys, SoundImpl& s, const char* nameOrData, Mode mode,
                         CreateSoundExInfo* exinfo);

Result CreateSoundImpl(SystemImpl& sys, const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo,
                       Sound** out)
{
    if (!out)
        return Result::InvalidParameter;
    *out = nullptr;
    Lock kit(sys.lock);
    if (!sys.initialized)
        return Result::NotReady;
    if (exinfo && exinfo->cbsize != static_cast<int>(sizeof(CreateSoundExInfo)))
        return Result::InvalidParameter;
    const bool user = (mode & kModeOpenUser) != 0;
    const bool raw = (mode & kModeOpenRaw) != 0;
    const bool memory = (mode & kModeOpenMemory) != 0;
    if (!user && !memory && (!nameOrData || !*nameOrData))
        return Result::NoName;
    if ((user || raw) && !exinfo)
        return Result::InvalidParameter;
    SoundImpl* s = sys.NewSound();
    s->mode = mode;
    if (!(mode & (kModeLoopNormal | kModeLoopBidi)))
        s->mode |= kModeLoopOff;
    if (!(mode & kMode3D))
        s->mode |= kMode2D;
    s->stream = (mode & kModeCreateStream) != 0;
    if (exinfo)
        s->userData = exinfo->userData;
    Result result = Result::Ok;
    if (user || raw)
    {
        s->type = user ? SoundType::User : SoundType::Raw;
        s->channels = exinfo->numChannels;
        s->frequency = static_cast<float>(exinfo->defaultFrequency);
        s->format = exinfo->format;
        s->bits = FormatBits(exinfo->format);
        if (!ValidLayout(exinfo->numChannels, exinfo->defaultFrequency, exinfo->format))
            result = Result::BadFormat;
        else
        {
            const size_t bpf = static_cast<size_t>(s->BytesPerFrame());
            const size_t bytes = static_cast<size_t>(exinfo->length) / bpf * bpf;
            if (bytes == 0 || bytes > kMaxSampleBytes)
                result = Result::InvalidParameter;
            else if (raw && memory && !nameOrData)
                result = Result::InvalidParameter;
            else if (s->stream && user)
            {
                // Read on demand: the callback is needed, the data is not held.
                if (!exinfo->pcmReadCallback)
                    result = Result::InvalidParameter;
                else
                {
                    s->lengthFrames = static_cast<unsigned int>(bytes / bpf);
                    s->decodedFormat = s->format;
                    s->pcmRead = exinfo->pcmReadCallback;
                    s->pcmSetPos = exinfo->pcmSetPosCallback;
                }
            }
            else if (!s->data.Allocate(bytes, kMemorySample))
                result = Result::Internal;
            else
            {
                s->lengthFrames = static_cast<unsigned int>(bytes / bpf);
                if (raw && memory)
                    std::memcpy(s->data.data(), nameOrData, bytes);
                else if (user && exinfo->pcmReadCallback)
                {
                    s->pcmRead = exinfo->pcmReadCallback;
                    s->pcmSetPos = exinfo->pcmSetPosCallback;
                    result = FillFromCallback(*s, exinfo->decodeBufferSize);
                }
            }
        }
    }
    else
        result = CreateFromDecoder(sys, *s, nameOrData, mode, exinfo);
    if (result != Result::Ok)
    {
        s->data.Reset();
        s->encoded.reset();
        s->live = false;
        return result;
    }
    if (user || raw)
    {
        s->loopStart = 0;
        s->loopEnd = s->lengthFrames > 0 ? s->lengthFrames - 1 : 0;
        s->openState = OpenState::Ready;
        if (exinfo && exinfo->nonBlockCallback && (mode & kModeNonBlocking))
            exinfo->nonBlockCallback(s, Result::Ok);
    }
    *out = s;
    return Result::Ok;
}

} // namespace SoundKit::detail
