// The sprite animator: the clamped end, the cycle in both directions, the frame timing, a rate of 0,
// a second request for a character, requests that cannot be shown, the quad it writes, and a new
// layout stopping every animation.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using TextMesh::TMP_MeshInfo;
using TextMesh::TMP_SpriteAsset;
using TextMesh::TMP_SpriteFrameAnimator;

// Runs a text's sprite animator through fixed time steps and reads the outcome from the text's own
// mesh buffers. Each test builds a sprite sheet, lays out a short text, turns its second character
// into a sprite quad by hand and asks for an animation. RunFrame then advances the time, and the
// first UV of that quad tells which sprite is showing. The quad's UVs are set to -1 beforehand, so
// the very first frame drawn counts as a change too. Running animations are kept by the animator
// the text hands out, and the tests end by stopping them.
constexpr double kStep = 0.05;
// Sheet places the sprites this far apart and Shown divides by the same distance to get the index
// back, so the two must keep using one constant.
constexpr float kSpriteWidth = 40.0f;
constexpr std::int32_t kAnimated = 1; // the character the tests animate
constexpr std::int32_t kNoFrame = -1; // what the buffers show before any frame

class SpriteFrameAnimatorTest : public TextGenerationTest
{
protected:
    // The script is looked up by class and can be absent, hence the check. It goes before the base
    // fixture takes down the rest.
    void TearDown() override
    {
        // Adding the animator from code made a script asset for its class.
        if (MonoScript* script = FindMonoScriptByClass(TMP_SpriteFrameAnimator::ManagedClass()))
            DestroyObjectImmediately(script, true);
        TextGenerationTest::TearDown();
    }

    // Five sprites side by side on a sheet, sprite i at x = 40 i; the UIs tell the frame shown.
    TMP_SpriteAsset* Sheet(std::int32_t count = 5)
    {
        TMP_SpriteAsset* sprites = NewSprites("Frames", count);
        auto* sheet = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        // Five sprites give a sheet 200 wide and 80 high, so sprite i starts at u = 40 i / 200,
        // that is 0, 0.2, 0.4, 0.6 and 0.8.
        sheet->Construct(static_cast<std::int32_t>(kSpriteWidth) * count, 80);
        Track(sheet);
        sprites->sheet = sheet;
        for (std::int32_t i = 0; i < count; ++i)
        {
            TextMesh::TMP_SpriteRecord* record = sprites->records->GetItem(i);
            // Only x differs between the records. The offsets and the scale are neither 0 nor 1,
            // so a quad that leaves one of them out lands in the wrong place.
            record->x = kSpriteWidth * static_cast<float>(i);
            record->y = 20.0f;
            record->xOffset = 2.0f;
            record->yOffset = 30.0f;
            record->scale = 1.5f;
        }
        return sprites;
    }

