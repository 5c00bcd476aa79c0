// Shader tags: the built-in IDs, case-insensitive interning, the reverse look-up, pass types and the
// sub-shader tag search.
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Every test starts with a newly created registry and drops it afterwards. The expected numbers
// rely on this: a tag interned by one test would otherwise move the first free ID, 28, for the
// next one.
class ShaderTagsTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateShaderTagRegistry(); }
    void TearDown() override { DestroyShaderTagRegistry(); }
};
} // namespace

TEST_F(ShaderTagsTest, BuiltinsLightModesAndTheNextID)
{
    // The look-up ignores letter case, so three spellings of LightMode share ID 1. The empty text
    // and "<invalid>" both give 0, the ID of no tag.
    const struct
    {
        const char* text;
        ShaderTagID id;
    } cases[] = {
        {"", 0},
        {"<invalid>", 0},
        {"LightMode", 1},
        {"lightmode", 1},
        {"LIGHTMODE", 1},
        {"ShadowCaster", 2},
        {"vertex", 4},
        {"TRUE", 7},
        {"Queue", 8},
        {"RenderPipeline", 17},
        {"Always", 18},
        {"ForwardBase", 19},
        {"forwardadd", 20},
        {"SRPDefaultUnlit", 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShaderTagFromString(c.text), c.id) << c.text;
    // IDs 0 to 27 are taken by the built-ins, and the look-ups above added nothing. The count is
    // therefore also the next ID to be handed out, which "Opaque" receives below.
    EXPECT_EQ(GetShaderTagCount(), 28u);
    EXPECT_EQ(ShaderTagFromString("Opaque"), 28);
    EXPECT_EQ(ShaderTagFromString("OPAQUE"), 28);
    EXPECT_EQ(ShaderTagToString(28), "Opaque"); // the first registration's case
    // The stored spelling comes back, not the "LightMode" that the first look-up above used.
    EXPECT_EQ(ShaderTagToString(1), "LIGHTMODE");
    EXPECT_EQ(ShaderTagToString(4), "Vertex");
    EXPECT_EQ(ShaderTagToString(0), "");
    // An ID that was not handed out gives a placeholder text instead of an empty one, which would
    // look like ID 0.
    EXPECT_EQ(ShaderTagToString(1000), "<unknown tag>");
    EXPECT_EQ(GetLightModeTagID(ShaderPassType::Vertex), kShaderTagVertex);
    EXPECT_EQ(GetLightModeTagID(ShaderPassType::ShadowCollector), kShaderTagShadowCollector);
}

TEST_F(ShaderTagsTest, PassTypesFromTheLightModeTag)
{
    const struct
    {
        const char* value; // null: no LightMode tag
        ShaderPassType type;
    } cases[] = {
        {nullptr, ShaderPassType::Always},
        {"ForwardBase", ShaderPassType::ForwardBase},
        {"FORWARDBASE", ShaderPassType::ForwardBase},
        {"ShadowCaster", ShaderPassType::ShadowCaster},
        {"Vertex", ShaderPassType::Vertex},
        {"MotionVectors", ShaderPassType::MotionVectors},
        {"SomethingElse", ShaderPassType::NeverExecuted},
    };
    for (const auto& c : cases)
    {
        ShaderTagMap tags;
        // Each map holds an unrelated tag, so the case without LightMode still searches a map that
        // is not empty.
        tags[ShaderTagFromString("RenderType")] = ShaderTagFromString("Opaque");
        if (c.value != nullptr)
            tags[ShaderTagFromString("LightMode")] = ShaderTagFromString(c.value);
        // A missing LightMode and an unrecognised one differ: the first gives Always, the second
        // NeverExecuted.
        EXPECT_EQ(PassTypeFromTags(tags), c.type) << (c.value != nullptr ? c.value : "none");
    }
}

TEST_F(ShaderTagsTest, SubShaderTagSearch)
{
    ShaderTagMap first, second;
    second[kShaderTagRenderType] = ShaderTagFromString("Transparent");
    first[kShaderTagQueue] = ShaderTagFromString("Geometry");
    const ShaderTagMap* maps[] = {&first, &second};
    // The search starts at map 0, which has only a Queue tag. With false as the last argument it
    // goes on to map 1; with true it stops at the starting map and finds nothing.
    EXPECT_EQ(IntShaderGetTag(maps, 2, 0, kShaderTagRenderType, false), ShaderTagFromString("Transparent"));
    EXPECT_EQ(IntShaderGetTag(maps, 2, 0, kShaderTagRenderType, true), kShaderTagNone);
    EXPECT_EQ(IntShaderGetTag(maps, 2, 1, kShaderTagRenderType, true), ShaderTagFromString("Transparent"));
    // A start of 5 lies past the two maps and gives no tag, as does a null array with a count of
    // 0.
    EXPECT_EQ(IntShaderGetTag(maps, 2, 5, kShaderTagQueue, true), kShaderTagNone);
    EXPECT_EQ(IntShaderGetTag(nullptr, 0, 0, kShaderTagQueue, false), kShaderTagNone);
}

TEST_F(ShaderTagsTest, ConcurrentInterningAgrees)
{
    constexpr int kThreads = 4, kNames = 100;
    // All rows get their full size before the threads start, and each thread writes only its own
    // row, so the results need no lock.
    std::vector<std::vector<ShaderTagID>> ids(kThreads, std::vector<ShaderTagID>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&ids, t]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    // Odd threads count down: at i = 0 they ask for Tag99 while even threads ask
                    // for Tag0. Each name is thus requested from both ends.
                    const int n = t % 2 == 0 ? i : kNames - 1 - i;
                    std::string name = "Tag" + std::to_string(n);
                    if (t == 1)
                        name[0] = 't'; // another letter case: the same tag
                    ids[size_t(t)][size_t(n)] = ShaderTagFromString(name.c_str());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // 400 requests add just 100 tags, giving 128.
    EXPECT_EQ(GetShaderTagCount(), 28u + kNames);
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[size_t(t)][size_t(i)], ids[0][size_t(i)]);
        EXPECT_GE(ids[0][size_t(i)], 28);
    }
}
