/*
 * Stacks animation layers in input order, where each layer has a weight, an additive flag, a body
 * mask and an optional skeleton mask. SyncLayers keeps the layer list as long as the playable's
 * inputs, and the setters and evaluation entry points call it before they index the list.
 * DoAllocateMemory turns the skeleton masks into value masks and makes one output per layer, which
 * DeallocateMemory frees. The root-motion pass and the pose pass share two paths: a single
 * non-additive layer is evaluated straight into the caller's output, while other setups go through
 * Blend, which gives each child its own output and folds that into the result.
 */
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace vovoraz;

namespace
{
// True when the avatar names a root-motion bone and the mask's first element with the bone's path hash
// has a weight above 0.
bool MaskPassesRootMotionBone(const AnimatorBindingConstant& constant, const SkeletonMask& mask)
{
    const AvatarConstant* avatar = constant.m_Avatar;
    // A negative bone index means the avatar has no root-motion bone. The range and null tests
    // must come before the name lookup below, which indexes the ID array directly.
    if (avatar == nullptr || avatar->m_RootMotionBoneIndex < 0 ||
        uint32_t(avatar->m_RootMotionBoneIndex) >= avatar->m_SkeletonNameIDCount ||
        avatar->m_SkeletonNameIDArray.IsNull() || mask.m_Data.IsNull())
        return false;
    const uint32_t bone = avatar->m_SkeletonNameIDArray[uint32_t(avatar->m_RootMotionBoneIndex)];
    // The first element with the bone's hash decides. With two entries for it weighted 0 and then
    // 1 the answer is false, whereas SkeletonMaskEnables would go on to the second entry and
    // answer true.
    for (uint32_t e = 0; e < mask.m_Count; ++e)
        if (mask.m_Data[e].m_PathHash == bone)
            return mask.m_Data[e].m_Weight > 0.0f;
    return false;
}

// Used by the single-layer path when it copies motion or the human pose into the kept output; the
// layer's body mask has already been handed to the child or applied to the pose, so that copy
// filters nothing more.
HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskFull(mask);
    return mask;
}

// True when an element of positive weight has this path hash. Hash 0 matches every element, so it
// passes as soon as anything in the mask is enabled: weights 0, 0, 1 give true, weights 0, 0 give
// false. An empty mask or one without an element array enables nothing.
bool SkeletonMaskEnables(const SkeletonMask& mask, uint32_t pathHash)
{
    const SkeletonMaskElement* elements = mask.m_Data.Get();
    for (uint32_t i = 0; i < mask.m_Count && elements != nullptr; ++i)
        if (elements[i].m_Weight > 0.0f && (pathHash == 0 || elements[i].m_PathHash == pathHash))
            return true;
    return false;
}

// Ignores a missing flag array and an index outside it, so a binding whose value index is -1
// changes nothing.
void SetFlag(bool* flags, uint32_t count, int32_t index, bool value)
{
    if (flags != nullptr && index >= 0 && uint32_t(index) < count)
        flags[index] = value;
}
} // namespace

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // The qualified call names this class's version, the one virtual dispatch would reach in a
    // destructor anyway. The layer outputs and masks go back to m_Allocator here, the skeleton
    // masks in the call after it.
    AnimationLayerMixerPlayable::DeallocateMemory();
    ReleaseLayers();
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}

// Runs from both OnDestroy and the destructor. Clearing each pointer keeps the second run from
// freeing the same mask again. The entries themselves stay in the list.
void AnimationLayerMixerPlayable::ReleaseLayers()
{
    for (LayerMixerLayer& layer : m_Layers)
    {
        DestroySkeletonMask(layer.m_SkeletonMask, m_Allocator);
        layer.m_SkeletonMask = nullptr;
    }
}

