// The timeline camera shots: the mixer's choice of cameras A and B and the weight for one and two
// active clips (full weight, fading in and out, crossing, equal local times), clips too light or
// under a paused mixer, the brain from a game object or itself, the override released with the
// mixer, the time step outside playback, and the track naming its clips after their cameras and
// refusing clips of another asset type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Timeline/CameraShotTrack.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
namespace mp = RazezAraruz::Playables;
using Vevazuraduz::BrainFrame;
using Vevazuraduz::CameraShotBehaviour;
using Vevazuraduz::CameraShotClip;
using Vevazuraduz::CameraShotMixer;
using Vevazuraduz::CameraShotTrack;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::RedarudizedAdude;
using Vevazuraduz::VevazuraduzVirtualCamera;

[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);

class CameraShotTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        if (m_GraphMade)
            m_Graph.Destroy();
        m_GraphMade = false;
        DirectorManager::Get().ApplyCommands();
        for (ScriptingGCHandle& handle : m_BlendCurves)
        {
            if (auto* curve = static_cast<RA::AnimationCurve*>(GetGCHandleTarget(handle)))
                curve->Finalize();
            ReleaseGCHandle(handle);
        }
        m_BlendCurves.clear();
        m_Brains.clear();
        PipelineTest::TearDown();
    }
    mp::PlayableGraph& Graph()
    {
        if (!m_GraphMade)
            m_Graph = mp::PlayableGraph::Create();
        m_GraphMade = true;
        return m_Graph;
    }
    // A brain on an object with an engine camera.
    RedarudizedAdude* NewBrain()
    {
        ::GameObject* object = NewGameObject("Brain");
        Wrapper(object)->AddComponent<RA::Camera>();
        RedarudizedAdude* brain = Add<RedarudizedAdude>(*object);
        if (brain != nullptr)
            m_Brains.push_back(brain);
        // The brain's status-text drawer makes the hidden host, whose script is listed then.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::ScreenTextHost::ManagedClass())));
        return brain;
    }
    VevazuraduzVirtualCamera* NewCamera(const char* name)
    {
        return Add<VevazuraduzVirtualCamera>(*NewGameObject(name));
    }
    struct Input
    {
        VevazuraduzVirtualCamera* camera;
        float weight;
        double localTime;
        double duration;
    };
    // A mixer over one shot behaviour per input, weighted and timed as given.
    mp::ScriptPlayable<CameraShotMixer> NewMixer(std::initializer_list<Input> inputs)
    {
        auto mixer = mp::ScriptPlayable<CameraShotMixer>::Create(Graph(), 0);
        mixer.GetHandle().SetInputCount(static_cast<std::int32_t>(inputs.size()));
        std::int32_t port = 0;
        for (const Input& input : inputs)
        {
            auto shot = mp::ScriptPlayable<CameraShotBehaviour>::Create(Graph(), 0);
            shot.GetBehaviour()->m_Camera = input.camera;
            shot.GetHandle().SetDuration(input.duration);
            shot.GetHandle().SetTime(input.localTime);
            EXPECT_TRUE(Graph().Connect(shot, 0, mixer, port));
            mixer.GetHandle().SetInputWeightFromIndex(port, input.weight);
            ++port;
        }
        return mixer;
    }
    // One processed playback frame (or an evaluation) with the player data.
    void Process(mp::ScriptPlayable<CameraShotMixer> mixer, scripting::Object* playerData,
                 bool evaluate = false, double deltaTime = 0.02)
    {
        mp::FrameData frame{};
        frame.m_DeltaTime = deltaTime;
        frame.m_Flags = evaluate ? mp::FrameData::kEvaluate : 0u;
        CameraShotMixer* behaviour = mixer.GetBehaviour();
        behaviour->PrepareFrame(mixer, frame);
        behaviour->ProcessFrame(mixer, frame, playerData);
        KeepBlendCurves();
    }
    // Every override gives its frame's blend a new curve, whose keys are native memory freed by the
    // curve's finaliser once the collector finds it unreachable. The collector scans conservatively,
    // so a stale word can keep a dropped curve (a released frame's, or one the next override
    // replaced) past the end of the test, which then fails its memory check for a block that is
    // freed later (about one run in fifteen did). So each curve on the brains' frames is kept here
    // after every processed frame and freed by the tear-down; its finaliser then does nothing.
    void KeepBlendCurves()
    {
        for (RedarudizedAdude* brain : m_Brains)
            for (std::int32_t i = 0; i < brain->m_FrameStack->GetCount(); ++i)
            {
                BrainFrame* frame = brain->m_FrameStack->GetItem(i);
                RA::AnimationCurve* curve = frame->layerBlend != nullptr ? frame->layerBlend->Curve : nullptr;
                if (curve == nullptr || std::any_of(m_BlendCurves.begin(), m_BlendCurves.end(),
                                                    [&](const ScriptingGCHandle& kept)
                                                    { return GetGCHandleTarget(kept) == curve; }))
                    continue;
                AcquireStrongGCHandle(m_BlendCurves.emplace_back(), curve);
            }
    }
    static BrainFrame* OverrideFrame(RedarudizedAdude* brain, std::int32_t id)
    {
        for (std::int32_t i = 0; i < brain->m_FrameStack->GetCount(); ++i)
            if (brain->m_FrameStack->GetItem(i)->frameId == id)
                return brain->m_FrameStack->GetItem(i);
        return nullptr;
    }
    static IVirtualCamera* Of(VevazuraduzVirtualCamera* camera)
    {
        return camera != nullptr ? camera->AsInterface() : nullptr;
    }

    // The track's mixer creation (clip names, the invalid cast) and a clip's own playable.
    void CheckTrack();

    mp::PlayableGraph m_Graph{};
    bool m_GraphMade = false;
    // The brains the test made (their game objects live until the fixture's own tear-down), and the
    // blend curves their overrides made, held until the tear-down frees them.
    std::vector<RedarudizedAdude*> m_Brains;
    std::deque<ScriptingGCHandle> m_BlendCurves;
};

