/*
 * Checks that a ConstantString either points into the shared buffer of common texts or holds a
 * reference-counted block of its own. CommonEntry scans that buffer independently of the tested
 * lookup and supplies the expected address, so many checks compare pointers and not just
 * characters. Counted blocks are watched through GetReferenceCount, the raw header words and an
 * allocator registered as a custom label. The last two tests repeat copying and lookup on eight
 * threads at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/ConstantString.h"

namespace
{
// Counts frees that reach it, forwarding everything to the default allocator.
class FreeCountingAllocator : public BaseAllocator
{
public:
    explicit FreeCountingAllocator(BaseAllocator& inner)
        : BaseAllocator("constant-string-test"), m_Inner(inner)
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        ++allocations;
        return m_Inner.Allocate(size, alignment);
    }
    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        return m_Inner.Reallocate(block, size, alignment);
    }
    void Deallocate(void* block) override
    {
        ++frees;
        m_Inner.Deallocate(block);
    }
    bool OwnsPointer(const void* pointer) override { return m_Inner.OwnsPointer(pointer); }
    size_t BlockSize(const void* block) override { return m_Inner.BlockSize(block); }

    // Plain ints are enough, because the one test using this allocator runs on a single thread.
    int allocations = 0;
    int frees = 0;

private:
    BaseAllocator& m_Inner;
};

// The buffer holds zero-terminated texts back to back. The result is the start of an entry, never
// the tail of a longer one. The scan stops before the final zero byte, so an empty text gives
// null.
const char* CommonEntry(const char* text)
{
    const char* p = CommonStringBuffer;
    while (p < CommonStringBuffer + kCommonStringBufferSize - 1)
    {
        if (std::strcmp(p, text) == 0)
            return p;
        p += std::strlen(p) + 1;
    }
    return nullptr;
}
} // namespace

TEST(ConstantString, CommonTextsShareTheBufferEntry)
{
    ConstantString a("GameObject", kMemString);
    ConstantString b;
    b.assign("GameObject", kMemDefault);
    ASSERT_NE(CommonEntry("GameObject"), nullptr);
    EXPECT_EQ(a.c_str(), CommonEntry("GameObject"));
    EXPECT_EQ(b.c_str(), a.c_str());
    EXPECT_TRUE(a.IsCommon());
    // Zero means the text is not counted at all; a block with one owner reports 1.
    EXPECT_EQ(a.GetReferenceCount(), 0);

    // A copy of the text that lives elsewhere still finds the entry.
    char local[] = "m_GameObject";
    ConstantString c(local, kMemString);
    EXPECT_EQ(c.c_str(), CommonString::kFieldGameObject);
}

// The block in front of the characters: reference count, then the label identifier.
int32_t HeaderWord(const ConstantString& s, int word)
{
    int32_t value = 0;
    // Word 0 lies 8 bytes before the characters and word 1 lies 4 bytes before them. This holds
    // for counted blocks only; in the common buffer those bytes are part of other entries.
    std::memcpy(&value, s.c_str() - 8 + 4 * word, sizeof(value));
    return value;
}

TEST(ConstantString, OtherTextsGetCountedBlocksFreedUnderTheirLabel)
{
    // Sanitizer builds serve every label from plain malloc, so a label's own allocator only sees
    // the blocks in other builds; there the frees are counted, here LeakSanitizer checks them.
    MemoryManager& manager = GetMemoryManager();
    FreeCountingAllocator counter(*manager.GetAllocator(kMemDefault));
    const MemLabelId label = manager.RegisterCustomLabel(&counter);
    ASSERT_NE(label, kMemLabelInvalid);
    const bool counted = !manager.IsPlainMalloc();
    {
        // This scope must close before the label is released, because the block of second is freed
        // under that label when the scope ends.
        ConstantString first("Player", label);
        ConstantString second("Player", label);
        // Equal texts are not merged: each construction from characters makes its own block, and
        // only copying shares one.
        EXPECT_NE(first.c_str(), second.c_str());
        EXPECT_STREQ(first.c_str(), "Player");
        EXPECT_FALSE(first.IsCommon());
        EXPECT_EQ(first.GetReferenceCount(), 1);
        EXPECT_EQ(HeaderWord(first, 0), 1);
        EXPECT_EQ(HeaderWord(first, 1), label.identifier);
        // The 8-byte header starts on the 16-byte boundary, so the characters themselves sit 8
        // bytes past it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first.c_str() - 8) % 16, 0u);
        if (counted)
        {
            EXPECT_EQ(counter.allocations, 2);
        }

        ConstantString copy;
        ConstantStringCopy(copy, first);
        EXPECT_EQ(copy.c_str(), first.c_str());
        EXPECT_EQ(first.GetReferenceCount(), 2);
        EXPECT_EQ(HeaderWord(first, 0), 2);
        // The two strings hold different blocks, so equality has to come from the characters.
        EXPECT_TRUE(copy == second);

        first.clear();
        EXPECT_EQ(copy.GetReferenceCount(), 1);
        // With a count of 1, dropping the old reference before taking the new one would free the
        // block that is being assigned.
        const ConstantString& alias = copy;
        copy = alias; // self-assignment keeps the block
        EXPECT_EQ(copy.GetReferenceCount(), 1);
        if (counted)
        {
            // Clearing first only lowered the count from 2 to 1, so nothing has been freed yet.
            EXPECT_EQ(counter.frees, 0);
        }
        copy.clear();
        if (counted)
        {
            EXPECT_EQ(counter.frees, 1);
        }
    }
    if (counted)
    {
        // One free came from copy and one from second leaving the scope.
        EXPECT_EQ(counter.frees, 2);
    }
    manager.ReleaseCustomLabel(label);
}

TEST(ConstantString, ClearAndEmptyUseTheFinalZeroByte)
{
    const char* finalByte = CommonStringBuffer + kCommonStringBufferSize - 1;
    ConstantString s("Player", kMemString);
    ConstantStringClear(s);
    EXPECT_EQ(s.c_str(), finalByte);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.IsCommon());
    EXPECT_EQ(ConstantStringLookup(""), finalByte);
    ConstantString empty("", kMemString);
    EXPECT_EQ(empty.c_str(), finalByte);
    // Construction from null gives the empty text, whereas ConstantStringLookup returns null for
    // null.
    ConstantString fromNull(nullptr, kMemString);
    EXPECT_EQ(fromNull.c_str(), finalByte);
}

TEST(ConstantString, LookupRules)
{
    const char* middle = CommonEntry("GameObject") + 4; // "Object" tail inside another entry
    // A pointer that already lies in the buffer comes back unchanged, even in the middle of an
    // entry. "Object" from outside the buffer gives the separate entry of that name instead.
    EXPECT_EQ(ConstantStringLookup(middle), middle);
    EXPECT_EQ(ConstantStringLookup(nullptr), nullptr);
    EXPECT_EQ(ConstantStringLookup("Player"), nullptr);
    EXPECT_EQ(ConstantStringLookup("GameObjec"), nullptr);
    std::string object = "Object";
    EXPECT_EQ(ConstantStringLookup(object.c_str()), CommonEntry("Object"));
    // Every common string (and the empty one) is found, at its own entry.
    for (const char* p = CommonStringBuffer; p < CommonStringBuffer + kCommonStringBufferSize;
         p += std::strlen(p) + 1)
    {
        // The copy has another address, so the lookup must match by text. The loop bound lets p
        // reach the final zero byte, which covers the empty string as well.
        std::string copy = p;
        EXPECT_EQ(ConstantStringLookup(copy.c_str()), p) << copy;
    }
}

TEST(ConstantString, SharedBlockSurvivesCopiesOnManyThreads)
{
    ConstantString shared("NotACommonName", kMemString);
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    // Each round takes two references and drops both. A lost update among the
                    // 16000 rounds would free the block early or leave the final count different
                    // from 1.
                    ConstantString copy(shared);
                    ConstantString other;
                    other = copy;
                    EXPECT_STREQ(other.c_str(), "NotACommonName");
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.GetReferenceCount(), 1);
}

TEST(ConstantString, ConcurrentFirstUseBuildsOneTable)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, so each one writes its own slot without a lock and no
    // element moves.
    std::vector<const char*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&found, t]
            {
                // The text dies with the lambda, so the stored pointer has to refer to the common
                // buffer.
                std::string text = "Transform";
                found[t] = ConstantStringLookup(text.c_str());
            });
    }
    for (auto& t : threads)
        t.join();
    for (const char* p : found)
        EXPECT_EQ(p, CommonEntry("Transform"));
}
