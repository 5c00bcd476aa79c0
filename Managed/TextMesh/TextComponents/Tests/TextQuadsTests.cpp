// The quads of the layout pass: a glyph's and a sprite's corner colours (vertex gradient, colour
// tags, presets, tag gradients, the alpha cap, sticky sprite tint) and atlas coordinates (padding,
// style padding), their copy into the buffers (flat and volumetric), and the decoration quads
// (segments of a line, the lower end's y, the packed second channel, chained runs, growth, the
// highlight box and the missing underline glyph). Expected coordinates come from a double-precision
// model of the rules; colours from the same model, within one step of truncation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/TextMesh/TextComponents/Tests/TextSizingTestSupport.h"
#include "ScriptingRuntime/GCHandle.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using TextMesh::TMP_CharacterInfo;
using TextMesh::TMP_MeshInfo;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;

constexpr Color32 kWhite{255, 255, 255, 255};
// The two sides differ, so a coordinate divided by the wrong side gives a different number and the
// atlas test fails. The sprite sheet test uses 256 by 128 for the same reason.
constexpr float kAtlasWidth = 512.0f;
constexpr float kAtlasHeight = 256.0f;

// Channel products as the rules state them, in double precision.
int ModelFloatTimes(double gradient, std::uint8_t channel)
{
    // The colour byte is brought to 0..1 first, so the clamp below works on the product and not on
    // the factors. A gradient channel of 0.25 over a byte of 50 gives 12.5, which is cut to 12 and
    // not rounded.
    const double v = gradient * (channel / 255.0);
    return static_cast<int>((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255.0);
}
int ModelByteTimes(std::uint8_t a, std::uint8_t b)
{
    // Both factors are bytes here, so the product cannot leave 0..1 and needs no clamp. 240 times
    // 128 is 120.47 on the byte scale and becomes 120.
    return static_cast<int>((a / 255.0) * (b / 255.0) * 255.0);
}
Color32 ModelFloatTimes(Color g, Color32 c)
{
    return Color32{static_cast<std::uint8_t>(ModelFloatTimes(g.r, c.r)),
                   static_cast<std::uint8_t>(ModelFloatTimes(g.g, c.g)),
                   static_cast<std::uint8_t>(ModelFloatTimes(g.b, c.b)),
                   static_cast<std::uint8_t>(ModelFloatTimes(g.a, c.a))};
}
Color32 ModelByteTimes(Color32 a, Color32 b)
{
    return Color32{static_cast<std::uint8_t>(ModelByteTimes(a.r, b.r)),
                   static_cast<std::uint8_t>(ModelByteTimes(a.g, b.g)),
                   static_cast<std::uint8_t>(ModelByteTimes(a.b, b.b)),
                   static_cast<std::uint8_t>(ModelByteTimes(a.a, b.a))};
}
// Turns a float colour into bytes by multiplying it with white, so it clamps and truncates like
// the float product: 0.5 becomes 127 and 0.75 becomes 191. ModelTint needs this step for sprites,
// where the gradient loses precision before the multiply and not after it.
Color32 ModelBytes(Color g)
{
    return ModelFloatTimes(g, kWhite);
}

// Colours within one step per channel (float and double truncation may part at a boundary).
::testing::AssertionResult NearColor(Color32 actual, Color32 expected)
{
    // The channels arrive as int, so a difference below zero does not wrap as it would in a byte.
    // A product such as 0.5 times 200 sits right on a whole number, where one precision may
    // truncate to 99 and the other to 100.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    // The channels are cast to int because a stream prints an unsigned byte as a character and not
    // as a number.
    return ::testing::AssertionFailure()
           << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
           << ") expected (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ", "
           << int(expected.a) << ")";
}

// Compares without a tolerance. That fits its uses, where a position is copied or placed from the
// given coordinates without any scaling; computed coordinates are compared with EXPECT_NEAR or
// EXPECT_FLOAT_EQ instead.
bool SameVector(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Distinct corner colours, so a swapped corner shows.
const Color kTopLeft{1.0f, 0.0f, 0.0f, 1.0f};
const Color kTopRight{0.0f, 1.0f, 0.0f, 1.0f};
const Color kBottomLeft{0.0f, 0.0f, 1.0f, 1.0f};
// The alpha of one half shows that a gradient also scales the alpha channel: an opaque vertex
// colour ends at 127 in this corner and at 255 in the other three.
const Color kBottomRight{1.0f, 1.0f, 1.0f, 0.5f};
const Color kPresetTopLeft{0.5f, 0.25f, 1.0f, 1.0f};
const Color kPresetTopRight{0.25f, 0.75f, 0.5f, 1.0f};
const Color kPresetBottomLeft{1.0f, 0.5f, 0.25f, 0.75f};
const Color kPresetBottomRight{0.75f, 1.0f, 0.0f, 1.0f};
const Color kTagTopLeft{0.5f, 0.5f, 0.5f, 1.0f};
const Color kTagTopRight{1.0f, 0.5f, 1.0f, 1.0f};
const Color kTagBottomLeft{0.25f, 1.0f, 1.0f, 1.0f};
const Color kTagBottomRight{1.0f, 1.0f, 0.5f, 0.5f};

// One colour for each corner of a quad, used both for what was recorded and for what the model
// expects. The member order is that of TMP_VertexGradient::Of, not the bottom left first order of
// the vertex buffers.
struct Corners
{
    Color32 topLeft, topRight, bottomLeft, bottomRight;
};

Corners CornerColors(const TMP_CharacterInfo& r)
{
    return Corners{r.vertexTopLeft.color, r.vertexTopRight.color, r.vertexBottomLeft.color,
                   r.vertexBottomRight.color};
}

using TextMesh::TMP_VertexGradient;
const TMP_VertexGradient kVertexGradient =
    TMP_VertexGradient::Of(kTopLeft, kTopRight, kBottomLeft, kBottomRight);
const TMP_VertexGradient kPresetGradient =
    TMP_VertexGradient::Of(kPresetTopLeft, kPresetTopRight, kPresetBottomLeft, kPresetBottomRight);
const TMP_VertexGradient kTagGradient =
    TMP_VertexGradient::Of(kTagTopLeft, kTagTopRight, kTagBottomLeft, kTagBottomRight);

// Each corner colour times the matching corner of g: as float colours (glyphs) or by the byte
// multiply of g's bytes (sprites).
Corners ModelTint(const Corners& c, const TMP_VertexGradient& g, bool bytes)
{
    // The two branches can part by one step for the same input. A corner of 0.5 over a byte of 120
    // gives 60 as a float colour, but 127 times 120 over 255, which truncates to 59, by the byte
    // multiply.
    const auto times = [bytes](Color32 colour, Color corner)
    { return bytes ? ModelByteTimes(colour, ModelBytes(corner)) : ModelFloatTimes(corner, colour); };
    return Corners{times(c.topLeft, g.topLeft), times(c.topRight, g.topRight),
                   times(c.bottomLeft, g.bottomLeft), times(c.bottomRight, g.bottomRight)};
}

// Uses EXPECT and not ASSERT, so a wrong corner does not hide the others. The caller passes the
// case's label, since the tests run their cases in a loop and the line number alone would not tell
// them apart.
void ExpectCorners(const TMP_CharacterInfo& r, const Corners& expected, const char* what)
{
    const Corners actual = CornerColors(r);
    EXPECT_TRUE(NearColor(actual.topLeft, expected.topLeft)) << what << ": top left";
    EXPECT_TRUE(NearColor(actual.topRight, expected.topRight)) << what << ": top right";
    EXPECT_TRUE(NearColor(actual.bottomLeft, expected.bottomLeft)) << what << ": bottom left";
    EXPECT_TRUE(NearColor(actual.bottomRight, expected.bottomRight)) << what << ": bottom right";
}

// Builds what the recorders and decoration builders read: a font face with a known atlas size, two
// gradients, one glyph to record and one underline glyph. LaidOutText then puts a text into the
// state of a running layout pass, so a test can call one recording, copying or building step by
// itself and read the records or buffers afterwards.
class TextQuadsTest : public TextSizingTest
{
protected:
    void SetUp() override
    {
        TextSizingTest::SetUp();
        // A failed ASSERT in the base set-up leaves that function but not this one. Without this
        // check the lines below would go on with a font that may not have been made.
        if (HasFatalFailure())
            return;
        m_Sans->faceInfo->atlasWidth = kAtlasWidth;
        m_Sans->faceInfo->atlasHeight = kAtlasHeight;
        m_Preset = NewGradient(kPresetTopLeft, kPresetTopRight, kPresetBottomLeft, kPresetBottomRight);
        m_TagGradient = NewGradient(kTagTopLeft, kTagTopRight, kTagBottomLeft, kTagBottomRight);
        // The rectangle has four different numbers, so a mixed-up field shows in the coordinates.
        // The sprite tests use this same record as the sprite's rectangle, through
        // m_CachedElement.
        m_Element = TextMesh::TMP_Glyph::New();
        m_Element->x = 10;
        m_Element->y = 20;
        m_Element->width = 12;
        m_Element->height = 30;
        m_Underline = TextMesh::TMP_Glyph::New();
        m_Underline->id = '_';
        // The decoration model works from these numbers: the glyph's centre lies at x 106 and y 43
        // in the atlas, and half its width is 6.
        m_Underline->x = 100;
        m_Underline->y = 40;
        m_Underline->width = 12;
        m_Underline->height = 6;
        // The fixture lives on the native heap, which the collector does not scan: the two glyphs
        // (plain managed records, not engine objects) are held by handles until the tear-down.
        m_GlyphHandles[0] = scripting::GCHandleNew(m_Element, false);
        m_GlyphHandles[1] = scripting::GCHandleNew(m_Underline, false);
    }

    void TearDown() override
    {
        // SetUp may have returned before the handles were made. They then still hold
        // kInvalidGCHandle from their initialiser and must not be freed.
        for (scripting::GCHandle& handle : m_GlyphHandles)
            if (scripting::GCHandleIsValid(handle))
                scripting::GCHandleFree(handle);
        TextSizingTest::TearDown();
    }

    // A text sized for `codes`, laid out at character 0 with distinct corner positions; the second
    // and fourth UVs hold markers the recorders must leave alone.
    template <class T = TMP_UIText>
    T* LaidOutText(const std::u16string& codes = u"ab")
    {
        T* text = NewText<T>();
        // A text that could not be made or sized gives nullptr, and the calling test stops on its
        // ASSERT_NE. An ASSERT cannot be used here, because it needs a function that returns void.
        if (text == nullptr || Size(text, codes) != static_cast<std::int32_t>(codes.size()))
            return nullptr;
        // These are the fields a layout pass would have set by the time it records a character.
        // White keeps the text alpha at 255, so the alpha cap changes nothing until a test lowers
        // it, and the recorders write to the record at m_CharacterCount.
        text->m_CurrentFontAsset = m_Sans;
        text->m_CachedElement = m_Element;
        text->m_UnderlineGlyph = m_Underline;
        text->m_Color32 = kWhite;
        text->m_CharacterCount = 0;
        // Characters stand 20 units apart and a quad reaches from x + 1 to x + 15, so the ranges
        // of two characters never overlap and a vertex's x tells which one it came from.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(codes.size()); ++i)
            PlaceCorners(Mutable(text, i), static_cast<float>(i) * 20.0f);
        return text;
    }

    // Gives a reference to the element in the text's own array, so a write through it changes what
    // the recorders and copies read next. The index is used as it is; callers keep it within the
    // sized records.
    static TMP_CharacterInfo& Mutable(TMP_TextBase* text, std::int32_t i)
    {
        return text->m_TextInfo->Characters()[i];
    }

    // Sets the corner positions that recording turns into vertex positions. The quad is slightly
    // skewed, so no two corners share an x or a y and a swapped pair cannot pass. For character 0
    // the markers are 7 in uv2.x and -3 in uv4.x, the values the atlas test looks for after
    // recording.
    static void PlaceCorners(TMP_CharacterInfo& r, float x)
    {
        r.bottomLeft = Vector3{x + 1.0f, -10.0f, 0.5f};
        r.topLeft = Vector3{x + 2.0f, 30.0f, 0.5f};
        r.topRight = Vector3{x + 15.0f, 31.0f, 0.5f};
        r.bottomRight = Vector3{x + 14.0f, -9.0f, 0.5f};
        for (TextMesh::TMP_CornerVertex* v :
             {&r.vertexBottomLeft, &r.vertexTopLeft, &r.vertexTopRight, &r.vertexBottomRight})
        {
            v->uv2 = Vector2{x + 7.0f, 0.25f};
            v->uv4 = Vector2{-3.0f, -4.0f};
        }
    }

    // The result is a reference to the struct in the array and not a copy. Tests hold it across
    // calls that may grow the buffer and replace its arrays, so they must go through its fields
    // again after the call and not keep an array pointer from before.
    static TMP_MeshInfo& Buffer(TMP_TextBase* text, std::int32_t k)
    {
        return text->m_TextInfo->MeshBuffers()[k];
    }
    // V must be the element type the array was created with, because the data is read as V and the
    // index steps by its size.
    template <class V>
    static V At(scripting::Array* array, std::int32_t i)
    {
        return scripting::ArrayData<V>(array)[i];
    }

    // The gradient is an engine object, so it is handed to Track, unlike the two glyph records
    // that SetUp holds by handles.
    TextMesh::TMP_ColorGradient* NewGradient(Color topLeft, Color topRight, Color bottomLeft,
                                             Color bottomRight)
    {
        auto* gradient = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_ColorGradient>();
        Track(gradient);
        gradient->topLeft = topLeft;
        gradient->topRight = topRight;
        gradient->bottomLeft = bottomLeft;
        gradient->bottomRight = bottomRight;
        return gradient;
    }

    RazezAraruz::Texture2D* NewSheet(std::int32_t width, std::int32_t height)
    {
        auto* sheet = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        sheet->Construct(width, height);
        Track(sheet);
        return sheet;
    }

    TextMesh::TMP_ColorGradient* m_Preset = nullptr;
    TextMesh::TMP_ColorGradient* m_TagGradient = nullptr;
    TextMesh::TMP_Glyph* m_Element = nullptr;
    TextMesh::TMP_Glyph* m_Underline = nullptr;
    scripting::GCHandle m_GlyphHandles[2] = {scripting::kInvalidGCHandle, scripting::kInvalidGCHandle};
};

// ---- Glyph and sprite recording ----

TEST_F(TextQuadsTest, AGlyphsCornerColoursFollowGradientTagsAndTheAlphaCap)
{
    struct Case
    {
        const char* what;
        bool useGradient;
        bool overrideTags;
        // A count of 2 or more stands for an open colour tag: the model below drops the vertex
        // gradient from there on, unless the tags are overridden. A count of 1 is the stack with
        // no tag on it.
        std::int32_t colorStackCount;
        bool preset;
        bool tagGradient;
        Color32 vertexColor;
        std::uint8_t textAlpha;
    };
    const Color32 tint{200, 100, 50, 255};
    // In the first case the preset is set while the gradient is switched off, which shows that a
    // preset alone does nothing. The last two cases have no gradient at all, so the alpha cap is
    // seen by itself: 255 falls to 128, while 60 stays.
    const Case cases[] = {
        {"no gradient: the vertex colour", false, false, 1, true, false, tint, 255},
        {"a colour tag wins over the gradient", true, false, 2, false, false, tint, 255},
        {"overridden colour tags: the gradient", true, true, 2, false, false, tint, 255},
        {"the preset before the vertex gradient", true, false, 1, true, false, tint, 255},
        {"the vertex gradient", true, false, 1, false, false, tint, 255},
        {"the tag gradient tints the vertex colour", false, false, 1, false, true, tint, 255},
        {"the tag gradient tints the gradient", true, false, 1, false, true, tint, 255},
        {"the tag gradient tints even under a colour tag", true, false, 3, false, true, tint, 255},
        {"alpha 255 under a text alpha 128", false, false, 1, false, false, Color32{10, 20, 30, 255}, 128},
        {"a lower vertex alpha stays", false, false, 1, false, false, Color32{10, 20, 30, 60}, 128},
    };
    // A new text for each case keeps the gradient, stack and alpha settings of one case out of the
    // next.
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        text->m_UseVertexGradient = c.useGradient;
        text->m_OverrideColorTags = c.overrideTags;
        text->m_ColorStack.count = c.colorStackCount;
        text->m_VertexGradient = kVertexGradient;
        text->m_GradientPreset = c.preset ? m_Preset : nullptr;
        text->m_CurrentGradient = c.tagGradient ? m_TagGradient : nullptr;
        text->m_Color32.a = c.textAlpha;

        text->RecordGlyphQuad(0.0f, 0.0f, c.vertexColor);

        // The model's order matters, as each step truncates: first the alpha cap, then the preset
        // or vertex gradient, then the tag gradient. With both gradients the top right corner goes
        // from (200, 100, 50) to (0, 100, 0) and then to (0, 50, 0). The bottom right alpha goes
        // from 255 to 127 and then to 63.
        Color32 v = c.vertexColor;
        v.a = std::min(v.a, c.textAlpha);
        Corners expected{v, v, v, v};
        // The tag gradient below does not depend on this condition, so it still tints a glyph
        // whose vertex gradient was dropped for a colour tag, as in the case with a stack count of
        // 3.
        if (c.useGradient && (c.overrideTags || c.colorStackCount < 2))
            expected = ModelTint(expected, c.preset ? kPresetGradient : kVertexGradient, false);
        if (c.tagGradient)
            expected = ModelTint(expected, kTagGradient, false);
        ExpectCorners(Record(text, 0), expected, c.what);
    }
}

TEST_F(TextQuadsTest, AGlyphsAtlasCoordinatesGrowByThePaddingAndTheStylePaddingOnlyWithTheProperty)
{
    struct Case
    {
        const char* what;
        float padding;
        float stylePadding;
        bool propertyPresent;
        double grownBy; // the padding the coordinates show
    };
    const Case cases[] = {
        {"no padding", 0.0f, 0.0f, true, 0.0},
        {"padding 5", 5.0f, 0.0f, true, 5.0},
        {"padding 5 and style padding 2", 5.0f, 2.0f, true, 7.0},
        {"style padding 2 without the property", 5.0f, 2.0f, false, 5.0},
        {"style padding 0 without the property", 5.0f, 0.0f, false, 5.0},
        {"a fractional padding", 1.25f, 0.5f, true, 1.75},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        text->m_PaddingPropertyPresent = c.propertyPresent;
        text->RecordGlyphQuad(c.padding, c.stylePadding, kWhite);
        const TMP_CharacterInfo& r = Record(text, 0);

        // The padding moves the edges outwards on all four sides. With 5 and 2 it is 7: left is 3
        // / 512, right 29 / 512, bottom 1 - 57 / 256 and top 1 - 13 / 256. The glyph's y counts
        // downwards from the atlas top while v counts upwards, hence the subtraction from 1 and
        // the height being added for the bottom edge.
        const double left = (10.0 - c.grownBy) / kAtlasWidth;
        const double right = (10.0 + c.grownBy + 12.0) / kAtlasWidth;
        const double bottom = 1.0 - (20.0 + c.grownBy + 30.0) / kAtlasHeight;
        const double top = 1.0 - (20.0 - c.grownBy) / kAtlasHeight;
        const double tolerance = 1e-6;
        EXPECT_NEAR(r.vertexBottomLeft.uv.x, left, tolerance) << c.what;
        EXPECT_NEAR(r.vertexBottomLeft.uv.y, bottom, tolerance) << c.what;
        EXPECT_NEAR(r.vertexTopLeft.uv.x, left, tolerance) << c.what;
        EXPECT_NEAR(r.vertexTopLeft.uv.y, top, tolerance) << c.what;
        EXPECT_NEAR(r.vertexTopRight.uv.x, right, tolerance) << c.what;
        EXPECT_NEAR(r.vertexTopRight.uv.y, top, tolerance) << c.what;
        EXPECT_NEAR(r.vertexBottomRight.uv.x, right, tolerance) << c.what;
        EXPECT_NEAR(r.vertexBottomRight.uv.y, bottom, tolerance) << c.what;

        // The padding must show in the atlas coordinates alone. The corner positions were placed
        // before recording, and the recorder passes them on unchanged whatever padding it is
        // given.
        EXPECT_TRUE(SameVector(r.vertexBottomLeft.position, r.bottomLeft)) << c.what;
        EXPECT_TRUE(SameVector(r.vertexTopLeft.position, r.topLeft)) << c.what;
        EXPECT_TRUE(SameVector(r.vertexTopRight.position, r.topRight)) << c.what;
        EXPECT_TRUE(SameVector(r.vertexBottomRight.position, r.bottomRight)) << c.what;
        EXPECT_EQ(r.vertexTopRight.uv2.x, 7.0f) << c.what << ": the second UV is the pass's";
        EXPECT_EQ(r.vertexTopRight.uv4.x, -3.0f) << c.what << ": the fourth UV is not written";
    }
}

TEST_F(TextQuadsTest, ASpritesColoursFollowItsTintAndTheGradientsOnlyWhenTinted)
{
    struct Case
    {
        const char* what;
        bool tintSprites;
        bool useGradient;
        bool preset;
        bool tagGradient;
        std::int32_t colorStackCount;
        Color32 spriteColor;
        Color32 vertexColor;
        std::uint8_t textAlpha;
    };
    const Color32 sprite{240, 120, 60, 255};
    const Color32 tint{128, 200, 255, 255};
    const Case cases[] = {
        {"untinted: the sprite colour", false, false, false, false, 1, sprite, tint, 255},
        {"untinted: gradients play no part", false, true, true, true, 1, sprite, tint, 255},
        {"tinted: sprite times vertex colour", true, false, false, false, 1, sprite, tint, 255},
        {"tinted with the vertex gradient", true, true, false, false, 1, sprite, tint, 255},
        {"tinted with the preset", true, true, true, false, 1, sprite, tint, 255},
        {"a colour tag changes nothing", true, true, false, false, 2, sprite, tint, 255},
        {"tinted with the tag gradient", true, false, false, true, 1, sprite, tint, 255},
        {"the text alpha replaces a higher alpha", false, false, false, false, 1, sprite, tint, 90},
        {"a lower alpha takes the vertex alpha", false, false, false, false, 1, Color32{1, 2, 3, 80},
         Color32{9, 9, 9, 40}, 255},
        {"a lower alpha above the vertex alpha stays", false, false, false, false, 1, Color32{1, 2, 3, 80},
         Color32{9, 9, 9, 200}, 255},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        text->m_TintSprites = c.tintSprites;
        // Recording a tinted sprite switches this flag on, and the flag by itself is enough to
        // tint. It has to be off here for the untinted cases to mean anything.
        text->m_TintSprite = false;
        text->m_UseVertexGradient = c.useGradient;
        text->m_ColorStack.count = c.colorStackCount;
        text->m_VertexGradient = kVertexGradient;
        text->m_GradientPreset = c.preset ? m_Preset : nullptr;
        text->m_CurrentGradient = c.tagGradient ? m_TagGradient : nullptr;
        text->m_SpriteColor = c.spriteColor;
        text->m_Color32.a = c.textAlpha;

        text->RecordSpriteQuad(c.vertexColor);

        // Unlike for a glyph, the tint comes before the alpha cap. Tinting (240, 120, 60) with
        // (128, 200, 255) gives (120, 94, 60).
        Color32 base = c.tintSprites ? ModelByteTimes(c.spriteColor, c.vertexColor) : c.spriteColor;
        // The vertex alpha counts only when the sprite's alpha is below the text alpha. Sprite 255
        // with text 90 gives 90; sprite 80 with vertex 40 gives 40, and with vertex 200 it stays
        // 80.
        base.a = base.a < c.textAlpha ? std::min(base.a, c.vertexColor.a) : c.textAlpha;
        Corners expected{base, base, base, base};
        // The colour stack plays no part here, in contrast to glyphs, which is why the case with a
        // stack count of 2 still expects the vertex gradient.
        if (c.tintSprites && c.useGradient)
            expected = ModelTint(expected, c.preset ? kPresetGradient : kVertexGradient, true);
        if (c.tintSprites && c.tagGradient)
            expected = ModelTint(expected, kTagGradient, true);
        ExpectCorners(Record(text, 0), expected, c.what);
    }
}

TEST_F(TextQuadsTest, TheSpriteTintStaysForTheFollowingSpritesOfThePass)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    const Color32 sprite{240, 120, 60, 255};
    const Color32 tint{128, 128, 255, 255};
    text->m_SpriteColor = sprite;
    text->m_TintSprites = true;
    // Starting from false shows that the true checked below was set by the recording and was not
    // left over from the set-up.
    text->m_TintSprite = false;
    text->RecordSpriteQuad(tint);
    EXPECT_TRUE(text->m_TintSprite);

    // A later sprite with the component's tint switched off is still tinted.
    text->m_TintSprites = false;
    // The second sprite goes to the next record. The check on record 1 therefore reads what this
    // call wrote and not the colours of the first sprite.
    text->m_CharacterCount = 1;
    text->RecordSpriteQuad(tint);
    // An untinted sprite would keep (240, 120, 60). The tint of 128, 128, 255 brings it to (120,
    // 60, 60), far outside the one-step tolerance.
    EXPECT_TRUE(NearColor(Record(text, 1).vertexTopLeft.color, ModelByteTimes(sprite, tint)));
    EXPECT_TRUE(text->m_TintSprite);
}

