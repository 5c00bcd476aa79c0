#pragma once
// AnimationMixerPlayable: the weighted mix of its inputs. Inputs with weight above 0, an effective input
// and no remaining start delay take part, in port order; one such input at exactly weight 1 is evaluated
// straight into the output, several are accumulated by weight (never normalised) and finished with the
// default values for the part of the total below 1. The blend-tree and state-machine mixers are the
// mixers a controller builds for its states and transitions.
//
// Threads: main thread for the structure; an evaluation on one thread at a time. A mix with several
// inputs uses temporaries the node makes with its memory (for the constant it was allocated for; a mix
// against another constant makes its own for that mix only), so the hot path allocates nothing.

#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationPosePlayable;
class MixScratch;

namespace vovoraz
{
struct BlendTreeConstant;
struct BlendTreeOutput;
struct StateConstant;
struct StateMachineMemory;
} // namespace vovoraz

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationMixerPlayable(AnimationPlayableKind::kMixer) {}
    // A mixer, a blend tree or a state machine's mixer.
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kMixer || kind == AnimationPlayableKind::kBlendTree ||
               kind == AnimationPlayableKind::kStateMachineMixer;
    }
    ~AnimationMixerPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;
    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    void Evaluate(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
                  vovoraz::AnimationNodeOutput& output) override;
    void DoAllocateMemory(const AnimatorBindingConstant& constant) override;
    void DeallocateMemory() override;

protected:
    explicit AnimationMixerPlayable(AnimationPlayableKind kind) : AnimationPlayable(kind) {}

private:
    void Mix(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
             vovoraz::AnimationNodeOutput& output, bool rootPass);

    vovoraz::ValueArrayMask* m_Mask = nullptr; // the output's float mask kept across a full-pass mix
    MixScratch* m_Scratch = nullptr;           // the mix temporaries, made with the node's memory
};

// The mixer of one state's blend tree; its last input is kept for a pose node.
class AnimationBlendTreePlayable : public AnimationMixerPlayable
{
public:
    AnimationBlendTreePlayable();
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kBlendTree;
    }

    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    bool GetWriteDefaultValues() const { return m_WriteDefaultValues; }
    int32_t GetLeafCount() const { return m_LeafCount; }
    // The state machine whose state plays the tree, handed to its clips with their times.
    void SetStateMachineMemory(const vovoraz::StateMachineMemory* memory) { m_StateMachineMemory = memory; }

    // count inputs, each a new clip node (locked for scripts) at weight 0.
    friend bool PopulateBlendTree(AnimationBlendTreePlayable& tree, PlayableGraph& graph, int32_t count);
    // Weight of the last input: 1 with a capture of the pose there, or 0.
    friend void SetBlendTreePoseWeight(AnimationBlendTreePlayable& tree, bool on);
    // The state's leaves given to the clip inputs in node order (clip index i of the tree plays
    // clips[i]; an index past count plays nothing), the later clip inputs emptied, the state's flags and
    // speed kept for the clips.
    friend void SetBlendTreeLeaves(AnimationBlendTreePlayable& tree,
                                   const vovoraz::BlendTreeConstant& constant,
                                   const vovoraz::StateConstant& state, AnimationClip* const* clips,
                                   uint32_t count);
    // An evaluated tree's leaf weights on the clip inputs (at most the leaf count), with each clip's
    // speed, mirror and cycle offset.
    friend void SetBlendTreeLeafWeights(AnimationBlendTreePlayable& tree, const vovoraz::StateConstant& state,
                                        const vovoraz::BlendTreeOutput& output, float cycleOffset,
                                        bool mirror);
    // Times normalised to the state: each weighted clip input is set to time x its clip's length (the
    // previous time likewise). Answers whether any clip input has weight.
    friend bool SetBlendTreeTimes(AnimationBlendTreePlayable& tree, float time, float infoTime,
                                  float previousTime, float length, float speedMultiplier,
                                  bool timeParameterDriven);

private:
    bool m_ApplyFootIK = false;
    bool m_WriteDefaultValues = false;
    float m_Speed = 1.0f;
    int32_t m_LeafCount = 0;
    const vovoraz::StateMachineMemory* m_StateMachineMemory = nullptr;
};

bool PopulateBlendTree(AnimationBlendTreePlayable& tree, PlayableGraph& graph, int32_t count);
void SetBlendTreePoseWeight(AnimationBlendTreePlayable& tree, bool on);
void SetBlendTreeLeaves(AnimationBlendTreePlayable& tree, const vovoraz::BlendTreeConstant& constant,
                        const vovoraz::StateConstant& state, AnimationClip* const* clips, uint32_t count);
void SetBlendTreeLeafWeights(AnimationBlendTreePlayable& tree, const vovoraz::StateConstant& state,
                             const vovoraz::BlendTreeOutput& output, float cycleOffset, bool mirror);
bool SetBlendTreeTimes(AnimationBlendTreePlayable& tree, float time, float infoTime, float previousTime,
                       float length, float speedMultiplier, bool timeParameterDriven);

// The mixer of a layer's transitions: port 0 the current state's tree, port 1 the next state's, port 2
// the pose node (the normal layout, slot 2); when a transition is interrupted, port 0 holds the pose node
// replaying the captured pose, port 1 the new destination's tree and port 2 the former current tree
// (slot 0).
class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    AnimationStateMachineMixerPlayable();
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kStateMachineMixer;
    }

    int32_t GetTransitionSlot() const { return m_TransitionSlot; }
    void SetTransitionSlot(int32_t slot);
    bool GetInterruptedFlag() const { return m_InterruptedFlag; }
    void CompleteTransition();
    void InterruptTransition(bool footIK, bool flag);
    void SyncTransitionLayout(bool interrupted, bool footIK);
    // The input at the transition slot: the pose node in either layout.
    Playable* GetParkedInput() const { return GetInput(m_TransitionSlot); }

private:
    int32_t m_TransitionSlot = 2;
    bool m_InterruptedFlag = false;
};

// A mixer with count inputs (the normalise flag of the script call has no effect); null when memory runs
// out.
AnimationMixerPlayable* CreateAnimationMixerPlayable(PlayableGraph& graph, int32_t inputCount);
