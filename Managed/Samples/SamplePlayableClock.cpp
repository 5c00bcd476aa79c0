// Samples.PlayableClock and its behaviour: a graph built and run through the core module's managed
// playable members only, as a script would.

#include "Managed/Samples/SamplePlayableClock.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace mp = RazezAraruz::Playables;

namespace
{
// Builds a graph of three playables in Start, lets their behaviours log the callbacks they
// receive, and tears the graph down from Update once the frame count reaches kClockDestroyFrame.
// NewClockPlayable gives each behaviour its label and logging flag before the graph plays, and the
// callbacks read the label back through LabelOf. Start and Update share m_Graph, whose validity
// decides whether there is still something to destroy.
template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}

// A behaviour whose label is still null yields empty text, so a callback can log at any point in
// its life.
std::string LabelOf(const ClockBehaviour& behaviour)
{
    std::string text;
    if (behaviour.label != nullptr)
        scripting::StringToUtf8(behaviour.label, text);
    return text;
}

// The behaviour exists only once the playable is created, so label and flag are filled in
// afterwards and are not yet set during creation.
mp::ScriptPlayable<ClockBehaviour> NewClockPlayable(mp::PlayableGraph graph, const char* label,
                                                    std::int32_t inputs, bool logProcessFrame)
{
    auto playable = mp::ScriptPlayable<ClockBehaviour>::Create(graph, inputs);
    if (ClockBehaviour* behaviour = playable.GetBehaviour())
    {
        behaviour->label = scripting::StringNew(label);
        behaviour->logProcessFrame = logProcessFrame;
    }
    return playable;
}
} // namespace

void ClockBehaviour::OnGraphStart(mp::Playable)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnGraphStart");
}
void ClockBehaviour::OnGraphStop(mp::Playable)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnGraphStop");
}
void ClockBehaviour::OnPlayableDestroy(mp::Playable)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnPlayableDestroy");
}
void ClockBehaviour::OnBehaviourDelay(mp::Playable, mp::FrameData)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnBehaviourDelay");
}
void ClockBehaviour::OnBehaviourPlay(mp::Playable, mp::FrameData)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnBehaviourPlay");
}
void ClockBehaviour::OnBehaviourPause(mp::Playable, mp::FrameData)
{
    Log(kClockCallbackFormat, LabelOf(*this).c_str(), "OnBehaviourPause");
}
void ClockBehaviour::ProcessFrame(mp::Playable playable, mp::FrameData, scripting::Object*)
{
    const std::int32_t frame = RazezAraruz::Time::get_frameCount();
    // m_LastLoggedFrame holds the output to one line a frame even if the playable is processed
    // several times in it. The test uses the global frame count, not the frames since Start: with
    // an interval of 60, frames 120 and 180 log and frame 121 does not.
    if (logProcessFrame && frame != m_LastLoggedFrame && frame % kClockProcessLogInterval == 0)
    {
        m_LastLoggedFrame = frame;
        Log(kClockProcessFormat, LabelOf(*this).c_str(), mp::PlayableExtensions::GetTime(playable));
    }
}

void PlayableClock::Start()
{
    m_Graph = mp::PlayableGraph::Create(scripting::StringNew(kPlayableClockClassName));
    m_Graph.SetTimeUpdateMode(mp::DirectorUpdateMode::GameTime);
    mp::ScriptPlayableOutput output =
        mp::ScriptPlayableOutput::Create(m_Graph, scripting::StringNew("Clock"));
    // Two input ports on the root match the two connections below; the leaves take none. Only the
    // root logs ProcessFrame.
    auto root = NewClockPlayable(m_Graph, "root", 2, true);
    auto first = NewClockPlayable(m_Graph, "input 0", 0, false);
    auto second = NewClockPlayable(m_Graph, "input 1", 0, false);
    mp::PlayableExtensions::SetDelay(second, kClockDelaySeconds);
    // The arguments run source, output port, destination, input port, so the leaves land on root
    // ports 0 and 1.
    m_Graph.Connect(first, 0, root, 0);
    m_Graph.Connect(second, 0, root, 1);
    // Weights belong to the root's input ports, not to the leaves; both inputs count in full.
    mp::PlayableExtensions::SetInputWeight(root, 0, 1.0f);
    mp::PlayableExtensions::SetInputWeight(root, 1, 1.0f);
    mp::PlayableOutputExtensions::SetSourcePlayable(output, root);
    m_Graph.Play();
}

void PlayableClock::Update()
{
    // With >= rather than ==, a component that starts after the destroy frame still tears its
    // graph down on its first Update. IsValid stops later updates from destroying it again.
    if (RazezAraruz::Time::get_frameCount() >= kClockDestroyFrame && m_Graph.IsValid())
    {
        Log("%s", kClockDestroyText);
        m_Graph.Destroy();
    }
}
#define SCRIPTING_MEMBERS_DEFINE ClockBehaviour
#include "Managed/Samples/ClockBehaviour.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlayableClock
#include "Managed/Samples/PlayableClock.members.inc"
} // namespace Samples

using Samples::ClockBehaviour;
using Samples::PlayableClock;

SCRIPTING_CLASS(Samples::ClockBehaviour, Samples::kSamplesNamespace, Samples::kClockBehaviourClassName,
                Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ClockBehaviour.members.inc"
}

SCRIPTING_CLASS(Samples::PlayableClock, Samples::kSamplesNamespace, Samples::kPlayableClockClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/PlayableClock.members.inc"
}