TEST_F(TextQuadsTest, ASpritesSheetCoordinatesAreUnpaddedAndNotFlipped)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    TextMesh::TMP_SpriteAsset* set = NewSprites("Sheet", 1);
    // The sheet's size differs from the font atlas, so dividing by the font's 512 by 256 would
    // give wrong coordinates.
    set->sheet = NewSheet(256, 128);
    text->m_CurrentSpriteAsset = set;
    text->m_SpriteColor = kWhite;
    text->RecordSpriteQuad(kWhite);
    const TMP_CharacterInfo& r = Record(text, 0);
    const double tolerance = 1e-6;
    // The sprite's y already counts upwards, so v is taken directly: the bottom is 20 / 128 and
    // the top (20 + 30) / 128. The right edge is (10 + 12) / 256, with no padding added on any
    // side.
    EXPECT_NEAR(r.vertexBottomLeft.uv.x, 10.0 / 256.0, tolerance);
    EXPECT_NEAR(r.vertexBottomLeft.uv.y, 20.0 / 128.0, tolerance);
    EXPECT_NEAR(r.vertexTopLeft.uv.x, 10.0 / 256.0, tolerance);
    EXPECT_NEAR(r.vertexTopLeft.uv.y, 50.0 / 128.0, tolerance);
    EXPECT_NEAR(r.vertexTopRight.uv.x, 22.0 / 256.0, tolerance);
    EXPECT_NEAR(r.vertexTopRight.uv.y, 50.0 / 128.0, tolerance);
    EXPECT_NEAR(r.vertexBottomRight.uv.x, 22.0 / 256.0, tolerance);
    EXPECT_NEAR(r.vertexBottomRight.uv.y, 20.0 / 128.0, tolerance);
    EXPECT_TRUE(SameVector(r.vertexTopRight.position, r.topRight));
}

