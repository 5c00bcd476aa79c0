// The typed animation playables of the managed module over the engine's nodes: each Create makes its
// kind of node with the input count asked, a typed value refuses a valid handle of another kind and
// keeps a null one, the offset reads back its position and rotation, the controller playable's handle
// is set once, an invalid graph is refused by the engine, and the animation output is made with its
// target set and refuses an output of another kind.
#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
namespace typed = RazezAraruz::Animations;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Playables::PlayableHandle;

// The typed kinds' classes are the animation module's.
[[maybe_unused]] const bool g_AnimationModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

class ManagedAnimationPlayablesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Native = ::PlayableGraph::Create("typed");
        m_Graph = PlayableGraph{m_Native.node, m_Native.version};
    }
    void TearDown() override
    {
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    template <class T>
    static T* Node(PlayableHandle handle)
    {
        HPlayable native{static_cast<HandleNode*>(handle.m_Pointer), handle.m_Version, 0};
        return dynamic_cast<T*>(native.Resolve());
    }
    static PlayableHandle Managed(HPlayable handle) { return PlayableHandle{handle.node, handle.version}; }

    HPlayableGraph m_Native;
    PlayableGraph m_Graph{};
};

TEST_F(ManagedAnimationPlayablesTest, EachCreateMakesItsKindWithTheInputsAsked)
{
    typed::AnimationMixerPlayable mixer{};
    typed::AnimationLayerMixerPlayable layers{};
    typed::AnimationMotionXToDeltaPlayable delta{};
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&]
                  {
                      mixer = typed::AnimationMixerPlayable::Create(m_Graph, 3, true);
                      layers = typed::AnimationLayerMixerPlayable::Create(m_Graph, 2);
                      delta = typed::AnimationMotionXToDeltaPlayable::Create(m_Graph);
                  })),
              "");
    ASSERT_NE(Node<::AnimationMixerPlayable>(mixer.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationMixerPlayable>(mixer.GetHandle())->GetInputCount(), 3);
    ASSERT_NE(Node<::AnimationLayerMixerPlayable>(layers.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationLayerMixerPlayable>(layers.GetHandle())->GetInputCount(), 2);
    ASSERT_NE(Node<::AnimationMotionXToDeltaPlayable>(delta.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationMotionXToDeltaPlayable>(delta.GetHandle())->GetInputCount(), 1);

    const RazezAraruz::Playables::Playable untyped = mixer;
    EXPECT_TRUE(PlayableHandle::CompareVersion(untyped.GetHandle(), mixer.GetHandle()));
    EXPECT_TRUE(mixer.Equals(typed::AnimationMixerPlayable::FromHandle(mixer.GetHandle())));
    EXPECT_FALSE(mixer.Equals(typed::AnimationMixerPlayable::get_Null()));
    EXPECT_TRUE(typed::AnimationLayerMixerPlayable::op_Explicit(
                    typed::AnimationLayerMixerPlayable::op_Implicit(layers))
                    .Equals(layers));
}

TEST_F(ManagedAnimationPlayablesTest, AValidHandleOfAnotherKindIsRefused)
{
    typed::AnimationMixerPlayable mixer = typed::AnimationMixerPlayable::Create(m_Graph, 0);
    ASSERT_TRUE(mixer.m_Handle.IsValid());
    const PlayableHandle handle = mixer.GetHandle();
    struct Case
    {
        const char* kind;
        std::function<void()> wrap;
    };
    const std::vector<Case> cases = {
        {"layer mixer", [&] { typed::AnimationLayerMixerPlayable::FromHandle(handle); }},
        {"motion to delta", [&] { typed::AnimationMotionXToDeltaPlayable::FromHandle(handle); }},
        {"offset", [&] { typed::AnimationOffsetPlayable::FromHandle(handle); }},
        {"controller", [&] { typed::AnimatorControllerPlayableMembers::FromHandle(handle); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionClassName(CatchManaged(c.wrap)), "System.InvalidCastException") << c.kind;
    EXPECT_EQ(CatchManaged([&] { typed::AnimationOffsetPlayable::FromHandle(PlayableHandle::get_Null()); }),
              nullptr)
        << "a null handle is kept without complaint";
    EXPECT_EQ(CatchManaged([&] { typed::AnimationMixerPlayable::FromHandle(handle); }), nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, TheOffsetReadsBackWhatItWasMadeWith)
{
    const RazezAraruz::Vector3 position{1.0f, 2.0f, 3.0f};
    const RazezAraruz::Quaternion rotation{0.0f, 0.6f, 0.0f, 0.8f};
    typed::AnimationOffsetPlayable offset =
        typed::AnimationOffsetPlayable::Create(m_Graph, position, rotation, 1);
    ASSERT_NE(Node<::AnimationOffsetPlayable>(offset.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationOffsetPlayable>(offset.GetHandle())->GetInputCount(), 1);
    const RazezAraruz::Vector3 p = offset.GetPosition();
    const RazezAraruz::Quaternion q = offset.GetRotation();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
}

TEST_F(ManagedAnimationPlayablesTest, TheControllerPlayablesHandleIsSetOnce)
{
    ::AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Native.Resolve(), nullptr);
    ASSERT_NE(node, nullptr);
    typed::AnimatorControllerPlayable value{PlayableHandle::get_Null()};
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&] {
                      value =
                          typed::AnimatorControllerPlayableMembers::FromHandle(Managed(node->GetHandle()));
                  })),
              "");
    EXPECT_EQ(value.m_Handle.m_Pointer, node->GetHandle().node);
    EXPECT_EQ(
        ExceptionClassName(CatchManaged(
            [&] { typed::AnimatorControllerPlayableMembers::SetHandle(value, Managed(node->GetHandle())); })),
        "System.InvalidOperationException");
}

TEST_F(ManagedAnimationPlayablesTest, AnInvalidGraphIsRefused)
{
    const PlayableGraph none{nullptr, 0};
    EXPECT_NE(CatchManaged([&] { typed::AnimationMixerPlayable::Create(none, 1); }), nullptr);
    EXPECT_NE(CatchManaged([&] { typed::AnimationMotionXToDeltaPlayable::Create(none); }), nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, TheAnimationOutputIsMadeWithItsTargetAndRefusesOtherOutputs)
{
    typed::AnimationPlayableOutput output = typed::AnimationPlayableOutput::get_Null();
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&] {
                      output = typed::AnimationPlayableOutput::Create(m_Graph, scripting::StringNew("Anim"),
                                                                      nullptr);
                  })),
              "");
    ASSERT_TRUE(output.m_Handle.IsValid()) << "a null target still gives an output";
    HPlayableOutput native{static_cast<HandleNode*>(output.m_Handle.m_Pointer), output.m_Handle.m_Version, 0};
    ASSERT_NE(dynamic_cast<::AnimationPlayableOutput*>(native.Resolve()), nullptr);
    RazezAraruz::Animator* target = reinterpret_cast<RazezAraruz::Animator*>(1);
    EXPECT_EQ(CatchManaged([&] { target = output.GetTarget(); }), nullptr);
    EXPECT_EQ(target, nullptr);

    const RazezAraruz::Playables::PlayableOutput untyped = output;
    EXPECT_TRUE(RazezAraruz::Playables::PlayableOutputHandle::CompareVersion(
        typed::AnimationPlayableOutput::op_Explicit(untyped).GetHandle(), output.GetHandle()));

    ::PlayableOutput* script = m_Native.Resolve()->CreateScriptOutput("script");
    ASSERT_NE(script, nullptr);
    const HPlayableOutput other = script->GetHandle();
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] {
                      typed::AnimationPlayableOutput::FromHandle({other.node, other.version});
                  })),
              "System.InvalidCastException");
}
} // namespace
