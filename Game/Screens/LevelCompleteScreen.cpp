// The level complete screen (LevelCompleteScreen.h).

#include "Game/Screens/LevelCompleteScreen.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Runs the end-of-level screen through showing, listing levels and resetting. StartBody subscribes
// the three palette buttons in the screen's own set, while BuildEntries records its entries in
// m_Entries and their listeners in m_EntrySubscriptions, which ClearEntries empties together.
// Showing raises the group alphas, tints from the running board's palette and plays the fanfare;
// hiding passes through Reset first. The small helpers skip dead components, so their callers need
// no checks.
void SetGroupAlpha(RazezAraruz::CanvasGroup* group, float alpha)
{
    if (Live(group))
        group->set_alpha(alpha);
}

void SetActive(RazezAraruz::Component* component, bool active)
{
    // Switches the component's whole game object, so its children go with it.
    if (Live(component))
        component->get_gameObject()->SetActive(active);
}

void MoveToEnd(RazezAraruz::Component* component)
{
    if (Live(component))
        component->get_transform()->SetAsLastSibling();
}
} // namespace

void LevelCompleteScreen::Construct()
{
    MenuScreen::Construct();
    m_LevelPicked = LevelEvent::New();
    m_ActionAPressed = GameEvent::New();
    m_ActionBPressed = GameEvent::New();
    m_ActionCPressed = GameEvent::New();
    // Keyed by level, which lets BuildEntries detect a level listed twice.
    m_Entries = scripting::Dictionary<LevelData*, LevelEntryButton*>::New();
    // Kept apart from the screen's own set so that entries can be dropped and rebuilt while the
    // three buttons stay subscribed.
    m_EntrySubscriptions = SubscriptionSet::New();
}

void LevelCompleteScreen::SubscribeButton(MenuButton* button, ListenerMaker<LevelCompleteScreen> onClick)
{
    SubscribeButtonEvents<&LevelCompleteScreen::OnButtonFocus>(get_Subscriptions(), this, button, onClick);
}

void LevelCompleteScreen::StartBody()
{
    MenuPanel::StartBody();
    SubscribeButton(m_FixedButton, &GameEvent::MakeListener<&LevelCompleteScreen::OnFixedClicked>);
    SubscribeButton(m_PrimaryButton, &GameEvent::MakeListener<&LevelCompleteScreen::OnPrimaryClicked>);
    SubscribeButton(m_AlternativeButton,
                    &GameEvent::MakeListener<&LevelCompleteScreen::OnAlternativeClicked>);
    // Only copies of the template should be seen; BuildEntries activates each copy itself.
    SetActive(m_EntryTemplate, false);
}

void LevelCompleteScreen::OnShowBody()
{
    SetGroupAlpha(m_HeaderGroup, 1.0f);
    SetGroupAlpha(m_WideGroup, 1.0f);
    // On a landscape device the narrow group keeps the alpha 0 that Reset gave it, and the entries
    // go to the wide group instead.
    if (!IsLandscapeDevice())
        SetGroupAlpha(m_NarrowGroup, 1.0f);
    ApplyColours();
    PlayBoardSound(kFanfareSound);
}

void LevelCompleteScreen::HideBody()
{
    Reset();
    MenuScreen::HideBody();
}

void LevelCompleteScreen::Reset()
{
    SetGroupAlpha(m_HeaderGroup, 0.0f);
    SetGroupAlpha(m_WideGroup, 0.0f);
    SetGroupAlpha(m_NarrowGroup, 0.0f);
    // This also moves the event system's selection, so a reset leaves the alternative button
    // selected if there is one.
    SetPrimary(false);
    ClearEntries();
}

void LevelCompleteScreen::SetPrimary(bool primary)
{
    // The two calls take opposite values, so one button replaces the other and both are never left
    // active together.
    SetActive(m_PrimaryButton, primary);
    SetActive(m_AlternativeButton, !primary);
    auto* system = RazezAraruz::EventSystems::EventSystem::get_current();
    if (!Live(system))
        return;
    PaletteButton* chosen = primary ? m_PrimaryButton : m_AlternativeButton;
    // Comes after the activation above, so the object selected is already switched on. A missing
    // button clears the selection instead of leaving it on the button just hidden.
    system->SetSelectedGameObject(Live(chosen) ? chosen->get_gameObject() : nullptr);
}