TEST_F(TextQuadsTest, RecordingWithoutACharacterRecordLogsAndWritesNothing)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(text->m_TextInfo->characterInfo));
    // These are the two indices just outside the records, one on either side. Each is tried with
    // both recorders, which gives the two messages counted below.
    for (std::int32_t index : {-1, records})
    {
        text->m_CharacterCount = index;
        LogCapture logs;
        text->RecordGlyphQuad(1.0f, 0.0f, kWhite);
        text->RecordSpriteQuad(kWhite);
        EXPECT_EQ(logs.Count("has no character record"), 2u) << index;
    }
}

// ---- The copy into the buffers ----

TEST_F(TextQuadsTest, EveryCopyFormAppendsTheQuadInCornerOrderAtTheUsedCount)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing. It lets
        // one loop check the glyph copy, the sprite copy and the glyph copy with its flag set to
        // false against the same expectations.
        void (*copy)(TMP_TextBase*, std::int32_t);
    };
    const Case cases[] = {
        {"CopyGlyphToMeshBuffers", [](TMP_TextBase* t, std::int32_t i) { t->CopyGlyphToMeshBuffers(i); }},
        {"CopySpriteToMeshBuffers", [](TMP_TextBase* t, std::int32_t i) { t->CopySpriteToMeshBuffers(i); }},
        {"CopyGlyphToMeshBuffers, flat",
         [](TMP_TextBase* t, std::int32_t i) { t->CopyGlyphToMeshBuffers(i, false); }},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        for (std::int32_t i = 0; i < 2; ++i)
        {
            text->m_CharacterCount = i;
            // The red channel, 10 or 11, marks the character, so the colour check further down
            // shows whose quad a vertex belongs to.
            text->RecordGlyphQuad(0.0f, 0.0f, Color32{static_cast<std::uint8_t>(10 + i), 20, 30, 255});
        }
        TMP_MeshInfo& b = Buffer(text, 0);
        // The copies append at this count and raise it by 4, so it must start from a known value.
        // The first character then goes to vertices 0 to 3 and the second to 4 to 7.
        b.usedVertexCount = 0;
        c.copy(text, 0);
        c.copy(text, 1);
        EXPECT_EQ(b.usedVertexCount, 8) << c.what;
        for (std::int32_t i = 0; i < 2; ++i)
        {
            const TMP_CharacterInfo& r = Record(text, i);
            // The copy notes in the record where its quad begins, which is the used count before
            // the copy: 0 for the first character and 4 for the second.
            EXPECT_EQ(r.vertexIndex, 4 * i) << c.what;
            const TextMesh::TMP_CornerVertex* order[4] = {&r.vertexBottomLeft, &r.vertexTopLeft,
                                                          &r.vertexTopRight, &r.vertexBottomRight};
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const std::int32_t v = 4 * i + k;
                EXPECT_TRUE(SameVector(At<Vector3>(b.vertices, v), order[k]->position)) << c.what << " " << v;
                // One component of each channel is enough here. uv.y tells a top corner from a
                // bottom one, and uv2.x, 7 or 27, tells the two characters apart.
                EXPECT_EQ(At<Vector2>(b.texCoords0, v).y, order[k]->uv.y) << c.what << " " << v;
                EXPECT_EQ(At<Vector2>(b.texCoords1, v).x, order[k]->uv2.x) << c.what << " " << v;
                EXPECT_EQ(At<Color32>(b.vertexColors, v).r, 10 + i) << c.what << " " << v;
            }
        }
    }
}

