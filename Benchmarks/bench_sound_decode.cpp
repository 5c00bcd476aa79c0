// The sound kit's decoders against the libraries they stand on, each reading a 10 s 44.1 kHz stereo
// file from memory whole: BM_VorbisDecode/Engine (the kit's sample-mode open, which decodes the
// whole sound) against /Vorbisfile (ov_open_callbacks and ov_read_float), BM_Mp3Decode/Engine
// against /Mpg123 (mpg123_open_handle and float mpg123_read). Files come from the audio writer's
// encoders, made once before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include "SoundKit/SoundKit.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using namespace SoundKit;

// Compares decoding a whole sound from memory through the sound kit with doing the same through
// vorbisfile and mpg123 directly. A synthetic signal is encoded on first use and cached per
// encoding, and each benchmark fetches the bytes before its loop, so encoding is not timed. The
// library cases read them through a Memory cursor that their callbacks move and that starts afresh
// each iteration. Opening, decoding and closing a sound all fall inside the timed loop.
const std::vector<uint8_t>& File(audiowriter::Encoding e)
{
    // The encoding's enum value picks the slot, so it has to stay below 16. An empty slot means
    // not encoded yet.
    static std::vector<uint8_t> files[16];
    std::vector<uint8_t>& f = files[static_cast<int>(e)];
    if (f.empty())
    {
        // Interleaved stereo, 44,100 x 10 x 2 = 882,000 floats, with frame i at 2i and 2i + 1.
        std::vector<float> signal(44100 * 10 * 2);
        for (size_t i = 0; i < signal.size() / 2; ++i)
        {
            const double t = static_cast<double>(i) / 44100.0;
            // The peak is at most 0.4 + 0.1 = 0.5, inside full scale. The second term's 9000 is in
            // radians per second, about 1,432 Hz.
            signal[i * 2] =
                static_cast<float>(0.4 * std::sin(2 * 3.14159265 * 440 * t) + 0.1 * std::sin(t * 9000));
            signal[i * 2 + 1] = static_cast<float>(0.4 * std::sin(2 * 3.14159265 * 660 * t));
        }
        f = audiowriter::Encode(e, signal, 2, 44100);
    }
    return f;
}

// Borrowed bytes and a read position, passed to the C callbacks as their user pointer. pos must
// not exceed the size: the reads compute size minus pos unsigned, and a larger pos would wrap to a
// huge count.
struct Memory
{
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

void EngineDecode(benchmark::State& state, audiowriter::Encoding e)
{
    const std::vector<uint8_t>& file = File(e);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OutputType::NoSound);
    system->init(8, 0, nullptr);
    unsigned int frames = 0;
    for (auto _ : state)
    {
        CreateSoundExInfo info;
        // The data goes in as a bare pointer, so its length has to travel in info.
        info.length = static_cast<unsigned int>(file.size());
        Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(file.data()),
                                kModeOpenMemory | kModeCreateSample, &info, &sound) != Result::Ok)
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the kit did not decode the file");
            break;
        }
        sound->getLength(&frames, TimeUnit::Pcm);
        sound->release();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    system->release();
}

void BM_VorbisDecode_Engine(benchmark::State& state)
{
    EngineDecode(state, audiowriter::Encoding::Vorbis);
}
void BM_Mp3Decode_Engine(benchmark::State& state)
{
    EngineDecode(state, audiowriter::Encoding::Mp3);
}

