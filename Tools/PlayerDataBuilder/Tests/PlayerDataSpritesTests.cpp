// The description's sprites and sprite atlases: what the description refuses, and what the builder
// stores, built in-process and read back through the engine's loader from resources.assets.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
// A side x side image, opaque inside the centred square of `inner` pixels, transparent around it.
texturetool::RGBAImage Framed(int side, int inner)
{
    texturetool::RGBAImage image;
    image.width = side;
    image.height = side;
    // For side 64 and inner 40 this is (64 - 40) / 2 = 12, so pixels 12 to 51 are opaque in both
    // directions. With inner 0 the range is empty and the whole image is transparent.
    const int low = (side - inner) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const bool inside = x >= low && x < low + inner && y >= low && y < low + inner;
            // Only the alpha changes; the colour is kept under the transparent pixels too.
            // Appending in row order leaves side * side * 4 bytes.
            image.pixels.insert(image.pixels.end(), {200, 100, 50, uint8_t(inside ? 255 : 0)});
        }
    return image;
}

class PlayerDataSpritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        std::string error;
        // The framed image has a known opaque square for the tight mesh to follow. The page below
        // is twice as wide and high, with room for two sprites, and its content does not matter to
        // the tests.
        ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/framed.png", Framed(64, 40), error)) << error;
        ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/page.png", Framed(128, 0), error)) << error;
    }
    // The description around the given sprites and atlases JSON, with two textures.
    bool Describe(const std::string& sprites, const std::string& atlases, PlayerDataDescription& description,
                  std::string& error)
    {
        // The order of the textures is relied on: framed comes first and page second, which gives
        // them path IDs 1 and 2 in the built file.
        const std::string json =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
                "textures": [{"path": "textures/framed", "file": "framed.png", "readable": true},
                             {"path": "textures/page", "file": "page.png"}],
                "sprites": )" +
            sprites + R"(, "spriteAtlases": )" + atlases + "}";
        // Texture files are read only after a successful parse, so a refusal by the parser reaches
        // the caller in error unchanged.
        return ParsePlayerDataDescription(json, description, error) &&
               LoadDescribedTextureFiles(description.textures, folder.Path(), error);
    }
    TemporaryDirectory folder{"builder-sprites"};
};

// Three sprites of one texture, each for its own path through the builder: a tight mesh, a plain
// quad with pivot, border and its own name, and a tight request on a 31 x 31 rectangle that ends
// up as a quad.
const char kSprites[] = R"([
    {"path": "sprites/tight", "texture": "textures/framed", "rect": [0, 0, 64, 64], "mesh": "tight",
     "pixelsPerUnit": 32, "atlasTags": ["ui", "hud"]},
    {"path": "sprites/quad", "name": "Quad", "texture": "textures/framed", "rect": [8, 4, 48, 40],
     "pivot": [0, 0], "border": [4, 3, 2, 1], "extrude": 2},
    {"path": "sprites/small", "texture": "textures/framed", "rect": [16, 16, 31, 31], "mesh": "tight",
     "listed": false}
])";
// The page is 128 wide. The tight sprite at x 64 reaches 64 + 64 = 128 and just fits, while the 48
// x 40 quad at the origin ends at x 48, so the two do not overlap.
const char kAtlases[] = R"([
    {"path": "atlases/ui", "tag": "ui", "texture": "textures/page", "listed": false,
     "sprites": [{"sprite": "sprites/tight", "position": [64, 0]}, {"sprite": "sprites/quad", "position": [0, 0]}]}
])";
} // namespace

