/*
 * Exercises the reference counting of Cache objects and what the last release takes with it.
 * Create hands its caller one reference, the manager's list and the registry each add their own,
 * and ShutdownCachingManager gives those back. Destruction shows in a release that returns true or
 * in adopted files vanishing from disk. The manager is global state, so the fixture shuts it down
 * after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/CachingManager.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
void* PollUntilQuitting(void* userData)
{
    Cache* cache = static_cast<Cache*>(userData);
    // Reads the cache until it is destroyed: a destruction that did not join first would be caught here.
    while (!cache->IsQuitting())
        ThreadSleep(0.001);
    return nullptr;
}

class CachingManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Some tests have already shut the manager down themselves, so a repeated shutdown has to
        // be harmless.
        ShutdownCachingManager();
        EXPECT_FALSE(IsCachingManagerCreated());
    }
};

TEST_F(CachingManagerTest, TheRegistryReleasesTheManagersListThenItsOwnAndTheLastReleaseDestroys)
{
    Cache* cache = Cache::Create(kMemCachingManager, "shared", "/tmp");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetRefCount(), 1);
    EXPECT_FALSE(IsCachingManagerCreated());
    CachingManagerAddCache(cache);
    EXPECT_TRUE(IsCachingManagerCreated());
    ASSERT_NE(GetCachingManager().caches, nullptr);
    EXPECT_EQ(GetCachingManager().caches->size(), 1u);
    GetCacheRegistry().Add(cache);
    GetCacheRegistry().Add(nullptr);
    EXPECT_EQ(GetCacheRegistry().GetCount(), 1u);
    // One reference each for the creator, the manager's list and the registry. The null added
    // above took no slot, so the registry still counts one entry.
    EXPECT_EQ(cache->GetRefCount(), 3);

    ShutdownCachingManager();
    EXPECT_FALSE(IsCachingManagerCreated());
    EXPECT_EQ(cache->GetRefCount(), 1);

    // The last reference may go on any thread; that release destroys the record.
    bool destroyed = false;
    std::thread other([&] { destroyed = cache->Release(); });
    // The join orders the thread's write to destroyed before the read below.
    other.join();
    EXPECT_TRUE(destroyed);
}

TEST_F(CachingManagerTest, ReleasingAListDropsOneReferencePerEntryAndClearsIt)
{
    Cache* a = Cache::Create(kMemCachingManager, "a", "");
    Cache* b = Cache::Create(kMemCachingManager, "b", "");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CachingManagerAddCache(a);
    CachingManagerAddCache(b);
    EXPECT_FALSE(a->Release()); // the manager holds the last references now
    EXPECT_FALSE(b->Release());
    // Each cache is down to one reference, so this destroys both. The pointer is passed by
    // reference and comes back null, which leaves the shutdown in TearDown no list to release a
    // second time.
    ReleaseCacheList(GetCachingManager().caches);
    EXPECT_EQ(GetCachingManager().caches, nullptr);
    CacheList* none = nullptr;
    ReleaseCacheList(none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CachingManagerTest, DestroyingACacheStopsItsWorkerAndDeletesItsOpenFiles)
{
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.Path().empty());
    const std::string first = directory.Write("first.bin", "one");
    const std::string second = directory.Write("second.bin", "two");
    const std::string kept = directory.Write("kept.bin", "three");

    Cache* cache = Cache::Create(kMemCachingManager, "scratch", directory.Path().c_str());
    ASSERT_NE(cache, nullptr);
    // The worker keeps reading the cache from here until the final Release, so the adoptions below
    // happen while it runs.
    ASSERT_TRUE(cache->StartWorker(&PollUntilQuitting));
    for (const std::string& path : {first, second})
    {
        FileEntry* entry = NEW_WITH_LABEL(FileEntry, kMemFile)(path.c_str());
        ASSERT_NE(entry->handler, nullptr);
        // The lock is still held when the cache is destroyed, so deletion has to work on locked
        // entries too.
        ASSERT_TRUE(entry->handler->Lock(*entry, FileLockMode::kExclusive)) << path;
        EXPECT_TRUE(cache->AdoptOpenFile(path.c_str(), entry));
    }
    // A different entry object for a path already adopted: the refusal goes by path, not by
    // pointer.
    FileEntry* repeat = NEW_WITH_LABEL(FileEntry, kMemFile)(first.c_str());
    {
        LogCapture capture;
        EXPECT_FALSE(cache->AdoptOpenFile(first.c_str(), repeat));
        EXPECT_EQ(capture.Count("already holds an open file"), 1u);
    }
    DeleteWithLabel(repeat, kMemFile); // refused: still the caller's
    EXPECT_EQ(cache->GetOpenFileCount(), 2u);

    EXPECT_TRUE(cache->Release());
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(kept));
}
// Shut-down without a registry still releases the manager's list: the cache it held is destroyed, which
// shows in its scratch file being deleted.
TEST_F(CachingManagerTest, ShutdownWithoutARegistryReleasesTheManagersCaches)
{
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.Path().empty());
    const std::string scratch = directory.Write("scratch.bin", "x");
    Cache* cache = Cache::Create(kMemCachingManager, "held", directory.Path().c_str());
    ASSERT_NE(cache, nullptr);
    FileEntry* entry = NEW_WITH_LABEL(FileEntry, kMemFile)(scratch.c_str());
    ASSERT_TRUE(cache->AdoptOpenFile(scratch.c_str(), entry));
    CachingManagerAddCache(cache);
    // The count falls from two to one, so the cache and its file survive until the shutdown below
    // drops the manager's reference.
    EXPECT_FALSE(cache->Release());
    EXPECT_TRUE(std::filesystem::exists(scratch));

    ShutdownCachingManager();
    EXPECT_FALSE(IsCachingManagerCreated());
    EXPECT_FALSE(std::filesystem::exists(scratch));
}
} // namespace
