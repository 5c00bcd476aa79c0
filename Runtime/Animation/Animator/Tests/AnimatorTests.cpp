// The animator component: its stored form and the version-2 physics rule, initialisation with and
// without an avatar or a hierarchy, its own graph and output, the own output kept first among the
// bound outputs, the controller playable kept or dropped on disable, Rebind with and without the
// default values, the rebind refused while the output is written, complete culling pausing the bound
// sources, and outputs of other graphs forgetting a destroyed animator.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/Engine/EngineTestEnvironment.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Stored animator data of version 2: the physics choice as a bool (absent when hasPhysics is false).
class LegacyAnimator final : public Behaviour
{
    DECLARE_OBJECT_CLASS(LegacyAnimator, Behaviour)
    DECLARE_OBJECT_TRANSFER(LegacyAnimator)
public:
    LegacyAnimator(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    bool hasPhysics = true;
    bool animatePhysics = false;
    int32_t culling = 2;

protected:
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};
IMPLEMENT_OBJECT_CLASS(LegacyAnimator, 90195, "", kObjectClassNone)

template <class TransferFunction>
void LegacyAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    PPtr<AvatarAssetTag> avatar;
    PPtr<RuntimeAnimatorController> controller;
    transfer.Transfer(avatar, "m_Avatar");
    transfer.Transfer(controller, "m_Controller");
    transfer.Transfer(culling, "m_CullingMode");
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

constexpr uint32_t kGo = 701;

// A playable that is neither gone nor waiting for its destruction.
bool Alive(const HPlayable& handle)
{
    Playable* playable = handle.Resolve();
    return playable != nullptr && !playable->IsDestroyed();
}

// Two layers: Idle -> Spin on Go; layer 1 a one-state machine. Every state plays clip 0.
struct ControllerData
{
    TreeBuilder b;
    Parameters parameters{b, Parameters::Typed{},
                          std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0}}};
    ControllerConstant* constant = nullptr;

    StateConstant* State(uint32_t name, std::vector<TransitionConstant*> transitions)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
               std::vector{b.Tree({b.Leaf(0)})});
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                std::vector<int32_t>{0});
        b.List(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions);
        return state;
    }
    StateMachineConstant* Machine(std::vector<StateConstant*> states)
    {
        auto* machine = b.New<StateMachineConstant>();
        b.List(machine->m_StateConstantCount, machine->m_StateConstantArray, states);
        machine->m_SynchronizedLayerCount = 1;
        return machine;
    }
    LayerConstant* Layer(uint32_t machine)
    {
        auto* layer = b.New<LayerConstant>();
        layer->m_StateMachineIndex = machine;
        layer->m_DefaultWeight = 1.0f;
        HumanPoseMaskFull(layer->m_BodyMask);
        return layer;
    }
    ControllerData()
    {
        auto* go = b.New<TransitionConstant>();
        go->m_DestinationState = 1;
        go->m_TransitionDuration = 0.1f;
        auto* condition = b.New<ConditionConstant>();
        condition->m_ConditionMode = uint32_t(ConditionMode::kIf);
        condition->m_EventID = kGo;
        b.List(go->m_ConditionConstantCount, go->m_ConditionConstantArray, std::vector{condition});
        constant = b.New<ControllerConstant>();
        b.List(constant->m_StateMachineCount, constant->m_StateMachineArray,
               std::vector{Machine({State(801, {go}), State(802, {})}), Machine({State(803, {})})});
        b.List(constant->m_LayerCount, constant->m_LayerArray, std::vector{Layer(0), Layer(1)});
        constant->m_Values.Set(parameters.m_Constant);
        constant->m_DefaultValues.Set(parameters.m_Array);
    }
};

