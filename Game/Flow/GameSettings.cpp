/*
 * Maps each setting to a keyed entry of the save system and pushes language, haptics and frame
 * rate on to the services that use them. Nothing is cached: every getter reads the save system
 * again, and a setter with a live effect stores first and then lets its Apply method read the
 * value back through the getter. Without a save system the getters give defaults and the setters
 * store nothing. Volumes, drag inversion and the option level are only stored here, for others to
 * read.
 */
#include "Game/Flow/GameSettings.h"
#include "Game/Core/GameAssembly.h"

#include <algorithm>
#include <string>

#include "Game/Flow/SaveSystem.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Localization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Applied on both write and read, so an out-of-range number already in a save is corrected too: -5
// reads as 0.
std::int32_t ClampVolume(std::int32_t volume)
{
    return std::clamp(volume, 0, GameSettings::kMaxVolume);
}

std::string DeviceLanguage()
{
    return SupportedLanguages::IdentifierFor(RazezAraruz::Application::get_systemLanguage());
}
} // namespace

GameSettings* GameSettings::New(SaveSystem* saveSystem)
{
    GameSettings* settings = NewObject<GameSettings>();
    settings->Construct(saveSystem);
    return settings;
}

void GameSettings::Construct(SaveSystem* saveSystem)
{
    // Must come first, since the three Apply calls read their values through it. They bring the
    // services in line with the save before anyone changes a setting.
    m_SaveSystem = saveSystem;
    ApplyLanguage();
    ApplyHaptics();
    ApplyFrameRate();
}

bool GameSettings::get_HapticsEnabled()
{
    // Haptics default to on, so a missing save system answers true, unlike the other switches,
    // which answer false.
    return m_SaveSystem == nullptr || m_SaveSystem->GetBool(kHapticsKey, true);
}

void GameSettings::set_HapticsEnabled(bool enabled)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetBool(kHapticsKey, enabled);
    ApplyHaptics();
}

bool GameSettings::get_InvertDrag()
{
    return m_SaveSystem != nullptr && m_SaveSystem->GetBool(kInvertDragKey, false);
}

void GameSettings::set_InvertDrag(bool inverted)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetBool(kInvertDragKey, inverted);
}

scripting::String* GameSettings::get_Language()
{
    // A stored identifier the game does not offer (a damaged or foreign save) reads as the device's
    // language, so a bad value cannot leave every text a placeholder.
    const std::string fallback = DeviceLanguage();
    const std::string code =
        m_SaveSystem != nullptr ? m_SaveSystem->GetText(kLanguageKey, fallback) : fallback;
    return scripting::StringNew(SupportedLanguages::IsSupported(code) ? code.c_str() : fallback.c_str());
}

void GameSettings::set_Language(scripting::String* code)
{
    std::string text;
    if (code != nullptr)
        scripting::StringToUtf8(code, text);
    // The text is stored unchecked, with null stored as an empty text; get_Language does the
    // checking when ApplyLanguage reads it back.
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetText(kLanguageKey, text);
    ApplyLanguage();
}

bool GameSettings::get_LowFrameRate()
{
    return m_SaveSystem != nullptr && m_SaveSystem->GetBool(kLowFrameRateKey, false);
}

void GameSettings::set_LowFrameRate(bool low)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetBool(kLowFrameRateKey, low);
    ApplyFrameRate();
}

std::int32_t GameSettings::get_MusicVolume()
{
    return ClampVolume(m_SaveSystem != nullptr ? m_SaveSystem->GetInt(kMusicVolumeKey, kDefaultVolume)
                                               : kDefaultVolume);
}

void GameSettings::set_MusicVolume(std::int32_t volume)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetInt(kMusicVolumeKey, ClampVolume(volume));
}

std::int32_t GameSettings::get_SoundVolume()
{
    return ClampVolume(m_SaveSystem != nullptr ? m_SaveSystem->GetInt(kSoundVolumeKey, kDefaultVolume)
                                               : kDefaultVolume);
}

void GameSettings::set_SoundVolume(std::int32_t volume)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetInt(kSoundVolumeKey, ClampVolume(volume));
}

std::int32_t GameSettings::get_OptionLevel()
{
    const std::int32_t level = m_SaveSystem != nullptr
                                   ? m_SaveSystem->GetInt(kOptionLevelKey, kDefaultOptionLevel)
                                   : kDefaultOptionLevel;
    // An invalid level becomes the default rather than the nearest end, because levels are choices
    // and not amounts. A stored -1 thus reads as kDefaultOptionLevel, not 0.
    return level >= 0 && level < kOptionLevels ? level : kDefaultOptionLevel;
}

void GameSettings::set_OptionLevel(std::int32_t level)
{
    if (m_SaveSystem != nullptr)
        m_SaveSystem->SetInt(kOptionLevelKey,
                             level >= 0 && level < kOptionLevels ? level : kDefaultOptionLevel);
}

void GameSettings::CycleOptionLevel()
{
    // The getter stays within range, so adding one cannot overflow, and the last level,
    // kOptionLevels - 1, wraps round to 0.
    set_OptionLevel((get_OptionLevel() + 1) % kOptionLevels);
}

void GameSettings::ApplyHaptics()
{
    // On a device without haptics the service is left untouched, though the choice is still
    // stored.
    if (HapticFeedback::IsSupported())
        HapticFeedback::set_Enabled(get_HapticsEnabled());
}

void GameSettings::ApplyLanguage()
{
    Localization::set_Language(get_Language());
}

void GameSettings::ApplyFrameRate()
{
    RazezAraruz::Application::set_targetFrameRate(get_LowFrameRate() ? kLowFrameRate : kFullFrameRate);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameSettings
#include "Game/Flow/GameSettings.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameSettings, Game::kGameNamespace, "GameSettings", Game::kGameImageName)
{
    using Game::GameSettings;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameSettings.members.inc"
}
