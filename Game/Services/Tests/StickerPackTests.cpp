// Sticker pack data and the icon set: the pack's fallbacks for an empty title and suffix (with their
// warnings), a sticker copied from another, the catalogue's entries over given textures, nothing at
// all without given textures or a source, the capture's warning without a source, the scaled
// rectangles of the three scale modes, the icon fields' inspector headers and the fields' tooltips.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Services/StickerPack.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace servicestests
{
namespace
{
namespace RA = RazezAraruz;

// Adds makers for textures and icon renderers to the services fixture. Textures and assets made in
// these tests are engine objects that the tests destroy themselves at their end.
class StickerPackTest : public ServicesTest
{
protected:
    // A readable 4 x 4 texture named name; the test destroys it.
    static RA::Texture2D* NewTexture(const char* name)
    {
        // ObjectNew only allocates the object, so the constructor has to be called explicitly
        // before the texture is used.
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(4, 4, 4, false);
        texture->set_name(Str(name));
        return texture;
    }
    static Game::IconSetRenderer* NewRenderer()
    {
        auto* renderer =
            static_cast<Game::IconSetRenderer*>(scripting::ObjectNew(Game::IconSetRenderer::ManagedClass()));
        // Needed for the same reason as with the texture: without this call the renderer's fields
        // would not have the values its constructor gives them.
        renderer->Construct();
        return renderer;
    }
};

TEST_F(StickerPackTest, AnEmptyTitleOrSuffixFallsBackWithAWarning)
{
    auto* pack = RA::ScriptableObject::CreateInstance<Game::StickerPack>();
    // The asset's own name is what the title falls back to, so it is set to something
    // recognisable.
    pack->set_name(Str("Pack Asset"));
    EXPECT_EQ(pack->get_Size(), std::int32_t(Game::StickerSize::Medium));
    {
        // The inner scope ends this capture before the filled-in values are read, so the warnings
        // counted here stay apart from the silent reads below.
        LogCapture capture;
        EXPECT_EQ(Utf8(pack->get_Title()), "Pack Asset");
        EXPECT_EQ(Utf8(pack->get_BundleIdSuffix()), Game::kStickerDefaultBundleIdSuffix);
        // Each getter is called once and warns once, so a count of 2 would mean that a single read
        // logs twice.
        EXPECT_EQ(capture.Count("the title is empty"), 1u);
        EXPECT_EQ(capture.Count("bundle identifier suffix is empty"), 1u);
    }
    pack->set_Title(Str("Blocks"));
    pack->set_BundleIdSuffix(Str("faces"));
    LogCapture capture;
    EXPECT_EQ(Utf8(pack->get_Title()), "Blocks");
    EXPECT_EQ(Utf8(pack->get_BundleIdSuffix()), "faces");
    // The count covers any message that mentions the pack, so a read of filled-in values must log
    // nothing about it.
    EXPECT_EQ(capture.Count("StickerPack"), 0u);
    RA::Object::DestroyImmediate(pack);
}

TEST_F(StickerPackTest, AStickerCopiesAnotherWithItsOwnSequenceNumber)
{
    auto* from = RA::ScriptableObject::CreateInstance<Game::Sticker>();
    auto* to = RA::ScriptableObject::CreateInstance<Game::Sticker>();
    // Checks the default rate before the copy. The source is given 24, so a rate of 15 afterwards
    // would mean it was not copied.
    EXPECT_EQ(to->m_FramesPerSecond, 15);
    from->m_Name = Str("Wave");
    from->m_FramesPerSecond = 24;
    from->m_Repetitions = 3;
    from->m_Sequence = 9;
    // The sticker serves as its own frames object. The copy only has to carry the reference over,
    // so no further asset is needed.
    from->m_Frames = from;
    // The second argument becomes the copy's sequence number and wins over the source's: 4 is
    // expected, not 9.
    to->CopyFrom(from, 4);
    EXPECT_EQ(Utf8(to->m_Name), "Wave");
    // The copied name also becomes the asset's own name, which is separate from the m_Name field.
    EXPECT_EQ(Utf8(to->get_name()), "Wave");
    EXPECT_EQ(to->m_FramesPerSecond, 24);
    EXPECT_EQ(to->m_Repetitions, 3);
    EXPECT_EQ(to->m_Sequence, 4);
    // The reference itself is copied, so both stickers share one frames object and no clone is
    // made.
    EXPECT_EQ(to->m_Frames, from);
    EXPECT_EQ(to->m_Metadata, nullptr);
    RA::Object::DestroyImmediate(from);
    RA::Object::DestroyImmediate(to);
}

TEST_F(StickerPackTest, GivenTexturesMakeTheCataloguesEntries)
{
    Game::IconSetRenderer* renderer = NewRenderer();
    renderer->m_UseGivenTextures = true;
    RA::Texture2D* marketing = NewTexture("Marketing");
    RA::Texture2D* small = NewTexture("Small");
    // Icons are numbered from 1 but the arrays count from 0, so icon 1 fills entry 0 and icon 6
    // fills entry 5.
    renderer->SetGivenIcon(1, marketing);
    renderer->SetGivenIcon(6, small);
    EXPECT_EQ(renderer->get_Texture<1>(), marketing);
    EXPECT_EQ(renderer->get_Texture<6>(), small);
    EXPECT_EQ(renderer->get_Texture<2>(), nullptr);

    scripting::Array* entries = renderer->get_Entries();
    // The array has a place for every icon, given or not, so an index always means the same icon.
    // Icons without a texture leave null in their place.
    ASSERT_EQ(scripting::ArrayLength(entries), size_t(Game::kIconCount));
    for (std::int32_t i = 0; i < Game::kIconCount; ++i)
        if (i != 0 && i != 5)
        {
            EXPECT_EQ(scripting::ArrayGetReference(entries, size_t(i)), nullptr) << i;
        }
    // Sizes here are in points, before scaling: entry 5 is 27 x 20 at "2x", which makes the 54 x
    // 40 pixels expected further down. The file name is the texture's name with ".png" added.
    const struct
    {
        int index;
        float width, height;
        const char* file;
        const char* idiom;
        const char* scale;
    } cases[] = {{0, 1024, 768, "Marketing.png", Game::kIconMarketingIdiom, "1x"},
                 {5, 27, 20, "Small.png", "universal", "2x"}};
    for (const auto& c : cases)
    {
        auto* entry =
            static_cast<Game::IconSetEntry*>(scripting::ArrayGetReference(entries, size_t(c.index)));
        ASSERT_NE(entry, nullptr) << c.index;
        EXPECT_EQ(entry->m_Size.x, c.width) << c.index;
        EXPECT_EQ(entry->m_Size.y, c.height) << c.index;
        EXPECT_EQ(Utf8(entry->m_FileName), c.file);
        EXPECT_EQ(Utf8(entry->get_IdiomText()), c.idiom);
        EXPECT_EQ(Utf8(entry->get_ScaleText()), c.scale);
        EXPECT_EQ(Utf8(entry->m_Platform), Game::kIconPlatform);
    }

    // Pixel sizes: the point size times the scale, in catalogue order.
    scripting::Array* sizes = renderer->get_Sizes();
    // Pixel sizes come from the catalogue and not from the textures, so all of them are present
    // although only two icons were given, and the 4 x 4 size of those textures plays no part.
    ASSERT_EQ(scripting::ArrayLength(sizes), size_t(Game::kIconCount));
    const RA::Vector2* pixels = scripting::ArrayData<RA::Vector2>(sizes);
    const float expected[Game::kIconCount][2] = {{1024, 768}, {148, 110}, {134, 100}, {120, 90},
                                                 {180, 135},  {54, 40},   {81, 60},   {64, 48},
                                                 {96, 72},    {58, 58},   {87, 87},   {58, 58}};
    for (std::int32_t i = 0; i < Game::kIconCount; ++i)
    {
        // The floats are compared exactly, which works because the expected sizes are whole
        // numbers that a float holds without rounding.
        EXPECT_EQ(pixels[i].x, expected[i][0]) << i;
        EXPECT_EQ(pixels[i].y, expected[i][1]) << i;
    }
    RA::Object::DestroyImmediate(marketing);
    RA::Object::DestroyImmediate(small);
}

TEST_F(StickerPackTest, WithoutGivenTexturesOrASourceThereIsNothing)
{
    // The switch for given textures is left as the constructor set it. The icon given below is
    // therefore ignored, and with no source to render from, every texture and entry comes out
    // null.
    Game::IconSetRenderer* renderer = NewRenderer();
    RA::Texture2D* given = NewTexture("Given but unused");
    renderer->SetGivenIcon(1, given);
    scripting::Array* textures = renderer->get_Textures();
    scripting::Array* entries = renderer->get_Entries();
    for (std::int32_t i = 0; i < Game::kIconCount; ++i)
    {
        EXPECT_EQ(scripting::ArrayGetReference(textures, size_t(i)), nullptr) << i;
        EXPECT_EQ(scripting::ArrayGetReference(entries, size_t(i)), nullptr) << i;
    }
    EXPECT_EQ(renderer->Render(10, 10), nullptr);
    // Valid icon numbers run from 1 to 12, so 0 and 13 are the nearest ones outside. Both must
    // give null and not read past the icons.
    EXPECT_EQ(renderer->GetTexture(0), nullptr);
    EXPECT_EQ(renderer->GetTexture(13), nullptr);
    RA::Object::DestroyImmediate(given);
}

TEST_F(StickerPackTest, CapturingNoSourceWarnsAndGivesTheEmptyTexture)
{
    LogCapture capture;
    // The result is a real texture of the requested 6 x 5 size even without a source. Callers get
    // an object to use and to destroy, and the warning is the only sign that nothing was captured.
    RA::Texture2D* texture = Game::RenderCapture::Capture(nullptr, 6, 5, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), 6);
    EXPECT_EQ(texture->get_height(), 5);
    EXPECT_EQ(capture.Count("no source texture"), 1u);
    RA::Object::DestroyImmediate(texture);
}

TEST_F(StickerPackTest, EachIconFieldCarriesItsSizeAsItsHeader)
{
    // The runtime's attribute lookups keep what they make on first use for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* field;
        const char* header;
    };
    // The headers give pixels, not points, and match the size table of the catalogue test: icon 6
    // is "54 x 40 px", from 27 x 20 points at scale 2. A change to a catalogue size has to be made
    // in the header text too.
    const Case cases[] = {
        {"m_Icon1", "1024 x 768 px"}, {"m_Icon2", "148 x 110 px"}, {"m_Icon3", "134 x 100 px"},
        {"m_Icon4", "120 x 90 px"},   {"m_Icon5", "180 x 135 px"}, {"m_Icon6", "54 x 40 px"},
        {"m_Icon7", "81 x 60 px"},    {"m_Icon8", "64 x 48 px"},   {"m_Icon9", "96 x 72 px"},
        {"m_Icon10", "58 x 58 px"},   {"m_Icon11", "87 x 87 px"},  {"m_Icon12", "58 x 58 px"},
    };
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(Game::IconSetRenderer::ManagedClass(), c.field);
        ASSERT_NE(field, nullptr) << c.field;
        scripting::Array* headers =
            scripting::FieldGetCustomAttributes(field, RA::FieldHeaderAttribute::ManagedClass());
        ASSERT_NE(headers, nullptr) << c.field;
        // Exactly one header is required before element 0 is read, so a field with a second header
        // fails here.
        ASSERT_EQ(scripting::ArrayLength(headers), 1u) << c.field;
        auto* header = static_cast<RA::FieldHeaderAttribute*>(scripting::ArrayGetReference(headers, 0));
        EXPECT_EQ(Utf8(header->header), c.header) << c.field;
    }
    // The capture settings and the switch between given and rendered icons have none.
    for (const char* other : {"m_Capture", "m_UseGivenTextures"})
    {
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(Game::IconSetRenderer::ManagedClass(), other);
        ASSERT_NE(field, nullptr) << other;
        scripting::Array* headers =
            scripting::FieldGetCustomAttributes(field, RA::FieldHeaderAttribute::ManagedClass());
        // A field without the attribute may give null or an empty array, and both count as having
        // none.
        EXPECT_TRUE(headers == nullptr || scripting::ArrayLength(headers) == 0u) << other;
    }
}

