/*
 * Drives a drop-down selector: it keeps a list of options and a selected index, shows the choice
 * in a caption, and opens a pop-up list of items to choose from. Show checks and prepares the
 * template through SetupTemplate, copies it, fills the copy with an item per option, fits it to
 * the canvas and puts a full-canvas blocker behind it. Choosing an item goes through OnItemChosen
 * to set_value, which refreshes the caption and raises the change event, and then to Hide. Hide
 * fades the list and destroys it after a wait. m_OpenList ties these steps together: it stays set
 * until the list is destroyed, and Show does nothing while it is set.
 */
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::EventSystem;
using EventSystems::PointerEventRecord;
using EventSystems::UIEventRecord;

namespace
{
// Uses the object's own conversion to bool instead of a plain null test, because a reference can
// still be non-null after the engine object behind it has been destroyed.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// The component of the class on the game object, added when it has none.
template <class T>
T* GetOrAddComponent(GameObject* gameObject)
{
    T* component = gameObject->GetComponent<T>();
    // A component that was destroyed but is still referenced counts as absent here, so a new one
    // is added.
    if (!Alive(component))
        component = gameObject->AddComponent<T>();
    return component;
}

// Gives null for a null argument and for a transform that is not a RectTransform. The class is
// tested first because static_cast checks nothing at run time, so callers can use the result as a
// type test.
RectTransform* RectOf(RazezAraruz::Object* transform)
{
    if (transform == nullptr || !scripting::ClassHasParent(transform->m_Class, RectTransform::ManagedClass()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

// A null or destroyed object gives an empty name, so error texts can be built for a template that
// is gone.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string out;
    if (Alive(object))
        scripting::StringToUtf8(object->get_name(), out);
    return out;
}

// The item's name: the prefix, its index and, for an option with a text, the separator and the text.
scripting::String* ItemName(std::int32_t index, DropdownOption* option)
{
    std::string name = std::string(kDropdownItemPrefix) + std::to_string(index);
    if (option != nullptr && option->get_text() != nullptr)
    {
        std::string text;
        scripting::StringToUtf8(option->get_text(), text);
        name += kDropdownItemSeparator + text;
    }
    return scripting::StringNew(name.c_str());
}

// Destroys the list that was open when the wait began, unless it has gone already: a second close
// during the fade must not take a list opened after the first close finished.
scripting::CoroutineBody DestroyingListAfter(Dropdown* dropdown, GameObject* list, float delay)
{
    auto* wait =
        static_cast<WaitForSecondsRealtime*>(scripting::ObjectNew(WaitForSecondsRealtime::ManagedClass()));
    wait->Construct(delay);
    // Hands the wait to the engine; the lines below run once it has elapsed. The list pointer is
    // then merely compared, not followed, so it does not matter if that object has gone by then.
    co_yield wait;
    if (dropdown->m_OpenList == list)
        dropdown->DestroyOpenList();
}

} // namespace

DropdownOption* DropdownOption::New(scripting::String* text, Sprite* image)
{
    auto* option = static_cast<DropdownOption*>(scripting::ObjectNew(DropdownOption::ManagedClass()));
    if (option == nullptr)
        return nullptr;
    option->ConstructWithTextAndImage(text, image);
    return option;
}

// The list is made at the first read, so an option list built without one can still be counted and
// added to.
DropdownOptionList::OptionList* DropdownOptionList::get_options()
{
    if (m_Options == nullptr)
        m_Options = OptionList::New();
    return m_Options;
}

DropdownOptionList* DropdownOptionList::New()
{
    auto* list = static_cast<DropdownOptionList*>(scripting::ObjectNew(DropdownOptionList::ManagedClass()));
    if (list != nullptr)
        list->Construct();
    return list;
}

// Hovering moves the event system's selection to this item, so keyboard or controller navigation
// carries on from the item under the pointer.
void DropdownListItem::HandlePointerEnter(PointerEventRecord*)
{
    if (EventSystem* system = EventSystem::get_current())
        system->SetSelectedGameObject(get_gameObject());
}

// Finds the dropdown by climbing the parents. This relies on Show placing the list under the
// template's own parent: the search succeeds when that parent is the dropdown or lies beneath one.
void DropdownListItem::HandleCancel(UIEventRecord*)
{
    Dropdown* dropdown = GetComponentInParent<Dropdown>();
    if (Alive(dropdown))
        dropdown->Hide();
}

void Dropdown::Construct()
{
    m_OptionList = DropdownOptionList::New();
    m_OnValueChanged = DropdownValueEvent::New();
    m_Items = ItemList::New();
    Selectable::Construct();
}

// Creates the list when it is missing, so Show and DestroyOpenList can use the result without a
// null test.
Dropdown::ItemList* Dropdown::Items()
{
    if (m_Items == nullptr)
        m_Items = ItemList::New();
    return m_Items;
}

// Like the other setters of parts, stores the reference and redraws the caption at once. The
// template itself is examined later, when Show calls SetupTemplate.
void Dropdown::set_listTemplate(RectTransform* value)
{
    m_ListTemplate = value;
    RefreshShownValue();
}

void Dropdown::set_captionLabel(UIText* value)
{
    m_CaptionLabel = value;
    RefreshShownValue();
}

void Dropdown::set_captionIcon(Image* value)
{
    m_CaptionIcon = value;
    RefreshShownValue();
}

void Dropdown::set_itemLabel(UIText* value)
{
    m_ItemLabel = value;
    RefreshShownValue();
}

void Dropdown::set_itemIcon(Image* value)
{
    m_ItemIcon = value;
    RefreshShownValue();
}

// Fills in both levels on demand: the option list holder here, and the list inside it in the
// holder's own getter.
Dropdown::OptionList* Dropdown::get_options()
{
    if (m_OptionList == nullptr)
        m_OptionList = DropdownOptionList::New();
    return m_OptionList->get_options();
}

// Stores the caller's list and redraws the caption. The selected index is left alone;
// RefreshShownValue clamps it for display if the new list is shorter.
void Dropdown::set_options(OptionList* value)
{
    if (m_OptionList == nullptr)
        m_OptionList = DropdownOptionList::New();
    m_OptionList->set_options(value);
    RefreshShownValue();
}

// Creates the event on demand, which lets set_value invoke it and callers add listeners without a
// null test.
DropdownValueEvent* Dropdown::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
        m_OnValueChanged = DropdownValueEvent::New();
    return m_OnValueChanged;
}

// Held in the class's static fields and shared by all dropdowns, so a change to this object would
// show in each dropdown that has no options.
DropdownOption* Dropdown::get_emptyOption()
{
    DropdownStatics* statics = scripting::StaticsOf<Dropdown, DropdownStatics>();
    if (statics->s_EmptyOption == nullptr)
        statics->s_EmptyOption = DropdownOption::New(nullptr);
    return statics->s_EmptyOption;
}

// During play, an unchanged value or an empty option list ends the call without a redraw or an
// event. Otherwise the value is clamped to the options: with three of them, 7 becomes 2 and -1
// becomes 0.
void Dropdown::set_value(std::int32_t value)
{
    const std::int32_t count = get_options()->GetCount();
    if (Application::get_isPlaying() && (value == m_SelectedIndex || count == 0))
        return;
    // Outside play with no options the bounds cross (0 .. -1): below 0 gives 0, anything else -1.
    m_SelectedIndex = count == 0 ? (value < 0 ? 0 : -1) : std::clamp(value, 0, count - 1);
    // The caption is redrawn before the event is raised, so listeners already find the new choice
    // on screen and in m_SelectedIndex.
    RefreshShownValue();
    UISystemProfilerApi::AddMarker(scripting::ConstantString(kDropdownValueMarkerName), this);
    get_onValueChanged()->Invoke(m_SelectedIndex);
}

// Draws the caption from the selected option, or from the shared empty option when there are none.
// The index is clamped for reading but not written back: with index 4 and two options left, the
// second option is shown while m_SelectedIndex stays 4.
void Dropdown::RefreshShownValue()
{
    OptionList* options = get_options();
    DropdownOption* option = get_emptyOption();
    if (options->GetCount() > 0)
        option = options->GetItem(std::clamp(m_SelectedIndex, 0, options->GetCount() - 1));
    if (Alive(m_CaptionLabel))
    {
        scripting::String* text = option != nullptr ? option->get_text() : nullptr;
        m_CaptionLabel->set_text(text != nullptr ? text : scripting::StringNew(""));
    }
    if (Alive(m_CaptionIcon))
    {
        Sprite* image = option != nullptr ? option->get_image() : nullptr;
        m_CaptionIcon->set_sprite(image);
        // An image component without a sprite draws a plain filled rectangle, so it is switched
        // off when the option has no picture.
        m_CaptionIcon->set_enabled(Alive(image));
    }
}

// Appends the same option objects, not copies, so a later change to one of them also shows here. A
// null list adds nothing, but the caption is still redrawn.
void Dropdown::AddOptions(OptionList* options)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; options != nullptr && i < options->GetCount(); ++i)
        own->Add(options->GetItem(i));
    RefreshShownValue();
}

