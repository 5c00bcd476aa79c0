/*
 * Keeps partly faded animation mixers from blending towards nothing by moving the missing weight
 * up to the output. New walks down from the output once, and Find records the mixers it meets in a
 * list, deepest first. Evaluate then runs that list front to back: NormalizeMixer rescales a mixer
 * and returns the sum it had, which is written into the parent before the parent's own turn. The
 * top layer mixer comes last and sets the output's weight. The list is not rebuilt here, so mixers
 * connected after construction are not in it.
 */
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz::Timeline
{
using Animations::AnimationLayerMixerPlayable;
using Animations::AnimationMixerPlayable;
using Playables::Playable;
using Playables::PlayableHandle;

namespace
{
// The validity test runs first, so the class query is not made on an invalid handle.
bool IsOfKind(PlayableHandle handle, scripting::ClassRecord* kind)
{
    return handle.IsValid() && handle.IsOfClass(kind);
}
} // namespace

AnimationWeightNormalizer* AnimationWeightNormalizer::New(Animations::AnimationPlayableOutput output)
{
    auto* normalizer = static_cast<AnimationWeightNormalizer*>(scripting::ObjectNew(ManagedClass()));
    if (normalizer == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // All three fields are filled before the first early return, so an output without the expected
    // chain still gives a usable object with an empty mixer list.
    normalizer->m_Output = output;
    normalizer->m_LayerMixer = AnimationLayerMixerPlayable::get_NullValue();
    normalizer->m_Mixers = scripting::List<MixerWeightEntry>::New();

    Playables::PlayableOutputHandle outputHandle = output.GetHandle();
    if (!outputHandle.IsValid())
        return normalizer;
    PlayableHandle source = outputHandle.GetSourcePlayable();
    const std::int32_t port = outputHandle.GetSourceOutputPort();
    // The source is entered through the input numbered like the output's port, so the port has to
    // be a valid input index too.
    if (port < 0 || !source.IsValid() || port >= source.GetInputCount())
        return normalizer;
    PlayableHandle converter = source.GetInput(port);
    if (!converter.IsValid() || converter.GetInputCount() < 1)
        return normalizer;
    PlayableHandle node = converter.GetInput(0);
    if (!IsOfKind(node, scripting::ManagedClassOf<AnimationLayerMixerPlayable>::Get()))
        return normalizer;
    normalizer->m_LayerMixer = AnimationLayerMixerPlayable::FromHandle(node);
    for (std::int32_t i = 0; i < node.GetInputCount(); ++i)
        normalizer->Find(Playable{node}, i, Playable{node.GetInput(i)}, 1);
    return normalizer;
}

// Parent and port name the nearest mixer above, not the direct parent. If input 2 of a layer mixer
// leads through an offset playable to a clip mixer, the entry holds the layer mixer and port 2,
// because the pass-through node hands both on unchanged.
void AnimationWeightNormalizer::Find(Playable parent, std::int32_t port, Playable node, std::int32_t depth)
{
    PlayableHandle handle = node.GetHandle();
    if (!handle.IsValid())
        return;
    if (depth > kMaxDepth)
    {
        Debug::LogError(scripting::StringNew(
            "An animation track's playables nest more than 256 deep; the mixers below are not normalised."));
        return;
    }
    const bool layer = handle.IsOfClass(scripting::ManagedClassOf<AnimationLayerMixerPlayable>::Get());
    const bool mixer = layer || handle.IsOfClass(scripting::ManagedClassOf<AnimationMixerPlayable>::Get());
    if (!mixer)
    {
        for (std::int32_t i = 0; i < handle.GetInputCount(); ++i)
            Find(parent, port, Playable{handle.GetInput(i)}, depth + 1);
        return;
    }
    for (std::int32_t j = 0; j < handle.GetInputCount(); ++j)
        Find(node, j, Playable{handle.GetInput(j)}, depth + 1);
    // Added after the recursion, which puts a mixer behind all mixers below it; Evaluate depends
    // on this order.
    m_Mixers->Add(MixerWeightEntry{node, parent, port, layer});
}

// Expects fresh input weights for each run. Inputs of 0.25 and 0.25 report 0.5 and become 0.5 and
// 0.5, so a second run on the same values would report 1 and lose the fade.
void AnimationWeightNormalizer::Evaluate()
{
    for (std::int32_t i = 0; i < m_Mixers->GetCount(); ++i)
    {
        const MixerWeightEntry entry = m_Mixers->Data()[i];
        const float weight = NormalizeMixer(entry.m_Mixer);
        PlayableHandle parent = entry.m_ParentMixer.GetHandle();
        const float current = parent.GetInputWeightFromIndex(entry.m_Port);
        // A layer mixer scales the weight already there: 0.5 with a sum of 0.8 gives 0.4. Any
        // other mixer replaces it.
        parent.SetInputWeightFromIndex(entry.m_Port, entry.m_Modulate ? current * weight : weight);
    }
    // Must follow the loop, which has just written the top mixer's input weights.
    if (m_Output.GetHandle().IsValid())
        m_Output.GetHandle().SetWeight(NormalizeMixer(Playable{m_LayerMixer.GetHandle()}));
}

// Returns the sum from before the rescaling: weights 0.2 and 0.3 become 0.4 and 0.6, and the
// result is 0.5.
float AnimationWeightNormalizer::NormalizeMixer(Playable mixer)
{
    PlayableHandle handle = mixer.GetHandle();
    if (!handle.IsValid())
        return 0.0f;
    const std::int32_t count = handle.GetInputCount();
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        sum += handle.GetInputWeightFromIndex(i);
    // The lower bound keeps the division away from zero; a mixer with all weights at zero stays
    // silent.
    if (sum > Mathf::Epsilon && sum < 1.0f)
        for (std::int32_t i = 0; i < count; ++i)
            handle.SetInputWeightFromIndex(i, handle.GetInputWeightFromIndex(i) / sum);
    return sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
}
// The member lists are expanded once as declarations in the header, here as definitions and below
// as registrations, so the three stay in step.
#define SCRIPTING_MEMBERS_DEFINE ISequenceEvaluateCallback
#include "Managed/RazezAraruz.Timeline/ISequenceEvaluateCallback.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MixerWeightEntry
#include "Managed/RazezAraruz.Timeline/MixerWeightEntry.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnimationWeightNormalizer
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.members.inc"
} // namespace RazezAraruz::Timeline

SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::MixerWeightEntry, RazezAraruz::Timeline::kTimelineNamespace,
                     "MixerWeightEntry", RazezAraruz::Timeline::kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/MixerWeightEntry.members.inc"
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::ISequenceEvaluateCallback,
                    RazezAraruz::Timeline::kTimelineNamespace, "ISequenceEvaluateCallback",
                    RazezAraruz::Timeline::kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ISequenceEvaluateCallback.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::AnimationWeightNormalizer, RazezAraruz::Timeline::kTimelineNamespace,
                "AnimationWeightNormalizer", RazezAraruz::Timeline::kTimelineFileName)
{
    using RazezAraruz::Timeline::AnimationWeightNormalizer;
    // The C++ type derives from scripting::Object alone; the interface is attached here.
    builder.Implements<RazezAraruz::Timeline::ISequenceEvaluateCallback>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.members.inc"
}
