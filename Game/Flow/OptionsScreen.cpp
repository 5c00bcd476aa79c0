// The options screen and its rows (OptionsScreen.h).

#include "Game/Flow/OptionsScreen.h"

#include "Game/Flow/AchievementReporter.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Screens/WeakTarget.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Builds the options list by cloning templates under a container and turns clicks on its entries
// into changes of the game's settings. Awake hides the templates, Start calls Build, and showing
// the panel moves the focus to the first entry. Buttons and rows are wired through SubscribeRow,
// so focus and click sounds work alike for both. The volume and toggle handlers look the settings
// up anew at each click, write the new value and read it back for the row's label. A sign-in
// listener may outlast Build; OnSignedIn or OnDestroy removes it.
scripting::String* Text(const char* text)
{
    return scripting::StringNew(text);
}

GameSettings* Settings()
{
    GameRoot* root = GameRoot::FindInstance();
    return root != nullptr ? root->get_Settings() : nullptr;
}

// Null when there is no game root, or when its audio volumes are of another type or no longer
// live; the volume handlers then change the settings directly.
AudioVolumes* Volumes()
{
    GameRoot* root = GameRoot::FindInstance();
    auto* volumes = root != nullptr ? As<AudioVolumes>(root->get_AudioVolumes()) : nullptr;
    return Live(volumes) ? volumes : nullptr;
}

void Deactivate(RazezAraruz::Component* component)
{
    if (Live(component))
        component->get_gameObject()->SetActive(false);
}

// The languages the player can pick: those with a table, in menu order.
std::vector<std::string> PickableLanguages()
{
    std::vector<std::string> languages;
    // A null identifier is tested first, so it never reaches StringNew or the table lookup.
    for (std::int32_t i = 0; i < SupportedLanguages::kLanguageCount; ++i)
        if (const char* language = SupportedLanguages::IdentifierAt(i);
            language != nullptr && Localization::GetTable(scripting::StringNew(language)) != nullptr)
            languages.emplace_back(language);
    return languages;
}

// An identifier "fr", for instance, gives the key "language_fr".
scripting::String* LanguageNameKey(const std::string& language)
{
    return scripting::StringNew((std::string(OptionsScreen::kLanguageNamePrefix) + language).c_str());
}
} // namespace

std::string NextLanguageOf(const std::string& current, const std::vector<std::string>& languages)
{
    if (languages.empty())
        return current;
    // With the list {a, b, c} and c current, i is 2 and (2 + 1) % 3 is 0, so a follows. A list
    // holding just the current language returns it unchanged, which NextLanguage takes as nothing
    // to do.
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == current)
            return languages[(i + 1) % languages.size()];
    return languages.front();
}

// ---- OptionRow ----

void OptionRow::SetName(scripting::String* key)
{
    if (Live(m_Name))
        m_Name->SetKey(key);
}

// ---- OptionsScreen ----

void OptionsScreen::Construct()
{
    MenuScreen::Construct();
    // Made with the object, because RaiseBackPressed uses the event without a null check.
    m_BackPressed = GameEvent::New();
}

void OptionsScreen::AwakeBody()
{
    MenuPanel::AwakeBody();
    // The templates serve only as sources for clones and must not show as entries themselves;
    // AddHeading, AddRow and AddButton switch each clone on once it is filled in.
    Deactivate(m_HeadingTemplate);
    Deactivate(m_RowTemplate);
    Deactivate(m_ButtonTemplate);
}

void OptionsScreen::StartBody()
{
    MenuPanel::StartBody();
    Build();
}

void OptionsScreen::OnShowBody()
{
    MenuPanel::OnShowBody();
    FocusFirst();
}

// The listener goes before the weak handle is released, because its callback looks the screen up
// through that handle.
void OptionsScreen::OnDestroy()
{
    if (m_SignInHandle != 0)
        mobileservices::GetServices().RemoveSignedInListener(m_SignInHandle);
    m_SignInHandle = 0;
    ReleaseHandle(m_WeakSelf);
}

