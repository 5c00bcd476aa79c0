// Saved material properties: the streamed form ordered by name while the maps are by ID, the older
// "FastPropertyName" keys, repeated keys, applying to a runtime sheet (undeclared names, linear
// colours) and updating from one.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/DurezPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The query that SetUp installs reads this variable each time it is called, so a test changes the
// colour space by assigning to it, even after the fixture is set up. These tests use 1 for linear.
int32_t g_ColorSpace = -1;

class SavedPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry has to exist before a test body runs, because Id turns names into IDs
        // through it. The fatal assert keeps the body from running without one.
        ASSERT_TRUE(CreatePropertyNameRegistry());
        SetShaderColorSpaceQuery([] { return g_ColorSpace; });
    }
    void TearDown() override
    {
        SetShaderColorSpaceQuery(nullptr);
        g_ColorSpace = -1;
        // The registry is rebuilt for each test, so IDs are looked up inside the test bodies and
        // not kept in statics.
        DestroyPropertyNameRegistry();
    }
    static int32_t Id(const char* name) { return FastPropertyNameFromString(name); }
    // The streamed bytes from offset on, as little-endian words.
    static int32_t Word(const dynamic_array<uint8_t>& bytes, size_t offset)
    {
        // Copied rather than cast because the offset need not be aligned for an int32_t. There is
        // no bounds check, so offset + 4 must lie within the bytes, and the result is in the
        // host's byte order.
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
};

// The layout of files written before node version 3: keys are "FastPropertyName" records.
struct LegacySheet
{
    using Float = std::pair<DurezLegacyPropertyName, float>;
    using Colour = std::pair<DurezLegacyPropertyName, DurezSavedColor>;
    using Env = std::pair<DurezLegacyPropertyName, DurezTexEnv>;
    // Arrays of pairs instead of maps, so that a test can write one key twice and fix the order of
    // the entries.
    dynamic_array<Env> envs;
    dynamic_array<Float> floats;
    dynamic_array<Colour> colours;
    static const char* GetTypeString() { return "DurezPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The type string has the tree describe each array as a map, which lets it be matched with
        // the map members of the current sheet. The order of the three transfers is also the order
        // in the bytes, and a streamed read, which has no tree to consult, depends on it.
        transfer.TransferWithTypeString(envs, "m_TexEnvs", CommonString::kMap);
        transfer.TransferWithTypeString(floats, "m_Floats", CommonString::kMap);
        transfer.TransferWithTypeString(colours, "m_Colors", CommonString::kMap);
    }
};

// Reads bytes through a type tree instead of assuming the target's own layout. The layout argument
// only supplies the tree and must be of the type that wrote the bytes; the target may be of
// another type, which is how old data reaches a current sheet.
template <class T>
void ReadChecked(T& layout, DurezPropertySheet& target, const dynamic_array<uint8_t>& bytes)
{
    TypeTree tree;
    BuildTypeTreeOf(layout, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(target, "Base");
}
} // namespace

