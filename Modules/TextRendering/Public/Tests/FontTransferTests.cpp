// The font's stored form in every transfer kind: the type tree's fields, round trips through the
// streamed and the checked read, a dynamic font storing no records, reference remapping, the
// conversions of data stored by older versions (line spacing, descent, grid fonts, records without
// an advance) and the awake that completes them, and the lookup and kerning rules that hold for any
// stored order.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/LogCapture.h"

namespace
{
// A character record as versions before 2 stored it: the advance under "width".
struct LegacyCharacterInfo
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    bool flipped = false;

    // Gives the record the type name of the current CharacterInfo, so in the tree the two differ
    // by version and fields, not by type.
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The record carries a version of its own, separate from the font's. Version 1 is what
        // makes the read take the advance from the quad.
        transfer.SetVersion(1);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // The fields take 4 + 16 + 16 + 4 + 1 = 41 bytes, and the alignment pads the record to 44.
        transfer.Align();
    }
};

// A font as older versions stored it; read as a Font by the checked read.
class LegacyFont : public NamedObject
{
    DECLARE_OBJECT_CLASS(LegacyFont, NamedObject)
    DECLARE_OBJECT_TRANSFER(LegacyFont)
public:
    LegacyFont(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Kept per object, not per class, so one legacy class can write data of different versions.
    int16_t version = 4;
    float lineSpacing = 12.0f;
    float fontSize = 16.0f;
    PPtr<Texture> texture;
    int32_t asciiStartOffset = 0;
    int32_t convertCase = 0;
    std::vector<LegacyCharacterInfo> records;
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, float>> kerning;
    float pixelScale = 0.1f;
    float ascent = 10.0f;
    float descent = 99.0f; // stored only from version 5 on
    bool grid = false;
    int32_t countX = 0;
    int32_t countY = 0;
    std::vector<std::pair<int32_t, float>> perCharacter;
};
// The class ID differs from the font's 128, so both classes can be registered in the same type
// registry.
IMPLEMENT_OBJECT_CLASS(LegacyFont, 90128, "", kObjectClassNone)

template <class TransferFunction>
void LegacyFont::Transfer(TransferFunction& transfer)
{
    // The base writes the name first, as in the current font, and the remaining fields follow it.
    Super::Transfer(transfer);
    // The version goes into the type tree from the object's own field, and the checked read picks
    // its conversions by it.
    transfer.SetVersion(version);
    transfer.Transfer(lineSpacing, "m_LineSpacing");
    // A local default reference, so the stored material is null.
    PPtr<Material> material;
    transfer.Transfer(material, "m_DefaultMaterial");
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(texture, "m_Texture");
    transfer.Align();
    transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(convertCase, "m_ConvertCase");
    transfer.Transfer(records, "m_CharacterRects");
    transfer.Align();
    // The vector of pairs is stored under the type string of a map, which is the type the current
    // font's tree gives m_KerningValues.
    transfer.TransferWithTypeString(kerning, "m_KerningValues", CommonString::kMap);
    transfer.Transfer(pixelScale, "m_PixelScale");
    transfer.Transfer(ascent, "m_Ascent");
    // Below version 5 the field is missing from both the tree and the bytes, so the reader has to
    // work the descent out from the ascent and the line spacing.
    if (version >= 5)
        transfer.Transfer(descent, "m_Descent");
    int32_t mode = 0;
    transfer.Transfer(mode, "m_FontRenderingMode");
    transfer.Transfer(grid, "m_GridFont");
    transfer.Align();
    // The grid counts and the advances by character exist in the data only when the flag before
    // them is set. The tree is built from the object itself, so it follows the same branch.
    if (grid)
    {
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(perCharacter, "m_PerCharacterKerning");
    }
}
IMPLEMENT_OBJECT_TRANSFER(LegacyFont)

// Collects every visited reference with its flags; with a table, replaces IDs by it.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    // Returns the ID unchanged when the table has no entry for it. The IDs and flags are recorded
    // in the order of the visits, so a test can check that order.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
    {
        visited.push_back(oldInstanceID);
        flags.push_back(metaFlags);
        // The first matching row is returned and its result is not looked up again. A table
        // holding a to b and b to a therefore swaps the two IDs.
        for (const auto& [from, to] : table)
            if (from == oldInstanceID)
                return to;
        return oldInstanceID;
    }
    std::vector<int32_t> visited;
    std::vector<uint32_t> flags;
    std::vector<std::pair<int32_t, int32_t>> table;
};

// Builds a record with fixed, uneven rectangles, so swapped or dropped members show in a
// comparison. A size of 0 stands for unset, and odd indices are flipped, so that flag varies
// between records.
CharacterInfo Record(uint32_t index, float advance, int32_t size = 0)
{
    CharacterInfo info;
    info.index = index;
    info.uv = Rectf(0.25f, 0.5f, 0.125f, -0.0625f);
    info.vert = Rectf(1.0f, -2.0f, 7.0f, -9.0f);
    info.advance = advance;
    info.size = size;
    info.flipped = (index % 2) != 0;
    return info;
}

class FontTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object tables have to exist before a class is registered, and the base classes are
        // registered before LegacyFont, which derives from NamedObject. The types are initialised
        // after the last registration.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(Font::RegisterFontClass());
        ASSERT_TRUE(LegacyFont::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // Objects are deleted newest first, while the object tables and the type registry they
        // belong to still exist.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            DeleteObjectInternal(*it);
        // The font engine's process-wide state goes with the test (faces went with their fonts).
        ShutdownFontEngine();
        DestroyObjectTablesAndTypeRegistry();
    }
    // Records each object for TearDown. A function that returns a value cannot use the ASSERT
    // macros, so a failed creation is reported by EXPECT and the null pointer is still returned.
    Object* Make(const RuntimeTypeRecord* type)
    {
        Object* o = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(o, nullptr);
        created.push_back(o);
        return o;
    }
    Font* MakeFont()
    {
        auto* font = static_cast<Font*>(Make(Font::GetClassRuntimeType()));
        font->Reset();
        return font;
    }
    // A width of 0 leaves the texture without InitTexture, which is how a test gets one without a
    // width. The height is always 64, so it differs from the widths used here.
    Texture2D* MakeTexture(int width)
    {
        auto* texture = static_cast<Texture2D*>(Make(Texture2D::GetClassRuntimeType()));
        if (width > 0)
        {
            EXPECT_TRUE(texture->InitTexture(width, 64, kTexFormatRGBA32, 0, 1, 1));
        }
        return texture;
    }
    // A static font with something in every stored field.
    Font* MakeFilled()
    {
        // The values differ from the constructor's defaults, so a field lost on the way cannot
        // pass by falling back to its default. The material is the exception and stays null.
        Font* font = MakeFont();
        font->SetName("Filled");
        font->SetLineSpacing(18.5f);
        font->SetFontSize(21);
        font->SetTexture(MakeTexture(32));
        FontImpl& impl = font->GetImpl();
        impl.m_AsciiStartOffset = 31;
        impl.m_Tracking = 1.25f;
        impl.m_CharacterSpacing = 2;
        impl.m_CharacterPadding = 3;
        impl.m_ConvertCase = 1;
        impl.m_CharacterRects.push_back(Record(1, 6.0f));
        // The explicit size is not part of the stored form, so the round-trip comparison leaves it
        // out.
        impl.m_CharacterRects.push_back(Record(2, 7.5f, 21));
        impl.m_CharacterRects.push_back(Record(5, 8.0f));
        // The pairs are in ascending order, 65 before 84, so the sorting after a read leaves them
        // in place and they can be compared index by index.
        impl.m_KerningValues.push_back({{65, 86}, -1.5f});
        impl.m_KerningValues.push_back({{84, 111}, -0.75f});
        impl.m_PixelScale = 0.25f;
        const char bytes[] = "\x01\x02\x03\x04\x05";
        // Copies 5 bytes and leaves out the terminating zero that the literal adds.
        impl.m_FontData.insert(impl.m_FontData.end(), bytes, bytes + 5);
        impl.m_Ascent = 17.0f;
        impl.m_Descent = -4.5f;
        impl.m_DefaultStyle = kFontStyleItalic;
        impl.m_FontNames.push_back(core::string("Sans"));
        impl.m_FontNames.push_back(core::string("Serif Two"));
        impl.m_FallbackFonts.push_back(PPtr<Font>(MakeFont()));
        impl.m_FontRenderingMode = 2;
        impl.m_UseLegacyBoundsCalculation = true;
        impl.m_ShouldRoundAdvanceValue = false;
        return font;
    }

    // Compares the fields that are stored, without the size of a record. Floats are compared
    // exactly, because a round trip has to keep their bits.
    static void ExpectSameStored(const Font& a, const Font& b)
    {
        EXPECT_STREQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
        EXPECT_EQ(a.GetFontSize(), b.GetFontSize());
        EXPECT_EQ(a.GetMaterialPPtr(), b.GetMaterialPPtr());
        const FontImpl& x = a.GetImpl();
        const FontImpl& y = b.GetImpl();
        EXPECT_EQ(x.m_AsciiStartOffset, y.m_AsciiStartOffset);
        EXPECT_EQ(x.m_Tracking, y.m_Tracking);
        EXPECT_EQ(x.m_CharacterSpacing, y.m_CharacterSpacing);
        EXPECT_EQ(x.m_CharacterPadding, y.m_CharacterPadding);
        EXPECT_EQ(x.m_ConvertCase, y.m_ConvertCase);
        // The counts have to match before the loop indexes both vectors. A failed ASSERT leaves
        // this helper only, and the calling test goes on.
        ASSERT_EQ(x.m_CharacterRects.size(), y.m_CharacterRects.size());
        for (size_t i = 0; i < x.m_CharacterRects.size(); ++i)
        {
            EXPECT_EQ(x.m_CharacterRects[i].index, y.m_CharacterRects[i].index);
            EXPECT_EQ(x.m_CharacterRects[i].uv, y.m_CharacterRects[i].uv);
            EXPECT_EQ(x.m_CharacterRects[i].vert, y.m_CharacterRects[i].vert);
            EXPECT_EQ(x.m_CharacterRects[i].advance, y.m_CharacterRects[i].advance);
            EXPECT_EQ(x.m_CharacterRects[i].flipped, y.m_CharacterRects[i].flipped);
        }
        ASSERT_EQ(x.m_KerningValues.size(), y.m_KerningValues.size());
        for (size_t i = 0; i < x.m_KerningValues.size(); ++i)
            EXPECT_EQ(x.m_KerningValues[i], y.m_KerningValues[i]);
        EXPECT_EQ(x.m_PixelScale, y.m_PixelScale);
        EXPECT_EQ(std::string(x.m_FontData.begin(), x.m_FontData.end()),
                  std::string(y.m_FontData.begin(), y.m_FontData.end()));
        EXPECT_EQ(x.m_Ascent, y.m_Ascent);
        EXPECT_EQ(x.m_Descent, y.m_Descent);
        EXPECT_EQ(x.m_DefaultStyle, y.m_DefaultStyle);
        ASSERT_EQ(x.m_FontNames.size(), y.m_FontNames.size());
        for (size_t i = 0; i < x.m_FontNames.size(); ++i)
            EXPECT_STREQ(x.m_FontNames[i].c_str(), y.m_FontNames[i].c_str());
        ASSERT_EQ(x.m_FallbackFonts.size(), y.m_FallbackFonts.size());
        for (size_t i = 0; i < x.m_FallbackFonts.size(); ++i)
            EXPECT_EQ(x.m_FallbackFonts[i], y.m_FallbackFonts[i]);
        EXPECT_EQ(x.m_FontRenderingMode, y.m_FontRenderingMode);
        EXPECT_EQ(x.m_UseLegacyBoundsCalculation, y.m_UseLegacyBoundsCalculation);
        EXPECT_EQ(x.m_ShouldRoundAdvanceValue, y.m_ShouldRoundAdvanceValue);
    }

    // The source's stored bytes read by the checked read over the source's tree.
    static bool CheckedRead(Object& source, Font& destination)
    {
        // The tree is built from the source, so it describes the bytes as the source wrote them.
        // The destination then looks for its fields in that tree, which is how a LegacyFont can be
        // read as a Font.
        TypeTree tree;
        BuildObjectTypeTree(source, tree, 0);
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        // The reader is given the range from offset 0 to the full size of the data.
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, destination);
        return !reader.IsFailed();
    }
    // A legacy font of the version read as a Font, then awoken as a load.
    Font* ReadLegacy(LegacyFont& legacy, bool awake = true)
    {
        // Uses Make and not MakeFont, so the font holds the constructor's values and no Reset has
        // run before the read. With awake set to false a test can look at the state that the read
        // leaves behind, before the awake completes it.
        Font* font = static_cast<Font*>(Make(Font::GetClassRuntimeType()));
        EXPECT_TRUE(CheckedRead(legacy, *font));
        if (awake)
            font->AwakeFromLoad(kAwakeAfterLoading);
        return font;
    }
    LegacyFont* MakeLegacy(int16_t version)
    {
        auto* legacy = static_cast<LegacyFont*>(Make(LegacyFont::GetClassRuntimeType()));
        legacy->version = version;
        return legacy;
    }

    std::vector<Object*> created;
};
} // namespace