// Entries appear in the order of the calls below. The back button marks the list as built because
// it is added on all devices, whereas the achievements, haptics and unlock entries depend on
// conditions.
void OptionsScreen::Build()
{
    // Built once: a panel started again keeps the rows it has.
    if (Live(m_BackButton))
        return;
    // Missing settings do not stop the build: both volumes and the switches then show as off and
    // the swipe as natural.
    GameSettings* settings = Settings();
    if (!IsLandscapeDevice())
    {
        m_AchievementsButton =
            AddButton(Text(kAchievementsKey), &GameEvent::MakeListener<&OptionsScreen::ShowAchievements>);
        if (Live(m_AchievementsButton) && !mobileservices::GetServices().IsSignedIn())
        {
            m_AchievementsButton->SetInteractable(false);
            // The handle is weak so that the listener, which the services hold, does not keep the
            // screen alive.
            if (m_WeakSelf == scripting::kInvalidGCHandle)
                m_WeakSelf = scripting::GCHandleNewWeak(this, false);
            // A local copy lets the lambda capture the handle's value instead of the screen's
            // pointer; LiveTarget then decides at call time whether there is still a screen to
            // tell.
            const scripting::GCHandle self = m_WeakSelf;
            m_SignInHandle = mobileservices::GetServices().AddSignedInListener(
                [self]
                {
                    if (OptionsScreen* screen = LiveTarget<OptionsScreen>(self))
                        screen->OnSignedIn();
                });
        }
    }
    m_LanguageRow = AddRow(Text(kLanguageKey), LanguageNameKey(Localization::LanguageUtf8()),
                           &GameEvent::MakeListener<&OptionsScreen::NextLanguage>, true);
    m_AudioHeading = AddHeading(Text(kAudioKey));
    bool localise = false;
    // VolumeText sets localise, so it runs in a statement of its own before AddRow. Inside
    // AddRow's argument list the order of evaluation would not be fixed, and the flag could be
    // read too early.
    scripting::String* music = VolumeText(settings != nullptr ? settings->get_MusicVolume() : 0, localise);
    m_MusicRow =
        AddRow(Text(kMusicKey), music, &GameEvent::MakeListener<&OptionsScreen::NextMusicVolume>, localise);
    scripting::String* sound = VolumeText(settings != nullptr ? settings->get_SoundVolume() : 0, localise);
    m_SoundRow =
        AddRow(Text(kSoundKey), sound, &GameEvent::MakeListener<&OptionsScreen::NextSoundVolume>, localise);
    // Without haptics support there is no row and m_HapticsRow stays unset, which is why
    // ToggleHaptics tests it before relabelling.
    if (HapticFeedback::IsSupported())
        m_HapticsRow =
            AddRow(Text(kHapticsKey), OnOffText(settings != nullptr && settings->get_HapticsEnabled()),
                   &GameEvent::MakeListener<&OptionsScreen::ToggleHaptics>, true);
    m_FrameRateRow =
        AddRow(Text(kFrameRateKey), OnOffText(settings != nullptr && settings->get_LowFrameRate()),
               &GameEvent::MakeListener<&OptionsScreen::ToggleLowFrameRate>, true);
    m_InvertRow =
        AddRow(Text(kInvertKey),
               Text(settings != nullptr && settings->get_InvertDrag() ? kInvertOnKey : kInvertOffKey),
               &GameEvent::MakeListener<&OptionsScreen::ToggleInvertSwipe>, true);
    m_BackButton = AddButton(Text(kBackKey), &GameEvent::MakeListener<&OptionsScreen::RaiseBackPressed>);
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->get_DeveloperMode())
        m_UnlockButton = AddButton(Text(kUnlockKey), &GameEvent::MakeListener<&OptionsScreen::UnlockAll>);
}

// Clicked gets two subscriptions, one for the common click sound and one for the entry's own
// action. ButtonEventA and ButtonEventC share a handler, so either one plays the focus sound. The
// button must be live, which AddButton and AddRow check first.
void OptionsScreen::SubscribeRow(LabelledButton* button, RowHandler handler)
{
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&OptionsScreen::OnRowFocus>(button->get_ButtonEventA(), this);
    subscriptions->SubscribeMethod<&OptionsScreen::OnRowFocus>(button->get_ButtonEventC(), this);
    subscriptions->SubscribeMethod<&OptionsScreen::OnRowClick>(button->get_Clicked(), this);
    subscriptions->SubscribeMethod(button->get_Clicked(), this, handler);
}

