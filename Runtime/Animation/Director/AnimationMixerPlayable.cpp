/*
 * Blends the poses and root motion of a node's inputs by weight and keeps the controller's blend
 * trees and transition mixers set up for that blend. A root pass and a full pass share one
 * routine, which gathers the inputs that take part, evaluates them one after another into a
 * temporary output and folds each into the caller's output. For a blend tree, the leaves are
 * assigned first, because the weight step is bounded by the leaf count they leave behind, and the
 * time step skips inputs whose weight is 0. The state machine mixer reorders its three ports as
 * transitions end or are interrupted, and its transition slot records which layout is in force.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include <new>
#include <optional>
#include <span>

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace vovoraz;

namespace
{
// An input that passed the tests for taking part, with its node already resolved so that the
// accumulating loop need not look it up again.
struct ActiveInput
{
    AnimationPlayable* node;
    float weight;
};

} // namespace

// The temporaries of a mix with several inputs: a node output and the weights given so far, made for
// one binding constant's values and shape.
class MixScratch
{
public:
    // The shape flags are copied from the constant because Fits later compares them with those of
    // another constant.
    MixScratch(const AnimatorBindingConstant& constant, memory::RuntimeBaseAllocator& allocator)
        : m_Allocator(allocator), m_Values(constant.m_Values), m_Motion(constant.Motion()),
          m_IsHuman(constant.m_IsHuman), m_SkipSecondHumanPose(constant.m_SkipSecondHumanPose)
    {
        // Without values both records stay null, so Valid answers false and Mix will not use the
        // object.
        if (constant.m_Values == nullptr)
            return;
        m_Output = CreateAnimationNodeOutput(*constant.m_Values, m_Motion, m_IsHuman, m_SkipSecondHumanPose,
                                             m_Allocator);
        m_Weights = CreateValueArrayWeight(*constant.m_Values, m_Allocator);
    }
    ~MixScratch()
    {
        // Also runs after an early return or a failed allocation in the constructor, so either
        // pointer can be null here.
        DestroyAnimationNodeOutput(m_Output, m_Allocator);
        DestroyValueArrayWeight(m_Weights, m_Allocator);
    }
    // The object owns both records; a copy would free them a second time.
    MixScratch(const MixScratch&) = delete;
    MixScratch& operator=(const MixScratch&) = delete;
    bool Valid() const { return m_Output != nullptr && m_Weights != nullptr; }
    // Whether records made for this constant fit another.
    bool Fits(const AnimatorBindingConstant& constant) const
    {
        // Values are compared by address, not by content: an equal but separate value constant
        // does not fit. Valid comes first, so a scratch whose allocation failed in part never fits
        // and Mix turns to a local one.
        return Valid() && constant.m_Values == m_Values && constant.Motion() == m_Motion &&
               constant.m_IsHuman == m_IsHuman && constant.m_SkipSecondHumanPose == m_SkipSecondHumanPose;
    }

    // Held by reference, so the allocator must outlive the scratch.
    memory::RuntimeBaseAllocator& m_Allocator;
    const ValueArrayConstant* m_Values;
    bool m_Motion, m_IsHuman, m_SkipSecondHumanPose;
    AnimationNodeOutput* m_Output = nullptr;
    ValueArrayWeight* m_Weights = nullptr;
};

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    // The qualified name fixes the call to this class's version, since parts of a derived class
    // are already gone when this destructor runs.
    AnimationMixerPlayable::DeallocateMemory();
}

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}

void AnimationMixerPlayable::DoAllocateMemory(const AnimatorBindingConstant& constant)
{
    // Mask and scratch are made only when absent, so a second call without DeallocateMemory keeps
    // the first ones. A scratch kept from another constant is turned away by Fits during the mix.
    if (constant.m_Values != nullptr && m_Mask == nullptr)
        m_Mask = CreateValueArrayMask(*constant.m_Values, m_Allocator);
    if (m_Scratch == nullptr && constant.m_Values != nullptr)
    {
        // Raw memory plus placement new ties the scratch to the node's allocator; DeallocateMemory
        // therefore has to run the destructor by hand. When the block cannot be had, the pointer
        // stays null and Mix makes its own temporaries.
        void* block = m_Allocator.Allocate(sizeof(MixScratch), alignof(MixScratch));
        m_Scratch = block != nullptr ? new (block) MixScratch(constant, m_Allocator) : nullptr;
    }
    AnimationPlayable::DoAllocateMemory(constant);
}

void AnimationMixerPlayable::DeallocateMemory()
{
    DestroyValueArrayMask(m_Mask, m_Allocator);
    m_Mask = nullptr;
    if (m_Scratch != nullptr)
    {
        // The destructor goes first because it returns the records the scratch owns; only then may
        // the block holding it be released. Nulling the pointers keeps the later call from the
        // node's destructor from freeing them again.
        m_Scratch->~MixScratch();
        m_Allocator.Deallocate(m_Scratch);
        m_Scratch = nullptr;
    }
    AnimationPlayable::DeallocateMemory();
}

void AnimationMixerPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                                const AnimationPlayableEvaluationInput& input,
                                                AnimationNodeOutput& output)
{
    Mix(constant, input, output, true);
}

void AnimationMixerPlayable::Evaluate(const AnimatorBindingConstant& constant,
                                      const AnimationPlayableEvaluationInput& input,
                                      AnimationNodeOutput& output)
{
    Mix(constant, input, output, false);
}

// Both passes take the same route: collect active inputs, take a shortcut for none or for one at
// full weight, otherwise reset the output, accumulate and finish. The root pass touches root
// entries, floats and motion; the full pass touches the whole value array and the human poses.
void AnimationMixerPlayable::Mix(const AnimatorBindingConstant& constant,
                                 const AnimationPlayableEvaluationInput& input, AnimationNodeOutput& output,
                                 bool rootPass)
{
    if (output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    const int32_t p = constant.m_RootPositionIndex, q = constant.m_RootRotationIndex,
                  s = constant.m_RootScaleIndex;
    const bool rootCurves = constant.m_HasRootMotionCurves;
    const bool motion = constant.Motion() && output.m_MotionOutput != nullptr;
    const bool humanoid = constant.m_IsHuman && output.m_HumanPose != nullptr;

    // The active inputs, on the stack for the usual few (a mix runs twice a frame for every mixer).
    constexpr int32_t kInlineInputs = 16;
    ActiveInput inlineInputs[kInlineInputs];
    dynamic_array<ActiveInput> moreInputs(kMemTempAlloc);
    const int32_t inputCount = GetInputCount();
    ActiveInput* activeInputs = inlineInputs;
    // Up to 16 inputs use the stack array and 17 or more the temporary one. If that cannot grow,
    // the mix ends with the output untouched.
    if (inputCount > kInlineInputs)
    {
        if (!moreInputs.resize_uninitialized(size_t(inputCount)))
        {
            ErrorStringMsg("Animation: no memory to mix %d inputs", int(inputCount));
            return;
        }
        activeInputs = moreInputs.data();
    }
    size_t activeCount = 0;
    for (int32_t i = 0; i < inputCount; ++i)
    {
        const float w = GetInputWeight(i);
        // A zero, negative or NaN weight fails this comparison, so such an input is never resolved
        // or evaluated.
        AnimationPlayable* child = w > 0.0f ? GetEffectiveInput(*this, i) : nullptr;
        // Packs the survivors while keeping port order: weights 0.5, 0 and 0.5 give two entries,
        // for ports 0 and 2, provided both nodes exist and have no delay left.
        if (child != nullptr && !(child->GetDelay() > 0.0))
            activeInputs[activeCount++] = ActiveInput{child, w};
    }
    const std::span<const ActiveInput> active(activeInputs, activeCount);

    // With nothing to mix, the entries are marked as not held instead of being given values. Each
    // pass clears only its own share, so the root pass leaves the other mask entries as they were.
    if (active.empty())
    {
        if (rootPass)
        {
            if (rootCurves)
                ValueArrayMaskSetAt(*output.m_Mask, p, q, s, false);
            if (input.m_WriteValues)
                ValueArrayMaskFillFloats(*output.m_Mask, false);
            ClearAnimationNodeMotion(output);
        }
        else
        {
            ValueArrayMaskFill(*output.m_Mask, false);
            ClearAnimationNodeHuman(output);
        }
        return;
    }
    // The child writes into the caller's output, with no temporaries and no finishing step. A lone
    // input at 0.5 must not come this way, because the missing half still has to be filled from
    // the defaults.
    if (active.size() == 1 && active[0].weight == 1.0f)
    {
        if (rootPass)
            active[0].node->EvaluateRootMotion(constant, input, output);
        else
            active[0].node->Evaluate(constant, input, output);
        return;
    }

    // The node's own temporaries when they were made for this constant, else ones for this mix only.
    memory::HeapAllocator local(kMemTempAlloc);
    // Declared after the local allocator and so destroyed before it, which lets the scratch hand
    // its records back while that allocator still exists.
    std::optional<MixScratch> once;
    MixScratch* scratch = m_Scratch;
    if (scratch == nullptr || !scratch->Fits(constant))
        scratch = &once.emplace(constant, local);
    if (!scratch->Valid())
    {
        ErrorStringMsg("Animation: no memory to mix %d inputs", int(active.size()));
        return;
    }
    AnimationNodeOutput& temp = *scratch->m_Output;
    // The weights need no clearing: an entry the output does not hold yet starts at weight 0 (ints at -1)
    // when an input first provides it, and finishing reads the weights of held entries only. The mask
    // clears below make every entry this mix writes unheld.
    ValueArrayWeight& weights = *scratch->m_Weights;
    // The conditions here match those of the accumulating and finishing steps below; a part
    // accumulated without its reset would mix in what the output held before.
    if (rootPass)
    {
        if (motion)
            RootMotionResultReset(*output.m_MotionOutput);
        if (rootCurves)
            ValueArrayMaskClearAt(*output.m_Mask, p, q, s);
        if (input.m_WriteValues)
            ValueArrayMaskClearFloats(*output.m_Mask);
    }
    else
    {
        // The float mask is saved before the clear on the next step wipes it and is merged back at
        // the end. A float marked as held before this pass thus stays marked even if no input
        // provides it now.
        if (input.m_WriteValues && m_Mask != nullptr)
            ValueArrayMaskCopyFloats(*output.m_Mask, *m_Mask);
        ValueArrayMaskClear(*output.m_Mask);
        if (humanoid)
        {
            HumanPoseZero(*output.m_HumanPose);
            if (output.m_SecondHumanPose != nullptr)
                HumanPoseZero(*output.m_SecondHumanPose);
        }
    }

    // The total weight, used to finish motion and human poses; value entries rely on their own
    // weights instead, as an input need not provide every entry.
    float sum = 0.0f;
    for (const ActiveInput& in : active)
    {
        const float w = in.weight;
        if (rootPass)
        {
            // One temporary serves all inputs in turn, so each result must be folded into the
            // output before the next input is evaluated.
            in.node->EvaluateRootMotion(constant, input, temp);
            // Presence is combined with OR: one input with motion is enough to mark the mix as
            // having motion.
            output.m_MotionPresent = output.m_MotionPresent || temp.m_MotionPresent;
            if (motion && temp.m_MotionOutput != nullptr)
                RootMotionResultAccumulate(*output.m_MotionOutput, *temp.m_MotionOutput, w,
                                           constant.m_RootMotion, humanoid, input.m_BodyMask);
            if (rootCurves)
                ValueArrayAccumulateAt(*temp.m_Values, *temp.m_Mask, *output.m_Values, *output.m_Mask,
                                       weights, w, p, q, s);
            if (input.m_WriteValues)
                ValueArrayAccumulateFloats(*temp.m_Values, *temp.m_Mask, *output.m_Values, *output.m_Mask,
                                           weights, w);
        }
        else
        {
            in.node->Evaluate(constant, input, temp);
            ValueArrayAccumulate(*temp.m_Values, *temp.m_Mask, *output.m_Values, *output.m_Mask, weights, w);
            if (humanoid && temp.m_HumanPose != nullptr)
            {
                output.m_HumanPresent = output.m_HumanPresent || temp.m_HumanPresent;
                output.m_FootIK = output.m_FootIK || temp.m_FootIK;
                HumanPoseAccumulate(*output.m_HumanPose, *temp.m_HumanPose, w);
                if (output.m_SecondHumanPose != nullptr && temp.m_SecondHumanPose != nullptr)
                    HumanPoseAccumulate(*output.m_SecondHumanPose, *temp.m_SecondHumanPose, w);
            }
        }
        sum += w;
    }

    // Defaults make up the weight the inputs leave open: an entry given by inputs at 0.25 and 0.5
    // has 0.75, leaving 0.25 for its default. An additive evaluation passes none, and an override
    // in the input takes precedence over the constant's own defaults.
    const ValueArray* defaults =
        input.m_Additive ? nullptr
                         : (input.m_DefaultValuesOverride != nullptr ? input.m_DefaultValuesOverride
                                                                     : constant.m_DefaultValues);
    if (rootPass)
    {
        if (rootCurves)
            ValueArrayFinishAccumulateAt(defaults, *output.m_Mask, weights, *output.m_Values, p, q, s);
        if (input.m_WriteValues)
            ValueArrayFinishAccumulateFloats(defaults, *output.m_Mask, weights, *output.m_Values);
        if (motion)
            RootMotionResultAccumulateEnd(*output.m_MotionOutput, constant.m_RootMotion, humanoid,
                                          input.m_BodyMask, &sum);
    }
    else
    {
        ValueArrayFinishAccumulate(defaults, *output.m_Mask, weights, *output.m_Values);
        // Restores the marks saved before the clear. It follows the finishing step, which reads
        // the weights of held entries: merging earlier would make it read weights that no input
        // set in this mix.
        if (input.m_WriteValues && m_Mask != nullptr)
            ValueArrayMaskOrFloats(*m_Mask, *output.m_Mask);
        if (humanoid)
        {
            HumanPoseAccumulateEnd(*output.m_HumanPose, &sum);
            if (output.m_SecondHumanPose != nullptr)
                HumanPoseAccumulateEnd(*output.m_SecondHumanPose, &sum);
        }
    }
}

AnimationBlendTreePlayable::AnimationBlendTreePlayable()
    : AnimationMixerPlayable(AnimationPlayableKind::kBlendTree)
{
    // The functions below assign a tree's inputs and weights themselves while these locks are set.
    SetLocks(kPlayableInputsLocked | kPlayableWeightsLocked);
}

// A false result undoes nothing: clips connected before the failure stay on the tree, so the
// caller decides what becomes of it.
bool PopulateBlendTree(AnimationBlendTreePlayable& tree, PlayableGraph& graph, int32_t count)
{
    if (!tree.SetInputCount(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        AnimationClipPlayable* clip = graph.CreatePlayableOf<AnimationClipPlayable>();
        if (clip == nullptr)
            return false;
        ConnectByGraph(*clip, tree, 0, i);
        tree.SetInputWeight(i, 0.0f);
    }
    return true;
}

void SetBlendTreePoseWeight(AnimationBlendTreePlayable& tree, bool on)
{
    // A tree without inputs gives -1 here and is left alone.
    const int32_t last = tree.GetInputCount() - 1;
    if (last < 0)
        return;
    tree.SetInputWeight(last, on ? 1.0f : 0.0f);
    if (!on)
        return;
    // The capture is requested only when switching on; switching off just drops the weight. An
    // input of another kind gets the weight but no request.
    if (AnimationPosePlayable* pose = AnimationPlayableCast<AnimationPosePlayable>(tree.GetInput(last)))
        pose->SetCaptureRequested(true);
}

void SetBlendTreeLeaves(AnimationBlendTreePlayable& tree, const vovoraz::BlendTreeConstant& constant,
                        const vovoraz::StateConstant& state, AnimationClip* const* clips, uint32_t count)
{
    // The last input is kept out of the clip range, so five inputs offer four for clips. With no
    // inputs this is -1, neither loop runs and the leaf count becomes 0.
    const int32_t clipInputs = tree.GetInputCount() - 1;
    int32_t cursor = 0;
    const uint32_t nodes = constant.m_NodeArray.IsNull() ? 0 : constant.m_NodeCount;
    for (uint32_t n = 0; n < nodes && cursor < clipInputs; ++n)
    {
        // Nodes without a clip do not use up an input, so leaves are packed: nodes with clips
        // none, 7, none, 2 put clip 7 on input 0 and clip 2 on input 1.
        if (constant.m_NodeArray[n].IsNull() || constant.m_NodeArray[n]->m_ClipID == vovoraz::kLeafClipNone)
            continue;
        const uint32_t clip = constant.m_NodeArray[n]->m_ClipID;
        if (AnimationClipPlayable* node = AnimationPlayableCast<AnimationClipPlayable>(tree.GetInput(cursor)))
        {
            // An index past the clip list empties the input but still occupies it, so the leaves
            // after it keep their positions.
            node->SetClip(clips != nullptr && clip < count ? clips[clip] : nullptr);
            AnimatorStateInfo& info = node->GetStateInfo();
            info.m_Name = state.m_NameID;
            info.m_Path = state.m_PathID;
            info.m_FullPath = state.m_FullPathID;
            info.m_Tag = state.m_TagID;
            info.m_Loop = state.m_Loop ? 1 : 0;
        }
        ++cursor;
    }
    // SetBlendTreeLeafWeights uses this as its upper bound, so it has to be current before weights
    // are applied.
    tree.m_LeafCount = cursor;
    // Clears clips that a previous state with more leaves may have left on the remaining inputs.
    for (int32_t i = cursor; i < clipInputs; ++i)
        if (AnimationClipPlayable* node = AnimationPlayableCast<AnimationClipPlayable>(tree.GetInput(i)))
            node->SetClip(nullptr);
    // Kept on the tree until SetBlendTreeTimes passes them to the weighted clips.
    tree.m_ApplyFootIK = state.m_IKOnFeet;
    tree.m_WriteDefaultValues = state.m_WriteDefaultValues;
    tree.m_Speed = state.m_Speed;
}

void SetBlendTreeLeafWeights(AnimationBlendTreePlayable& tree, const vovoraz::StateConstant& state,
                             const vovoraz::BlendTreeOutput& output, float cycleOffset, bool mirror)
{
    const int32_t clipInputs = tree.GetInputCount() - 1;
    for (uint32_t i = 0; i < output.m_Capacity && int32_t(i) < tree.m_LeafCount; ++i)
    {
        const vovoraz::BlendTreeLeafOutput& leaf = output.m_Leaves[i];
        // An entry with clip index -1 ends the list early, before the capacity or leaf count is
        // reached.
        if (leaf.m_ClipIndex == -1)
            break;
        // Guards the input lookup and also keeps a leaf from setting the weight of the last input,
        // which belongs to the pose.
        if (leaf.m_LeafIndex < 0 || leaf.m_LeafIndex >= clipInputs)
            continue;
        tree.SetInputWeight(leaf.m_LeafIndex, leaf.m_Weight);
        if (AnimationClipPlayable* clip =
                AnimationPlayableCast<AnimationClipPlayable>(tree.GetInput(leaf.m_LeafIndex)))
        {
            // State speed times reciprocal duration: speed 2 with a reciprocal of 0.5 gives 1.
            clip->SetClipSpeed(state.m_Speed * leaf.m_ReciprocalDuration);
            // The two mirror flags cancel out: a mirrored leaf in a mirrored state plays
            // unmirrored.
            clip->SetMirror(leaf.m_Mirror != mirror);
            // Mirroring the state adds half a cycle: offsets 0.1 and 0.2 become 0.8. The sum is
            // not wrapped here, so it can exceed 1.
            clip->SetCycleOffset(cycleOffset + leaf.m_CycleOffset + (mirror ? 0.5f : 0.0f));
        }
    }
}

bool SetBlendTreeTimes(AnimationBlendTreePlayable& tree, float time, float infoTime, float previousTime,
                       float stateLength, float speedMultiplier, bool timeParameterDriven)
{
    bool weighted = false;
    // Stops one short of the input count, leaving out the pose input; its weight therefore does
    // not affect the result.
    for (int32_t i = 0; i + 1 < tree.GetInputCount(); ++i)
    {
        const float weight = tree.GetInputWeight(i);
        // Recorded before the clip test, so a weighted input with no clip still makes the function
        // answer true.
        weighted = weighted || weight > 0.0f;
        AnimationClipPlayable* clip = AnimationPlayableCast<AnimationClipPlayable>(tree.GetInput(i));
        if (weight == 0.0f || clip == nullptr || clip->GetAnimationClip() == nullptr)
            continue;
        clip->SetApplyFootIK(tree.m_ApplyFootIK);
        clip->SetStateTime(time, timeParameterDriven);
        const float length = clip->ClipLength();
        // Turns state time into clip time: 1.25 on a clip of length 2 gives 2.5. No wrapping
        // happens here, so the loops already played remain in the value.
        clip->SetTime(double(time) * length);
        clip->SetPreviousTime(previousTime * length);
        clip->SetWriteDefaultValues(tree.m_WriteDefaultValues);
        clip->SetStateMachineState(tree.m_StateMachineMemory, speedMultiplier);
        AnimatorStateInfo& info = clip->GetStateInfo();
        // The reported time and length come from the state and can differ from the time and length
        // the clip is played with.
        info.m_NormalizedTime = infoTime;
        info.m_Length = stateLength;
        info.m_Speed = tree.m_Speed;
        info.m_SpeedMultiplier = speedMultiplier;
    }
    return weighted;
}

AnimationStateMachineMixerPlayable::AnimationStateMachineMixerPlayable()
    : AnimationMixerPlayable(AnimationPlayableKind::kStateMachineMixer)
{
    SetLocks(kPlayableInputsLocked | kPlayableWeightsLocked);
}

// Brings any slot into 0 to 2, so it can index the three ports. The remainder keeps the sign in
// C++, hence the correction: -1 becomes 2, while 4 becomes 1.
void AnimationStateMachineMixerPlayable::SetTransitionSlot(int32_t slot)
{
    const int32_t wrapped = slot % 3;
    m_TransitionSlot = wrapped < 0 ? wrapped + 3 : wrapped;
}

// Makes the destination tree the current one at port 0. From the interrupted layout (pose,
// destination, former) the ports rotate to destination, former, pose; otherwise ports 0 and 1 swap
// and port 2 stays.
void AnimationStateMachineMixerPlayable::CompleteTransition()
{
    if (GetInputCount() < 3)
        return;
    // Nodes and source ports are read before any Disconnect, since they can no longer be read from
    // the ports afterwards.
    Playable* in0 = GetInput(0);
    Playable* in1 = GetInput(1);
    Playable* in2 = GetInput(2);
    const int32_t port0 = GetInputEntry(0).sourcePort, port1 = GetInputEntry(1).sourcePort,
                  port2 = GetInputEntry(2).sourcePort;
    if (m_TransitionSlot == 0)
    {
        // All three are detached before any is reconnected, so no node is attached to its old and
        // new port at once.
        Disconnect(0);
        Disconnect(1);
        Disconnect(2);
        if (in1 != nullptr)
            ConnectByGraph(*in1, *this, port1, 0);
        if (in2 != nullptr)
            ConnectByGraph(*in2, *this, port2, 1);
        if (in0 != nullptr)
            ConnectByGraph(*in0, *this, port0, 2);
        m_TransitionSlot = 2;
        // The pose node parks with foot IK off; InterruptTransition sets it anew when the node is
        // next used.
        if (AnimationPosePlayable* pose = AnimationPlayableCast<AnimationPosePlayable>(in0))
            pose->SetApplyFootIK(false);
    }
    else
    {
        Disconnect(0);
        Disconnect(1);
        if (in1 != nullptr)
            ConnectByGraph(*in1, *this, port1, 0);
        if (in0 != nullptr)
            ConnectByGraph(*in0, *this, port0, 1);
        // The tree left behind at port 1 plays nothing until a state takes it again.
        if (AnimationBlendTreePlayable* tree = AnimationPlayableCast<AnimationBlendTreePlayable>(in0))
        {
            for (int32_t i = 0; i + 1 < tree->GetInputCount(); ++i)
            {
                tree->SetInputWeight(i, 0.0f);
                if (AnimationClipPlayable* clip =
                        AnimationPlayableCast<AnimationClipPlayable>(tree->GetInput(i)))
                    clip->SetClip(nullptr);
            }
        }
    }
    // Leaves port 0 as the only one that can contribute to the mix. Its own weight is not set
    // here.
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

// Moves the pose node from the transition slot to port 0 and the current tree to port 2, leaving
// the destination at port 1 in the normal layout. The weights of ports 0 and 1 are not changed
// here.
void AnimationStateMachineMixerPlayable::InterruptTransition(bool footIK, bool flag)
{
    if (GetInputCount() < 3)
        return;
    m_InterruptedFlag = flag;
    const int32_t slot = m_TransitionSlot;
    Playable* pose = GetInput(slot);
    Playable* current = GetInput(0);
    const int32_t posePort = GetInputEntry(slot).sourcePort, currentPort = GetInputEntry(0).sourcePort;
    if (AnimationPosePlayable* poseNode = AnimationPlayableCast<AnimationPosePlayable>(pose))
        poseNode->SetApplyFootIK(footIK);
    Disconnect(0);
    Disconnect(slot);
    if (pose != nullptr)
        ConnectByGraph(*pose, *this, posePort, 0);
    // With the slot already 0, both pointers name the same node; the second test keeps it from
    // being connected to port 2 as well.
    if (current != nullptr && current != pose)
        ConnectByGraph(*current, *this, currentPort, 2);
    SetInputWeight(2, 0.0f);
    m_TransitionSlot = 0;
}

// Changes the ports only when the layout disagrees with the requested state, so repeating a call
// with the same arguments does nothing once the slot has switched. Interrupting this way also
// resets the interrupted flag to false.
void AnimationStateMachineMixerPlayable::SyncTransitionLayout(bool interrupted, bool footIK)
{
    if (!interrupted && m_TransitionSlot == 0)
        CompleteTransition();
    else if (interrupted && m_TransitionSlot != 0)
        InterruptTransition(footIK, false);
}

AnimationMixerPlayable* CreateAnimationMixerPlayable(PlayableGraph& graph, int32_t inputCount)
{
    AnimationMixerPlayable* mixer = graph.CreatePlayableOf<AnimationMixerPlayable>();
    // A mixer that cannot get its inputs is destroyed through the graph, so none is left behind
    // without an owner when null is returned.
    if (mixer != nullptr && !mixer->SetInputCount(inputCount))
    {
        graph.DestroyPlayable(mixer->GetHandle());
        return nullptr;
    }
    return mixer;
}
