#pragma once
// AnimationPlayable: the base of every playable node that produces animation. Such a node does not
// produce its result in the graph's generic walk: the animator an AnimationPlayableOutput targets walks
// the animation subtree below the output in two passes (root motion, then everything) and hands each
// node the animator's binding constant, an input record and a node output to fill. This unit holds what
// all animation nodes share: their flags and allocator, the effective-input rule that looks through
// script playables, the default recursions, and the records of an evaluation.
//
// Ownership: the graph owns the node (PlayableGraph::CreatePlayableOf); every evaluation record a node
// makes for itself comes from its own allocator (the animation label) and goes back when its memory is
// deallocated, at the latest when the node is destroyed. The binding constant and the input records
// belong to the caller. Threads: structure on the main thread; an evaluation of one subtree runs on one
// thread at a time.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Utilities/AssetReference.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class AnimationClipPlayable;
class PlayableGraph;

namespace vovoraz
{
struct AvatarConstant;
struct ClipMuscleConstant;
struct NodeBindingIndices;
} // namespace vovoraz

// One clip of the animator's clip set: its constant, the number of floats its sampling writes and the
// binding of those floats onto the animator's values.
struct AnimatorClipEntry
{
    const AnimationClip* m_Clip = nullptr;
    const vovoraz::ClipMuscleConstant* m_Constant = nullptr; // null: the clip has none
    uint32_t m_CurveCount = 0;
    vovoraz::ClipValueBindings m_Bindings;
};

// A value the animator binds to a transform or property: the transform's path hash, the value's type
// code (1 float, 3 int, 6 position, 7 rotation, 8 scale), its index among the values of that type, and
// the bound property (its attribute hash and the class of the component that has it, 95 for the
// animator's own parameters).
struct AnimatorGenericBinding
{
    uint32_t m_PathHash = 0;
    uint32_t m_Kind = 0;
    int32_t m_ValueIndex = -1;
    uint32_t m_Attribute = 0;
    int32_t m_ClassID = 0;
};

// What the animator evaluates against; rebuilt with a new version whenever its bindings change.
struct AnimatorBindingConstant
{
    uint32_t m_BindingVersion = 0;
    const vovoraz::ValueArrayConstant* m_Values = nullptr; // node outputs and masks are made from it
    const vovoraz::ValueArray* m_DefaultValues = nullptr;
    const AnimatorGenericBinding* m_GenericBindings = nullptr;
    uint32_t m_GenericBindingCount = 0;
    const vovoraz::AvatarConstant* m_Avatar = nullptr; // null for none
    // Where each avatar-skeleton node's position, rotation and scale lie among the values (the
    // root-motion bone is re-rooted through them); null for none.
    const vovoraz::NodeBindingIndices* m_NodeBindings = nullptr;
    uint32_t m_NodeBindingCount = 0;
    const AnimatorClipEntry* m_Clips = nullptr;
    uint32_t m_ClipCount = 0;
    int32_t m_GravityWeightIndex = -1; // among the floats
    int32_t m_RootPositionIndex = -1;  // the generic root transform's values
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
    bool m_HasRootMotionCurves = false; // one of the three root indices is not -1
    bool m_BindingsRootMotion = false;
    bool m_RootMotion = false; // root motion without a human
    bool m_IsHuman = false;
    bool m_SkipSecondHumanPose = false;

    // Motion is computed for root motion or a human.
    bool Motion() const { return m_RootMotion || m_IsHuman; }
};

// The frame's time record handed down an evaluation.
struct AnimationFrameTime
{
    float m_DeltaTime = 0.0f;
    bool m_VelocityPerSecond = false; // velocities stay per second rather than per step
    bool m_Backwards = false;         // the play direction
    int32_t m_TargetBodyPart = -1;    // -1 none; 0 the body, 1..5 the goals
    float m_TargetTime = 0.0f;
};

// The input record of one node's evaluation; mixers copy it by value before extending it for an input.
struct AnimationPlayableEvaluationInput
{
    bool m_WriteValues = true; // generic values are written
    const vovoraz::ValueArrayMask* m_ValuesMask = nullptr;
    const AnimationFrameTime* m_Time = nullptr;
    bool m_Additive = false;
    vovoraz::HumanPoseMask m_BodyMask = FullBodyMask();
    const vovoraz::ValueArray* m_DefaultValuesOverride = nullptr; // null: the constant's defaults
    const vovoraz::ValueArray* m_WriteDefaultsSource = nullptr;   // values for what a clip leaves alone

    static vovoraz::HumanPoseMask FullBodyMask();
};

// A state of a controller as scripts see it: its name, path and tag hashes, its normalised time and
// length, speeds and whether it loops.
struct AnimatorStateInfo
{
    uint32_t m_Name = 0;
    uint32_t m_Path = 0;
    uint32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    uint32_t m_Tag = 0;
    int32_t m_Loop = 0;
};

// The event range a clip reports for the animator to fire (times in seconds of the clip), with the
// state that plays the clip (all zero when no controller state does).
struct AnimationClipEventRecord
{
    const AnimationClip* m_Clip = nullptr;
    AnimatorStateInfo m_StateInfo;
    float m_Weight = 0.0f;
    float m_Speed = 1.0f;
    float m_PreviousTime = 0.0f; // seconds
    float m_Time = 0.0f;
    bool m_Fire = true;
};

class UserList;