// Wraps each string in a new option without a picture. The caption is redrawn once after the loop
// instead of once per added text.
void Dropdown::AddOptionTexts(scripting::List<scripting::String*>* texts)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; texts != nullptr && i < texts->GetCount(); ++i)
        own->Add(DropdownOption::New(texts->GetItem(i)));
    RefreshShownValue();
}

void Dropdown::AddOptionImages(scripting::List<Sprite*>* images)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; images != nullptr && i < images->GetCount(); ++i)
        own->Add(DropdownOption::New(nullptr, images->GetItem(i)));
    RefreshShownValue();
}

// Empties the list but keeps m_SelectedIndex, so options added afterwards are shown at the old
// index, clamped to their count.
void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshShownValue();
}

// Runs the base part first, then prepares the fade runner, hides a caption icon without a sprite
// and switches the template off so that it does not show until a copy is opened.
void Dropdown::AwakeOfDropdown()
{
    AwakeOfSelectable();
    m_FadeRunner = TweenRunner<FloatTween>::New();
    m_FadeRunner->Attach(this);
    if (Alive(m_CaptionIcon))
        m_CaptionIcon->set_enabled(Alive(m_CaptionIcon->get_sprite()));
    if (Alive(m_ListTemplate))
        m_ListTemplate->get_gameObject()->SetActive(false);
}

