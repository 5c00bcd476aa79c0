// The credits data and screen (CreditsScreen.h).

#include "Game/Screens/CreditsScreen.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelEntryButton.h"
#include "Game/Screens/SmallScreens.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// A missing asset gives null, which AddText treats like an empty text, so a section without a body
// simply adds no line.
scripting::String* TextOf(RazezAraruz::TextAsset* asset)
{
    return Live(asset) ? asset->get_text() : nullptr;
}
} // namespace

void CreditsData::Construct()
{
    RazezAraruz::ScriptableObject::Construct();
    // The list starts out present but empty, so an asset with no sections yet builds a screen with
    // just the title and the closing part.
    m_Sections = scripting::List<CreditsSection*>::New();
    m_FinalHeadingKey = scripting::StringNew("");
}

// Clear, AddText and the pick handler use the list and the event without a null test, so both have
// to exist from construction on.
void CreditsScreen::Construct()
{
    MenuScreen::Construct();
    m_LevelPicked = GameEventOf<LevelData*>::New();
    m_Created = scripting::List<RazezAraruz::GameObject*>::New();
    m_BuiltLanguage = scripting::StringNew("");
}

// Hides the templates so that only their copies are seen. A copy of an inactive object starts
// inactive too, which is why each Add method switches its copy on after filling it.
void CreditsScreen::StartBody()
{
    MenuPanel::StartBody();
    if (Live(m_HeadingTemplate))
        m_HeadingTemplate->get_gameObject()->SetActive(false);
    if (Live(m_TextTemplate))
        m_TextTemplate->get_gameObject()->SetActive(false);
    if (Live(m_EntryRowTemplate))
        m_EntryRowTemplate->SetActive(false);
    if (Live(m_EntryTemplate))
        m_EntryTemplate->get_gameObject()->SetActive(false);
}

void CreditsScreen::UpdateBody()
{
    MenuPanel::UpdateBody();
    if (!m_AutoScroll || !Live(m_List))
        return;
    RazezAraruz::Vector3 position = m_List->get_localPosition();
    // Scaling by the frame time keeps the speed independent of the frame rate: a frame of 0.02 s
    // moves the list up by 50 * 0.02 = 1 unit.
    position.y += kScrollSpeed * RazezAraruz::Time::get_deltaTime();
    m_List->set_localPosition(position);
}

void CreditsScreen::OnShowBody()
{
    MenuPanel::OnShowBody();
    RebuildIfNeeded();
}

// Builds the whole list again from the data asset, or returns early when the list on screen
// already matches the current language. Without a data asset nothing is touched, so an earlier
// list stays as it is.
void CreditsScreen::RebuildIfNeeded()
{
    if (!Live(m_Data))
        return;
    const std::string language = Localization::LanguageUtf8();
    const std::string built = Utf8Of(m_BuiltLanguage);
    // An empty built language counts as never built, so the first show cannot be mistaken for an
    // up-to-date one.
    if (!built.empty() && built == language)
        return;
    // The old objects have to go first, because the Add methods only append to the list and would
    // otherwise leave the old language above the new one.
    Clear();
    AddText(TextOf(m_Data->m_Title));
    // Three limits apply: a null list, the real count and kSectionCount. With 3 sections the loop
    // ends after 3, with 10 it stops after 8, and a null entry is passed over without ending it.
    for (std::int32_t i = 0; m_Data->m_Sections != nullptr && i < m_Data->m_Sections->GetCount() &&
                             i < CreditsData::kSectionCount;
         ++i)
        if (CreditsSection* section = m_Data->m_Sections->GetItem(i))
        {
            AddHeading(section->m_HeadingKey);
            AddText(TextOf(section->m_Body));
        }
    // Spacers are ordinary text objects holding only line breaks. They are not empty strings, so
    // they pass the length test in AddText.
    AddText(scripting::StringNew(kFirstSpacer));
    AddHeading(m_Data->m_FinalHeadingKey);
    AddText(scripting::StringNew(kSecondSpacer));
    AddLevelEntry();
    AddText(scripting::StringNew(kSecondSpacer));
    // Recorded last, once the list is complete, so that the next show in the same language returns
    // early.
    m_BuiltLanguage = scripting::StringNew(language.c_str());
}

// Undoes a build: destroys the recorded objects, drops the subscriptions and empties the record.
// Entries that are already dead are skipped.
void CreditsScreen::Clear()
{
    for (std::int32_t i = 0; i < m_Created->GetCount(); ++i)
        if (RazezAraruz::GameObject* made = m_Created->GetItem(i); Live(made))
            RazezAraruz::Object::Destroy(made);
    // Empties the screen's whole subscription set, including the three made by AddLevelEntry, so
    // that no handler stays tied to an entry being destroyed.
    get_Subscriptions()->UnsubscribeAll();
    m_Created->Clear();
}