// The kind of an animation node, kept in the playable's kind tag from its construction; an evaluation
// tells clip, pose, tree and mixer nodes apart through it (AnimationPlayableCast) rather than by a type
// query on every visit. kNone is every playable that is not an animation node.
enum class AnimationPlayableKind : uint8_t
{
    kNone = 0,
    kGeneric, // a plain AnimationPlayable
    kClip,
    kMixer,
    kBlendTree,
    kStateMachineMixer,
    kLayerMixer,
    kOffset,
    kMotionXToDelta,
    kPose,
    kController,
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable() : AnimationPlayable(AnimationPlayableKind::kGeneric) {}
    ~AnimationPlayable() override;

    // Playable: the connection marks the inputs changed; destruction frees the node's memory.
    bool SetInputConnection(Playable* input, int32_t index, int32_t sourcePort) override;
    void OnDestroy() override;

    // A second call while the memory exists does nothing.
    virtual void AllocateMemory(const AnimatorBindingConstant& constant);
    virtual void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                    const AnimationPlayableEvaluationInput& input,
                                    vovoraz::AnimationNodeOutput& output);
    virtual void Evaluate(const AnimatorBindingConstant& constant,
                          const AnimationPlayableEvaluationInput& input,
                          vovoraz::AnimationNodeOutput& output);
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void CapturePose(const AnimatorBindingConstant& constant, vovoraz::AnimationNodeOutput& output);
    virtual void CollectAnimationEvents(float weight, dynamic_array<AnimationClipEventRecord>& ranges);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    // Links the user list (an animator's) with every controller played below this node, both ways, so
    // that a controller's change reaches the animator. Each call adds links: the caller unlinks its
    // list before linking it again.
    virtual void LinkControllerUsers(UserList& users);
    virtual void DoAllocateMemory(const AnimatorBindingConstant& constant);
    virtual void DeallocateMemory();
    // The same before the node's memory is made again for new bindings; a kind may keep records aside
    // that can serve again.
    virtual void DeallocateMemoryForRebind() { DeallocateMemory(); }
    virtual bool HasInputsChanged() const;
    virtual bool ContainsMotionXToDelta() const;
    virtual AnimationClip* GetAnimationClip() const { return nullptr; }
    virtual void SetPreviousEventWeight(float) {}

    bool GetInputsChanged() const { return m_InputsChanged; }
    void SetInputsChanged(bool changed) { m_InputsChanged = changed; }
    bool GetCapturePoseRequested() const { return m_CapturePoseRequested; }
    void SetCapturePoseRequested(bool requested) { m_CapturePoseRequested = requested; }
    bool GetBindingsDirty() const { return m_BindingsDirty; }
    bool GetSubtreeNeedsRebind() const { return m_SubtreeNeedsRebind; }
    void SetSubtreeNeedsRebind(bool value) { m_SubtreeNeedsRebind = value; }
    bool IsMemoryAllocated() const { return m_MemoryAllocated; }
    int32_t GetAnimatedProperties() const { return m_AnimatedProperties.GetID(); }
    vovoraz::memory::HeapAllocator& GetAllocator() { return m_Allocator; }

    AnimationPlayableKind GetAnimationKind() const
    {
        return static_cast<AnimationPlayableKind>(GetKindTag());
    }
    static constexpr bool IsKind(AnimationPlayableKind kind) { return kind != AnimationPlayableKind::kNone; }

protected:
    explicit AnimationPlayable(AnimationPlayableKind kind);

    friend void MarkBindingsDirty(AnimationPlayable& node);
    friend void SetAnimatedProperties(AnimationPlayable& node, const AnimationClip* clip);

    vovoraz::memory::HeapAllocator m_Allocator;
    bool m_InputsChanged = false;
    bool m_CapturePoseRequested = false;
    bool m_BindingsDirty = false;
    bool m_SubtreeNeedsRebind = false;
    bool m_MemoryAllocated = false;
    // The clip naming the properties a script animates, held counted (so an unused-asset collection
    // keeps it) until it is replaced or the node is destroyed.
    AssetReference m_AnimatedProperties;
};

// The playable as a T (an animation node class with a static IsKind of its kinds), or null for null, a
// playable that is no animation node, or an animation node of another kind.
template <class T>
T* AnimationPlayableCast(Playable* playable)
{
    if (playable == nullptr || playable->GetOutputKind() != PlayableOutputKind::kAnimation)
        return nullptr;
    return T::IsKind(static_cast<AnimationPlayableKind>(playable->GetKindTag())) ? static_cast<T*>(playable)
                                                                                 : nullptr;
}

template <class T>
const T* AnimationPlayableCast(const Playable* playable)
{
    return AnimationPlayableCast<T>(const_cast<Playable*>(playable));
}

// The animation node behind input `index`: a script (non-animation) playable on the way is looked
// through, continuing at its input whose index is the source port of the connection just followed. Null
// for an index out of range, an empty port, or a chain that ends without an animation node.
AnimationPlayable* GetEffectiveInput(const Playable& node, int32_t index);
// The topmost animation node above node through single output ports; null when node has two or more
// output ports or is itself not an animation node at the top.
AnimationPlayable* FindRootAnimationNode(Playable& node);
// Marks the node's bindings dirty and its root animation node's subtree for a rebind.
void MarkBindingsDirty(AnimationPlayable& node);
// The graph's connect, with the inputs-changed flag of both nodes cleared.
bool ConnectByGraph(Playable& source, Playable& destination, int32_t sourcePort, int32_t destinationPort);
// The clip (none for null) as the properties the node animates: the previous clip's counted reference
// is given back and the new one's taken.
void SetAnimatedProperties(AnimationPlayable& node, const AnimationClip* clip);
