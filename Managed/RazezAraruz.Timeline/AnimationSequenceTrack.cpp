/*
 * Compiles animation tracks into playable graphs and holds the clip asset and track classes behind
 * them. OnCreatePlayableGraphBody runs on a root track: it gathers itself and its animation child
 * tracks as layers, compiles them, and joins them in a layer mixer under one root playable. A
 * layer with clips goes through CompileClipLayer, which asks the clips' assets for playables; a
 * layer without clips plays its single track animation through OpenClipPlayable. Both paths end in
 * ApplyTrackOffset and add items for their playables to the interval index. Offsets are kept as
 * Euler angles, and the stored quaternions are read just to upgrade older data.
 */
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.Timeline/StoredFields.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Animations::AnimationClipPlayable;
using Animations::AnimationLayerMixerPlayable;
using Animations::AnimationMixerPlayable;
using Animations::AnimationMotionXToDeltaPlayable;
using Animations::AnimationOffsetPlayable;
using Playables::Playable;
using Playables::PlayableBinding;
using Playables::PlayableGraph;

namespace
{
// Describes a single animation output as a managed array of one binding, with the given object as
// its key. The clip asset and the track both use it and pass themselves.
scripting::Array* OneAnimationBinding(RazezAraruz::Object* key)
{
    scripting::Array* outputs =
        scripting::ArrayNew(scripting::ManagedClassOf<PlayableBinding>::Get(), 1, nullptr);
    // The name is read only from a live key; otherwise the binding gets a null name.
    scripting::ArrayData<PlayableBinding>(outputs)[0] = Animations::AnimationPlayableBinding::Create(
        RazezAraruz::Object::IsAlive(key) ? key->get_name() : nullptr, key);
    return outputs;
}

// Gives null for an object of another class, so callers use it both as a test and as a cast.
AnimationSequenceTrack* AsAnimationTrack(scripting::Object* object)
{
    return static_cast<AnimationSequenceTrack*>(
        scripting::ObjectIsInstance(object, AnimationSequenceTrack::ManagedClass()));
}

bool IsZero(Vector3 value)
{
    return Vector3::op_Equality(value, Vector3::get_zero());
}

bool NonEmpty(AnimationClip* clip)
{
    // The op_Implicit test must come first, because get_empty needs a clip to ask.
    return RazezAraruz::Object::op_Implicit(clip) && !clip->get_empty();
}

// Views a typed playable as a plain Playable over the same handle; no new graph node is made.
Playable Wrap(Playables::PlayableHandle handle)
{
    return Playable{handle};
}
} // namespace

// ---- AnimationClipAsset ----

void AnimationClipAsset::Construct()
{
    ScriptableObject::Construct();
    // These defaults differ from zero and so are set explicitly. The quaternion starts as identity
    // because four zeros are not a rotation.
    m_MatchTargetFields = MatchFieldMask::kAll;
    m_RemoveStartOffset = true;
    m_Rotation = Quaternion::get_identity();
}

#define SCRIPTING_MEMBERS_DEFINE AnimationClipAsset
#include "Managed/RazezAraruz.Timeline/AnimationClipAsset.members.inc"
RazezAraruz::AnimationClip* AnimationClipAsset::get_clip()
{
    return m_Clip;
}
RazezAraruz::Vector3 AnimationClipAsset::get_position()
{
    return m_Position;
}
void AnimationClipAsset::set_position(Vector3 value)
{
    m_Position = value;
}
RazezAraruz::Vector3 AnimationClipAsset::get_eulerAngles()
{
    return m_RotationEuler;
}
void AnimationClipAsset::set_eulerAngles(Vector3 value)
{
    m_RotationEuler = value;
}
RazezAraruz::Quaternion AnimationClipAsset::get_rotation()
{
    // The Euler angles are the stored form and the quaternion is computed on demand. A rotation
    // that was set may therefore come back with slightly different components.
    return Quaternion::Euler(m_RotationEuler);
}
void AnimationClipAsset::set_rotation(Quaternion value)
{
    m_RotationEuler = value.get_eulerAngles();
}
bool AnimationClipAsset::get_removeStartOffset()
{
    return m_RemoveStartOffset;
}
void AnimationClipAsset::set_removeStartOffset(bool value)
{
    m_RemoveStartOffset = value;
}
void AnimationClipAsset::OnBeforeSerialize()
{
    // Marks the saved data as current; OnAfterDeserialize converts just the data whose version is
    // 0 or less.
    m_Version = kCurrentVersion;
}
void AnimationClipAsset::set_clip(AnimationClip* clip)
{
    // Renaming needs both a usable clip and a live asset, while the assignment below happens
    // regardless. Passing null therefore clears the clip and keeps the old name.
    if (RazezAraruz::Object::op_Implicit(clip) && RazezAraruz::Object::IsAlive(this))
    {
        std::string name;
        scripting::StringToUtf8(clip->get_name(), name);
        set_name(scripting::StringNew((std::string(kNamePrefix) + name).c_str()));
    }
    m_Clip = clip;
}

