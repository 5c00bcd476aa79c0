// Samples.BobAsset and Samples.DirectorListener (SampleDirector.h), written against the managed
// animation and director modules only, as scripts would be.

#include "Managed/Samples/Director/SampleDirector.h"

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Samples
{
namespace mp = RazezAraruz::Playables;
namespace anim = RazezAraruz::Animations;

namespace
{
// Builds a one-clip animation graph for a director to play, and reports what that director does.
// The asset creates a clip playable, gives it the clip's length and connects it to an output. The
// listener subscribes in Awake, catches up in Start on a graph already playing, and takes one pose
// reading in LateUpdate. Two flags in the listener keep the played line and the reading to one
// each.
template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}

// Gives an empty string for a missing object or a null name, so a log line shows '' instead of
// failing.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string text;
    if (RazezAraruz::Object::op_Implicit(object))
        if (scripting::String* name = object->get_name())
            scripting::StringToUtf8(name, text);
    return text;
}

// The method is a template argument, so each use makes a delegate for one member function bound to
// the given listener.
template <auto Method>
mp::DirectorAction* Handler(DirectorListener* listener)
{
    return static_cast<mp::DirectorAction*>(
        scripting::DelegateNewOf<Method>(mp::DirectorAction::ManagedClass(), listener));
}
} // namespace

mp::Playable BobAsset::CreatePlayableBody(mp::PlayableGraph graph, RazezAraruz::GameObject*)
{
    anim::AnimationClipPlayable playable = anim::AnimationClipPlayable::Create(graph, clip);
    mp::Playable root = playable;
    // Uses the same DurationBody as the asset, so the graph and the asset agree on the length.
    mp::PlayableExtensions::SetDuration(root, DurationBody());
    anim::AnimationPlayableOutput output =
        anim::AnimationPlayableOutput::Create(graph, scripting::StringNew(kBobOutputName), nullptr);
    mp::PlayableOutput untyped = output;
    mp::PlayableOutputExtensions::SetReferenceObject(untyped, this);
    mp::PlayableOutputExtensions::SetSourcePlayable(untyped, root);
    return root;
}

// Without a clip the duration is 0 and the length is not asked for.
double BobAsset::DurationBody()
{
    return RazezAraruz::Object::op_Implicit(clip) ? double(clip->get_length()) : 0.0;
}

void DirectorListener::Awake()
{
    m_Director = get_gameObject()->GetComponent<mp::PlayableDirector>();
    // With no director beside it the listener subscribes to nothing; Start and LateUpdate test the
    // pointer again.
    if (m_Director == nullptr)
        return;
    m_Director->add_played(Handler<&DirectorListener::OnPlayed>(this));
    m_Director->add_stopped(Handler<&DirectorListener::OnStopped>(this));
}

void DirectorListener::Start()
{
    // Goes through OnPlayed so that its flag stops a second line if the event has already arrived.
    if (RazezAraruz::Object::op_Implicit(m_Director) && m_Director->get_playableGraph().IsPlaying())
        OnPlayed(m_Director);
}

void DirectorListener::LateUpdate()
{
    // Returning here leaves m_Probed unset, so a tile assigned later still gets its reading.
    if (m_Probed || !RazezAraruz::Object::op_Implicit(m_Director) || !RazezAraruz::Object::op_Implicit(tile))
        return;
    // The small allowance accepts a time just short of the mark through rounding: 0.4999995 counts
    // as 0.5.
    if (m_Director->get_time() + 1e-6 < kListenerProbeTime)
        return;
    // Frames seldom land on the probe time itself: the director is evaluated there once, so the line
    // shows the pose of exactly that time; it plays on from there.
    m_Probed = true;
    m_Director->set_time(kListenerProbeTime);
    // Setting the time comes first; the evaluation then poses the tile, whose position is read
    // below.
    m_Director->Evaluate();
    Log(kListenerTimeFormat, m_Director->get_time(), double(tile->get_localPosition().y));
}

void DirectorListener::OnPlayed(mp::PlayableDirector* director)
{
    // Only the first play is reported; a director that is stopped and played again adds no further
    // line.
    if (m_ReportedPlay)
        return;
    m_ReportedPlay = true;
    // The temporary string lives until the call ends, so the pointer stays valid while the text is
    // formatted.
    Log(kListenerPlayedFormat, NameOf(director->get_playableAsset()).c_str());
}

void DirectorListener::OnStopped(mp::PlayableDirector*)
{
    // No flag here: every stop event is logged.
    Log("%s", kListenerStoppedText);
}
#define SCRIPTING_MEMBERS_DEFINE BobAsset
#include "Managed/Samples/Director/BobAsset.members.inc"
// The macro gets a new value here, which relies on the include above having undefined it.
#define SCRIPTING_MEMBERS_DEFINE DirectorListener
#include "Managed/Samples/Director/DirectorListener.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::BobAsset, Samples::kSamplesNamespace, Samples::kBobAssetClassName,
                Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Director/BobAsset.members.inc"
}

SCRIPTING_CLASS(Samples::DirectorListener, Samples::kSamplesNamespace, Samples::kDirectorListenerClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Director/DirectorListener.members.inc"
}
