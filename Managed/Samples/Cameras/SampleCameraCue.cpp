// Samples.CameraCue: the sample's camera changes, driven through the brain's and cameras' own members.
#include "Managed/Samples/Cameras/SampleCameraCue.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

// Plays a fixed timeline of camera changes, one Update call per frame of the cue. Update advances
// m_Frame, checks the three required objects, then runs at most one branch for that frame. Most
// branches go to helpers that change a priority, weight or trigger and log the step. State carried
// between frames is the counter, the override's id and the flag that limits the missing-object
// message to one.
void LogStep(std::int32_t frame, const std::string& what)
{
    RA::Debug::Log(scripting::StringNew(FormatText(kCameraCueFormat, frame, what.c_str()).c_str()));
}
// Raises an optional camera above the ones before it, or logs that the step is skipped.
void RaiseOptional(std::int32_t frame, Vevazuraduz::VirtualCameraBase* camera, std::int32_t priority,
                   const char* what)
{
    // Tested with the object's own conversion to bool, as for the other optional objects here, so
    // an absent camera costs one log line and the timeline goes on.
    if (!RA::Object::op_Implicit(camera))
    {
        LogStep(frame, std::string("no ") + what + " camera; step skipped");
        return;
    }
    camera->m_Priority = priority;
    LogStep(frame, std::string(what) + " camera raised to priority " + std::to_string(priority));
}
// Raises the mix camera in its first frame, then moves its first two weights a step (the first from
// kCueMixFirstFrom to kCueMixFirstTo, the second the other way), or logs that the step is skipped.
void MoveMix(std::int32_t frame, Vevazuraduz::VevazuraduzMixingCamera* mix)
{
    if (!RA::Object::op_Implicit(mix))
    {
        // MoveMix runs on every frame of the range, so this test keeps the message to a single
        // line.
        if (frame == kCueMixFrame)
            LogStep(frame, "no mix camera; step skipped");
        return;
    }
    // There is no return after raising the priority: the same call goes on to set the starting
    // weights.
    if (frame == kCueMixFrame)
    {
        mix->m_Priority = kCueMixPriority;
        LogStep(frame,
                "mix camera raised to priority " + std::to_string(kCueMixPriority) + ", its weights moving");
    }
    // Runs from 0 at frame 1620 to exactly 1 at frame 1679, since both ends are included.
    const float t = float(frame - kCueMixFrame) / float(kCueMixEndFrame - kCueMixFrame);
    // The two weights always add up to about 4 and cross between frames: at 1649 the first is
    // about 1.98, at 1650 about 2.02.
    mix->SetWeightAt(0, kCueMixFirstFrom + (kCueMixFirstTo - kCueMixFirstFrom) * t);
    mix->SetWeightAt(1, kCueMixFirstTo + (kCueMixFirstFrom - kCueMixFirstTo) * t);
}
// Sets a trigger on the stage's animator, or logs that the step is skipped.
void TriggerStage(std::int32_t frame, RA::Animator* animator, const char* trigger)
{
    if (!RA::Object::op_Implicit(animator))
    {
        LogStep(frame, std::string("no stage animator; trigger ") + trigger + " skipped");
        return;
    }
    animator->SetTrigger(scripting::StringNew(trigger));
    LogStep(frame, std::string("stage trigger ") + trigger);
}
} // namespace

void CameraCue::Construct()
{
    // -1 stands for no override held; OverrideCameras gets it on the first call and returns the id
    // to use from then on.
    m_OverrideId = -1;
}

