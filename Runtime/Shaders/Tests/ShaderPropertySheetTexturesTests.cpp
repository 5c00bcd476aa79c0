// Texture properties of a property sheet: companions and their names, scale-and-offset snapping, the
// dimension-mismatch message, null textures, the block setter and copies between sheets.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/LogCapture.h"

namespace
{
// Companion names are built from the text of the texture's name, so these tests need the name
// registry besides the textures that the base fixture sets up.
class SheetTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        // The ID is looked up again for each test, because TearDown destroys the registry and an
        // ID from an earlier one would mean nothing.
        mainTex = FastPropertyNameFromString("_MainTex");
    }
    void TearDown() override
    {
        DestroyPropertyNameRegistry();
        TextureTest::TearDown();
    }
    // The vector stored under name, or false when the sheet has none.
    static bool Vector(const ShaderPropertySheet& sheet, const char* name, float out[4],
                       bool* companion = nullptr)
    {
        // Goes by name and reads the stored lanes directly. On a missing vector it returns before
        // writing, so out keeps whatever it held.
        const int32_t id = FastPropertyNameFromString(name);
        const int index = sheet.Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return false;
        std::memcpy(out, sheet.ValueAt(index), 16);
        if (companion != nullptr)
            *companion = (sheet.GetDescriptors()[size_t(index)] & kShaderPropertyCompanionBit) != 0;
        return true;
    }
    // Also demands the companion bit in the descriptor, so an ordinary vector that happens to have
    // the right name and value does not pass. A failed ASSERT ends this helper, not the calling
    // test.
    static void ExpectVector(const ShaderPropertySheet& sheet, const char* name, float x, float y, float z,
                             float w)
    {
        float v[4];
        bool companion = false;
        ASSERT_TRUE(Vector(sheet, name, v, &companion)) << name;
        EXPECT_TRUE(companion) << name;
        EXPECT_FLOAT_EQ(v[0], x) << name;
        EXPECT_FLOAT_EQ(v[1], y) << name;
        EXPECT_FLOAT_EQ(v[2], z) << name;
        EXPECT_FLOAT_EQ(v[3], w) << name;
    }
    int32_t mainTex = -1;
};
} // namespace

TEST_F(SheetTextureTest, MaterialSetterMakesTheThreeCompanionsAndFillsThem)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1));
    ShaderPropertySheet sheet;
    // An ID of -1 means that the companion has no given name and is found by adding the suffix to
    // the texture's own.
    const TexturePropertyName key{mainTex, -1, -1, -1};
    sheet.GetOrAddTexture(key);
    ExpectVector(sheet, "_MainTex_ST", 1, 1, 0, 0);
    ExpectVector(sheet, "_MainTex_TexelSize", 1, 1, 1, 1);
    ExpectVector(sheet, "_MainTex_HDR", 1, 1, 0, 0);
    sheet.SetTexture(key, texture);
    const ShaderPropertyTexture* record = sheet.GetTexture(mainTex);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->textureID, texture->GetTextureID());
    EXPECT_EQ(record->dimension, kTexDim2D);
    // The texel size holds the reciprocals first and then the size, here 1/64, 1/32, 64 and 32.
    // Assigning a texture rewrites it but must leave the scale and offset alone.
    ExpectVector(sheet, "_MainTex_TexelSize", 1.0f / 64, 1.0f / 32, 64, 32);
    ExpectVector(sheet, "_MainTex_ST", 1, 1, 0, 0);
    // Floats added later move the vector range; the cached companion indices still point right.
    sheet.SetFloat(FastPropertyNameFromString("_A"), 1.0f);
    sheet.SetFloat(FastPropertyNameFromString("_B"), 2.0f);
    const float scale[2] = {2, 3}, offset[2] = {0.5f, 0.25f};
    sheet.SetTextureScaleOffset(key, scale, offset);
    ExpectVector(sheet, "_MainTex_ST", 2, 3, 0.5f, 0.25f);
    // The vector range runs from bound 1 to bound 2. Three entries means that the write reached
    // the existing companion; a wrong cached index would have hit another vector or added a
    // fourth.
    EXPECT_EQ(sheet.GetBound(2) - sheet.GetBound(1), 3); // no second _ST

    // A null texture: no texture, neutral texel size and HDR, the _ST kept.
    sheet.SetTexture(key, nullptr);
    EXPECT_EQ(sheet.GetTexture(mainTex)->textureID, 0);
    EXPECT_EQ(sheet.GetTexture(mainTex)->dimension, 0);
    ExpectVector(sheet, "_MainTex_TexelSize", 1, 1, 1, 1);
    ExpectVector(sheet, "_MainTex_HDR", 1, 1, 0, 0);
    ExpectVector(sheet, "_MainTex_ST", 2, 3, 0.5f, 0.25f);

    // Given companion IDs are used instead of derived names.
    const int32_t own = FastPropertyNameFromString("_OwnST");
    sheet.GetOrAddTexture(TexturePropertyName{FastPropertyNameFromString("_Other"), own, -1, -1});
    EXPECT_GE(sheet.Find(own, ShaderPropertyKind::Vector), 0);
    float v[4];
    EXPECT_FALSE(Vector(sheet, "_Other_ST", v));
}

