// The mixer weight rule: sums below one rescaled to one and reported, sums of one or more left and
// reported as 1, an empty sum left at 0, an invalid mixer reported as 0.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Animations::AnimationLayerMixerPlayable;
using RazezAraruz::Animations::AnimationMixerPlayable;
using RazezAraruz::Animations::AnimationPlayableOutput;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Timeline::AnimationWeightNormalizer;

// The initializer registers the animation module during static initialisation, before any test
// body runs. The bool exists only to make that call happen, hence maybe_unused.
[[maybe_unused]] const bool g_AnimationModuleLoaded = AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

class AnimationWeightNormalizerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The director's class records, statics and internal-call registrations made on first use
        // stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        // Playable handles point into the director manager's pools, so none may be used after this
        // call, and it runs while the base environment is still up.
        DestroyDirectorManager();
        EngineTest::TearDown();
    }

    // A mixer kind of `inputs` inputs, each fed by a plain playable with the given weight.
    template <class Mixer>
    static Mixer Fed(PlayableGraph graph, std::vector<float> weights)
    {
        // One input port is made per weight, so a weight's index is also its port; an empty list
        // gives a mixer without inputs.
        Mixer mixer = Mixer::Create(graph, static_cast<std::int32_t>(weights.size()));
        for (std::size_t i = 0; i < weights.size(); ++i)
        {
            // Connect takes the source and its output port first, then the destination and its
            // input port.
            graph.Connect(Playable::Create(graph, 0), 0, mixer, static_cast<std::int32_t>(i));
            mixer.GetHandle().SetInputWeightFromIndex(static_cast<std::int32_t>(i), weights[i]);
        }
        return mixer;
    }
    static float WeightOf(Playable playable, std::int32_t input)
    {
        return playable.GetHandle().GetInputWeightFromIndex(input);
    }
};