// Returns null when the template, the container or the clone is missing, so users of the stored
// pointer test it with Live. The clone is activated last, after its label and subscriptions are in
// place.
LabelledButton* OptionsScreen::AddButton(scripting::String* label, RowHandler handler)
{
    if (!Live(m_ButtonTemplate) || !Live(m_Container))
        return nullptr;
    auto* button = RazezAraruz::Object::Instantiate<LabelledButton>(m_ButtonTemplate, m_Container);
    if (!Live(button))
        return nullptr;
    button->SetLabel(label, true);
    SubscribeRow(button, handler);
    button->get_gameObject()->SetActive(true);
    return button;
}

// The name is a localisation key in any case, but the value may be finished text such as "70%",
// for which localiseValue must be false.
OptionRow* OptionsScreen::AddRow(scripting::String* name, scripting::String* value, RowHandler handler,
                                 bool localiseValue)
{
    if (!Live(m_RowTemplate) || !Live(m_Container))
        return nullptr;
    auto* row = RazezAraruz::Object::Instantiate<OptionRow>(m_RowTemplate, m_Container);
    if (!Live(row))
        return nullptr;
    row->SetName(name);
    row->SetLabel(value, localiseValue);
    SubscribeRow(row, handler);
    row->get_gameObject()->SetActive(true);
    return row;
}

// A heading has no subscriptions, since it reacts to neither focus nor clicks.
LocalizedTMPText* OptionsScreen::AddHeading(scripting::String* key)
{
    if (!Live(m_HeadingTemplate) || !Live(m_Container))
        return nullptr;
    auto* heading = RazezAraruz::Object::Instantiate<LocalizedTMPText>(m_HeadingTemplate, m_Container);
    if (!Live(heading))
        return nullptr;
    heading->SetKey(key);
    heading->get_gameObject()->SetActive(true);
    return heading;
}

// Volume 0 gives the key for off with localise true; volume 70 gives the text "70%" with localise
// false. The caller must pass the flag on together with the text.
scripting::String* OptionsScreen::VolumeText(std::int32_t volume, bool& localise)
{
    localise = volume == 0;
    if (localise)
        return Text(kOffKey);
    return scripting::StringNew((std::to_string(volume) + kVolumeSuffix).c_str());
}

// Both results are localisation keys, so callers set the label with localisation on.
scripting::String* OptionsScreen::OnOffText(bool on)
{
    return Text(on ? kOnKey : kOffKey);
}

// Does nothing without a live event system or button, so callers may pass an entry that was not
// built.
void OptionsScreen::Select(MenuButton* button)
{
    auto* system = RazezAraruz::EventSystems::EventSystem::get_current();
    if (Live(system) && Live(button))
        system->SetSelectedGameObject(button->get_gameObject());
}

// The language row comes first where there is no achievements button, as on landscape devices.
void OptionsScreen::FocusFirst()
{
    Select(Live(m_AchievementsButton) ? static_cast<MenuButton*>(m_AchievementsButton) : m_LanguageRow);
}

void OptionsScreen::FocusBack()
{
    if (Live(m_BackButton))
        Select(m_BackButton);
    else
        FocusFirst();
}

void OptionsScreen::OnRowFocus(MenuButton*)
{
    PlayFocusSound();
}

void OptionsScreen::OnRowClick()
{
    GameRoot::PlaySoundIndex(1);
}

// Serves one sign-in only: the listener removes itself, and the zeroed handle keeps OnDestroy from
// removing it a second time.
void OptionsScreen::OnSignedIn()
{
    if (m_SignInHandle != 0)
        mobileservices::GetServices().RemoveSignedInListener(m_SignInHandle);
    m_SignInHandle = 0;
    if (Live(m_AchievementsButton))
        m_AchievementsButton->SetInteractable(true);
}

