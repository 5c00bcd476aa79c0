// Samples.PauseWatcher: the video paused and resumed with the application, and the hand's buttons
// read through the legacy joystick input (SamplePauseWatcher.h gives what it logs).
#include "Managed/Samples/Services/SamplePauseWatcher.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
namespace RV = RazezAraruz::Video;

// The legacy input's joystick button codes: 20 a joystick, joystick 1's first at 350.
constexpr std::int32_t kJoystickButtonCodes = 350;
// Also the number of bits used in the held-button masks, so it must stay below 32 for the shifts
// in Update.
constexpr std::int32_t kButtonsPerJoystick = 20;
constexpr const char kScriptedHandPrefix[] = "Scripted XR";

// The one place that adds the prefix, so callers pass only the rest of the line.
void Say(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("PauseWatcher " + line).c_str()));
}

// The 1-based number of the first joystick whose name starts with the scripted hand's, else 0.
std::int32_t ScriptedHandJoystick()
{
    // A null array counts as no joysticks, and the search then ends in 0.
    scripting::Array* names = RA::Input::GetJoystickNames();
    const std::size_t count = names != nullptr ? scripting::ArrayLength(names) : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The array holds references, so the element address is a pointer to a String pointer and
        // is read through once.
        auto* name = *static_cast<scripting::String**>(scripting::ArrayElementAddress(names, i));
        std::string text;
        // A null name leaves text empty, which cannot match the prefix, so the slot is passed over
        // but still counts in the numbering.
        if (name != nullptr)
            scripting::StringToUtf8(name, text);
        // With a start position of 0, rfind can only match at the beginning, which makes this a
        // case-sensitive prefix test.
        if (text.rfind(kScriptedHandPrefix, 0) == 0)
            return static_cast<std::int32_t>(i) + 1;
    }
    return 0;
}

// Binds a member function, fixed at compile time, to this watcher. It fits only events of type
// PlayerEventHandler; frameReady has its own delegate type, so Start builds that one directly.
template <auto Method>
RV::PlayerEventHandler* EventHandler(PauseWatcher* watcher)
{
    return static_cast<RV::PlayerEventHandler*>(
        scripting::DelegateNewOf<Method>(RV::PlayerEventHandler::ManagedClass(), watcher));
}
} // namespace

void PauseWatcher::Start()
{
    m_LastFrame = -1;
    // Negative means no pause is recorded; a value of 0 or more is both the paused flag and the
    // frame the pause began at.
    m_PausedAt = -1;
    // Without a video only the subscriptions are skipped; Update still reports the hand's buttons.
    if (!RA::Object::op_Implicit(video))
        return;
    video->add_started(EventHandler<&PauseWatcher::OnVideoStarted>(this));
    video->add_frameReady(static_cast<RV::PlayerFrameHandler*>(
        scripting::DelegateNewOf<&PauseWatcher::OnVideoFrame>(RV::PlayerFrameHandler::ManagedClass(), this)));
}

void PauseWatcher::OnVideoStarted(RV::VideoPlayer*)
{
    Say("video started");
}

// Sorts each frame into one of three cases: counted during a pause, logged as the first after a
// resume, or only remembered. Paused at 40 with frames 41 and 42 still arriving, the count is 2
// and the resume line says so; frame 43 is then logged as the one the video went on at.
void PauseWatcher::OnVideoFrame(RV::VideoPlayer*, std::int64_t frame)
{
    m_LastFrame = frame;
    if (m_PausedAt >= 0)
        ++m_FramesWhilePaused;
    else if (m_FirstAfterResume)
    {
        m_FirstAfterResume = false;
        Say("video went on at frame " + std::to_string(frame));
    }
}

void PauseWatcher::OnApplicationPause(bool paused)
{
    if (paused)
    {
        // A repeated pause message must not move the recorded frame or reset the count.
        if (m_PausedAt >= 0)
            return;
        m_PausedAt = m_LastFrame;
        m_FramesWhilePaused = 0;
        Say("paused at video frame " + std::to_string(m_LastFrame));
        return;
    }
    // A resume with no recorded pause has nothing to report.
    if (m_PausedAt < 0)
        return;
    Say("resumed, " + std::to_string(m_FramesWhilePaused) + " video frames while paused");
    m_PausedAt = -1;
    m_FirstAfterResume = true;
}

void PauseWatcher::Update()
{
    // Looked up anew in each Update, so a joystick that changes its slot is followed. If it
    // disappears the result is 0, held stays 0, and buttons that were down are logged as up with
    // "(joystick 0)".
    const std::int32_t joystick = ScriptedHandJoystick();
    std::int32_t held = 0;
    // Joystick numbers start at 1 and buttons at 0: button 3 of joystick 2 has code 350 + 20 + 3 =
    // 373 and sets bit 3.
    if (joystick > 0)
        for (std::int32_t button = 0; button < kButtonsPerJoystick; ++button)
            if (RA::Input::GetKey(kJoystickButtonCodes + (joystick - 1) * kButtonsPerJoystick + button))
                held |= 1 << button;
    // Compares the masks bit by bit so only changes are logged: from 0101 to 0100, button 0 is
    // logged as up and button 2 stays silent.
    for (std::int32_t button = 0; button < kButtonsPerJoystick; ++button)
    {
        const bool was = (m_Held & (1 << button)) != 0;
        const bool is = (held & (1 << button)) != 0;
        if (was != is)
            Say("hand button " + std::to_string(button) + (is ? " down" : " up") + " (joystick " +
                std::to_string(joystick) + ")");
    }
    // Stored after the comparison, which needs the previous Update's mask.
    m_Held = held;
}

#define SCRIPTING_MEMBERS_DEFINE PauseWatcher
#include "Managed/Samples/Services/PauseWatcher.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::PauseWatcher, Samples::kSamplesNamespace, Samples::kPauseWatcherClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Services/PauseWatcher.members.inc"
}
