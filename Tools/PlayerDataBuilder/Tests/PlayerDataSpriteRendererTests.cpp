// Sprite renderers in a described scene: the fields the builder sets and refuses, and what a level
// stores, read back through the engine's loader (the sprite by its path, the described size kept).
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Jobs/JobQueue.h"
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
// Checks sprite renderers from description to loaded level, over one white texture and one sprite
// that the fixture sets up anew for each test. Describe wraps a component's JSON in a scene and
// loads the texture file, after which the tests build inside a live PlayerDataEngine. One test
// walks through field values and looks for the refusal in the build's error. The other loads the
// built level, finds the renderer and compares it with the description, then unloads everything
// before the engine goes.
class PlayerDataSpriteRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        texturetool::RGBAImage image;
        image.width = image.height = 64;
        // Four bytes per pixel, all 255: opaque white.
        image.pixels.assign(64 * 64 * 4, 255);
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its image.
        ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/white.png", image, error)) << error;
    }
    // A scene of one object with the given components, over a 64 x 64 texture and a sprite of it.
    bool Describe(const std::string& components, PlayerDataDescription& description, std::string& error)
    {
        // The components text lands inside a JSON list, so it may be one object or several
        // separated by commas. The sprite is 64 pixels at 64 pixels per unit, which is 1 x 1 unit;
        // a described size other than that can be told from the sprite's own.
        const std::string json =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Tile", "components": [)" +
            components + R"(]}]},
                "textures": [{"path": "textures/white", "file": "white.png"}],
                "sprites": [{"path": "sprites/white", "texture": "textures/white", "rect": [0, 0, 64, 64],
                             "pixelsPerUnit": 64}]})";
        // The files are loaded only if the parse succeeded, so error holds the message of the step
        // that failed.
        return ParsePlayerDataDescription(json, description, error) &&
               LoadDescribedTextureFiles(description.textures, folder.Path(), error);
    }
    // A new fixture object is made for each test, so each has its own folder, which outlives the
    // engine and build local to the test body.
    TemporaryDirectory folder{"builder-sprite-renderers"};
};
} // namespace

TEST_F(PlayerDataSpriteRendererTest, FieldsOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* fields;
        const char* error; // null: built
    };
    // The first case must build, which shows that the surrounding description is sound and that 2,
    // the top of the draw mode range, is allowed. The refused numbers lie just outside their
    // ranges, such as 3 and -1 for a range of 0 to 2. A texture path in m_Sprite is refused
    // although the texture exists.
    const Case cases[] = {
        {R"({"m_Sprite": "sprites/white", "m_DrawMode": 2, "m_Size": [3, 1], "m_MaskInteraction": 1})",
         nullptr},
        {R"({"m_Sprite": "sprites/none"})", "fields.m_Sprite: \"sprites/none\" names no sprite"},
        {R"({"m_Sprite": "textures/white"})", "names no sprite"},
        {R"({"m_DrawMode": 3})", "the field \"m_DrawMode\" of SpriteRenderer takes a number from 0 to 2"},
        {R"({"m_MaskInteraction": -1})", "takes a number from 0 to 2"},
        {R"({"m_Size": [1, 2, 3]})", "takes an array of 2 numbers [x, y]"},
        {R"({"m_Size": [-1, 2]})", "takes [x, y] as numbers from at least 0"},
        {R"({"m_AdaptiveModeThreshold": 1.5})", "takes a number from 0 to 1"},
        {R"({"m_Mesh": "sprites/white"})", "stores no field \"m_Mesh\""},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // Describe has to succeed even for the bad cases: field values are checked when the data
        // is built, not when the description is parsed.
        ASSERT_TRUE(Describe(std::string(R"({"class": "SpriteRenderer", "fields": )") + c.fields + "}",
                             description, error))
            << c.fields << "\n"
            << error;
        // Each case gets its own engine, which ends with the loop turn, so a refused build leaves
        // nothing to the next one.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << "\n" << error;
        if (c.error != nullptr)
        {
            // Only a part is looked for, because the build's message also says where the field
            // stands.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << "\n" << error;
        }
    }
}

TEST_F(PlayerDataSpriteRendererTest, TheLevelStoresTheRendererAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    // The values are chosen to show mix-ups: red, green and blue are 0.5, 0.25 and 1, the size is
    // not square, and only m_FlipY is given, so m_FlipX has to stay false.
    ASSERT_TRUE(Describe(R"({"class": "SpriteRenderer", "fields": {"m_Sprite": "sprites/white",
                              "m_Color": [0.5, 0.25, 1, 1], "m_FlipY": true, "m_DrawMode": 1,
                              "m_Size": [3, 2], "m_SpriteSortPoint": 1}})",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // Paired with UnloadResourcesAndLevel at the end of the test.
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(SpriteRenderer::GetClassRuntimeType(), renderers, ObjectSortMode::kByInstanceID);
    // Exactly one renderer must exist before the first is taken. The cast below needs no check of
    // its own, as the search was for this type.
    ASSERT_EQ(renderers.size(), 1u);
    auto* renderer = static_cast<SpriteRenderer*>(renderers[0]);
    EXPECT_STREQ(renderer->GetGameObject().GetName(), "Tile");
    Sprite* sprite = renderer->GetSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "white");
    // The described reference alone would satisfy GetSprite; this one also needs the awake step to
    // have run on load.
    EXPECT_EQ(renderer->GetRegisteredSprite(), sprite) << "the awake registers the renderer with its sprite";
    EXPECT_FLOAT_EQ(renderer->GetColor().g, 0.25f);
    EXPECT_FALSE(renderer->GetFlipX());
    EXPECT_TRUE(renderer->GetFlipY());
    EXPECT_EQ(renderer->GetDrawMode(), 1);
    EXPECT_FLOAT_EQ(renderer->GetSize().x, 3.0f) << "the described size, not the sprite's";
    EXPECT_FLOAT_EQ(renderer->GetSize().y, 2.0f);
    EXPECT_EQ(renderer->GetSpriteSortPoint(), 1);
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());
    EXPECT_EQ(renderer->GetMaterialCount(), 1) << "the consistency check keeps one material";
    // Waits for the renderer's nine-slice work to finish before the unload destroys the renderer
    // it belongs to.
    SyncFence(renderer->GetNineSliceFence());
    UnloadResourcesAndLevel();
}
