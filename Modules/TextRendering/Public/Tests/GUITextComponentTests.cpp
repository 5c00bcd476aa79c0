// The GUIText component itself: its reset values, the empty text, the block rectangle of centred
// lines, the font and material it falls back to, and its stored form (anchor before alignment, the
// type tree, the checked read, stored values its setters would refuse).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// The tests put GUIText components on fresh game objects and compare their measurements, cached
// meshes and stored bytes with values worked out by hand. The fixture installs a screen of fixed
// 800 by 600 size and a box font of constant metrics, so expected pixel positions are plain
// arithmetic. A test usually makes a text with NewText, moves it with Place, then asks for its
// rectangle, its font and material, or its serialized form. Measuring a text also fills the shared
// text mesh cache, which some tests count and TearDown empties, so entries don't carry over
// between tests.
class ScreenOf800By600 final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

class GUITextComponentTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Registers the address of a fixture member, so TearDown has to take it back before the
        // fixture is destroyed.
        SetScreenManager(&screen);
        font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
        ASSERT_NE(font, nullptr);
        // With the box font a line's width is its character count times kBoxAdvance, which the
        // rectangle checks depend on.
        MakeIntoBoxFont(*font);
        material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
        ASSERT_NE(material, nullptr);
        // This becomes the font's default material, the one a text without its own material is
        // expected to use.
        font->SetMaterial(material);
    }
    void TearDown() override
    {
        // Cached entries point at meshes, so they are dropped while the engine environment is
        // still up. It also lets the next test count entries from zero.
        ClearTextMeshCache();
        SetScreenManager(nullptr);
        EngineTest::TearDown();
    }
    // Builds a new game object for each call, so two texts in one test never share a transform.
    // Returns null when the component can't be added; the error text is not reported.
    GUIText* NewText(const char* text = "")
    {
        GameObject* gameObject = NewGameObject("text");
        core::string error(kMemString);
        auto* component =
            static_cast<GUIText*>(AddComponent(*gameObject, GUIText::GetClassRuntimeType(), nullptr, &error));
        if (component != nullptr)
            component->SetText(core::string(text));
        return component;
    }
    // The position is a fraction of the screen, not pixels: (0.5, 0.5) on the 800 by 600 screen is
    // the point (400, 300).
    static void Place(GUIText& text, float x, float y)
    {
        auto* transform = static_cast<Transform*>(
            GameObjectQueryComponent(text.GetGameObject(), Transform::GetClassRuntimeType()));
        transform->SetPosition(Vector3f(x, y, 0.0f));
    }

    ScreenOf800By600 screen;
    Font* font = nullptr;
    Material* material = nullptr;
};

TEST_F(GUITextComponentTest, TheClassIs132InThePrivateTextNamespaceUnderGUIElement)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByID(kGUITextClassID);
    ASSERT_EQ(type, GUIText::GetClassRuntimeType());
    EXPECT_STREQ(type->className, "GUIText");
    EXPECT_STREQ(type->classNamespace, "TextRenderingPrivate");
    // Fatal, because the next checks read through the base pointer.
    ASSERT_NE(type->base, nullptr);
    EXPECT_STREQ(type->base->className, "GUIElement");
    EXPECT_STREQ(type->base->classNamespace, "");
}

TEST_F(GUITextComponentTest, ANewComponentHasTheResetValues)
{
    GUIText* text = NewText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(text->GetPixelOffset().x, 0.0f);
    EXPECT_EQ(text->GetFontSize(), 0);
    EXPECT_EQ(text->GetFontStyle(), 0);
    EXPECT_TRUE(text->GetColor32() == ColorRGBA32(255, 255, 255, 255));
    // Instance ID 0 means no object is assigned. These are the stored references, before any
    // fallback font or material is looked up.
    EXPECT_EQ(text->GetFontPPtr().GetInstanceID(), 0);
    EXPECT_EQ(text->GetMaterialPPtr().GetInstanceID(), 0);

    // Reset sets its own fields and leaves the others.
    text->SetText(core::string("kept"));
    // Values that differ from the defaults, so the checks after Reset can tell a restored field
    // from an untouched one.
    text->SetAnchor(8);
    text->SetAlignment(2);
    text->SetTabSize(9.0f);
    text->SetPixelCorrect(false);
    text->SetRichText(false);
    text->SetFontSize(14);
    text->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Anchor, alignment, tab size and pixel correctness go back to their defaults, while the text,
    // rich text flag, font size and colour keep what was set above.
    text->Reset();
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_STREQ(text->GetText().c_str(), "kept");
    EXPECT_FALSE(text->GetRichText());
    EXPECT_EQ(text->GetFontSize(), 14);
    EXPECT_TRUE(text->GetColor32() == ColorRGBA32(255, 0, 0, 255));
}

