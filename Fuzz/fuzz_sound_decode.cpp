// Feeds arbitrary bytes to the sound kit's decoders as a memory file, opened in sample, compressed
// and stream modes: each open either fails with a result code or gives a sound whose data is read
// whole (a voice mixed through a no-sound system, or the sample locked) and seeked twice. Nothing
// may crash, hang or allocate past the kit's limits.
//
// Seeds are the audio writer's encodings of a short signal in every format and its module: with
// SOUND_DECODE_SEED_DIR set, the target writes them into that folder and exits (the checked-in
// corpus is Fuzz/corpus/fuzz_sound_decode).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "SoundKit/SoundKit.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using namespace SoundKit;

void WriteSeeds(const char* folder)
{
    std::vector<float> signal(2 * 2000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(0.5 * std::sin(static_cast<double>(i) * 0.05));
    for (audiowriter::Encoding e : audiowriter::kAllEncodings)
    {
        const std::vector<uint8_t> bytes = audiowriter::Encode(e, signal, 2, 44100);
        FuzzRequire(!bytes.empty());
        FuzzRequire(audiowriter::WriteFile(std::string(folder) + "/" + audiowriter::EncodingName(e), bytes));
    }
    FuzzRequire(audiowriter::WriteFile(std::string(folder) + "/module", audiowriter::MakeModule()));
}

struct Clock
{
    double seconds = 0;
    static double Read(void* c) { return static_cast<Clock*>(c)->seconds; }
};

System* g_System = nullptr;
Clock g_Clock;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SOUND_DECODE_SEED_DIR", WriteSeeds);
    FuzzRequire(System_Create(&g_System) == Result::Ok);
    g_System->setOutput(OutputType::NoSound);
    g_System->setClock(&Clock::Read, &g_Clock);
    g_System->setDSPBufferSize(4096, 2);
    FuzzRequire(g_System->init(4, 0, nullptr) == Result::Ok);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    for (Mode mode : {kModeCreateSample, kModeCreateCompressedSample, kModeCreateStream})
    {
        CreateSoundExInfo info;
        info.length = static_cast<unsigned int>(size);
        Sound* sound = nullptr;
        if (g_System->createSound(reinterpret_cast<const char*>(data), kModeOpenMemory | mode, &info,
                                  &sound) != Result::Ok)
        {
            FuzzRequire(sound == nullptr);
            continue;
        }
        unsigned int frames = 0;
        FuzzRequire(sound->getLength(&frames, TimeUnit::Pcm) == Result::Ok);
        if (mode == kModeCreateSample)
        {
            unsigned int bytes = 0;
            sound->getLength(&bytes, TimeUnit::PcmBytes);
            void* p1 = nullptr;
            unsigned int l1 = 0;
            FuzzRequire(sound->lock(0, bytes, &p1, nullptr, &l1, nullptr) == Result::Ok && l1 == bytes);
        }
        Channel* channel = nullptr;
        if (g_System->playSound(sound, false, &channel) == Result::Ok)
        {
            channel->setFrequency(96000.0f); // read the data quickly
            // Mix the whole sound (at most a bounded stretch), seeking twice on the way.
            for (int step = 0; step < 40; ++step)
            {
                if (step == 3 && frames > 0)
                    channel->setPosition(frames / 2, TimeUnit::Pcm);
                if (step == 6)
                    channel->setPosition(0, TimeUnit::Pcm);
                g_Clock.seconds += 0.25;
                g_System->update();
                bool playing = false;
                if (channel->isPlaying(&playing) != Result::Ok || !playing)
                    break;
            }
            channel->stop();
            g_System->update();
        }
        FuzzRequire(sound->release() == Result::Ok);
    }
    return 0;
}