void AnimationClipAsset::ResetOffsets()
{
    m_Position = Vector3::get_zero();
    m_RotationEuler = Vector3::get_zero();
}

double AnimationClipAsset::DurationBody()
{
    // A missing or empty clip has no length to report, so the default duration stands in.
    if (!NonEmpty(m_Clip))
        return PlayableBinding::DefaultDuration;
    const float length = m_Clip->get_length();
    // denorm_min is the smallest positive float, so zero and negative lengths take the default.
    // Writing the test as a negated comparison sends NaN there too, since a comparison with NaN is
    // false.
    if (!(length >= std::numeric_limits<float>::denorm_min()))
        return PlayableBinding::DefaultDuration;
    const float rate = m_Clip->get_frameRate();
    // A rate that is zero, negative or NaN cannot count frames, so the raw length is returned.
    if (rate > 0.0f)
    {
        // Whole frames, halves to the even neighbour, in single precision.
        const float frames = std::nearbyint(length * rate);
        // A length of 0.25 at 10 frames a second is 2.5 frames, which rounds to 2 and gives 0.2. A
        // clip shorter than half a frame rounds to 0 and so reports 0. The division is done in
        // double, which keeps the error of the result small.
        return static_cast<double>(frames) / static_cast<double>(rate);
    }
    return static_cast<double>(length);
}

void AnimationClipAsset::GatherPropertiesBody(scripting::Object*, IPropertyCollector* collector)
{
    // A null collector raises even when there is no clip to report.
    if (collector == nullptr)
        scripting::RaiseArgumentNull("collector");
    if (m_Clip != nullptr)
        collector->AddFromClip(m_Clip);
}

ClipFeatures AnimationClipAsset::FeaturesBody()
{
    // Starts from all features and clears what the clip cannot support. A non-empty clip that does
    // not loop loses just Looping; with no clip both Looping and ClipIn go.
    std::int32_t features = static_cast<std::int32_t>(ClipFeatures::All);
    if (!RazezAraruz::Object::op_Implicit(m_Clip) || !m_Clip->get_isLooping())
        features &= ~static_cast<std::int32_t>(ClipFeatures::Looping);
    if (!NonEmpty(m_Clip))
        features &= ~static_cast<std::int32_t>(ClipFeatures::ClipIn);
    return static_cast<ClipFeatures>(features);
}

// Makes the playable for one animation clip, with an offset playable above it when needed. It is
// static and takes its offsets as arguments, so clip assets and a track's open clip share it.
// Failure is reported as Playable::Null, and the callers in this file test the handle before
// connecting it.
Playable AnimationClipAsset::CreateClipPlayable(PlayableGraph graph, AnimationClip* clip, Vector3 position,
                                                Vector3 eulerAngles, bool removeStartOffset)
{
    if (!RazezAraruz::Object::op_Implicit(clip) || clip->get_legacy())
        return Playable::Null;
    AnimationClipPlayable playable = AnimationClipPlayable::Create(graph, clip);
    if (!playable.GetHandle().IsValid())
        return Playable::Null;
    playable.SetRemoveStartOffset(removeStartOffset);
    // The bare clip playable is enough only when both offsets are zero and the clip has no root
    // motion. A clip with root motion gets an offset playable even for zero offsets.
    if (IsZero(position) && IsZero(eulerAngles) && !clip->get_hasRootMotion())
        return Wrap(playable.GetHandle());
    AnimationOffsetPlayable offset =
        AnimationOffsetPlayable::Create(graph, position, Quaternion::Euler(eulerAngles), 1);
    graph.Connect(Wrap(playable.GetHandle()), 0, Wrap(offset.GetHandle()), 0);
    // Weight 1 lets the clip through the offset playable at full strength.
    offset.GetHandle().SetInputWeightFromIndex(0, 1.0f);
    return Wrap(offset.GetHandle());
}