class AnimatorTest : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindObjectInInstanceIDMap(*it))
                DestroyObjectImmediately(object, true);
        m_Objects.clear();
        DestroyDirectorManager();
        EngineTest::TearDown();
    }

    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    AnimatorController* NewController()
    {
        auto* clip = Make<AnimationClip>();
        auto* controller = Make<AnimatorController>();
        controller->SetName("Cube");
        controller->SetControllerConstant(m_Data.constant, 1);
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        return controller;
    }
    // A game object with an animator (enabled, woken); the controller may be null.
    Animator* NewAnimator(const char* name, RuntimeAnimatorController* controller, bool hierarchy = true)
    {
        GameObject* object = NewGameObject(name);
        m_Objects.push_back(object->GetInstanceID());
        auto* animator =
            static_cast<Animator*>(AddComponent(*object, Animator::GetClassRuntimeType(), nullptr, nullptr));
        EXPECT_NE(animator, nullptr);
        animator->SetHasTransformHierarchy(hierarchy);
        animator->SetRuntimeAnimatorController(controller);
        animator->Rebind(false);
        return animator;
    }
    // A type-checked read of the stored object's data as animator data.
    Animator* ReadAsAnimator(Object& stored)
    {
        TypeTree tree;
        BuildObjectTypeTree(stored, tree, 0);
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "Animator");
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(stored, data, 0));
        Animator* loaded = Make<Animator>();
        loaded->Reset();
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *loaded);
        EXPECT_FALSE(reader.IsFailed());
        return loaded;
    }

    ControllerData m_Data;
    std::vector<int32_t> m_Objects;
};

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
    EXPECT_EQ(copy->GetRuntimeAnimatorController(), controller);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_EQ(root.GetNode().m_Version, 3);
    struct Field
    {
        const char* name;
        const char* type;
    };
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
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(child.Type(), field.type) << field.name;
    }
}

TEST_F(AnimatorTest, VersionTwoDataTakesTheUpdateModeFromThePhysicsFlag)
{
    struct Case
    {
        bool hasField;
        bool physics;
        AnimatorUpdateMode expected;
    };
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
        EXPECT_EQ(loaded->GetCullingMode(), AnimatorCullingMode::kCullCompletely);
    }
}

TEST_F(AnimatorTest, InitializesWithAnEmptyOwnedConstantOnlyWithAHierarchy)
{
    Animator* flat = NewAnimator("Flat", nullptr, false);
    EXPECT_FALSE(flat->IsInitialized());
    EXPECT_FALSE(flat->EnsureInitialized());
    EXPECT_EQ(flat->GetMaxLayerCount(), 0);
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
    ASSERT_TRUE(avatar.SetAvatarConstant(skeleton, pose, nullptr));
    flat->SetAvatar(&avatar);
    flat->Rebind(false);
    EXPECT_TRUE(flat->IsInitialized());
    EXPECT_EQ(flat->GetAvatarData().m_Constant, avatar.GetAvatarConstant());
    EXPECT_FALSE(flat->GetAvatarData().m_OwnsConstant);
    flat->SetAvatar(nullptr);
    EXPECT_FALSE(flat->IsInitialized());
}

TEST_F(AnimatorTest, OwnGraphPlaysTheControllerThroughItsOutputFirstInTheList)
{
    AnimatorController* controller = NewController();
    Animator* animator = NewAnimator("Cube", controller);
    ASSERT_TRUE(animator->IsInitialized());
    PlayableGraph* graph = animator->GetOwnGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetName(), "Cube.Animator");
    EXPECT_EQ(graph->GetTimeUpdateMode(), DirectorUpdateMode::kGameTime);
    EXPECT_EQ(graph->GetEvaluationStage(), DirectorStage::kAnimationBegin);
    AnimationPlayableOutput* own = animator->GetOwnOutput();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetNameId(), ComputeCrc32("AnimatorOuput", 13));
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_EQ(own->GetSourcePlayable(), playable);
    EXPECT_EQ(animator->GetMaxLayerCount(), 2);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], playable);
    EXPECT_TRUE(animator->HasBoundPlayables());

    // Another graph's output targets the animator; after a rebuild of the own controller playable the
    // own output still comes first.
    PlayableGraph* other = PlayableGraph::Create("other").Resolve();
    ASSERT_NE(other, nullptr);
    AnimatorControllerPlayable* foreign = CreateAnimatorControllerPlayable(*other, controller);
    AnimationPlayableOutput* output = CreateAnimationOutput(*other, "timeline");
    output->SetSourcePlayable(foreign);
    output->SetTarget(animator);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    animator->Rebind(true);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_EQ(animator->GetBoundOutputs()[0].m_Output.Resolve(), animator->GetOwnOutput());
    EXPECT_EQ(animator->GetBoundOutputs()[1].m_Output.Resolve(), output);
    EXPECT_EQ(animator->GetControllerPlayables().size(), 2u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], animator->GetOwnControllerPlayable());

    // Switching the output to nothing takes it out of the list.
    output->SetTarget(nullptr);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);
}

