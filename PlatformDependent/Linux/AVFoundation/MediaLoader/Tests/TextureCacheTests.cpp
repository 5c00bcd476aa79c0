// The release queue and the caches without a graphics device (the drawing is MediaLoaderGLES_tests').
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "PlatformDependent/Linux/AVFoundation/MediaLoader/TextureCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Entries carry their sequence number in the cache pointer's place.
TextureReleaseQueue::Entry Numbered(uintptr_t n)
{
    return {nullptr, reinterpret_cast<TextureCache*>(n), nullptr};
}

uintptr_t NumberOf(const TextureReleaseQueue::Entry& entry)
{
    return reinterpret_cast<uintptr_t>(entry.cache);
}

std::shared_ptr<AVPixelBuffer> Buffer(uint32_t width, uint32_t height)
{
    auto buffer = std::make_shared<AVPixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->bytes.assign(size_t(width) * height * 4, 0x80);
    return buffer;
}
} // namespace

TEST(TextureReleaseQueue, BlocksDoubleFromFourToSixtyFourAndKeepLinkingPastThat)
{
    TextureReleaseQueue queue;
    EXPECT_EQ(queue.BlockCount(), 1u);
    EXPECT_EQ(queue.LastBlockCapacity(), 4u);
    EXPECT_EQ(queue.Front(), nullptr);
    // After n pushes: the newest block's capacity and the blocks linked.
    const struct
    {
        uintptr_t pushes;
        uint32_t capacity;
        size_t blocks;
    } steps[] = {{4, 4, 1}, {5, 8, 2}, {12, 8, 2}, {13, 16, 3}, {28, 16, 3}, {29, 32, 4},
                 {60, 32, 4}, {61, 64, 5}, {124, 64, 5}, {125, 64, 6}, {188, 64, 6}, {189, 64, 7}};
    uintptr_t pushed = 0;
    for (const auto& step : steps)
    {
        while (pushed < step.pushes)
            queue.Push(Numbered(++pushed));
        EXPECT_EQ(queue.LastBlockCapacity(), step.capacity) << step.pushes;
        EXPECT_EQ(queue.BlockCount(), step.blocks) << step.pushes;
    }
    EXPECT_EQ(queue.Size(), 189u);
    // First in, first out; each block read through is freed (the newest stays).
    for (uintptr_t n = 1; n <= 189; ++n)
    {
        ASSERT_NE(queue.Front(), nullptr) << n;
        EXPECT_EQ(NumberOf(queue.Pop()), n);
        if (n == 4)
        {
            ASSERT_NE(queue.Front(), nullptr);
            EXPECT_EQ(queue.BlockCount(), 6u) << "the first block, read through, is freed";
        }
    }
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.BlockCount(), 1u);
    EXPECT_EQ(queue.Pop().cache, nullptr) << "an empty queue pops nothing";
    // Pushing on after draining reuses the newest block first.
    queue.Push(Numbered(500));
    EXPECT_EQ(NumberOf(queue.Pop()), 500u);
}

TEST(TextureReleaseQueue, OneProducerAndOneConsumerSeeEveryEntryInOrder)
{
    TextureReleaseQueue queue;
    constexpr uintptr_t kCount = 20000;
    std::atomic<bool> failed{false};
    std::thread consumer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        uintptr_t expected = 1;
        while (expected <= kCount && std::chrono::steady_clock::now() < deadline)
        {
            if (queue.Front() == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            if (NumberOf(queue.Pop()) != expected)
                failed = true;
            ++expected;
        }
        if (expected != kCount + 1)
            failed = true;
    });
    for (uintptr_t n = 1; n <= kCount; ++n)
    {
        queue.Push(Numbered(n));
        // Let the consumer catch up now and then, so blocks are freed while others are written.
        if (n % 97 == 0)
            std::this_thread::yield();
    }
    consumer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(TextureCache, WithoutADeviceTheCachesGiveNoTexturesAndLetTheirBuffersGo)
{
    ASSERT_FALSE(IsGfxDeviceCreated());
    EXPECT_FALSE(CurrentRendererIsMetal());
    for (const bool metal : {false, true})
    {
        SCOPED_TRACE(metal ? "Metal" : "OpenGL ES");
        TextureCache* cache = CreateTextureCache(metal);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->IsMetal(), metal);
        EXPECT_FALSE(cache->HasNativeCache());
        std::shared_ptr<AVPixelBuffer> buffer = Buffer(8, 4);
        std::weak_ptr<AVPixelBuffer> watch = buffer;
        EXPECT_EQ(cache->GetTexture(std::move(buffer), 8, 4), 0u);
        EXPECT_TRUE(watch.expired()) << "the refused buffer is released at once";
        EXPECT_EQ(cache->GetInUseCount(), 0u);
        // With no device there is no GPU work to wait for: the destruction runs in place (the leak
        // check of the video label sees it).
        cache->ScheduleRelease(&TextureCache::Destroy);
    }
}