Playable AnimationClipAsset::CreatePlayableBody(PlayableGraph graph, GameObject*)
{
    return CreateClipPlayable(graph, m_Clip, m_Position, m_RotationEuler, m_RemoveStartOffset);
}

scripting::Array* AnimationClipAsset::OutputsBody()
{
    return OneAnimationBinding(this);
}

void AnimationClipAsset::OnAfterDeserialize()
{
    // Data of version 0 or less has its rotation in the quaternion, so the Euler angles are
    // derived from it once. For newer data the step must be skipped, or it would overwrite the
    // Euler angles with a quaternion that set_rotation does not update.
    if (m_Version <= 0)
        m_RotationEuler = m_Rotation.get_eulerAngles();
}

void AnimationClipAsset::OnValidate()
{
    if (RazezAraruz::Object::op_Implicit(m_Clip) && m_Clip->get_legacy())
    {
        // The field is cleared directly and not through set_clip; the asset keeps its name.
        m_Clip = nullptr;
        Debug::LogError(scripting::StringNew("Legacy animation clips cannot play on an animation track."));
    }
}

// ---- AnimationSequenceTrack ----

void AnimationSequenceTrack::Construct()
{
    // The base is constructed first, then the defaults that differ from zero are set; both
    // quaternions need identity for the same reason as in the clip asset.
    SequenceTrack::Construct();
    m_MatchTargetFields = MatchFieldMask::kAll;
    m_ApplyAvatarMask = true;
    m_OpenClipOffsetRotation = Quaternion::get_identity();
    m_Rotation = Quaternion::get_identity();
}

#define SCRIPTING_MEMBERS_DEFINE AnimationSequenceTrack
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.members.inc"
RazezAraruz::Vector3 AnimationSequenceTrack::get_position()
{
    return m_Position;
}
void AnimationSequenceTrack::set_position(Vector3 value)
{
    m_Position = value;
}
RazezAraruz::Vector3 AnimationSequenceTrack::get_eulerAngles()
{
    return m_RotationEuler;
}
void AnimationSequenceTrack::set_eulerAngles(Vector3 value)
{
    m_RotationEuler = value;
}
bool AnimationSequenceTrack::get_applyOffsets()
{
    return m_ApplyOffsets;
}
void AnimationSequenceTrack::set_applyOffsets(bool value)
{
    m_ApplyOffsets = value;
}
RazezAraruz::AvatarMask* AnimationSequenceTrack::get_avatarMask()
{
    return m_AvatarMask;
}
void AnimationSequenceTrack::set_avatarMask(AvatarMask* value)
{
    m_AvatarMask = value;
}
bool AnimationSequenceTrack::get_applyAvatarMask()
{
    return m_ApplyAvatarMask;
}
void AnimationSequenceTrack::set_applyAvatarMask(bool value)
{
    m_ApplyAvatarMask = value;
}
std::int32_t AnimationSequenceTrack::get_matchTargetFields()
{
    return m_MatchTargetFields;
}
void AnimationSequenceTrack::set_matchTargetFields(std::int32_t value)
{
    // Bits outside kAll are dropped, so passing -1 stores exactly kAll.
    m_MatchTargetFields = value & MatchFieldMask::kAll;
}
void AnimationSequenceTrack::ResetOffsets()
{
    // Resets the track's own offset; the open clip's offset fields stay as they are.
    m_Position = Vector3::get_zero();
    m_RotationEuler = Vector3::get_zero();
}

bool AnimationSequenceTrack::get_inClipMode()
{
    // Chooses between the track's two modes: with at least one clip the clips play, with none the
    // single track animation does. Timing and graph compilation both branch on this.
    return scripting::ArrayLength(GetClips()) > 0;
}