    // A laid-out text of two characters whose second one (a sprite quad at vertices 4..7) is
    // animated; its first UVs start at the kNoFrame marker.
    TMP_UIText* AnimatedText()
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        if (text == nullptr || Size(text, u"ab") != 2)
            return nullptr;
        // The record is filled by hand because the laid-out character is a plain letter. Material
        // index 0 and vertex index 4 point the animator at the second quad of the first mesh
        // buffer, the one Shown reads.
        TMP_CharacterInfo& c = text->m_TextInfo->Characters()[kAnimated];
        c.fontAsset = m_Gen;
        c.materialReferenceIndex = 0;
        c.vertexIndex = 4;
        c.origin = 100.0f;
        c.baseline = 10.0f;
        c.scale = 0.5f;
        TMP_MeshInfo& b = text->m_TextInfo->MeshBuffers()[0];
        EXPECT_GE(scripting::ArrayLength(b.texCoords0), 8u);
        // No real sprite has a negative u, so -1 cannot be mistaken for frame 0, whose u is 0.
        for (std::int32_t v = 4; v < 8; ++v)
            scripting::ArrayData<Vector2>(b.texCoords0)[v] = Vector2{-1.0f, -1.0f};
        return text;
    }

    // Asks the text each time instead of keeping a pointer. The tests start an animation through
    // one call and query it through the next, so the getter has to return the same animator.
    static TMP_SpriteFrameAnimator* Animator(TMP_UIText* text) { return text->get_spriteAnimator(); }

    // The frame the animated quad shows (from its bottom-left u), kNoFrame before the first.
    static std::int32_t Shown(TMP_UIText* text, TMP_SpriteAsset* sprites)
    {
        const Vector2 uv = scripting::ArrayData<Vector2>(text->m_TextInfo->MeshBuffers()[0].texCoords0)[4];
        if (uv.x < 0.0f)
            return kNoFrame;
        // Undoes the UV division: sprite 3 has u = 120 / 200 = 0.6, and 0.6 * 200 / 40 = 3. The
        // added 0.5 rounds to the nearest index, since a product just below 3 would otherwise be
        // cut to 2.
        return static_cast<std::int32_t>(
            uv.x * static_cast<float>(sprites->sheet->get_width()) / kSpriteWidth + 0.5f);
    }

    // Steps of kStep: the frames shown in order and the steps at which each appeared.
    struct Run
    {
        std::vector<std::int32_t> frames;
        std::vector<int> steps;
    };
    Run Frames(TMP_UIText* text, TMP_SpriteAsset* sprites, int steps)
    {
        Run run;
        // Only changes are recorded, measured from what the quad shows on entry. A frame already
        // visible when the run starts is therefore not in the list.
        std::int32_t last = Shown(text, sprites);
        for (int step = 1; step <= steps; ++step)
        {
            RunFrame(kStep);
            const std::int32_t now = Shown(text, sprites);
            if (now != last)
            {
                run.frames.push_back(now);
                run.steps.push_back(step);
            }
            last = now;
        }
        return run;
    }
};

