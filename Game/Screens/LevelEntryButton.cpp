// Level entries (LevelEntryButton.h).

#include "Game/Screens/LevelEntryButton.h"
#include "Game/Core/SubscriptionSet.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/Pulse.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Color;

// Presents one level as a button whose look follows the save. Setup stores the level and
// subscribes to the progress events; Refresh derives m_Unlocked and the marks from it, and
// OnClickBody branches on that stored flag. An unlocked entry raises LevelPicked, a locked one
// answers with a sound, a haptic and a flash coroutine. StartBody clears the marks but refreshes
// again when a level is set, so Start and Setup may come in either order. OnDestroy drops the
// subscriptions.
void SetActive(RazezAraruz::GameObject* gameObject, bool active)
{
    if (Live(gameObject))
        gameObject->SetActive(active);
}

void SetGraphicActive(RazezAraruz::UI::Graphic* graphic, bool active)
{
    if (Live(graphic))
        graphic->get_gameObject()->SetActive(active);
}

bool SameText(scripting::String* a, scripting::String* b)
{
    // Two nulls do not match, so a level without an identifier is not marked as last played when
    // there is no last level.
    return a != nullptr && b != nullptr && Utf8Of(a) == Utf8Of(b);
}

void ApplyFlash(LevelEntryButton* self, float s)
{
    const Color peak = LevelEntryButton::kFlashColor;
    // Both ends share the same red, green and blue, so only the alpha moves: s = 0 is invisible,
    // 0.5 is half the peak alpha, 1 is the peak.
    TintGraphic(self->m_Flash, Color::Lerp(Color{peak.r, peak.g, peak.b, 0.0f}, peak, s));
}
} // namespace

void LevelEntryButton::Construct()
{
    SoundButton::Construct();
    m_LevelPicked = LevelEvent::New();
    m_EntrySubscriptions = SubscriptionSet::New();
}

SubscriptionSet* LevelEntryButton::Subscriptions()
{
    // Creates the set on demand, so Setup and OnDestroy can use it even when the field is still
    // null.
    if (m_EntrySubscriptions == nullptr)
        m_EntrySubscriptions = SubscriptionSet::New();
    return m_EntrySubscriptions;
}

void LevelEntryButton::StartBody()
{
    MenuPanel::StartBody();
    SetActive(m_CompletedMark, false);
    SetGraphicActive(m_ExtraMark, false);
    SetActive(m_LastPlayedMark, false);
    if (Live(m_Flash))
    {
        // The flash object stays active but fully transparent, so a flash only has to change its
        // colour.
        m_Flash->set_color(Color{kFlashColor.r, kFlashColor.g, kFlashColor.b, 0.0f});
        m_Flash->get_gameObject()->SetActive(true);
    }
    // The engine starts an entry its page already started and set up: the marks show the level again.
    if (Live(m_Level))
        Refresh();
}

void LevelEntryButton::Setup(LevelData* level)
{
    // Stored before the check, so a dead level also replaces the previous one and later refreshes
    // treat the entry as locked.
    m_Level = level;
    if (!Live(level))
        return;
    // Must run before the test below, which reads the m_Unlocked it sets.
    Refresh();
    // An entry that is already open gains nothing from the unlock-all event. The save-loaded event
    // below is followed either way, since another save can change the marks.
    if (!m_Unlocked)
        Subscriptions()->SubscribeMethod<&LevelEntryButton::OnProgressChanged>(AllLevelsUnlockedEvent(),
                                                                               this);
    Subscriptions()->SubscribeMethod<&LevelEntryButton::OnProgressChanged>(SaveLoadedEvent(), this);
}