void AnimationSequenceTrack::AssignAnimationClip(SequenceClip* clip, AnimationClip* animation)
{
    if (clip == nullptr || !RazezAraruz::Object::op_Implicit(animation))
        return;
    // Raised before anything is written, so a refused animation leaves the clip unchanged.
    if (animation->get_legacy())
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                    "Legacy animation clips cannot play on an animation track."));
    if (auto* asset = static_cast<AnimationClipAsset*>(
            scripting::ObjectIsInstance(clip->m_Asset, AnimationClipAsset::ManagedClass())))
    {
        // The animation goes in first because the asset's duration is computed from it.
        asset->set_clip(animation);
        const double duration = asset->get_duration();
        // A duration that is not finite, is below kMinDuration, or is 1000000 or more is ignored,
        // and the clip keeps the one it had.
        if (std::isfinite(duration) && duration >= SequenceClip::kMinDuration && duration < 1000000.0)
            clip->set_duration(duration);
    }
    // Runs for other asset types too, in which case the display name is all that changes. It is
    // the animation's plain name, without the prefix that set_clip puts on the asset's name.
    clip->m_DisplayName = animation->get_name();
}

SequenceClip* AnimationSequenceTrack::CreateClip(AnimationClip* clip)
{
    if (!RazezAraruz::Object::op_Implicit(clip))
        return nullptr;
    // AssignAnimationClip makes the same test, but by then the clip would already be on the track;
    // checking here lets the call fail without leaving one behind.
    if (clip->get_legacy())
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                    "Legacy animation clips cannot play on an animation track."));
    SequenceClip* made = SequenceTrack::CreateClip<AnimationClipAsset>();
    AssignAnimationClip(made, clip);
    return made;
}

void AnimationSequenceTrack::OnCreateClipBody(SequenceClip* clip)
{
    ExtrapolationMode mode = ExtrapolationMode::None;
    // Hold is given just to clips that support extrapolation on a track that is not a sub-track;
    // other clips get None on both sides.
    if (SequenceClip::SupportsExtrapolation(clip))
        mode = get_isSubTrack() ? ExtrapolationMode::None : ExtrapolationMode::Hold;
    clip->set_preExtrapolationMode(mode);
    clip->set_postExtrapolationMode(mode);
}

bool AnimationSequenceTrack::IsOwnCompilable()
{
    // Judges this track alone, without its children: it must be unmuted and have either clips or a
    // non-empty track animation.
    return !m_Muted && (get_hasClips() || NonEmpty(m_TrackAnimation));
}

bool AnimationSequenceTrack::IsCompilableBody()
{
    // A muted or empty root still compiles if one of its children has something to play, which is
    // why the search below goes on.
    if (IsOwnCompilable())
        return true;
    scripting::Array* children = GetChildTracks();
    for (std::size_t i = 0; i < scripting::ArrayLength(children); ++i)
    {
        // Animation children are judged by IsOwnCompilable, so the search does not descend through
        // them to grandchildren. Children of other classes answer through their own IsCompilable.
        // Null entries are skipped.
        SequenceTrack* child = scripting::ArrayData<SequenceTrack*>(children)[i];
        // A stored child list naming this track again adds nothing.
        if (child != nullptr && child != this && AsAnimationTrack(child) != nullptr &&
            AsAnimationTrack(child)->IsOwnCompilable())
            return true;
        if (child != nullptr && child != this && AsAnimationTrack(child) == nullptr && child->IsCompilable())
            return true;
    }
    return false;
}

void AnimationSequenceTrack::GetEvaluationTimeBody(double& start, double& duration)
{
    if (get_inClipMode())
    {
        SequenceTrack::GetEvaluationTimeBody(start, duration);
        return;
    }
    // An open clip has no bounds on the timeline, so the track is evaluated from 0 up to the
    // largest time value.
    start = 0.0;
    duration = SequenceClip::kMaxTimeValue;
}

void AnimationSequenceTrack::GetSequenceTimeBody(double& start, double& duration)
{
    if (get_inClipMode())
    {
        GetEvaluationTime(start, duration);
        return;
    }
    start = 0.0;
    // The length reported to the sequence is the animation's own, unlike the evaluation range. An
    // open clip of 2.5 seconds is evaluated up to kMaxTimeValue but counts as 2.5 seconds long;
    // without an animation it counts as 0.
    duration = RazezAraruz::Object::op_Implicit(m_TrackAnimation) ? m_TrackAnimation->get_length() : 0.0;
}