class CameraShotWarmUp : public WarmUpRun<CameraShotTest>
{
protected:
    void Exercise() override
    {
        RedarudizedAdude* brain = NewBrain();
        VevazuraduzVirtualCamera* a = NewCamera("A");
        if (brain == nullptr || a == nullptr)
            return;
        auto mixer = NewMixer({{a, 1.0f, 1.0, 5.0}, {a, 0.5f, 2.0, 5.0}});
        Process(mixer, brain->get_gameObject());
        Process(mixer, brain->get_gameObject(), true);
        CheckTrack();
    }
};
void WarmUpCameraShots()
{
    CameraShotWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_CameraShotWarmUp = AddTestWarmUp(&WarmUpCameraShots);

TEST_F(CameraShotTest, TheMixerChoosesTheCamerasAndTheWeightOfTheCrossFade)
{
    RedarudizedAdude* brain = NewBrain();
    VevazuraduzVirtualCamera* first = NewCamera("First");
    VevazuraduzVirtualCamera* second = NewCamera("Second");
    ASSERT_TRUE(brain != nullptr && first != nullptr && second != nullptr);
    struct Case
    {
        const char* what;
        std::vector<Input> inputs;
        VevazuraduzVirtualCamera* a;
        VevazuraduzVirtualCamera* b;
        float weight;
    };
    const Case cases[] = {
        {"one clip at weight 1 in its second half", {{first, 1.0f, 4.0, 5.0}}, nullptr, first, 1.0f},
        {"one clip fading in", {{first, 0.25f, 1.0, 5.0}}, nullptr, first, 0.25f},
        {"one clip fading out at 0.25", {{first, 0.25f, 4.0, 5.0}}, first, nullptr, 0.75f},
        {"crossing 0.3 (4 s) and 0.7 (1 s)",
         {{first, 0.3f, 4.0, 5.0}, {second, 0.7f, 1.0, 5.0}},
         second,
         first,
         0.3f},
        {"crossing 0.7 (1 s) and 0.3 (4 s)",
         {{first, 0.7f, 1.0, 5.0}, {second, 0.3f, 4.0, 5.0}},
         first,
         second,
         0.3f},
        {"equal times, the second longer",
         {{first, 0.6f, 2.0, 5.0}, {second, 0.4f, 2.0, 8.0}},
         first,
         second,
         0.4f},
        {"equal times, the second shorter",
         {{first, 0.6f, 2.0, 5.0}, {second, 0.4f, 2.0, 3.0}},
         second,
         first,
         0.6f},
        {"a clip of weight 0.0001 is ignored", {{first, 0.0001f, 2.0, 5.0}}, nullptr, nullptr, 1.0f},
        {"an empty input is ignored",
         {{nullptr, 1.0f, 2.0, 5.0}, {second, 1.0f, 4.0, 5.0}},
         nullptr,
         second,
         1.0f},
        {"nothing", {}, nullptr, nullptr, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mp::PlayableGraph graph = mp::PlayableGraph::Create();
        auto mixer = mp::ScriptPlayable<CameraShotMixer>::Create(graph, 0);
        mixer.GetHandle().SetInputCount(static_cast<std::int32_t>(c.inputs.size()));
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
        {
            auto shot = mp::ScriptPlayable<CameraShotBehaviour>::Create(graph, 0);
            shot.GetBehaviour()->m_Camera = c.inputs[i].camera;
            shot.GetHandle().SetDuration(c.inputs[i].duration);
            shot.GetHandle().SetTime(c.inputs[i].localTime);
            ASSERT_TRUE(graph.Connect(shot, 0, mixer, static_cast<std::int32_t>(i)));
            mixer.GetHandle().SetInputWeightFromIndex(static_cast<std::int32_t>(i), c.inputs[i].weight);
        }
        Process(mixer, brain->get_gameObject());
        const std::int32_t id = mixer.GetBehaviour()->get_OverrideId();
        ASSERT_GE(id, 0);
        BrainFrame* frame = OverrideFrame(brain, id);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->layerBlend->CameraA, Of(c.a));
        EXPECT_EQ(frame->layerBlend->CameraB, Of(c.b));
        EXPECT_NEAR(frame->layerBlend->Elapsed, c.weight, 1e-6f);
        EXPECT_FLOAT_EQ(frame->overrideDeltaTime, 0.02f) << "playback hands the frame's time step";
        // Destroying the mixer (with its graph) releases its override.
        graph.Destroy();
        DirectorManager::Get().ApplyCommands();
        EXPECT_EQ(OverrideFrame(brain, id), nullptr);
    }
}

TEST_F(CameraShotTest, APausedMixerOrNoBrainNamesNoCamera)
{
    RedarudizedAdude* brain = NewBrain();
    VevazuraduzVirtualCamera* first = NewCamera("First");
    ASSERT_TRUE(brain != nullptr && first != nullptr);
    auto mixer = NewMixer({{first, 1.0f, 1.0, 5.0}});
    mixer.GetHandle().Pause();
    // The brain itself as player data.
    Process(mixer, brain);
    BrainFrame* frame = OverrideFrame(brain, mixer.GetBehaviour()->get_OverrideId());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->layerBlend->CameraA, nullptr);
    EXPECT_EQ(frame->layerBlend->CameraB, nullptr);
    // No brain bound: nothing happens and no override is made.
    auto unbound = NewMixer({{first, 1.0f, 1.0, 5.0}});
    Process(unbound, nullptr);
    EXPECT_EQ(unbound.GetBehaviour()->get_OverrideId(), -1);
    Process(unbound, Wrapper(NewGameObject("Plain")));
    EXPECT_EQ(unbound.GetBehaviour()->get_OverrideId(), -1) << "a game object without a brain";
    // Player data of another kind is an invalid cast.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { Process(unbound, first->get_transform()); })),
              "System.InvalidCastException");
}

