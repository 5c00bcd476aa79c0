// The read manager: queued and immediate reads, their failure statuses, the open-file caches' eviction
// order, and many threads queueing at once (no assumption about which thread runs first).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The file system lives for the test: made first, released last, so the File label balances.
struct FileSystemForTest
{
    // Constructing the object creates the process-wide file system, so it must be declared before
    // anything that opens files.
    FileSystemForTest() { CreateFileSystem(); }
    ~FileSystemForTest() { DestroyFileSystem(); }
    // A copy would destroy the one file system a second time.
    FileSystemForTest(const FileSystemForTest&) = delete;
    FileSystemForTest& operator=(const FileSystemForTest&) = delete;
};

std::string Bytes(size_t size, uint8_t seed)
{
    // Values step by 13 and wrap at 256, so seed 5 gives 5, 18, 31. As 13 is odd, the sequence
    // repeats only after 256 bytes, and a read from a slightly wrong offset shows up.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 13);
    return bytes;
}

// Serves as the test parameter, so each TEST_P body runs once through the queue and once as an
// immediate read.
enum class ReadKind
{
    kQueued,
    kImmediate,
};

// Both ways return only when the request has finished, so callers can check status and buffer
// straight away.
void Perform(ReadRequest& request, ReadKind kind)
{
    if (kind == ReadKind::kQueued)
    {
        AsyncReadQueue(request);
        AsyncReadWait(request);
    }
    else
        AsyncReadSync(request);
}

void Describe(ReadRequest& request, const std::string& path, void* buffer, size_t size, uint64_t offset)
{
    // Initialising first puts the request back to kNotIssued, so one object can be described again
    // after it finishes. The buffer stays the caller's and must live until then.
    ReadRequestInit(request);
    request.path = core::string(path.c_str());
    request.buffer = buffer;
    request.size = size;
    request.offset = offset;
}

class AsyncReadManagerTest : public ::testing::TestWithParam<ReadKind>
{
protected:
    // The constructor body runs after the members are built and the destructor body before they
    // are torn down. The manager therefore exists only while the file system does; keeping the
    // file system as a member is what ensures this.
    AsyncReadManagerTest() { AsyncReadManagerCreate(); }
    FileSystemForTest fileSystem;
    ~AsyncReadManagerTest() override { AsyncReadManagerDestroy(); }
    TemporaryDirectory dir;
};

TEST_P(AsyncReadManagerTest, ReadsTheRangeAndCompletes)
{
    const std::string bytes = Bytes(1000, 5);
    const std::string path = dir.Write("a.bin", bytes);
    std::vector<char> out(300, 'x');
    ReadRequest request;
    // The request covers bytes 650 to 949 of 1000, away from both ends, so an ignored offset would
    // give different bytes.
    Describe(request, path, out.data(), out.size(), 650);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kNotIssued);
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes.substr(650, 300));
    // A request may be issued again after it completed.
    request.offset = 0;
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes.substr(0, 300));
}

TEST_P(AsyncReadManagerTest, MissingFileFailsAndLogsOncePerAttempt)
{
    LogCapture log;
    const std::string path = dir.Path() + "/missing.bin";
    char out[4];
    ReadRequest request;
    Describe(request, path, out, sizeof(out), 0);
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    const std::string message = "Could not open file " + path + " for read";
    // The counts 1 and then 2 show that a failure is not remembered: the second attempt tries to
    // open the file again and logs again.
    EXPECT_EQ(log.Count(message.c_str()), 1u);
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    EXPECT_EQ(log.Count(message.c_str()), 2u);
}

TEST_P(AsyncReadManagerTest, ShortReadFailsWithoutAMessage)
{
    const std::string path = dir.Write("short.bin", Bytes(100, 1));
    LogCapture log;
    std::vector<char> out(20);
    ReadRequest request;
    // Only 10 of the 20 bytes exist from offset 90, and none at offset 200 below. Both count as
    // failures, not as partial success.
    Describe(request, path, out.data(), out.size(), 90);
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    Describe(request, path, out.data(), out.size(), 200);
    Perform(request, GetParam());
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    // The file did open, and a short read reports itself through the status alone.
    EXPECT_EQ(log.entries().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AsyncReadManagerTest,
                         ::testing::Values(ReadKind::kQueued, ReadKind::kImmediate));

TEST(AsyncReadManager, CancelledRequestFailsWithoutOpeningTheFile)
{
    FileSystemForTest fileSystem;
    AsyncReadManagerCreate();
    TemporaryDirectory dir;
    LogCapture log;
    char out[4];
    ReadRequest request;
    Describe(request, dir.Path() + "/missing.bin", out, sizeof(out), 0);
    // The flag is set after Describe, which initialises the request, and before queueing, so the
    // request is already cancelled when the manager first sees it.
    request.cancel.store(true);
    AsyncReadQueue(request);
    AsyncReadWait(request);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    // The path does not exist, so an attempt to open it would have logged a message. An empty log
    // shows that none was made.
    EXPECT_EQ(log.entries().size(), 0u);
    AsyncReadManagerDestroy();
}

TEST(AsyncReadManager, WaitReturnsAtOnceUnlessQueued)
{
    FileSystemForTest fileSystem;
    AsyncReadManagerCreate();
    ReadRequest request;
    ReadRequestInit(request);
    // Nothing was queued, so nobody would ever finish this request; a wait that blocked here would
    // hang the test.
    AsyncReadWait(request);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kNotIssued);
    request.status.store(ReadRequestStatus::kCompleted);
    AsyncReadWait(request);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
    AsyncReadManagerDestroy();
}