void BM_VorbisDecode_Vorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& file = File(audiowriter::Encoding::Vorbis);
    ov_callbacks cb{};
    // Follows fread and returns items, not bytes: with size 1, n 8192 and 100 bytes left it copies
    // 100 and returns 100, then 0 at the end. It captures nothing, as conversion to a C function
    // pointer requires.
    cb.read_func = [](void* out, size_t size, size_t n, void* u) -> size_t
    {
        Memory* m = static_cast<Memory*>(u);
        const size_t take = std::min(size * n, m->bytes->size() - m->pos);
        std::memcpy(out, m->bytes->data() + m->pos, take);
        m->pos += take;
        return size ? take / size : 0;
    };
    cb.seek_func = [](void* u, ogg_int64_t offset, int whence) -> int
    {
        Memory* m = static_cast<Memory*>(u);
        const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m->pos)
                             : whence == SEEK_END ? static_cast<int64_t>(m->bytes->size())
                                                  : 0;
        // Clamping keeps pos valid for the next read: in a 1,000-byte file, 50 past the end lands
        // on 1,000.
        m->pos = static_cast<size_t>(
            std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(m->bytes->size())));
        return 0;
    };
    cb.tell_func = [](void* u) -> long { return static_cast<long>(static_cast<Memory*>(u)->pos); };
    int64_t frames = 0;
    std::vector<float> pcm;
    for (auto _ : state)
    {
        Memory memory{&file};
        OggVorbis_File vf;
        ov_open_callbacks(&memory, &vf, nullptr, 0, cb);
        pcm.clear();
        frames = 0;
        for (;;)
        {
            float** planes = nullptr;
            int section = 0;
            const long n = ov_read_float(&vf, &planes, 4096, &section);
            // 0 marks the end of the stream and a negative value an error; either ends the loop.
            if (n <= 0)
                break;
            for (long i = 0; i < n; ++i)
            {
                // The planes belong to the decoder, so they are copied out before the next read.
                // planes[1] relies on File encoding two channels.
                pcm.push_back(planes[0][i]);
                pcm.push_back(planes[1][i]);
            }
            frames += n;
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_Mp3Decode_Mpg123(benchmark::State& state)
{
    const std::vector<uint8_t>& file = File(audiowriter::Encoding::Mp3);
    mpg123_init();
    int64_t frames = 0;
    std::vector<float> pcm;
    std::vector<float> buffer(8192);
    for (auto _ : state)
    {
        Memory memory{&file};
        int error = 0;
        mpg123_handle* mh = mpg123_new(nullptr, &error);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clearing the accepted formats first leaves 44.1 kHz stereo float as the only output
        // allowed, so the buffer can be read as floats.
        mpg123_format_none(mh);
        mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // Has to come before mpg123_open_handle, which reads through these callbacks.
        mpg123_replace_reader_handle(
            mh,
            [](void* u, void* out, size_t n) -> ssize_t
            {
                Memory* m = static_cast<Memory*>(u);
                const size_t take = std::min(n, m->bytes->size() - m->pos);
                std::memcpy(out, m->bytes->data() + m->pos, take);
                m->pos += take;
                return static_cast<ssize_t>(take);
            },
            [](void* u, off_t offset, int whence) -> off_t
            {
                Memory* m = static_cast<Memory*>(u);
                const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m->pos)
                                     : whence == SEEK_END ? static_cast<int64_t>(m->bytes->size())
                                                          : 0;
                m->pos = static_cast<size_t>(
                    std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(m->bytes->size())));
                // Follows lseek and returns the new position, where the Vorbis callback returns 0
                // for success.
                return static_cast<off_t>(m->pos);
            },
            nullptr);
        mpg123_open_handle(mh, &memory);
        pcm.clear();
        for (;;)
        {
            size_t done = 0;
            const int r = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(float), &done);
            // done counts bytes: a full buffer of 32,768 is 8,192 floats, or 4,096 frames.
            // Appending before the status check keeps samples that arrive with the final status.
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + static_cast<long>(done / sizeof(float)));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                break;
        }
        frames = static_cast<int64_t>(pcm.size() / 2);
        mpg123_close(mh);
        mpg123_delete(mh);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
} // namespace

BENCHMARK(BM_VorbisDecode_Engine)->Name("BM_VorbisDecode/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisDecode_Vorbisfile)->Name("BM_VorbisDecode/Vorbisfile")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Decode_Engine)->Name("BM_Mp3Decode/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Decode_Mpg123)->Name("BM_Mp3Decode/Mpg123")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