// Puts the object's name in the message and passes the object as context, which ties the log entry
// to it.
void Dropdown::LogTemplateError(const char* problem, RazezAraruz::Object* context)
{
    const std::string message = std::string(problem) + " (" + NameOf(context) + ")";
    Debug::LogErrorWithContext(scripting::StringNew(message.c_str()), context);
}

// Checks that the template can produce items and adds the components that its copies need. The
// outcome is kept in m_TemplateValid, and Show skips this step once it is true, so the item
// component is not added again at each opening.
void Dropdown::SetupTemplate()
{
    m_TemplateValid = false;
    if (!Alive(m_ListTemplate))
    {
        LogTemplateError(kDropdownNoTemplateError, this);
        return;
    }
    GameObject* templateObject = m_ListTemplate->get_gameObject();
    // The template is active while it is examined and extended. Both the error exit and the normal
    // end switch it off again.
    templateObject->SetActive(true);
    Toggle* itemToggle = m_ListTemplate->GetComponentInChildren<Toggle>();
    m_TemplateValid = true;
    const char* problem = nullptr;
    // The first failed test decides the message. The item must lie below the template root and
    // have a RectTransform parent, since the copies are laid out in that parent. The label and
    // icon, when set, must be in the item's hierarchy, so that copying the item copies them as
    // well.
    if (!Alive(itemToggle) ||
        RazezAraruz::Object::CompareBaseObjects(itemToggle->get_transform(), m_ListTemplate))
        problem = kDropdownNoItemError;
    else if (RectOf(itemToggle->get_transform()->get_parent()) == nullptr)
        problem = kDropdownItemParentError;
    else if (Alive(m_ItemLabel) && !m_ItemLabel->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = kDropdownItemLabelError;
    else if (Alive(m_ItemIcon) && !m_ItemIcon->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = kDropdownItemIconError;
    if (problem != nullptr)
    {
        m_TemplateValid = false;
        LogTemplateError(problem, m_ListTemplate);
        templateObject->SetActive(false);
        return;
    }
    DropdownListItem* item = itemToggle->get_gameObject()->AddComponent<DropdownListItem>();
    if (Alive(item))
    {
        // References inside a copied hierarchy point to the copied objects, so filling them in
        // once on the template gives each instantiated item its own label, icon, toggle and
        // rectangle.
        item->m_Label = m_ItemLabel;
        item->m_Icon = m_ItemIcon;
        item->m_Toggle = itemToggle;
        item->m_Rect = RectOf(itemToggle->get_transform());
    }
    // The list needs a canvas of its own to sort above the rest of the interface. It also needs
    // its own raycaster to receive pointer events on that canvas, and a canvas group whose alpha
    // the fade changes.
    Canvas* popupCanvas = GetOrAddComponent<Canvas>(templateObject);
    if (Alive(popupCanvas))
    {
        popupCanvas->set_overrideSorting(true);
        popupCanvas->set_sortingOrder(kDropdownListSortingOrder);
    }
    GetOrAddComponent<GraphicRaycaster>(templateObject);
    GetOrAddComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    m_TemplateValid = Alive(item);
}

// Opens the list. It does nothing when the control is disabled or not interactable, or when a list
// is still open, including one that is fading out after Hide.
void Dropdown::Show()
{
    if (!IsOperational() || !IsInteractable() || m_OpenList != nullptr)
        return;
    if (!m_TemplateValid)
    {
        SetupTemplate();
        if (!m_TemplateValid)
            return;
    }
    scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* rootCanvas = canvases->GetCount() > 0 ? canvases->GetItem(0) : nullptr;
    // The list is borrowed from a pool, so the canvas is read out of it before it goes back. This
    // canvas is both the area the list must fit in and the parent of the blocker.
    ListPool<Canvas*>::Release(canvases);
    if (rootCanvas == nullptr)
        return;

    GameObject* templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(true);
    GameObject* list = CreateListObject(templateObject);
    if (!Alive(list))
    {
        templateObject->SetActive(false);
        return;
    }
    // Stored before the steps that can still fail, so DestroyOpenList can remove the copy, and
    // before the fade and the blocker, which both look the list up through this field.
    m_OpenList = list;
    list->set_name(scripting::StringNew(kDropdownListName));
    list->SetActive(true);
    RectTransform* listRect = RectOf(list->get_transform());
    // Placed beside the template with its local values kept, so the copy appears where the
    // template was laid out.
    list->get_transform()->SetParent(m_ListTemplate->get_transform()->get_parent(), false);

    // The search includes inactive objects, so the item is found even if it is switched off in the
    // template.
    DropdownListItem* itemTemplate = list->GetComponentInChildren<DropdownListItem>(true);
    RectTransform* content = itemTemplate != nullptr && Alive(itemTemplate->m_Rect)
                                 ? RectOf(itemTemplate->m_Rect->get_parent())
                                 : nullptr;
    if (listRect == nullptr || content == nullptr)
    {
        // The copy lost its item (a derived CreateListObject): nothing to show.
        DestroyOpenList();
        templateObject->SetActive(false);
        return;
    }
    itemTemplate->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect itemRect = itemTemplate->m_Rect->get_rect();
    const Vector3 itemPosition = itemTemplate->m_Rect->get_localPosition();
    // Margins between the item's edges and the content's edges in the template. Example: content
    // from -28 to 0, an item from -10 to 10 at local y -14. The lower margin is -10 + 28 - 14 = 4
    // and the upper is 10 - 0 - 14 = -4. They must be measured before the content is resized.
    const Vector2 offsetMin{itemRect.get_xMin() - contentRect.get_xMin() + itemPosition.x,
                            itemRect.get_yMin() - contentRect.get_yMin() + itemPosition.y};
    const Vector2 offsetMax{itemRect.get_xMax() - contentRect.get_xMax() + itemPosition.x,
                            itemRect.get_yMax() - contentRect.get_yMax() + itemPosition.y};
    const Vector2 itemSize = itemRect.get_size();

    ItemList* items = Items();
    items->Clear();
    OptionList* options = get_options();
    Toggle* previous = nullptr;
    for (std::int32_t i = 0; i < options->GetCount(); ++i)
    {
        DropdownListItem* item = AddItem(options->GetItem(i), itemTemplate, items);
        if (item == nullptr)
            continue;
        Toggle* toggle = item->m_Toggle;
        if (!Alive(toggle))
            continue;
        // Set before the listener is attached, so marking the current option does not count as a
        // choice made by the user.
        toggle->set_isOn(i == m_SelectedIndex);
        // The toggle's event passes just a bool, so this small object carries which dropdown and
        // which toggle the call belongs to.
        auto* choice =
            static_cast<DropdownItemChoice*>(scripting::ObjectNew(DropdownItemChoice::ManagedClass()));
        choice->m_Dropdown = this;
        choice->m_Toggle = toggle;
        toggle->get_onValueChanged()->AddListener(
            Events::HandlerDelegate<Events::EngineDelegate<bool>, &DropdownItemChoice::Chosen>(choice));
        // Selecting the marked item gives keyboard and controller navigation its starting point at
        // the current choice.
        if (toggle->get_isOn())
            toggle->Select();
        // Links neighbours in both directions. An inner item is handled twice, first as the later
        // one and then as the earlier one; its navigation is read back and changed instead of
        // built anew, so the links from the first pass survive.
        if (previous != nullptr)
        {
            Navigation before = previous->get_navigation();
            Navigation after = toggle->get_navigation();
            before.set_mode(NavigationMode::Explicit);
            after.set_mode(NavigationMode::Explicit);
            before.set_selectOnDown(toggle);
            before.set_selectOnRight(toggle);
            after.set_selectOnLeft(previous);
            after.set_selectOnUp(previous);
            previous->set_navigation(before);
            toggle->set_navigation(after);
        }
        // Reached for items with a live toggle, so an item without one is left out of the chain
        // and its neighbours are linked across it.
        previous = toggle;
    }

    const Vector2 contentSize = content->get_sizeDelta();
    // Room for all items plus both margins. With items 20 high, three of them and margins of 4 and
    // -4, this gives 20 * 3 + 4 + 4 = 68.
    content->set_sizeDelta(
        Vector2{contentSize.x, itemSize.y * float(items->GetCount()) + offsetMin.y - offsetMax.y});
    // A list taller than its content is shrunk to fit. For a list 150 high and content 68 high, 82
    // is taken off. When the content is taller, the list keeps its height.
    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
    {
        const Vector2 listSize = listRect->get_sizeDelta();
        listRect->set_sizeDelta(Vector2{listSize.x, listSize.y - extra});
    }

    // Mirrored on each axis where a corner leaves the reference canvas.
    scripting::Array* corners = NewCorners();
    listRect->GetWorldCorners(corners);
    RectTransform* rootRect = RectOf(rootCanvas->get_transform());
    if (rootRect != nullptr)
    {
        const Rect rootArea = rootRect->get_rect();
        const Vector3* world = scripting::ArrayData<Vector3>(corners);
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            const float low = axis == 0 ? rootArea.get_xMin() : rootArea.get_yMin();
            const float high = axis == 0 ? rootArea.get_xMax() : rootArea.get_yMax();
            bool outside = false;
            for (int corner = 0; corner < 4; ++corner)
            {
                // The corners come in world space and are brought into the root canvas's own
                // space, where its rectangle is measured. A corner exactly on the edge still
                // counts as inside.
                const Vector3 local = rootRect->InverseTransformPoint(world[corner]);
                const float v = axis == 0 ? local.x : local.y;
                outside = outside || v < low || v > high;
            }
            if (outside)
                RectTransformUtility::MirrorLayoutOnAxis(listRect, axis, false, false);
        }
    }

    const std::int32_t count = items->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        RectTransform* rect = items->GetItem(i)->m_Rect;
        if (!Alive(rect))
            continue;
        // Items are anchored to the content's bottom edge and counted from there, so the first
        // option gets the highest place. With a lower margin of 4, height 20, pivot 0.5 and three
        // items, the first is at 4 + 40 + 10 = 54 and the last at 4 + 0 + 10 = 14.
        rect->set_anchorMin(Vector2{rect->get_anchorMin().x, 0.0f});
        rect->set_anchorMax(Vector2{rect->get_anchorMax().x, 0.0f});
        rect->set_anchoredPosition(
            Vector2{rect->get_anchoredPosition().x,
                    offsetMin.y + itemSize.y * float(count - 1 - i) + itemSize.y * rect->get_pivot().y});
        // Written only when it changes: each write has the item's graphics mark their layout again.
        const Vector2 size = rect->get_sizeDelta();
        if (size.y != itemSize.y)
            rect->set_sizeDelta(Vector2{size.x, itemSize.y});
    }

    FadeListBetween(kDropdownFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The template item is switched off but stays as the content's first child. OnItemChosen
    // counts on this when it turns a child position into an option index.
    itemTemplate->get_gameObject()->SetActive(false);
    // Made last, since the blocker takes its sorting layer and order from the open list's canvas.
    m_Blocker = CreateBlocker(rootCanvas);
}

// Creates an item, fills it from the option and appends it to the list. Gives null when no item
// could be made, in which case nothing is appended. A null option yields an item without text or
// picture.
DropdownListItem* Dropdown::AddItem(DropdownOption* option, DropdownListItem* itemTemplate, ItemList* items)
{
    DropdownListItem* item = CreateItem(itemTemplate);
    if (!Alive(item))
        return nullptr;
    if (Alive(item->m_Rect))
        item->m_Rect->SetParent(itemTemplate->m_Rect->get_parent(), false);
    item->get_gameObject()->SetActive(true);
    // The count is read before the item is added, so the first item is numbered 0.
    item->get_gameObject()->set_name(ItemName(items->GetCount(), option));
    if (Alive(item->m_Toggle))
        item->m_Toggle->set_isOn(false);
    if (Alive(item->m_Label))
        item->m_Label->set_text(option != nullptr ? option->get_text() : nullptr);
    if (Alive(item->m_Icon))
    {
        Sprite* image = option != nullptr ? option->get_image() : nullptr;
        item->m_Icon->set_sprite(image);
        item->m_Icon->set_enabled(Alive(image));
    }
    items->Add(item);
    return item;
}

// Builds a transparent button over the whole root canvas, sorted just below the list. A click
// outside the list lands on it and closes the list instead of reaching the controls behind.
GameObject* Dropdown::CreateBlockerBody(Canvas* rootCanvas)
{
    auto* blocker = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    blocker->ConstructWithName(scripting::StringNew(kDropdownBlockerName));
    RectTransform* rect = blocker->AddComponent<RectTransform>();
    if (rect != nullptr)
    {
        rect->SetParent(rootCanvas->get_transform(), false);
        // Anchors at opposite corners with no size difference stretch the blocker over the canvas,
        // also when the canvas changes size.
        rect->set_anchorMin(Vector2{0.0f, 0.0f});
        rect->set_anchorMax(Vector2{1.0f, 1.0f});
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    }
    Canvas* canvas = blocker->AddComponent<Canvas>();
    Canvas* listCanvas = Alive(m_OpenList) ? m_OpenList->GetComponent<Canvas>() : nullptr;
    if (Alive(canvas))
    {
        canvas->set_overrideSorting(true);
        if (Alive(listCanvas))
        {
            canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
            // One step below the list: if the list sorts at 100, the blocker sorts at 99, above
            // lower-sorted content but not over the items.
            canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
        }
    }
    blocker->AddComponent<GraphicRaycaster>();
    // The invisible image takes the touches only through a canvas renderer of its own.
    blocker->AddComponent<CanvasRenderer>();
    if (Image* image = blocker->AddComponent<Image>())
        image->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (Button* button = blocker->AddComponent<Button>())
        button->get_onClick()->AddListener(
            Events::HandlerDelegate<Events::EngineDelegate<>, &Dropdown::Hide>(this));
    return blocker;
}

void Dropdown::DestroyBlockerBody(GameObject* blocker)
{
    RazezAraruz::Object::Destroy(blocker);
}

GameObject* Dropdown::CreateListObjectBody(GameObject* listTemplate)
{
    return RazezAraruz::Object::Instantiate<GameObject>(listTemplate);
}

void Dropdown::DestroyListObjectBody(GameObject* list)
{
    RazezAraruz::Object::Destroy(list);
}

DropdownListItem* Dropdown::CreateItemBody(DropdownListItem* itemTemplate)
{
    // Made in the template's parent, where AddItem puts it: a copy made loose and moved there would
    // have every graphic of the item re-find its canvas and mark its layout a second time.
    Transform* parent = Alive(itemTemplate->m_Rect) ? itemTemplate->m_Rect->get_parent() : nullptr;
    return RazezAraruz::Object::Instantiate<DropdownListItem>(itemTemplate, parent, false);
}

// Starts the fade and the delayed destruction, removes the blocker at once and gives the selection
// back to the dropdown. With no list open, it still clears the blocker and selects the dropdown.
void Dropdown::Hide()
{
    if (m_OpenList != nullptr)
    {
        // The fade and the wait use the same duration, so the list is destroyed when it has become
        // invisible.
        FadeList(kDropdownFadeSeconds, 0.0f);
        if (IsOperational())
            StartCoroutine(DestroyListAfter(kDropdownFadeSeconds));
        else
            // No coroutine can run on this dropdown: the engine destroys the list at the end of the
            // frame, and the list counts as closed now.
            DestroyOpenList();
    }
    if (m_Blocker != nullptr)
        DestroyBlocker(m_Blocker);
    m_Blocker = nullptr;
    Select();
}

// Releases the items first, then the list object, and clears m_OpenList, which allows Show to open
// again. With no list open, it just empties the item list.
void Dropdown::DestroyOpenList()
{
    ItemList* items = Items();
    for (std::int32_t i = 0; i < items->GetCount(); ++i)
        if (DropdownListItem* item = items->GetItem(i); Alive(item))
            DestroyItem(item);
    items->Clear();
    if (m_OpenList != nullptr)
        DestroyListObject(m_OpenList);
    m_OpenList = nullptr;
}

// The open list is passed along at the time of the call, so the coroutine remembers which list it
// was started for even if m_OpenList changes during the wait.
scripting::IEnumerator* Dropdown::DestroyListAfter(float delay)
{
    return scripting::CoroutineEnumerator::Start(DestroyingListAfter(this, m_OpenList, delay));
}

void Dropdown::FadeList(float duration, float alpha)
{
    if (!Alive(m_OpenList))
        return;
    CanvasGroup* group = m_OpenList->GetComponent<CanvasGroup>();
    const float start = Alive(group) ? group->get_alpha() : 1.0f;
    FadeListBetween(duration, start, alpha);
}

void Dropdown::FadeListBetween(float duration, float start, float end)
{
    // Equal ends leave nothing to animate. NaN does not compare equal to itself, so that pair is
    // tested separately.
    if (start == end || (std::isnan(start) && std::isnan(end)))
        return;
    // Makes the runner here if AwakeOfDropdown has not done so.
    if (m_FadeRunner == nullptr)
    {
        m_FadeRunner = TweenRunner<FloatTween>::New();
        m_FadeRunner->Attach(this);
    }
    FloatTween tween{};
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    tween.AddListener(Events::HandlerDelegate<Events::EngineDelegate<float>, &Dropdown::SetListAlpha>(this));
    // Runs in real time, like the wait in DestroyingListAfter, so the list still fades and closes
    // while the game's time scale is zero.
    tween.set_ignoreTimeScale(true);
    m_FadeRunner->Play(tween);
}

// Called by the tween with each new value. The list can be destroyed while a tween still runs, so
// it is looked up and tested on each call.
void Dropdown::SetListAlpha(float alpha)
{
    if (!Alive(m_OpenList))
        return;
    if (CanvasGroup* group = m_OpenList->GetComponent<CanvasGroup>(); Alive(group))
        group->set_alpha(alpha);
}

// Finds the option index from the toggle's position among its siblings. The third option is child
// 3, because the template item is child 0, and gives index 2. The template item itself would give
// -1, which is ignored.
void Dropdown::OnItemChosen(Toggle* toggle)
{
    if (!Alive(toggle))
        return;
    // A toggle that arrives switched off, as when the marked item is clicked again, is switched
    // back on, and the choice goes ahead.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Transform* transform = toggle->get_transform();
    Transform* parent = transform->get_parent();
    std::int32_t chosen = -1;
    for (std::int32_t i = 0; Alive(parent) && i < parent->get_childCount(); ++i)
    {
        if (RazezAraruz::Object::CompareBaseObjects(parent->GetChild(i), transform))
        {
            // The content's first child is the deactivated template item.
            chosen = i - 1;
            break;
        }
    }
    if (chosen < 0)
        return;
    // The value is set first, so listeners run while the list is still open. Choosing the current
    // option during play raises no event, but the list still closes.
    set_value(chosen);
    Hide();
}

void Dropdown::HandlePointerClick(PointerEventRecord*)
{
    Show();
}

void Dropdown::HandleSubmit(UIEventRecord*)
{
    Show();
}

void Dropdown::HandleCancel(UIEventRecord*)
{
    Hide();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::UI
{
// The members file is included twice under different macros: here to define the member tables of
// the named class, and inside the registration block below to register them. The other classes
// follow the same pattern.
#define SCRIPTING_MEMBERS_DEFINE DropdownOption
#include "Managed/RazezAraruz.UI/Controls/DropdownOption.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(DropdownOption, kUINamespace, "DropdownOption", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DropdownOption.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE DropdownOptionList
#include "Managed/RazezAraruz.UI/Controls/DropdownOptionList.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(DropdownOptionList, kUINamespace, "DropdownOptionList", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DropdownOptionList.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE DropdownItemChoice
#include "Managed/RazezAraruz.UI/Controls/DropdownItemChoice.members.inc"
} // namespace RazezAraruz::UI

// Registered as nested in Dropdown, since its instances serve only as listeners for the toggles
// that Show creates.
SCRIPTING_NESTED_CLASS(DropdownItemChoice, Dropdown, "ItemChoice")
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DropdownItemChoice.members.inc"
}

namespace RazezAraruz::UI
{
UIText* DropdownListItem::get_label()
{
    return m_Label;
}

void DropdownListItem::set_label(UIText* value)
{
    m_Label = value;
}

Image* DropdownListItem::get_icon()
{
    return m_Icon;
}

void DropdownListItem::set_icon(Image* value)
{
    m_Icon = value;
}

// Show measures this rectangle to size the items and takes its parent as the content that holds
// them.
RectTransform* DropdownListItem::get_rect()
{
    return m_Rect;
}

void DropdownListItem::set_rect(RectTransform* value)
{
    m_Rect = value;
}

Toggle* DropdownListItem::get_toggle()
{
    return m_Toggle;
}

void DropdownListItem::set_toggle(Toggle* value)
{
    m_Toggle = value;
}

#define SCRIPTING_MEMBERS_DEFINE DropdownListItem
#include "Managed/RazezAraruz.UI/Controls/DropdownListItem.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(DropdownListItem, kUINamespace, "DropdownListItem", kUIFileName)
{
    // The event system delivers events by receiver interface, so these declarations are what let
    // the pointer-enter and cancel handlers be called.
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<ICancelReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DropdownListItem.members.inc"
}

namespace RazezAraruz::UI
{
RectTransform* Dropdown::get_listTemplate()
{
    return m_ListTemplate;
}

UIText* Dropdown::get_captionLabel()
{
    return m_CaptionLabel;
}

Image* Dropdown::get_captionIcon()
{
    return m_CaptionIcon;
}

UIText* Dropdown::get_itemLabel()
{
    return m_ItemLabel;
}

Image* Dropdown::get_itemIcon()
{
    return m_ItemIcon;
}

// Replaces the whole event, so listeners on the old one are no longer called by this dropdown.
// After a null, the getter makes a new, empty event.
void Dropdown::set_onValueChanged(DropdownValueEvent* value)
{
    m_OnValueChanged = value;
}

// Gives the stored index as it is. After the options were cleared or shortened it can lie beyond
// the last one, even though the caption shows a clamped choice.
std::int32_t Dropdown::get_value()
{
    return m_SelectedIndex;
}

// Nothing to do for a single item: the items are children of the list's content, so destroying the
// list object takes them with it.
void Dropdown::DestroyItemBody(DropdownListItem*) {}

// Redraws the caption at start-up, so it matches the stored index and options before the user
// touches the control.
void Dropdown::StartOfDropdown()
{
    RefreshShownValue();
}

#define SCRIPTING_MEMBERS_DEFINE Dropdown
#include "Managed/RazezAraruz.UI/Controls/Dropdown.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Dropdown, kUINamespace, "Dropdown", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kDropdownMenuPath, kDropdownMenuOrder);
    // Click and submit both lead to Show, and cancel leads to Hide; these interfaces make the
    // dropdown a target for those events.
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<ICancelReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Dropdown.members.inc"
}
