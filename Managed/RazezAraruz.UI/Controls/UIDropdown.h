#pragma once
// Dropdown ("RazezAraruz.UI", menu "UI/Dropdown"): a selectable that shows one chosen option (a text
// and an image) in its caption and, on a click or a submit, opens a pop-up list of every option.
//
// - The options live in a DropdownOptionList; `options` hands out the live list, which callers
//   (the game's localised drop-down) change in place. `value` is the chosen index, clamped to the
//   options; while playing, writing the current value or writing without options does nothing. A
//   real change refreshes the caption and raises onValueChanged once with the new index.
// - The pop-up is a copy of the template hierarchy (`listTemplate`), named "Open Options", placed
//   beside the template, drawn by the template's own canvas at sorting order 30000. The template is
//   checked once (PrepareTemplate: a toggle item below it, its parent a rect transform, the item
//   label and icon on or below the item); each problem logs its own error naming the template and
//   the list does not open. A copy of the item is made per option, named "Option N - text"; items
//   navigate explicitly to their neighbours. The list is mirrored on an axis when it would leave the
//   nearest canvas on that axis. An invisible "Options Blocker" just under the list covers that
//   canvas; a tap on it closes the list.
// - Closing fades the list out over 0.15 s of real time, destroys the blocker at once and selects
//   the dropdown again; the list and its items go when the fade ends. A dropdown that is no longer
//   operational when it closes (disabled by a listener) destroys them through the engine's deferred
//   destroy instead of a coroutine it could not run, so a later Show opens again. A close repeated
//   during the fade destroys only the list it was closing, never one opened after it.
// - The virtual operations CreateBlocker, DestroyBlocker, CreateListObject, DestroyListObject,
//   CreateItem and DestroyItem let a derived control build its own list, items and blocker.
//
// DropdownListItem: the behaviour on each item; entering it with the pointer selects it, a cancel on
// it closes the dropdown above it.
//
// Threads: main thread only (handlers, hooks, tweens and coroutines all run in the player loop).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/Tweens.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
struct Canvas;
struct GameObject;
struct RectTransform;
struct Sprite;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct Dropdown;
struct Image;
struct Toggle;
struct UIText;

// DropdownOption: one entry of the list, a text and an image.
struct DropdownOption : scripting::Object
{
    SCRIPTING_OBJECT(DropdownOption, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DropdownOption.members.inc"

    static DropdownOption* New(scripting::String* text, Sprite* image = nullptr);
};

inline void DropdownOption::Construct() {}
inline void DropdownOption::ConstructWithText(scripting::String* text)
{
    m_Text = text;
}
inline void DropdownOption::ConstructWithImage(Sprite* image)
{
    m_Image = image;
}
inline void DropdownOption::ConstructWithTextAndImage(scripting::String* text, Sprite* image)
{
    m_Text = text;
    m_Image = image;
}
inline scripting::String* DropdownOption::get_text()
{
    return m_Text;
}
inline void DropdownOption::set_text(scripting::String* value)
{
    m_Text = value;
}
inline Sprite* DropdownOption::get_image()
{
    return m_Image;
}
inline void DropdownOption::set_image(Sprite* value)
{
    m_Image = value;
}

// DropdownOptionList: the stored list of options.
struct DropdownOptionList : scripting::Object
{
    SCRIPTING_OBJECT(DropdownOptionList, scripting::Object)

    using OptionList = scripting::List<DropdownOption*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DropdownOptionList.members.inc"

    static DropdownOptionList* New();
};

inline void DropdownOptionList::Construct()
{
    m_Options = OptionList::New();
}
inline void DropdownOptionList::set_options(OptionList* value)
{
    m_Options = value;
}

// The value-changed event: the engine's one-int event.
using DropdownValueEvent = Events::DurezEvent<std::int32_t>;

struct DropdownListItem : MonoBehaviour
{
    SCRIPTING_OBJECT(DropdownListItem, MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DropdownListItem.members.inc"
};

// The operations a derived dropdown may override, in slot order.
struct DropdownVirtuals
{
    GameObject* (*CreateBlocker)(Dropdown*, Canvas*);
    void (*DestroyBlocker)(Dropdown*, GameObject*);
    GameObject* (*CreateListObject)(Dropdown*, GameObject*);
    void (*DestroyListObject)(Dropdown*, GameObject*);
    DropdownListItem* (*CreateItem)(Dropdown*, DropdownListItem*);
    void (*DestroyItem)(Dropdown*, DropdownListItem*);
};

struct DropdownStatics
{
    DropdownOption* s_EmptyOption;
};

struct Dropdown : Selectable
{
    SCRIPTING_OBJECT(Dropdown, Selectable)

    using OptionList = DropdownOptionList::OptionList;
    using ItemList = scripting::List<DropdownListItem*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Dropdown.members.inc"

    // The option with no text and no image that an empty list shows.
    static DropdownOption* get_emptyOption();

    bool IsListOpen() const
    {
        return m_OpenList != nullptr;
    }

    // The overridable operations.
    GameObject* CreateBlocker(Canvas* rootCanvas)
    {
        return Virtuals().CreateBlocker(this, rootCanvas);
    }
    void DestroyBlocker(GameObject* blocker)
    {
        Virtuals().DestroyBlocker(this, blocker);
    }
    GameObject* CreateListObject(GameObject* listTemplate)
    {
        return Virtuals().CreateListObject(this, listTemplate);
    }
    void DestroyListObject(GameObject* list)
    {
        Virtuals().DestroyListObject(this, list);
    }
    DropdownListItem* CreateItem(DropdownListItem* itemTemplate)
    {
        return Virtuals().CreateItem(this, itemTemplate);
    }
    void DestroyItem(DropdownListItem* item)
    {
        Virtuals().DestroyItem(this, item);
    }

    // Every item and the list object go; the list is closed.
    void DestroyOpenList();

private:
    const DropdownVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<DropdownVirtuals>(this);
    }
    ItemList* Items();
    void LogTemplateError(const char* problem, RazezAraruz::Object* context);

public:
};

// The listener an item's toggle calls with the dropdown and the toggle it was made for.
struct DropdownItemChoice : scripting::Object
{
    SCRIPTING_OBJECT(DropdownItemChoice, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DropdownItemChoice.members.inc"
};

inline void DropdownItemChoice::Chosen(bool)
{
    m_Dropdown->OnItemChosen(m_Toggle);
}
} // namespace RazezAraruz::UI