TEST_F(GUITextComponentTest, ColoursAreStoredAsClampedRoundedBytes)
{
    GUIText* text = NewText();
    // One channel per case: 0.3 * 255 = 76.5 rounds up to 77, -2 clamps to 0, 7 clamps to 255, and
    // NaN becomes 0.
    text->SetColor(ColorRGBAf(0.3f, -2.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(text->GetColor32() == ColorRGBA32(77, 0, 255, 0));
}

TEST_F(GUITextComponentTest, AnEmptyTextDrawsNothingAndCoversNothing)
{
    GUIText* text = NewText("");
    // A font is set so that the empty rectangle comes from the empty text and not from a missing
    // font.
    text->SetFont(font);
    const Rectf r = text->GetScreenRect(Rectf(0, 0, 800, 600));
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.width, 0.0f);
    EXPECT_EQ(r.height, 0.0f);
    text->RenderGUIElement(Rectf(0, 0, 800, 600), GUIRenderArguments());
    EXPECT_EQ(GetTextMeshCacheCount(), 0u) << "nothing was laid out";
}

TEST_F(GUITextComponentTest, CentredLinesShareTheBlockOfLeftAlignedOnes)
{
    GUIText* text = NewText("abcd\nab");
    text->SetFont(font);
    Place(*text, 0.5f, 0.5f);
    const Rectf left = text->GetScreenRect(Rectf(0, 0, 800, 600));
    // Only the alignment changes between the two measurements, yet each one leaves its own cache
    // entry, which is why two are expected below.
    text->SetAlignment(1);
    const Rectf centred = text->GetScreenRect(Rectf(0, 0, 800, 600));

    // The longer line, "abcd", sets the block width: four advances.
    const float w = 4.0f * kBoxAdvance;
    EXPECT_FLOAT_EQ(centred.x, 400.0f) << "the block's left edge at the anchored point";
    EXPECT_FLOAT_EQ(centred.width, w);
    // Screen y grows upwards, so y + height is the top edge: 0.5 * 600 = 300.
    EXPECT_FLOAT_EQ(centred.y + centred.height, 300.0f) << "the block hangs below the point";
    EXPECT_GT(centred.height, kBoxLineSpacing);
    EXPECT_FLOAT_EQ(left.x, centred.x);
    EXPECT_FLOAT_EQ(left.y, centred.y);
    EXPECT_FLOAT_EQ(left.width, centred.width);
    EXPECT_FLOAT_EQ(left.height, centred.height);

    // The cached centred lines are centred on x = 0, so each line's middle is the block's middle once
    // drawn w / 2 to the right.
    ASSERT_EQ(GetTextMeshCacheCount(), 2u);
    // The second entry should be the centred layout; the alignment check confirms it before its
    // vertices are used.
    const CachedTextMesh* entry = GetTextMeshCacheEntry(1);
    EXPECT_EQ(entry->alignment, 1);
    Mesh* mesh = entry->mesh;
    ASSERT_NE(mesh, nullptr);
    dynamic_array<Vector3f> positions(kMemDynamicArray);
    // Sized beforehand because the extraction writes through a raw pointer.
    positions.resize(mesh->GetVertexCount());
    ASSERT_TRUE(MeshExtractVertices(*mesh, positions.data()));
    // Characters 0 ("a" of the long line) and 5 ("a" of the short one).
    EXPECT_FLOAT_EQ(positions[0].x + w * 0.5f, 0.0f);
    // Each character takes four vertices, the line break included, so character 5 starts at vertex
    // 20. The short line is two advances wide and starts one advance left of the centre; shifted
    // by w / 2 = 2 advances, its left edge lies at one advance.
    EXPECT_FLOAT_EQ(positions[20].x + w * 0.5f, w * 0.5f - kBoxAdvance);
}

TEST_F(GUITextComponentTest, TheAnchorPlacesTheBlockAroundThePoint)
{
    GUIText* text = NewText("ab");
    text->SetFont(font);
    text->SetPixelOffset(Vector2f(10.0f, -20.0f));
    Place(*text, 0.25f, 0.5f);
    // The rectangle passed in is empty, yet the point is still taken from the screen: x = 0.25 *
    // 800 + 10 = 210 and y = 0.5 * 600 - 20 = 280. Anchor 0 puts the block's left and top edges
    // there.
    const Rectf upperLeft = text->GetScreenRect(Rectf());
    // Anchor 8 is the opposite corner: the right and bottom edges meet the same point.
    text->SetAnchor(8);
    const Rectf lowerRight = text->GetScreenRect(Rectf());
    EXPECT_FLOAT_EQ(upperLeft.x, 210.0f);
    EXPECT_FLOAT_EQ(upperLeft.y + upperLeft.height, 280.0f);
    EXPECT_FLOAT_EQ(lowerRight.x + lowerRight.width, 210.0f);
    EXPECT_FLOAT_EQ(lowerRight.y, 280.0f);
}

TEST_F(GUITextComponentTest, TheFontAndMaterialFallBackInOrder)
{
    GUIText* text = NewText("x");
    Font* f = nullptr;
    Material* m = nullptr;

    text->SetFont(font);
    text->GetFontAndMaterial(f, m);
    EXPECT_EQ(f, font);
    EXPECT_EQ(m, material) << "the font's default material";

    auto* own = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
    // A material set on the text wins over the font's default.
    text->SetMaterial(own);
    text->GetFontAndMaterial(f, m);
    EXPECT_EQ(m, own);

    // Without a font and without the built-in one nothing can be drawn.
    LogCapture logs;
    // The text's own material is still set here, but without a font both results come back null. f
    // and m hold pointers from the earlier call, so the nulls show that the call overwrites them.
    text->SetFont(nullptr);
    text->GetFontAndMaterial(f, m);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(m, nullptr);
    // Counted before the rectangle is measured, so the single message belongs to the calls above.
    EXPECT_EQ(logs.Count("Couldn't load default font!"), 1u);
    const Rectf r = text->GetScreenRect(Rectf());
    EXPECT_EQ(r.width, 0.0f);
    EXPECT_EQ(r.height, 0.0f);
}

// The stored bytes of a text of "" with anchor 7 and alignment 2: the anchor's two bytes come first.
TEST_F(GUITextComponentTest, AStoredTextReadsBackWithTheAnchorBeforeTheAlignment)
{
    GUIText* text = NewText("Hello");
    text->SetAnchor(7);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(3.5f, -4.0f));
    text->SetLineSpacing(1.5f);
    text->SetTabSize(6.0f);
    text->SetFont(font);
    text->SetMaterial(material);
    text->SetFontSize(13);
    text->SetFontStyle(3);
    text->SetColor(ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f));
    text->SetPixelCorrect(false);
    text->SetRichText(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*text, bytes, 0));

    // Two 16-bit values in little-endian order: anchor 7 is 7, 0 and alignment 2 is 2, 0.
    const uint8_t order[] = {7, 0, 2, 0};
    // A round trip alone would also pass if writing and reading both swapped the two fields, so
    // the swapped pattern must be absent.
    const uint8_t swapped[] = {2, 0, 7, 0};
    auto contains = [&](const uint8_t* pattern)
    { return std::search(bytes.begin(), bytes.end(), pattern, pattern + 4) != bytes.end(); };
    EXPECT_TRUE(contains(order));
    EXPECT_FALSE(contains(swapped));

    // The copy starts with another text and default fields, so the matches below have to come from
    // the stored bytes.
    GUIText* copy = NewText("other");
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetText().c_str(), "Hello");
    EXPECT_EQ(copy->GetAnchor(), 7);
    EXPECT_EQ(copy->GetAlignment(), 2);
    EXPECT_EQ(copy->GetPixelOffset().x, 3.5f);
    EXPECT_EQ(copy->GetPixelOffset().y, -4.0f);
    EXPECT_EQ(copy->GetLineSpacing(), 1.5f);
    EXPECT_EQ(copy->GetTabSize(), 6.0f);
    EXPECT_EQ(copy->GetFontPPtr().GetInstanceID(), font->GetInstanceID());
    EXPECT_EQ(copy->GetMaterialPPtr().GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(copy->GetFontSize(), 13);
    EXPECT_EQ(copy->GetFontStyle(), 3);
    // The green channel is 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_TRUE(copy->GetColor32() == ColorRGBA32(0, 128, 255, 255));
    EXPECT_FALSE(copy->GetPixelCorrect());
    EXPECT_FALSE(copy->GetRichText());
}