// Outside playback (an evaluation or a scrub) the brain gets the unscaled frame time: this player is
// always playing, so the no-damping step of editing tools never comes up.
TEST_F(CameraShotTest, EvaluationsOutsidePlaybackHandTheUnscaledFrameTime)
{
    ASSERT_TRUE(RA::Application::get_isPlaying());
    RedarudizedAdude* brain = NewBrain();
    VevazuraduzVirtualCamera* first = NewCamera("First");
    ASSERT_TRUE(brain != nullptr && first != nullptr);
    auto mixer = NewMixer({{first, 1.0f, 1.0, 5.0}});
    for (int evaluation = 0; evaluation < 3; ++evaluation)
    {
        SCOPED_TRACE(evaluation);
        Process(mixer, brain->get_gameObject(), true, 7.0);
        BrainFrame* override = OverrideFrame(brain, mixer.GetBehaviour()->get_OverrideId());
        ASSERT_NE(override, nullptr);
        EXPECT_EQ(override->overrideDeltaTime, RA::Time::get_unscaledDeltaTime());
        EXPECT_NE(override->overrideDeltaTime, 7.0f) << "not the frame data's step";
    }
    // Back in playback, the frame data's step.
    Process(mixer, brain->get_gameObject(), false, 0.04);
    EXPECT_FLOAT_EQ(OverrideFrame(brain, mixer.GetBehaviour()->get_OverrideId())->overrideDeltaTime, 0.04f);
}