// The cache keeps files open: a file removed after it was opened still reads until it is evicted.
TEST(AsyncReadManager, EleventhFileEvictsTheOneUsedLongestAgo)
{
    FileSystemForTest fileSystem;
    AsyncReadManagerCreate();
    TemporaryDirectory dir;
    std::vector<std::string> paths;
    // The loop bound is inclusive, which makes one file more than the cache holds. Opening the
    // last one pushes out the first.
    for (size_t i = 0; i <= kOpenFileCacheSize; ++i)
        paths.push_back(dir.Write("f" + std::to_string(i), Bytes(16, static_cast<uint8_t>(i))));
    char out[16];
    ReadRequest request;
    for (const std::string& path : paths)
    {
        Describe(request, path, out, sizeof(out), 0);
        AsyncReadSync(request);
        ASSERT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
    }
    // On POSIX, unlink removes the name while open descriptors keep working. From here on a read
    // succeeds only if the cache still holds the file, and one that was dropped cannot be
    // reopened.
    for (const std::string& path : paths)
        ASSERT_EQ(unlink(path.c_str()), 0);
    LogCapture log;
    // The decrement happens in the condition, so the index runs from the last file down to 1 and
    // leaves out file 0, the evicted one.
    for (size_t i = paths.size(); i-- > 1;)
    {
        Describe(request, paths[i], out, sizeof(out), 0);
        AsyncReadSync(request);
        EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted) << i;
        EXPECT_EQ(std::string(out, sizeof(out)), Bytes(16, static_cast<uint8_t>(i)));
    }
    Describe(request, paths[0], out, sizeof(out), 0);
    AsyncReadSync(request);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    EXPECT_EQ(log.Count(("Could not open file " + paths[0] + " for read").c_str()), 1u);
    // Closing by path drops the open file; a path nobody holds is ignored.
    AsyncReadCloseFile(core::string(paths[5].c_str()));
    AsyncReadCloseFile(core::string("/nowhere/at/all"));
    Describe(request, paths[5], out, sizeof(out), 0);
    AsyncReadSync(request);
    // The closed file would have to be opened by name again, and that name is gone. File 6 still
    // reads, so closing by path dropped just the one entry.
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kFailed);
    Describe(request, paths[6], out, sizeof(out), 0);
    AsyncReadSync(request);
    EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
    AsyncReadManagerDestroy();
}

TEST(OpenFileCache, EvictsByLeastRecentUseAndReopensOnDemand)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    std::vector<core::string> paths;
    for (size_t i = 0; i <= kOpenFileCacheSize; ++i)
        paths.emplace_back(dir.Write("f" + std::to_string(i), "x").c_str());
    OpenFileCache cache(kMemFile);
    // Opening in order makes file 0 the oldest, and the last open evicts it.
    for (const core::string& path : paths)
        ASSERT_NE(cache.Open(path), nullptr);
    EXPECT_FALSE(cache.Holds(paths[0]));
    for (size_t i = 1; i < paths.size(); ++i)
        EXPECT_TRUE(cache.Holds(paths[i]));
    // The first file again: it reopens in place of the second, now the one used longest ago.
    ASSERT_NE(cache.Open(paths[0]), nullptr);
    // At this point the order from oldest is 1, 2, 3 and so on, so bringing back file 0 costs file
    // 1 its place.
    EXPECT_TRUE(cache.Holds(paths[0]));
    EXPECT_FALSE(cache.Holds(paths[1]));
    // A use refreshes an entry: the third stays when the second comes back.
    ASSERT_NE(cache.Open(paths[2]), nullptr);
    // The oldest entry was file 2 until the line above used it again. That leaves file 3 as the
    // one evicted when file 1 returns.
    ASSERT_NE(cache.Open(paths[1]), nullptr);
    EXPECT_TRUE(cache.Holds(paths[2]));
    EXPECT_FALSE(cache.Holds(paths[3]));
    cache.Close(paths[2]);
    EXPECT_FALSE(cache.Holds(paths[2]));
    cache.CloseAll();
    for (const core::string& path : paths)
        EXPECT_FALSE(cache.Holds(path));
}