TEST_F(TextQuadsTest, AVolumetricCharacterTakesEightVerticesWithItsBackFaceBehind)
{
    TMP_WorldText* text = LaidOutText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    // The depth of the character comes from these two: 48 times 0.5 puts the back face 24 units
    // behind the front one, the value checked below.
    text->m_FontSize = 48.0f;
    text->m_FontScale = 0.5f;
    text->RecordGlyphQuad(0.0f, 0.0f, Color32{10, 20, 30, 200});
    TMP_MeshInfo& b = Buffer(text, 0);
    b.usedVertexCount = 0;
    text->CopyGlyphToMeshBuffers(0, true);
    EXPECT_EQ(b.usedVertexCount, 8);
    const TMP_CharacterInfo& r = Record(text, 0);
    const TextMesh::TMP_CornerVertex* order[4] = {&r.vertexBottomLeft, &r.vertexTopLeft, &r.vertexTopRight,
                                                  &r.vertexBottomRight};
    for (std::int32_t k = 0; k < 4; ++k)
    {
        // The front face takes vertices 0 to 3 and the back face 4 to 7 in the same corner order,
        // so vertex k and vertex 4 + k are the same corner and differ in z.
        const Vector3 front = At<Vector3>(b.vertices, k);
        const Vector3 back = At<Vector3>(b.vertices, 4 + k);
        EXPECT_TRUE(SameVector(front, order[k]->position)) << k;
        EXPECT_EQ(back.x, front.x) << k;
        EXPECT_EQ(back.y, front.y) << k;
        EXPECT_FLOAT_EQ(back.z, front.z + 24.0f) << k;
        EXPECT_EQ(At<Vector2>(b.texCoords0, 4 + k).x, order[k]->uv.x) << k;
        EXPECT_EQ(At<Vector2>(b.texCoords1, 4 + k).x, order[k]->uv2.x) << k;
        const Color32 front32 = At<Color32>(b.vertexColors, k);
        const Color32 back32 = At<Color32>(b.vertexColors, 4 + k);
        EXPECT_EQ(front32.r, 10) << k;
        EXPECT_EQ(front32.a, 200) << k;
        // The back face has a fixed colour. Neither the recorded (10, 20, 30) nor its alpha of 200
        // reaches it.
        EXPECT_TRUE(back32.r == 255 && back32.g == 255 && back32.b == 128 && back32.a == 255) << k;
    }
}