TEST_F(StickerPackTest, ThePackAndStickerFieldsCarryTheirTooltips)
{
    // The runtime's attribute lookups keep what they make on first use for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // A null tooltip marks a field that must not carry one.
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* field;
        const char* tooltip;
    };
    scripting::ClassRecord* pack = Game::StickerPack::ManagedClass();
    scripting::ClassRecord* sticker = Game::Sticker::ManagedClass();
    // The texts are compared whole, so spaces before line breaks count as well. The adjacent
    // literals of the size text are joined into one string by the compiler.
    const Case cases[] = {
        {pack, "m_Title", "The Display Name of the Sticker Pack"},
        {pack, "m_BundleIdSuffix",
         "Bundle identifier postfix. This will come after the parents app bundle identifier."},
        {pack, "m_Size",
         "Small: (300px * 300px), 4 sticker a row \nMedium: (408px * 408px), 3 sticker a row \nLarge: (618px "
         "* "
         "618px), 2 sticker a row \n"},
        {pack, "m_ProfileId", "The UUID of the provisioning profile"},
        {pack, "m_ProfileName", "The name of the provisioning profile"},
        {sticker, "m_Name", "Name of the sticker"},
        {sticker, "m_FramesPerSecond", "Frames per second. Apple recommends 15+ FPS"},
        {sticker, "m_Repetitions", "Number of repetitions (0 being infinite cycles"},
        {sticker, "m_Sequence", nullptr},
    };
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        scripting::Array* tooltips =
            scripting::FieldGetCustomAttributes(field, RA::FieldTooltipAttribute::ManagedClass());
        // Handled before the assertions below, which demand exactly one tooltip and would fail for
        // a field that rightly has none.
        if (c.tooltip == nullptr)
        {
            EXPECT_TRUE(tooltips == nullptr || scripting::ArrayLength(tooltips) == 0u) << c.field;
            continue;
        }
        ASSERT_NE(tooltips, nullptr) << c.field;
        ASSERT_EQ(scripting::ArrayLength(tooltips), 1u) << c.field;
        auto* tooltip = static_cast<RA::FieldTooltipAttribute*>(scripting::ArrayGetReference(tooltips, 0));
        EXPECT_EQ(Utf8(tooltip->tooltip), c.tooltip) << c.field;
        // The field stays serialized: the tooltip comes on top of its serialize mark.
        EXPECT_TRUE(scripting::FieldGetCustomAttributes(field, nullptr) != nullptr &&
                    scripting::ArrayLength(scripting::FieldGetCustomAttributes(field, nullptr)) == 2u)
            << c.field;
    }
}