bool LevelEntryButton::Refresh()
{
    if (!Live(m_Level))
    {
        // With no level the entry counts as locked, so a click takes the refusal path and raises
        // no pick.
        m_Unlocked = false;
        return false;
    }
    m_Unlocked = m_Level->IsUnlocked();
    if (Live(m_Preview))
    {
        m_Preview->set_texture(m_Level->m_Preview);
        m_Preview->set_color(m_Unlocked ? kUnlockedTint : kLockedTint);
    }
    if (Live(m_NameText))
        m_NameText->set_text(m_Level->GetDisplayName());
    // Without a palette the two frames keep their colours and the rest of the refresh goes on.
    if (WorldPalette* palette = m_Level->GetWorldPalette(); Live(palette))
    {
        TintGraphic(m_FrameA, ColorOf(palette, PaletteColor::kMain));
        TintGraphic(m_FrameB, ColorOf(palette, PaletteColor::kMain));
    }
    // Being unlocked is required too: a level completed in the save but now locked shows no mark.
    SetActive(m_CompletedMark, m_Unlocked && IsLevelCompletedInSave(m_Level));
    LevelList* world = m_Level->m_LevelList;
    // Tests the world and its list before searching it. Unlike the completed and last-played
    // marks, this one also shows on a locked entry.
    const bool extra =
        Live(world) && world->m_ExtraLevels != nullptr && world->m_ExtraLevels->Contains(m_Level);
    SetGraphicActive(m_ExtraMark, extra);
    if (!m_Unlocked)
        TintGraphic(m_ExtraMark, kLockedExtraTint);
    SetActive(m_LastPlayedMark, m_Unlocked && SameText(LastLevelPlayed(), m_Level->get_SaveId()));
    return m_Unlocked;
}

void LevelEntryButton::OnClickBody()
{
    // Uses the flag from the last Refresh; the level is not asked again at the click.
    if (m_Unlocked)
    {
        SoundButton::OnClickBody();
        if (m_LevelPicked == nullptr)
            m_LevelPicked = LevelEvent::New();
        m_LevelPicked->Raise(m_Level);
        return;
    }
    PlayBoardSound(2);
    // The base click body is skipped on this path, so Clicked is raised here. A listener of
    // Clicked therefore cannot assume the level is unlocked.
    if (m_Clicked != nullptr)
        m_Clicked->Raise();
    HapticFeedback::Impact(1);
    StartFlash();
}

void LevelEntryButton::StartFlash()
{
    if (m_FlashRoutine != nullptr)
    {
        // The field is cleared before the stop, so it no longer names a routine that is being
        // stopped.
        RazezAraruz::Coroutine* running = m_FlashRoutine;
        m_FlashRoutine = nullptr;
        StopCoroutine(running);
    }
    // The routine's first step runs inside StartCoroutine; a flash that ends there clears no newer one.
    RazezAraruz::Coroutine* routine = StartCoroutine(Flash());
    m_FlashRoutine = routine;
}

scripting::IEnumerator* LevelEntryButton::Flash()
{
    // PulseBody calls ApplyFlash with the strength for each step over kFlashDuration; the
    // enumerator wraps it for StartCoroutine.
    return scripting::CoroutineEnumerator::Start(
        PulseBody<LevelEntryButton>(this, kFlashDuration, &ApplyFlash));
}

void LevelEntryButton::OnDestroy()
{
    // The progress events can outlive this entry, so its listeners go before the base teardown;
    // otherwise a later save load would call into a destroyed entry.
    Subscriptions()->UnsubscribeAll();
    MenuButton::OnDestroy();
}

void SpecialLevelEntry::ApplyPalette(WorldPalette* palette)
{
    // The group is optional: an entry without one keeps its colours.
    if (Live(m_ColorGroup))
        m_ColorGroup->ApplyPalette(palette);
}
} // namespace Game

using Game::LevelEntryButton;
using Game::SpecialLevelEntry;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LevelEntryButton
#include "Game/Screens/LevelEntryButton.members.inc"
} // namespace Game

SCRIPTING_CLASS(LevelEntryButton, Game::kGameNamespace, "LevelEntryButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/LevelEntryButton.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SpecialLevelEntry
#include "Game/Screens/SpecialLevelEntry.members.inc"
} // namespace Game

SCRIPTING_CLASS(SpecialLevelEntry, Game::kGameNamespace, "SpecialLevelEntry", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/SpecialLevelEntry.members.inc"
}

GAME_TYPED_SUBSCRIPTIONS(Game::LevelEntryButton*);
