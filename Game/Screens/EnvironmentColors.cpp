// The level view's colours and rigs (EnvironmentColors.h).

#include "Game/Screens/EnvironmentColors.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector3;

void SetRigActive(ViewRig* rig, bool active)
{
    if (Live(rig))
        rig->get_gameObject()->SetActive(active);
}

// Changes x alone and keeps the rig's own y and z, which the height step sets separately.
void SetLocalX(ViewRig* rig, float x)
{
    if (!Live(rig))
        return;
    Vector3 local = rig->get_transform()->get_localPosition();
    local.x = x;
    rig->get_transform()->set_localPosition(local);
}

// Each yield of null waits one frame, so the rig appears two frames after the start. Because the
// body yields before it calls RevealEnded, the caller has stored the routine handle by the time it
// is cleared.
scripting::CoroutineBody RevealBody(EnvironmentColors* self)
{
    co_yield nullptr;
    co_yield nullptr;
    SetRigActive(self->m_RigB, true);
    self->RevealEnded();
}

float BaseRigSize()
{
    return IsLandscapeDevice() ? EnvironmentColors::kLandscapeRigSize : EnvironmentColors::kPortraitRigSize;
}
} // namespace

// Takes the starting state from the scene. It has to run before the first ApplyLevel, which moves
// m_RigB away from the position saved here as its home.
void EnvironmentColors::OnBeginBody()
{
    SetRigSize(BaseRigSize());
    if (Live(m_RigB))
        m_RigBHome = m_RigB->get_transform()->get_localPosition();
    // Without a camera the colours start as opaque black.
    const Color background =
        Live(m_ViewCamera) ? m_ViewCamera->get_backgroundColor() : Color{0.0f, 0.0f, 0.0f, 1.0f};
    // Target and current start equal, so Update leaves the background alone until a level sets
    // another target.
    m_TargetColour = background;
    m_CurrentColour = background;
    if (Live(m_HiddenAtStart))
        m_HiddenAtStart->SetActive(false);
    if (Live(m_EffectHolder))
        m_EffectHolder->m_State = 0;
}

void EnvironmentColors::Update()
{
    // Each frame covers 3 % of the remaining distance, so the fade slows as it nears the target: a
    // channel going from 0 to 1 reads 0.03, then 0.0591. The inequality test ends it once the
    // colours are close enough.
    if (Color::op_Inequality(m_CurrentColour, m_TargetColour))
        ApplyColour(Color::Lerp(m_CurrentColour, m_TargetColour, kFadeFactor));
}

void EnvironmentColors::SetRigSize(float size)
{
    for (ViewRig* rig : {m_RigA, m_RigB, m_RigC})
        if (Live(rig))
            rig->set_Size(size);
}

// Sets the height of m_RigA and then copies that rig's whole local position, x and z included, to
// m_RigC. Without m_RigA neither rig moves.
void EnvironmentColors::SetRigHeight(float y)
{
    if (!Live(m_RigA))
        return;
    Vector3 position = m_RigA->get_transform()->get_localPosition();
    position.y = y;
    m_RigA->get_transform()->set_localPosition(position);
    if (Live(m_RigC))
        m_RigC->get_transform()->set_localPosition(position);
}