TEST_F(TextQuadsTest, ACopyThatDoesNotFitItsBufferIsRefusedWithAnError)
{
    struct Case
    {
        const char* what;
        std::int32_t character;     // -1: the last record + 1
        std::int32_t materialIndex; // -2: the number of buffers
        std::int32_t usedFromEnd;   // the used count this far before the buffer's end
        bool volumetric;
        const char* message;
    };
    // The first three cases leave 8 free vertices, so room is not what stops them. In the last one
    // the 4 free vertices would hold a flat quad, but a volumetric one needs 8.
    const Case cases[] = {
        {"a character past the records", -1, 0, 8, false, "no character record"},
        {"a negative material index", 0, -1, 8, false, "which the text does not have"},
        {"a material index past the buffers", 0, -2, 8, false, "which the text does not have"},
        {"a full buffer", 0, 0, 2, false, "has no room"},
        {"a volumetric quad in the last four vertices", 0, 0, 4, true, "has no room"},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        const auto records =
            static_cast<std::int32_t>(scripting::ArrayLength(text->m_TextInfo->characterInfo));
        const std::int32_t character = c.character < 0 ? records : c.character;
        TMP_MeshInfo& b = Buffer(text, 0);
        const auto length = static_cast<std::int32_t>(scripting::ArrayLength(b.vertices));
        // Without this check the subtraction below could start the used count under zero, and the
        // copy would be refused for a reason the case does not name.
        ASSERT_GE(length, 8) << c.what;
        const std::int32_t materialIndex =
            c.materialIndex == -2
                ? static_cast<std::int32_t>(scripting::ArrayLength(text->m_TextInfo->meshInfo))
                : c.materialIndex;
        b.usedVertexCount = length - c.usedFromEnd;
        // The case past the records has no record to prepare, and writing to it would go beyond
        // the array.
        if (character < records)
        {
            Mutable(text, character).materialReferenceIndex = materialIndex;
            // A marker no copy would write. Finding it again afterwards shows that a refused copy
            // leaves the record alone, just as the used count must not move.
            Mutable(text, character).vertexIndex = -7;
        }
        LogCapture logs;
        text->CopyGlyphToMeshBuffers(character, c.volumetric);
        EXPECT_EQ(logs.Count(c.message), 1u) << c.what;
        EXPECT_EQ(b.usedVertexCount, length - c.usedFromEnd) << c.what;
        if (character < records)
        {
            EXPECT_EQ(Record(text, character).vertexIndex, -7) << c.what;
        }
    }
}