// Checks where an image lands on screen and which part of it is used. The screen rectangle is in
// the units of the given position, while the source rectangle is in fractions of the image from 0
// to 1.
TEST(StickerScaledRects, EachModePlacesTheImage)
{
    const RA::Rect position{10, 20, 100, 50}; // aspect 2
    // Cropping keeps the whole area and narrows the source: aspect 4 in an area of aspect 2 uses 2
    // / 4 = 0.5 of the width, starting at (1 - 0.5) / 2 = 0.25. Fitting keeps the whole source and
    // shrinks the screen part: aspect 4 gives a height of 100 / 4 = 25, placed at 20 + (50 - 25) /
    // 2 = 32.5. Aspect 1 gives a width of 50, placed at 10 + (100 - 50) / 2 = 35.
    const struct
    {
        const char* what;
        std::int32_t mode;
        float aspect;
        RA::Rect screen, source;
    } cases[] = {
        {"stretch", 0, 4, {10, 20, 100, 50}, {0, 0, 1, 1}},
        {"crop a wider image", 1, 4, {10, 20, 100, 50}, {0.25f, 0, 0.5f, 1}},
        {"crop a taller image", 1, 1, {10, 20, 100, 50}, {0, 0.25f, 1, 0.5f}},
        {"fit a wider image", 2, 4, {10, 32.5f, 100, 25}, {0, 0, 1, 1}},
        {"fit a taller image", 2, 1, {35, 20, 50, 50}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases)
    {
        RA::Rect screen{}, source{};
        ASSERT_TRUE(Game::CalculateScaledTextureRects(position, c.mode, c.aspect, screen, source)) << c.what;
        // Both rectangles are flattened in the same order, so one loop checks all eight numbers.
        // Component 0 to 3 in a failure message is the screen rectangle, 4 to 7 the source.
        const float got[8] = {screen.m_XMin, screen.m_YMin, screen.m_Width, screen.m_Height,
                              source.m_XMin, source.m_YMin, source.m_Width, source.m_Height};
        const float want[8] = {c.screen.m_XMin, c.screen.m_YMin, c.screen.m_Width, c.screen.m_Height,
                               c.source.m_XMin, c.source.m_YMin, c.source.m_Width, c.source.m_Height};
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-5f) << c.what << " component " << k;
    }
    RA::Rect screen{}, source{};
    // The modes are 0, 1 and 2, so 3 is the first unknown one. It is refused through the return
    // value, which callers have to check before using the rectangles.
    EXPECT_FALSE(Game::CalculateScaledTextureRects(position, 3, 1, screen, source));
}
} // namespace
} // namespace servicestests
