#pragma once
// The credits: a data asset (a title text, eight sections of a heading key and a body text, a final
// heading key) and the screen that builds a vertical list of headings and texts from it, ends it with
// one level entry and can scroll the list upwards by itself (50 units a second while visible). The
// list is built when the screen is shown and rebuilt only when the interface language changed since
// the last build. Picking the level entry raises LevelPicked (the transition layout of the end scene
// plays that level).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct RectTransform;
struct ScriptableObject;
struct TextAsset;
} // namespace RazezAraruz

namespace TextMesh
{
struct TMP_TextBase;
}

namespace Game
{
struct LevelData;
struct LevelEntryButton;
struct LocalizedTMPText;

inline constexpr const char* kCreditsMenu = "Vantorel/New Credits Data";
inline constexpr const char* kCreditsFileName = "NewCredits";

// One section of the credits: a heading's localisation key and the body's text.
struct CreditsSection : scripting::Object
{
    SCRIPTING_OBJECT(CreditsSection, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CreditsSection.members.inc"
};

struct CreditsData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(CreditsData, RazezAraruz::ScriptableObject)

    static constexpr std::int32_t kSectionCount = 8;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CreditsData.members.inc"
};

struct CreditsScreen : MenuScreen
{
    SCRIPTING_OBJECT(CreditsScreen, MenuScreen)

    static constexpr float kScrollSpeed = 50.0f; // units a second
    static constexpr float kEntryWidth = 300.0f;
    static constexpr std::int32_t kPickSound = 4;
    // The spacers around the final heading and the level entry.
    static constexpr const char* kFirstSpacer = "\n\n";
    static constexpr const char* kSecondSpacer = "\n";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CreditsScreen.members.inc"

    std::int32_t get_CreatedCount()
    {
        return m_Created->GetCount();
    }
};

inline bool CreditsScreen::ShowOnStartBody()
{
    return false;
}

inline GameEventOf<LevelData*>* CreditsScreen::get_LevelPicked()
{
    return m_LevelPicked;
}
} // namespace Game
