// Line renderers in a described scene: the fields the builder sets and refuses, and what a level
// stores, read back through the engine's loader (positions, flags, the width curve's keys and the
// gradient in the particle systems' forms).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
class PlayerDataLineRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    bool Describe(const std::string& fields, PlayerDataDescription& description, std::string& error)
    {
        const std::string json =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Line", "components": [)"
            R"({"class": "LineRenderer", "fields": )" +
            fields + R"(}]}]}})";
        return ParsePlayerDataDescription(json, description, error);
    }
    TemporaryDirectory folder{"builder-line-renderers"};
};
} // namespace

TEST_F(PlayerDataLineRendererTest, FieldsOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* fields;
        const char* error; // null: built
    };
    const Case cases[] = {
        {R"({"m_Positions": [[0, 0, 0], [1, 2, 3]], "numCornerVertices": 90, "alignment": 1})", nullptr},
        {R"({"m_Positions": [[0, 0]]})", "takes an array of at most 4096 points [x, y, z]"},
        {R"({"m_Positions": [1, 2, 3]})", "points [x, y, z]"},
        {R"({"numCornerVertices": 91})", "takes a number from 0 to 90"},
        {R"({"numCapVertices": -1})", "takes a number from 0 to 90"},
        {R"({"alignment": 2})", "takes a number from 0 to 1"},
        {R"({"textureMode": 4})", "takes a number from 0 to 3"},
        {R"({"widthMultiplier": -1})", "takes a number from at least 0"},
        {R"({"colorGradient": {"colorKeys": [[0, 1, 1, 1]], "alphaKeys": [[0, 1], [1, 1]]}})", "colorKeys"},
        {R"({"widthCurve": 3})", "takes an object {\"keys\""},
        {R"({"m_Loop": 1})", "takes a boolean"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(Describe(c.fields, description, error)) << c.fields << "\n" << error;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << "\n" << error;
        if (c.error != nullptr)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << "\n" << error;
    }
}

TEST_F(PlayerDataLineRendererTest, TheLevelStoresTheLineAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(Describe(R"({"m_Positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], "m_Loop": true,
                             "m_UseWorldSpace": false, "widthMultiplier": 0.25,
                             "widthCurve": {"keys": [[0, 1, 0, 0], [1, 0.5, 0, 0]]},
                             "colorGradient": {"colorKeys": [[0, 1, 0, 0], [1, 0, 0, 1]],
                                               "alphaKeys": [[0, 1], [1, 0.5]]},
                             "numCornerVertices": 3, "numCapVertices": 2, "alignment": 1, "textureMode": 2,
                             "generateLightingData": true})",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> lines(kMemTempAlloc);
    FindAllObjectsOfType(LineRenderer::GetClassRuntimeType(), lines, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(lines.size(), 1u);
    auto* line = static_cast<LineRenderer*>(lines[0]);
    ASSERT_EQ(line->GetPositionCount(), 4u);
    EXPECT_EQ(line->GetPosition(2).x, 1.0f);
    EXPECT_EQ(line->GetPosition(2).y, 1.0f);
    EXPECT_TRUE(line->GetLoop());
    EXPECT_FALSE(line->GetUseWorldSpace());
    const LineParameters& params = line->GetParameters();
    EXPECT_EQ(params.widthMultiplier, 0.25f);
    ASSERT_EQ(params.widthCurve.m_Curve.size(), 2u);
    EXPECT_EQ(params.widthCurve.m_Curve[1].value, 0.5f);
    EXPECT_EQ(params.colorGradient.m_Keys[1].b, 1.0f);
    EXPECT_EQ(params.colorGradient.m_Keys[1].a, 0.5f);
    EXPECT_EQ(params.numCornerVertices, 3);
    EXPECT_EQ(params.numCapVertices, 2);
    EXPECT_EQ(params.alignment, LineAlignment::kTransformZ);
    EXPECT_EQ(params.textureMode, LineTextureMode::kStretchByPoint);
    EXPECT_TRUE(params.generateLightingData);
    UnloadResourcesAndLevel();
}