void CameraCue::Update()
{
    // Counted before the check below, so the timeline keeps moving while a required object is
    // missing. Single-frame steps passed in that time are not made up later.
    ++m_Frame;
    if (!RA::Object::op_Implicit(brain) || !RA::Object::op_Implicit(wide) || !RA::Object::op_Implicit(close))
    {
        if (!m_LoggedMissing)
            LogStep(m_Frame, "needs a brain, a wide and a close camera; the cue does nothing");
        m_LoggedMissing = true;
        return;
    }
    if (m_Frame == kCueRaiseFrame)
    {
        close->m_Priority = kCueRaisedPriority;
        LogStep(m_Frame, "close camera raised to priority " + std::to_string(kCueRaisedPriority));
    }
    else if (m_Frame == kCueForceFrame)
    {
        // The forced camera is a static property, not a setting of this brain; it stays until the
        // step that sets it to null.
        Vevazuraduz::RedarudizedAdude::set_ForcedLiveCamera(wide->AsInterface());
        LogStep(m_Frame, "wide camera forced live");
    }
    else if (m_Frame == kCueUnforceFrame)
    {
        Vevazuraduz::RedarudizedAdude::set_ForcedLiveCamera(nullptr);
        LogStep(m_Frame, "force lifted");
    }
    else if (m_Frame >= kCueOverrideFrame && m_Frame < kCueReleaseFrame)
    {
        // 0 at frame 300, 0.5 at frame 330 and 59/60 at frame 359. It does not reach 1, because
        // frame 360 releases the override instead.
        const float weight = float(m_Frame - kCueOverrideFrame) / float(kCueReleaseFrame - kCueOverrideFrame);
        // The returned id is passed back on the next frame, so the calls update one override
        // rather than adding one per frame.
        m_OverrideId =
            brain->OverrideCameras(m_OverrideId, close->AsInterface(), wide->AsInterface(), weight, -1.0f);
        if (m_Frame == kCueOverrideFrame)
            LogStep(m_Frame, "override " + std::to_string(m_OverrideId) + " from close to wide");
    }
    else if (m_Frame == kCueReleaseFrame)
    {
        brain->ReleaseOverride(m_OverrideId);
        // Logged before the reset, while the id still names the released override.
        LogStep(m_Frame, "override " + std::to_string(m_OverrideId) + " released");
        m_OverrideId = -1;
    }
    else if (m_Frame == kCueCutFrame)
    {
        // The style is changed together with the priority, so the switch this causes already finds
        // the cut. The cue does not set the style back, so the fallback is still a cut when the
        // later cameras are raised.
        brain->m_FallbackBlend.m_Style = Vevazuraduz::BlendStyle::Cut;
        close->m_Priority = kCueLoweredPriority;
        LogStep(m_Frame, "cut back to the wide camera");
    }
    else if (m_Frame == kCueFollowFrame)
        RaiseOptional(m_Frame, follow, kCueFollowPriority, "follow");
    else if (m_Frame == kCueShakeFrame)
        RaiseOptional(m_Frame, shake, kCueShakePriority, "shake");
    else if (m_Frame == kCueGroupFrame)
        RaiseOptional(m_Frame, group, kCueGroupPriority, "group");
    else if (m_Frame == kCueTourFrame)
        RaiseOptional(m_Frame, tour, kCueTourPriority, "tour");
    else if (m_Frame == kCueCoverageFrame)
        RaiseOptional(m_Frame, coverage, kCueCoveragePriority, "coverage");
    else if (m_Frame == kCueStageFrame)
        RaiseOptional(m_Frame, stage, kCueStagePriority, "stage");
    else if (m_Frame == kCueWalkFrame)
        TriggerStage(m_Frame, stageAnimator, "Walk");
    else if (m_Frame == kCueRunFrame)
        TriggerStage(m_Frame, stageAnimator, "Run");
    else if (m_Frame == kCueStopFrame)
        TriggerStage(m_Frame, stageAnimator, "Stop");
    else if (m_Frame >= kCueMixFrame && m_Frame <= kCueMixEndFrame)
        MoveMix(m_Frame, mix);
    else if (m_Frame == kCueRailFrame)
        RaiseOptional(m_Frame, rail, kCueRailPriority, "rail");
    else if (m_Frame == kCueOrbitFrame)
        RaiseOptional(m_Frame, orbit, kCueOrbitPriority, "orbit");
    else if (m_Frame == kCuePanTiltFrame)
        RaiseOptional(m_Frame, panTilt, kCuePanTiltPriority, "pan-tilt");
}

// The same member list is included again below for registration, so a member added to it is both
// defined and registered.
#define SCRIPTING_MEMBERS_DEFINE CameraCue
#include "Managed/Samples/Cameras/CameraCue.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::CameraCue, Samples::kSamplesNamespace, Samples::kCameraCueClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Cameras/CameraCue.members.inc"
}
