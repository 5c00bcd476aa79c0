// The transition screen (TransitionScreen.h).

#include "Game/Screens/TransitionScreen.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Animates a circle's size over frame time as a coroutine and reports when it is done. Play raises
// the cover and starts the wipe, which samples SizeAt once per frame, sets the exact end size,
// clears the running flag, raises Finished and lowers the cover. The circle and cover are checked
// with Live at each use, so losing either in mid-wipe does not stop the timing.
scripting::CoroutineBody WipeBody(TransitionScreen* self, RazezAraruz::Vector3 position,
                                  RazezAraruz::Color colour, bool opening)
{
    self->m_IsRunning = true;
    if (Live(self->m_Circle))
    {
        if (RazezAraruz::RectTransform* rect = self->m_Circle->get_rectTransform())
            rect->set_position(position);
        self->m_Circle->set_color(colour);
    }
    float elapsed = 0.0f;
    while (elapsed < TransitionScreen::kDuration)
    {
        // The 0.5 is half of kDuration written out, so the two must change together. Testing
        // activeSelf avoids switching the cover off again on later frames.
        if (!opening && elapsed > 0.5f && Live(self->m_Cover) && self->m_Cover->get_activeSelf())
            self->m_Cover->SetActive(false);
        // Elapsed seconds are passed straight in as the 0..1 time, which holds because kDuration
        // is 1.
        self->SetCircleSize(TransitionScreen::SizeAt(elapsed, opening));
        elapsed += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
    // The last sampled time is below kDuration, so the end size has to be set explicitly.
    self->SetCircleSize(opening ? TransitionScreen::kFullSize : 0.0f);
    // Cleared before the event, so a listener that reads IsRunning sees the wipe as over.
    self->m_IsRunning = false;
    self->m_Finished->Raise();
    self->ShowCover(false);
}
} // namespace

void TransitionScreen::Construct()
{
    MenuScreen::Construct();
    m_Finished = GameEvent::New();
}

void TransitionScreen::StartBody()
{
    MenuPanel::StartBody();
    SetCircleSize(0.0f);
    ShowCover(false);
}

void TransitionScreen::Play(RazezAraruz::Vector3 position, RazezAraruz::Color colour, bool opening)
{
    ShowCover(true);
    StartCoroutine(Wipe(position, colour, opening));
}

void TransitionScreen::SetColour(RazezAraruz::Color colour)
{
    TintGraphic(m_Circle, colour);
}

// Both curves change fastest at the large end. At t = 0.6, closing gives 5000 - 5000 * 0.84 = 800,
// and opening gives -5000 * (0.8 - 1) = 1000.
float TransitionScreen::SizeAt(float t, bool opening)
{
    const float from = opening ? 0.0f : kFullSize;
    const float to = opening ? kFullSize : 0.0f;
    if (!opening)
        return from + (to - from) * (2.0f * t - t * t);
    // The circular ease-in; t stays below 1 inside the wipe, so the root is of a non-negative value.
    return from - (to - from) * (std::sqrt(std::fmax(0.0f, 1.0f - t * t)) - 1.0f);
}

void TransitionScreen::SetCircleSize(float size)
{
    if (!Live(m_Circle))
        return;
    if (RazezAraruz::RectTransform* rect = m_Circle->get_rectTransform())
        rect->set_sizeDelta(RazezAraruz::Vector2{size, size});
}

void TransitionScreen::ShowCover(bool shown)
{
    if (Live(m_Cover))
        m_Cover->SetActive(shown);
}

scripting::IEnumerator* TransitionScreen::Wipe(RazezAraruz::Vector3 position, RazezAraruz::Color colour,
                                               bool opening)
{
    return scripting::CoroutineEnumerator::Start(WipeBody(this, position, colour, opening));
}
} // namespace Game

using Game::TransitionScreen;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TransitionScreen
#include "Game/Screens/TransitionScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(TransitionScreen, Game::kGameNamespace, "TransitionScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/TransitionScreen.members.inc"
}