// ---- Decorations ----

// The three quads of a line as the rules compute them, in double precision.
struct LineModel
{
    double x[12];
    double y[12];
    double u[12];
    double v[12];
    double packed[12];
};

LineModel ModelLine(Vector3 start, Vector3 end, double startScale, double endScale, double maxScale,
                    double padding, const TextMesh::TMP_Glyph& g)
{
    LineModel m{};
    const double y = std::min(start.y, end.y);
    const double length = static_cast<double>(end.x) - start.x;
    // The end quads take half the scaled glyph width, or half the run when the run is shorter than
    // the whole glyph. With width 12 and scale 2 a run of 200 has ends of 12 and a middle of 176.
    // A run of 10 has ends of 5, which meet and leave nothing for the middle.
    const double seg = length < g.width * maxScale ? length * 0.5 : g.width * 0.5 * maxScale;
    // The height uses maxScale at both ends, so the line stays level where the end scales differ.
    // With padding 4, height 6 and scale 2 around y 0, it reaches from -20 up to 8.
    const double top = y + padding * maxScale;
    const double bottom = y - (g.height + padding) * maxScale;
    const double xs[12] = {start.x,       start.x,       start.x + seg, start.x + seg,
                           start.x + seg, start.x + seg, end.x - seg,   end.x - seg,
                           end.x - seg,   end.x - seg,   end.x,         end.x};
    const bool atTop[12] = {false, true, true, false, false, true, true, false, false, true, true, false};
    // The padding in the atlas follows the scale of its own end, relative to the largest. Padding
    // 2.5 with scales 0.5 and 1.5 under a maximum of 3 gives about 0.417 at the start and 1.25 at
    // the end.
    const double sp = padding * startScale / maxScale;
    const double ep = padding * endScale / maxScale;
    const double a = (g.x - sp) / kAtlasWidth;
    const double c = (g.x - sp + g.width * 0.5) / kAtlasWidth;
    const double e = (ep + g.x + g.width * 0.5) / kAtlasWidth;
    const double gx = (ep + g.x + g.width) / kAtlasWidth;
    // The start quad shows the glyph's left half and the end quad its right half. The middle quad
    // stretches a thin slice around the inner edge of the start quad, 0.1 percent to either side,
    // so its length does not stretch the glyph's rounded or faded ends.
    const double us[12] = {a, a, c, c, c * 0.999, c * 0.999, c * 1.001, c * 1.001, e, e, gx, gx};
    const double vBottom = 1.0 - (g.y + padding + g.height) / kAtlasHeight;
    const double vTop = 1.0 - (g.y - padding) / kAtlasHeight;
    for (int k = 0; k < 12; ++k)
    {
        m.x[k] = xs[k];
        m.y[k] = atTop[k] ? top : bottom;
        m.u[k] = us[k];
        m.v[k] = atTop[k] ? vTop : vBottom;
        // Gives the position along the run from 0 to 1. The outer vertices are set to exactly 0
        // and 1, so rounding in the division cannot drop the far end from 511 to 510.
        const double along = k < 2 ? 0.0 : (k >= 10 ? 1.0 : (xs[k] - start.x) / length);
        // Two values share one float: the position in steps of 4096 and the height, 0 or 511,
        // below it. At x 12 of a 200 long run, 0.06 times 511 truncates to 30, which gives 122880
        // at the bottom and 123391 at the top.
        m.packed[k] = std::trunc(along * 511.0) * 4096.0 + (atTop[k] ? 511.0 : 0.0);
    }
    return m;
}