// Values a rounding error away from the neutral scale 1 or offset 0 are stored as exactly neutral.
// Scale and offset are judged as separate pairs, and both parts of a pair must be near. The cases
// place the tolerance between 0.0000005, which snaps, and 0.00001, which is kept.
TEST_F(SheetTextureTest, ScaleAndOffsetSnap)
{
    const struct
    {
        float sx, sy, ox, oy;
        float st[4];
    } cases[] = {
        {1.0000005f, 1, 0, 0, {1, 1, 0, 0}},
        {1.0000005f, 2, 0, 0, {1.0000005f, 2, 0, 0}}, // both must be near 1
        {1, 1, 0.0000005f, 0, {1, 1, 0, 0}},
        {1, 1, 0.0000005f, 0.5f, {1, 1, 0.0000005f, 0.5f}},
        {0.9999995f, 1.0000005f, -0.0000005f, 0.0000005f, {1, 1, 0, 0}},
        {1.00001f, 1, 0, 0.00001f, {1.00001f, 1, 0, 0.00001f}},
    };
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet;
        const TexturePropertyName key{mainTex, -1, -1, -1};
        const float scale[2] = {c.sx, c.sy}, offset[2] = {c.ox, c.oy};
        sheet.SetTextureScaleOffset(key, scale, offset);
        float v[4];
        ASSERT_TRUE(Vector(sheet, "_MainTex_ST", v));
        // The comparison has to be exact. 1.0000005f is just four float steps above 1, which
        // EXPECT_FLOAT_EQ would accept as equal, so a missing snap would go unnoticed.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], c.st[i]) << c.sx << " " << c.ox << " component " << i;
    }
    ShaderPropertySheet sheet;
    const TexturePropertyName key{mainTex, -1, -1, -1};
    // Component 2 is the x offset. The vector does not exist yet, so the rest comes from the
    // neutral 1, 1, 0, 0.
    sheet.SetScaleOffsetComponent(key, 2, 0.75f);
    ExpectVector(sheet, "_MainTex_ST", 1, 1, 0.75f, 0);
    sheet.SetScaleOffsetComponent(key, 0, 1.0000001f);
    ExpectVector(sheet, "_MainTex_ST", 1, 1, 0.75f, 0);
}

TEST_F(SheetTextureTest, WrongDimensionIsLoggedAndStoredAllTheSame)
{
    ShaderPropertySheet sheet;
    const TexturePropertyName key{mainTex, -1, -1, -1};
    // The property is declared as 2D with the default name "white", which is stored as the first
    // of the built-in texture names and not as an ordinary registered name.
    const ShaderDefaultTextureInfo declared{kTexDim2D, "white"};
    sheet.AddTexture(key, &declared);
    EXPECT_EQ(uint32_t(sheet.GetTexture(mainTex)->defaultTextureName), kFastPropertyNameBuiltinTexture + 0);
    LogCapture capture;
    ShaderTextureBinding binding;
    binding.textureID = 55;
    binding.dimension = kTexDim3D;
    sheet.SetTextureBinding(key, binding);
    EXPECT_EQ(
        capture.Count("Error assigning 3D texture to 2D texture property '_MainTex': Dimensions must match"),
        1u);
    EXPECT_EQ(sheet.GetTexture(mainTex)->textureID, 55);
    EXPECT_EQ(sheet.GetTexture(mainTex)->dimension, kTexDim3D);
    // A property that accepts any dimension takes it silently; clearing to no texture never complains.
    sheet.SetTextureRaw(FastPropertyNameFromString("_Any"), 56, kTexDimCube);
    // The binding still says 3D, so what keeps the message away is the ID of 0 and not a matching
    // dimension.
    binding.textureID = 0;
    sheet.SetTextureBinding(key, binding);
    EXPECT_EQ(capture.entries().size(), 1u);
}