TEST_F(SpriteFrameAnimatorTest, CyclesThroughTheClampedRangeInTheRateDirection)
{
    struct Case
    {
        std::int32_t start;
        std::int32_t end;
        std::int32_t rate;
        std::vector<std::int32_t> frames;
    };
    // With five sprites the last index is 4, so ends of 9 and 5 both wrap after 4. The negative
    // rate shows its start frame first and then wraps below it to the end: 2, 4, 3, 2.
    const Case cases[] = {
        {0, 9, 10, {0, 1, 2, 3, 4, 0, 1}},
        {0, 5, 10, {0, 1, 2, 3, 4, 0, 1}},
        {2, 4, -10, {2, 4, 3, 2, 4, 3, 2}},
        {1, 2, 10, {1, 2, 1, 2, 1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        TMP_SpriteAsset* sprites = Sheet();
        TMP_UIText* text = AnimatedText();
        ASSERT_NE(text, nullptr);
        Animator(text)->Animate(kAnimated, sprites, c.start, c.end, c.rate);
        EXPECT_TRUE(Animator(text)->IsAnimating(kAnimated));
        // Seven expected frames get 3 * 7 + 2 = 23 steps. The seventh comes 18 steps after the
        // first, which leaves a margin for the delay before the first frame.
        const Run run = Frames(text, sprites, 3 * static_cast<int>(c.frames.size()) + 2);
        ASSERT_GE(run.frames.size(), c.frames.size()) << c.start << ".." << c.end << " at " << c.rate;
        EXPECT_EQ(std::vector<std::int32_t>(run.frames.begin(), run.frames.begin() + c.frames.size()),
                  c.frames)
            << c.start << ".." << c.end << " at " << c.rate;
        // 0.1 s a frame at 0.05 s steps: a change on every third step.
        for (std::size_t i = 1; i < run.steps.size(); ++i)
            EXPECT_EQ(run.steps[i] - run.steps[i - 1], 3) << "change " << i;
        Animator(text)->StopAll();
    }
}

TEST_F(SpriteFrameAnimatorTest, WritesTheSpriteQuadAtTheCharacterOrigin)
{
    TMP_SpriteAsset* sprites = Sheet();
    TMP_UIText* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    // A range of one sprite wraps onto itself, so the six steps show a single change and the quad
    // keeps the UVs checked below.
    Animator(text)->Animate(kAnimated, sprites, 3, 3, 30);
    ASSERT_EQ(Frames(text, sprites, 6).frames.size(), 1u);

    const TextMesh::TMP_SpriteRecord* s = sprites->records->GetItem(3);
    const TMP_CharacterInfo& c = text->m_TextInfo->Characters()[kAnimated];
    // The sprite is scaled so that its height matches the font's ascender, then by its own scale
    // and the character's: here 1.5 * 0.5 = 0.75 times ascender / height.
    const float k = m_Gen->faceInfo->ascender / s->height * s->scale * c.scale;
    // Corners run bottom left, top left, top right, bottom right, the same order as the UVs below.
    // yOffset is the top edge, so the bottom lies one sprite height under it.
    const Vector3 expected[] = {
        {c.origin + k * s->xOffset, c.baseline + k * (s->yOffset - s->height), 0.0f},
        {c.origin + k * s->xOffset, c.baseline + k * s->yOffset, 0.0f},
        {c.origin + k * (s->xOffset + s->width), c.baseline + k * s->yOffset, 0.0f},
        {c.origin + k * (s->xOffset + s->width), c.baseline + k * (s->yOffset - s->height), 0.0f},
    };
    const float w = static_cast<float>(sprites->sheet->get_width());
    const float h = static_cast<float>(sprites->sheet->get_height());
    const Vector2 uvs[] = {{s->x / w, s->y / h},
                           {s->x / w, (s->y + s->height) / h},
                           {(s->x + s->width) / w, (s->y + s->height) / h},
                           {(s->x + s->width) / w, s->y / h}};
    const TMP_MeshInfo& b = text->m_TextInfo->MeshBuffers()[0];
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = scripting::ArrayData<Vector3>(b.vertices)[4 + i];
        const Vector2 uv = scripting::ArrayData<Vector2>(b.texCoords0)[4 + i];
        EXPECT_FLOAT_EQ(p.x, expected[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(p.y, expected[i].y) << "corner " << i;
        EXPECT_EQ(p.z, 0.0f) << "corner " << i;
        EXPECT_FLOAT_EQ(uv.x, uvs[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(uv.y, uvs[i].y) << "corner " << i;
    }
    // The first character's quad is left alone.
    const Vector2 first = scripting::ArrayData<Vector2>(b.texCoords0)[0];
    // The animated quad's left u is 120 / 200 = 0.6. Finding it at vertex 0 would mean the
    // animator wrote from the start of the buffer instead of from the character's vertex index.
    EXPECT_NE(first.x, uvs[0].x);
    Animator(text)->StopAll();
}

TEST_F(SpriteFrameAnimatorTest, ARateOfZeroNeverChangesTheFrame)
{
    TMP_SpriteAsset* sprites = Sheet();
    TMP_UIText* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    Animator(text)->Animate(kAnimated, sprites, 0, 4, 0);
    EXPECT_TRUE(Animator(text)->IsAnimating(kAnimated));
    // Not even the start frame is drawn: going from the -1 marker to sprite 0 would count as a
    // change. The animation still counts as running during these 40 steps, which make 2 seconds.
    EXPECT_TRUE(Frames(text, sprites, 40).frames.empty());
    Animator(text)->StopAll();
}

TEST_F(SpriteFrameAnimatorTest, ASecondRequestForTheCharacterIsIgnored)
{
    TMP_SpriteAsset* sprites = Sheet();
    TMP_UIText* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    Animator(text)->Animate(kAnimated, sprites, 0, 4, 10);
    // Had this request replaced the first, the frames would run 2, 4, 3 instead of 0, 1, 2, 3.
    Animator(text)->Animate(kAnimated, sprites, 2, 4, -10);
    EXPECT_EQ(Animator(text)->m_ActiveCharacters->GetCount(), 1);
    // Frames come three steps apart, so 13 steps have room for four of them, while a fifth would
    // need 12 steps after the first.
    const Run run = Frames(text, sprites, 13);
    EXPECT_EQ(run.frames, (std::vector<std::int32_t>{0, 1, 2, 3}));
    Animator(text)->StopAll();
}

TEST_F(SpriteFrameAnimatorTest, RequestsThatCannotBeShownStartNothing)
{
    struct Case
    {
        const char* what;
        std::int32_t character;
        std::int32_t start;
        std::int32_t end;
        bool withAsset;
        bool starts; // the request is taken (it only fails to find its character later)
    };
    // Valid sprite indices are 0 to 4. A start of 5 stays above the end even after 9 is clamped to
    // 4, and 3..1 is empty as given. The character index is not checked when the request is made,
    // so 4000 and -3 are accepted without a message and simply draw nothing.
    const Case cases[] = {
        {"start past the sprites", kAnimated, 5, 9, true, false},
        {"start above the clamped end", kAnimated, 3, 1, true, false},
        {"negative start", kAnimated, -1, 3, true, false},
        {"no asset", kAnimated, 0, 3, false, false},
        {"character past the records", 4000, 0, 3, true, true},
        {"negative character", -3, 0, 3, true, true},
    };
    for (const Case& c : cases)
    {
        TMP_SpriteAsset* sprites = Sheet();
        TMP_UIText* text = AnimatedText();
        ASSERT_NE(text, nullptr);
        // Made anew in each round, so that the count covers the message of this request alone.
        LogCapture log;
        Animator(text)->Animate(c.character, c.withAsset ? sprites : nullptr, c.start, c.end, 30);
        EXPECT_EQ(Animator(text)->IsAnimating(c.character), c.starts) << c.what;
        EXPECT_EQ(log.Count(TextMesh::kSpriteAnimationOutOfRangeMessage), c.starts ? 0u : 1u) << c.what;
        EXPECT_TRUE(Frames(text, sprites, 8).frames.empty()) << c.what;
        Animator(text)->StopAll();
    }
    // A quad whose vertices lie past its buffer is not written either.
    TMP_SpriteAsset* sprites = Sheet();
    TMP_UIText* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    // A quad needs four vertices. Starting at length - 2 it would reach length + 1, two places
    // beyond the last element.
    text->m_TextInfo->Characters()[kAnimated].vertexIndex =
        static_cast<std::int32_t>(scripting::ArrayLength(text->m_TextInfo->MeshBuffers()[0].vertices)) - 2;
    Animator(text)->Animate(kAnimated, sprites, 0, 4, 30);
    EXPECT_TRUE(Frames(text, sprites, 8).frames.empty());
    Animator(text)->StopAll();
}

TEST_F(SpriteFrameAnimatorTest, ANewLayoutStopsEveryAnimation)
{
    TMP_SpriteAsset* sprites = Sheet();
    TMP_UIText* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    TMP_SpriteFrameAnimator* animator = Animator(text);
    // Two characters are animated at once, so an empty list after the layout shows that it stopped
    // them all and not just one.
    animator->Animate(0, sprites, 0, 4, 30);
    animator->Animate(kAnimated, sprites, 0, 4, 30);
    EXPECT_EQ(animator->m_ActiveCharacters->GetCount(), 2);
    EXPECT_FALSE(Frames(text, sprites, 6).frames.empty());

    Generate(text, u"ab");
    EXPECT_EQ(animator->m_ActiveCharacters->GetCount(), 0);
    EXPECT_FALSE(animator->IsAnimating(kAnimated));
    // The buffer is fetched again after the layout and marked again, because the layout has
    // written the letters' own UVs. Without the marker, Shown would turn those into a frame
    // number.
    TMP_MeshInfo& b = text->m_TextInfo->MeshBuffers()[0];
    ASSERT_GE(scripting::ArrayLength(b.texCoords0), 8u);
    for (std::int32_t v = 0; v < 8; ++v)
        scripting::ArrayData<Vector2>(b.texCoords0)[v] = Vector2{-1.0f, -1.0f};
    EXPECT_TRUE(Frames(text, sprites, 12).frames.empty());
    // The character can be animated again.
    animator->Animate(kAnimated, sprites, 0, 4, 30);
    // A request for a character still listed as active is ignored, so this also depends on the
    // layout having removed its entry.
    EXPECT_TRUE(animator->IsAnimating(kAnimated));
    animator->StopAll();
}
} // namespace
} // namespace uitests
