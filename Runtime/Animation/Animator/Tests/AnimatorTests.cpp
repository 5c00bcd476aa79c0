// The animator component: its stored form and the version-2 physics rule, initialisation with and
// without an avatar or a hierarchy, its own graph and output, the own output kept first among the
// bound outputs, the controller playable kept or dropped on disable, Rebind with and without the
// default values, the rebind refused while the output is written, complete culling pausing the bound
// sources, and outputs of other graphs forgetting a destroyed animator.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"

using namespace animatortests;

namespace
{
// Stored animator data of version 2: the physics choice as a bool (absent when hasPhysics is false).
class LegacyAnimator final : public Behaviour
{
    // Writes the older stored layout so the tests can load it as an Animator. The two public
    // switches decide whether the physics field exists at all and what it holds.
    DECLARE_OBJECT_CLASS(LegacyAnimator, Behaviour)
    DECLARE_OBJECT_TRANSFER(LegacyAnimator)
public:
    LegacyAnimator(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // False leaves the field out of the stored data entirely, which is a different case from
    // storing it as false.
    bool hasPhysics = true;
    bool animatePhysics = false;
    // Stored as a plain int. The version test expects 2 to load as kCullCompletely.
    int32_t culling = 2;

protected:
    // Both overrides are empty: the object only has to be written, so enabling it must not enter
    // it with any manager.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};
IMPLEMENT_OBJECT_CLASS(LegacyAnimator, 90195, "", kObjectClassNone)

template <class TransferFunction>
void LegacyAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The animator's own data is version 3, so marking this as 2 is what sends the load through
    // the conversion of older data.
    transfer.SetVersion(2);
    // Empty references, written only because the older layout has these two fields before the
    // culling mode.
    PPtr<Avatar> avatar;
    PPtr<RuntimeAnimatorController> controller;
    transfer.Transfer(avatar, "m_Avatar");
    transfer.Transfer(controller, "m_Controller");
    transfer.Transfer(culling, "m_CullingMode");
    // The same function describes the type tree and writes the bytes, so skipping the field here
    // removes it from both and they stay in step.
    if (hasPhysics)
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
    transfer.Align();
}
IMPLEMENT_OBJECT_TRANSFER(LegacyAnimator)

bool RegisterLegacyAnimator()
{
    return LegacyAnimator::RegisterClass("Tests");
}
REGISTER_ENGINE_CLASS("LegacyAnimator", kEngineClassOrderBehaviours + 60, &RegisterLegacyAnimator);

// Sends a configured animator through memory into a second one, then checks names and types in its
// type tree. Renaming a stored field or changing its type makes this fail even when the round trip
// still works.
TEST_F(AnimatorTest, StoredFormRoundTripsWithItsTypeTree)
{
    Animator* source = Make<Animator>();
    source->Reset();
    source->SetCullingMode(AnimatorCullingMode::kCullUpdateTransforms);
    source->SetUpdateMode(AnimatorUpdateMode::kUnscaledTime);
    source->SetApplyRootMotion(true);
    source->SetLinearVelocityBlending(true);
    source->SetHasTransformHierarchy(false);
    source->SetAllowConstantClipSamplingOptimization(false);
    source->SetKeepAnimatorControllerStateOnDisable(true);
    AnimatorController* controller = NewController();
    source->SetRuntimeAnimatorController(controller);

    dynamic_array<uint8_t> bytes;
    // An assert rather than an expect, since the read below has nothing to work on if the write
    // failed.
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Animator* copy = Make<Animator>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetCullingMode(), AnimatorCullingMode::kCullUpdateTransforms);
    EXPECT_EQ(copy->GetUpdateMode(), AnimatorUpdateMode::kUnscaledTime);
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_TRUE(copy->GetLinearVelocityBlending());
    EXPECT_FALSE(copy->GetHasTransformHierarchy());
    EXPECT_FALSE(copy->GetAllowConstantClipSamplingOptimization());
    EXPECT_TRUE(copy->GetKeepAnimatorControllerStateOnDisable());
    // The reference is resolved back to the live controller object, so the pointers themselves are
    // equal.
    EXPECT_EQ(copy->GetRuntimeAnimatorController(), controller);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    // Raising the stored version means revisiting the version 2 test below, which relies on 2
    // being older than the current form.
    EXPECT_EQ(root.GetNode().m_Version, 3);
    struct Field
    {
        const char* name;
        const char* type;
    };
    // Both modes are enums in code but ints in the stored form, and the controller is typed by its
    // base class although the object set above is an AnimatorController.
    const Field fields[] = {{"m_Avatar", "PPtr<Avatar>"},
                            {"m_Controller", "PPtr<RuntimeAnimatorController>"},
                            {"m_CullingMode", "int"},
                            {"m_UpdateMode", "int"},
                            {"m_ApplyRootMotion", "bool"},
                            {"m_LinearVelocityBlending", "bool"},
                            {"m_HasTransformHierarchy", "bool"},
                            {"m_AllowConstantClipSamplingOptimization", "bool"},
                            {"m_KeepAnimatorControllerStateOnDisable", "bool"}};
    for (const Field& field : fields)
    {
        const TypeTreeIterator child = root.FindChild(field.name);
        // Stops here when a field is missing, because the type is read from the child on the next
        // line.
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(child.Type(), field.type) << field.name;
    }
}

// Loads the older layout three times and checks the derived update mode: flag true gives
// kAnimatePhysics, flag false gives kNormal, and no flag at all gives kNormal too.
TEST_F(AnimatorTest, VersionTwoDataTakesTheUpdateModeFromThePhysicsFlag)
{
    struct Case
    {
        bool hasField;
        bool physics;
        AnimatorUpdateMode expected;
    };
    // In the last row the physics value is never written, so the expected mode comes from the
    // default for a missing field.
    const Case cases[] = {{true, true, AnimatorUpdateMode::kAnimatePhysics},
                          {true, false, AnimatorUpdateMode::kNormal},
                          {false, false, AnimatorUpdateMode::kNormal}};
    for (const Case& c : cases)
    {
        LegacyAnimator* legacy = Make<LegacyAnimator>();
        legacy->hasPhysics = c.hasField;
        legacy->animatePhysics = c.physics;
        Animator* loaded = ReadAsAnimator(*legacy);
        EXPECT_EQ(loaded->GetUpdateMode(), c.expected) << c.hasField << c.physics;
        // The culling mode was stored as 2 in each case, and the conversion of the update mode
        // must leave it alone.
        EXPECT_EQ(loaded->GetCullingMode(), AnimatorCullingMode::kCullCompletely);
    }
}

// An animator needs either an avatar constant or a transform hierarchy to bind. With neither,
// initialisation fails quietly; with a hierarchy alone, the animator makes an empty constant and
// owns it.
TEST_F(AnimatorTest, InitializesWithAnEmptyOwnedConstantOnlyWithAHierarchy)
{
    Animator* flat = NewAnimator("Flat", nullptr, false);
    EXPECT_FALSE(flat->IsInitialized());
    // An explicit request fails as well, so the missing initialisation is not just a matter of it
    // being postponed.
    EXPECT_FALSE(flat->EnsureInitialized());
    EXPECT_EQ(flat->GetMaxLayerCount(), 0);
    // The version counts bindings: it is still 1 here where nothing was bound, and at least 2 for
    // the animator below that did bind.
    EXPECT_EQ(flat->GetBindingConstant().m_BindingVersion, 1u);

    Animator* generic = NewAnimator("Generic", nullptr, true);
    EXPECT_TRUE(generic->IsInitialized());
    ASSERT_NE(generic->GetAvatarData().m_Constant, nullptr);
    EXPECT_TRUE(generic->GetAvatarData().m_OwnsConstant);
    EXPECT_GE(generic->GetBindingConstant().m_BindingVersion, 2u);

    // A code-made avatar's constant is used as it is, not owned.
    Avatar avatar;
    Skeleton skeleton;
    SkeletonPose pose;
    // The null third argument means no human description, so this is a generic avatar, here with
    // an empty skeleton and pose.
    ASSERT_TRUE(avatar.SetAvatarConstant(skeleton, pose, nullptr));
    flat->SetAvatar(&avatar);
    flat->Rebind(false);
    EXPECT_TRUE(flat->IsInitialized());
    // Pointer equality shows the constant is shared with the avatar. The ownership flag must then
    // be false, or the animator would free memory that belongs to the avatar.
    EXPECT_EQ(flat->GetAvatarData().m_Constant, avatar.GetAvatarConstant());
    EXPECT_FALSE(flat->GetAvatarData().m_OwnsConstant);
    // Taking the avatar away clears the animator at once. It also has to happen before the local
    // avatar goes out of scope, so that the animator does not keep a pointer to it.
    flat->SetAvatar(nullptr);
    EXPECT_FALSE(flat->IsInitialized());
}

// Follows one controller from the animator's own graph through its output to the playable, then
// adds an output from a second graph to check the order of the bound lists.
TEST_F(AnimatorTest, OwnGraphPlaysTheControllerThroughItsOutputFirstInTheList)
{
    AnimatorController* controller = NewController();
    Animator* animator = NewAnimator("Cube", controller);
    ASSERT_TRUE(animator->IsInitialized());
    PlayableGraph* graph = animator->GetOwnGraph();
    ASSERT_NE(graph, nullptr);
    // The graph is named after the game object, \"Cube\", with \".Animator\" added.
    EXPECT_EQ(graph->GetName(), "Cube.Animator");
    EXPECT_EQ(graph->GetTimeUpdateMode(), DirectorUpdateMode::kGameTime);
    EXPECT_EQ(graph->GetEvaluationStage(), DirectorStage::kAnimationBegin);
    AnimationPlayableOutput* own = animator->GetOwnOutput();
    ASSERT_NE(own, nullptr);
    // The id is the CRC-32 of exactly these 13 characters, so changing one letter of the name
    // changes the id.
    EXPECT_EQ(own->GetNameId(), ComputeCrc32("AnimatorOuput", 13));
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_EQ(own->GetSourcePlayable(), playable);
    // The controller built by the test support has two layers.
    EXPECT_EQ(animator->GetMaxLayerCount(), 2);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], playable);
    EXPECT_TRUE(animator->HasBoundPlayables());

    // Another graph's output targets the animator; after a rebuild of the own controller playable the
    // own output still comes first.
    PlayableGraph* other = PlayableGraph::Create("other").Resolve();
    ASSERT_NE(other, nullptr);
    // Built from the same controller but living in the other graph, so it is a separate playable
    // with its own state.
    AnimatorControllerPlayable* foreign = CreateAnimatorControllerPlayable(*other, controller);
    AnimationPlayableOutput* output = CreateAnimationOutput(*other, "timeline");
    output->SetSourcePlayable(foreign);
    // Setting the target is what enters the output in the animator's bound list; setting the
    // source alone does not involve the animator.
    output->SetTarget(animator);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    // Rebinding with defaults replaces the own controller playable. Were the own output simply
    // appended again, it would land behind \"timeline\", and the checks on index 0 and 1 would
    // fail.
    animator->Rebind(true);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_EQ(animator->GetBoundOutputs()[0].m_Output.Resolve(), animator->GetOwnOutput());
    EXPECT_EQ(animator->GetBoundOutputs()[1].m_Output.Resolve(), output);
    EXPECT_EQ(animator->GetControllerPlayables().size(), 2u);
    // The playables follow the order of the outputs, so the own one leads here as well.
    EXPECT_EQ(animator->GetControllerPlayables()[0], animator->GetOwnControllerPlayable());

    // Switching the output to nothing takes it out of the list.
    output->SetTarget(nullptr);
    // The one left is the animator's own output.
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);
}

