// Line and trail renderers in a described scene: the fields the builder sets and refuses, and what a
// level stores, read back through the engine's loader (positions, flags, the width curve's keys and
// the gradient in the particle systems' forms).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// Scenes with a single object "Line" are built in-process from JSON text, to check which line and
// trail renderer fields the build takes and which it refuses. Describe turns a fields object into
// a PlayerDataDescription, a PlayerDataEngine is made and must be ready, and BuildPlayerData then
// takes or refuses the values. The two storing tests pass the build on to
// LoadBuiltResourcesAndLevel with the fixture's folder, find the component by its type, compare it
// with the description and unload at the end.
class PlayerDataLineRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // The fields text goes into the JSON unescaped, so it must be a whole JSON object. The result
    // covers parsing alone: {"alignment": 2} passes here and is refused later by BuildPlayerData.
    bool Describe(const std::string& fields, PlayerDataDescription& description, std::string& error,
                  const char* className = "LineRenderer")
    {
        // The last piece closes, in order, the component, the component list, the object, the
        // object list, the scene and the root.
        const std::string json =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Line", "components": [)"
            R"({"class": ")" +
            std::string(className) + R"(", "fields": )" + fields + R"(}]}]}})";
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
        // Rows that give two values test the line renderer; a third value names another class.
        const char* className = "LineRenderer";
    };
    // The first row sits on the limits: 90 corner vertices and alignment 1 are built, while 91 and
    // 2 are refused below. The trail's m_Positions row holds a well-formed point, so its refusal
    // is due to the class and not to the value.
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
        {R"({"m_Time": 2.5, "m_MinVertexDistance": 0.2, "numCapVertices": 90})", nullptr, "TrailRenderer"},
        {R"({"m_Time": -1})", "takes a number from at least 0", "TrailRenderer"},
        {R"({"m_MinVertexDistance": -0.5})", "takes a number from at least 0", "TrailRenderer"},
        {R"({"m_Emitting": 1})", "takes a boolean", "TrailRenderer"},
        {R"({"numCornerVertices": 91})", "takes a number from 0 to 90", "TrailRenderer"},
        {R"({"m_Positions": [[0, 0, 0]]})", "m_Positions", "TrailRenderer"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // A row has to parse, even one with a bad value, or it would never reach the field checks
        // in the build.
        ASSERT_TRUE(Describe(c.fields, description, error, c.className)) << c.fields << "\n" << error;
        // Engine and build are local to the loop body, so a refused row leaves neither behind for
        // the next one.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << "\n" << error;
        if (c.error != nullptr)
        {
            // The expected text is only a part of the message, so the wording around it may change
            // without breaking the row.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << "\n" << error;
        }
    }
}

TEST_F(PlayerDataLineRendererTest, TheLevelStoresTheLineAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    // The fractions used here, 0.25 and 0.5, are exact in binary, which lets the checks below
    // compare floats with EXPECT_EQ.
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
    // Exactly one match also makes lines[0] below valid to read.
    ASSERT_EQ(lines.size(), 1u);
    auto* line = static_cast<LineRenderer*>(lines[0]);
    ASSERT_EQ(line->GetPositionCount(), 4u);
    // Point 2 is [1, 1, 0]. Its neighbours [1, 0, 0] and [0, 1, 0] each differ from it in x or y,
    // so an order shifted by one fails one of these two checks.
    EXPECT_EQ(line->GetPosition(2).x, 1.0f);
    EXPECT_EQ(line->GetPosition(2).y, 1.0f);
    EXPECT_TRUE(line->GetLoop());
    EXPECT_FALSE(line->GetUseWorldSpace());
    const LineParameters& params = line->GetParameters();
    EXPECT_EQ(params.widthMultiplier, 0.25f);
    ASSERT_EQ(params.widthCurve.m_Curve.size(), 2u);
    EXPECT_EQ(params.widthCurve.m_Curve[1].value, 0.5f);
    // The description lists colours and alphas apart, but both land in m_Keys: entry 1 takes blue
    // from [1, 0, 0, 1], where the first number is the time, and alpha from [1, 0.5].
    EXPECT_EQ(params.colorGradient.m_Keys[1].b, 1.0f);
    EXPECT_EQ(params.colorGradient.m_Keys[1].a, 0.5f);
    EXPECT_EQ(params.numCornerVertices, 3);
    EXPECT_EQ(params.numCapVertices, 2);
    // The description gives the number 1 for the alignment, and below it 2 for the texture mode;
    // the enum names pin what those numbers select.
    EXPECT_EQ(params.alignment, LineAlignment::kTransformZ);
    EXPECT_EQ(params.textureMode, LineTextureMode::kStretchByPoint);
    EXPECT_TRUE(params.generateLightingData);
    UnloadResourcesAndLevel();
}

TEST_F(PlayerDataLineRendererTest, TheLevelStoresTheTrailAsDescribed)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(Describe(R"({"m_Time": 1.25, "m_MinVertexDistance": 0.05, "m_Autodestruct": true,
                             "m_Emitting": false, "widthMultiplier": 0.5,
                             "widthCurve": {"keys": [[0, 1, 0, 0], [1, 0, 0, 0]]},
                             "colorGradient": {"colorKeys": [[0, 1, 1, 0], [1, 1, 0, 0]],
                                               "alphaKeys": [[0, 1], [1, 0]]},
                             "numCornerVertices": 2, "numCapVertices": 1, "alignment": 0, "textureMode": 1,
                             "generateLightingData": true})",
                         description, error, "TrailRenderer"))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> trails(kMemTempAlloc);
    FindAllObjectsOfType(TrailRenderer::GetClassRuntimeType(), trails, ObjectSortMode::kByInstanceID);
    // The count fails if a trail from elsewhere is still loaded, which is why both storing tests
    // end by unloading.
    ASSERT_EQ(trails.size(), 1u);
    auto* trail = static_cast<TrailRenderer*>(trails[0]);
    EXPECT_EQ(trail->GetTime(), 1.25f);
    // 0.05 has no exact binary form, so this holds only if the value is stored as the float
    // nearest to it, with no further rounding on the way.
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.05f);
    EXPECT_TRUE(trail->GetAutodestruct());
    EXPECT_FALSE(trail->GetEmitting());
    const LineParameters& params = trail->GetParameters();
    EXPECT_EQ(params.widthMultiplier, 0.5f);
    ASSERT_EQ(params.widthCurve.m_Curve.size(), 2u);
    EXPECT_EQ(params.widthCurve.m_Curve[1].value, 0.0f);
    // Key 0 is yellow with g 1 and key 1 is red with g 0, so swapped keys would show here.
    EXPECT_EQ(params.colorGradient.m_Keys[0].g, 1.0f);
    EXPECT_EQ(params.colorGradient.m_Keys[1].a, 0.0f);
    EXPECT_EQ(params.numCornerVertices, 2);
    EXPECT_EQ(params.numCapVertices, 1);
    EXPECT_EQ(params.alignment, LineAlignment::kView);
    EXPECT_EQ(params.textureMode, LineTextureMode(1));
    EXPECT_TRUE(params.generateLightingData);
    UnloadResourcesAndLevel();
}
