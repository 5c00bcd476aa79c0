#pragma once
// AnimationClipPlayable: the leaf that samples one AnimationClip. Its memory (clip cache, clip output,
// motion scratch) is made from the animator's clip entry for its clip when the subtree is allocated; a
// clip without a constant, or one the constant's clip entries do not hold, allocates nothing and
// evaluates as a node without clip (the defaults, or nothing). The local time is the playable's; the
// previous time is kept for root motion and events.
//
// Threads: main thread for the structure; the evaluation of one subtree on one thread at a time.

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"

namespace vovoraz
{
struct SkeletonPose;
struct StateMachineMemory;
}

// The time of a clip's curves for a normalized time plus the cycle offset: within [start, stop] by the
// fractional part for a looping clip (its complement for a negative speed), the normalized time clamped
// to [0, 1] otherwise; loopCount takes the whole part (0 when not looping). Answers the position within
// the cycle (0..1).
float ClipLoopTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                   float speed, float& clipTime, int32_t& loopCount);

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    static constexpr bool IsKind(AnimationPlayableKind kind) { return kind == AnimationPlayableKind::kClip; }
    ~AnimationClipPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;
    void SetTime(double time) override;
    void AdvanceTime(double delta) override;

    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    void Evaluate(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
                  vovoraz::AnimationNodeOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectAnimationEvents(float weight, dynamic_array<AnimationClipEventRecord>& ranges) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void DoAllocateMemory(const AnimatorBindingConstant& constant) override;
    void DeallocateMemory() override;
    // Gives the evaluation records up for a rebind, but sets the clip's cache, its outputs and the motion
    // scratch aside: the node makes its memory from them again when its next clip has the same counts (a
    // state's clip coming back after a transition left it), reset to what fresh ones hold.
    // DeallocateMemory frees them.
    void DeallocateMemoryForRebind() override;
    AnimationClip* GetAnimationClip() const override { return m_Clip; }
    void SetPreviousEventWeight(float weight) override { m_PreviousEventWeight = weight; }

    // A different clip is stored and the bindings marked dirty.
    void SetClip(AnimationClip* clip);
    // The clip's length in seconds (0 without a compiled clip).
    float ClipLength() const;
    // The state's normalised time when a parameter drives it (the previous one is kept for events while
    // it changes); without a driving parameter the node's own times count.
    void SetStateTime(float normalizedTime, bool parameterDriven);
    // The state machine that plays the clip (null: none) and its state's speed multiplier: the clip's
    // event records take the multiplier, and a looping clip that leaves in a transition reports its
    // events only up to the transition's end.
    void SetStateMachineState(const vovoraz::StateMachineMemory* memory, float speedMultiplier)
    {
        m_StateMachineMemory = memory;
        m_StateSpeedMultiplier = speedMultiplier;
    }
    // The state playing the clip, as its event records carry it.
    AnimatorStateInfo& GetStateInfo() { return m_StateInfo; }
    const AnimatorStateInfo& GetStateInfo() const { return m_StateInfo; }

    const vovoraz::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetPreviousTime(float time) { m_PreviousTime = time; }
    float GetSpeed() const { return m_ClipSpeed; }
    void SetClipSpeed(float speed) { m_ClipSpeed = speed; }
    bool GetMirror() const { return m_Mirror; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    bool GetWriteDefaultValues() const { return m_WriteDefaultValues; }
    void SetWriteDefaultValues(bool value) { m_WriteDefaultValues = value; }
    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    void SetApplyFootIK(bool value) { m_ApplyFootIK = value; }
    bool GetApplyPlayableIK() const { return m_ApplyPlayableIK; }
    void SetApplyPlayableIK(bool value) { m_ApplyPlayableIK = value; }
    bool GetRemoveStartOffset() const { return m_RemoveStartOffset; }
    void SetRemoveStartOffset(bool value) { m_RemoveStartOffset = value; }
    // The bytes of the records the node keeps for its evaluation beyond its clip memory: the clip output,
    // with root motion the motion scratch and the previous sample's output and memory, for a loop-pose or
    // additive clip the start, stop and reference values, for a generic rig's root-motion bone two poses
    // of its chain. The budget: at most 1024 + 28 per curve + 3 × the bytes of one value array of the
    // bindings (ValueArrayBytes) + 2 × the bytes of a pose of the chain.
    size_t GetEvaluationRecordBytes() const;
    static size_t ValueArrayBytes(const vovoraz::ValueArray& values);

private:
    // Where a looping clip's events stop when it leaves through the running transition: its start
    // wrapped into the clip plus the transition's length.
    void ClampLeavingRecord(AnimationClipEventRecord& range) const;
    // Samples at a normalized time into out; answers the position within the cycle.
    float Sample(float normalizedTime, bool backwards, vovoraz::ClipMemory& memory, vovoraz::ClipOutput& out);
    const vovoraz::ValueArray* DefaultsFor(const AnimatorBindingConstant& constant,
                                           const AnimationPlayableEvaluationInput& input) const;
    void WriteMissingClipRoot(const AnimatorBindingConstant& constant,
                              const AnimationPlayableEvaluationInput& input,
                              vovoraz::AnimationNodeOutput& output);
    // The records DeallocateMemory set aside, freed with the node (or when a clip does not fit them).
    struct KeptRecords
    {
        vovoraz::ClipMemory* memory = nullptr;
        vovoraz::ClipOutput* output = nullptr;
        vovoraz::ClipMemory* previousMemory = nullptr;
        vovoraz::ClipOutput* previousOutput = nullptr;
        void* motionScratch = nullptr;     // a MotionOutput's block
        void* rootMotionScratch = nullptr; // three transforms' block
    };
    void ReleaseKeptRecords();
    // Every record given up, the ones that can serve again set aside.
    void SetRecordsAside();
    // The kept clip memory and output when they fit clip (reset as fresh ones), else new ones.
    vovoraz::ClipMemory* TakeClipMemory(vovoraz::ClipMemory*& kept, const vovoraz::Clip& clip, uint32_t count);
    vovoraz::ClipOutput* TakeClipOutput(vovoraz::ClipOutput*& kept, const vovoraz::Clip& clip);
    // The start, stop and reference value arrays, made on the first need and kept; false when refused.
    bool EnsureDeltaValues(const vovoraz::ValueArrayConstant& values);
    // The clip's start, stop and reference values under the mask into those arrays; false when refused.
    bool GatherDeltaValues(const AnimatorBindingConstant& constant, const vovoraz::ValueArrayMask& mask);

    const vovoraz::ClipMuscleConstant* m_ClipConstant = nullptr;
    const vovoraz::ClipValueBindings* m_ClipBinding = nullptr;
    vovoraz::ClipMemory* m_ClipMemory = nullptr;
    vovoraz::ClipOutput* m_ClipOutput = nullptr;
    vovoraz::MotionOutput* m_MotionScratch = nullptr;
    vovoraz::xform* m_RootMotionScratch = nullptr; // three transforms
    // The previous sample of a frame with motion: its own cache, so the current one reads on from
    // m_ClipMemory's.
    vovoraz::ClipOutput* m_PreviousClipOutput = nullptr;
    vovoraz::ClipMemory* m_PreviousClipMemory = nullptr;
    // The clip's start, stop and reference values gathered into the bindings' layout.
    vovoraz::ValueArray* m_DeltaStart = nullptr;
    vovoraz::ValueArray* m_DeltaStop = nullptr;
    vovoraz::ValueArray* m_DeltaReference = nullptr;
    // A generic rig's root-motion chain, local and global, for re-rooting its bone.
    vovoraz::SkeletonPose* m_RebaseLocal = nullptr;
    vovoraz::SkeletonPose* m_RebaseGlobal = nullptr;
    float m_SampledTime = 0.0f;
    bool m_RootMotionDone = false;
    float m_PreviousTime = 0.0f;
    float m_PreviousEventWeight = 0.0f;
    float m_ClipSpeed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaultValues = true;
    float m_StatePreviousNormalizedTime = -1.0f;
    float m_StateNormalizedTime = -1.0f;
    const vovoraz::StateMachineMemory* m_StateMachineMemory = nullptr;
    float m_StateSpeedMultiplier = 1.0f;
    AnimatorStateInfo m_StateInfo;
    KeptRecords m_Kept;
    AnimationClip* m_Clip = nullptr;
    bool m_ApplyFootIK = true;
    bool m_RemoveStartOffset = false;
    bool m_HasMuscleCurves = false;
    bool m_HasRootCurves = false;
    bool m_ApplyPlayableIK = false;
};

// A clip node in the graph (inputs and weights locked for scripts) with the clip set; null when memory
// runs out.
AnimationClipPlayable* CreateAnimationClipPlayable(PlayableGraph& graph, AnimationClip* clip);