Playable AnimationSequenceTrack::OnCreatePlayableGraphBody(PlayableGraph graph, GameObject* owner,
                                                           IntervalIndex* index)
{
    // Sub-tracks are compiled as layers of their root, so compiling one directly is an error.
    if (get_isSubTrack())
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                 "An animation sub-track is compiled by its root track."));
    // The position in this list becomes the layer mixer's port: this track first, then the
    // children in stored order. If this track is muted, the first compilable child takes port 0.
    std::vector<AnimationSequenceTrack*> layers;
    if (IsOwnCompilable())
        layers.push_back(this);
    scripting::Array* children = GetChildTracks();
    for (std::size_t i = 0; i < scripting::ArrayLength(children); ++i)
    {
        AnimationSequenceTrack* child = AsAnimationTrack(scripting::ArrayData<SequenceTrack*>(children)[i]);
        // A list entry naming this track again is skipped, since it would otherwise be compiled as
        // a second layer.
        if (child != nullptr && child != this && child->IsCompilable())
            layers.push_back(child);
    }
    AnimationMotionXToDeltaPlayable root = AnimationMotionXToDeltaPlayable::Create(graph);
    AnimationLayerMixerPlayable mixer =
        AnimationLayerMixerPlayable::Create(graph, static_cast<std::int32_t>(layers.size()));
    // The layer mixer feeds the root at weight 1; the root is what the method returns.
    graph.Connect(Wrap(mixer.GetHandle()), 0, Wrap(root.GetHandle()), 0);
    root.GetHandle().SetInputWeightFromIndex(0, 1.0f);
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        AnimationSequenceTrack* layer = layers[i];
        const bool clipMode = layer->get_inClipMode();
        // Sorting has to come before compilation, because a clip's place in the array becomes its
        // input port.
        if (clipMode)
            layer->SortClips();
        // CompileClipLayer runs on this track and takes the layer as an argument, whereas
        // OpenClipPlayable runs on the layer itself. Clip layers therefore get the root track's
        // offset, and open-clip layers their own.
        Playable source =
            clipMode ? CompileClipLayer(graph, layer, owner, index) : layer->OpenClipPlayable(graph, index);
        const auto port = static_cast<std::int32_t>(i);
        graph.Connect(source, 0, Wrap(mixer.GetHandle()), port);
        // A clip layer starts at weight 0, an open clip at full weight.
        mixer.GetHandle().SetInputWeightFromIndex(port, clipMode ? 0.0f : 1.0f);
        // The mask needs both the layer's switch and a usable mask object; otherwise no mask is
        // set for the port.
        if (layer->m_ApplyAvatarMask && RazezAraruz::Object::op_Implicit(layer->m_AvatarMask))
            mixer.SetLayerMaskFromAvatarMask(static_cast<std::uint32_t>(port), layer->m_AvatarMask);
    }
    return Wrap(root.GetHandle());
}

Playable AnimationSequenceTrack::CompileClipLayer(PlayableGraph graph, AnimationSequenceTrack* layer,
                                                  GameObject* owner, IntervalIndex* index)
{
    scripting::Array* clips = layer->GetClips();
    const auto count = static_cast<std::int32_t>(scripting::ArrayLength(clips));
    Playable mixer = Wrap(AnimationMixerPlayable::Create(graph, count, false).GetHandle());
    // The mixer has one port for each array entry, and a skipped clip leaves its port unconnected.
    // With three clips of which the second has no asset, ports 0 and 2 are connected and port 1
    // stays empty, so port numbers still match clip positions.
    for (std::int32_t i = 0; i < count; ++i)
    {
        SequenceClip* clip = scripting::ArrayData<SequenceClip*>(clips)[i];
        if (clip == nullptr || !RazezAraruz::Object::op_Implicit(clip->m_Asset))
            continue;
        auto* animation = static_cast<AnimationClipAsset*>(
            scripting::ObjectIsInstance(clip->m_Asset, AnimationClipAsset::ManagedClass()));
        // Must precede CreatePlayable, which reads the setting. The change is made on the asset
        // itself and so outlasts this compilation.
        if (clip->m_Recordable && animation != nullptr)
            animation->set_removeStartOffset(false);
        Playable playable = clip->m_Asset->CreatePlayable(graph, owner);
        // An asset without a playable animation returns an invalid handle; the clip then gets no
        // index item and no connection.
        if (!playable.GetHandle().IsValid())
            continue;
        // The item ties the clip to its playable and to the mixer.
        index->Add(MixedClipItem::New(clip, playable, mixer));
        graph.Connect(playable, 0, mixer, i);
        mixer.GetHandle().SetInputWeightFromIndex(i, 0.0f);
    }
    // The compiling track's offset, not the layer's.
    return ApplyTrackOffset(graph, mixer);
}