// Tells the two kinds of rebind apart by watching the controller playable: false binds again
// around the existing one, true destroys it and makes a new one.
TEST_F(AnimatorTest, RebindWithDefaultsRestartsTheControllerWithoutKeepsIt)
{
    Animator* animator = NewAnimator("Cube", NewController());
    AnimatorControllerPlayable* first = animator->GetOwnControllerPlayable();
    ASSERT_NE(first, nullptr);
    // The handle can still be asked about after the playable is gone. Comparing pointers would not
    // do, because a new playable may be given the same address.
    const HPlayable firstHandle = first->GetHandle();
    const uint32_t version = animator->GetBindingConstant().m_BindingVersion;
    animator->Rebind(false);
    EXPECT_EQ(animator->GetOwnControllerPlayable(), first);
    EXPECT_TRUE(Alive(firstHandle));
    // The same playable with a higher version proves that a binding did take place and the call
    // was not just ignored.
    EXPECT_GT(animator->GetBindingConstant().m_BindingVersion, version);
    animator->Rebind(true);
    EXPECT_FALSE(Alive(firstHandle));
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_TRUE(animator->IsInitialized());

    // While the output is written a rebind is refused.
    const HPlayable secondHandle = animator->GetOwnControllerPlayable()->GetHandle();
    const uint32_t before = animator->GetBindingConstant().m_BindingVersion;
    // Raised by hand to put the animator in the state it has during an output write. Both Rebind
    // and ClearAnimator must then do nothing, since either would take away bindings in use.
    animator->SetFlag(kAnimatorWritingOutput, true);
    animator->Rebind(false);
    animator->ClearAnimator();
    EXPECT_EQ(animator->GetBindingConstant().m_BindingVersion, before);
    EXPECT_TRUE(animator->IsInitialized());
    // Lowered again so that later clears, including those when the animator is destroyed, are no
    // longer refused.
    animator->SetFlag(kAnimatorWritingOutput, false);
    EXPECT_TRUE(Alive(secondHandle));
}