// Brings the layer list to the input count. Equal counts return before the bindings are marked
// dirty, which matters because evaluation calls this too: without the early return each evaluation
// would ask for a rebind.
void AnimationLayerMixerPlayable::SyncLayers()
{
    const size_t count = static_cast<size_t>(GetInputCount());
    if (count == m_Layers.size())
        return;
    // Entries dropped by a smaller input count give their masks back now; the destruction clean-up
    // only sees the entries that are left.
    for (size_t i = count; i < m_Layers.size(); ++i)
    {
        DestroySkeletonMask(m_Layers[i].m_SkeletonMask, m_Allocator);
        m_Layers[i].m_SkeletonMask = nullptr;
    }
    if (!m_Layers.resize(count, LayerMixerLayer()))
        ErrorStringMsg("Animation: no memory for %d layers", int(count));
    // The per-layer outputs and value masks were sized for the old count, so they have to be made
    // again.
    MarkBindingsDirty(*this);
}

LayerMixerLayer* AnimationLayerMixerPlayable::GetLayer(int32_t index)
{
    // The sign test comes first because a negative index cast to size_t would become a huge
    // number. Callers get null for an index without a layer and must check it.
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[index] : nullptr;
}

const LayerMixerLayer* AnimationLayerMixerPlayable::GetLayer(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[index] : nullptr;
}

bool AnimationLayerMixerPlayable::SetInputCount(int32_t count)
{
    // The base class has to change the count first, since SyncLayers reads it back through
    // GetInputCount. The return value is the base class's answer alone; a layer list that could
    // not grow is only logged.
    const bool resized = AnimationPlayable::SetInputCount(count);
    SyncLayers();
    return resized;
}

void AnimationLayerMixerPlayable::SetInputWeight(int32_t index, float weight)
{
    AnimationPlayable::SetInputWeight(index, weight);
    SyncLayers();
    // The weight is kept twice: Blend reads the input's weight, while CollectAnimationEvents tests
    // the layer's copy and scales by the input's. Changing one without the other would make the
    // pose and the events disagree.
    if (LayerMixerLayer* layer = GetLayer(index))
        layer->m_Weight = weight;
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* input, int32_t index, int32_t sourcePort)
{
    const bool connected = AnimationPlayable::SetInputConnection(input, index, sourcePort);
    SyncLayers();
    return connected;
}

void AnimationLayerMixerPlayable::OnDestroy()
{
    ReleaseLayers();
    AnimationPlayable::OnDestroy();
}

void AnimationLayerMixerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    SyncLayers();
    // Goes through SetInputWeight so that both copies of the weight change together. An index
    // without a layer is ignored.
    if (GetLayer(layer) != nullptr)
        SetInputWeight(layer, weight);
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int32_t layer, bool additive)
{
    SyncLayers();
    // No rebind is needed: the flag is read from the layer at each evaluation and nothing
    // allocated depends on it.
    if (LayerMixerLayer* entry = GetLayer(layer))
        entry->m_Additive = additive;
}

void AnimationLayerMixerPlayable::SetLayerMask(int32_t layer, const HumanPoseMask& bodyMask,
                                               const SkeletonMask* skeletonMask)
{
    SyncLayers();
    LayerMixerLayer* entry = GetLayer(layer);
    if (entry == nullptr)
        return;
    DestroySkeletonMask(entry->m_SkeletonMask, m_Allocator);
    entry->m_SkeletonMask = nullptr;
    entry->m_BodyMask = bodyMask;
    // The layer stores its own copy, made with m_Allocator, and the caller keeps ownership of the
    // argument. Null removes the skeleton mask, which lets every binding through.
    if (skeletonMask != nullptr)
        entry->m_SkeletonMask = SkeletonMaskCopy(*skeletonMask, m_Allocator);
    // DoAllocateMemory bakes the skeleton mask into the layer's value mask and root-motion flag,
    // so a new one takes effect only after the memory is made again. The body mask is read
    // directly at evaluation.
    MarkBindingsDirty(*this);
}

bool AnimationLayerMixerPlayable::GetLayerRootMotion(int32_t layer) const
{
    // The flags exist only between DoAllocateMemory and DeallocateMemory; outside that span the
    // answer is false.
    return layer >= 0 && size_t(layer) < m_LayerRootMotion.size() && m_LayerRootMotion[layer] != 0;
}

