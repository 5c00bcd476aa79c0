// The recording worker: a list of frames becomes a file on the worker's own thread; progress and
// completion arrive on that thread, waited for here through the completion itself. Failed runs
// report an empty path and leave no partial file.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "Game/DevTools/GifEncoder.h"
#include "Game/DevTools/GifFrame.h"
#include "Game/DevTools/GifOutput.h"
#include "Game/DevTools/GifWorker.h"
#include "Game/DevTools/Tests/GifTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace devtoolstests
{
namespace
{
using Game::GifEncoder;
using Game::GifFrame;
using Game::GifWorker;

// An upper bound, not an expected time: Wait() returns as soon as the completion arrives, so only
// a run that never completes costs the two minutes.
constexpr auto kGenerousWait = std::chrono::seconds(120);

// The bytes depend only on the pixel index and the frame number, so a second call with the same
// arguments gives the same pictures. The test with several workers relies on this for its
// comparison.
std::vector<GifFrame> Frames(int count, int width, int height)
{
    std::vector<GifFrame> frames;
    for (int f = 0; f < count; ++f)
    {
        std::vector<ColorRGBA32> data;
        // i / width is the row, so with width 24 pixel 50 lies in row 2 and gets 18 in the second
        // channel. The casts wrap modulo 256: in frame 1 pixel 40 gives 320, stored as 64.
        for (int i = 0; i < width * height; ++i)
            data.emplace_back(static_cast<std::uint8_t>(i * 7 + f * 40),
                              static_cast<std::uint8_t>(i / width * 9), static_cast<std::uint8_t>(f * 60),
                              255);
        frames.emplace_back(width, height, std::move(data));
    }
    return frames;
}

// What one run reported: progress in order, then the completion, which the test waits for.
struct Recorder
{
    // Both callbacks take it for their writes. The tests read the fields without it, but only
    // after Wait(), since a promise's set_value() makes everything written before it visible to
    // the thread that gets the value.
    std::mutex mutex;
    std::vector<float> progress;
    std::vector<std::int32_t> progressIds;
    std::thread::id callbackThread;
    // Takes one value and hands out one future, so a recorder serves a single run: a second
    // completion or a second Wait() would throw.
    std::promise<std::pair<std::int32_t, std::string>> done;

    // The callback holds a pointer to this recorder, so the recorder must outlive the worker. The
    // tests declare it before the worker, which makes it the later one to be destroyed.
    Game::GifCompletionCallback Completion()
    {
        return [this](std::int32_t id, const std::string& path)
        {
            {
                // The inner scope releases the mutex before set_value() wakes the test, and the
                // thread id is already stored by then.
                std::lock_guard<std::mutex> lock(mutex);
                callbackThread = std::this_thread::get_id();
            }
            done.set_value({id, path});
        };
    }
    Game::GifProgressCallback Progress()
    {
        return [this](std::int32_t id, float fraction)
        {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(fraction);
            progressIds.push_back(id);
        };
    }
    // A timeout is recorded as a non-fatal failure, because the fatal macros cannot be used in a
    // function that returns a value. The caller gets a pair that matches no expected result.
    std::pair<std::int32_t, std::string> Wait()
    {
        std::future<std::pair<std::int32_t, std::string>> result = done.get_future();
        if (result.wait_for(kGenerousWait) != std::future_status::ready)
        {
            ADD_FAILURE() << "the worker did not complete";
            return {-1, "timed out"};
        }
        return result.get();
    }
};

TEST(GifWorker, WritesTheFileAndReportsProgressThenCompletion)
{
    TemporaryDirectory folder("gif-worker");
    const std::string path = folder.Path() + "/run.gif";
    Recorder recorder;
    auto encoder = std::make_unique<GifEncoder>(0);
    encoder->SetDelay(40);
    GifWorker worker(kBelowNormalPriority, 17, Frames(4, 24, 16), std::move(encoder), path,
                     recorder.Completion(), recorder.Progress());
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Start()) << "a worker runs once";
    const auto [id, written] = recorder.Wait();
    // The completion is called from the worker's thread, so that thread is still running when
    // Wait() returns and its exit is awaited separately.
    worker.WaitForExit();
    EXPECT_EQ(id, 17);
    EXPECT_EQ(written, path);
    // One report per frame with the share done before it: 0/4, 1/4, 2/4, 3/4. There is no report
    // of 1.0; the completion takes its place.
    EXPECT_EQ(recorder.progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(recorder.progressIds, (std::vector<std::int32_t>(4, 17)));
    EXPECT_NE(recorder.callbackThread, std::this_thread::get_id());

    const DecodedGif gif = DecodeGif(ReadFileBytes(path));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 4u);
    EXPECT_EQ(gif.loopCount, 0);
    // The delay of 40 set above reads back as 4, since a GIF stores hundredths of a second.
    EXPECT_EQ(gif.frames[3].delay, 4);
}

// Workers share nothing: several at once each write their own file, with the same bytes as one
// encoder writing the same frames alone.
TEST(GifWorker, SeveralWorkersAtOnceWriteTheirOwnFiles)
{
    TemporaryDirectory folder("gif-worker");
    constexpr int kWorkers = 6;
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<std::unique_ptr<GifWorker>> workers;
    for (int w = 0; w < kWorkers; ++w)
    {
        // Held by pointer because the callbacks keep the recorder's address and a mutex cannot be
        // moved; when the vector grows, only the pointers move.
        recorders.push_back(std::make_unique<Recorder>());
        // The width 16 + w gives each worker pictures of its own size, so a file made from another
        // worker's frames could not match.
        workers.push_back(std::make_unique<GifWorker>(
            kNormalPriority, w, Frames(3, 16 + w, 12), std::make_unique<GifEncoder>(0),
            folder.Path() + "/w" + std::to_string(w) + ".gif", recorders.back()->Completion(),
            recorders.back()->Progress()));
    }
    // Starting begins only once all workers are built, so that their runs can overlap.
    for (auto& worker : workers)
        ASSERT_TRUE(worker->Start());
    for (int w = 0; w < kWorkers; ++w)
    {
        const auto [id, path] = recorders[w]->Wait();
        workers[w]->WaitForExit();
        EXPECT_EQ(id, w);
        ASSERT_EQ(path, folder.Path() + "/w" + std::to_string(w) + ".gif");
        // The reference bytes: the same frames through an encoder with the same argument, on this
        // thread and into memory.
        Game::GifMemoryOutput alone;
        GifEncoder encoder(0);
        ASSERT_TRUE(encoder.Start(&alone));
        for (const GifFrame& frame : Frames(3, 16 + w, 12))
            ASSERT_TRUE(encoder.AddFrame(&frame));
        ASSERT_TRUE(encoder.Finish());
        EXPECT_EQ(ReadFileBytes(path), alone.GetBytes()) << w;
        EXPECT_EQ(recorders[w]->progress.size(), 3u);
    }
}

TEST(GifWorker, WithoutProgressOnlyCompletionIsCalled)
{
    TemporaryDirectory folder("gif-worker");
    const std::string path = folder.Path() + "/quiet.gif";
    Recorder recorder;
    GifWorker worker(kNormalPriority, 2, Frames(3, 8, 8), std::make_unique<GifEncoder>(), path,
                     recorder.Completion());
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(recorder.Wait().second, path);
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_TRUE(DecodeGif(ReadFileBytes(path)).ok);
}

// Nothing waits on the recorder here, as a refused start would leave Wait() sitting out its whole
// limit. The return values and one logged message per worker, two in all, decide the test.
TEST(GifWorker, RefusesToStartWithoutEncoderOrCompletion)
{
    LogCapture capture;
    GifWorker noCompletion(kNormalPriority, 1, Frames(1, 4, 4), std::make_unique<GifEncoder>(), "/tmp/x.gif",
                           nullptr);
    EXPECT_FALSE(noCompletion.Start());
    Recorder recorder;
    GifWorker noEncoder(kNormalPriority, 1, Frames(1, 4, 4), nullptr, "/tmp/x.gif", recorder.Completion());
    EXPECT_FALSE(noEncoder.Start());
    EXPECT_EQ(capture.Count("needs an encoder and a completion callback"), 2u);
}

TEST(GifWorker, FailedRunsReportAnEmptyPathAndLeaveNoPartialFile)
{
    LogCapture capture;
    TemporaryDirectory folder("gif-worker");
    struct Case
    {
        const char* name;
        std::string path;
        std::vector<GifFrame> frames;
    };
    std::vector<GifFrame> badMiddle = Frames(3, 10, 10);
    badMiddle[1].data.resize(50); // fewer colours than pixels
    std::vector<Case> cases;
    cases.push_back({"folder missing", folder.Path() + "/none/a.gif", Frames(2, 8, 8)});
    cases.push_back({"no frames", folder.Path() + "/empty.gif", {}});
    cases.push_back({"bad frame after a good one", folder.Path() + "/bad.gif", std::move(badMiddle)});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        GifWorker worker(kNormalPriority, 5, std::move(c.frames), std::make_unique<GifEncoder>(), c.path,
                         recorder.Completion());
        ASSERT_TRUE(worker.Start());
        const auto [id, written] = recorder.Wait();
        EXPECT_EQ(id, 5);
        EXPECT_EQ(written, "");
        // Checked right after the completion without WaitForExit(), so a partial file has to be
        // gone before the callback is called.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    // The capture spans the whole loop, so exactly one of the three runs may log this message.
    EXPECT_EQ(capture.Count("GIF worker could not write"), 1u);
}

TEST(GifWorker, WriteErrorOnTheThreadRemovesThePartialFile)
{
    // The file-size limit makes the writes past 4 KiB fail (EFBIG) on the worker's thread.
    LogCapture capture;
    TemporaryDirectory folder("gif-worker");
    const std::string path = folder.Path() + "/limited.gif";
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error that the worker can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays as saved, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Recorder recorder;
    // The frames must encode to more than 4096 bytes, or the limit would never be met.
    GifWorker worker(kNormalPriority, 9, Frames(6, 120, 120), std::make_unique<GifEncoder>(), path,
                     recorder.Completion());
    // Kept in a variable and asserted only after the restore: the limit and the signal action
    // belong to the whole process, and a fatal assertion here would leave them changed for later
    // tests.
    const bool started = worker.Start();
    const auto result = started ? recorder.Wait() : std::pair<std::int32_t, std::string>{-1, "x"};
    // The thread has to end before the limit is lifted, so that all its writes run under it.
    worker.WaitForExit();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(started);
    EXPECT_EQ(result.second, "");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(capture.Contains("write failed"));
}
} // namespace
} // namespace devtoolstests