// Runs the same off and on cycle with and without the keep option. The bindings are dropped either
// way; only the controller playable, and with it the state, depends on the option.
TEST_F(AnimatorTest, DeactivationKeepsTheControllerStateOnlyWhenAsked)
{
    for (bool keep : {false, true})
    {
        Animator* animator = NewAnimator(keep ? "Kept" : "Dropped", NewController());
        animator->SetKeepAnimatorControllerStateOnDisable(keep);
        ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
        // Taken before the deactivation, because in the dropped case there is no playable left to
        // ask afterwards.
        const HPlayable handle = animator->GetOwnControllerPlayable()->GetHandle();
        GameObjectSetActive(animator->GetGameObject(), false);
        EXPECT_FALSE(animator->IsInitialized());
        EXPECT_EQ(Alive(handle), keep) << keep;
        EXPECT_EQ(animator->GetOwnControllerPlayable() != nullptr, keep) << keep;
        GameObjectSetActive(animator->GetGameObject(), true);
        EXPECT_NE(animator->GetOwnControllerPlayable(), nullptr);
        // Without the option a playable exists again but it is a new one, so the old handle stays
        // dead. With it, the handle still names the same playable.
        EXPECT_EQ(Alive(handle), keep) << keep;
        EXPECT_TRUE(animator->EnsureInitialized());
    }
}