TEST_F(PlayerDataSpritesTest, SpritesAndAtlasesAreStoredAndReadBack)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(Describe(kSprites, kAtlases, description, error)) << error;
    ASSERT_EQ(description.sprites.size(), 3u);
    ASSERT_EQ(description.spriteAtlases.size(), 1u);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // Points into build.files, which stays unchanged for the rest of the test.
    const PlayerDataFile* resources = nullptr;
    for (const PlayerDataFile& file : build.files)
        if (file.name == kPlayerDataResourcesName)
            resources = &file;
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    // The bytes go through an iterator pair, so zeros inside the binary data are kept.
    const std::string path =
        folder.Write("Data/resources.assets", std::string(resources->bytes.begin(), resources->bytes.end()));
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);

    // Textures first (path IDs 1 and 2), then the sprites in listed order, then the atlas.
    Texture2D* framed = Loaded<Texture2D>(path, 1);
    Texture2D* page = Loaded<Texture2D>(path, 2);
    Sprite* tight = Loaded<Sprite>(path, 3);
    Sprite* quad = Loaded<Sprite>(path, 4);
    // "listed": false does not keep an object out of the file: this sprite and the atlas after it
    // are still stored and take path IDs 5 and 6.
    Sprite* small = Loaded<Sprite>(path, 5);
    SpriteAtlas* atlas = Loaded<SpriteAtlas>(path, 6);
    ASSERT_TRUE(framed && page && tight && quad && small && atlas);

    // The tight mesh covers the opaque square (12 .. 52) and no more than one extra pixel around it.
    EXPECT_STREQ(tight->GetName(), "tight");
    // Still the sprite's own texture; loading an atlas that packs it does not bind it. That
    // happens only at SetAtlas below.
    EXPECT_EQ(tight->GetTexture(), framed);
    EXPECT_EQ(tight->GetPixelsToUnits(), 32.0f);
    EXPECT_NE(tight->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    // Taken as a copy before the sprite is bound, because GetTextureRect gives the place on the
    // page afterwards.
    const SpriteRect covered = tight->GetTextureRect();
    // The opaque square starts at 12 and is 40 wide. The bounds leave up to two pixels on each
    // side: 12 - 2 = 10 for the left edge and 40 + 2 * 2 = 44 for the width.
    EXPECT_GE(covered.x, 10.0f);
    EXPECT_LE(covered.x, 12.0f);
    EXPECT_GE(covered.width, 40.0f);
    EXPECT_LE(covered.width, 44.0f);
    ASSERT_EQ(tight->GetAtlasTags().size(), 2u);
    // Tags keep the order in which they were described.
    EXPECT_EQ(tight->GetAtlasTags()[1], "hud");

    // The "name" key wins over the path; without it, as for the tight sprite, the name is the last
    // part of the path.
    EXPECT_STREQ(quad->GetName(), "Quad");
    EXPECT_EQ(quad->GetRect().x, 8.0f);
    // The offset is measured from the middle of the rectangle: a pivot of 0 on a width of 48 gives
    // (0 - 0.5) * 48 = -24.
    EXPECT_EQ(quad->GetOffset().x, -24.0f);
    EXPECT_EQ(quad->GetBorder().x, 4.0f);
    EXPECT_EQ(quad->GetExtrude(), 2u);
    // Six indices are two triangles, the plain rectangle.
    EXPECT_EQ(quad->GetRenderData().GetSharedMesh().GetIndexCount(), 6u);
    // Too small for a tight mesh: the quad, the request still recorded.
    EXPECT_EQ(small->GetRenderData().GetSharedMesh().GetIndexCount(), 6u);
    EXPECT_NE(small->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    // Keys come from the paths: distinct sprites, distinct keys.
    EXPECT_FALSE(SpriteRenderDataKeyEqual()(tight->GetRenderDataKey(), quad->GetRenderDataKey()));

    EXPECT_EQ(atlas->GetTag(), "ui");
    EXPECT_TRUE(atlas->CanBindTo(tight));
    EXPECT_TRUE(atlas->CanBindTo(quad));
    // This sprite was not listed in the atlas, so it must not bind although it shares the texture
    // of the two that do.
    EXPECT_FALSE(atlas->CanBindTo(small));
    ASSERT_EQ(atlas->GetPackedSprites().size(), 2u);
    // Packed sprites and their names follow the order of the atlas's own list, and the names are
    // the sprites' names, not their paths.
    EXPECT_EQ(atlas->GetPackedSprites()[0].Get(), tight);
    EXPECT_EQ(atlas->GetPackedSpriteNames()[1], "Quad");
    const SpriteAtlasData* packed = atlas->FindRenderData(*tight);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->texture.Get(), page);
    // The place on the page is the packed position plus the start of the covered part. If the mesh
    // starts at 12, the result is 64 + 12 = 76. Nothing is subtracted, as the sprite's rectangle
    // starts at 0.
    EXPECT_EQ(packed->textureRect.x, 64.0f + covered.x);
    EXPECT_EQ(packed->textureRect.width, covered.width);
    // The y component of the transform holds the horizontal shift, so it grows by the packed x
    // position of 64.
    EXPECT_EQ(packed->uvTransform.y, tight->GetRenderData().uvTransform.y + 64.0f);
    // Compared with the full mask and not just with zero, since both bits have to be set.
    EXPECT_EQ(packed->settingsRaw & (kSpriteSettingPacked | kSpriteSettingPackingMode),
              kSpriteSettingPacked | kSpriteSettingPackingMode);

    // Bound to the atlas, the sprite samples the page at the packed place.
    tight->SetAtlas(atlas->GetInstanceID());
    EXPECT_EQ(tight->GetTexture(), page);
    EXPECT_EQ(tight->GetTextureRect().x, packed->textureRect.x);
    // The objects go while the engine, which ends with the test, is still alive.
    DeleteLiveObjects();
}