TEST_F(TextQuadsTest, ALineIsThreeQuadsOverTheGlyphsHalvesAndCentre)
{
    struct Case
    {
        const char* what;
        Vector3 start;
        Vector3 end;
        float startScale, endScale, maxScale, sdfScale, padding;
    };
    const Case cases[] = {
        {"a long run", {0, 0, 0}, {200, 0, 0}, 2, 2, 2, 1.5f, 4},
        {"a run shorter than the glyph", {10, 0, 0}, {20, 0, 0}, 2, 2, 2, 1.5f, 4},
        {"start above end: both at the end's y", {0, 5, 1}, {100, -3, 1}, 1, 2, 2, 0.75f, 3},
        {"end above start: both at the start's y", {0, -6, 0}, {100, 2, 0}, 1, 1, 1, 1, 0},
        {"different end scales and a negative scale", {5, 10, 0}, {305, 10, 0}, 0.5f, 1.5f, 3, -2.0f, 2.5f},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        text->m_Padding = c.padding;
        // Lower than the 250 passed to the call, so the 150 expected below shows that the text
        // alpha caps the decoration's colour too.
        text->m_Color32.a = 150;
        TMP_MeshInfo& b = Buffer(text, 0);
        // Starting at 8 and not at 0 shows that the line is written at the given index. Twelve
        // vertices later the index stands at 20.
        std::int32_t index = 8;
        text->BuildLineDecoration(c.start, c.end, index, c.startScale, c.endScale, c.maxScale, c.sdfScale,
                                  Color32{1, 2, 3, 250});
        EXPECT_EQ(index, 20) << c.what;
        const LineModel m =
            ModelLine(c.start, c.end, c.startScale, c.endScale, c.maxScale, c.padding, *m_Underline);
        for (std::int32_t k = 0; k < 12; ++k)
        {
            // The arrays are fetched from the buffer after the call, because building a line may
            // have grown it and put new arrays in place.
            const Vector3 p = At<Vector3>(b.vertices, 8 + k);
            const Vector2 uv = At<Vector2>(b.texCoords0, 8 + k);
            const Vector2 uv2 = At<Vector2>(b.texCoords1, 8 + k);
            const Color32 color = At<Color32>(b.vertexColors, 8 + k);
            EXPECT_NEAR(p.x, m.x[k], 1e-4) << c.what << " vertex " << k;
            EXPECT_NEAR(p.y, m.y[k], 1e-4) << c.what << " vertex " << k;
            EXPECT_EQ(p.z, c.start.z) << c.what << " vertex " << k;
            EXPECT_NEAR(uv.x, m.u[k], 1e-6) << c.what << " vertex " << k;
            EXPECT_NEAR(uv.y, m.v[k], 1e-6) << c.what << " vertex " << k;
            // An exact comparison is possible: the packed number is whole and at most 2093567, and
            // a float holds whole numbers exactly up to 16777216.
            EXPECT_EQ(uv2.x, static_cast<float>(m.packed[k])) << c.what << " vertex " << k;
            EXPECT_EQ(uv2.y, std::fabs(c.sdfScale)) << c.what << " vertex " << k;
            EXPECT_TRUE(color.r == 1 && color.g == 2 && color.b == 3 && color.a == 150) << c.what << " " << k;
        }
    }
}

TEST_F(TextQuadsTest, AShortRunSplitsBetweenTheEndQuadsAndTheMiddleHasNoWidth)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    std::int32_t index = 0;
    // The glyph is 12 wide: at scale 2 a run of 10 is shorter than it.
    text->BuildLineDecoration(Vector3{10, 0, 0}, Vector3{20, 0, 0}, index, 2, 2, 2, 1, kWhite);
    TMP_MeshInfo& b = Buffer(text, 0);
    // Half of the run is 5, so the start quad ends at 15 and the end quad begins there. Vertex 2
    // is the start quad's right side and vertex 6 the middle's, and both lie at 15: the middle
    // quad is kept with no width, so the run still takes 12 vertices.
    EXPECT_FLOAT_EQ(At<Vector3>(b.vertices, 2).x, 15.0f);
    EXPECT_FLOAT_EQ(At<Vector3>(b.vertices, 6).x, 15.0f);
    EXPECT_FLOAT_EQ(At<Vector3>(b.vertices, 10).x, 20.0f);
    // The far end is at position 1, which packs to 511 * 4096 = 2093056 at the bottom, vertex 11,
    // and to 511 more at the top, vertex 10.
    EXPECT_EQ(At<Vector2>(b.texCoords1, 10).x, 2093567.0f);
    EXPECT_EQ(At<Vector2>(b.texCoords1, 11).x, 2093056.0f);
}

TEST_F(TextQuadsTest, ALineWithoutLengthMapsItsSecondChannelToZero)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    std::int32_t index = 0;
    text->BuildLineDecoration(Vector3{5, 0, 0}, Vector3{5, 0, 0}, index, 1, 1, 1, 1, kWhite);
    ASSERT_EQ(index, 12);
    TMP_MeshInfo& b = Buffer(text, 0);
    // A position along a run of no length would be 0 divided by 0. These ten vertices must hold
    // plain numbers at position 0, so 0 at the bottom and 511 at the top. The last two are left
    // out, since the model puts the run's end at 1 whatever its length.
    for (std::int32_t k = 0; k < 10; ++k)
    {
        const float packed = At<Vector2>(b.texCoords1, k).x;
        EXPECT_TRUE(packed == 0.0f || packed == 511.0f) << k << ": " << packed;
        EXPECT_FLOAT_EQ(At<Vector3>(b.vertices, k).x, 5.0f) << k;
    }
}

TEST_F(TextQuadsTest, ChainedRunsFollowEachOtherAndBufferZeroGrowsInItsOwnLayout)
{
    struct Case
    {
        const char* what;
        bool world;
    };
    for (const Case& c : {Case{"a UI text", false}, Case{"a volumetric world text", true}})
    {
        TMP_TextBase* text = nullptr;
        if (c.world)
        {
            TMP_WorldText* world = NewText<TMP_WorldText>();
            ASSERT_NE(world, nullptr);
            // The flag is set before sizing, so the buffers are made in the volumetric layout.
            // LaidOutText sizes the text before it returns and would be too early, which is why
            // this text is built by hand and needs its underline glyph and colour set below.
            world->m_Volumetric = true;
            ASSERT_EQ(Size(world, u"ab"), 2);
            text = world;
        }
        else
        {
            text = LaidOutText();
            ASSERT_NE(text, nullptr);
        }
        text->m_UnderlineGlyph = m_Underline;
        text->m_Color32 = kWhite;
        TMP_MeshInfo& b = Buffer(text, 0);
        const auto before = static_cast<std::int32_t>(scripting::ArrayLength(b.vertices));
        const bool volumetric =
            scripting::ArrayLength(b.triangles) * 8 == scripting::ArrayLength(b.vertices) * 36;
        EXPECT_EQ(volumetric, c.world) << c.what;

        // The first run fills the buffer's last vertices and grows it; the second follows it.
        std::int32_t index = before - 4;
        text->BuildLineDecoration(Vector3{0, 0, 0}, Vector3{100, 0, 0}, index, 1, 1, 1, 1,
                                  Color32{9, 0, 0, 255});
        EXPECT_EQ(index, before + 8) << c.what;
        text->BuildLineDecoration(Vector3{0, 10, 0}, Vector3{50, 10, 0}, index, 1, 1, 1, 1,
                                  Color32{7, 0, 0, 255});
        EXPECT_EQ(index, before + 20) << c.what;
        text->BuildHighlightQuad(Vector3{0, 0, 0}, Vector3{5, 5, 0}, index, Color32{5, 0, 0, 255});
        EXPECT_EQ(index, before + 24) << c.what;

        const auto after = static_cast<std::int32_t>(scripting::ArrayLength(b.vertices));
        EXPECT_GE(after, before + 24) << c.what;
        EXPECT_EQ(scripting::ArrayLength(b.triangles) * 8 == scripting::ArrayLength(b.vertices) * 36, c.world)
            << c.what << ": the layout is kept";
        // The red values mark the owner on both sides of a seam: before + 7 is the last vertex of
        // the first run, before + 8 the first of the second, and before + 20 the first of the
        // highlight.
        EXPECT_EQ(At<Color32>(b.vertexColors, before + 7).r, 9) << c.what;
        EXPECT_EQ(At<Color32>(b.vertexColors, before + 8).r, 7) << c.what;
        EXPECT_EQ(At<Color32>(b.vertexColors, before + 20).r, 5) << c.what;
        // This is vertex 10 of the first run, counted from before - 4, and so its far end at x
        // 100. It must survive whatever growth the later calls cause.
        EXPECT_FLOAT_EQ(At<Vector3>(b.vertices, before + 6).x, 100.0f) << c.what << ": the first run is kept";
    }
}

