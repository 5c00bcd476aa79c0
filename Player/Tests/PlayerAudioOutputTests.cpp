// The player's sound at start-up: the audio settings the data builder stored start the sound kit on
// the output the engine option "audio-output" picks. By default nothing is heard and nothing is
// printed; "wav" writes a 16-bit WAV file at the stored rate; disabled audio writes none.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kPlayerDeadlineSeconds = 120;

// The test scene with the given "audio" settings.
std::string WithAudio(const std::string& audio)
{
    std::string description = kPlayerTestDescription;
    const size_t close = description.rfind('}');
    return description.substr(0, close) + ", \"audio\": " + audio + "\n}";
}

uint32_t LittleEndian32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

ChildProcessResult Play(const std::string& data, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {"--data-dir", data, "-batchmode", "--wait-for-first-scene",
                                          "--frames",   "10"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
}

TEST(PlayerAudioOutput, TheStoredSettingsStartTheKitOnTheOptionsOutput)
{
    struct Case
    {
        const char* what;
        const char* audio;
        bool wavExpected;
        uint32_t rate;
    };
    for (const Case& c : {Case{"44.1 kHz", R"({"sampleRate": 44100, "volume": 0.5})", true, 44100},
                          Case{"22.05 kHz", R"({"sampleRate": 22050})", true, 22050},
                          Case{"disabled", R"({"sampleRate": 44100, "disableAudio": true})", false, 0}})
    {
        SCOPED_TRACE(c.what);
        TemporaryDirectory folder("player-audio");
        ASSERT_EQ(BuildPlayerTestData(folder, "none", false, {}, WithAudio(c.audio)), "");
        const std::string data = PlayerTestDataFolder(folder);

        // The default output plays no sound and prints nothing of its own.
        const ChildProcessResult plain = Play(data, {});
        ASSERT_TRUE(plain.started) << plain.error;
        ASSERT_FALSE(plain.timedOut) << plain.out;
        EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
        EXPECT_EQ(plain.out.find("SoundKit"), std::string::npos) << plain.out;

        // The engine options, and the player's own "--audio-out FILE" that stands for them.
        const std::string wav = folder.Path() + "/out.wav";
        const std::string shortWav = folder.Path() + "/short.wav";
        for (const auto& [file, extra] :
             {std::pair{wav, std::vector<std::string>{"-audio-output", "wav", "-audio-output-file", wav}},
              std::pair{shortWav, std::vector<std::string>{"--audio-out", shortWav}}})
        {
            SCOPED_TRACE(extra.front());
            const ChildProcessResult written = Play(data, extra);
            ASSERT_TRUE(written.started) << written.error;
            ASSERT_FALSE(written.timedOut) << written.out;
            EXPECT_EQ(written.exitCode, 0) << written.out << written.err;
            ASSERT_EQ(std::filesystem::exists(file), c.wavExpected);
            if (!c.wavExpected)
                continue;
            const std::string bytes = ReadFileBytes(file);
            ASSERT_GE(bytes.size(), 44u);
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            EXPECT_EQ(bytes.substr(8, 4), "WAVE");
            EXPECT_EQ(LittleEndian32(bytes, 24), c.rate);
            EXPECT_EQ(LittleEndian32(bytes, 4), bytes.size() - 8) << "the header tells the whole file's length";
        }
    }
}

// "--audio-out" without a file is bad usage, named on the error stream.
TEST(PlayerAudioOutput, AudioOutWithoutAFileIsBadUsage)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--audio-out"}, std::vector<std::string>{"--audio-out", "--frames", "1"}})
    {
        const ChildProcessResult run = RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 64) << run.out << run.err;
        EXPECT_NE(run.err.find("\"--audio-out\" needs a file"), std::string::npos) << run.err;
    }
}
// "-audio-output sdl" with the SDL audio driver the environment names: the dummy driver's device
// takes the output quietly; a driver that cannot start is reported and the run goes on without sound.
TEST(PlayerAudioOutput, TheSdlOutputPlaysThroughTheDeviceOrFallsBackWithAnError)
{
    TemporaryDirectory folder("player-audio-sdl");
    ASSERT_EQ(BuildPlayerTestData(folder, "none", false, {}, WithAudio(R"({"sampleRate": 48000})")), "");
    const std::string data = PlayerTestDataFolder(folder);
    struct Case
    {
        const char* driver;
        bool deviceExpected;
    };
    for (const Case& c : {Case{"dummy", true}, Case{"no-such-audio-driver", false}})
    {
        SCOPED_TRACE(c.driver);
        const std::vector<std::string> arguments = {std::string("SDL_AUDIODRIVER=") + c.driver,
                                                    kPlayer,
                                                    "--data-dir",
                                                    data,
                                                    "-batchmode",
                                                    "--wait-for-first-scene",
                                                    "--frames",
                                                    "10",
                                                    "-audio-output",
                                                    "sdl"};
        const ChildProcessResult run = RunChildProcess("/usr/bin/env", arguments, kPlayerDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const bool reported =
            run.out.find("\"audio-output\" option \"sdl\" found no audio device") != std::string::npos;
        const bool fellBack = run.out.find("SoundKit initialized on nosound output") != std::string::npos;
        EXPECT_EQ(reported, !c.deviceExpected) << run.out;
        EXPECT_EQ(fellBack, !c.deviceExpected) << run.out;
        EXPECT_NE(run.out.find("shut down cleanly"), std::string::npos) << run.out;
    }
}
} // namespace
