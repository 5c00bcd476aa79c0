#pragma once
// What the animator tests share: a two-layer controller (Idle -> Spin on the trigger "Go", a
// one-state second layer, every state playing one clip without curves) and a fixture on the engine
// that makes animators on new game objects, controllers over that constant and type-checked reads.
// Objects it made are destroyed (newest first) before the director's graphs.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace animatortests
{
using namespace vovoraz;
using namespace vovoraz_test;

// The trigger "Go" by its name hash.
inline const uint32_t kGo = ComputeCrc32("Go", 2);
inline constexpr uint32_t kIdle = 801, kSpin = 802, kRest = 803;

// A playable that is neither gone nor waiting for its destruction.
inline bool Alive(const HPlayable& handle)
{
    Playable* playable = handle.Resolve();
    return playable != nullptr && !playable->IsDestroyed();
}

// Two layers: Idle -> Spin on Go; layer 1 a one-state machine. Every state plays clip 0.
struct ControllerData
{
    TreeBuilder b;
    Parameters parameters;
    ControllerConstant* constant = nullptr;

    // The triggers by hash ("Go" alone unless given).
    static std::vector<TypedParameter> Triggers(const std::vector<uint32_t>& hashes)
    {
        std::vector<TypedParameter> typed;
        for (uint32_t hash : hashes)
            typed.push_back({hash, kTriggerParameterType, 0});
        return typed;
    }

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
    explicit ControllerData(const std::vector<uint32_t>& triggers = {kGo})
        : parameters(b, Parameters::Typed{}, Triggers(triggers))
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
               std::vector{Machine({State(kIdle, {go}), State(kSpin, {})}), Machine({State(kRest, {})})});
        b.List(constant->m_LayerCount, constant->m_LayerArray, std::vector{Layer(0), Layer(1)});
        constant->m_Values.Set(parameters.m_Constant);
        constant->m_DefaultValues.Set(parameters.m_Array);
    }
};

class AnimatorTest : public enginetests::ScriptedEngineTest
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_Objects.clear();
        DestroyDirectorManager();
        ScriptedEngineTest::TearDown();
    }

    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // The controller over the constant; every state plays the clip (one without curves when null).
    AnimatorController* NewController(AnimationClip* clip = nullptr)
    {
        if (clip == nullptr)
            clip = Make<AnimationClip>();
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

} // namespace animatortests