// Drives visibility through a renderer and watches the play state of the controller playable.
// Pausing needs both complete culling and no visible renderer.
TEST_F(AnimatorTest, CompleteCullingPausesTheBoundSourcesWhileInvisible)
{
    Animator* animator = NewAnimator("Cube", NewController());
    animator->SetCullingMode(AnimatorCullingMode::kCullCompletely);
    EXPECT_TRUE(animator->GetTrackedRenderers().empty());
    // With no renderer to track, the animator counts as invisible.
    EXPECT_FALSE(animator->IsVisible());
    // A renderer added at run time is tracked at once.
    auto* renderer = static_cast<Renderer*>(
        AddComponent(animator->GetGameObject(), MeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(animator->GetTrackedRenderers().size(), 1u);
    // Renderers are tracked by instance ID, not by pointer.
    EXPECT_EQ(animator->GetTrackedRenderers()[0], renderer->GetInstanceID());
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);

    // The visibility messages are sent directly, so nothing has to be rendered for the animator to
    // hear of the change.
    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPaused);
    renderer->BecameVisible();
    // Becoming visible again resumes the same playable; it is not rebuilt.
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);

    // Updating transforms only never pauses.
    animator->SetCullingMode(AnimatorCullingMode::kCullUpdateTransforms);
    // Visibility itself is still tracked in this mode, as the next check shows, but it no longer
    // reaches the play state.
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);

    // A destroyed renderer leaves the list.
    DestroyObjectImmediately(renderer, true);
    EXPECT_TRUE(animator->GetTrackedRenderers().empty());
}