TEST_F(CameraShotTest, TheTrackNamesItsClipsAndRefusesOtherAssets)
{
    CheckTrack();
}

void CameraShotTest::CheckTrack()
{
    auto* track = RA::ScriptableObject::CreateInstance<CameraShotTrack>();
    ASSERT_NE(track, nullptr);
    Track(NativePtrFromManagedObject(track));
    VevazuraduzVirtualCamera* camera = NewCamera("Closeup");
    ASSERT_NE(camera, nullptr);
    RA::Timeline::SequenceClip* clip = track->CreateClip<CameraShotClip>();
    ASSERT_NE(clip, nullptr);
    auto* shot = static_cast<CameraShotClip*>(clip->m_Asset);
    ASSERT_NE(shot, nullptr);
    Track(NativePtrFromManagedObject(shot));
    shot->m_CameraReference->defaultValue = camera;
    mp::Playable mixer = track->CreateTrackMixer(Graph(), nullptr, 3);
    ASSERT_TRUE(mixer.GetHandle().IsValid());
    EXPECT_EQ(mixer.GetHandle().GetInputCount(), 3);
    EXPECT_TRUE(scripting::StringEqualsUtf8(clip->m_DisplayName, "Closeup"));
    // The clip's own playable resolves the camera.
    mp::Playable made = shot->CreatePlayableBody(Graph(), nullptr);
    auto* behaviour = mp::ScriptPlayable<CameraShotBehaviour>::FromPlayable(made).GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->m_Camera, camera);
    EXPECT_TRUE(behaviour->get_IsValid());
    // A clip of another asset type on the track is an invalid cast in the mixer's creation.
    auto* other = RA::ScriptableObject::CreateInstance<RA::Timeline::ActivationClipAsset>();
    ASSERT_NE(other, nullptr);
    Track(NativePtrFromManagedObject(other));
    RA::Timeline::SequenceClip* wrong = track->CreateClip<CameraShotClip>();
    ASSERT_NE(wrong, nullptr);
    Track(NativePtrFromManagedObject(wrong->m_Asset));
    wrong->m_Asset = other;
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)track->CreateTrackMixer(Graph(), nullptr, 2); })),
              "System.InvalidCastException");
}
} // namespace
} // namespace enginetests
