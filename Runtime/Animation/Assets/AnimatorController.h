#pragma once
// AnimatorController: a compiled state machine for the animator as an engine object (persistent class
// 91). It carries the controller constant (layers, state machines, states, transitions, blend trees and
// default parameter values) in its own chained allocator, the table of strings that turns the name
// hashes inside the constant back into text, the clips the constant's blend-tree leaves refer to by
// index, and the state-machine behaviours attached to states. It is loaded, never edited at run time;
// the animator reads it through the lookups of RuntimeAnimatorController.
//
// After a load the controller links itself to its clips (a clip's "OnDidModifyMotion" or
// "OnDidDeleteMotion" becomes "OnDidModifyAnimatorController" to the controller's users) and has the
// animator subsystem's builder make the animation set bindings once, inside the same allocator.
//
// Stored form (version 5): "m_Name", align, "m_ControllerSize", "m_Controller", "m_TOS",
// "m_AnimationClips", align, "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours",
// align, "m_MultiThreadedStateMachine", align. The behaviours are script objects of a module above this
// one: they are referenced by class name.
//
// Threads: created, loaded and destroyed on the main thread or the loading thread; no locks.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/BaseClasses/PPtrByName.h"

namespace vovoraz
{
struct ControllerConstant;
}

inline constexpr int32_t kAnimatorControllerClassID = 91;
inline constexpr int16_t kAnimatorControllerVersion = 5;

class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    DECLARE_OBJECT_TRANSFER(AnimatorController)
public:
    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    // ClearControllerData, then the base's clean-up (users told, both user lists unlinked).
    void MainThreadCleanup() override;
    // With a constant and no bindings yet: relinks the clips' users and builds the bindings once.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // RuntimeAnimatorController.
    vovoraz::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const override;
    AnimationSetBindings* GetAnimationSetBindings() const override { return m_AnimationSetBindings; }
    const AnimationClipReferences& GetAnimationClipList() const override { return m_AnimationClips; }
    const char* StringFromID(uint32_t hash) const override;
    const StateMachineBehaviourReferences& GetStateMachineBehaviours() const override
    {
        return m_StateMachineBehaviours;
    }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipReferences CopyAnimationClips() const override;

    // Drops the constant and the bindings (the allocator reset), the string table, the clip list and
    // the behaviours; the flag goes back to true. The stored size stays.
    void ClearControllerData();

    // Data access for the loaders and the tools.
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerConstant(vovoraz::ControllerConstant* constant, uint32_t size);
    vovoraz::memory::ChainedAllocator& GetControllerAllocator() { return m_ControllerAllocator; }
    ControllerStringTable& GetStringTable() { return m_TOS; }
    AnimationClipReferences& GetAnimationClips() { return m_AnimationClips; }
    StateMachineBehaviourReferences& GetBehaviours() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescription()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }

    static bool RegisterAnimatorControllerClass(const char* moduleName);
    static void InitializeClass();

private:
    AnimationClipReferences m_AnimationClips;
    vovoraz::memory::ChainedAllocator m_ControllerAllocator;
    vovoraz::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    ControllerStringTable m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourReferences m_StateMachineBehaviours;
};