TEST_F(SavedPropertiesTest, StreamedFormIsOrderedByNameWhileTheMapIsById)
{
    const int32_t emission = Id("_EmissionColor"); // registered first: the lower ID
    const int32_t colour = Id("_Color");
    // Guards the premise of the test: "_Color" sorts before "_EmissionColor" by name but must come
    // after it by ID. If both orders agreed, the byte checks below could not tell them apart.
    ASSERT_LT(emission, colour);
    DurezPropertySheet saved;
    saved.m_Colors[emission] = ColorRGBAf(1, 0, 0, 1);
    saved.m_Colors[colour] = ColorRGBAf(0, 1, 0, 1);
    saved.m_Floats[Id("_Glossiness")] = 0.5f;
    saved.GetOrAddTexEnv(Id("_MainTex")).m_Scale = Vector2f{2, 3};
    EXPECT_EQ(saved.m_Colors.begin()->first, emission);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(saved, bytes));
    // m_TexEnvs: count 1, "_MainTex" (8 bytes), PPtr (4 + 8), scale and offset.
    EXPECT_EQ(Word(bytes, 0), 1);
    EXPECT_EQ(Word(bytes, 4), 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "_MainTex", 8), 0);
    // Count, length and name take 4 + 4 + 8 = 16 bytes, the PPtr 12, scale and offset 16, so the
    // floats start at byte 44.
    const size_t floats = 16 + 12 + 16;
    EXPECT_EQ(Word(bytes, floats), 1);
    // 44 + 4 (count) + 4 (length) + 12 (padded name) + 4 (value) = 68. The length word holds the
    // unpadded size, so only the position of the value shows the padding.
    const size_t colours = floats + 4 + 4 + 12 + 4; // "_Glossiness" padded to 12
    EXPECT_EQ(Word(bytes, colours), 2);
    EXPECT_EQ(Word(bytes, colours + 4), 6);
    EXPECT_EQ(std::memcmp(bytes.data() + colours + 8, "_Color", 6), 0); // "_Color" sorts first

    DurezPropertySheet back;
    back.m_Floats[Id("_Stale")] = 1.0f; // a streamed read replaces the maps
    ASSERT_TRUE(ReadValueFromMemory(back, bytes));
    // One entry means that "_Stale" is gone; had the read merged into the map, there would be two.
    EXPECT_EQ(back.m_Floats.size(), 1u);
    EXPECT_FLOAT_EQ(*back.FindFloat(Id("_Glossiness")), 0.5f);
    EXPECT_FLOAT_EQ(back.FindColor(colour)->g, 1.0f);
    EXPECT_FLOAT_EQ(back.FindColor(emission)->r, 1.0f);
    EXPECT_FLOAT_EQ(back.FindTexEnv(Id("_MainTex"))->m_Scale.y, 3.0f);

    // The checked read of the current layout gives the same maps.
    DurezPropertySheet checked;
    ReadChecked(saved, checked, bytes);
    EXPECT_EQ(checked.m_Colors.size(), 2u);
    EXPECT_FLOAT_EQ(checked.FindTexEnv(Id("_MainTex"))->m_Scale.x, 2.0f);
}

TEST_F(SavedPropertiesTest, OlderKeysAndRepeatedKeysKeepTheFirstValue)
{
    LegacySheet legacy;
    legacy.floats.push_back({DurezLegacyPropertyName{"_Cutoff"}, 0.25f});
    legacy.floats.push_back({DurezLegacyPropertyName{"_Cutoff"}, 0.75f}); // repeated: the first stays
    legacy.colours.push_back({DurezLegacyPropertyName{"_Color"}, DurezSavedColor{0.1f, 0.2f, 0.3f, 0.4f}});
    DurezTexEnv env;
    env.m_Offset = Vector2f{0.5f, 0};
    legacy.envs.push_back({DurezLegacyPropertyName{"_BumpMap"}, env});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(legacy, bytes));

    DurezPropertySheet target;
    // The tree describes LegacySheet while the target is a DurezPropertySheet, so the reader has
    // to convert the older key records into property IDs.
    ReadChecked(legacy, target, bytes);
    ASSERT_EQ(target.m_Floats.size(), 1u);
    EXPECT_FLOAT_EQ(*target.FindFloat(Id("_Cutoff")), 0.25f);
    EXPECT_FLOAT_EQ(target.FindColor(Id("_Color"))->b, 0.3f);
    EXPECT_FLOAT_EQ(target.FindTexEnv(Id("_BumpMap"))->m_Offset.x, 0.5f);

    // The streamed reader keeps the first of a repeated key too.
    DurezPropertySheet streamed;
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes)); // same bytes: the key record is one string
    EXPECT_FLOAT_EQ(*streamed.FindFloat(Id("_Cutoff")), 0.25f);
}

