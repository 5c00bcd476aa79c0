#pragma once
// TMP_Dropdown (menu "UI/TMP Dropdown"): a selectable that shows the chosen option of a list (a text
// and an image) in its caption, drawn by the package's text component, and on a click or a submit
// shows a list of every option copied from its template hierarchy.
//
// - The options live in a TMP_OptionDataList; get_options hands out the live list. The value is the
//   chosen index, clamped to the options; while playing, writing the current value or writing
//   without options does nothing, and a real change refreshes the caption and raises the value event
//   once with the new index. Changing the options never raises it.
// - The template is checked when the list is first shown and again after a failed check (a toggle
//   below it is the item, under a rect transform, the item text and image on or below it); each
//   problem logs its own error naming the object and nothing is shown. A valid template gets the
//   item behaviour on its toggle and its own sorting canvas (order 30000), raycaster and canvas group.
// - Show copies the template ("Dropdown List"), one item per option ("Item N: text"), sizes the
//   content to the items, mirrors the list on an axis where it would leave the nearest canvas, fades
//   it in and puts an invisible full-canvas "Blocker" just below it; a tap on the blocker hides.
// - Hide fades the list out over 0.15 s of real time and destroys the blocker at once; the list and
//   its items go when the fade ends, and until then the list counts as shown (Show does nothing).
//   A dropdown that is not active when it hides can run no coroutine: its list and items are
//   destroyed at once, so a later Show works again. A second Hide during the fade destroys only
//   the list it was hiding, never one shown after it.
// - CreateBlocker, DestroyBlocker, CreateListObject, DestroyListObject, CreateItemObject and
//   DestroyItemObject are virtual, so a derived control may build its own list, items and blocker.
//
// TMP_DropdownItem: the behaviour on each item; the pointer entering it selects it, a cancel on it
// hides the nearest dropdown above it.
//
// Threads: main thread only (handlers, hooks, tweens and coroutines all run in the player loop).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/TextMesh/Utilities/TextMeshTweens.h"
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
struct Image;
struct Toggle;
} // namespace RazezAraruz::UI

namespace TextMesh
{
struct TMP_Dropdown;
struct TMP_TextBase;

// One option: a text and an image, either may be null.
struct TMP_OptionData : scripting::Object
{
    SCRIPTING_OBJECT(TMP_OptionData, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_OptionData.members.inc"

    static TMP_OptionData* New(scripting::String* text, RazezAraruz::Sprite* image = nullptr);
};

// The stored list of options.
struct TMP_OptionDataList : scripting::Object
{
    SCRIPTING_OBJECT(TMP_OptionDataList, scripting::Object)

    using OptionList = scripting::List<TMP_OptionData*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_OptionDataList.members.inc"

    static TMP_OptionDataList* New();
};

// The value event: the engine's one-int event.
using TMP_DropdownEvent = RazezAraruz::Events::DurezEvent<std::int32_t>;

struct TMP_DropdownItem : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_DropdownItem, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_DropdownItem.members.inc"
};

// The operations a derived dropdown may override, in slot order.
struct TMP_DropdownVirtuals
{
    RazezAraruz::GameObject* (*CreateBlocker)(TMP_Dropdown*, RazezAraruz::Canvas*);
    void (*DestroyBlocker)(TMP_Dropdown*, RazezAraruz::GameObject*);
    RazezAraruz::GameObject* (*CreateListObject)(TMP_Dropdown*, RazezAraruz::GameObject*);
    void (*DestroyListObject)(TMP_Dropdown*, RazezAraruz::GameObject*);
    TMP_DropdownItem* (*CreateItemObject)(TMP_Dropdown*, TMP_DropdownItem*);
    void (*DestroyItemObject)(TMP_Dropdown*, TMP_DropdownItem*);
};

struct TMP_DropdownStatics
{
    TMP_OptionData* NoOptionData;
};

struct TMP_Dropdown : RazezAraruz::UI::Selectable
{
    SCRIPTING_OBJECT(TMP_Dropdown, RazezAraruz::UI::Selectable)

    using OptionList = TMP_OptionDataList::OptionList;
    using ItemList = scripting::List<TMP_DropdownItem*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_Dropdown.members.inc"

    // The option with no text and no image that an empty list shows.
    static TMP_OptionData* get_NoOptionData();

    // The overridable operations.
    RazezAraruz::GameObject* CreateBlocker(RazezAraruz::Canvas* rootCanvas)
    {
        return Virtuals().CreateBlocker(this, rootCanvas);
    }
    void DestroyBlocker(RazezAraruz::GameObject* blocker)
    {
        Virtuals().DestroyBlocker(this, blocker);
    }
    RazezAraruz::GameObject* CreateListObject(RazezAraruz::GameObject* templateObject)
    {
        return Virtuals().CreateListObject(this, templateObject);
    }
    void DestroyListObject(RazezAraruz::GameObject* list)
    {
        Virtuals().DestroyListObject(this, list);
    }
    TMP_DropdownItem* CreateItemObject(TMP_DropdownItem* itemTemplate)
    {
        return Virtuals().CreateItemObject(this, itemTemplate);
    }
    void DestroyItemObject(TMP_DropdownItem* item)
    {
        Virtuals().DestroyItemObject(this, item);
    }

    // Every item and the list object go; the list counts as hidden.
    void DestroyShownList();

private:
    const TMP_DropdownVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<TMP_DropdownVirtuals>(this);
    }
    ItemList* Items();
    void LogTemplateError(const char* problem, RazezAraruz::Object* context);

public:
};

// The listener an item's toggle calls with the dropdown and the toggle it was made for.
struct TMP_DropdownItemChoice : scripting::Object
{
    SCRIPTING_OBJECT(TMP_DropdownItemChoice, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_DropdownItemChoice.members.inc"
};

inline void TMP_DropdownItemChoice::Chosen(bool)
{
    m_Dropdown->SelectItem(m_Toggle);
}
} // namespace TextMesh