// An output in another graph outlives the animator it points at, so the animator's destruction has
// to clear that target, or the output would keep a dangling pointer. The animator's own graph, by
// contrast, goes with it.
TEST_F(AnimatorTest, OutputsOfOtherGraphsForgetADestroyedAnimator)
{
    Animator* animator = NewAnimator("Cube", NewController());
    PlayableGraph* other = PlayableGraph::Create("other").Resolve();
    ASSERT_NE(other, nullptr);
    AnimationPlayableOutput* output = CreateAnimationOutput(*other, "timeline");
    output->SetSourcePlayable(CreateAnimatorControllerPlayable(*other, NewController()));
    output->SetTarget(animator);
    ASSERT_TRUE(output->IsAttached());
    // The handle is fetched first because the animator cannot be asked for its graph once it is
    // destroyed.
    const HPlayableGraph own = animator->GetOwnGraph()->GetHandle();
    DestroyObjectImmediately(&animator->GetGameObject(), true);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_FALSE(output->IsAttached());
    EXPECT_FALSE(own.IsValid());
}
// The domain-loaded callback must reach all animators, so one with a controller and one without
// are both checked for a higher binding version.
TEST_F(AnimatorTest, ANewScriptDomainRebindsEveryAnimator)
{
    Animator* first = NewAnimator("First", NewController());
    Animator* second = NewAnimator("Second", nullptr);
    const uint32_t firstVersion = first->GetBindingConstant().m_BindingVersion;
    const uint32_t secondVersion = second->GetBindingConstant().m_BindingVersion;
    const HPlayable playable = first->GetOwnControllerPlayable()->GetHandle();
    // Invoked by hand, which stands for a script domain having finished loading.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].InvokeAll();
    EXPECT_GT(first->GetBindingConstant().m_BindingVersion, firstVersion);
    EXPECT_GT(second->GetBindingConstant().m_BindingVersion, secondVersion);
    // Without the defaults: the controller playable and its state stay.
    EXPECT_TRUE(Alive(playable));
    // The flag must not remain set once the rebind is over.
    EXPECT_EQ(first->GetFlags() & kAnimatorEngineRebind, 0u);
    EXPECT_TRUE(first->IsInitialized());
}
// A reader of the pose that records it ran.
void MarkPoseRead(void* userData)
{
    // Atomic because the job runs on a worker thread while the test's own thread reads the
    // counter.
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

// Clearing frees data that scheduled jobs may still be reading, so it has to complete the
// animator's fence first. The test puts a job behind that fence and checks that it ran by the time
// the clear returned.
TEST_F(AnimatorTest, ClearingWaitsForTheReadersOfThePose)
{
    Animator* animator = NewAnimator("Cube", NewController());
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_EQ(GetJobQueue(), nullptr) << "the test makes its own job system";
    JobSystemCreateWithWorkers(1);
    std::atomic<int> reads{0};
    // A reader chained behind the fence leaves its own fence there, as skinning does.
    JobFence& fence = animator->GetJobFence();
    // Copied first, since scheduling writes the new job's fence into the same variable that held
    // the dependency.
    const JobFence before = fence;
    ScheduleJobWithFenceAndDependency(fence, &MarkPoseRead, &reads, before);
    animator->ClearAnimator();
    EXPECT_EQ(reads.load(), 1) << "the clear returns only after the reader ran";
    EXPECT_EQ(animator->GetJobFence(), JobFence()) << "and the fence is empty again";
    EXPECT_FALSE(animator->IsInitialized());
    // Comes after the clear, which has already waited for the only job scheduled here.
    JobSystemDestroy();
}
} // namespace

