/*
 * Checks that page-backed buffers take pages of their own from a shared page allocator and end up
 * empty when a page can't be had. The fixture prepares one allocator per test, and the buffers
 * draw on it through PagedBufferCreate, which binds them, and PagedBufferInit, which starts a
 * bound buffer over on a new page. Fill and Holds write and verify seeded patterns, so an overlap
 * between pages shows up as damaged content. LogCapture counts the message that goes with a
 * failure.
 */
#include "Runtime/Allocator/PagedBuffer.h"

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using AllocatorTest::Address;
using AllocatorTest::Fill;
using AllocatorTest::Holds;

namespace
{
class PagedBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { PagedAllocatorInit(*allocator, "Buffers", kMemRenderer); }

    std::unique_ptr<PageAllocator> allocator = std::make_unique<PageAllocator>();
};

// Each buffer's whole capacity is its own: filling one page to its last byte leaves the page next
// to it intact, and starting a buffer over keeps the previous page alive in the allocator.
TEST_F(PagedBufferTest, BuffersOwnWholePagesThatDoNotOverlap)
{
    PagedBuffer a;
    PagedBuffer b;
    ASSERT_TRUE(PagedBufferCreate(a, *allocator));
    ASSERT_TRUE(PagedBufferCreate(b, *allocator));
    for (const PagedBuffer* buffer : {&a, &b})
    {
        EXPECT_EQ(buffer->m_UsedSize, 0u);
        EXPECT_EQ(buffer->m_Capacity, kPagedBufferDefaultPageSize);
        EXPECT_EQ(buffer->m_Allocator, allocator.get());
        EXPECT_EQ(Address(buffer->m_Data) % kPageAllocatorPageAlignment, 0u);
    }
    Fill(a.m_Data, a.m_Capacity, 1);
    Fill(b.m_Data, b.m_Capacity, 2);
    // Kept because PagedBufferInit replaces m_Data. The check on this page below also needs the
    // default page size, since a.m_Capacity is 100 by then.
    void* firstPage = a.m_Data;

    // A nonzero size makes the reset to 0 visible.
    a.m_UsedSize = 10;
    ASSERT_TRUE(PagedBufferInit(a, 100));
    EXPECT_NE(a.m_Data, firstPage);
    EXPECT_EQ(a.m_UsedSize, 0u);
    EXPECT_EQ(a.m_Capacity, 100u);
    Fill(a.m_Data, a.m_Capacity, 3);

    EXPECT_TRUE(Holds(firstPage, kPagedBufferDefaultPageSize, 1));
    EXPECT_TRUE(Holds(b.m_Data, b.m_Capacity, 2));
    EXPECT_TRUE(Holds(a.m_Data, a.m_Capacity, 3));
    // Two pages come from the creates and one from the init; the page that a left behind still
    // counts.
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), 3u);
}

TEST_F(PagedBufferTest, FailureLeavesAnEmptyBuffer)
{
    {
        LogCapture capture;
        // This buffer skips PagedBufferCreate, so it has no allocator to ask.
        PagedBuffer unbound;
        EXPECT_FALSE(PagedBufferInit(unbound, 64));
        EXPECT_EQ(capture.Count("Paged buffer has no page allocator"), 1u);
        EXPECT_EQ(unbound.m_Data, nullptr);
    }
    PagedBuffer buffer;
    ASSERT_TRUE(PagedBufferCreate(buffer, *allocator));
    {
        LogCapture capture;
        EXPECT_FALSE(PagedBufferInit(buffer, 0));
        EXPECT_EQ(capture.Count("a page of 0 bytes was requested"), 1u);
        EXPECT_EQ(buffer.m_Data, nullptr);
        EXPECT_EQ(buffer.m_Capacity, 0u);
    }
    // Drains the allocator with tiny requests until it refuses one, so that the create below must
    // fail.
    while (PageAllocatorAllocatePage(*allocator, 8) != nullptr)
    {
    }
    // Opened after the drain, so whatever the loop's last refusal logs stays out of the count of
    // one.
    LogCapture capture;
    EXPECT_FALSE(PagedBufferCreate(buffer, *allocator));
    EXPECT_EQ(buffer.m_Data, nullptr);
    EXPECT_EQ(buffer.m_Capacity, 0u);
    EXPECT_EQ(capture.Count("Buffers Page Allocator out of memory"), 1u);
}
} // namespace
