// World pages (WorldPage.h).

#include "Game/Screens/WorldPage.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// Keeps a grid of level buttons in step with one world's level list and passes their events on.
// Construct creates the events, the entry table and the subscription set, which Build relies on.
// Build clears the old entries, then clones, sets up, subscribes and shows a new one per level.
// Handlers receive the entries' events, play a sound and raise the page's own event.
void WorldPage::Construct()
{
    MenuPanel::Construct();
    m_EntrySelected = EntryEvent::New();
    m_EntryHovered = EntryEvent::New();
    m_LevelPicked = LevelEvent::New();
    m_Entries = scripting::Dictionary<LevelData*, LevelEntryButton*>::New();
    m_PageSubscriptions = SubscriptionSet::New();
}

void WorldPage::StartBody()
{
    MenuPanel::StartBody();
    // The template is a live object in the scene, so it is hidden to leave just its clones on
    // show.
    if (Live(m_EntryTemplate))
        m_EntryTemplate->get_gameObject()->SetActive(false);
}

void WorldPage::Build(LevelList* world)
{
    Clear();
    if (!Live(world))
        return;
    // Clear has already run, so a page that lacks either reference ends up empty. With both
    // missing, the log names the entry template.
    if (!Live(m_EntryTemplate) || !Live(m_Grid))
    {
        LogMissingOnce(this, Live(m_EntryTemplate) ? "grid" : "entry template", m_MissingTemplateLogged);
        return;
    }
    scripting::List<LevelData*>* levels = world->GetAllLevels();
    for (std::int32_t i = 0; levels != nullptr && i < levels->GetCount(); ++i)
    {
        LevelData* level = levels->GetItem(i);
        // A level listed twice gets one entry, and dead list items are skipped.
        if (!Live(level) || m_Entries->ContainsKey(level))
            continue;
        auto* entry = RazezAraruz::Object::Instantiate<LevelEntryButton>(m_EntryTemplate, m_Grid);
        if (!Live(entry))
            continue;
        // Named after its level, so a path through the page names one entry.
        entry->get_gameObject()->set_name(level->get_name());
        // A clone of the hidden template is inactive, so the engine has not started it. Start is
        // called by hand to have the entry initialised before Setup, and the entry is shown once
        // its handlers are in place.
        entry->Start();
        entry->Setup(level);
        m_PageSubscriptions->SubscribeMethod<&WorldPage::OnEntryFocusA>(entry->get_ButtonEventA(), this);
        m_PageSubscriptions->SubscribeMethod<&WorldPage::OnEntryFocusB>(entry->get_ButtonEventC(), this);
        m_PageSubscriptions->SubscribeMethod<&WorldPage::OnLevelPicked>(entry->get_LevelPicked(), this);
        entry->get_gameObject()->SetActive(true);
        m_Entries->Set(level, entry);
    }
}

void WorldPage::Clear()
{
    if (m_Entries == nullptr)
        return;
    for (auto it = m_Entries->GetEnumerator(); it.MoveNext();)
        if (LevelEntryButton* entry = it.Value(); Live(entry))
            RazezAraruz::Object::Destroy(entry->get_gameObject());
    // Emptied along with the objects, so GetEntry stops finding them and Build's duplicate check
    // does not skip the same levels next time.
    m_Entries->Clear();
}

LevelEntryButton* WorldPage::GetEntry(LevelData* level)
{
    LevelEntryButton* entry = nullptr;
    if (level == nullptr || m_Entries == nullptr || !m_Entries->TryGetValue(level, entry))
        return nullptr;
    return entry;
}

void WorldPage::OnEntryFocusA(MenuButton* button)
{
    // The event carries a plain MenuButton, so it is cast back; a button of another type is
    // dropped without sound or event.
    auto* entry = As<LevelEntryButton>(button);
    if (!Live(entry))
        return;
    if (!ClickSoundSuppressed())
        PlayBoardSound(0);
    m_EntrySelected->Raise(entry);
}

void WorldPage::OnEntryFocusB(MenuButton* button)
{
    auto* entry = As<LevelEntryButton>(button);
    if (!Live(entry))
        return;
    if (!ClickSoundSuppressed())
        PlayBoardSound(0);
    m_EntryHovered->Raise(entry);
}

void WorldPage::OnLevelPicked(LevelData* level)
{
    // Unlike the focus sounds, the pick sound does not depend on ClickSoundSuppressed.
    PlayBoardSound(4);
    m_LevelPicked->Raise(level);
}

void WorldPage::OnDestroy()
{
    if (m_PageSubscriptions != nullptr)
        m_PageSubscriptions->UnsubscribeAll();
}
} // namespace Game

using Game::WorldPage;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WorldPage
#include "Game/Screens/WorldPage.members.inc"
} // namespace Game

SCRIPTING_CLASS(WorldPage, Game::kGameNamespace, "WorldPage", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/WorldPage.members.inc"
}
