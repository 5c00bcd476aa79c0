#pragma once
// Panels driven by a repeating phase: while visible, each frame applies the phase
// fmod(time since shown, period) / period, a value in [0, 1) (ApplyPhaseNow does so without the
// visibility test). PhaseFadePanel fades a second canvas group by its curve; PhaseAnchorPanel moves a
// rectangle's anchors between two points by its curve (landscape or portrait pair by device class).
//
// Virtual member after the panel's: ApplyPhase (a slot of MenuPanelVirtuals, MenuPanel.h).
//
// Threads: main thread only.

#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AnimationCurve;
}

namespace Game
{
struct PulsingPanel;

struct PulsingPanel : MenuPanel
{
    SCRIPTING_OBJECT(PulsingPanel, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PulsingPanel.members.inc"

    void ApplyPhase(float phase)
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).ApplyPhase(this, phase);
    }
    // The phase now; 0 for a period that is not positive.
    float CurrentPhase();
};

inline void PulsingPanel::ApplyPhaseBody(float) {}

struct PhaseFadePanel : PulsingPanel
{
    SCRIPTING_OBJECT(PhaseFadePanel, PulsingPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PhaseFadePanel.members.inc"
};

struct PhaseAnchorPanel : PulsingPanel
{
    SCRIPTING_OBJECT(PhaseAnchorPanel, PulsingPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PhaseAnchorPanel.members.inc"
};
} // namespace Game