void AnimationLayerMixerPlayable::DoAllocateMemory(const AnimatorBindingConstant& constant)
{
    SyncLayers();
    // Existing outputs and masks are kept on a repeated call. They must be released by
    // DeallocateMemory before a different constant or layer count can take effect.
    if (constant.m_Values != nullptr && m_LayerOutputs.empty())
    {
        const size_t count = m_Layers.size();
        m_LayerOutputs.resize(count, nullptr);
        m_LayerMasks.resize(count, nullptr);
        m_LayerRootMotion.resize(count, 0);
        for (size_t i = 0; i < count; ++i)
        {
            AnimationNodeOutput* out =
                CreateAnimationNodeOutput(*constant.m_Values, constant.Motion(), constant.m_IsHuman,
                                          constant.m_SkipSecondHumanPose, m_Allocator);
            if (out != nullptr && constant.m_DefaultValues != nullptr)
                ValueArrayCopy(*constant.m_DefaultValues, *out->m_Values);
            // A null from a failed allocation is stored as well, so the three arrays stay
            // index-aligned with the layers. Blend skips such a layer.
            m_LayerOutputs[i] = out;
            ValueArrayMask* mask = CreateValueArrayMask(*constant.m_Values, m_Allocator);
            m_LayerMasks[i] = mask;
            const SkeletonMask* skeleton = m_Layers[i].m_SkeletonMask;
            const bool masked = skeleton != nullptr && skeleton->m_Count > 0;
            if (mask != nullptr)
            {
                // All values start enabled, and the loop after this visits bindings only for a
                // layer with a non-empty skeleton mask. Values that no generic binding refers to
                // therefore stay enabled in a masked layer.
                ValueArrayMaskFill(*mask, true);
                for (uint32_t b = 0; masked && b < constant.m_GenericBindingCount; ++b)
                {
                    const AnimatorGenericBinding& binding = constant.m_GenericBindings[b];
                    // Float bindings pass whatever the skeleton mask says. The switch has no case
                    // for them, so their flags keep the value from the fill above.
                    const bool on = binding.m_Kind == kFloatParameterType ||
                                    SkeletonMaskEnables(*skeleton, binding.m_PathHash);
                    switch (binding.m_Kind)
                    {
                        case kPositionValueType:
                            SetFlag(mask->m_PositionValues.Get(), mask->m_PositionCount, binding.m_ValueIndex,
                                    on);
                            break;
                        case kQuaternionValueType:
                            SetFlag(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount,
                                    binding.m_ValueIndex, on);
                            break;
                        case kScaleValueType:
                            SetFlag(mask->m_ScaleValues.Get(), mask->m_ScaleCount, binding.m_ValueIndex, on);
                            break;
                        case kIntParameterType:
                            SetFlag(mask->m_IntValues.Get(), mask->m_IntCount, binding.m_ValueIndex, on);
                            break;
                        default:
                            break;
                    }
                }
            }
            // The first layer and the unmasked ones carry root motion; a masked one only when the mask
            // lets the avatar's root-motion bone through.
            m_LayerRootMotion[i] =
                (i == 0 || !masked || MaskPassesRootMotionBone(constant, *skeleton)) ? 1 : 0;
        }
    }
    if (constant.m_Values != nullptr && m_Below == nullptr)
    {
        m_Below = CreateValueArray(*constant.m_Values, m_Allocator);
        // Remembers which value layout the scratch array was made for. Blend compares this pointer
        // before reusing the array, as one made for another layout would not match.
        m_BelowValues = m_Below != nullptr ? constant.m_Values : nullptr;
    }
    AnimationPlayable::DoAllocateMemory(constant);
}

void AnimationLayerMixerPlayable::DeallocateMemory()
{
    DestroyValueArray(m_Below, m_Allocator);
    m_Below = nullptr;
    m_BelowValues = nullptr;
    for (AnimationNodeOutput* out : m_LayerOutputs)
        DestroyAnimationNodeOutput(out, m_Allocator);
    for (ValueArrayMask* mask : m_LayerMasks)
        DestroyValueArrayMask(mask, m_Allocator);
    m_LayerOutputs.clear();
    m_LayerMasks.clear();
    m_LayerRootMotion.clear();
    AnimationPlayable::DeallocateMemory();
}

void AnimationLayerMixerPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                                     const AnimationPlayableEvaluationInput& input,
                                                     AnimationNodeOutput& output)
{
    SyncLayers();
    // A lone additive layer still goes through Blend, because it has to be added onto something.
    // Indexing layer 0 relies on the SyncLayers call just before.
    if (GetInputCount() == 1 && !m_Layers[0].m_Additive)
        EvaluateSingle(constant, input, output, true);
    else
        Blend(constant, input, output, true);
}

void AnimationLayerMixerPlayable::Evaluate(const AnimatorBindingConstant& constant,
                                           const AnimationPlayableEvaluationInput& input,
                                           AnimationNodeOutput& output)
{
    SyncLayers();
    if (GetInputCount() == 1 && !m_Layers[0].m_Additive)
        EvaluateSingle(constant, input, output, false);
    else
        Blend(constant, input, output, false);
}

// The child writes directly into the caller's output, and the result is then copied into the
// layer's kept output. The input's weight is not read on this path. Without a kept output the
// child's result stands as it is, with no layer mask applied.
void AnimationLayerMixerPlayable::EvaluateSingle(const AnimatorBindingConstant& constant,
                                                 const AnimationPlayableEvaluationInput& input,
                                                 AnimationNodeOutput& output, bool rootPass)
{
    AnimationPlayable* child = GetEffectiveInput(*this, 0);
    if (child == nullptr || output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    const LayerMixerLayer& layer = m_Layers[0];
    AnimationNodeOutput* kept = m_LayerOutputs.empty() ? nullptr : m_LayerOutputs[0];
    ValueArrayMask* layerMask = m_LayerMasks.empty() ? nullptr : m_LayerMasks[0];
    AnimationPlayableEvaluationInput in = input;
    in.m_Additive = layer.m_Additive;
    in.m_BodyMask = layer.m_BodyMask;
    // The kept values are refreshed only after the child has run, so during its evaluation the
    // child is handed those of earlier evaluations.
    in.m_WriteDefaultsSource = kept != nullptr ? kept->m_Values : nullptr;
    const int32_t p = constant.m_RootPositionIndex, q = constant.m_RootRotationIndex,
                  s = constant.m_RootScaleIndex;
    if (rootPass)
    {
        child->EvaluateRootMotion(constant, in, output);
        if (kept == nullptr)
            return;
        CopyAnimationNodeMotion(output, *kept, constant.m_RootMotion, constant.m_IsHuman, FullMask());
        // The root pass refreshes only the root position, rotation and scale and the float values
        // in the kept output. Other values are left for the pose pass.
        if (constant.m_HasRootMotionCurves || input.m_WriteValues)
        {
            if (layerMask != nullptr)
                ValueArrayMaskAnd(*layerMask, *output.m_Mask);
            ValueArrayCopyAt(*output.m_Values, *kept->m_Values, p, q, s);
            ValueArrayMaskCopyAt(*output.m_Mask, *kept->m_Mask, p, q, s);
            ValueArrayCopyFloatsClamped(*output.m_Values, *kept->m_Values);
            ValueArrayMaskCopyFloats(*output.m_Mask, *kept->m_Mask);
        }
        return;
    }
    child->Evaluate(constant, in, output);
    if (kept == nullptr)
        return;
    // Masking comes before the copy, so a value the layer may not write never reaches the kept
    // output. If the child wrote position 4 but the layer mask has it off, its flag drops here and
    // the kept position 4 stays as it was.
    if (layerMask != nullptr)
        ValueArrayMaskAnd(*layerMask, *output.m_Mask);
    ValueArrayCopyMasked(*output.m_Values, *kept->m_Values, *output.m_Mask);
    // Combined rather than copied: a value written by an earlier evaluation stays marked even when
    // the child skips it now, just as the masked copy above leaves its old value in place.
    ValueArrayMaskOr(*output.m_Mask, *kept->m_Mask);
    if (output.m_HumanPose != nullptr)
    {
        // The body mask is applied to the caller's pose first, so the copy that follows can use
        // the full mask and both poses agree.
        HumanPoseClearMasked(*output.m_HumanPose, layer.m_BodyMask);
        CopyAnimationNodeHuman(output, *kept, FullMask());
    }
}

// Folds the layers into the output from input 0 upwards, so order matters. Weights are not
// normalised: two override layers at weight 1 are both applied at 1, the later one on top of the
// earlier.
void AnimationLayerMixerPlayable::Blend(const AnimatorBindingConstant& constant,
                                        const AnimationPlayableEvaluationInput& input,
                                        AnimationNodeOutput& output, bool rootPass)
{
    if (output.m_Values == nullptr || output.m_Mask == nullptr || constant.m_Values == nullptr)
        return;
    // Each pass clears only its own part of the output. This has to happen before the loop, which
    // sets the present flags to true but never back to false.
    if (rootPass)
        ClearAnimationNodeMotion(output);
    else
        ClearAnimationNodeHuman(output);
    ValueArrayMaskFill(*output.m_Mask, false);

    memory::HeapAllocator temporary(kMemTempAlloc);
    // The array from DoAllocateMemory is reused when it was made for this layout, which avoids an
    // allocation per evaluation. Otherwise a temporary one is made and destroyed at the end.
    const bool kept = m_Below != nullptr && m_BelowValues == constant.m_Values;
    ValueArray* below = kept ? m_Below : CreateValueArray(*constant.m_Values, temporary);
    if (below == nullptr)
    {
        ErrorStringMsg("Animation: no memory to blend %d layers", GetInputCount());
        return;
    }
    // Values that no layer has written yet are seen by the children as they stood in the output on
    // entry.
    ValueArrayCopy(*output.m_Values, *below);
    const ValueArray* defaults =
        input.m_DefaultValuesOverride != nullptr ? input.m_DefaultValuesOverride : constant.m_DefaultValues;
    const int32_t p = constant.m_RootPositionIndex, q = constant.m_RootRotationIndex,
                  s = constant.m_RootScaleIndex;
    const bool motion = constant.Motion() && output.m_MotionOutput != nullptr;
    // The outputs were counted at allocation, while inputs may have been added since. Such inputs
    // are left out until the memory is made again.
    for (int32_t i = 0; i < GetInputCount() && size_t(i) < m_LayerOutputs.size(); ++i)
    {
        const float w = GetInputWeight(i);
        AnimationPlayable* child = w > 0.0f ? GetEffectiveInput(*this, i) : nullptr;
        AnimationNodeOutput* layerOut = m_LayerOutputs[i];
        // A layer of weight 0, without a child, still delayed or without an output is not
        // evaluated at all and leaves the result of the layers below untouched.
        if (child == nullptr || child->GetDelay() > 0.0 || layerOut == nullptr)
            continue;
        const LayerMixerLayer& layer = m_Layers[i];
        // Carries what the lower layers have written so far into the array this child gets as its
        // write-defaults source. For the first evaluated layer the output mask is still all false,
        // so nothing is copied; if that layer then writes value 3, the next child finds it here.
        ValueArrayCopyMasked(*output.m_Values, *below, *output.m_Mask);
        AnimationPlayableEvaluationInput in = input;
        in.m_Additive = layer.m_Additive;
        in.m_BodyMask = layer.m_BodyMask;
        in.m_WriteDefaultsSource = below;
        // Layer outputs live across evaluations and these flags are ORed into the result below, so
        // a flag left from an earlier evaluation would otherwise turn IK on again.
        layerOut->m_FootIK = false;
        layerOut->m_PlayableIK = false;
        if (rootPass)
            child->EvaluateRootMotion(constant, in, *layerOut);
        else
            child->Evaluate(constant, in, *layerOut);
        // Must precede the blends, which take this mask to tell which values the layer supplies.
        if (m_LayerMasks[i] != nullptr)
            ValueArrayMaskAnd(*m_LayerMasks[i], *layerOut->m_Mask);
        if (rootPass)
        {
            if (constant.m_HasRootMotionCurves)
                ValueArrayBlendAt(defaults, *layerOut->m_Values, *layerOut->m_Mask, layer.m_Additive,
                                  *output.m_Values, *output.m_Mask, w, p, q, s);
            if (input.m_WriteValues)
                ValueArrayBlendFloats(defaults, *layerOut->m_Values, *layerOut->m_Mask, layer.m_Additive,
                                      *output.m_Values, *output.m_Mask, w);
            if (layerOut->m_MotionPresent)
            {
                // Additive layers leave the motion result alone, though they still mark motion as
                // present. The root-motion argument needs both the constant's setting and the
                // layer's flag from DoAllocateMemory.
                if (!layer.m_Additive && motion && layerOut->m_MotionOutput != nullptr)
                    RootMotionResultBlend(*output.m_MotionOutput, *layerOut->m_MotionOutput, w,
                                          constant.m_RootMotion && GetLayerRootMotion(i), constant.m_IsHuman,
                                          layer.m_BodyMask);
                output.m_MotionPresent = true;
            }
            continue;
        }
        ValueArrayBlend(defaults, *layerOut->m_Values, *layerOut->m_Mask, layer.m_Additive, *output.m_Values,
                        *output.m_Mask, w);
        if (output.m_HumanPose != nullptr && layerOut->m_HumanPose != nullptr && layerOut->m_HumanPresent)
        {
            output.m_FootIK = output.m_FootIK || layerOut->m_FootIK;
            output.m_PlayableIK = output.m_PlayableIK || layerOut->m_PlayableIK;
            if (layer.m_Additive)
                HumanPoseBlendAdditive(*output.m_HumanPose, *layerOut->m_HumanPose, w, layer.m_BodyMask);
            else
                HumanPoseBlendOverride(*output.m_HumanPose, *layerOut->m_HumanPose, w, layer.m_BodyMask);
            // The second pose is blended only when bit 0 of the layer's body mask is set; without
            // it the layer leaves the second pose unchanged even though it changes the first.
            if (output.m_SecondHumanPose != nullptr && layerOut->m_SecondHumanPose != nullptr &&
                layer.m_BodyMask.Test(0))
            {
                if (layer.m_Additive)
                    HumanPoseBlendAdditive(*output.m_SecondHumanPose, *layerOut->m_SecondHumanPose, w,
                                           layer.m_BodyMask);
                else
                    HumanPoseBlendOverride(*output.m_SecondHumanPose, *layerOut->m_SecondHumanPose, w,
                                           layer.m_BodyMask);
            }
            output.m_HumanPresent = true;
        }
    }
    if (!kept)
        DestroyValueArray(below, temporary);
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(float weight,
                                                         dynamic_array<AnimationClipEventRecord>& ranges)
{
    SyncLayers();
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        AnimationPlayable* child = GetEffectiveInput(*this, i);
        // Weights multiply down the tree: a mixer reached with 0.5 passes 0.2 to a child whose
        // input weight is 0.4. Layers at weight 0 report no events.
        if (child != nullptr && m_Layers[i].m_Weight > 0.0f)
            child->CollectAnimationEvents(weight * GetInputWeight(i), ranges);
    }
}

AnimationLayerMixerPlayable* CreateAnimationLayerMixerPlayable(PlayableGraph& graph, int32_t inputCount)
{
    AnimationLayerMixerPlayable* mixer = graph.CreatePlayableOf<AnimationLayerMixerPlayable>();
    // A mixer that cannot get its inputs is handed back to the graph for destruction, so the
    // caller receives either one with the requested inputs or null.
    if (mixer != nullptr && !mixer->SetInputCount(inputCount))
    {
        graph.DestroyPlayable(mixer->GetHandle());
        return nullptr;
    }
    return mixer;
}
