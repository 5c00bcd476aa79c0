// The text-rendering module: starting publishes the interface, sets the per-frame collection slot and
// puts the cache's clearing on the player's clean-up list once; stopping withdraws the interface,
// removes the graphics-resource pair and empties the cache; the interface forwards to the cache and
// the font.

#include <gtest/gtest.h>

#include <string>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/Public/Tests/TextMeshRequests.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
// Counts matches instead of stopping at the first, so a callback registered twice shows up as 2.
// The lists store functions as CallbackFunction, so the argument is cast to that type before the
// pointers are compared.
size_t CountOf(size_t list, void (*function)())
{
    const CallbackArray& array = GlobalCallbacksGet()[list];
    size_t count = 0;
    for (size_t i = 0; i < array.Count(); ++i)
        count += array.EntryAt(i).function == reinterpret_cast<CallbackFunction>(function) ? 1 : 0;
    return count;
}

// Starts each test with the module stopped and a box font ready, and puts the module back
// afterwards as it was found.
class TextRenderingModuleTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Read before the stop below, because afterwards the interface is gone and the earlier
        // state can no longer be told.
        wasRunning = GetTextRenderingModule() != nullptr;
        StopTextRenderingModule();
        font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
        ASSERT_NE(font, nullptr);
        MakeIntoBoxFont(*font);
    }
    void TearDown() override
    {
        StopTextRenderingModule();
        // Restarted only if it was running before the test, so tests that rely on a running module
        // still find it.
        if (wasRunning)
            StartTextRenderingModule();
        ClearTextMeshCache();
        EngineTest::TearDown();
    }
    TextMeshRequest Request(const std::u16string& text)
    {
        // The request only borrows its text, so the fixture holds the copy. Each call overwrites
        // it: a request from an earlier call must not be used after the next one.
        held = text;
        return RequestFor(held, font);
    }

    bool wasRunning = false;
    Font* font = nullptr;
    std::u16string held;
};

TEST_F(TextRenderingModuleTest, StartingPublishesTheInterfaceAndInstallsItsCallbacksOnce)
{
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    // The slot outlives a stop, so an earlier start may have left it filled. Emptying it makes the
    // check after the start prove that this start set it.
    GetPlayerLoopCallbacks().E13 = nullptr;
    ASSERT_TRUE(StartTextRenderingModule());
    EXPECT_FALSE(StartTextRenderingModule()) << "already running";
    EXPECT_NE(GetTextRenderingModule(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().E13, &CollectUnusedTextMeshes);
    EXPECT_EQ(CountOf(kGlobalCallbackPlayerCleanup, &ClearTextMeshCache), 1u);
    EXPECT_EQ(CountOf(kGlobalCallbackGraphicsResourcesRelease, &ClearAllFontTextures), 1u);
    EXPECT_EQ(CountOf(kGlobalCallbackGraphicsResourcesReleased, &ClearTextMeshCache), 1u);

    StopTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    EXPECT_EQ(CountOf(kGlobalCallbackGraphicsResourcesRelease, &ClearAllFontTextures), 0u);
    EXPECT_EQ(CountOf(kGlobalCallbackGraphicsResourcesReleased, &ClearTextMeshCache), 0u);
    EXPECT_EQ(GetPlayerLoopCallbacks().E13, &CollectUnusedTextMeshes) << "the slot stays";
    EXPECT_EQ(CountOf(kGlobalCallbackPlayerCleanup, &ClearTextMeshCache), 1u) << "the clean-up entry stays";

    // A second start must add the graphics-resource pair again, which the stop took out (0 back to
    // 1), but must not add the clean-up entry again, which the stop left in place (still 1).
    ASSERT_TRUE(StartTextRenderingModule());
    EXPECT_EQ(CountOf(kGlobalCallbackPlayerCleanup, &ClearTextMeshCache), 1u) << "entered once";
    EXPECT_EQ(CountOf(kGlobalCallbackGraphicsResourcesRelease, &ClearAllFontTextures), 1u);
}

TEST_F(TextRenderingModuleTest, StoppingEmptiesTheCache)
{
    ASSERT_TRUE(StartTextRenderingModule());
    TextMeshRequest request = Request(u"cached");
    ASSERT_NE(GetTextRenderingModule()->GetCachedTextMesh(request), nullptr);
    EXPECT_EQ(GetTextMeshCacheCount(), 1u);
    StopTextRenderingModule();
    EXPECT_EQ(GetTextMeshCacheCount(), 0u);
}

TEST_F(TextRenderingModuleTest, TheInterfaceForwardsToTheCacheAndTheFont)
{
    ASSERT_TRUE(StartTextRenderingModule());
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    // Five units on two lines: a is 0, b is 1, the line break is 2, c is 3 and d is 4. Index 3
    // used below is therefore the first character of the second line, which tests both the line
    // and the column.
    TextMeshRequest request = Request(u"ab\ncd");
    CachedTextMesh* entry = module->GetCachedTextMesh(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetCachedTextMesh(request), entry) << "the cache's own entry";
    // The cache reads a null font as the built-in default, while the interface returns no entry
    // for it, so the two differ on this input.
    TextMeshRequest fontless = request;
    fontless.font = nullptr;
    EXPECT_EQ(module->GetCachedTextMesh(fontless), nullptr) << "the interface needs a font";

    const Rectf rect(10.0f, 20.0f, 0.0f, 0.0f);
    Vector2f position;
    module->GetCursorPosition(*entry, rect, 3, position);
    const Vector2f direct = GetCursorPosition(*entry, rect, 3);
    EXPECT_EQ(position.x, direct.x);
    EXPECT_EQ(position.y, direct.y);
    // The cursor position is the top-left corner of c, so one unit right and down lies inside that
    // character and must map back to index 3.
    EXPECT_EQ(module->GetCursorIndex(*entry, rect, Vector2f(position.x + 1.0f, position.y + 1.0f)), 3);

    const std::u16string abc = u"abc";
    // One and a half advances take in all of a and half of b, which gives index 1. The wide limit
    // below takes in the whole text and gives its length, 3.
    EXPECT_EQ(module->GetCharacterIndexAtWidth(*font, abc.data(), 3, kBoxAdvance * 1.5f, 0, 0), 1);
    EXPECT_EQ(module->GetCharacterIndexAtWidth(*font, abc.data(), 3, 1000.0f, 0, 0), 3);

    module->ClearTextMeshCache();
    EXPECT_EQ(GetTextMeshCacheCount(), 0u);
}

// Only the module registers in the graphics-resource lists, so running them here runs its pair.
TEST_F(TextRenderingModuleTest, TheGraphicsResourceListsClearTheCache)
{
    ASSERT_TRUE(StartTextRenderingModule());
    // The first list runs ClearAllFontTextures and the second ClearTextMeshCache. Each pass
    // refills the cache and checks for one entry first, so each list has to empty it by itself.
    for (size_t list :
         {size_t(kGlobalCallbackGraphicsResourcesRelease), size_t(kGlobalCallbackGraphicsResourcesReleased)})
    {
        TextMeshRequest request = Request(u"list");
        GetCachedTextMesh(request);
        ASSERT_EQ(GetTextMeshCacheCount(), 1u) << list;
        GlobalCallbacksGet()[list].InvokeAll();
        EXPECT_EQ(GetTextMeshCacheCount(), 0u) << list;
    }
}

} // namespace
} // namespace enginetests
