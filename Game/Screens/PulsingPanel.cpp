// Phase-driven panels (PulsingPanel.h).

#include "Game/Screens/PulsingPanel.h"

#include <cmath>

#include "Game/Screens/ScreenHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The factor is not clamped, so a curve that leaves 0 to 1 carries the result past a or b: from
// 0.7 to 0.9 with t = 1.5 gives 1.0.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

void PulsingPanel::Construct()
{
    MenuPanel::Construct();
    // Two seconds per cycle unless changed. Derived panels get this default through their own
    // Construct, which calls this one first.
    m_Period = 2.0f;
}

void PulsingPanel::OnShowBody()
{
    // Phases are counted from this moment, so each showing begins its cycle at 0 instead of
    // resuming the last one.
    m_StartTime = RazezAraruz::Time::get_time();
}

float PulsingPanel::CurrentPhase()
{
    // Written as a negated comparison so that a NaN period is caught as well as zero and negative
    // ones, before the division below.
    if (!(m_Period > 0.0f))
        return 0.0f;
    // Shown at 10 s with a period of 2 s, at 15 s the remainder of 5 / 2 is 1, and 1 / 2 gives
    // phase 0.5.
    const float phase = std::fmod(RazezAraruz::Time::get_time() - m_StartTime, m_Period) / m_Period;
    // fmod keeps the sign of its first argument, so a start time later than now gives a negative
    // phase; adding 1 wraps it, for example -0.25 to 0.75.
    return phase < 0.0f ? phase + 1.0f : phase;
}

void PulsingPanel::UpdateBody()
{
    MenuPanel::UpdateBody();
    if (get_IsVisible())
        ApplyPhaseNow();
}

void PulsingPanel::ApplyPhaseNow()
{
    // Counted before the virtual call, so an override already sees its own application included,
    // whether it came from the frame update or from a direct call.
    ++m_PhasesApplied;
    ApplyPhase(CurrentPhase());
}

void PhaseFadePanel::Construct()
{
    PulsingPanel::Construct();
    // Both ends have the value 1, so the default curve is flat: the group is fully opaque at every
    // phase until another curve is set.
    m_AlphaCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
}

void PhaseFadePanel::OnShowBody()
{
    PulsingPanel::OnShowBody();
    // The group starts transparent and stays so until the next phase is applied, which replaces
    // this value with the curve's.
    if (Live(m_FadedGroup))
        m_FadedGroup->set_alpha(0.0f);
}

void PhaseFadePanel::ApplyPhaseBody(float phase)
{
    if (Live(m_FadedGroup) && m_AlphaCurve != nullptr)
        m_FadedGroup->set_alpha(m_AlphaCurve->Evaluate(phase));
}

void PhaseAnchorPanel::Construct()
{
    PulsingPanel::Construct();
    m_PhaseCurve = RazezAraruz::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // Both pairs start out equal, so the device class makes no difference until one of them is
    // changed.
    m_LandscapeFrom = RazezAraruz::Vector2{0.7f, 0.4f};
    m_LandscapeTo = RazezAraruz::Vector2{0.9f, 0.7f};
    m_PortraitFrom = RazezAraruz::Vector2{0.7f, 0.4f};
    m_PortraitTo = RazezAraruz::Vector2{0.9f, 0.7f};
}

void PhaseAnchorPanel::ApplyPhaseBody(float phase)
{
    if (!Live(m_MovedRect))
        return;
    // Without a curve the raw phase is used, which moves the point at constant speed.
    const float e = m_PhaseCurve != nullptr ? m_PhaseCurve->Evaluate(phase) : phase;
    // Asked again at each application through the screen hooks; with no hook set the answer is
    // false and the portrait pair is used.
    const bool landscape = IsLandscapeDevice();
    const RazezAraruz::Vector2 from = landscape ? m_LandscapeFrom : m_PortraitFrom;
    const RazezAraruz::Vector2 to = landscape ? m_LandscapeTo : m_PortraitTo;
    const RazezAraruz::Vector2 point{Lerp(from.x, to.x, e), Lerp(from.y, to.y, e)};
    // Both anchors get the same point, so the rectangle does not stretch with its parent, and the
    // zero anchored position puts its pivot on that point. With the default pair and e = 0.5 the
    // point is (0.8, 0.55).
    m_MovedRect->set_anchorMin(point);
    m_MovedRect->set_anchorMax(point);
    m_MovedRect->set_anchoredPosition(RazezAraruz::Vector2{0.0f, 0.0f});
}
} // namespace Game

using Game::PhaseAnchorPanel;
using Game::PhaseFadePanel;
using Game::PulsingPanel;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PulsingPanel
#include "Game/Screens/PulsingPanel.members.inc"
} // namespace Game

SCRIPTING_CLASS(PulsingPanel, Game::kGameNamespace, "PulsingPanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PulsingPanel.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PhaseFadePanel
#include "Game/Screens/PhaseFadePanel.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PhaseAnchorPanel
#include "Game/Screens/PhaseAnchorPanel.members.inc"
} // namespace Game

SCRIPTING_CLASS(PhaseFadePanel, Game::kGameNamespace, "PhaseFadePanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PhaseFadePanel.members.inc"
}

SCRIPTING_CLASS(PhaseAnchorPanel, Game::kGameNamespace, "PhaseAnchorPanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PhaseAnchorPanel.members.inc"
}