// Nothing in the engine fills the playback record; whatever is put there goes with the animator
// (the leak checker of the sanitizer builds fails this test when it does not).
TEST_F(AnimatorTest, ThePlaybackRecordsPartsGoWithTheAnimator)
{
    Animator* generic = NewAnimator("Generic", nullptr, true);
    ASSERT_TRUE(generic->IsInitialized());
    // With a hierarchy and no avatar, this is the empty constant the animator made and owns.
    const AvatarConstant* avatar = generic->GetAvatarData().m_Constant;
    ASSERT_NE(avatar, nullptr);
    // The parts below must come from the animator's own evaluation allocator, because the animator
    // is the one to free them.
    vovoraz::memory::RuntimeBaseAllocator& allocator = generic->GetEvaluationAllocator();

    AnimatorPlaybackData& playback = generic->GetPlaybackData();
    EXPECT_EQ(playback.m_AvatarData.m_Input, nullptr);
    EXPECT_EQ(playback.m_Bindings, nullptr);
    EXPECT_EQ(playback.m_ControllerMemory, nullptr);
    playback.m_AvatarData.m_Input = vovoraz::CreateAvatarInput(allocator);
    playback.m_AvatarData.m_Memory = vovoraz::CreateAvatarMemory(allocator);
    playback.m_AvatarData.m_Workspace = vovoraz::CreateAvatarWorkspace(*avatar, allocator);
    playback.m_AvatarData.m_Constant = avatar; // not owned: stays with the first avatar data
    // A set for zero clips is still an allocation, which is enough to see whether it gets freed.
    playback.m_Bindings = vovoraz::CreateAnimationSetBindings(nullptr, 0, allocator);
    playback.m_ControllerMemory = vovoraz::CreateControllerMemory(*m_Data.constant, allocator);
    // A failed allocation would leave nothing to free and let the test pass without proving
    // anything, hence asserts for all five parts.
    ASSERT_NE(playback.m_AvatarData.m_Input, nullptr);
    ASSERT_NE(playback.m_AvatarData.m_Memory, nullptr);
    ASSERT_NE(playback.m_AvatarData.m_Workspace, nullptr);
    ASSERT_NE(playback.m_Bindings, nullptr);
    ASSERT_NE(playback.m_ControllerMemory, nullptr);

    // A rebind leaves it alone; the animator's destruction frees it.
    generic->Rebind(true);
    EXPECT_NE(generic->GetPlaybackData().m_ControllerMemory, nullptr);
    DestroyObjectImmediately(&generic->GetGameObject(), true);
}