Playable AnimationSequenceTrack::OpenClipPlayable(PlayableGraph graph, IntervalIndex* index)
{
    if (m_TrackAnimation == nullptr)
        return Playable::Null;
    // Even a single animation gets a mixer, so an open-clip layer has the same shape as a clip
    // layer.
    Playable mixer = Wrap(AnimationMixerPlayable::Create(graph, 1, false).GetHandle());
    // Uses the open clip's own offsets and keeps the animation's start offset, hence the final
    // false.
    Playable playable = AnimationClipAsset::CreateClipPlayable(
        graph, m_TrackAnimation, m_OpenClipOffsetPosition, m_OpenClipOffsetEuler, false);
    // If no playable could be made, the mixer is still returned, with its one input unconnected.
    if (playable.GetHandle().IsValid())
    {
        index->Add(OpenClipItem::New(playable));
        graph.Connect(playable, 0, mixer, 0);
        mixer.GetHandle().SetInputWeightFromIndex(0, 1.0f);
    }
    return ApplyTrackOffset(graph, mixer);
}

// Puts the offset of the track it is called on above the source. With offsets switched off the
// source is returned unchanged and no playable is added.
Playable AnimationSequenceTrack::ApplyTrackOffset(PlayableGraph graph, Playable source)
{
    if (!m_ApplyOffsets)
        return source;
    AnimationOffsetPlayable offset =
        AnimationOffsetPlayable::Create(graph, m_Position, Quaternion::Euler(m_RotationEuler), 1);
    graph.Connect(source, 0, Wrap(offset.GetHandle()), 0);
    offset.GetHandle().SetInputWeightFromIndex(0, 1.0f);
    return Wrap(offset.GetHandle());
}

void AnimationSequenceTrack::UpgradeToLatestVersionBody(std::int32_t version)
{
    // Version 0 or less stored rotations as quaternions. The track's rotation and the open clip's
    // are both converted; newer data already holds Euler angles and must not be overwritten.
    if (version > 0)
        return;
    m_RotationEuler = m_Rotation.get_eulerAngles();
    m_OpenClipOffsetEuler = m_OpenClipOffsetRotation.get_eulerAngles();
}

scripting::Array* AnimationSequenceTrack::OutputsBody()
{
    // The track is its own binding key.
    return OneAnimationBinding(this);
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::AnimationClip;
using RazezAraruz::Timeline::AnimationClipAsset;
using RazezAraruz::Timeline::AnimationSequenceTrack;
using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

SCRIPTING_CLASS(RazezAraruz::Timeline::AnimationClipAsset, kTimelineNamespace, "AnimationClipAsset",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::AnimationClipAsset;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
    builder.Implements<RazezAraruz::Timeline::IPropertyPreview>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/AnimationClipAsset.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::AnimationSequenceTrack, kTimelineNamespace, "AnimationSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::AnimationClipAsset;
    using RazezAraruz::Timeline::AnimationSequenceTrack;
    using RazezAraruz::Timeline::BindingKindAttribute;
    using RazezAraruz::Timeline::ChildTracksAttribute;
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // New clips carry an AnimationClipAsset, the type that CreateClip makes and
    // AssignAnimationClip looks for.
    builder.Attribute<ClipKindAttribute>(AnimationClipAsset::ManagedClass(), false);
    // The track is bound to an Animator, not to a game object as the activation track is.
    builder.Attribute<BindingKindAttribute>(RazezAraruz::Animator::ManagedClass());
    // Child tracks are of this same class, which is what OnCreatePlayableGraphBody accepts as
    // layers.
    builder.Attribute<ChildTracksAttribute>(AnimationSequenceTrack::ManagedClass(), 1);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.members.inc"
}