TEST_F(GUITextComponentTest, TheTypeTreeListsTheFieldsInStoredOrderWithTheirFlags)
{
    GUIText* text = NewText();
    TypeTree tree;
    BuildObjectTypeTree(*text, tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "GUIText");
    EXPECT_EQ(root.GetNode().m_Version, 3);
    const char* const names[] = {
        "m_Text",     "m_Anchor",   "m_Alignment", "m_PixelOffset", "m_LineSpacing",  "m_TabSize", "m_Font",
        "m_Material", "m_FontSize", "m_FontStyle", "m_Color",       "m_PixelCorrect", "m_RichText"};
    const char* const types[] = {"string",     "SInt16",         "SInt16", "Vector2f", "float",     "float",
                                 "PPtr<Font>", "PPtr<Material>", "int",    "int",      "ColorRGBA", "bool",
                                 "bool"};
    // Starts at the first field of the text itself, past anything stored ahead of it, and then
    // walks the siblings in order.
    TypeTreeIterator field = root.FindChild("m_Text");
    ASSERT_FALSE(field.IsNull());
    for (size_t i = 0; i < std::size(names); ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull()) << names[i];
        EXPECT_STREQ(field.Name(), names[i]);
        EXPECT_STREQ(field.Type(), types[i]) << names[i];
        // The two alignment bits are masked out, so only the remaining flags are compared.
        const uint32_t flags = field.GetNode().m_MetaFlag & ~uint32_t(kMetaAlignAfter | kMetaChildAligns);
        // Index 3 is m_PixelOffset and index 9 is m_FontStyle; the other compared fields must
        // carry no flags.
        const uint32_t expected = i == 3 ? 0x200000u : i == 9 ? 0x800000u : 0u;
        // The font and material references are checked by name and type only.
        if (i != 6 && i != 7)
        {
            EXPECT_EQ(flags, expected) << names[i];
        }
    }
    EXPECT_TRUE(field.IsNull()) << "nothing after m_RichText";
}

