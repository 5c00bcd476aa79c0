// The mixer weight rule: sums below one rescaled to one and reported, sums of one or more left and
// reported as 1, an empty sum left at 0, an invalid mixer reported as 0.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Timeline::AnimationWeightNormalizer;

class AnimationWeightNormalizerTest : public EngineTest
{
};

TEST_F(AnimationWeightNormalizerTest, RescalesSumsBelowOne)
{
    struct Case
    {
        std::vector<float> weights;
        float reported;
        std::vector<float> after;
    };
    const std::vector<Case> cases = {
        {{0.25f, 0.25f}, 0.5f, {0.5f, 0.5f}},   {{0.1f, 0.3f, 0.1f}, 0.5f, {0.2f, 0.6f, 0.2f}},
        {{0.75f, 0.75f}, 1.0f, {0.75f, 0.75f}}, {{1.0f, 0.0f}, 1.0f, {1.0f, 0.0f}},
        {{0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},     {{}, 0.0f, {}},
    };
    PlayableGraph graph = PlayableGraph::Create();
    for (const Case& c : cases)
    {
        Playable mixer = Playable::Create(graph, static_cast<std::int32_t>(c.weights.size()));
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            mixer.GetHandle().SetInputWeightFromIndex(static_cast<std::int32_t>(i), c.weights[i]);
        EXPECT_NEAR(AnimationWeightNormalizer::NormalizeMixer(mixer), c.reported, 1e-6f) << c.weights.size();
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_NEAR(mixer.GetHandle().GetInputWeightFromIndex(static_cast<std::int32_t>(i)), c.after[i],
                        1e-6f)
                << i;
    }
    EXPECT_EQ(AnimationWeightNormalizer::NormalizeMixer(Playable::Null), 0.0f);
    graph.Destroy();
}
} // namespace
} // namespace enginetests