TEST_F(FontTransferTest, ANewFontHasItsDefaultsAndResetSetsOnlyItsFour)
{
    // Made without MakeFont, which would call Reset and hide a wrong default in the constructor.
    auto* font = static_cast<Font*>(Make(Font::GetClassRuntimeType()));
    FontImpl& impl = font->GetImpl();
    EXPECT_EQ(font->GetFontSize(), 0);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(impl.m_Tracking, 1.0f);
    EXPECT_EQ(impl.m_CharacterSpacing, 0);
    EXPECT_EQ(impl.m_CharacterPadding, 1);
    EXPECT_EQ(impl.m_AsciiStartOffset, 0);
    EXPECT_FALSE(impl.m_UseLegacyBoundsCalculation);
    EXPECT_TRUE(impl.m_ShouldRoundAdvanceValue);
    EXPECT_EQ(impl.m_ConvertCase, 0);
    EXPECT_FLOAT_EQ(impl.m_PixelScale, 0.1f);
    EXPECT_EQ(impl.m_TextureWidth, 256u);
    EXPECT_EQ(impl.m_TextureHeight, 256u);
    EXPECT_EQ(impl.m_TileSize, 1u);
    EXPECT_EQ(impl.m_FontRenderingMode, 0);
    EXPECT_FALSE(font->IsDynamic());

    // Moves the four fields that Reset restores and two that it leaves alone away from their
    // defaults, so the checks below can tell the groups apart.
    impl.m_Tracking = 3.0f;
    impl.m_AsciiStartOffset = 5;
    impl.m_ConvertCase = kFontDynamic;
    impl.m_CharacterPadding = 7;
    font->SetLineSpacing(40.0f);
    font->SetFontSize(9);
    font->Reset();
    EXPECT_EQ(impl.m_Tracking, 1.0f);
    EXPECT_EQ(impl.m_AsciiStartOffset, 0);
    EXPECT_EQ(impl.m_ConvertCase, 0);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(impl.m_CharacterPadding, 7) << "reset touches only its four fields";
    EXPECT_EQ(font->GetFontSize(), 9);
}