TEST_F(SheetTextureTest, BlockSetterMakesNoScaleOffsetUntilOneIsSet)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1));
    ShaderPropertySheet block;
    block.SetTextureObject(mainTex, texture);
    float v[4];
    EXPECT_FALSE(Vector(block, "_MainTex_ST", v));
    ExpectVector(block, "_MainTex_TexelSize", 1.0f / 16, 1.0f / 16, 16, 16);
    EXPECT_EQ(block.GetTexture(mainTex)->textureID, texture->GetTextureID());
    // The first write of a single component creates the missing vector from 1, 1, 0, 0 and then
    // replaces the y scale.
    block.SetScaleOffsetComponent(TexturePropertyName{mainTex, -1, -1, -1}, 1, 4.0f);
    ExpectVector(block, "_MainTex_ST", 1, 4, 0, 0);
}

TEST_F(SheetTextureTest, CopyBetweenSheetsAndClearingReferences)
{
    ShaderPropertySheet source;
    const TexturePropertyName key{mainTex, -1, -1, -1};
    source.SetFloat(FastPropertyNameFromString("_F"), 1.0f);
    source.SetTextureByID(key, 33, 8, 4, 0.125f, 0.25f);
    const float scale[2] = {2, 2}, offset[2] = {0, 0};
    source.SetTextureScaleOffset(key, scale, offset);

    ShaderPropertySheet destination;
    // This vector takes index 0, so the companions land at other indices than in the source. A
    // cached index copied over from there would point at the wrong vector.
    destination.SetVector(FastPropertyNameFromString("_Earlier"), 9, 9, 9, 9); // other vector indices
    destination.CopyTextureProperty(mainTex, source);
    const ShaderPropertyTexture* record = destination.GetTexture(mainTex);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->textureID, 33);
    EXPECT_EQ(record->dimension, kTexDim2D);
    EXPECT_EQ(record->scaleOffsetIndex, -1); // resolved again on the next write
    ExpectVector(destination, "_MainTex_ST", 2, 2, 0, 0);
    ExpectVector(destination, "_MainTex_TexelSize", 0.125f, 0.25f, 8, 4);
    destination.SetScaleOffsetComponent(key, 3, 0.5f);
    ExpectVector(destination, "_MainTex_ST", 2, 2, 0, 0.5f);
    // One earlier vector and three companions make four, so writing the offset found the copied
    // _ST by name and did not add another.
    EXPECT_EQ(destination.GetBound(2) - destination.GetBound(1), 4);

    destination.SetTextureRaw(FastPropertyNameFromString("_Second"), 33, 2);
    destination.SetTextureRaw(FastPropertyNameFromString("_Third"), 34, 2);
    // Each record that holds ID 33 is set to 0, whatever its name, so two of them change and the
    // one with 34 stays.
    destination.ClearTextureReferences(33);
    EXPECT_EQ(destination.GetTexture(mainTex)->textureID, 0);
    EXPECT_EQ(destination.GetTexture(FastPropertyNameFromString("_Second"))->textureID, 0);
    EXPECT_EQ(destination.GetTexture(FastPropertyNameFromString("_Third"))->textureID, 34);
}

// Companion names are the texture's name and the suffix at every length: a short name, one that
// fills the joining buffer exactly, and ones past it.
TEST_F(SheetTextureTest, CompanionNamesAtEveryLength)
{
    // The longest suffix, _TexelSize, has ten characters, so lengths 245 and 246 give joined names
    // of 255 and 256. For 255 and 256 the texture's name alone is already that long.
    for (size_t length : {size_t(1), size_t(245), size_t(246), size_t(255), size_t(256), size_t(600)})
    {
        const std::string name = "_" + std::string(length - 1, 'T');
        const int32_t id = FastPropertyNameFromString(name.c_str());
        ShaderPropertySheet sheet;
        sheet.GetOrAddTexture(TexturePropertyName{id, -1, -1, -1});
        ExpectVector(sheet, (name + "_ST").c_str(), 1, 1, 0, 0);
        ExpectVector(sheet, (name + "_TexelSize").c_str(), 1, 1, 1, 1);
        ExpectVector(sheet, (name + "_HDR").c_str(), 1, 1, 0, 0);
        float v[4];
        // A joined name cut off in the middle of its suffix could end up as _Texel, so this one
        // must not exist.
        EXPECT_FALSE(Vector(sheet, (name + "_Texel").c_str(), v)) << length;
    }
}
