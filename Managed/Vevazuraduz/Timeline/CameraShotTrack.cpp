// The timeline camera shots (see CameraShotTrack.h).

#include "Managed/Vevazuraduz/Timeline/CameraShotTrack.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;
using RA::Playables::FrameData;
using RA::Playables::Playable;
using RA::Playables::PlayableGraph;
using RA::Playables::PlayableHandle;
using RA::Playables::ScriptPlayable;

// Drives a camera brain from timeline clips. The track builds a mixer playable, and each clip
// builds a playable whose behaviour carries its resolved camera. On each frame PrepareFrame
// records whether this is playback, then ProcessFrame picks at most two weighted shots and hands
// them to the brain as an override. The override id returned by the brain is kept in the mixer,
// passed back on the next frame and used for the release when the playable is destroyed.
// PrepareFrame has to come first, because the delta time depends on its flag.
constexpr float kMinimumWeight = 0.0001f;

// Uses the engine's own object test and not a pointer comparison, because a destroyed engine
// object can still be referenced by a non-null pointer.
bool Alive(RA::Object* object)
{
    return RA::Object::op_Implicit(object);
}
// The object cast to the class, raising InvalidCastException for an object of another class.
scripting::Object* CastChecked(scripting::Object* object, scripting::ClassRecord* klass)
{
    return scripting::ObjectCastChecked(object, klass, nullptr);
}
// The editing tools' preview names: six of the camera's transform, three of its lens.
constexpr const char* kTransformPreviewNames[] = {"m_LocalPosition.x", "m_LocalPosition.y",
                                                  "m_LocalPosition.z", "m_LocalRotation.x",
                                                  "m_LocalRotation.y", "m_LocalRotation.z"};
constexpr const char* kLensPreviewNames[] = {"m_Lens.FieldOfView", "m_Lens.OrthographicSize",
                                             "m_Lens.RollAngle"};
} // namespace

// ---- CameraShotBehaviour

void CameraShotBehaviour::Construct()
{
    m_Camera = nullptr;
}
bool CameraShotBehaviour::get_IsValid()
{
    // Tested anew on each call, so a camera destroyed after the playable was made turns the shot
    // invalid and the mixer skips it.
    return Alive(m_Camera);
}

// ---- CameraShotClip

void CameraShotClip::Construct()
{
    m_CameraReference = static_cast<RA::ExposedReference<VirtualCameraBase>*>(
        scripting::ObjectNew(RA::ExposedReference<VirtualCameraBase>::ManagedClass()));
}

// The scene reference is resolved here, through the graph's resolver, and the mixer then reads the
// stored camera without resolving again. An unset reference leaves the camera null, which makes
// the shot invalid but still yields a playable.
Playable CameraShotClip::CreatePlayableBody(PlayableGraph graph, RA::GameObject*)
{
    auto playable = ScriptPlayable<CameraShotBehaviour>::Create(graph, 0);
    if (CameraShotBehaviour* behaviour = playable.GetBehaviour(); behaviour != nullptr)
        behaviour->m_Camera =
            m_CameraReference != nullptr ? m_CameraReference->Resolve(graph.GetResolver()) : nullptr;
    return playable;
}

void CameraShotClip::GatherPropertiesBody(scripting::Object* director,
                                          RA::Timeline::IPropertyCollector* collector)
{
    if (collector == nullptr || m_CameraReference == nullptr)
        return;
    // The director itself serves as the resolver here, as there is no graph to ask.
    VirtualCameraBase* camera = m_CameraReference->Resolve(director);
    if (!Alive(camera))
        return;
    // The names are registered against the object that owns them: position and rotation on the
    // transform, the lens fields on the camera component.
    for (const char* name : kTransformPreviewNames)
        collector->AddFromName(camera->get_transform(), scripting::StringNew(name));
    for (const char* name : kLensPreviewNames)
        collector->AddFromName(camera, scripting::StringNew(name));
}

// ---- CameraShotMixer

void CameraShotMixer::Construct()
{
    m_BrainOverrideStack = nullptr;
    // A negative id means that no override is held yet; GetDeltaTime relies on this to recognise a
    // first frame.
    m_BrainOverrideId = -1;
    m_PlayableIsPlaying = false;
    m_LastOverrideTime = 0.0f;
}

std::int32_t CameraShotMixer::get_OverrideId()
{
    return m_BrainOverrideId;
}

