/*
 * Checks the engine's built-in textures through a fake graphics device: their settings, their
 * texels, the default texture for a dimension, and the shader parameters bound to them. The tests
 * share one pattern: the fixture prepares capabilities and parameter names, a test may then change
 * a capability, InitializeBuiltinTextures fills the global table, and the test reads results back
 * from the table or from the device's recorded state. Since the table, the capabilities and the
 * property name registry are global, what a test changes must be undone before the next one
 * starts. Capabilities are read when the table is filled, so a change to them has to come before
 * that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Random.h"
#include "Tests/LogCapture.h"

namespace
{
// Fixture that leaves the table empty after SetUp, so that each test decides when it is filled and
// under which capabilities. `device`, used throughout the tests, comes from the base fixture.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // With these on, the volume, array and cube array defaults get made. Tests that
        // dereference those entries without a null check depend on it.
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        caps.maxTextureArraySlices = 16;
        BuildBuiltinParamNameMaps();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp. Some tests have already emptied the table
        // themselves, so DestroyBuiltinTextures has to accept a table that is already empty.
        DestroyBuiltinTextures();
        DestroyBuiltinParamNameMaps();
        TextureTest::TearDown();
    }
    // Returns a borrowed pointer to the first texel byte, or null when the texture or its shared
    // data is absent. The pointer must not be used after DestroyBuiltinTextures; copy the bytes
    // first if they are needed later.
    static const uint8_t* Pixels(BuiltinTexture which)
    {
        Texture* texture = GetBuiltinTexture(which);
        if (texture == nullptr)
            return nullptr;
        // Pixel storage differs by class: a Texture2D keeps its bytes in shared data, while the
        // volume and array textures hold them directly. Whatever is not a Texture2D is cast
        // without a check, so a new kind of built-in texture needs its own branch here.
        if (texture->Is<Texture2D>())
        {
            const SharedTextureData* data = static_cast<Texture2D*>(texture)->GetSharedData();
            return data != nullptr ? data->imageData.data() : nullptr;
        }
        return static_cast<SlicedTexture*>(texture)->GetData();
    }
};

// One expected row of the table test. Enum settings are kept as plain int so that rows of
// different texture classes compare alike.
struct Shape
{
    BuiltinTexture which;
    const char* name;
    int dimension;
    int width;
    int height;
    int format;
    int colorSpace;
    int wrap;
    uint32_t hideFlags;
    bool mips;
};

TEST_F(BuiltinTexturesTest, EveryTextureHasItsNameShapeAndSettings)
{
    InitializeBuiltinTextures();
    const uint32_t h = kBuiltinTextureHideFlags;
    const uint32_t s = kBuiltinSolidTextureHideFlags;
    // Red is the one row that expects mips. DitherMask2D is 4 x 64 because it stacks sixteen 4 x 4
    // masks vertically, while DitherMask3D holds the same masks as slices and so reports 4 x 4.
    const Shape shapes[] = {
        {BuiltinTexture::NormalMap, "DurezNormalMap", 2, 4, 4, kTexFormatRGBA32, 0, kTexWrapRepeat, h, false},
        {BuiltinTexture::White, "DurezWhite", 2, 4, 4, kTexFormatRGBA32, 1, kTexWrapRepeat, h, false},
        {BuiltinTexture::Black, "DurezBlack", 2, 4, 4, kTexFormatRGBA32, 1, kTexWrapRepeat, h, false},
        {BuiltinTexture::RandomRotation, "DurezRandomRotation", 2, 16, 16, kTexFormatRGBA32, 0,
         kTexWrapRepeat, h, false},
        {BuiltinTexture::Red, "DurezRed", 2, 4, 4, kTexFormatRGBA32, 1, kTexWrapRepeat, h, true},
        {BuiltinTexture::Grey, "DurezGrey", 2, 4, 4, kTexFormatRGBA32, 1, kTexWrapRepeat, h, false},
        {BuiltinTexture::GrayscaleRamp, "DurezGrayscaleRamp", 2, 256, 2, kTexFormatRGBA32, 0, kTexWrapClamp,
         h, false},
        {BuiltinTexture::Halo, "DurezHalo", 2, 64, 64, kTexFormatAlpha8, 0, kTexWrapClamp, h, false},
        {BuiltinTexture::Attenuation, "DurezAttenuation", 2, 1024, 1, kTexFormatR8, 0, kTexWrapClamp, h,
         false},
        {BuiltinTexture::BlackCube, "DurezBlackCube", 4, 1, 1, kTexFormatRGBA32, 1, kTexWrapClamp, s, false},
        {BuiltinTexture::Default2D, "DurezDefault2D", 2, 16, 16, kTexFormatRGBA32, 1, kTexWrapRepeat, h,
         false},
        {BuiltinTexture::Default3D, "DurezDefault3D", 3, 1, 1, kTexFormatRGBA32, 1, kTexWrapRepeat, s, false},
        {BuiltinTexture::Default2DArray, "DurezDefault2DArray", 5, 1, 1, kTexFormatRGBA32, 1, kTexWrapRepeat,
         s, false},
        {BuiltinTexture::DefaultCubeArray, "DurezDefaultCubeArray", 6, 1, 1, kTexFormatRGBA32, 1,
         kTexWrapRepeat, s, false},
        {BuiltinTexture::DefaultCube, "DurezDefaultCube", 4, 1, 1, kTexFormatRGBA32, 1, kTexWrapClamp, s,
         false},
        {BuiltinTexture::DitherMask2D, "DurezDitherMask2D", 2, 4, 64, kTexFormatAlpha8, 0, kTexWrapRepeat, s,
         false},
        {BuiltinTexture::DitherMask3D, "DurezDitherMask3D", 3, 4, 4, kTexFormatAlpha8, 0, kTexWrapRepeat, s,
         false},
        {BuiltinTexture::NHxRoughness, "DurezNHxRoughness", 2, 256, 64, kTexFormatR8, 0, kTexWrapClamp, h,
         false},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        Texture* texture = GetBuiltinTexture(shape.which);
        // ASSERT leaves the whole test at the first missing texture, because the lines below
        // dereference the pointer.
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), shape.name);
        EXPECT_EQ(texture->GetDimension(), shape.dimension);
        EXPECT_EQ(texture->GetDataWidth(), shape.width);
        EXPECT_EQ(texture->GetDataHeight(), shape.height);
        EXPECT_EQ(texture->GetStoredColorSpace(), shape.colorSpace);
        EXPECT_EQ(texture->GetSettings().m_WrapU, shape.wrap);
        EXPECT_EQ(texture->GetHideFlags(), shape.hideFlags);
        EXPECT_EQ(texture->HasMipMap(), shape.mips);
        // The flags choose the check: only rows with the ordinary hide flags promise an aniso
        // level of 0. The rows with the solid flags, such as the cubes and dither masks, are left
        // unchecked.
        if (shape.hideFlags == kBuiltinTextureHideFlags)
        {
            EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
        }
        // The format getter is declared per class and not reached through Texture here, so the
        // object has to be cast to its own class first.
        const int format = texture->Is<Texture2D>()
                               ? int(static_cast<Texture2D*>(texture)->GetTextureFormat())
                               : int(static_cast<SlicedTexture*>(texture)->GetTextureFormat());
        EXPECT_EQ(format, shape.format);
        EXPECT_NE(texture->GetTextureID(), kNoTextureID);
    }
    // The shortcut getters must reach the same objects as the table, not copies of them.
    EXPECT_EQ(GetWhiteTexture(), GetBuiltinTexture(BuiltinTexture::White));
    EXPECT_EQ(GetBlackCubeTextureID(), GetBuiltinTexture(BuiltinTexture::BlackCube)->GetTextureID());
}

TEST_F(BuiltinTexturesTest, ASecondCallMakesNothing)
{
    InitializeBuiltinTextures();
    // The device's upload list only grows during this test, so its length shows whether a call
    // made textures: unchanged after the repeated start-up, larger after the rebuild at the end.
    const size_t uploads = device.uploads.size();
    Texture* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    InitializeBuiltinTextures();
    EXPECT_EQ(device.uploads.size(), uploads);
    EXPECT_EQ(GetWhiteTexture(), white);
    // A destroyed texture reads as none.
    DeleteObjectInternal(white);
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    // After a shutdown the table is empty, and the next start-up makes everything again.
    DestroyBuiltinTextures();
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim2D), kNoTextureID);
    // A reset binding reports dimension 1, not the dimension asked for, so a caller can't take the
    // answer's dimension for granted.
    EXPECT_EQ(GetDefaultTextureBinding(kTexDim2D, false).dimension, 1);
    EXPECT_EQ(GetBuiltinTexture(BuiltinTexture::Halo), nullptr);
    InitializeBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_GT(device.uploads.size(), uploads);
}

TEST_F(BuiltinTexturesTest, WithoutVolumeSupportThereIsNoVolumeDefaultOrDitherVolume)
{
    // Must come after SetUp, which turns the capability on, and before the table is filled.
    GetGraphicsCaps().has3DTextures = false;
    InitializeBuiltinTextures();
    EXPECT_EQ(GetBuiltinTexture(BuiltinTexture::Default3D), nullptr);
    EXPECT_EQ(GetBuiltinTexture(BuiltinTexture::DitherMask3D), nullptr);
    // The flat dither mask needs no volume support and remains as the alternative.
    EXPECT_NE(GetBuiltinTexture(BuiltinTexture::DitherMask2D), nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim3D), kNoTextureID);
    EXPECT_EQ(GetDefaultTextureBinding(kTexDim3D, false).textureID, kNoTextureID);
    // The indices start at -1 and are used only after the ASSERTs below prove the names were
    // found; otherwise they would index outside the texture array.
    int volumeMask = -1;
    int flatMask = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("_DitherMaskLOD", volumeMask));
    ASSERT_TRUE(FindBuiltinTextureParam("_DitherMaskLOD2D", flatMask));
    // The volume parameter still exists by name, but its value stays empty. Looking up a name
    // therefore does not prove that a texture is bound to it.
    EXPECT_EQ(device.GetBuiltinParamValues().textures[volumeMask].textureID, kNoTextureID);
    EXPECT_NE(device.GetBuiltinParamValues().textures[flatMask].textureID, kNoTextureID);
}

// The default bindings are made under their own registered property name, which a diagnostic can
// read back as text; the empty bindings of a reset table carry none.
TEST_F(BuiltinTexturesTest, TheDefaultBindingsAreMadeUnderTheirPropertyName)
{
    EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid()) << "no name before the table is filled";
    // The engine's start-up makes the name registry before graphics; this program makes none.
    const bool madeRegistry = !IsPropertyNameRegistryCreated() && CreatePropertyNameRegistry();
    InitializeBuiltinTextures();
    // Kept by value so that its index can be compared after the table has been emptied and filled
    // again.
    const FastPropertyName name = GetDefaultTextureBindingsName();
    ASSERT_TRUE(name.IsValid());
    EXPECT_FALSE(name.IsBuiltin()) << "a dynamic name, not one of the device's parameters";
    EXPECT_STREQ(FastPropertyNameGetName(name), "default TexEnvs");
    EXPECT_EQ(name.index, FastPropertyNameFromString("default TexEnvs"));

    DestroyBuiltinTextures();
    EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid());
    EXPECT_EQ(GetDefaultTextureBinding(kTexDim2D, false).textureID, kNoTextureID);
    // Filled again, the table is made under the same name.
    InitializeBuiltinTextures();
    // The registry outlives the reset, so the same text gets the same index back.
    EXPECT_EQ(GetDefaultTextureBindingsName().index, name.index);
    DestroyBuiltinTextures();
    // Only a registry made by this test is removed; one that was there before stays. The next test
    // asserts that no registry exists when it starts.
    if (madeRegistry)
        DestroyPropertyNameRegistry();
}

// Filled before the name registry exists, the table has no name ID yet, and asking for it neither
// logs nor queues anything, however often the table is filled meanwhile; the registry, once made,
// answers. A registry made again while the table stays filled answers with its own ID, never one
// the registry before it handed out.
TEST_F(BuiltinTexturesTest, TheBindingsNameIsAnsweredByTheRegistryThatExists)
{
    ASSERT_FALSE(IsPropertyNameRegistryCreated()) << "this program starts without a name registry";
    LogCapture log;
    InitializeBuiltinTextures();
    EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid()) << "no ID before the registry answers";
    // Runs one more time than the pending queue has places. If a fill queued even one name, the
    // queue would overrun within this loop.
    for (size_t i = 0; i < kFastPropertyNamePendingCapacity + 1; ++i)
    {
        DestroyBuiltinTextures();
        InitializeBuiltinTextures();
        EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid());
    }
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;

    ASSERT_TRUE(CreatePropertyNameRegistry());
    // The table was filled before this registry existed and is not filled again, so the name has
    // to be resolved at the time of asking.
    const FastPropertyName name = GetDefaultTextureBindingsName();
    ASSERT_TRUE(name.IsValid()) << "the registry answers";
    EXPECT_STREQ(FastPropertyNameGetName(name), "default TexEnvs");
    // Counted after the first answer, because that answer may itself have registered the name.
    // Only the second request has to leave the count alone.
    const size_t names = GetPropertyNameCount();
    EXPECT_EQ(GetDefaultTextureBindingsName().index, name.index);
    EXPECT_EQ(GetPropertyNameCount(), names) << "asked again, the name is not registered again";

    // A new registry, other names registered first: the table (still filled) answers in it.
    DestroyPropertyNameRegistry();
    EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid()) << "no registry, no ID";
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // Adds names until the count passes the old index, so that the old index belongs to a filler.
    // With an old index of 5, for example, it stops once 6 names exist. The number in each filler
    // keeps the texts distinct; a repeated text would not raise the count.
    for (int i = 0; GetPropertyNameCount() <= size_t(name.index); ++i)
    {
        FastPropertyName filler;
        FastPropertyNameInit(&filler, ("_Filler" + std::to_string(i)).c_str());
        ASSERT_TRUE(filler.IsValid());
    }
    EXPECT_STRNE(FastPropertyNameGetName(name), "default TexEnvs") << "the old ID names another text now";
    const FastPropertyName renamed = GetDefaultTextureBindingsName();
    ASSERT_TRUE(renamed.IsValid());
    EXPECT_NE(renamed.index, name.index);
    EXPECT_STREQ(FastPropertyNameGetName(renamed), "default TexEnvs");

    // The registry still exists here, so the invalid name that follows can only come from the
    // emptied table.
    DestroyBuiltinTextures();
    EXPECT_FALSE(GetDefaultTextureBindingsName().IsValid()) << "a reset table has no name";
    // Leaves the program without a registry, as this test found it.
    DestroyPropertyNameRegistry();
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
}

TEST_F(BuiltinTexturesTest, TheDefaultTableAndItsBindings)
{
    InitializeBuiltinTextures();
    // Pairs each dimension with the texture that stands in for it. All five exist only because
    // SetUp enabled volumes and both array kinds; the loop dereferences them unchecked.
    const struct
    {
        int dimension;
        BuiltinTexture texture;
    } defaults[] = {{kTexDim2D, BuiltinTexture::Default2D},
                    {kTexDim3D, BuiltinTexture::Default3D},
                    {kTexDimCube, BuiltinTexture::DefaultCube},
                    {kTexDim2DArray, BuiltinTexture::Default2DArray},
                    {kTexDimCubeArray, BuiltinTexture::DefaultCubeArray}};
    for (const auto& entry : defaults)
    {
        SCOPED_TRACE(entry.dimension);
        const TextureID id = GetBuiltinTexture(entry.texture)->GetTextureID();
        EXPECT_EQ(GetDefaultTextureIDForDimension(entry.dimension), id);
        EXPECT_EQ(GetDefaultTextureBinding(entry.dimension, false).textureID, id);
        EXPECT_EQ(GetDefaultTextureBinding(entry.dimension, false).dimension, entry.dimension);
        EXPECT_EQ(GetDefaultTextureBinding(entry.dimension, false).flag, 0);
    }
    const TextureID default2D = GetBuiltinTexture(BuiltinTexture::Default2D)->GetTextureID();
    // The second argument changes only the binding's flag, from 0 to 1; the texture stays the
    // same.
    EXPECT_EQ(GetDefaultTextureBinding(kTexDim2D, true).textureID, default2D);
    EXPECT_EQ(GetDefaultTextureBinding(kTexDim2D, true).flag, 1);
    // Dimension 1 ("any") names the 2D default; its binding stays empty. 0 has neither.
    EXPECT_EQ(GetDefaultTextureIDForDimension(1), default2D);
    EXPECT_EQ(GetDefaultTextureBinding(1, false).textureID, kNoTextureID);
    EXPECT_EQ(GetDefaultTextureIDForDimension(0), kNoTextureID);
    // Valid dimensions run from 0 to 6, so these are the nearest values on either side. Both
    // lookups must answer with nothing instead of reading beyond their tables.
    for (int outside : {-1, 7})
    {
        EXPECT_EQ(GetDefaultTextureIDForDimension(outside), kNoTextureID);
        EXPECT_EQ(GetDefaultTextureBinding(outside, false).textureID, kNoTextureID);
    }
    // The defaults hold 128 in every byte, every face or slice included.
    const uint8_t* cube = Pixels(BuiltinTexture::DefaultCube);
    // The typed pointer is needed for completeImageSize, the distance in bytes from one face to
    // the next. Face f starts at f * completeImageSize, and the first byte of each face is
    // checked.
    const Cubemap* cubemap = static_cast<Cubemap*>(GetBuiltinTexture(BuiltinTexture::DefaultCube));
    ASSERT_NE(cube, nullptr);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(cube[size_t(face) * cubemap->GetSharedData()->completeImageSize], 128) << face;
    const SlicedTexture* array =
        static_cast<SlicedTexture*>(GetBuiltinTexture(BuiltinTexture::DefaultCubeArray));
    ASSERT_NE(array->GetData(), nullptr);
    // ASSERT stops at the first wrong byte, so a bad fill gives one failure and not one for every
    // byte.
    for (uint32_t i = 0; i < array->GetDataSize(); ++i)
        ASSERT_EQ(array->GetData()[i], 128) << i;
}

TEST_F(BuiltinTexturesTest, TheParametersBindTheirTextures)
{
    InitializeBuiltinTextures();
    // Several names may share a texture: both spellings of grey do, and so do the lightmap
    // parameters that fall back to black. The shadow mask falls back to white instead.
    const struct
    {
        const char* parameter;
        BuiltinTexture texture;
    } bound[] = {
        {"white", BuiltinTexture::White},
        {"black", BuiltinTexture::Black},
        {"red", BuiltinTexture::Red},
        {"gray", BuiltinTexture::Grey},
        {"grey", BuiltinTexture::Grey},
        {"grayscaleRamp", BuiltinTexture::GrayscaleRamp},
        {"greyscaleRamp", BuiltinTexture::GrayscaleRamp},
        {"bump", BuiltinTexture::NormalMap},
        {"blackCube", BuiltinTexture::BlackCube},
        {"lightmap", BuiltinTexture::Black},
        {"durez_Lightmap", BuiltinTexture::Black},
        {"durez_LightmapInd", BuiltinTexture::Black},
        {"durez_ShadowMask", BuiltinTexture::White},
        {"durez_DynamicLightmap", BuiltinTexture::Black},
        {"durez_DynamicDirectionality", BuiltinTexture::Black},
        {"durez_DynamicNormal", BuiltinTexture::Black},
        {"_DitherMaskLOD", BuiltinTexture::DitherMask3D},
        {"_DitherMaskLOD2D", BuiltinTexture::DitherMask2D},
        {"durez_RandomRotation16", BuiltinTexture::RandomRotation},
        {"durez_NHxRoughness", BuiltinTexture::NHxRoughness},
        {"durez_SpecCube0", BuiltinTexture::BlackCube},
    };
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Filling the table must also mark the parameter values as changed.
    EXPECT_EQ(values.dirty, 1);
    for (const auto& entry : bound)
    {
        SCOPED_TRACE(entry.parameter);
        int index = -1;
        ASSERT_TRUE(FindBuiltinTextureParam(entry.parameter, index));
        const Texture* texture = GetBuiltinTexture(entry.texture);
        EXPECT_EQ(values.textures[index].textureID, texture->GetTextureID());
        // The binding carries the dimension beside the ID, so it has to agree with the texture's
        // own: a cube for "blackCube", a volume for "_DitherMaskLOD".
        EXPECT_EQ(values.textures[index].dimension, texture->GetDimension());
    }
    // These parameters are known by name yet get no texture at start-up. An empty ID is the
    // expected result here, not a failed lookup.
    for (const char* unbound : {"durez_SpecCube1", "durez_ProbeVolumeSH"})
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinTextureParam(unbound, index));
        EXPECT_EQ(values.textures[index].textureID, kNoTextureID) << unbound;
    }
}

TEST_F(BuiltinTexturesTest, TexturesMadeAgainAfterAResetEqualTheFirstOnes)
{
    InitializeBuiltinTextures();
    const uint8_t* first = Pixels(BuiltinTexture::RandomRotation);
    ASSERT_NE(first, nullptr);
    // Copies all 16 * 16 * 4 = 1024 bytes, because the reset below destroys the texture that owns
    // them.
    const std::vector<uint8_t> rotation(first, first + 16 * 16 * 4);
    DestroyBuiltinTextures();
    InitializeBuiltinTextures();
    const uint8_t* again = Pixels(BuiltinTexture::RandomRotation);
    ASSERT_NE(again, nullptr);
    // Equal bytes mean the random sequence starts over with each fill and does not continue from
    // the previous one.
    EXPECT_EQ(std::vector<uint8_t>(again, again + rotation.size()), rotation);
}

TEST_F(BuiltinTexturesTest, LookupTexelsFollowTheirCurves)
{
    InitializeBuiltinTextures();
    // The first rotation texel comes from the first output of a generator seeded with 0.
    RandomState state;
    RandomSeed(state, 0);
    // The pinned words fit the rule next = previous * 0x6C078965 + 1, kept to 32 bits: 1 gives
    // 0x6C078966, which gives 0x714ACB3F. A change in seeding would alter the generated rotations,
    // so it is caught here first.
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 0x6C078966u);
    EXPECT_EQ(state.w, 0x714ACB3Fu);
    const uint32_t first = RandomStep(state);
    // The low 23 bits are scaled by about 1 / 0x7FFFFF to the range 0 to 1, both ends included,
    // and then to a full turn in radians.
    const double angle = double(first & 0x7FFFFF) * 1.1920930376163597e-7 * 2.0 * 3.14159265358979323846;
    // Maps -1..1 to a byte with rounding: -1 gives 0, 0 gives floor(127.5 + 0.5) = 128, and 1
    // gives 255.
    const auto encode = [](double v)
    { return int(std::floor(std::clamp(v * 0.5 + 0.5, 0.0, 1.0) * 255.0 + 0.5)); };
    const uint8_t* rotation = Pixels(BuiltinTexture::RandomRotation);
    ASSERT_NE(rotation, nullptr);
    // The four channels hold the rotation matrix: cos, -sin, sin, cos. A difference of one step is
    // allowed because this test computes in double and may round the other way.
    EXPECT_NEAR(rotation[0], encode(std::cos(angle)), 1);
    EXPECT_NEAR(rotation[1], encode(-std::sin(angle)), 1);
    EXPECT_NEAR(rotation[2], encode(std::sin(angle)), 1);
    // Exact, unlike the checks above: both channels store the same cosine, so rounding can't
    // separate them.
    EXPECT_EQ(rotation[3], rotation[0]);

    const uint8_t* halo = Pixels(BuiltinTexture::Halo);
    ASSERT_NE(halo, nullptr);
    // One byte per texel, so row 32, column 32 is at 32 * 64 + 32 = 2080.
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[63 * 64 + 63], 0);
    EXPECT_EQ(halo[32 * 64 + 31], 255); // the centre is the four middle texels

    const uint8_t* ramp = Pixels(BuiltinTexture::GrayscaleRamp);
    // The ramp is in alpha, the fourth byte of a texel, and is the same in both rows. Row 1,
    // column 128 is byte (256 + 128) * 4 + 3 = 1539 and holds 128.
    for (int x : {0, 1, 128, 255})
        for (int row : {0, 1})
            EXPECT_EQ(ramp[(row * 256 + x) * 4 + 3], x);

    const uint8_t* attenuation = Pixels(BuiltinTexture::Attenuation);
    EXPECT_EQ(attenuation[0], 255);
    EXPECT_EQ(attenuation[1023], 0);

    // The lobe: strongest along the last column at the smoothest row, faded to 0 in its first row.
    const uint8_t* lobe = Pixels(BuiltinTexture::NHxRoughness);
    EXPECT_EQ(lobe[255], 0);
    EXPECT_EQ(lobe[0], 0);
    // Compared in row 5 because the first row is faded to 0 and could not show that the lobe rises
    // towards the last column.
    EXPECT_GT(lobe[5 * 256 + 255], lobe[5 * 256 + 128]);
}

TEST_F(BuiltinTexturesTest, TheLastAttenuationTexelIsZeroInEveryStorageFormat)
{
    // 100 / 1024 is about 0.098, before the fade begins, so f = 1 / (1 + 25 * 0.09765625), about
    // 0.2906. R16 then stores 19043 and the 8-bit formats store 74.
    const float f = LightAttenuationForSquaredDistance(100.0f / 1024.0f);
    const struct
    {
        TextureFormat format;
        int bytes;
        uint32_t middle; // texel 100 as stored (low bytes first)
    } formats[] = {
        {kTexFormatR16, 2, uint32_t(std::trunc(f * 65535.0f + 0.5f))},
        {kTexFormatRHalf, 2, FloatToHalf(f)},
        {kTexFormatRGBAHalf, 8, FloatToHalf(f)},
        {kTexFormatR8, 1, uint32_t(std::trunc(f * 255.0f + 0.5f))},
        {kTexFormatAlpha8, 1, uint32_t(std::trunc(f * 255.0f + 0.5f))},
    };
    for (const auto& entry : formats)
    {
        SCOPED_TRACE(int(entry.format));
        uint8_t pixel[8];
        // A non-zero fill makes the zero check meaningful: a byte that WriteAttenuationTexel left
        // untouched would still read 0xAB.
        std::memset(pixel, 0xAB, sizeof(pixel));
        WriteAttenuationTexel(entry.format, 1023, 1024, pixel);
        for (int i = 0; i < entry.bytes; ++i)
            EXPECT_EQ(pixel[i], 0) << i;
        WriteAttenuationTexel(entry.format, 100, 1024, pixel);
        uint32_t stored = 0;
        // Copies one channel into the low bytes of `stored`, which matches `middle` on a
        // little-endian machine. For the four-channel format this reads the first channel alone.
        std::memcpy(&stored, pixel, entry.bytes == 1 ? 1 : 2);
        EXPECT_EQ(stored, entry.middle);
        if (entry.format == kTexFormatRGBAHalf)
        {
            // Bytes 6 and 7 are the fourth channel, which must repeat the first.
            EXPECT_EQ(std::memcmp(pixel, pixel + 6, 2), 0);
        }
    }
    // The curve itself: 1 / (1 + 25 d), faded out between 0.64 and 1.
    EXPECT_FLOAT_EQ(LightAttenuationForSquaredDistance(0.0f), 1.0f);
    // 25 * 0.2 = 5, so the result is 1 / 6, with no fade yet.
    EXPECT_FLOAT_EQ(LightAttenuationForSquaredDistance(0.2f), 1.0f / 6.0f);
    // 0.82 lies halfway between 0.64 and 1, so 1 / (1 + 20.5) is halved. Beyond 1 the result is
    // exactly 0, as the next check shows.
    EXPECT_NEAR(LightAttenuationForSquaredDistance(0.82f), 1.0f / 21.5f * 0.5f, 1e-6);
    EXPECT_EQ(LightAttenuationForSquaredDistance(1.5f), 0.0f);
}

TEST_F(BuiltinTexturesTest, AnUnsupportedAttenuationFormatFallsBackToAlpha8)
{
    // The format is read when the attenuation texture is made, so it is set before start-up. The 3
    // in the expected message is this format's numeric value.
    GetGraphicsCaps().attenuationFormat = kTexFormatRGB24;
    LogCapture log;
    InitializeBuiltinTextures();
    EXPECT_TRUE(
        log.Contains("TextureFormat 3 is not supported as attenuation texture, falling back to Alpha8"));
    EXPECT_EQ(static_cast<Texture2D*>(GetBuiltinTexture(BuiltinTexture::Attenuation))->GetTextureFormat(),
              kTexFormatAlpha8);
}

TEST_F(BuiltinTexturesTest, DitherMasksStackSixteenLevels)
{
    InitializeBuiltinTextures();
    const uint8_t* flat = Pixels(BuiltinTexture::DitherMask2D);
    const uint8_t* volume = Pixels(BuiltinTexture::DitherMask3D);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(volume, nullptr);
    // Texels set in mask k: k in the first half, k + 1 in the second. No mask sets exactly 8,
    // because mask k is the inverse of mask 15 - k and their counts add up to 16: masks 7 and 8
    // set 7 and 9.
    const int expectedSet[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int k = 0; k < 16; ++k)
    {
        int set = 0;
        for (int j = 0; j < 16; ++j)
        {
            ASSERT_TRUE(flat[k * 16 + j] == 0 || flat[k * 16 + j] == 255);
            set += flat[k * 16 + j] == 255;
            // Half the range is enough, since each comparison covers both masks of a pair.
            if (k < 8)
            {
                EXPECT_EQ(flat[k * 16 + j], 255 - flat[(15 - k) * 16 + j]);
            }
        }
        EXPECT_EQ(set, expectedSet[k]) << "mask " << k;
        // A mask is 4 x 4 texels of one byte, so mask k starts at byte 16 * k in both layouts and
        // the two can be compared directly.
        EXPECT_EQ(std::memcmp(flat + k * 16, volume + k * 16, 16), 0) << "slice " << k;
    }
    // Mask 1 sets only the texel whose threshold is 0: the first.
    EXPECT_EQ(flat[16], 255);
    EXPECT_EQ(flat[17], 0);
}
} // namespace
