#pragma once
// AnimatorOverrideController: a controller asset (persistent class 221) that plays another controller,
// its base, with some of the base's clips replaced. Everything but the clips is the base's: the
// constant, the state names, the behaviours. The animator uses it through RuntimeAnimatorController and
// never needs to know it is an override.
//
// Caches: the base's clips as sorted unique instance IDs, the effective clips (each base clip replaced
// by the override of the first table entry naming it, when that override exists) and the animation set
// bindings built for the effective clips. All three are derived from the current base and table, or all
// empty: ClearCache drops them together, and every change message (the base's
// "OnDidModifyAnimatorController", a clip's "OnDidModifyMotion" or "OnDidDeleteMotion") clears them and
// tells this override's users. The bindings are rebuilt on the next GetAnimationSetBindings.
//
// Stored form: "m_Name", "m_Controller", "m_Clips" (vector of "AnimationClipOverride" with
// "m_OriginalClip" and "m_OverrideClip"), align.
// Threads: main thread, or the loading thread while it is read.

#include <cstdint>

#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kAnimatorOverrideControllerClassID = 221;

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }

    // The override clip when it exists, else the original (passed on unresolved).
    PPtr<AnimationClip> GetEffectiveClip() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

struct AnimationClipOverrides
{
    explicit AnimationClipOverrides(MemLabelId label) : m_Clips(label) {}
    dynamic_array<AnimationClipOverride> m_Clips;
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    DECLARE_OBJECT_TRANSFER(AnimatorOverrideController)
public:
    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    // Unlinks from the base, then the base class's clean-up.
    void MainThreadCleanup() override;
    // Links to the base's users, tells this override's users, builds the bindings when there are none.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // RuntimeAnimatorController: the base's answers (empty without a base) except for the clips.
    vovoraz::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const override;
    AnimationSetBindings* GetAnimationSetBindings() const override;
    const AnimationClipReferences& GetAnimationClipList() const override;
    const char* StringFromID(uint32_t hash) const override;
    const StateMachineBehaviourReferences& GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    // The override table (m_Clips): what a runtime controller's GetClipOverrides answers here.
    const AnimationClipOverrides* GetOverrideClips() const { return &m_Overrides; }
    const AnimationClipOverrides* GetClipOverrides() const override { return GetOverrideClips(); }
    // The override clips, one per original clip (instance ID 0 where no entry names it); the dependency
    // rebuild links them, so a change of an override clip reaches this controller.
    AnimationClipReferences CopyAnimationClips() const override;

    // Per original clip (sorted unique instance IDs) the override clip's instance ID, or 0.
    dynamic_array<int32_t> GetOverrideClipList() const;
    // ClearCache; then, with a base that has a constant, the dependency rebuild and the bindings of the
    // effective clips; without one the table is emptied.
    void BuildBindings();
    void ClearCache();

    RuntimeAnimatorController* GetBaseController() const { return m_Controller; }
    // Relinks to the new base and drops the caches.
    void SetBaseController(RuntimeAnimatorController* controller);
    dynamic_array<AnimationClipOverride>& GetOverrides() { return m_Overrides.m_Clips; }

    static bool RegisterAnimatorOverrideControllerClass(const char* moduleName);
    static void InitializeClass();

private:
    const dynamic_array<int32_t>& OriginalClips() const;
    void LinkToBase();

    PPtr<RuntimeAnimatorController> m_Controller;
    AnimationClipOverrides m_Overrides;
    mutable AnimationSetBindings* m_AnimationSetBindings = nullptr;
    // A chained allocator: the bindings are freed together by a reset.
    mutable vovoraz::memory::ChainedAllocator m_BindingAllocator;
    UserListNode m_BaseLink;
    mutable dynamic_array<int32_t> m_OriginalClips;
    mutable AnimationClipReferences m_EffectiveClips;
};