void CameraShotMixer::OnPlayableDestroy(Playable)
{
    // The brain may have been destroyed before the playable, so it is tested before the call. The
    // id is reset in either case.
    if (Alive(m_BrainOverrideStack))
        m_BrainOverrideStack->ReleaseOverride(m_BrainOverrideId);
    m_BrainOverrideId = -1;
}

void CameraShotMixer::PrepareFrame(Playable, FrameData info)
{
    m_PlayableIsPlaying = info.get_evaluationType() == FrameData::EvaluationType::Playback;
}

// Finds the brain, collects the active shots, assigns them to the camA and camB sides and submits
// the override. Without a live brain it returns before touching the override id.
void CameraShotMixer::ProcessFrame(Playable playable, FrameData info, scripting::Object* playerData)
{
    RedarudizedAdude* brain = nullptr;
    auto* object =
        static_cast<RA::GameObject*>(scripting::ObjectIsInstance(playerData, RA::GameObject::ManagedClass()));
    // The track binding may be a game object or the brain itself. The second branch tests for null
    // instead of using a plain else, so a destroyed game object ends with no brain; falling into
    // the cast would raise an exception.
    if (object != nullptr && Alive(object))
        brain = object->GetComponent<RedarudizedAdude>();
    else if (object == nullptr)
        brain = static_cast<RedarudizedAdude*>(CastChecked(playerData, RedarudizedAdude::ManagedClass()));
    // Kept for OnPlayableDestroy, which receives no player data to find the brain from.
    m_BrainOverrideStack = brain;
    if (!Alive(brain))
        return;

    PlayableHandle handle = playable.GetHandle();
    // This is the mixer's own play state and applies to all inputs: when it is not playing, no
    // shot is accepted and the brain gets two null cameras with weight 1.
    const bool playing = handle.GetPlayState() == RA::Playables::PlayState::Playing;
    ClipInfo clips[2] = {};
    int active = 0;
    const std::int32_t inputs = handle.GetInputCount();
    // Stops once two shots are found, so with three weighted inputs the one with the highest index
    // is ignored.
    for (std::int32_t i = 0; i < inputs && active < 2; ++i)
    {
        const float weight = handle.GetInputWeightFromIndex(i);
        PlayableHandle input = handle.GetInputHandle(i);
        auto* shot = static_cast<CameraShotBehaviour*>(
            scripting::ObjectIsInstance(input.GetScriptInstance(), CameraShotBehaviour::ManagedClass()));
        // Written as a negated comparison, so a NaN weight is rejected too, as is a weight of
        // exactly 0.0001.
        if (shot == nullptr || !shot->get_IsValid() || !(weight > kMinimumWeight) || !playing)
            continue;
        ClipInfo& clip = clips[active++];
        clip.vcam = shot->m_Camera;
        clip.weight = weight;
        clip.localTime = input.GetTime();
        clip.duration = input.GetDuration();
    }

    IVirtualCamera* camA = nullptr;
    IVirtualCamera* camB = nullptr;
    float camWeightB = 1.0f;
    if (active == 2)
    {
        const ClipInfo& c1 = clips[0];
        const ClipInfo& c2 = clips[1];
        const bool laterIsSecond =
            c2.localTime > c1.localTime || (c2.localTime == c1.localTime && c2.duration >= c1.duration);
        if (laterIsSecond)
        {
            camA = c1.vcam->AsInterface();
            camB = c2.vcam->AsInterface();
            camWeightB = c2.weight;
        }
        else
        {
            camA = c2.vcam->AsInterface();
            camB = c1.vcam->AsInterface();
            // The second clip is now on the A side, so B gets the complement of its weight:
            // c2.weight 0.3 gives camWeightB 0.7. The first clip's own weight is not read in
            // either branch.
            camWeightB = 1.0f - c2.weight;
        }
    }
    else if (active == 1)
    {
        const ClipInfo& c = clips[0];
        // A lone clip fills one side and leaves the other null. With duration 4 and weight 0.25,
        // local time 1 puts it in camB with camWeightB 0.25, while local time 3.5 puts it in camA
        // with camWeightB 0.75. Full weight selects camB at any time.
        if (c.localTime < c.duration / 2.0 || c.weight >= 1.0f)
        {
            camB = c.vcam->AsInterface();
            camWeightB = c.weight;
        }
        else
        {
            camA = c.vcam->AsInterface();
            camWeightB = 1.0f - c.weight;
        }
    }
    // Must come before OverrideCameras, whose result overwrites the id that GetDeltaTime inspects.
    const float deltaTime = GetDeltaTime(info.get_deltaTime());
    m_BrainOverrideId = brain->OverrideCameras(m_BrainOverrideId, camA, camB, camWeightB, deltaTime);
}