TEST(AsyncReadManager, DestroyPerformsWhatIsStillQueued)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const std::string bytes = Bytes(4096, 9);
    const std::string path = dir.Write("q.bin", bytes);
    AsyncReadManagerCreate();
    constexpr size_t kCount = 64;
    // The vector gets its full size up front because queued requests are referred to in place;
    // growing it would move them.
    std::vector<ReadRequest> requests(kCount);
    std::vector<std::string> out(kCount, std::string(64, 'x'));
    for (size_t i = 0; i < kCount; ++i)
    {
        // The 64 requests of 64 bytes cover the 4096-byte file exactly, each with its own output
        // string.
        Describe(requests[i], path, out[i].data(), 64, i * 64);
        AsyncReadQueue(requests[i]);
    }
    // Nothing waits for the requests. Destroying the manager has to finish the queue before it
    // returns, so the statuses and buffers can be checked directly afterwards.
    AsyncReadManagerDestroy();
    EXPECT_FALSE(AsyncReadManagerExists());
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(requests[i].GetStatus(), ReadRequestStatus::kCompleted) << i;
        EXPECT_EQ(out[i], bytes.substr(i * 64, 64));
    }
}

TEST(AsyncReadManager, WithoutAManagerReadsHappenAtOnce)
{
    FileSystemForTest fileSystem;
    // Checks the precondition: a manager left over from an earlier test would hide the path tested
    // here.
    ASSERT_FALSE(AsyncReadManagerExists());
    TemporaryDirectory dir;
    const std::string bytes = Bytes(64, 3);
    const std::string path = dir.Write("n.bin", bytes);
    for (ReadKind kind : {ReadKind::kQueued, ReadKind::kImmediate})
    {
        std::string out(10, 'x');
        ReadRequest request;
        Describe(request, path, out.data(), out.size(), 7);
        // With no manager, queueing performs the read itself, so the wait that follows finds the
        // request finished.
        Perform(request, kind);
        EXPECT_EQ(request.GetStatus(), ReadRequestStatus::kCompleted);
        EXPECT_EQ(out, bytes.substr(7, 10));
    }
    // Destroying without a manager must be accepted too.
    AsyncReadManagerDestroy();
}

// Several threads queue, wait and read at once over the same files; each checks its own bytes.
TEST(AsyncReadManagerStress, ManyThreadsQueueWaitAndReadAtOnce)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    constexpr size_t kFiles = 12; // more than a cache holds, so entries are evicted under load
    constexpr size_t kSize = 2048;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (size_t i = 0; i < kFiles; ++i)
    {
        // The seeds are multiples of 31 reduced to a byte, for example 11 * 31 = 341 becomes 85.
        // They differ for all 12 files, so bytes from the wrong file never match.
        contents.push_back(Bytes(kSize, static_cast<uint8_t>(i * 31)));
        paths.push_back(dir.Write("s" + std::to_string(i), contents.back()));
    }
    AsyncReadManagerCreate();
    constexpr size_t kThreads = 4;
    constexpr size_t kRounds = 200;
    // Each thread counts errors in its own slot, so the counters need no lock and are read only
    // after the joins.
    std::vector<size_t> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ReadRequest queued;
                ReadRequest immediate;
                std::string a(64, '\0');
                std::string b(64, '\0');
                for (size_t round = 0; round < kRounds; ++round)
                {
                    // The factor 7 spreads the threads out: in round 0 they start at files 0, 7, 2
                    // and 9, and each then moves on by one file per round.
                    const size_t file = (t * 7 + round) % kFiles;
                    // Offsets advance by 64 and wrap after 32 rounds. The last is 1984, so a
                    // 64-byte read always fits in the file.
                    const size_t offset = (round * 64) % kSize;
                    Describe(queued, paths[file], a.data(), 64, offset);
                    AsyncReadQueue(queued);
                    Describe(immediate, paths[(file + 1) % kFiles], b.data(), 64, offset);
                    // The immediate read runs while the queued one may still be pending, so both
                    // paths work at once on neighbouring files.
                    AsyncReadSync(immediate);
                    // The wait must come before the check, and before the next round describes the
                    // same request and buffer again.
                    AsyncReadWait(queued);
                    if (queued.GetStatus() != ReadRequestStatus::kCompleted ||
                        a != contents[file].substr(offset, 64))
                        ++wrong[t];
                    if (immediate.GetStatus() != ReadRequestStatus::kCompleted ||
                        b != contents[(file + 1) % kFiles].substr(offset, 64))
                        ++wrong[t];
                    // In rounds 0, 50, 100 and 150 a file is closed that other threads may be
                    // using. Their reads must still complete with the right bytes.
                    if (round % 50 == 0)
                        AsyncReadCloseFile(core::string(paths[file].c_str()));
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    AsyncReadManagerDestroy();
    EXPECT_EQ(wrong, std::vector<size_t>(kThreads, 0));
}
} // namespace