// Sets the view up for a level: offsets first, then visibility, colour, size, height and sound,
// and last the delayed reveal of m_RigB. A dead level changes nothing, not even a reveal already
// under way.
void EnvironmentColors::ApplyLevel(LevelData* level, bool applyColourNow, bool silent)
{
    if (!Live(level))
        return;
    // The landscape test wins over the inset test, so a landscape device with a screen inset still
    // uses kTabletFraming.
    const std::int32_t framing =
        IsLandscapeDevice() ? kTabletFraming : (HasScreenInset() ? kInsetFraming : kDefaultFraming);
    ViewFraming* view = level->GetFraming(framing);
    // A level without a record for this device class gets offsets of 0, which means the plain base
    // size and height.
    const float horizontal = view != nullptr ? view->m_HorizontalOffset : 0.0f;
    const float vertical = view != nullptr ? view->m_VerticalOffset : 0.0f;
    const float size = view != nullptr ? view->m_SizeOffset : 0.0f;
    const float height = view != nullptr ? view->m_HeightOffset : 0.0f;
    SetLocalX(m_RigA, horizontal);
    SetLocalX(m_RigC, horizontal);
    // m_RigA stands in while m_RigB is hidden; the reveal routine switches m_RigB on again.
    SetRigActive(m_RigB, false);
    SetRigActive(m_RigC, false);
    SetRigActive(m_RigA, true);
    if (WorldPalette* palette = level->GetWorldPalette(); Live(palette))
    {
        // Setting only the target lets Update fade to it over the next frames; applyColourNow
        // skips the fade.
        m_TargetColour = palette->m_BaseColor;
        if (applyColourNow)
            ApplyColour(m_TargetColour);
    }
    // Offsets are added to the saved home and not to the current position, so repeated applies do
    // not add up: home x 2 with offset 1 gives 3 every time.
    if (Live(m_RigB))
        m_RigB->get_transform()->set_localPosition(m_RigBHome + Vector3{horizontal, vertical, 0.0f});
    // Both values are offsets on a base. In portrait a size offset of 0.5 gives 5 + 0.5 = 5.5, and
    // a height offset of 1.5 gives 1.5 + 13 = 14.5.
    SetRigSize(BaseRigSize() + size);
    SetRigHeight(height + kRigHeightBase);
    if (!silent)
        PlayBoardSound(kApplySound);
    // A reveal still waiting from an earlier apply would show m_RigB too soon for this one, so it
    // is stopped and the wait starts over.
    if (m_RevealRoutine != nullptr)
    {
        RazezAraruz::Coroutine* running = m_RevealRoutine;
        m_RevealRoutine = nullptr;
        StopCoroutine(running);
    }
    RazezAraruz::Coroutine* routine = StartCoroutine(Reveal());
    m_RevealRoutine = routine;
}

// Sets target and current together, so the change is immediate and Update finds nothing left to
// fade.
void EnvironmentColors::SetTargetColour(Color colour)
{
    m_TargetColour = colour;
    ApplyColour(colour);
}

// The current colour is recorded even without a camera, so the fade still runs to its end.
void EnvironmentColors::ApplyColour(Color colour)
{
    m_CurrentColour = colour;
    if (Live(m_ViewCamera))
        m_ViewCamera->set_backgroundColor(colour);
}

// The rig stays visible until the next ApplyLevel hides it again.
void EnvironmentColors::ShowRigC()
{
    SetRigActive(m_RigC, true);
}

// Switching off only disables emission, so particles already in the air live out their time.
// Switching on also starts a system that is not playing, since enabled emission alone would show
// nothing.
void EnvironmentColors::SetParticles(bool on)
{
    for (RazezAraruz::ParticleSystem* system : {m_ParticlesA, m_ParticlesB})
    {
        if (!Live(system))
            continue;
        if (on && !system->get_isPlaying())
            system->Play(true);
        system->get_emission().set_enabled(on);
    }
}

// Stops the systems themselves along with their child systems, while particles already emitted are
// left to fade out.
void EnvironmentColors::StopParticles()
{
    for (RazezAraruz::ParticleSystem* system : {m_ParticlesA, m_ParticlesB})
        if (Live(system))
            system->Stop(true, RazezAraruz::ParticleSystemStopBehavior::StopEmitting);
}

scripting::IEnumerator* EnvironmentColors::Reveal()
{
    return scripting::CoroutineEnumerator::Start(RevealBody(this));
}
} // namespace Game

using Game::EffectState;
using Game::EnvironmentColors;
using Game::ViewRig;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ViewRig
#include "Game/Screens/ViewRig.members.inc"
// EnvironmentColors and ViewRig get their member definitions here; each of the three classes is
// then registered in a block of its own.
#define SCRIPTING_MEMBERS_DEFINE EnvironmentColors
#include "Game/Screens/EnvironmentColors.members.inc"
} // namespace Game

SCRIPTING_CLASS(ViewRig, Game::kGameNamespace, "ViewRig", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ViewRig.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE EffectState
#include "Game/Screens/EffectState.members.inc"
} // namespace Game

SCRIPTING_CLASS(EffectState, Game::kGameNamespace, "EffectState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/EffectState.members.inc"
}

SCRIPTING_CLASS(EnvironmentColors, Game::kGameNamespace, "EnvironmentColors", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/EnvironmentColors.members.inc"
}