void OptionsScreen::NextLanguage()
{
    GameSettings* settings = Settings();
    const std::string current = Localization::LanguageUtf8();
    const std::string next = NextLanguageOf(current, PickableLanguages());
    if (next == current)
        return;
    // The settings take the new language when they exist; otherwise Localization is switched
    // directly.
    if (settings != nullptr)
        settings->set_Language(scripting::StringNew(next.c_str()));
    else
        Localization::SetLanguageUtf8(next.c_str());
}

// The localise flag is worked out again at each change, because reaching or leaving 0 switches the
// label between a key and plain text.
void OptionsScreen::SetVolumeRow(OptionRow* row, std::int32_t volume)
{
    bool localise = false;
    scripting::String* text = VolumeText(volume, localise);
    if (Live(row))
        row->SetLabel(text, localise);
}

// Steps through AudioVolumes when it is live, else applies its StepDown rule to the stored value.
// On both paths the label shows what the settings hold afterwards.
void OptionsScreen::NextMusicVolume()
{
    GameSettings* settings = Settings();
    if (settings == nullptr)
        return;
    if (AudioVolumes* volumes = Volumes())
        volumes->StepMusicVolume();
    else
        settings->set_MusicVolume(AudioVolumes::StepDown(settings->get_MusicVolume()));
    SetVolumeRow(m_MusicRow, settings->get_MusicVolume());
}

void OptionsScreen::NextSoundVolume()
{
    GameSettings* settings = Settings();
    if (settings == nullptr)
        return;
    if (AudioVolumes* volumes = Volumes())
        volumes->StepSoundVolume();
    else
        settings->set_SoundVolume(AudioVolumes::StepDown(settings->get_SoundVolume()));
    SetVolumeRow(m_SoundRow, settings->get_SoundVolume());
}

void OptionsScreen::ToggleHaptics()
{
    if (GameSettings* settings = Settings())
    {
        settings->set_HapticsEnabled(!settings->get_HapticsEnabled());
        // The setting changes even if the row is gone; only the label depends on it.
        if (Live(m_HapticsRow))
            m_HapticsRow->SetLabel(OnOffText(settings->get_HapticsEnabled()), true);
    }
}

void OptionsScreen::ToggleLowFrameRate()
{
    if (GameSettings* settings = Settings())
    {
        settings->set_LowFrameRate(!settings->get_LowFrameRate());
        if (Live(m_FrameRateRow))
            m_FrameRateRow->SetLabel(OnOffText(settings->get_LowFrameRate()), true);
    }
}

// The labels name the swipe's direction, inverted or natural, instead of on and off.
void OptionsScreen::ToggleInvertSwipe()
{
    if (GameSettings* settings = Settings())
    {
        settings->set_InvertDrag(!settings->get_InvertDrag());
        if (Live(m_InvertRow))
            m_InvertRow->SetLabel(Text(settings->get_InvertDrag() ? kInvertOnKey : kInvertOffKey), true);
    }
}

void OptionsScreen::ShowAchievements()
{
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->get_Achievements() != nullptr)
        root->get_Achievements()->ShowAchievements();
}

// Reached from the button that Build adds in developer mode; without a game root a press does
// nothing.
void OptionsScreen::UnlockAll()
{
    if (GameRoot* root = GameRoot::FindInstance())
        root->UnlockAllLevels();
}
} // namespace Game

using Game::OptionRow;
using Game::OptionsScreen;

namespace Game
{
// The member list is expanded here for definitions, below for registration and in the header for
// declarations, so a change to the .inc file reaches all three.
#define SCRIPTING_MEMBERS_DEFINE OptionRow
#include "Game/Flow/OptionRow.members.inc"
} // namespace Game

SCRIPTING_CLASS(OptionRow, Game::kGameNamespace, "OptionRow", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/OptionRow.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE OptionsScreen
#include "Game/Flow/OptionsScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(OptionsScreen, Game::kGameNamespace, "OptionsScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/OptionsScreen.members.inc"
}