// Stored values the setters would refuse, read through the streamed and the checked read.
TEST_F(GUITextComponentTest, StoredValuesOutsideTheirRangesAreReadAsTheDefaults)
{
    GUIText* text = NewText();
    // Unusual values, so that each one's byte pattern can be found in the stored data and
    // replaced.
    text->SetAnchor(7);
    text->SetAlignment(2);
    text->SetLineSpacing(123.25f);
    text->SetTabSize(77.5f);
    text->SetFontSize(321);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*text, bytes, 0));
    // Overwrites the first match in place with the same number of bytes, so the layout and total
    // length stay as the type tree describes them.
    auto patch = [&](const void* from, const void* to, size_t size)
    {
        auto at = std::search(bytes.begin(), bytes.end(), static_cast<const uint8_t*>(from),
                              static_cast<const uint8_t*>(from) + size);
        ASSERT_NE(at, bytes.end());
        std::memcpy(&*at, to, size);
    };
    const int16_t anchorAlignment[2] = {7, 2};
    const int16_t badAnchorAlignment[2] = {12, -1};
    // The two neighbouring shorts are replaced as one four-byte pattern, since a lone 7 or 2 could
    // match elsewhere. One new value is too large and the other negative.
    patch(anchorAlignment, badAnchorAlignment, 4);
    const float spacing = 123.25f, nan = std::numeric_limits<float>::quiet_NaN();
    patch(&spacing, &nan, 4);
    const float tab = 77.5f, infinite = std::numeric_limits<float>::infinity();
    patch(&tab, &infinite, 4);
    const int32_t size = 321, negative = -5;
    patch(&size, &negative, 4);

    TypeTree tree;
    // Describes the layout of the stored bytes for the checked read.
    BuildObjectTypeTree(*text, tree, 0);
    for (bool checked : {false, true})
    {
        // A fresh component per pass, so the result of one read can't show up in the other.
        GUIText* copy = NewText();
        if (checked)
        {
            MemoryCacheReader backend(bytes);
            TypeTreeReader reader;
            reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
            TypeTreeReaderTransferObject(reader, *copy);
        }
        else
            ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        // The streamed value names the pass that failed: false for the streamed read, true for the
        // checked one.
        EXPECT_EQ(copy->GetAnchor(), 0) << checked;
        EXPECT_EQ(copy->GetAlignment(), 0) << checked;
        EXPECT_EQ(copy->GetLineSpacing(), 1.0f) << checked;
        EXPECT_EQ(copy->GetTabSize(), 4.0f) << checked;
        EXPECT_EQ(copy->GetFontSize(), 0) << checked;
    }
}
} // namespace
} // namespace enginetests