TEST_F(FontTransferTest, TheTypeTreeListsEveryFieldInOrderWithItsTypeAndFlags)
{
    Font* font = MakeFont();
    TypeTree tree;
    BuildObjectTypeTree(*font, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Font");
    EXPECT_EQ(root.GetNode().m_Version, kFontVersion);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
        bool aligned;
    };
    // Each row gives the name, the type, the low byte of the meta flags and whether the field is
    // followed by alignment. The font size is listed as a float although the font returns an
    // integer.
    const Field fields[] = {{"m_Name", "string", 0, false},
                            {"m_LineSpacing", "float", 0, false},
                            {"m_DefaultMaterial", "PPtr<Material>", 0, false},
                            {"m_FontSize", "float", 1, false},
                            {"m_Texture", "PPtr<Texture>", 1, true},
                            {"m_AsciiStartOffset", "int", 0, false},
                            {"m_Tracking", "float", 0, false},
                            {"m_CharacterSpacing", "int", 0, false},
                            {"m_CharacterPadding", "int", 0, false},
                            {"m_ConvertCase", "int", 0, false},
                            {"m_CharacterRects", "vector", 0, true},
                            {"m_KerningValues", "map", 1, false},
                            {"m_PixelScale", "float", 1, true},
                            {"m_FontData", "vector", 1, true},
                            {"m_Ascent", "float", 1, false},
                            {"m_Descent", "float", 1, false},
                            {"m_DefaultStyle", "unsigned int", 1, false},
                            {"m_FontNames", "vector", 1, true},
                            {"m_FallbackFonts", "vector", 1, true},
                            {"m_FontRenderingMode", "int", 0, false},
                            {"m_UseLegacyBoundsCalculation", "bool", 1, false},
                            {"m_ShouldRoundAdvanceValue", "bool", 1, false}};
    TypeTreeIterator it = root.FirstChild();
    for (const Field& f : fields)
    {
        ASSERT_FALSE(it.IsNull()) << f.name;
        EXPECT_STREQ(it.Name(), f.name);
        EXPECT_STREQ(it.Type(), f.type) << f.name;
        // The alignment bit lies outside the low byte, so the mask keeps it out of this comparison
        // and the next line tests it alone.
        EXPECT_EQ(it.GetNode().m_MetaFlag & 0xFFu, f.flags) << f.name;
        EXPECT_EQ((it.GetNode().m_MetaFlag & kMetaAlignAfter) != 0, f.aligned) << f.name;
        it = it.Next();
    }
    // No sibling may follow the last expected field, so a newly stored field fails here until it
    // is added to the table.
    EXPECT_TRUE(it.IsNull());
    struct Element
    {
        const char* path;
        const char* type;
    };
    // The paths go through "Array.data", the node that describes one element of a container. The
    // kerning map is a pair whose first half is itself a pair of 16-bit codes.
    const Element elements[] = {{"m_CharacterRects.Array.data", "CharacterInfo"},
                                {"m_KerningValues.Array.data", "pair"},
                                {"m_KerningValues.Array.data.first", "pair"},
                                {"m_KerningValues.Array.data.first.first", "UInt16"},
                                {"m_KerningValues.Array.data.first.second", "UInt16"},
                                {"m_KerningValues.Array.data.second", "float"},
                                {"m_FontData.Array.data", "char"},
                                {"m_FontNames.Array.data", "string"},
                                {"m_FallbackFonts.Array.data", "PPtr<Font>"},
                                {"m_CharacterRects.Array.data.index", "unsigned int"},
                                {"m_CharacterRects.Array.data.uv", "Rectf"},
                                {"m_CharacterRects.Array.data.vert", "Rectf"},
                                {"m_CharacterRects.Array.data.advance", "float"},
                                {"m_CharacterRects.Array.data.flipped", "bool"}};
    for (const Element& e : elements)
    {
        const TypeTreeIterator node = root.FindChild(e.path);
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
    }
    const TypeTreeIterator record = root.FindChild("m_CharacterRects.Array.data");
    EXPECT_EQ(record.GetNode().m_Version, 2);
    // The sum is 4 for the index, 16 for each rectangle, 4 for the advance and 1 for the flag.
    EXPECT_EQ(record.GetNode().m_ByteSize, 41) << "the padding is not part of the size";
}

