// The texture and sprite records of binary saves: a texture is its PNG bytes (EncodeToPNG) and its
// sampling settings, read back through LoadImage into a new texture of the PNG's size; an empty image
// gives the question-mark placeholder with a warning naming the record's key; a fill stops after the
// count's fields; a sprite is its texture's record, rectangle, pivot and pixels per unit from its
// bounds, and name.
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "Tests/LogCapture.h"

#include <cstring>
#include <vector>

using namespace RazezAraruz;

namespace
{
class SaveKit2EngineTypesAssetRecordTest : public SaveKit2EngineObjectTest
{
protected:
    // A readable RGBA32 texture of varied pixels.
    Texture2D* Patterned(int width, int height)
    {
        // Format 4 is RGBA32, so each pixel takes four bytes, which Pixels32 relies on when it
        // flattens the colours for a comparison.
        auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        Made(texture);
        scripting::Array* colors =
            scripting::ArrayNew(scripting::ManagedClassOf<Color32>::Get(), width * height, nullptr);
        // The byte casts wrap at 256: pixel 47 of the 8 x 6 texture gets red 517 - 512 = 5, green
        // 114, blue 330 - 256 = 74 and alpha 247. Alpha stays within 200 to 249, so no pixel is
        // fully transparent and none is fully opaque.
        for (int i = 0; i < width * height; ++i)
            *static_cast<Color32*>(scripting::ArrayElementAddress(colors, std::size_t(i))) =
                Color32{std::uint8_t(i * 11), std::uint8_t(255 - i * 3), std::uint8_t(i * 7 + 1),
                        std::uint8_t(200 + i % 50)};
        texture->SetPixels32(colors, 0);
        texture->ApplyAll();
        return texture;
    }
    // Mip level 0 as a flat byte vector, four bytes per Color32 in array order, so that two
    // textures can be compared with one vector equality. It takes the address of element 0 and so
    // needs a texture of at least one pixel.
    static std::vector<std::uint8_t> Pixels32(Texture2D* texture)
    {
        scripting::Array* colors = texture->GetPixels32(0);
        const auto* first = static_cast<const std::uint8_t*>(scripting::ArrayElementAddress(colors, 0));
        return std::vector<std::uint8_t>(first, first + scripting::ArrayLength(colors) * 4);
    }
};

TEST_F(SaveKit2EngineTypesAssetRecordTest, ATextureIsItsPngAndSettingsAndReadsBackEqual)
{
    Texture2D* source = Patterned(5, 3);
    source->set_filterMode(0);
    source->set_anisoLevel(3);
    source->set_wrapMode(1);
    source->set_mipMapBias(0.5f);
    // Written before the reference PNG is made, so the comparison below also needs EncodeToPNG to
    // give the same bytes for the same pixels twice.
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    scripting::Array* png = ImageConversion::EncodeToPNG(source);
    ASSERT_NE(png, nullptr);
    const std::size_t length = scripting::ArrayLength(png);
    // One count byte, a four-byte image length, the image, three four-byte integers (filter mode,
    // aniso level, wrap mode) and the four-byte float of the mip map bias.
    ASSERT_EQ(bytes.size(), 1 + 4 + length + 4 * 3 + 4);
    EXPECT_EQ(bytes[0], 6) << "the count byte: five fields follow";
    std::int32_t stored = 0;
    // Copied with memcpy because the length sits at offset 1, which is not aligned for an int32.
    std::memcpy(&stored, &bytes[1], 4);
    EXPECT_EQ(std::size_t(stored), length);
    EXPECT_EQ(std::memcmp(&bytes[5], scripting::ArrayData<std::uint8_t>(png), length), 0);

    auto* back = Made(Read<Texture2D*>(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_width(), 5) << "a new 0 x 0 texture takes the PNG's size";
    EXPECT_EQ(back->get_height(), 3);
    EXPECT_EQ(Pixels32(back), Pixels32(source));
    EXPECT_EQ(back->get_filterMode(), 0);
    EXPECT_EQ(back->get_anisoLevel(), 3);
    EXPECT_EQ(back->get_wrapMode(), 1);
    EXPECT_EQ(back->get_mipMapBias(), 0.5f);
}

TEST_F(SaveKit2EngineTypesAssetRecordTest, AnEmptyImageGivesThePlaceholderWithAWarningNamingTheKey)
{
    // count 6, an image of 0 bytes, filter 2, aniso 1, wrap 0, bias 0
    const Bytes record = {6, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A 4 x 4 target, so the 8 x 8 size found afterwards can only come from the placeholder.
    Texture2D* target = Patterned(4, 4);
    LogCapture log;
    std::any into(target);
    SaveKit2Reader reader(record, MemorySettings());
    // Fill works on the texture held in the any, so the results are read from target itself and no
    // new texture is looked up.
    SaveKit2Type::TypeFor<Texture2D*>()->Fill(reader, into);
    EXPECT_EQ(reader.Binary().Remaining(), 0);
    EXPECT_EQ(log.Count("a record of RazezAraruz.Texture2D (key 17) holds no image"), 1u);
    EXPECT_EQ(target->get_width(), 8);
    EXPECT_EQ(target->get_height(), 8);
    EXPECT_EQ(target->get_format(), 3) << "the question mark";
    // The settings after the empty image are still applied to the placeholder: 2 is the record's
    // filter mode.
    EXPECT_EQ(target->get_filterMode(), 2);

    // A count of 2 applies the image and the filter mode only: the rest stays unread.
    const Bytes shortRecord = {2, 0, 0, 0, 0, 1, 0, 0, 0, 9, 9};
    // The count byte, the zero image length and the filter mode take 1 + 4 + 4 = 9 of the 11
    // bytes, which leaves the two 9s.
    SaveKit2Reader shortReader(shortRecord, MemorySettings());
    SaveKit2Type::TypeFor<Texture2D*>()->Fill(shortReader, into);
    EXPECT_EQ(target->get_filterMode(), 1);
    EXPECT_EQ(shortReader.Binary().Remaining(), 2);
}

TEST_F(SaveKit2EngineTypesAssetRecordTest, OnlyATextureItselfIsStoredAndAnImageLengthPastTheDataIsRefused)
{
    SaveKit2Writer writer(MemorySettings());
    try
    {
        writer.WriteValue(static_cast<Texture2D*>(nullptr));
        ADD_FAILURE() << "a missing texture was written";
    }
    catch (const SaveKit2Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit2ErrorKind::kNullReference);
    }
    // The image length reads as 0x7FFFFFFF, 2147483647 bytes, with three bytes behind it. The
    // check has to come before the target is touched, which the unchanged width shows.
    const Bytes lying = {6, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    Texture2D* target = Patterned(2, 2);
    std::any into(target);
    SaveKit2Reader reader(lying, MemorySettings());
    EXPECT_THROW(SaveKit2Type::TypeFor<Texture2D*>()->Fill(reader, into), SaveKit2Exception);
    EXPECT_EQ(target->get_width(), 2) << "nothing was loaded";
}

TEST_F(SaveKit2EngineTypesAssetRecordTest, ASpriteStoresItsTextureRectPivotFromBoundsAndName)
{
    Texture2D* texture = Patterned(8, 6);
    // At 4 pixels per unit the 8 x 6 rectangle has bounds of 2 x 1.5 units. The record recovers
    // the scale from these as 8 / 2 = 4.
    Sprite* source = Sprite::Create(texture, Rect{0, 0, 8, 6}, Vector2{0.5f, 0.5f}, 4.0f);
    ASSERT_NE(source, nullptr);
    Made(source);
    source->set_name(scripting::StringNew("crate"));
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    auto* back = Made(Read<Sprite*>(bytes));
    ASSERT_NE(back, nullptr);
    // Reading the sprite also made a texture of its own, so that texture is handed to Made beside
    // the sprite.
    Made(back->get_texture());
    EXPECT_EQ(Utf8Of(back->get_name()), "crate");
    const Rect rect = back->get_rect();
    EXPECT_EQ(rect.m_Width, 8.0f);
    EXPECT_EQ(rect.m_Height, 6.0f);
    EXPECT_EQ(back->get_pixelsPerUnit(), 4.0f) << "the texture rectangle's width over the bounds' size";
    const Vector2 pivot = back->get_pivot();
    EXPECT_EQ(pivot.x, 4.0f) << "a centred sprite stores the pivot (0.5, 0.5): half its pixel size";
    EXPECT_EQ(pivot.y, 3.0f);
    EXPECT_EQ(Pixels32(back->get_texture()), Pixels32(texture));
}
} // namespace