TEST_F(AnimationWeightNormalizerTest, RescalesSumsBelowOne)
{
    struct Case
    {
        std::vector<float> weights;
        float reported;
        std::vector<float> after;
    };
    // Rescaling divides by the sum: 0.1, 0.3 and 0.1 add up to 0.5, giving 0.2, 0.6 and 0.2. The
    // pair of 0.75 sums to 1.5, so the report is capped at 1 while the weights stay. The zero pair
    // and the empty list must not lead to a division by zero.
    const std::vector<Case> cases = {
        {{0.25f, 0.25f}, 0.5f, {0.5f, 0.5f}},   {{0.1f, 0.3f, 0.1f}, 0.5f, {0.2f, 0.6f, 0.2f}},
        {{0.75f, 0.75f}, 1.0f, {0.75f, 0.75f}}, {{1.0f, 0.0f}, 1.0f, {1.0f, 0.0f}},
        {{0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},     {{}, 0.0f, {}},
    };
    PlayableGraph graph = PlayableGraph::Create();
    for (const Case& c : cases)
    {
        // The inputs stay unconnected: weights belong to the mixer's input ports, and the rule
        // needs only their count and values.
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

TEST_F(AnimationWeightNormalizerTest, ChildrenAreNormalisedBeforeTheirParentsAndLayersModulate)
{
    // output -> root[0] -> converter -> layer; layer[0] <- mixer A; layer[1] <- pass-through <- inner
    // layer <- mixer B.
    PlayableGraph graph = PlayableGraph::Create();
    Playable root = Playable::Create(graph, 1);
    Playable converter = Playable::Create(graph, 1);
    graph.Connect(converter, 0, root, 0);
    AnimationLayerMixerPlayable layer = AnimationLayerMixerPlayable::Create(graph, 2);
    graph.Connect(layer, 0, converter, 0);
    AnimationMixerPlayable mixerA = Fed<AnimationMixerPlayable>(graph, {0.25f, 0.25f});
    graph.Connect(mixerA, 0, layer, 0);
    Playable pass = Playable::Create(graph, 1);
    graph.Connect(pass, 0, layer, 1);
    AnimationLayerMixerPlayable inner = AnimationLayerMixerPlayable::Create(graph, 1);
    graph.Connect(inner, 0, pass, 0);
    AnimationMixerPlayable mixerB = Fed<AnimationMixerPlayable>(graph, {0.2f, 0.2f});
    graph.Connect(mixerB, 0, inner, 0);
    // These start values are multiplied by what the child mixers report: 1.0 by mixer A's 0.5, and
    // 0.8 by the inner layer's 0.4.
    layer.GetHandle().SetInputWeightFromIndex(0, 1.0f);
    layer.GetHandle().SetInputWeightFromIndex(1, 0.8f);
    inner.GetHandle().SetInputWeightFromIndex(0, 1.0f);

    AnimationPlayableOutput output =
        AnimationPlayableOutput::Create(graph, scripting::StringNew("Anim"), nullptr);
    output.GetHandle().SetSourcePlayable(root.GetHandle());
    // The source port picks the root's input under which the layer mixer is looked for, here the
    // converter's branch.
    output.GetHandle().SetSourceOutputPort(0);

    // The mixers are gathered on construction, as the checks ahead of Evaluate show, so the graph
    // must be wired and the output's source and port set before this.
    AnimationWeightNormalizer* normalizer = AnimationWeightNormalizer::New(output);
    EXPECT_TRUE(normalizer->m_LayerMixer.GetHandle().IsValid());
    // The graph holds four mixers, but the outer layer mixer has its own field, m_LayerMixer, and
    // is not in this list.
    ASSERT_EQ(normalizer->m_Mixers->GetCount(), 3);
    normalizer->Evaluate();

    EXPECT_NEAR(WeightOf(mixerA, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(WeightOf(mixerB, 1), 0.5f, 1e-6f);
    // Mixer B summed 0.4: the inner layer's input became 0.4, then was rescaled to 1, and the inner
    // layer's 0.4 modulated its 0.8 in the outer layer to 0.32; mixer A set 0.5. The outer layer then
    // summed 0.82 and was rescaled.
    EXPECT_NEAR(WeightOf(inner, 0), 1.0f, 1e-6f);
    // About 0.61 and 0.39, which add up to 1. Were the inner layer handled before mixer B, it
    // would report 1 and the outer input would keep 0.8 instead of 0.32.
    EXPECT_NEAR(WeightOf(layer, 0), 0.5f / 0.82f, 1e-5f);
    EXPECT_NEAR(WeightOf(layer, 1), 0.32f / 0.82f, 1e-5f);
    graph.Destroy();
}

TEST_F(AnimationWeightNormalizerTest, OutputsWithoutALayerMixerNormaliseNothing)
{
    PlayableGraph graph = PlayableGraph::Create();
    Playable root = Playable::Create(graph, 1);
    Playable converter = Playable::Create(graph, 1);
    graph.Connect(converter, 0, root, 0);
    AnimationMixerPlayable mixer = Fed<AnimationMixerPlayable>(graph, {0.25f});
    graph.Connect(mixer, 0, converter, 0);
    AnimationPlayableOutput output =
        AnimationPlayableOutput::Create(graph, scripting::StringNew("Anim"), nullptr);
    output.GetHandle().SetSourcePlayable(root.GetHandle());
    struct Case
    {
        std::int32_t port;
    };
    // Port 0 reaches the converter, but an ordinary mixer sits below it instead of a layer mixer.
    // Ports -1 and 1 lie outside the root's single input and must be tolerated as well.
    for (const Case& c : {Case{0}, Case{-1}, Case{1}})
    {
        output.GetHandle().SetSourceOutputPort(c.port);
        // A new normalizer is needed for each port because the lookup happens on construction.
        AnimationWeightNormalizer* normalizer = AnimationWeightNormalizer::New(output);
        EXPECT_FALSE(normalizer->m_LayerMixer.GetHandle().IsValid()) << c.port;
        EXPECT_EQ(normalizer->m_Mixers->GetCount(), 0) << c.port;
        normalizer->Evaluate();
        // Normalising would have turned the lone 0.25 into 1. The mixer is shared by the three
        // passes, so a change in one would also show in the later ones.
        EXPECT_NEAR(WeightOf(mixer, 0), 0.25f, 1e-6f) << c.port;
    }
    graph.Destroy();
}
} // namespace
} // namespace enginetests