TEST_F(FontTransferTest, BothReadsGiveBackWhatWasWrittenAndRecordsTake44Bytes)
{
    Font* source = MakeFilled();
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    dynamic_array<uint8_t> fewer;
    // One record fewer in a second write leaves the size of a single record as the difference
    // between the two buffers.
    source->GetImpl().m_CharacterRects.pop_back();
    ASSERT_TRUE(WriteObjectToMemory(*source, fewer, 0));
    EXPECT_EQ(bytes.size() - fewer.size(), 44u) << "41 bytes of a record and 3 of padding";
    // Puts back the record removed for the measurement. The first buffer still holds three
    // records, and the comparison below needs the source to match it.
    source->GetImpl().m_CharacterRects.push_back(Record(5, 8.0f));

    // The streamed read takes the bytes in the order of the code's own fields, while the checked
    // read goes by the type tree. Both have to give the same font.
    for (const bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        Font* copy = static_cast<Font*>(Make(Font::GetClassRuntimeType()));
        if (checked)
            ASSERT_TRUE(CheckedRead(*source, *copy));
        else
            ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        ExpectSameStored(*source, *copy);
        EXPECT_EQ(copy->GetTexture(), source->GetTexture());
    }
}

TEST_F(FontTransferTest, TheFontSizeIsStoredAsAFloatAndReadBackTruncated)
{
    Font* font = MakeFont();
    font->SetFontSize(12);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
    // After the empty name (4 bytes), the spacing (4) and the material reference (12).
    float stored = 0.0f;
    // The offset is the sum of the sizes above, 4 + 4 + 12 = 20. The copy avoids reading a float
    // through a byte pointer.
    std::memcpy(&stored, bytes.data() + 20, 4);
    EXPECT_EQ(stored, 12.0f);

    struct Case
    {
        float stored;
        int32_t read;
    };
    // The fraction is cut toward zero, so -3.7 gives -3. The value 1e20 does not fit a 32-bit
    // integer and reads as 0.
    const Case cases[] = {{12.9f, 12}, {-3.7f, -3}, {0.5f, 0}, {1e20f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Version 5 stores the descent and needs no change to the line spacing, so the font's own
        // conversions stay out of this test.
        LegacyFont* legacy = MakeLegacy(5);
        legacy->fontSize = c.stored;
        EXPECT_EQ(ReadLegacy(*legacy, false)->GetFontSize(), c.read);
    }
}

TEST_F(FontTransferTest, ADynamicFontStoresNoRecordsAndReadsNone)
{
    Font* source = MakeFilled();
    // The source already has three records and gains 300 more, so a count of 0 in the bytes comes
    // from the mode and not from an empty list.
    source->GetImpl().m_ConvertCase = kFontDynamic;
    for (uint32_t i = 0; i < 300; ++i)
        source->GetImpl().m_CharacterRects.push_back(Record(i, 1.0f));
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The record count follows the name "Filled" (4 + 6, padded to 12), the spacing, the material,
    // the size, the texture and the five ints.
    int32_t count = -1;
    // The offsets add up to 64. The convert-case is the last field before the count, so a reader
    // knows that the font is dynamic before it reaches the records.
    std::memcpy(&count, bytes.data() + 12 + 4 + 12 + 4 + 12 + 20, 4);
    EXPECT_EQ(count, 0);

    // Data that does hold records with a dynamic convert-case loads none either.
    for (const bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        Font* copy = static_cast<Font*>(Make(Font::GetClassRuntimeType()));
        if (checked)
        {
            // The static font's bytes with its convert-case field made dynamic.
            LegacyFont* legacy = MakeLegacy(5);
            legacy->convertCase = kFontDynamic;
            // The legacy class writes its records whatever the convert-case is. This gives data
            // that the current font would not write: a dynamic mode together with three records.
            legacy->records.resize(3);
            ASSERT_TRUE(CheckedRead(*legacy, *copy));
        }
        else
            ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        EXPECT_TRUE(copy->IsDynamic());
        EXPECT_TRUE(copy->GetImpl().m_CharacterRects.empty());
        copy->AwakeFromLoad(kAwakeAfterLoading);
        // With no records loaded the awake has nothing to index, so the look-up stays empty as
        // well.
        EXPECT_TRUE(copy->GetImpl().m_GlyphLookup.empty());
    }
}

TEST_F(FontTransferTest, RemappingVisitsTheMaterialTheTextureAndEveryFallback)
{
    Font* font = MakeFilled();
    Font* second = MakeFont();
    font->GetImpl().m_FallbackFonts.push_back(PPtr<Font>(second));
    // The IDs are read before the transfer, because the transfer replaces them inside the font.
    const int32_t texture = font->GetTexture()->GetInstanceID();
    const int32_t other = MakeTexture(8)->GetInstanceID();
    const int32_t first = font->GetImpl().m_FallbackFonts[0].GetInstanceID();
    RecordingRemapper swapper;
    // The two fallbacks are swapped with each other and the texture is replaced by another. A
    // reference remapped twice would come back to its old ID and fail the checks.
    swapper.table = {{texture, other}, {first, second->GetInstanceID()}, {second->GetInstanceID(), first}};
    {
        ReferenceRemapTransfer transfer(0, true, &swapper);
        font->VirtualTransfer(transfer);
    }
    // The four visits are the material, the texture and the two fallbacks, in the order in which
    // the fields are stored.
    ASSERT_EQ(swapper.visited.size(), 4u);
    EXPECT_EQ(swapper.visited[0], 0) << "the material, null";
    EXPECT_EQ(swapper.visited[1], texture);
    EXPECT_EQ(swapper.visited[2], first);
    EXPECT_EQ(swapper.visited[3], second->GetInstanceID());
    // The lowest flag bit is the one the type tree shows for m_Texture, so the functor receives
    // the field's own flags.
    EXPECT_EQ(swapper.flags[1] & 1u, 1u);
    EXPECT_EQ(font->GetTexture()->GetInstanceID(), other);
    EXPECT_EQ(font->GetImpl().m_FallbackFonts[0].GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(font->GetImpl().m_FallbackFonts[1].GetInstanceID(), first);
}

TEST_F(FontTransferTest, OlderVersionsAreConvertedByTheCheckedRead)
{
    struct Case
    {
        int16_t version;
        float lineSpacing;
        float ascent;
        float expectedSpacing;
        float expectedDescent;
    };
    // Version 1 first adds 1 to the spacing, 15 + 1 = 16, and then takes 10 - 16 = -6 as the
    // descent, so the order of the two steps matters. Versions 3 and 4 give 10 - 12 = -2. Version
    // 5 keeps its stored 99, a value that the derivation would not give.
    const Case cases[] = {
        {1, 15.0f, 10.0f, 16.0f, -6.0f}, // one pixel more, then the descent from it
        {3, 12.0f, 10.0f, 12.0f, -2.0f},
        {4, 12.0f, 10.0f, 12.0f, -2.0f},
        {5, 12.0f, 10.0f, 12.0f, 99.0f}, // stored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        LegacyFont* legacy = MakeLegacy(c.version);
        legacy->lineSpacing = c.lineSpacing;
        legacy->ascent = c.ascent;
        Font* font = ReadLegacy(*legacy);
        EXPECT_EQ(font->GetLineSpacing(), c.expectedSpacing);
        EXPECT_EQ(font->GetImpl().m_Descent, c.expectedDescent);
    }
}

// The conversion has two stages. The read makes records in units of one grid cell, without needing
// the texture, and the awake turns them into pixels once the texture's width is known.
TEST_F(FontTransferTest, AVersion3GridFontMakesItsRecordsAndTheAwakeScalesThem)
{
    LegacyFont* legacy = MakeLegacy(3);
    legacy->grid = true;
    legacy->countX = 16;
    legacy->countY = 16;
    legacy->asciiStartOffset = 32;
    legacy->lineSpacing = 32.0f;
    // The pairs are keyed by character code and the start offset is 32, so 49 sets record 17 and
    // 50 sets record 18. Character 49 appears twice on purpose.
    legacy->perCharacter = {{49, 0.5f}, {49, 0.75f}, {50, 0.25f}};
    Texture2D* texture = MakeTexture(256);
    legacy->texture = PPtr<Texture>(texture);
    // Read without the awake, so the unscaled state between the stages can be checked.
    Font* font = ReadLegacy(*legacy, false);
    FontImpl& impl = font->GetImpl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 256u);
    // Until the awake, the scale holds the grid count as a negative number, which marks the
    // records as not yet scaled.
    EXPECT_EQ(impl.m_PixelScale, -16.0f);
    const CharacterInfo& r17 = impl.m_CharacterRects[17];
    EXPECT_EQ(r17.index, 17u);
    // Record 17 is in column 1 of row 1, since 17 = 1 * 16 + 1. Its x is 1/16 = 0.0625. Rows count
    // down from the top, so its y is 1 - 2/16 = 0.875.
    EXPECT_FLOAT_EQ(r17.uv.x, 0.0625f);
    EXPECT_FLOAT_EQ(r17.uv.y, 0.875f);
    EXPECT_FLOAT_EQ(r17.uv.width, 0.0625f);
    EXPECT_FLOAT_EQ(r17.uv.height, 0.0625f);
    EXPECT_EQ(r17.vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
    EXPECT_EQ(r17.advance, 0.75f) << "the last pair of the character wins";
    EXPECT_EQ(impl.m_CharacterRects[18].advance, 0.25f);
    // Character 51 has no pair, so its record keeps an advance of one full cell.
    EXPECT_EQ(impl.m_CharacterRects[19].advance, 1.0f);

    font->AwakeFromLoad(kAwakeAfterLoading);
    // The scale is the count over the texture's width, 16 / 256 = 0.0625. The height of 64 would
    // give 0.25.
    EXPECT_FLOAT_EQ(impl.m_PixelScale, 16.0f / 256.0f);
    // Dividing by the scale multiplies by 16: the cell of 1 becomes 16 pixels, the advance 0.75
    // becomes 12 and the line spacing 32 becomes 512.
    EXPECT_EQ(impl.m_CharacterRects[17].vert, Rectf(0.0f, 0.0f, 16.0f, -16.0f));
    EXPECT_FLOAT_EQ(impl.m_CharacterRects[17].advance, 12.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 512.0f);
    EXPECT_EQ(impl.m_GlyphLookup.size(), 256u);
}

TEST_F(FontTransferTest, AGridFontOutsideItsLimitsOrWithoutATextureWidthIsSafe)
{
    struct Case
    {
        int32_t cx, cy;
        size_t records;
    };
    // Both counts have to lie from 1 to 256. The rows step just past each limit, and 256 x 256 is
    // the largest grid, with 65536 records.
    const Case cases[] = {{0, 4, 0},  {4, 0, 0},         {257, 1, 0}, {1, 257, 0},
                          {-3, 5, 0}, {256, 256, 65536}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
        LegacyFont* legacy = MakeLegacy(2);
        legacy->grid = true;
        legacy->countX = c.cx;
        legacy->countY = c.cy;
        legacy->lineSpacing = 8.0f;
        // No texture, or one of width 0: the scale is 1.
        if (c.cx == 1)
            legacy->texture = PPtr<Texture>(MakeTexture(0));
        // Starts before the read, so a message logged during the conversion is captured.
        LogCapture log;
        Font* font = ReadLegacy(*legacy);
        EXPECT_EQ(font->GetImpl().m_CharacterRects.size(), c.records);
        // The message has to appear exactly when the grid is refused, so an accepted grid must not
        // log it.
        EXPECT_EQ(log.Contains("grid font"), c.records == 0);
        if (c.records != 0)
        {
            // Without a usable width the scale becomes 1, so the awake leaves the quads and the
            // line spacing as the read made them.
            EXPECT_EQ(font->GetImpl().m_PixelScale, 1.0f);
            EXPECT_EQ(font->GetImpl().m_CharacterRects[0].vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
            EXPECT_EQ(font->GetLineSpacing(), 8.0f) << "version 2 adds no pixel";
        }
    }
}

TEST_F(FontTransferTest, OlderRecordsTakeTheirAdvanceFromTheStoredWidth)
{
    // The font is version 5 while its records are version 1. The two versions are checked
    // separately, so a record can need converting inside a font that does not.
    LegacyFont* legacy = MakeLegacy(5);
    LegacyCharacterInfo record;
    record.index = 3;
    // The quad's width, 5, and the stored width, 6.5, differ so that the result shows which of
    // them ends up as the advance.
    record.vert = Rectf(0.0f, 0.0f, 5.0f, -7.0f);
    record.width = 6.5f;
    legacy->records = {record};
    Font* font = ReadLegacy(*legacy);
    ASSERT_EQ(font->GetImpl().m_CharacterRects.size(), 1u);
    // "width" is read into the advance, then a record older than version 2 takes the quad's width.
    EXPECT_EQ(font->GetImpl().m_CharacterRects[0].advance, 5.0f);
    EXPECT_EQ(font->GetImpl().m_CharacterRects[0].index, 3u);
}

TEST_F(FontTransferTest, KerningIsSortedAfterAnyReadKeepingTheFirstOfEqualPairs)
{
    LegacyFont* legacy = MakeLegacy(5);
    // Stored out of order and with one pair twice. Sorting gives (65, 84), (65, 86), (86, 65), and
    // of the two equal pairs the one stored first, -1, stays while -9 is dropped.
    legacy->kerning = {{{86, 65}, -2.0f}, {{65, 86}, -1.0f}, {{65, 86}, -9.0f}, {{65, 84}, 0.5f}};
    Font* font = ReadLegacy(*legacy);
    const FontImpl& impl = font->GetImpl();
    ASSERT_EQ(impl.m_KerningValues.size(), 3u);
    EXPECT_EQ(impl.m_KerningValues[0].first, (std::pair<uint16_t, uint16_t>(65, 84)));
    EXPECT_EQ(impl.m_KerningValues[1].first, (std::pair<uint16_t, uint16_t>(65, 86)));
    EXPECT_EQ(impl.m_KerningValues[2].first, (std::pair<uint16_t, uint16_t>(86, 65)));
    EXPECT_EQ(impl.GetKerning(65, 86), -1.0f);
    // The order of the two characters is part of the key: (86, 65) has a value of its own.
    EXPECT_EQ(impl.GetKerning(86, 65), -2.0f);
    EXPECT_EQ(impl.GetKerning(65, 84), 0.5f);
    // The font has (65, 84) but not the reverse, and a missing pair counts as no kerning.
    EXPECT_EQ(impl.GetKerning(84, 65), 0.0f);
}

TEST_F(FontTransferTest, TheLookupKeepsTheFirstOfEqualKeysAndFillsUnsetFields)
{
    Font* font = MakeFont();
    font->SetFontSize(14);
    FontImpl& impl = font->GetImpl();
    // The awake replaces the unset index with 0, the position of this record in the list.
    impl.m_CharacterRects.push_back(Record(CharacterInfo::kUnsetIndex, 1.0f)); // index 0
    impl.m_CharacterRects.push_back(Record(7, 2.0f));
    // The record before has no size and is given the font's 14, so both end up with index 7 and
    // size 14 although they were stored differently.
    impl.m_CharacterRects.push_back(Record(7, 3.0f, 14)); // the same key as the one before
    impl.m_CharacterRects.push_back(Record(7, 4.0f, 20));
    impl.m_CharacterRects.push_back(Record(2, 5.0f));
    font->AwakeFromLoad(kAwakeAfterLoading);
    // Five records give four entries, because the second record with index 7 and size 14 is left
    // out.
    ASSERT_EQ(impl.m_GlyphLookup.size(), 4u);
    EXPECT_EQ(impl.m_CharacterRects[0].index, 0u);
    EXPECT_EQ(impl.m_CharacterRects[1].size, 14);
    // The look-up is ordered by index and then by size, so the record with index 2 moves ahead of
    // the sevens although it was stored last.
    const uint32_t expectedIndex[] = {0, 2, 7, 7};
    const int32_t expectedSize[] = {14, 14, 14, 20};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(impl.m_GlyphLookup[i].index, expectedIndex[i]);
        EXPECT_EQ(impl.m_GlyphLookup[i].size, expectedSize[i]);
    }
    // The advance of 2 belongs to the earlier of the two equal records, and 3 would be the later
    // one.
    EXPECT_EQ(impl.FindRecord(GlyphKey{7, 14, 0, 1.0f})->advance, 2.0f);

    // A static font answers from its records at its own size.
    EXPECT_TRUE(font->HasCharacter(7));
    EXPECT_TRUE(font->HasCharacter(2));
    EXPECT_FALSE(font->HasCharacter(3));
    uint32_t warnings = 0;
    // A static font has one size and one style, so the request for size 30 in bold is answered
    // with size 14 in the normal style. The two corrections set one bit each in the warnings, 1
    // and 2, which gives 3.
    EXPECT_TRUE(impl.IsCharacterInTexture(7, 30, kFontStyleBold, 1.0f, 5, &warnings));
    EXPECT_EQ(warnings, 3u) << "size and style held to the static font's";
    // The frame number 5 passed to the query is noted on the record that answered it, the one at
    // the font's size.
    EXPECT_EQ(impl.FindRecord(GlyphKey{7, 14, 0, 1.0f})->lastUsedFrame, 5);
}

TEST_F(FontTransferTest, CaseConversionAndTheStartOffsetGiveTheIndex)
{
    Font* font = MakeFont();
    FontImpl& impl = font->GetImpl();
    impl.m_AsciiStartOffset = 32;
    struct Case
    {
        int32_t convertCase;
        uint32_t c;
        uint32_t index;
    };
    // The case is converted before the offset is subtracted. With mode 1, 'a' is 97, becomes 65
    // and gives 33; subtracting first would give 65. Code 233 lies outside the ASCII letters and
    // is not converted, so it gives 201.
    const Case cases[] = {{1, 'a', 'A' - 32}, {1, 'A', 'A' - 32}, {2, 'Z', 'z' - 32},
                          {2, 'z', 'z' - 32}, {0, 'a', 'a' - 32}, {1, 233, 233 - 32}};
    for (const Case& c : cases)
    {
        impl.m_ConvertCase = c.convertCase;
        EXPECT_EQ(impl.CharacterToIndex(c.c), c.index) << c.convertCase << " " << c.c;
    }
}

TEST_F(FontTransferTest, ADynamicFontAnswersFromTheSpaceOnAndGetsANameWhenItHasNone)
{
    Font* font = MakeFont();
    // The font has neither file data nor names, so the answers below rest on the mode and the
    // character code alone.
    font->GetImpl().m_ConvertCase = kFontDynamic;
    EXPECT_FALSE(font->HasCharacter(10));
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_TRUE(font->HasCharacter(0x4E00));
    // As an unsigned 32-bit number -1 is 4294967295.
    EXPECT_TRUE(font->HasCharacter(-1)) << "taken unsigned, -1 is above the space";
    LogCapture log;
    font->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    // The awake adds one name to the empty list, so a dynamic font has a family to look for
    // afterwards.
    ASSERT_EQ(font->GetImpl().m_FontNames.size(), 1u);
    EXPECT_STREQ(font->GetImpl().m_FontNames[0].c_str(), "Arial");
}
