// The sound kit's callbacks: memory under the label of each kit memory type, files through engine
// file accessors with the kit's result codes, the "DurezAudioRenderer" output plug-in, and a kit
// system running on all of them (its sample memory shows under its label while a sound lives).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Modules/Audio/Public/SoundKitCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "SoundKit/SoundKit.h"

namespace
{
using SoundKit::Result;

// Calls the kit's memory, file and output callbacks directly, then lets a real kit system run on
// the memory and file ones. Live counts the allocations under one label, and comparing it before
// and after a step shows which label was charged and whether anything stayed behind. The file
// tests share one small file per test, in which byte i holds the value i. In the last test the
// memory functions go in before the system is created and come out after it is released, so each
// block is freed by the set that made it.
int64_t Live(MemLabelId label)
{
    return GetMemoryManager().GetLiveAllocationCount(label);
}

// A memory type as the kit would pass it, and the label its blocks must be counted under.
struct LabelCase
{
    uint32_t memoryType;
    MemLabelId label;
};

class SoundKitMemoryTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(SoundKitMemoryTest, AllocatesAlignedUnderTheTypesLabel)
{
    const LabelCase c = GetParam();
    EXPECT_EQ(SoundKitMemoryLabel(c.memoryType).identifier, c.label.identifier);
    // The counts are compared with this starting value, because other blocks may already live
    // under the label.
    const int64_t before = Live(c.label);
    void* block = SoundKitAllocate(100, c.memoryType);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(Live(c.label), before + 1);
    std::memset(block, 0x5A, 100);
    void* grown = SoundKitReallocate(block, 5000, c.memoryType);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 16, 0u);
    // Byte 99 is the last of the old block, so finding the fill value there shows that the old
    // contents were carried to their end.
    EXPECT_EQ(static_cast<uint8_t*>(grown)[99], 0x5A);
    // Growing must leave one block counted, not the old and the new one together.
    EXPECT_EQ(Live(c.label), before + 1);
    SoundKitFree(grown, c.memoryType);
    EXPECT_EQ(Live(c.label), before);
}

// The low part of the type is matched as a whole and not bit by bit: 5 is 4 + 1, yet it goes to
// the general label, as do 0, 3, 7 and 9. Higher bits are ignored, so 0x10001 counts as 1 and
// 0x30000 as 0.
INSTANTIATE_TEST_SUITE_P(Types, SoundKitMemoryTest,
                         ::testing::Values(LabelCase{1, kMemFMODStream}, LabelCase{2, kMemFMODStream},
                                           LabelCase{4, kMemFMODSample}, LabelCase{8, kMemFMODExtraDSP},
                                           LabelCase{0, kMemFMOD}, LabelCase{3, kMemFMOD},
                                           LabelCase{5, kMemFMOD}, LabelCase{7, kMemFMOD},
                                           LabelCase{9, kMemFMOD}, LabelCase{0x10001, kMemFMODStream},
                                           LabelCase{0x30000, kMemFMOD}));

class SoundKitFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. The process id keeps test runs going on at
        // the same time from sharing a file.
        path = std::string(dir && *dir ? dir : "/tmp") + "/soundkit-callbacks-" + std::to_string(::getpid());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Each byte equals its offset, so the tests can tell from a value where a read began.
        for (int i = 0; i < 100; ++i)
            std::fputc(i, f);
        std::fclose(f);
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(SoundKitFileTest, OpenReadSeekAndClose)
{
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(SoundKitFileOpen(path.c_str(), 0, &size, &handle, nullptr), Result::Ok);
    EXPECT_EQ(size, 100u);
    uint8_t buffer[64] = {};
    unsigned int got = 0;
    EXPECT_EQ(SoundKitFileRead(handle, buffer, 60, &got, nullptr), Result::Ok);
    EXPECT_EQ(got, 60u);
    EXPECT_EQ(buffer[59], 59);
    // A read across the end gives the bytes that were there and the end-of-data code.
    EXPECT_EQ(SoundKitFileRead(handle, buffer, 64, &got, nullptr), Result::EndOfData);
    EXPECT_EQ(got, 40u);
    // The second read goes on from offset 60, so 40 of the 64 bytes asked for were left.
    EXPECT_EQ(buffer[0], 60);
    EXPECT_EQ(SoundKitFileRead(handle, buffer, 8, &got, nullptr), Result::EndOfData);
    // At the very end the count is set to 0 and does not keep the 40 of the read before.
    EXPECT_EQ(got, 0u);
    // The position counts from the start of the file, and seeking works again after the end was
    // reached.
    ASSERT_EQ(SoundKitFileSeek(handle, 10, nullptr), Result::Ok);
    // The count pointer may be null when the caller does not need it.
    EXPECT_EQ(SoundKitFileRead(handle, buffer, 1, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(SoundKitFileClose(handle, nullptr), Result::Ok);
}

TEST_F(SoundKitFileTest, FailuresAnswerTheKitsCodes)
{
    const int64_t accessors = Live(kMemAudio);
    void* handle = reinterpret_cast<void*>(1);
    // The size pointer may be null too, here and in the successful open below.
    EXPECT_EQ(SoundKitFileOpen((path + ".missing").c_str(), 0, nullptr, &handle, nullptr), Result::NotFound);
    EXPECT_EQ(Live(kMemAudio), accessors) << "a failed open leaves no accessor behind";
    EXPECT_EQ(SoundKitFileOpen(nullptr, 0, nullptr, &handle, nullptr), Result::NoName);
    uint8_t buffer[4];
    // A null handle gets an error code and not a crash; close answers with a different code than
    // read and seek.
    EXPECT_EQ(SoundKitFileRead(nullptr, buffer, 4, nullptr, nullptr), Result::Internal);
    EXPECT_EQ(SoundKitFileSeek(nullptr, 0, nullptr), Result::Internal);
    EXPECT_EQ(SoundKitFileClose(nullptr, nullptr), Result::ReadFailed);
    ASSERT_EQ(SoundKitFileOpen(path.c_str(), 0, nullptr, &handle, nullptr), Result::Ok);
    // An open file costs one allocation under the audio label, and closing gives it back.
    EXPECT_EQ(Live(kMemAudio), accessors + 1);
    EXPECT_EQ(SoundKitFileClose(handle, nullptr), Result::Ok);
    EXPECT_EQ(Live(kMemAudio), accessors);
}

TEST(SoundKitRenderer, DescriptionAndRememberedInit)
{
    const SoundKit::OutputDescription& d = GetDurezAudioRendererDescription();
    EXPECT_STREQ(d.name, "DurezAudioRenderer");
    EXPECT_EQ(d.version, 0x10000u);
    EXPECT_EQ(d.polling, 0);
    int count = 0;
    // The state argument is null, so the driver count and name have to be available before the
    // output is initialised.
    ASSERT_EQ(d.getNumDrivers(nullptr, &count), Result::Ok);
    EXPECT_EQ(count, 1);
    char name[32];
    // Filling the buffer first means that the zero after the 18 letters must have been written by
    // the call; 18 + 1 gives the 19 bytes compared.
    std::memset(name, 'x', sizeof(name));
    ASSERT_EQ(d.getDriverName(nullptr, 0, name, sizeof(name)), Result::Ok);
    EXPECT_EQ(std::memcmp(name, "DurezAudioRenderer", 19), 0) << "the name with its terminating zero";

    // Through a kit system: registering and creating the recorder runs its init with the format.
    SoundKit::System* system = nullptr;
    ASSERT_EQ(SoundKit::System_Create(&system), Result::Ok);
    // Format and speaker mode are set before the recorder is created, because its init is what
    // receives them.
    ASSERT_EQ(
        system->setSoftwareFormat(32000, SoundKit::SoundFormat::PcmFloat, 0, 8, SoundKit::Resampler::Linear),
        Result::Ok);
    ASSERT_EQ(system->setSpeakerMode(5), Result::Ok);
    SoundKit::PluginHandle handle = 0;
    ASSERT_EQ(system->registerOutput(&d, &handle), Result::Ok);
    int rate = 0, channels = 0;
    ASSERT_EQ(system->createOutputRecorder(handle, &rate, &channels), Result::Ok);
    // Read before the system is released, while the output is still in place.
    const DurezAudioRendererState state = GetDurezAudioRendererState();
    EXPECT_NE(state.outputState, nullptr);
    EXPECT_EQ(state.outputRate, 32000);
    EXPECT_EQ(state.outputChannels, 6);
    EXPECT_EQ(system->release(), Result::Ok);
}

TEST_F(SoundKitFileTest, AKitOnTheCallbacksReadsFilesAndAllocatesUnderItsLabels)
{
    // A 16-bit mono WAV of 1000 frames, written by hand.
    std::vector<uint8_t> wav(44 + 2000, 0);
    // Writes the lowest byte first, as WAV requires: 22050 is 0x5622 and is stored as 22 56 00 00.
    auto put = [&](size_t at, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            wav[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(wav.data(), "RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the file: 2044 - 8 = 2036.
    put(4, 36 + 2000, 4);
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, 22050, 4);
    // Bytes per second are the rate times the two bytes of a frame, 22050 x 2.
    put(28, 44100, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(wav.data() + 36, "data", 4);
    put(40, 2000, 4);
    // The largest sample is 999 x 30 = 29970, which still fits in 16 bits.
    for (size_t i = 0; i < 1000; ++i)
        put(44 + i * 2, static_cast<uint32_t>(static_cast<int16_t>(i * 30)) & 0xFFFF, 2);
    // Replaces the 100 bytes that SetUp wrote at this path.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);

    ASSERT_EQ(SoundKit::Memory_Initialize(nullptr, 0, SoundKitAllocate, SoundKitReallocate, SoundKitFree,
                                          0xFFFFFFFF),
              Result::Ok);
    SoundKit::System* system = nullptr;
    ASSERT_EQ(SoundKit::System_Create(&system), Result::Ok);
    ASSERT_EQ(
        system->setFileSystem(SoundKitFileOpen, SoundKitFileClose, SoundKitFileRead, SoundKitFileSeek, -1),
        Result::Ok);
    ASSERT_EQ(system->setOutput(SoundKit::OutputType::NoSound), Result::Ok);
    ASSERT_EQ(system->init(8, 0, nullptr), Result::Ok);
    // Both counts are taken after init, so what the system itself allocates is not mistaken for
    // the sound's memory.
    const int64_t samples = Live(kMemFMODSample);
    const int64_t accessors = Live(kMemAudio);
    SoundKit::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), SoundKit::kModeCreateSample, nullptr, &sound), Result::Ok);
    EXPECT_EQ(Live(kMemFMODSample), samples + 1) << "the decoded sample lives under the sample label";
    EXPECT_EQ(Live(kMemAudio), accessors) << "the file was closed";
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, SoundKit::TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 1000u);
    ASSERT_EQ(sound->release(), Result::Ok);
    EXPECT_EQ(Live(kMemFMODSample), samples);
    // The code from the open callback has to come back through the kit unchanged.
    EXPECT_EQ(system->createSound((path + ".missing").c_str(), SoundKit::kModeCreateSample, nullptr, &sound),
              Result::NotFound);
    EXPECT_EQ(system->release(), Result::Ok);
    // Only after the system is gone may the callbacks be taken out, or its blocks would be freed
    // by functions that did not allocate them.
    ASSERT_EQ(SoundKit::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), Result::Ok);
}

} // namespace