void LevelCompleteScreen::ShowLevels(scripting::List<LevelData*>* levels)
{
    SetActive(m_NarrowGroup, true);
    BuildEntries(levels);
}

void LevelCompleteScreen::HideLevels()
{
    // The entries are not destroyed here; they stay in m_Entries until the next ClearEntries.
    SetActive(m_NarrowGroup, false);
}

void LevelCompleteScreen::BuildEntries(scripting::List<LevelData*>* levels)
{
    // A call replaces the earlier list rather than adding to it, so a null or empty list leaves no
    // entries.
    ClearEntries();
    RazezAraruz::CanvasGroup* group = IsLandscapeDevice() ? m_WideGroup : m_NarrowGroup;
    for (std::int32_t i = 0; levels != nullptr && i < levels->GetCount(); ++i)
    {
        LevelData* level = levels->GetItem(i);
        // Skips the item, not the rest of the list. For levels A, B, A the second A is already a
        // key, so two entries are made.
        if (!Live(level) || !Live(m_EntryTemplate) || !Live(group) || m_Entries->ContainsKey(level))
            continue;
        auto* entry =
            RazezAraruz::Object::Instantiate<LevelEntryButton>(m_EntryTemplate, group->get_transform());
        if (!Live(entry))
            continue;
        // Start clears the entry's marks and Setup then sets them for the level, so this order
        // fills the entry in one pass.
        entry->Start();
        entry->Setup(level);
        // The null click handler leaves only the focus sound here. Picks come through LevelPicked
        // below, which a locked entry does not raise.
        SubscribeButtonEvents<&LevelCompleteScreen::OnButtonFocus, LevelCompleteScreen>(m_EntrySubscriptions,
                                                                                        this, entry, nullptr);
        m_EntrySubscriptions->SubscribeMethod<&LevelCompleteScreen::OnLevelPicked>(entry->get_LevelPicked(),
                                                                                   this);
        entry->get_gameObject()->SetActive(true);
        m_Entries->Set(level, entry);
    }
    // New entries are added behind existing siblings, so the buttons are moved back to the end,
    // the alternative one last.
    MoveToEnd(m_PrimaryButton);
    MoveToEnd(m_AlternativeButton);
}

void LevelCompleteScreen::ClearEntries()
{
    // The game objects are reached through the map, so they must be destroyed before it is
    // cleared.
    for (auto it = m_Entries->GetEnumerator(); it.MoveNext();)
        if (LevelEntryButton* entry = it.Value(); Live(entry))
            RazezAraruz::Object::Destroy(entry->get_gameObject());
    m_EntrySubscriptions->UnsubscribeAll();
    m_Entries->Clear();
}

void LevelCompleteScreen::ApplyColours()
{
    Board* board = RunningBoard();
    LevelData* level = board != nullptr ? board->get_Level() : nullptr;
    WorldPalette* palette = Live(level) ? level->GetWorldPalette() : nullptr;
    if (!Live(palette))
        return;
    TintGraphic(m_Accent, ColorOf(palette, PaletteColor::kText));
    if (Live(m_FixedButton))
        m_FixedButton->ApplyPalette(palette);
    if (Live(m_AlternativeButton))
        m_AlternativeButton->ApplyPalette(palette);
    // The next world's palette previews where this button leads; without a next world the button
    // is not touched.
    if (Live(m_PrimaryButton))
        if (LevelList* next = NextWorldOf(level->m_LevelList); Live(next))
            m_PrimaryButton->ApplyPalette(next->m_WorldPalette);
    // Plain entries fail the cast and are skipped. BuildEntries does not tint, so special entries
    // must be built before this runs to take the palette.
    for (auto it = m_Entries->GetEnumerator(); it.MoveNext();)
        if (auto* special = As<SpecialLevelEntry>(it.Value()); Live(special))
            special->ApplyPalette(palette);
}
} // namespace Game

using Game::LevelCompleteScreen;

namespace Game
{
// Expands the member table as definitions; the registration block below expands the same table
// again.
#define SCRIPTING_MEMBERS_DEFINE LevelCompleteScreen
#include "Game/Screens/LevelCompleteScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(LevelCompleteScreen, Game::kGameNamespace, "LevelCompleteScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/LevelCompleteScreen.members.inc"
}
