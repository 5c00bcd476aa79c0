/*
 * Checks that the file, memory and web providers serve the right bytes of a range. The file and
 * memory providers run through the same CheckProvider over a generated file, so they must agree on
 * clamping, positions and reads at the end. The web provider runs against fake hooks that hand out
 * a request prepared by the test and record how it was polled, aborted and released. Those hooks
 * and the two request pointers are global, so the web fixture sets the hooks before a test and
 * clears everything after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoDataProvider.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
class VideoDataProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests running at the same time in different
        // processes don't overwrite each other's file.
        m_Path = std::string(::testing::TempDir()) + "/video-provider-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        m_Bytes.resize(1000);
        // The pattern repeats only every 256 bytes, so a read that is off by a few bytes gives
        // different values. Byte 100, for example, is 703 mod 256 = 191.
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        FILE* f = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), f), m_Bytes.size());
        std::fclose(f);
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

struct RangeCase
{
    uint64_t offset, size, expectedSize;
};
// A size of 0 means up to the end of the file, so offset 100 gives 900 bytes. A size that runs
// over is cut: 50 bytes from 990 give 10. An offset at or past the end gives an empty range, not
// an error.
const RangeCase kRanges[] = {{100, 0, 900}, {2000, 0, 0},  {0, 0, 1000},
                             {10, 20, 20},  {990, 50, 10}, {1000, 5, 0}};

// Every provider kind over the same file: the ranges, sequential reads, read-at and seeks.
void CheckProvider(VideoDataProvider& p, const std::vector<uint8_t>& file, const RangeCase& c)
{
    ASSERT_EQ(p.GetSize(), c.expectedSize) << c.offset << "+" << c.size;
    EXPECT_EQ(p.GetPosition(), 0u);
    // The buffer is 16 bytes larger than the range, so the first read asks for more than there is
    // and must report only what it delivered.
    std::vector<uint8_t> all(static_cast<size_t>(c.expectedSize) + 16, 0xEE);
    EXPECT_EQ(p.Read(all.size(), all.data()), c.expectedSize);
    for (uint64_t i = 0; i < c.expectedSize; ++i)
        ASSERT_EQ(all[i], file[static_cast<size_t>(c.offset + i)]) << i;
    EXPECT_EQ(p.GetPosition(), c.expectedSize);
    uint8_t byte = 0;
    EXPECT_EQ(p.Read(1, &byte), 0u);
    EXPECT_EQ(p.ReadAt(c.expectedSize, 1, &byte), 0u);
    EXPECT_EQ(p.ReadAt(c.expectedSize + 100, 1, &byte), 0u);
    // Seeking past the end succeeds but stops at the end of the range.
    EXPECT_TRUE(p.Seek(c.expectedSize + 500));
    EXPECT_EQ(p.GetPosition(), c.expectedSize);
    // The reads below need a few bytes to work with; the empty ranges skip them.
    if (c.expectedSize >= 4)
    {
        EXPECT_TRUE(p.Seek(1));
        uint8_t two[2] = {};
        // Two bytes are asked for at the last one, so only one comes back. ReadAt must leave the
        // position at 1, which the sequential read then starts from.
        EXPECT_EQ(p.ReadAt(c.expectedSize - 1, 2, two), 1u);
        EXPECT_EQ(two[0], file[static_cast<size_t>(c.offset + c.expectedSize - 1)]);
        EXPECT_EQ(p.GetPosition(), 1u);
        EXPECT_EQ(p.Read(2, two), 2u);
        EXPECT_EQ(two[0], file[static_cast<size_t>(c.offset + 1)]);
        EXPECT_EQ(p.GetPosition(), 3u);
    }
}

TEST_F(VideoDataProviderTest, FileProviderRanges)
{
    for (const RangeCase& c : kRanges)
    {
        VideoDataFileProvider p;
        ASSERT_TRUE(p.Init(m_Path.c_str(), c.offset, c.size));
        CheckProvider(p, m_Bytes, c);
    }
}

TEST_F(VideoDataProviderTest, MemoryProviderRanges)
{
    for (const RangeCase& c : kRanges)
    {
        VideoDataMemProvider p;
        ASSERT_TRUE(p.Init(m_Path.c_str(), c.offset, c.size));
        CheckProvider(p, m_Bytes, c);
        // The same range again, taken from bytes in memory instead of a path.
        VideoDataMemProvider q;
        ASSERT_TRUE(q.InitFromBytes(m_Bytes.data(), m_Bytes.size(), c.offset, c.size));
        CheckProvider(q, m_Bytes, c);
    }
}

TEST_F(VideoDataProviderTest, MissingFileLeavesSizeZero)
{
    const std::string missing = m_Path + ".missing";
    VideoDataFileProvider f;
    VideoDataMemProvider m;
    VideoDataProvider* providers[] = {&f, &m};
    for (VideoDataProvider* p : providers)
    {
        EXPECT_FALSE(p->Init(missing.c_str(), 0, 0));
        EXPECT_EQ(p->GetSize(), 0u);
        uint8_t byte = 0;
        EXPECT_EQ(p->Read(1, &byte), 0u);
        EXPECT_EQ(p->ReadAt(0, 1, &byte), 0u);
    }
    // A provider that held a file and fails to open another holds nothing.
    ASSERT_TRUE(f.Init(m_Path.c_str(), 0, 0));
    EXPECT_FALSE(f.Init(missing.c_str(), 0, 0));
    EXPECT_EQ(f.GetSize(), 0u);
}

// A request the test drives: it stays running until `finishAfter` polls, then finishes or fails.
struct FakeRequest
{
    // A negative `finishAfter` keeps the request running forever. `result` is what the poll hook
    // returns at the end: 1 for success, 2 for failure.
    int polls = 0;
    int finishAfter = 0;
    int result = 1;
    bool aborted = false;
    std::vector<uint8_t> body;
};
// The open hook returns `g_Next`, where null stands for a request that could not be made. The
// release hook stores its request in `g_Released`, so a test can see that it was given back.
FakeRequest* g_Next = nullptr;
FakeRequest* g_Released = nullptr;
const VideoWebRequestHooks kFakeHooks{[](const char*) -> void* { return g_Next; },
                                      [](void* r) -> int
                                      {
                                          auto* q = static_cast<FakeRequest*>(r);
                                          // Returns 0 while the request is running. With
                                          // `finishAfter` at 3, polls one to three return 0 and
                                          // the fourth returns the result.
                                          return ++q->polls > q->finishAfter && q->finishAfter >= 0
                                                     ? q->result
                                                     : 0;
                                      },
                                      [](void* r, const uint8_t** bytes, uint64_t* length)
                                      {
                                          auto* q = static_cast<FakeRequest*>(r);
                                          *bytes = q->body.data();
                                          *length = q->body.size();
                                      },
                                      [](void* r) { static_cast<FakeRequest*>(r)->aborted = true; },
                                      [](void* r) { g_Released = static_cast<FakeRequest*>(r); }};

class VideoWebProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { SetVideoWebRequestHooks(&kFakeHooks); }
    void TearDown() override
    {
        SetVideoWebRequestHooks(nullptr);
        // The requests live on the stack of the test that made them, so the pointers must not
        // outlast it.
        g_Next = g_Released = nullptr;
    }
};

TEST_F(VideoWebProviderTest, CopiesTheDownloadedRange)
{
    FakeRequest request;
    request.finishAfter = 3;
    request.body = {1, 2, 3, 4, 5, 6, 7, 8};
    g_Next = &request;
    VideoDataWebProvider p;
    // Offset 2 and size 3 pick the bytes 3, 4, 5 out of the eight downloaded.
    ASSERT_TRUE(p.Init("https://h/a.webm", 2, 3));
    EXPECT_EQ(p.GetSize(), 3u);
    uint8_t got[3] = {};
    EXPECT_EQ(p.Read(3, got), 3u);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[2], 5);
    EXPECT_EQ(request.polls, 4);
    // The request is already released while the provider is still in use, so the provider can't
    // depend on the request any more.
    EXPECT_EQ(g_Released, &request);
    EXPECT_FALSE(request.aborted);
}

TEST_F(VideoWebProviderTest, FailedRequestAndMissingModuleFail)
{
    FakeRequest request;
    request.result = 2;
    request.body = {1, 2};
    g_Next = &request;
    VideoDataWebProvider p;
    // The body holds two bytes, but the failed result counts: nothing of it is kept.
    EXPECT_FALSE(p.Init("https://h/a.webm", 0, 0));
    EXPECT_EQ(p.GetSize(), 0u);
    EXPECT_EQ(g_Released, &request);
    g_Next = nullptr;
    EXPECT_FALSE(p.Init("https://h/a.webm", 0, 0));
    // With no hooks installed at all, Init has to fail as well.
    SetVideoWebRequestHooks(nullptr);
    EXPECT_FALSE(p.Init("https://h/a.webm", 0, 0));
}

TEST_F(VideoWebProviderTest, CancelEndsTheWaitOnAStalledRequest)
{
    FakeRequest request;
    request.finishAfter = -1; // never finishes
    g_Next = &request;
    // The flag is set before Init starts, so the wait ends without a second thread. It is declared
    // before the provider, which is given its address, and so outlives it.
    std::atomic<bool> cancel{true};
    VideoDataWebProvider p(&cancel);
    EXPECT_FALSE(p.Init("https://h/stalled.webm", 0, 0));
    // A cancelled request is aborted and also released.
    EXPECT_TRUE(request.aborted);
    EXPECT_EQ(g_Released, &request);
    EXPECT_EQ(p.GetSize(), 0u);
}
} // namespace
