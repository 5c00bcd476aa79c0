// Encoded sounds: the bytes are read from memory or a file range (through the installed file
// callbacks when there are any), the container is sniffed, and the sound is decoded whole (sample
// mode) or kept encoded for per-voice decoding (compressed samples and streams). Non-blocking opens
// run on the loader thread and always end ready or failed.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
namespace
{
using Lock = KitLock;
constexpr size_t kMaxEncodedBytes = size_t(1) << 30;
constexpr size_t kMaxSampleBytes = size_t(1) << 30;

struct FileCallbacks
{
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
    void* userData = nullptr;
};

// Reads [offset, offset + length) of a file (length 0: to the end).
Result ReadRange(const FileCallbacks& cb, const std::string& name, unsigned int offset, unsigned int length,
                 std::vector<uint8_t>& out)
{
    if (cb.open)
    {
        unsigned int size = 0;
        void* handle = nullptr;
        void* userData = cb.userData;
        Result r = cb.open(name.c_str(), 0, &size, &handle, &userData);
        if (r != Result::Ok)
            return r;
        const uint64_t end = length ? static_cast<uint64_t>(offset) + length : size;
        Result result = Result::Ok;
        if (end > size || end <= offset || end - offset > kMaxEncodedBytes)
            result = Result::ReadFailed;
        else if (offset && (!cb.seek || cb.seek(handle, offset, userData) != Result::Ok))
            result = Result::ReadFailed;
        else
        {
            out.resize(static_cast<size_t>(end - offset));
            unsigned int got = 0;
            r = cb.read(handle, out.data(), static_cast<unsigned int>(out.size()), &got, userData);
            if ((r != Result::Ok && r != Result::EndOfData) || got != out.size())
                result = Result::ReadFailed;
        }
        cb.close(handle, userData);
        return result;
    }
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return Result::NotFound;
    Result result = Result::Ok;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    const uint64_t end =
        length ? static_cast<uint64_t>(offset) + length : static_cast<uint64_t>(std::max(size, 0L));
    if (size < 0 || end > static_cast<uint64_t>(size) || end <= offset || end - offset > kMaxEncodedBytes ||
        std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
        result = Result::ReadFailed;
    else
    {
        out.resize(static_cast<size_t>(end - offset));
        if (std::fread(out.data(), 1, out.size(), f) != out.size())
            result = Result::ReadFailed;
    }
    std::fclose(f);
    return result;
}

// What an open produces, filled away from the kit lock.
struct Opened
{
    Result result = Result::Ok;
    EncodedBytes encoded;
    KitBuffer pcm;
    unsigned int lengthFrames = 0;
    int channels = 0;
    int rate = 0;
    SoundFormat format = SoundFormat::None;
    SoundType type = SoundType::Unknown;
};

void Decode(Opened& o, bool keepEncoded)
{
    std::unique_ptr<Decoder> decoder = OpenDecoder(o.encoded);
    if (!decoder)
    {
        o.result = Result::BadFormat;
        return;
    }
    o.channels = decoder->channels;
    o.rate = decoder->rate;
    o.format = decoder->format;
    o.type = decoder->type;
    const size_t bpf = static_cast<size_t>(decoder->BytesPerFrame());
    if (keepEncoded)
    {
        o.lengthFrames = static_cast<unsigned int>(std::min<uint64_t>(decoder->lengthFrames, 0xFFFFFFFFu));
        return;
    }
    // Decode whole, straight into the sound's buffer; the container's length is only the first
    // guess of the size.
    const size_t chunk = 4096;
    // A header may claim any length: the first buffer is also held to what the encoded bytes could
    // plausibly make (at most 32 bytes of PCM per encoded byte); more grows as it decodes.
    const uint64_t plausible = static_cast<uint64_t>(o.encoded->size()) * 32 / bpf;
    const size_t guess =
        static_cast<size_t>(std::min<uint64_t>({decoder->lengthFrames, plausible, kMaxSampleBytes / bpf}));
    if (!o.pcm.Allocate((guess + chunk) * bpf, kMemorySample, false))
    {
        o.result = Result::Internal;
        return;
    }
    size_t frames = 0;
    for (;;)
    {
        if ((frames + chunk) * bpf > o.pcm.size())
        {
            const size_t grown = std::max(o.pcm.size() * 2, (frames + chunk) * bpf);
            if (grown > kMaxSampleBytes)
            {
                o.result = Result::BadFormat;
                return;
            }
            if (!o.pcm.Grow(grown))
            {
                o.result = Result::Internal;
                return;
            }
        }
        const int64_t got = decoder->Read(o.pcm.data() + frames * bpf, static_cast<unsigned int>(chunk));
        if (got <= 0)
            break; // the end, or bad data: the sound ends at the last good block
        frames += static_cast<size_t>(got);
    }
    if (frames == 0)
    {
        o.result = Result::BadFormat;
        return;
    }
    o.pcm.Trim(frames * bpf);
    o.lengthFrames = static_cast<unsigned int>(frames);
}

void Apply(SoundImpl& s, Opened& o)
{
    s.channels = o.channels;
    s.frequency = static_cast<float>(o.rate);
    s.type = o.type;
    s.bits = o.format == SoundFormat::Pcm16 ? 16 : 32;
    s.lengthFrames = o.lengthFrames;
    s.loopStart = 0;
    s.loopEnd = o.lengthFrames ? o.lengthFrames - 1 : 0;
    if (o.encoded && (s.stream || (s.mode & kModeCreateCompressedSample)))
    {
        s.encoded = o.encoded;
        s.decodedFormat = o.format;
        s.format = s.stream ? o.format : SoundFormat::Compressed;
    }
    else
    {
        s.format = o.format;
        swap(s.data, o.pcm);
    }
}
} // namespace

Result CreateFromDecoder(SystemImpl& sys, SoundImpl& s, const char* nameOrData, Mode mode,
                         CreateSoundExInfo* exinfo)
{
    const bool memory = (mode & kModeOpenMemory) != 0;
    const bool keepEncoded = (mode & (kModeCreateStream | kModeCreateCompressedSample)) != 0;
    FileCallbacks cb;
    if (exinfo && exinfo->userOpen && exinfo->userClose && exinfo->userRead)
        cb = {exinfo->userOpen, exinfo->userClose, exinfo->userRead, exinfo->userSeek, exinfo->fileUserData};
    else if (sys.fileOpen)
        cb = {sys.fileOpen, sys.fileClose, sys.fileRead, sys.fileSeek, nullptr};
    const unsigned int offset = exinfo ? exinfo->fileOffset : 0;
    const unsigned int length = exinfo ? exinfo->length : 0;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string name;
    if (memory)
    {
        if (!nameOrData || length == 0 || length > kMaxEncodedBytes)
            return Result::InvalidParameter;
        bytes->assign(reinterpret_cast<const uint8_t*>(nameOrData),
                      reinterpret_cast<const uint8_t*>(nameOrData) + length);
    }
    else
        name = nameOrData;
    auto work = [cb, name, offset, length, keepEncoded, memory](std::shared_ptr<std::vector<uint8_t>> data)
    {
        Opened o;
        if (!memory)
            o.result = ReadRange(cb, name, offset, length, *data);
        o.encoded = data;
        if (o.result == Result::Ok)
            Decode(o, keepEncoded);
        return o;
    };
    if (!(mode & kModeNonBlocking))
    {
        Opened o = work(bytes);
        if (o.result != Result::Ok)
            return o.result;
        Apply(s, o);
        return Result::Ok;
    }
    s.openState = OpenState::Loading;
    SoundImpl* target = &s;
    const uint64_t generation = s.generation;
    SoundNonBlockCallback done = exinfo ? exinfo->nonBlockCallback : nullptr;
    sys.QueueLoad(
        [&sys, target, generation, work, bytes, done]
        {
            Opened o = work(bytes);
            SoundNonBlockCallback notify = nullptr;
            {
                Lock kit(sys.lock);
                if (!target->live || target->generation != generation)
                    return; // released while it opened
                if (o.result == Result::Ok)
                    Apply(*target, o);
                target->openState = o.result == Result::Ok ? OpenState::Ready : OpenState::Error;
                notify = done;
            }
            if (notify)
                notify(target, o.result);
        });
    return Result::Ok;
}

} // namespace SoundKit::detail