TEST_F(TextQuadsTest, AHighlightSpansStartToEndAtZZeroOnItsOtherCorners)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    text->m_Color32.a = 100;
    std::int32_t index = 4;
    text->BuildHighlightQuad(Vector3{1, 2, 5}, Vector3{30, 40, 7}, index, Color32{50, 60, 70, 200});
    EXPECT_EQ(index, 8);
    TMP_MeshInfo& b = Buffer(text, 0);
    // The start is the bottom left corner and the end the top right, and they keep their own z of
    // 5 and 7. The other two take x from one and y from the other, with z 0.
    const Vector3 expected[4] = {{1, 2, 5}, {1, 40, 0}, {30, 40, 7}, {30, 2, 0}};
    // The centre of the underline glyph, half of 12 and half of 6 added to its origin. The four
    // corners share this one point, so the box is filled evenly and shows no glyph outline.
    const double u = (100.0 + 6.0) / kAtlasWidth;
    const double v = 1.0 - (40.0 + 3.0) / kAtlasHeight;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(SameVector(At<Vector3>(b.vertices, 4 + k), expected[k])) << k;
        EXPECT_NEAR(At<Vector2>(b.texCoords0, 4 + k).x, u, 1e-6) << k;
        EXPECT_NEAR(At<Vector2>(b.texCoords0, 4 + k).y, v, 1e-6) << k;
        EXPECT_EQ(At<Vector2>(b.texCoords1, 4 + k).x, 0.0f) << k;
        EXPECT_EQ(At<Vector2>(b.texCoords1, 4 + k).y, 1.0f) << k;
        const Color32 color = At<Color32>(b.vertexColors, 4 + k);
        EXPECT_TRUE(color.r == 50 && color.g == 60 && color.b == 70 && color.a == 100) << k;
    }
}

TEST_F(TextQuadsTest, WithoutAnUnderlineGlyphNothingIsAppendedAndEachRunWarnsUnlessSilenced)
{
    for (bool silenced : {false, true})
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        text->m_UnderlineGlyph = nullptr;
        m_Settings->m_SilenceMissingCharacterWarnings = silenced;
        TMP_MeshInfo& b = Buffer(text, 0);
        // A marker in the first vertex. The calls start at index 0, so one that wrote a quad
        // despite the missing glyph would overwrite it.
        scripting::ArrayData<Vector3>(b.vertices)[0] = Vector3{-1, -2, -3};
        LogCapture logs;
        std::int32_t index = 0;
        text->BuildLineDecoration(Vector3{0, 0, 0}, Vector3{100, 0, 0}, index, 1, 1, 1, 1, kWhite);
        text->BuildLineDecoration(Vector3{0, 0, 0}, Vector3{100, 0, 0}, index, 1, 1, 1, 1, kWhite);
        text->BuildHighlightQuad(Vector3{0, 0, 0}, Vector3{100, 10, 0}, index, kWhite);
        EXPECT_EQ(index, 0) << silenced;
        // Two lines and one highlight give three warnings, so the message is not limited to once
        // per text. With the setting on, the calls are still refused but stay quiet.
        EXPECT_EQ(logs.Count("has no underline character"), silenced ? 0u : 3u);
        EXPECT_TRUE(SameVector(At<Vector3>(b.vertices, 0), Vector3{-1, -2, -3})) << silenced;
    }
}

TEST_F(TextQuadsTest, ADecorationWithoutTheMainFontsFaceIsRefused)
{
    TMP_UIText* text = LaidOutText();
    ASSERT_NE(text, nullptr);
    // This is the text's main font. The current font and the underline glyph stay set by
    // LaidOutText, so the refusal comes from the missing main font and not from a missing
    // underline.
    text->m_FontAsset = nullptr;
    LogCapture logs;
    std::int32_t index = 0;
    text->BuildLineDecoration(Vector3{0, 0, 0}, Vector3{100, 0, 0}, index, 1, 1, 1, 1, kWhite);
    text->BuildHighlightQuad(Vector3{0, 0, 0}, Vector3{100, 10, 0}, index, kWhite);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(logs.Count("has no font face or mesh buffer"), 2u);
}

TEST_F(TextQuadsTest, ADecorationPastTheBuffersLimitOrAtANegativeIndexIsRefused)
{
    struct Case
    {
        const char* what;
        std::int32_t index;
        bool line;
    };
    // The largest flat buffer, at 4 vertices per character. A line started 8 before it would end 4
    // past it, and a highlight started at the limit itself has no room for its four.
    const std::int32_t limit = 4 * TextMesh::kMaxFlatCharacters;
    const Case cases[] = {
        {"a negative index", -4, true},
        {"a line past the largest buffer", limit - 8, true},
        {"a highlight past the largest buffer", limit, false},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = LaidOutText();
        ASSERT_NE(text, nullptr);
        LogCapture logs;
        std::int32_t index = c.index;
        if (c.line)
            text->BuildLineDecoration(Vector3{0, 0, 0}, Vector3{100, 0, 0}, index, 1, 1, 1, 1, kWhite);
        else
            text->BuildHighlightQuad(Vector3{0, 0, 0}, Vector3{100, 10, 0}, index, kWhite);
        // The index is passed by reference and the next decoration goes on from it, so a refused
        // one must hand it back unchanged.
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(logs.Count("it is not drawn"), 1u) << c.what;
        // The refusal has to come before any growth: the buffer must not be enlarged past the
        // limit for a decoration that is then not drawn.
        EXPECT_LE(scripting::ArrayLength(Buffer(text, 0).vertices), static_cast<std::size_t>(limit))
            << c.what;
    }
}
} // namespace
} // namespace uitests