TEST_F(AnimatorTest, RebindWithDefaultsRestartsTheControllerWithoutKeepsIt)
{
    Animator* animator = NewAnimator("Cube", NewController());
    AnimatorControllerPlayable* first = animator->GetOwnControllerPlayable();
    ASSERT_NE(first, nullptr);
    const HPlayable firstHandle = first->GetHandle();
    const uint32_t version = animator->GetBindingConstant().m_BindingVersion;
    animator->Rebind(false);
    EXPECT_EQ(animator->GetOwnControllerPlayable(), first);
    EXPECT_TRUE(Alive(firstHandle));
    EXPECT_GT(animator->GetBindingConstant().m_BindingVersion, version);
    animator->Rebind(true);
    EXPECT_FALSE(Alive(firstHandle));
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_TRUE(animator->IsInitialized());

    // While the output is written a rebind is refused.
    const HPlayable secondHandle = animator->GetOwnControllerPlayable()->GetHandle();
    const uint32_t before = animator->GetBindingConstant().m_BindingVersion;
    animator->SetFlag(kAnimatorWritingOutput, true);
    animator->Rebind(false);
    animator->ClearAnimator();
    EXPECT_EQ(animator->GetBindingConstant().m_BindingVersion, before);
    EXPECT_TRUE(animator->IsInitialized());
    animator->SetFlag(kAnimatorWritingOutput, false);
    EXPECT_TRUE(Alive(secondHandle));
}

TEST_F(AnimatorTest, DeactivationKeepsTheControllerStateOnlyWhenAsked)
{
    for (bool keep : {false, true})
    {
        Animator* animator = NewAnimator(keep ? "Kept" : "Dropped", NewController());
        animator->SetKeepAnimatorControllerStateOnDisable(keep);
        ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
        const HPlayable handle = animator->GetOwnControllerPlayable()->GetHandle();
        GameObjectSetActive(animator->GetGameObject(), false);
        EXPECT_FALSE(animator->IsInitialized());
        EXPECT_EQ(Alive(handle), keep) << keep;
        EXPECT_EQ(animator->GetOwnControllerPlayable() != nullptr, keep) << keep;
        GameObjectSetActive(animator->GetGameObject(), true);
        EXPECT_NE(animator->GetOwnControllerPlayable(), nullptr);
        EXPECT_EQ(Alive(handle), keep) << keep;
        EXPECT_TRUE(animator->EnsureInitialized());
    }
}

TEST_F(AnimatorTest, CompleteCullingPausesTheBoundSourcesWhileInvisible)
{
    Animator* animator = NewAnimator("Cube", NewController());
    animator->SetCullingMode(AnimatorCullingMode::kCullCompletely);
    EXPECT_TRUE(animator->GetTrackedRenderers().empty());
    EXPECT_FALSE(animator->IsVisible());
    // A renderer added at run time is tracked at once.
    auto* renderer = static_cast<Renderer*>(
        AddComponent(animator->GetGameObject(), MeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(animator->GetTrackedRenderers().size(), 1u);
    EXPECT_EQ(animator->GetTrackedRenderers()[0], renderer->GetInstanceID());
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);

    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPaused);
    renderer->BecameVisible();
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);

    // Updating transforms only never pauses.
    animator->SetCullingMode(AnimatorCullingMode::kCullUpdateTransforms);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), PlayState::kPlaying);

    // A destroyed renderer leaves the list.
    DestroyObjectImmediately(renderer, true);
    EXPECT_TRUE(animator->GetTrackedRenderers().empty());
}

TEST_F(AnimatorTest, OutputsOfOtherGraphsForgetADestroyedAnimator)
{
    Animator* animator = NewAnimator("Cube", NewController());
    PlayableGraph* other = PlayableGraph::Create("other").Resolve();
    ASSERT_NE(other, nullptr);
    AnimationPlayableOutput* output = CreateAnimationOutput(*other, "timeline");
    output->SetSourcePlayable(CreateAnimatorControllerPlayable(*other, NewController()));
    output->SetTarget(animator);
    ASSERT_TRUE(output->IsAttached());
    const HPlayableGraph own = animator->GetOwnGraph()->GetHandle();
    DestroyObjectImmediately(&animator->GetGameObject(), true);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_FALSE(output->IsAttached());
    EXPECT_FALSE(own.IsValid());
}
} // namespace