TEST_F(PlayerDataSpritesTest, BadSpritesAndAtlasesAreRefusedWithTheirPlace)
{
    // Each case has one fault, and the message names its place by index, as in sprites[1] for the
    // second packed entry. All of them are found without an engine, when the description is
    // parsed.
    const struct
    {
        const char* sprites;
        const char* atlases;
        const char* message;
    } cases[] = {
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 8, 8], "colour": 1}])", "[]",
         "sprites[0]: has an unknown key \"colour\""},
        {R"([{"path": "s", "texture": "textures/none", "rect": [0, 0, 8, 8]}])", "[]",
         "sprites[0].texture: \"textures/none\" is not a described texture"},
        {R"([{"path": "s", "texture": "textures/framed"}])", "[]", "sprites[0].rect: is missing"},
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 0, 8]}])", "[]",
         "sprites[0].rect: must have a width and a height above 0"},
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 8, 8], "mesh": "round"}])", "[]",
         "sprites[0].mesh: must be \"full\" or \"tight\""},
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 8, 8], "pixelsPerUnit": 0}])", "[]",
         "sprites[0].pixelsPerUnit: must be above 0"},
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 8]}])", "[]",
         "sprites[0].rect: must be an array of 4 numbers"},
        {R"([{"path": "textures/page", "texture": "textures/framed", "rect": [0, 0, 8, 8]}])", "[]",
         "sprites[0].path: \"textures/page\" names a resource, an asset, a texture or a sprite already"},
        {R"([{"path": "../s", "texture": "textures/framed", "rect": [0, 0, 8, 8]}])", "[]",
         "sprites[0].path: must be a relative path"},
        {"[]",
         R"([{"path": "a", "tag": "t", "texture": "textures/page", "sprites": [{"sprite": "s", "position": [0, 0]}]}])",
         "spriteAtlases[0].sprites[0].sprite: \"s\" is not a described sprite"},
        {R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 8, 8]}])",
         R"([{"path": "a", "tag": "t", "texture": "textures/page",
              "sprites": [{"sprite": "s", "position": [0, 0]}, {"sprite": "s", "position": [9, 9]}]}])",
         "spriteAtlases[0].sprites[1].sprite: \"s\" is packed twice"},
        {"[]", R"([{"path": "a", "texture": "textures/page"}])", "spriteAtlases[0].tag: is missing"},
    };
    for (const auto& c : cases)
    {
        // Adds the expected message to any failure in this turn of the loop, which tells the cases
        // apart.
        SCOPED_TRACE(c.message);
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(Describe(c.sprites, c.atlases, description, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A rect past its texture, or a packed sprite past the page, is refused when the data is built.
    for (
        const char* atlas :
        {R"([])",
         R"([{"path": "a", "tag": "t", "texture": "textures/page", "sprites": [{"sprite": "s", "position": [100, 0]}]}])"})
    {
        // The empty atlas list picks the case of the sprite rectangle. The text is compared as a
        // string, since comparing two char pointers would compare addresses.
        const bool rectOutside = std::string(atlas) == "[]";
        PlayerDataDescription description;
        std::string error;
        // Both descriptions are accepted at this point and fail only in the build. In the first,
        // the rectangle ends at 32 + 40 = 72 on a texture 64 wide; in the second, the sprite ends
        // at 100 + 64 = 164 on a page 128 wide.
        ASSERT_TRUE(Describe(rectOutside
                                 ? R"([{"path": "s", "texture": "textures/framed", "rect": [32, 0, 40, 8]}])"
                                 : R"([{"path": "s", "texture": "textures/framed", "rect": [0, 0, 64, 8]}])",
                             atlas, description, error))
            << error;
        // A separate engine for each of the two builds, gone at the end of the turn.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        EXPECT_FALSE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error));
        EXPECT_NE(error.find(rectOutside
                                 ? "sprites[0].rect: lies outside the texture \"textures/framed\""
                                 : "spriteAtlases[0].sprites[0].position: the sprite \"s\" does not fit"),
                  std::string::npos)
            << error;
    }
}