TEST_F(SavedPropertiesTest, ApplyToASheetOnlyForDeclaredNamesWithLinearColours)
{
    g_ColorSpace = 1;
    ShaderPropertySheet sheet;
    const float white[4] = {1, 1, 1, 1};
    // White is the same in gamma and linear space, so the 0.2140 checked below can only come from
    // the applied value.
    sheet.SetVector(Id("_Color"), white, kShaderPropertyGammaColor); // the shader's declared colour
    sheet.SetFloat(Id("_Glossiness"), 0.0f);
    sheet.GetOrAddTexture(TexturePropertyName{Id("_MainTex"), -1, -1, -1});

    DurezPropertySheet saved;
    saved.m_Colors[Id("_Color")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[Id("_Glossiness")] = 0.8f;
    // Not declared in the sheet above, so applying has to skip it without creating a property, yet
    // leave it in the saved maps.
    saved.m_Floats[Id("_Undeclared")] = 3.0f;
    // A reference into the saved map, so the two assignments below change the saved entry itself.
    DurezTexEnv& env = saved.GetOrAddTexEnv(Id("_MainTex"));
    env.m_Scale = Vector2f{2, 2};
    env.m_Offset = Vector2f{0.5f, 0.0000001f};
    saved.ApplyToSheet(sheet);

    EXPECT_FALSE(sheet.HasProperty(Id("_Undeclared")));
    EXPECT_EQ(saved.m_Floats.count(Id("_Undeclared")), 1u);
    const int colour = sheet.Find(Id("_Color"), ShaderPropertyKind::Vector);
    float stored[4];
    // Reads the raw stored bytes, since GetVector converts a colour back and would hide the
    // conversion. With linear space on, 0.5 is stored as 0.2140 and comes back as 0.5, while alpha
    // stays 0.5 throughout.
    std::memcpy(stored, sheet.ValueAt(colour), 16);
    EXPECT_NEAR(stored[0], 0.2140f, 1e-4f);
    EXPECT_FLOAT_EQ(stored[3], 0.5f);
    float back[4];
    sheet.GetVector(colour, back);
    EXPECT_NEAR(back[0], 0.5f, 1e-5f);
    float st[4];
    // Applying a texture entry also writes the "_ST" companion vector, laid out as scale x, scale
    // y, offset x, offset y. The tiny y offset survives because the x offset is 0.5.
    std::memcpy(st, sheet.GetValue(Id("_MainTex_ST"), ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_EQ(st[0], 2.0f);
    EXPECT_EQ(st[2], 0.5f);
    EXPECT_EQ(st[3], 0.0000001f);                              // offsets snap only when both are near zero
    EXPECT_EQ(sheet.GetTexture(Id("_MainTex"))->textureID, 0); // no texture saved: none applied
}

TEST_F(SavedPropertiesTest, UpdateFromASheetAddsOnlyWhatIsMissing)
{
    ShaderPropertySheet sheet;
    const TexturePropertyName mainTex{Id("_MainTex"), -1, -1, -1};
    const float scale[2] = {2, 2}, offset[2] = {0.5f, 0};
    sheet.SetTextureScaleOffset(mainTex, scale, offset);
    sheet.SetTextureScaleOffset(TexturePropertyName{Id("_Detail"), -1, -1, -1}, scale, offset);
    sheet.SetFloat(Id("_Glossiness"), 0.3f);
    // Set without the colour flag, yet it ends up among the saved colours: a vector needs no flag
    // to be saved there.
    sheet.SetVector(Id("_Tint"), 1, 2, 3, 4);

    DurezPropertySheet saved;
    saved.GetOrAddTexEnv(Id("_Detail")).m_Scale = Vector2f{7, 7}; // kept
    saved.m_Floats[Id("_Glossiness")] = 0.9f;                     // kept
    // The result tells whether anything was added. "_MainTex" and "_Tint" are new here, so it is
    // true; the second call below finds every name present and returns false.
    EXPECT_TRUE(saved.UpdateFromSheet(sheet));
    EXPECT_FLOAT_EQ(saved.FindTexEnv(Id("_MainTex"))->m_Scale.x, 2.0f);
    EXPECT_FLOAT_EQ(saved.FindTexEnv(Id("_MainTex"))->m_Offset.x, 0.5f);
    EXPECT_FLOAT_EQ(saved.FindTexEnv(Id("_Detail"))->m_Scale.x, 7.0f);
    EXPECT_FLOAT_EQ(*saved.FindFloat(Id("_Glossiness")), 0.9f);
    EXPECT_FLOAT_EQ(saved.FindColor(Id("_Tint"))->a, 4.0f);
    EXPECT_EQ(saved.FindColor(Id("_MainTex_ST")), nullptr); // companions are not colours
    EXPECT_FALSE(saved.UpdateFromSheet(sheet));

    DurezPropertySheet other;
    other.m_Floats[Id("_Glossiness")] = 0.1f;
    other.m_Floats[Id("_New")] = 0.2f;
    // Merging follows the same rule as updating: "_Glossiness" keeps 0.9 against the other sheet's
    // 0.1, and only "_New" is taken over.
    saved.AddMissing(other);
    EXPECT_FLOAT_EQ(*saved.FindFloat(Id("_Glossiness")), 0.9f);
    EXPECT_FLOAT_EQ(*saved.FindFloat(Id("_New")), 0.2f);
}
