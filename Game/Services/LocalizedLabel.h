#pragma once
// Localised texts of the interface framework's plain components.
//
// - LocalizedLabel: the UI text on its object shows Localization.Get(key). The text component is
//   looked up on every refresh.
// - LocalizedDropdown: option i of the drop-down on its object shows Localization.Get(keys[i]), the
//   caption the text of the selected index's key. More keys than options, or a selected index
//   outside the keys, raise ArgumentOutOfRangeException (the keys must match the options).
//
// Both refresh when they are enabled and on every Localization.LanguageChanged while enabled.
// Without the component they drive on their object a refresh raises NullReferenceException.
//
// Threads: main thread only.

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Action;
}

namespace Game
{
struct LocalizedLabel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LocalizedLabel, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/LocalizedLabel.members.inc"
};

struct LocalizedDropdown : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LocalizedDropdown, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/LocalizedDropdown.members.inc"
};
} // namespace Game