// An animator's stored avatar reference names an avatar object: a humanoid one gives the animator its
// transforms below, every node the human names and the root above it, but not a node outside the human
// ("Hips/Spine/Prop"); a read reference resolves the same; the avatar's new constant clears the
// animator, which binds again with the skeleton the avatar now holds.
TEST_F(AnimatorTest, AStoredAvatarReferenceBindsTheAvatarsNodesBelowTheAnimator)
{
    Avatar* avatar = Make<Avatar>();
    avatar->SetName("Stick");
    // Built with the avatar's allocator because the avatar takes ownership of the constant.
    avatar->AdoptAvatarConstant(CreateStickAvatar(avatar->GetAllocator()));
    // Refers into the adopted constant, so it may be used only until another constant replaces
    // this one further down.
    const Skeleton& skeleton = *avatar->GetAvatarConstant()->m_AvatarSkeleton;
    ASSERT_EQ(skeleton.m_NodeCount, kStickAvatarNodeCount);

    Animator* animator = NewAnimator("Rig", nullptr, true);
    // Both vectors are indexed by skeleton node. Node 0 is the animator's own transform and has an
    // empty path, as paths run from below the animator.
    std::vector<Transform*> nodes(kStickAvatarNodeCount, nullptr);
    std::vector<std::string> paths(kStickAvatarNodeCount);
    nodes[0] = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
    for (uint32_t i = 1; i < kStickAvatarNodeCount; ++i)
    {
        const int32_t parent = skeleton.m_Nodes[i].m_ParentIndex;
        ASSERT_GE(parent, 0);
        // Parents come before their children in the skeleton, so the parent's path and transform
        // are ready when node i needs them.
        ASSERT_LT(uint32_t(parent), i);
        // Node 0 is the root, so bone names are shifted by one: node 1 takes bone name 0. The node
        // past the bones is the prop.
        const std::string name = i <= uint32_t(kLastBone) ? HumanBoneName(int(i) - 1) : "Prop";
        // A child of the root gets no leading slash: \"Hips\" comes first, then \"Hips/Spine\",
        // then \"Hips/Spine/Prop\".
        paths[i] = (paths[uint32_t(parent)].empty() ? std::string() : paths[uint32_t(parent)] + "/") + name;
        // Node IDs are the CRC-32 of the path. This ensures the objects built here match the
        // skeleton before anything is concluded from the binding.
        ASSERT_EQ(ComputeCrc32(paths[i].data(), paths[i].size()), skeleton.m_NodeIDs[i]) << paths[i];
        GameObject* object = NewGameObject(name.c_str());
        m_Objects.push_back(object->GetInstanceID());
        nodes[i] = static_cast<Transform*>(GameObjectGetTransform(*object));
        TransformSetParent(*nodes[i], nodes[uint32_t(parent)], TransformSetParentMode::kLocalPositionStays);
    }
    const uint32_t prop = kStickAvatarNodeCount - 1;
    ASSERT_EQ(paths[prop], "Hips/Spine/Prop");

    // The animator was made before these children existed and without an avatar, so the rebind is
    // needed for it to take in both.
    animator->SetStoredAvatar(avatar);
    animator->Rebind(false);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetAvatar(), avatar);
    EXPECT_EQ(animator->GetAvatarData().m_Constant, avatar->GetAvatarConstant());
    EXPECT_TRUE(animator->GetBindingConstant().m_IsHuman);
    const AvatarTransformBindings* human = animator->GetHumanTransforms();
    ASSERT_NE(human, nullptr);
    ASSERT_EQ(human->nodeCount, int32_t(kStickAvatarNodeCount));
    // The prop's slot exists but stays null, so the array can still be indexed by skeleton node.
    for (uint32_t i = 0; i < kStickAvatarNodeCount; ++i)
        EXPECT_EQ(human->nodeTransforms[i], i == prop ? nullptr : nodes[i]) << paths[i];

    // The reference is stored and read as the avatar's.
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*animator, bytes, 0));
    Animator* copy = Make<Animator>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetStoredAvatarInstanceID(), avatar->GetInstanceID());
    EXPECT_EQ(copy->GetAvatar(), avatar);

    // A generic constant in the same avatar: the animator hears of it, and binds without a human.
    SkeletonPose pose;
    pose.m_Count = skeleton.m_NodeCount;
    // The pose borrows the pose array of the present constant, as the skeleton reference does. The
    // new constant therefore has to be built before the old one is replaced.
    pose.m_Poses.Set(avatar->GetAvatarConstant()->m_AvatarSkeletonPose->m_Poses.Get());
    AvatarConstant* generic = CreateAvatarConstant(skeleton, pose, nullptr, avatar->GetAllocator());
    ASSERT_NE(generic, nullptr);
    // No call is made on the animator here: replacing the constant must clear it, because its
    // bindings still refer to the old one.
    avatar->AdoptAvatarConstant(generic);
    EXPECT_FALSE(animator->IsInitialized()) << "the avatar's change cleared the animator";
    EXPECT_EQ(animator->GetHumanTransforms(), nullptr);
    animator->Rebind(false);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetAvatarData().m_Constant, generic);
    EXPECT_FALSE(animator->GetBindingConstant().m_IsHuman);

    // A destroyed avatar leaves the animator without one.
    DestroyObjectImmediately(avatar, true);
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_EQ(animator->GetAvatar(), nullptr);
    animator->Rebind(false);
    EXPECT_TRUE(animator->IsInitialized()) << "a hierarchy without an avatar still animates";
    // The animator falls back to an empty constant of its own, as one that never had an avatar
    // does.
    EXPECT_TRUE(animator->GetAvatarData().m_OwnsConstant);
}
