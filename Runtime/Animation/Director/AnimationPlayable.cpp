/*
 * Supplies the default behaviour of animation nodes: each recursive method passes its call on to
 * the animation nodes that GetEffectiveInput finds, and a kind overrides the methods where it has
 * work of its own. Flags carry state between calls: a new connection raises m_InputsChanged,
 * CapturePose and ConnectByGraph lower it, and m_MemoryAllocated pairs allocation with release.
 * The free functions walk down to the next animation node or up to the topmost one, which
 * MarkBindingsDirty uses to tell the root that something below needs a rebind.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Director/Core/PlayableGraph.h"

vovoraz::HumanPoseMask AnimationPlayableEvaluationInput::FullBodyMask()
{
    vovoraz::HumanPoseMask mask;
    vovoraz::HumanPoseMaskFull(mask);
    return mask;
}

AnimationPlayable::AnimationPlayable(AnimationPlayableKind kind)
    : Playable(PlayableOutputKind::kAnimation), m_Allocator(kMemAnimation)
{
    // The tag has to be set before any AnimationPlayableCast, which relies on it for its
    // static_cast; a derived kind passes its own value here.
    SetKindTag(static_cast<uint8_t>(kind));
}

AnimationPlayable::~AnimationPlayable()
{
    // A graph torn down without the destruction pass still gives the evaluation records back. The
    // virtual call resolves to this class here; kinds free their own records in their destructors.
    AnimationPlayable::DeallocateMemory();
}

bool AnimationPlayable::SetInputConnection(Playable* input, int32_t index, int32_t sourcePort)
{
    const bool connected = Playable::SetInputConnection(input, index, sourcePort);
    // Raised even when the base class reports no connection; ConnectByGraph lowers it again for
    // the connections it makes.
    m_InputsChanged = true;
    return connected;
}

void AnimationPlayable::OnDestroy()
{
    // A virtual call while the object is still whole, so a kind's override frees its records here;
    // the destructor's later call reaches only the base version.
    DeallocateMemory();
    m_AnimatedProperties = AssetReference();
    Playable::OnDestroy();
}

void AnimationPlayable::AllocateMemory(const AnimatorBindingConstant& constant)
{
    if (m_MemoryAllocated)
        return;
    // An override has to leave m_MemoryAllocated set, as the base version does, or the guard above
    // lets a second call allocate again.
    DoAllocateMemory(constant);
}

void AnimationPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                           const AnimationPlayableEvaluationInput& input,
                                           vovoraz::AnimationNodeOutput& output)
{
    // Every child gets the same input record and fills the same output, without weights: blending
    // is left to kinds that override this.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->EvaluateRootMotion(constant, input, output);
}

void AnimationPlayable::Evaluate(const AnimatorBindingConstant& constant,
                                 const AnimationPlayableEvaluationInput& input,
                                 vovoraz::AnimationNodeOutput& output)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->CollectClips(clips);
}

void AnimationPlayable::CapturePose(const AnimatorBindingConstant& constant,
                                    vovoraz::AnimationNodeOutput& output)
{
    // Each node that runs this version lowers its own flag, so HasInputsChanged stops reporting it
    // until its next connection.
    m_InputsChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->CapturePose(constant, output);
}

void AnimationPlayable::CollectAnimationEvents(float weight, dynamic_array<AnimationClipEventRecord>& ranges)
{
    // Weights multiply on the way down: a call with 0.5 at a node whose input weight is 0.4
    // reaches that child with 0.2. The input weights of a script playable that was looked through
    // are not included.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->CollectAnimationEvents(weight * GetInputWeight(i), ranges);
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->CollectControllerPlayables(playables);
}

void AnimationPlayable::LinkControllerUsers(UserList& users)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->LinkControllerUsers(users);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetEffectiveInput(*this, i))
            child->CollectClipPlayables(playables);
}

void AnimationPlayable::DoAllocateMemory(const AnimatorBindingConstant&)
{
    // Memory made now matches the constant given, so the dirty mark is dropped;
    // m_SubtreeNeedsRebind is not touched.
    m_MemoryAllocated = true;
    m_BindingsDirty = false;
}

void AnimationPlayable::DeallocateMemory()
{
    m_MemoryAllocated = false;
}

bool AnimationPlayable::HasInputsChanged() const
{
    if (m_InputsChanged)
        return true;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* child = GetEffectiveInput(*this, i);
            child != nullptr && child->HasInputsChanged())
            return true;
    return false;
}

bool AnimationPlayable::ContainsMotionXToDelta() const
{
    // The base answers only for its children, so a true result has to start at a kind that
    // overrides this.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* child = GetEffectiveInput(*this, i);
            child != nullptr && child->ContainsMotionXToDelta())
            return true;
    return false;
}

namespace
{
AnimationPlayable* AsAnimationNode(Playable* playable)
{
    return AnimationPlayableCast<AnimationPlayable>(playable);
}
} // namespace

AnimationPlayable* GetEffectiveInput(const Playable& node, int32_t index)
{
    const Playable* current = &node;
    // Each step follows one connection; a graph has no cycles, so the walk ends, but a bound on the steps
    // keeps a damaged graph from holding it.
    for (int32_t steps = 0; steps <= (1 << 20); ++steps)
    {
        // Checked at each step, because after the first one the index is a source port, for which
        // the next playable may have no input.
        if (index < 0 || index >= current->GetInputCount())
            return nullptr;
        const PlayableInputEntry& entry = current->GetInputEntry(index);
        if (entry.input == nullptr)
            return nullptr;
        if (entry.input->GetOutputKind() == PlayableOutputKind::kAnimation)
            return AsAnimationNode(entry.input);
        // For example, if input 0 leads to port 2 of a script playable, the search goes on at that
        // playable's input 2.
        index = entry.sourcePort;
        current = entry.input;
    }
    return nullptr;
}

AnimationPlayable* FindRootAnimationNode(Playable& node)
{
    Playable* current = &node;
    for (int32_t steps = 0; steps <= (1 << 20); ++steps)
    {
        // A fork anywhere on the climb leaves no single root, so the answer is null.
        if (current->GetOutputCount() > 1)
            return nullptr;
        Playable* above = current->GetOutput(0);
        if (above == nullptr)
            return AsAnimationNode(current);
        // Unlike GetEffectiveInput, the climb does not look through script playables: with a clip
        // under a mixer under a script playable, the root is the mixer.
        if (above->GetOutputKind() != PlayableOutputKind::kAnimation)
            return AsAnimationNode(current);
        current = above;
    }
    return nullptr;
}

void MarkBindingsDirty(AnimationPlayable& node)
{
    node.m_BindingsDirty = true;
    // Without a single root only the node's own mark is set.
    AnimationPlayable* root = FindRootAnimationNode(node);
    if (root != nullptr && root != &node)
        root->m_SubtreeNeedsRebind = true;
}

bool ConnectByGraph(Playable& source, Playable& destination, int32_t sourcePort, int32_t destinationPort)
{
    PlayableGraph* graph = destination.GetGraph();
    if (graph == nullptr)
        return false;
    const bool connected = graph->Connect(&source, sourcePort, &destination, destinationPort);
    // Cleared after the connect, since SetInputConnection raises the flag, and cleared even when
    // the connect fails.
    if (AnimationPlayable* s = AnimationPlayableCast<AnimationPlayable>(&source))
        s->SetInputsChanged(false);
    if (AnimationPlayable* d = AnimationPlayableCast<AnimationPlayable>(&destination))
        d->SetInputsChanged(false);
    return connected;
}

void SetAnimatedProperties(AnimationPlayable& node, const AnimationClip* clip)
{
    node.m_AnimatedProperties = AssetReference(clip != nullptr ? clip->GetInstanceID() : 0);
}