// Appends a copy of the text template to the list. Null or empty text adds nothing, so no blank
// object takes up room in the column.
void CreditsScreen::AddText(scripting::String* text)
{
    if (!Live(m_TextTemplate) || scripting::StringLength(text) == 0)
        return;
    auto* made = RazezAraruz::Object::Instantiate<TextMesh::TMP_TextBase>(m_TextTemplate, m_List);
    if (!Live(made))
        return;
    made->set_text(text);
    made->get_gameObject()->SetActive(true);
    // Every object placed directly under m_List must be recorded here, since Clear finds what to
    // destroy only through m_Created.
    m_Created->Add(made->get_gameObject());
}

// Works like AddText but hands over a localisation key instead of finished text, leaving the
// lookup to the copied component.
void CreditsScreen::AddHeading(scripting::String* key)
{
    if (!Live(m_HeadingTemplate) || scripting::StringLength(key) == 0)
        return;
    auto* made = RazezAraruz::Object::Instantiate<LocalizedTMPText>(m_HeadingTemplate, m_List);
    if (!Live(made))
        return;
    made->SetKey(key);
    made->get_gameObject()->SetActive(true);
    m_Created->Add(made->get_gameObject());
}

// Builds the closing entry in two levels, a row under the list and the level button inside that
// row. All three parts are checked first, so a missing level leaves no empty row behind.
void CreditsScreen::AddLevelEntry()
{
    if (!Live(m_EntryRowTemplate) || !Live(m_EntryTemplate) || !Live(m_Level))
        return;
    auto* row = RazezAraruz::Object::Instantiate<RazezAraruz::GameObject>(m_EntryRowTemplate, m_List);
    if (!Live(row))
        return;
    row->SetActive(true);
    // Only the row is recorded. The button is its child and goes with it when Clear destroys the
    // row, and a row whose button could not be made is still cleaned up.
    m_Created->Add(row);
    auto* entry = RazezAraruz::Object::Instantiate<LevelEntryButton>(m_EntryTemplate, row->get_transform());
    if (!Live(entry))
        return;
    // The entry is started, given its level and subscribed to while still inactive, so it is fully
    // wired by the time it is shown.
    entry->Start();
    entry->Setup(m_Level);
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&CreditsScreen::OnEntryFocus>(entry->get_ButtonEventA(), this);
    subscriptions->SubscribeMethod<&CreditsScreen::OnEntryFocus>(entry->get_ButtonEventC(), this);
    subscriptions->SubscribeMethod<&CreditsScreen::OnLevelPicked>(entry->get_LevelPicked(), this);
    entry->get_gameObject()->SetActive(true);
    // Only the width is forced. A template of 200 by 80 becomes 300 by 80.
    if (RazezAraruz::RectTransform* rect = entry->get_RectTransform(); Live(rect))
        rect->set_sizeDelta(RazezAraruz::Vector2{kEntryWidth, rect->get_sizeDelta().y});
}

void CreditsScreen::OnEntryFocus(MenuButton*)
{
    PlayFocusSound();
}

// Plays the pick sound and passes the level on to the listeners of LevelPicked; the screen itself
// does not load anything.
void CreditsScreen::OnLevelPicked(LevelData* level)
{
    PlayBoardSound(kPickSound);
    m_LevelPicked->Raise(level);
}

// Adds a scale of 1 to the position reset of PlainScreen. A dead panel or one without a rect skips
// the scale step.
void CreditsScreen::ResetRect(MenuPanel* panel)
{
    PlainScreen::ResetRectPosition(panel);
    if (RazezAraruz::RectTransform* rect = Live(panel) ? panel->get_RectTransform() : nullptr; Live(rect))
        rect->set_localScale(RazezAraruz::Vector3{1.0f, 1.0f, 1.0f});
}
} // namespace Game

using Game::CreditsData;
using Game::CreditsScreen;
using Game::CreditsSection;

namespace Game
{
// The same member list is included under different macros: declared in the header, defined here
// and registered below. A member is therefore added in the .inc file, not in three places.
#define SCRIPTING_MEMBERS_DEFINE CreditsSection
#include "Game/Screens/CreditsSection.members.inc"
} // namespace Game

SCRIPTING_CLASS(CreditsSection, Game::kGameNamespace, "CreditsSection", Game::kGameImageName)
{
    // The serializable flag lets the engine store sections inside the credits asset, as this is a
    // plain object and not an asset of its own.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CreditsSection.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CreditsData
#include "Game/Screens/CreditsData.members.inc"
} // namespace Game

SCRIPTING_CLASS(CreditsData, Game::kGameNamespace, "CreditsData", Game::kGameImageName)
{
    // Puts an entry in the editor's asset creation menu, with the default file name as second
    // argument.
    builder.Attribute<RazezAraruz::CreateAssetMenuAttribute>(Game::kCreditsMenu, Game::kCreditsFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CreditsData.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CreditsScreen
#include "Game/Screens/CreditsScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(CreditsScreen, Game::kGameNamespace, "CreditsScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CreditsScreen.members.inc"
}