float CameraShotMixer::GetDeltaTime(float deltaTime)
{
    // Playback uses the frame's own step and leaves m_LastOverrideTime alone, so the time spent
    // playing counts as a gap at the next evaluated frame.
    if (m_PlayableIsPlaying)
        return deltaTime;
    // Evaluated or scrubbed.
    if (m_BrainOverrideId < 0)
        m_LastOverrideTime = -1.0f;
    const float now = RA::Time::get_realtimeSinceStartup();
    float result = RA::Time::get_unscaledDeltaTime();
    // Outside play mode, a first frame or a long pause gives -1 in place of a step. With a maximum
    // delta time of 0.1 and a last override at 10.0, a call at 10.05 keeps the unscaled delta and
    // one at 10.5 gives -1.
    if (!RA::Application::get_isPlaying() &&
        (m_LastOverrideTime < 0.0f || now - m_LastOverrideTime > RA::Time::get_maximumDeltaTime()))
        result = -1.0f;
    m_LastOverrideTime = now;
    return result;
}

// ---- CameraShotTrack

void CameraShotTrack::Construct()
{
    SequenceTrack::Construct();
}

// Names the clips after their cameras before making the mixer. A clip whose camera can't be
// resolved keeps its present name, while an asset of a class other than CameraShotClip raises an
// exception and no mixer is made.
Playable CameraShotTrack::CreateTrackMixerBody(PlayableGraph graph, RA::GameObject*, std::int32_t inputCount)
{
    scripting::Array* clips = GetClips();
    const auto count = static_cast<std::int32_t>(clips != nullptr ? scripting::ArrayLength(clips) : 0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto* clip = static_cast<RA::Timeline::SequenceClip*>(scripting::ArrayGetReference(clips, i));
        if (clip == nullptr)
            continue;
        auto* shot = static_cast<CameraShotClip*>(CastChecked(clip->m_Asset, CameraShotClip::ManagedClass()));
        if (shot == nullptr || shot->m_CameraReference == nullptr)
            continue;
        VirtualCameraBase* camera = shot->m_CameraReference->Resolve(graph.GetResolver());
        if (Alive(camera))
            clip->m_DisplayName = camera->get_name();
    }
    auto mixer = ScriptPlayable<CameraShotMixer>::Create(graph, 0);
    // The input count is the caller's and not the number of clips counted above, which serves the
    // naming loop alone.
    mixer.GetHandle().SetInputCount(inputCount);
    return mixer;
}

#define SCRIPTING_MEMBERS_DEFINE CameraShotBehaviour
#include "Managed/Vevazuraduz/Timeline/CameraShotBehaviour.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraShotClip
#include "Managed/Vevazuraduz/Timeline/CameraShotClip.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ClipInfo
#include "Managed/Vevazuraduz/Timeline/ClipInfo.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraShotMixer
#include "Managed/Vevazuraduz/Timeline/CameraShotMixer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraShotTrack
#include "Managed/Vevazuraduz/Timeline/CameraShotTrack.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::CameraShotBehaviour, Vevazuraduz::kVevazuraduzNamespace, "CameraShotBehaviour",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Timeline/CameraShotBehaviour.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::CameraShotClip, Vevazuraduz::kVevazuraduzNamespace, "CameraShotClip",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // Declares the interface through which GatherPropertiesBody's previewed properties are
    // requested.
    builder.Implements<RazezAraruz::Timeline::IPropertyPreview>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Timeline/CameraShotClip.members.inc"
}
// ProcessFrame uses this as a short-lived local array, so unlike the classes around it no
// serializable flag is set here.
SCRIPTING_VALUE_TYPE(Vevazuraduz::ClipInfo, Vevazuraduz::kVevazuraduzNamespace, "ClipInfo",
                     Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Timeline/ClipInfo.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::CameraShotMixer, Vevazuraduz::kVevazuraduzNamespace, "CameraShotMixer",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Timeline/CameraShotMixer.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::CameraShotTrack, Vevazuraduz::kVevazuraduzNamespace, "CameraShotTrack",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    using RazezAraruz::Timeline::BindingKindAttribute;
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // The clip kind matches the cast in CreateTrackMixerBody, and the binding kind below matches
    // the brain class that ProcessFrame looks for; change them together.
    builder.Attribute<ClipKindAttribute>(CameraShotClip::ManagedClass());
    builder.Attribute<BindingKindAttribute>(RedarudizedAdude::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Timeline/CameraShotTrack.members.inc"
}
