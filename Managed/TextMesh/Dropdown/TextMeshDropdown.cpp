/*
 * Runs a dropdown: options feed a caption, and showing the dropdown builds a list from an inactive
 * template. SetUpTemplate checks and wires the template once, then Show copies it, adds one row
 * per option, sizes and places the list, fades it in and puts a full-canvas blocker behind it. A
 * chosen row ends in SelectItem, which stores the value, raises the change event and hides the
 * list. Hide removes the blocker at once but leaves the list to fade, with a coroutine destroying
 * it afterwards. m_ShownList ties these together: while it is alive, Show refuses to build another
 * list.
 */
#include "Managed/TextMesh/Dropdown/TextMeshDropdown.h"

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
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdownNames.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/Utilities/TextMeshComponentHelpers.h"
#include "Managed/TextMesh/Utilities/TextMeshPools.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
using RazezAraruz::Canvas;
using RazezAraruz::CanvasGroup;
using RazezAraruz::Color;
using RazezAraruz::GameObject;
using RazezAraruz::Rect;
using RazezAraruz::RectTransform;
using RazezAraruz::RectTransformUtility;
using RazezAraruz::Sprite;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::UIEventRecord;
using RazezAraruz::UI::Button;
using RazezAraruz::UI::GraphicRaycaster;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::Navigation;
using RazezAraruz::UI::NavigationMode;
using RazezAraruz::UI::Selectable;
using RazezAraruz::UI::Toggle;

namespace
{
// Engine objects can be destroyed while pointers to them are still held, so the code below asks
// this before using one instead of comparing with null.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// The class is checked before the cast, since a transform need not be a RectTransform. Callers
// take null as "no usable rectangle", which also covers a missing parent.
RectTransform* RectOf(RazezAraruz::Object* transform)
{
    if (!Alive(transform) || !scripting::ClassHasParent(transform->m_Class, RectTransform::ManagedClass()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

// Gives an empty string for a dead object, so LogTemplateError can pass on whatever context it was
// given.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string out;
    if (Alive(object))
        scripting::StringToUtf8(object->get_name(), out);
    return out;
}

// The item's name: the prefix, its index and, for an option with a text, the separator and the text.
scripting::String* ItemName(std::int32_t index, TMP_OptionData* option)
{
    // For index 2 and the text "Option C" this gives the prefix, "2", the separator and "Option
    // C". An option with null text stops after the index, while an empty but non-null text still
    // gets the separator.
    std::string name = std::string(kDropdownItemPrefix) + std::to_string(index);
    if (option != nullptr && option->get_text() != nullptr)
    {
        std::string text;
        scripting::StringToUtf8(option->get_text(), text);
        name += kDropdownItemSeparator + text;
    }
    return scripting::StringNew(name.c_str());
}

// Destroys the list that was shown when the wait began, unless it has gone already: a second Hide
// during the fade must not take a list shown after the first one's wait ended.
scripting::CoroutineBody DestroyingListAfter(TMP_Dropdown* dropdown, GameObject* list, float delay)
{
    // Waits in real time to match the fade, whose tween ignores the time scale: with the game
    // paused by a zero time scale the list still fades and is still removed.
    auto* wait = static_cast<RazezAraruz::WaitForSecondsRealtime*>(
        scripting::ObjectNew(RazezAraruz::WaitForSecondsRealtime::ManagedClass()));
    wait->Construct(delay);
    co_yield wait;
    if (dropdown->m_ShownList == list)
        dropdown->DestroyShownList();
}

} // namespace

TMP_OptionData* TMP_OptionData::New(scripting::String* text, Sprite* image)
{
    auto* option = static_cast<TMP_OptionData*>(scripting::ObjectNew(TMP_OptionData::ManagedClass()));
    if (option != nullptr)
        option->ConstructWithTextAndImage(text, image);
    return option;
}

// Creates the list on first use, which is also how a null given to set_options turns into an empty
// list.
TMP_OptionDataList::OptionList* TMP_OptionDataList::get_options()
{
    if (m_Options == nullptr)
        m_Options = OptionList::New();
    return m_Options;
}

TMP_OptionDataList* TMP_OptionDataList::New()
{
    auto* list = static_cast<TMP_OptionDataList*>(scripting::ObjectNew(TMP_OptionDataList::ManagedClass()));
    if (list != nullptr)
        list->Construct();
    return list;
}

// Hovering selects the row, so keyboard or gamepad movement carries on from the row under the
// pointer.
void TMP_DropdownItem::HandlePointerEnter(PointerEventRecord*)
{
    if (EventSystem* system = EventSystem::get_current())
        system->SetSelectedGameObject(get_gameObject());
}

// Cancel reaches the selected row, not the dropdown, so it is passed up the hierarchy. The list is
// placed beside the template, so the dropdown is found when the template lies beneath it;
// otherwise nothing happens.
void TMP_DropdownItem::HandleCancel(UIEventRecord*)
{
    TMP_Dropdown* dropdown = GetComponentInParent<TMP_Dropdown>();
    if (Alive(dropdown))
        dropdown->Hide();
}

void TMP_Dropdown::Construct()
{
    m_Options = TMP_OptionDataList::New();
    m_OnValueChanged = TMP_DropdownEvent::New();
    m_Items = ItemList::New();
    Selectable::Construct();
}

// Rows of the shown list in option order. Made on demand, like the option holder and the event, so
// code should go through these getters and not read the fields directly.
TMP_Dropdown::ItemList* TMP_Dropdown::Items()
{
    if (m_Items == nullptr)
        m_Items = ItemList::New();
    return m_Items;
}

void TMP_Dropdown::set_template(RectTransform* value)
{
    m_Template = value;
    RefreshCaption();
}

// Refreshes at once so that a newly assigned text shows the current option without waiting for the
// next value change.
void TMP_Dropdown::set_captionText(TMP_TextBase* value)
{
    m_CaptionText = value;
    RefreshCaption();
}

void TMP_Dropdown::set_captionImage(Image* value)
{
    m_CaptionImage = value;
    RefreshCaption();
}

void TMP_Dropdown::set_itemText(TMP_TextBase* value)
{
    m_ItemText = value;
    RefreshCaption();
}

void TMP_Dropdown::set_itemImage(Image* value)
{
    m_ItemImage = value;
    RefreshCaption();
}

TMP_Dropdown::OptionList* TMP_Dropdown::get_options()
{
    if (m_Options == nullptr)
        m_Options = TMP_OptionDataList::New();
    return m_Options->get_options();
}

// Keeps the caller's list itself, not a copy. Later edits made directly to that list change the
// options, but the caption follows only after RefreshCaption runs.
void TMP_Dropdown::set_options(OptionList* value)
{
    if (m_Options == nullptr)
        m_Options = TMP_OptionDataList::New();
    // A null list would leave the holder to make an empty one on its next use.
    m_Options->set_options(value);
    RefreshCaption();
}

TMP_DropdownEvent* TMP_Dropdown::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
        m_OnValueChanged = TMP_DropdownEvent::New();
    return m_OnValueChanged;
}

// Stays true during the fade after Hide, because m_ShownList is cleared when the list is destroyed
// and not when hiding begins.
bool TMP_Dropdown::IsExpanded() const
{
    return Alive(m_ShownList);
}

// One blank option kept in static storage and shared by the dropdowns, standing in when there is
// nothing to show. Treat it as read-only: a text set on it would appear as the caption of every
// empty dropdown.
TMP_OptionData* TMP_Dropdown::get_NoOptionData()
{
    TMP_DropdownStatics* statics = scripting::StaticsOf<TMP_Dropdown, TMP_DropdownStatics>();
    if (statics->NoOptionData == nullptr)
        statics->NoOptionData = TMP_OptionData::New(nullptr);
    return statics->NoOptionData;
}

void TMP_Dropdown::set_value(std::int32_t value)
{
    // During play an unchanged value or an empty option list ends here, with no refresh and no
    // event. The comparison uses the value before clamping: with 3 options and 2 selected, asking
    // for 7 passes, stores 2 again and raises the event.
    const std::int32_t count = get_options()->GetCount();
    if (RazezAraruz::Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    // Outside play with no options the bounds cross (0 .. -1): below 0 gives 0, anything else -1.
    m_Value = count == 0 ? (value < 0 ? 0 : -1) : std::clamp(value, 0, count - 1);
    RefreshCaption();
    get_onValueChanged()->Invoke(m_Value);
}

// Shows the option for m_Value without changing it. The index is clamped just for the lookup: with
// 3 options and m_Value at 5, the caption shows option 2 while m_Value stays 5.
void TMP_Dropdown::RefreshCaption()
{
    OptionList* options = get_options();
    TMP_OptionData* data = get_NoOptionData();
    if (options->GetCount() > 0)
        data = options->GetItem(std::clamp(m_Value, 0, options->GetCount() - 1));
    if (Alive(m_CaptionText))
    {
        scripting::String* text = data != nullptr ? data->get_text() : nullptr;
        // Null text becomes an empty string, so the previous option's caption is cleared.
        m_CaptionText->set_text(text != nullptr ? text : scripting::StringNew(""));
    }
    if (Alive(m_CaptionImage))
    {
        Sprite* image = data != nullptr ? data->get_image() : nullptr;
        m_CaptionImage->set_sprite(image);
        // An image without a sprite would draw as a plain rectangle, so it is switched off until
        // an option brings one.
        m_CaptionImage->set_enabled(Alive(image));
    }
}

// Appends the caller's option objects themselves, so both lists then share them. m_Value stays put
// and no change event is raised; a null argument just refreshes the caption.
void TMP_Dropdown::AddOptions(OptionList* options)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; options != nullptr && i < options->GetCount(); ++i)
        own->Add(options->GetItem(i));
    RefreshCaption();
}

// Wraps each text in a new option with no image. As with AddOptions, null adds nothing and the
// value is kept.
void TMP_Dropdown::AddOptionTexts(scripting::List<scripting::String*>* texts)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; texts != nullptr && i < texts->GetCount(); ++i)
        own->Add(TMP_OptionData::New(texts->GetItem(i)));
    RefreshCaption();
}

void TMP_Dropdown::AddOptionImages(scripting::List<Sprite*>* images)
{
    OptionList* own = get_options();
    for (std::int32_t i = 0; images != nullptr && i < images->GetCount(); ++i)
        own->Add(TMP_OptionData::New(nullptr, images->GetItem(i)));
    RefreshCaption();
}

// Leaves m_Value alone: the caption goes blank now, and options added later are shown from the old
// index, clamped to the new count.
void TMP_Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

void TMP_Dropdown::AwakeOfDropdown()
{
    // The base class wakes first. After that the caption image is hidden if it has no sprite, and
    // the template is switched off so that it never shows as a list of its own.
    AwakeOfSelectable();
    m_AlphaTweenRunner = TMP_TweenRunner<FloatTween>::New();
    m_AlphaTweenRunner->Init(this);
    if (Alive(m_CaptionImage))
        m_CaptionImage->set_enabled(Alive(m_CaptionImage->get_sprite()));
    if (Alive(m_Template))
        m_Template->get_gameObject()->SetActive(false);
}

void TMP_Dropdown::LogTemplateError(const char* problem, RazezAraruz::Object* context)
{
    const std::string message = std::string(problem) + " (" + NameOf(context) + ")";
    RazezAraruz::Debug::LogErrorWithContext(scripting::StringNew(message.c_str()), context);
}

// Checks the template and prepares it for copying. Show calls this until it succeeds, so a
// rejected template is examined and logged again at the next attempt. m_ValidTemplate carries the
// result, and the template is left inactive on each path that got as far as activating it.
void TMP_Dropdown::SetUpTemplate()
{
    m_ValidTemplate = false;
    if (!Alive(m_Template))
    {
        LogTemplateError(kDropdownNoTemplateError, this);
        return;
    }
    GameObject* templateObject = m_Template->get_gameObject();
    // The search for the toggle below does not include inactive objects, so the template has to be
    // active while it is examined.
    templateObject->SetActive(true);
    Toggle* itemToggle = m_Template->GetComponentInChildren<Toggle>();
    m_ValidTemplate = true;
    const char* problem = nullptr;
    // The order matters: the toggle must be known to exist before its transform is used. It must
    // also sit below the template root, because Show later takes the row's parent as the content
    // to fill. A missing item text or image is accepted; one that is set has to lie under the
    // toggle, or the copied rows would not carry their own.
    if (!Alive(itemToggle) ||
        RazezAraruz::Object::CompareBaseObjects(itemToggle->get_transform(), m_Template))
        problem = kDropdownNoItemError;
    else if (RectOf(itemToggle->get_transform()->get_parent()) == nullptr)
        problem = kDropdownItemParentError;
    else if (Alive(m_ItemText) && !m_ItemText->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = kDropdownItemTextError;
    else if (Alive(m_ItemImage) && !m_ItemImage->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = kDropdownItemImageError;
    if (problem != nullptr)
    {
        m_ValidTemplate = false;
        LogTemplateError(problem, m_Template);
        templateObject->SetActive(false);
        return;
    }
    // Records the row's parts on the template itself, so they travel with each copy. AddItem then
    // fills a row through these fields without searching for its children.
    TMP_DropdownItem* item = itemToggle->get_gameObject()->AddComponent<TMP_DropdownItem>();
    if (Alive(item))
    {
        item->m_Text = m_ItemText;
        item->m_Image = m_ItemImage;
        item->m_Toggle = itemToggle;
        item->m_RectTransform = RectOf(itemToggle->get_transform());
    }
    // A canvas with its own sorting lifts the list above the surrounding UI, the raycaster lets
    // that canvas take touches, and the canvas group holds the alpha that the fade writes.
    // Components already on the template are reused.
    if (Canvas* listCanvas = GetOrAddComponent<Canvas>(templateObject); Alive(listCanvas))
    {
        listCanvas->set_overrideSorting(true);
        listCanvas->set_sortingOrder(kDropdownListSortingOrder);
    }
    GetOrAddComponent<GraphicRaycaster>(templateObject);
    GetOrAddComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    m_ValidTemplate = Alive(item);
}

void TMP_Dropdown::Show()
{
    // The last condition also covers a list that is still fading out, so a click during the fade
    // opens nothing.
    if (!IsOperational() || !IsInteractable() || Alive(m_ShownList))
        return;
    if (!m_ValidTemplate)
    {
        SetUpTemplate();
        if (!m_ValidTemplate)
            return;
    }
    // The template may have gone since it was checked.
    if (!Alive(m_Template))
    {
        m_ValidTemplate = false;
        return;
    }
    // The list is borrowed from a pool, so the canvas is taken out of it before it is released and
    // the list is not touched again.
    scripting::List<Canvas*>* canvases = TMP_ListPool<Canvas*>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    // The search starts at the dropdown and goes up, so element 0 is the nearest active canvas and
    // not the topmost. It serves as the bounds for the list and as the parent of the blocker.
    // Without one nothing is shown.
    Canvas* rootCanvas = canvases->GetCount() > 0 ? canvases->GetItem(0) : nullptr;
    TMP_ListPool<Canvas*>::Release(canvases);
    if (!Alive(rootCanvas))
        return;

    GameObject* templateObject = m_Template->get_gameObject();
    // From here on every exit must switch the template off again, or it would stay visible beside
    // the list.
    templateObject->SetActive(true);
    GameObject* list = CreateListObject(templateObject);
    if (!Alive(list))
    {
        templateObject->SetActive(false);
        return;
    }
    // Stored before the copy is checked, so DestroyShownList can remove it if its parts turn out
    // to be missing.
    m_ShownList = list;
    list->set_name(scripting::StringNew(kDropdownListName));
    list->SetActive(true);
    RectTransform* listRect = RectOf(list->get_transform());
    // Passing false keeps the local layout. This also covers a CreateListObject that returns a
    // copy made somewhere else.
    list->get_transform()->SetParent(m_Template->get_transform()->get_parent(), false);

    // This is the row inside the copied list, not the one in the original template. The rows are
    // copied from it, and inactive objects are searched too.
    TMP_DropdownItem* itemTemplate = list->GetComponentInChildren<TMP_DropdownItem>(true);
    RectTransform* content = Alive(itemTemplate) && Alive(itemTemplate->m_RectTransform)
                                 ? RectOf(itemTemplate->m_RectTransform->get_parent())
                                 : nullptr;
    if (listRect == nullptr || content == nullptr)
    {
        // The copy lost its item (a derived CreateListObject): nothing to show.
        DestroyShownList();
        templateObject->SetActive(false);
        return;
    }
    itemTemplate->get_gameObject()->SetActive(true);

    // Measures the gaps between the row and the content edges. This has to happen before the
    // content is resized below. For example, a row 20 high centred in content 28 high, both with
    // centred pivots, gives offsetMin.y = -10 + 14 + 0 = 4 and offsetMax.y = 10 - 14 + 0 = -4.
    const Rect contentRect = content->get_rect();
    const Rect itemRect = itemTemplate->m_RectTransform->get_rect();
    const Vector3 itemPosition = itemTemplate->m_RectTransform->get_localPosition();
    const Vector2 offsetMin{itemRect.get_xMin() - contentRect.get_xMin() + itemPosition.x,
                            itemRect.get_yMin() - contentRect.get_yMin() + itemPosition.y};
    const Vector2 offsetMax{itemRect.get_xMax() - contentRect.get_xMax() + itemPosition.x,
                            itemRect.get_yMax() - contentRect.get_yMax() + itemPosition.y};
    const Vector2 itemSize = itemRect.get_size();

    ItemList* items = Items();
    // AddItem numbers rows by the current count, so rows left from an earlier list would shift the
    // names and the height computed below.
    items->Clear();
    OptionList* options = get_options();
    Toggle* previous = nullptr;
    for (std::int32_t i = 0; i < options->GetCount(); ++i)
    {
        TMP_DropdownItem* item = AddItem(options->GetItem(i), itemTemplate, items);
        if (item == nullptr)
            continue;
        Toggle* toggle = item->m_Toggle;
        if (!Alive(toggle))
            continue;
        // Set before the listener is added, so marking the current option does not count as a
        // choice by the user.
        toggle->set_isOn(i == m_Value);
        auto* choice = static_cast<TMP_DropdownItemChoice*>(
            scripting::ObjectNew(TMP_DropdownItemChoice::ManagedClass()));
        choice->m_Dropdown = this;
        choice->m_Toggle = toggle;
        toggle->get_onValueChanged()->AddListener(
            RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<bool>,
                                                 &TMP_DropdownItemChoice::Chosen>(choice));
        // Selecting the current option's row makes keyboard or gamepad movement start there.
        if (toggle->get_isOn())
            toggle->Select();
        // Links neighbouring rows in both directions: down and right lead to the next row, up and
        // left to the previous one. With rows A, B and C, B gets its link to A in one pass and its
        // link to C in the next. The navigation is edited in local copies, so it must be written
        // back, and reading it again each pass keeps the links already set.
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
        previous = toggle;
    }

    // Room for all rows plus the gaps measured above: three rows of 20 with offsets 4 and -4 give
    // 60 + 4 + 4 = 68.
    const Vector2 contentSize = content->get_sizeDelta();
    content->set_sizeDelta(
        Vector2{contentSize.x, itemSize.y * float(items->GetCount()) + offsetMin.y - offsetMax.y});
    // Shrinks a list taller than its content and never enlarges it. A list 150 high over content
    // of 68 loses 82; with content of 200 it keeps its height and the rest is reached by
    // scrolling.
    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
    {
        const Vector2 listSize = listRect->get_sizeDelta();
        listRect->set_sizeDelta(Vector2{listSize.x, listSize.y - extra});
    }

    // Mirrored on each axis where a corner leaves the nearest canvas.
    scripting::Array* corners = RazezAraruz::UI::NewCorners();
    // Read after the height is final, since a list that was shortened may now fit. The corners are
    // taken once, so both axes are judged by the position before any mirroring.
    listRect->GetWorldCorners(corners);
    if (RectTransform* rootRect = RectOf(rootCanvas->get_transform()))
    {
        const Rect rootArea = rootRect->get_rect();
        const Vector3* world = scripting::ArrayData<Vector3>(corners);
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            const float low = axis == 0 ? rootArea.get_xMin() : rootArea.get_yMin();
            const float high = axis == 0 ? rootArea.get_xMax() : rootArea.get_yMax();
            bool outside = false;
            for (int corner = 0; corner < 4 && !outside; ++corner)
            {
                // The corners are compared in the canvas's own space, where its rectangle is
                // defined, so the canvas's scale and position drop out. One corner outside is
                // enough to mirror that axis.
                const Vector3 local = rootRect->InverseTransformPoint(world[corner]);
                const float v = axis == 0 ? local.x : local.y;
                outside = v < low || v > high;
            }
            if (outside)
                RectTransformUtility::MirrorLayoutOnAxis(listRect, axis, false, false);
        }
    }

    const std::int32_t count = items->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        RectTransform* rect = items->GetItem(i)->m_RectTransform;
        if (!Alive(rect))
            continue;
        // Anchors each row to the bottom of the content and counts upwards, so the first option
        // ends on top. With three rows of 20, offsetMin.y 4 and pivot 0.5, row 0 sits at 4 + 40 +
        // 10 = 54 and row 2 at 4 + 0 + 10 = 14. Row 0 then spans 44 to 64, leaving the gap of 4
        // below the top at 68.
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

    FadeListFrom(kDropdownFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // Left active, the copied template row would appear as an extra entry. It stays in place as
    // the content's first child, which SelectItem counts on.
    itemTemplate->get_gameObject()->SetActive(false);
    // Comes last because the blocker takes its sorting from the canvas of the list now held in
    // m_ShownList.
    m_Blocker = CreateBlocker(rootCanvas);
}

// Makes one row and appends it to items, returning null if no copy could be made. A row lacking a
// toggle, text or image is still added, with just the parts it has filled.
TMP_DropdownItem* TMP_Dropdown::AddItem(TMP_OptionData* option, TMP_DropdownItem* itemTemplate,
                                        ItemList* items)
{
    TMP_DropdownItem* item = CreateItemObject(itemTemplate);
    if (!Alive(item))
        return nullptr;
    if (Alive(item->m_RectTransform))
        item->m_RectTransform->SetParent(itemTemplate->m_RectTransform->get_parent(), false);
    item->get_gameObject()->SetActive(true);
    item->get_gameObject()->set_name(ItemName(items->GetCount(), option));
    // Clears the state copied from the template, so a template toggle left on does not mark every
    // row as chosen. Show turns on the right one afterwards.
    if (Alive(item->m_Toggle))
        item->m_Toggle->set_isOn(false);
    if (Alive(item->m_Text))
        item->m_Text->set_text(option != nullptr ? option->get_text() : nullptr);
    if (Alive(item->m_Image))
    {
        Sprite* image = option != nullptr ? option->get_image() : nullptr;
        item->m_Image->set_sprite(image);
        item->m_Image->set_enabled(Alive(image));
    }
    items->Add(item);
    return item;
}

// Builds an invisible button over the whole canvas, so a press outside the list closes it and does
// not reach the controls underneath.
GameObject* TMP_Dropdown::CreateBlockerBody(Canvas* rootCanvas)
{
    auto* blocker = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    blocker->ConstructWithName(scripting::StringNew(kDropdownBlockerName));
    if (RectTransform* rect = blocker->AddComponent<RectTransform>(); Alive(rect))
    {
        rect->SetParent(rootCanvas->get_transform(), false);
        // Anchors at opposite corners with zero size delta stretch the rectangle to exactly the
        // canvas, and it follows when the canvas is resized.
        rect->set_anchorMin(Vector2{0.0f, 0.0f});
        rect->set_anchorMax(Vector2{1.0f, 1.0f});
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    }
    Canvas* canvas = blocker->AddComponent<Canvas>();
    Canvas* listCanvas = Alive(m_ShownList) ? m_ShownList->GetComponent<Canvas>() : nullptr;
    if (Alive(canvas))
    {
        canvas->set_overrideSorting(true);
        if (Alive(listCanvas))
        {
            // Sorting order is compared within a layer, so the list's layer is copied first. One
            // step below the list keeps the rows in front while the blocker covers what was drawn
            // beneath them.
            canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
            canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
        }
    }
    blocker->AddComponent<GraphicRaycaster>();
    // The invisible image takes the touches only through a canvas renderer of its own.
    blocker->AddComponent<RazezAraruz::CanvasRenderer>();
    if (Image* image = blocker->AddComponent<Image>(); Alive(image))
        image->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (Button* button = blocker->AddComponent<Button>(); Alive(button))
        button->get_onClick()->AddListener(
            RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<>, &TMP_Dropdown::Hide>(
                this));
    return blocker;
}

void TMP_Dropdown::DestroyBlockerBody(GameObject* blocker)
{
    RazezAraruz::Object::Destroy(blocker);
}

// The copies are made in the parent Show and AddItem put them under: a copy made loose wakes its
// texts at the root, which fixes its rectangle's anchored position to its local one, and moving it
// under the parent afterwards would place it off by the parent's anchor offset (and mark every
// graphic's layout a second time).
GameObject* TMP_Dropdown::CreateListObjectBody(GameObject* templateObject)
{
    return RazezAraruz::Object::Instantiate<GameObject>(templateObject,
                                                        templateObject->get_transform()->get_parent(), false);
}

void TMP_Dropdown::DestroyListObjectBody(GameObject* list)
{
    RazezAraruz::Object::Destroy(list);
}

TMP_DropdownItem* TMP_Dropdown::CreateItemObjectBody(TMP_DropdownItem* itemTemplate)
{
    Transform* parent =
        Alive(itemTemplate->m_RectTransform) ? itemTemplate->m_RectTransform->get_parent() : nullptr;
    return RazezAraruz::Object::Instantiate<TMP_DropdownItem>(itemTemplate, parent, false);
}

// Also runs when nothing is shown, and then just selects the dropdown. The blocker goes at once,
// so the rest of the UI responds while the list is still fading. Returning the selection to the
// dropdown keeps it off a row that is about to be destroyed.
void TMP_Dropdown::Hide()
{
    if (Alive(m_ShownList))
    {
        FadeList(kDropdownFadeSeconds, 0.0f);
        if (IsOperational())
            StartCoroutine(DestroyListAfterDelay(kDropdownFadeSeconds));
        else
            // No coroutine can run on an inactive dropdown: the list and its items go now, so the
            // list is not left shown for ever, refusing every later Show.
            DestroyShownList();
    }
    if (Alive(m_Blocker))
        DestroyBlocker(m_Blocker);
    m_Blocker = nullptr;
    Select();
}

// Gives up the rows before the list that contains them, then clears both records so that Show can
// build again. It can be called with no list shown.
void TMP_Dropdown::DestroyShownList()
{
    ItemList* items = Items();
    for (std::int32_t i = 0; i < items->GetCount(); ++i)
        if (TMP_DropdownItem* item = items->GetItem(i); Alive(item))
            DestroyItemObject(item);
    items->Clear();
    if (Alive(m_ShownList))
        DestroyListObject(m_ShownList);
    m_ShownList = nullptr;
}

scripting::IEnumerator* TMP_Dropdown::DestroyListAfterDelay(float delay)
{
    // The list is captured now, when the wait is set up, which lets the coroutine tell later
    // whether m_ShownList is still the same one.
    return scripting::CoroutineEnumerator::Start(DestroyingListAfter(this, m_ShownList, delay));
}

// Starts from the alpha the list has at this moment: hiding at 0.4, halfway through fading in,
// fades from 0.4 to 0 without a jump to full.
void TMP_Dropdown::FadeList(float duration, float alpha)
{
    if (!Alive(m_ShownList))
        return;
    CanvasGroup* group = m_ShownList->GetComponent<CanvasGroup>();
    const float start = Alive(group) ? group->get_alpha() : 1.0f;
    FadeListFrom(duration, start, alpha);
}

void TMP_Dropdown::FadeListFrom(float duration, float start, float alpha)
{
    // Nothing to animate when both ends are equal. NaN never equals itself, so two NaN values need
    // a test of their own.
    if (start == alpha || (std::isnan(start) && std::isnan(alpha)))
        return;
    if (m_AlphaTweenRunner == nullptr)
    {
        // A dropdown that never woke (made by copy or from code before its wake) still fades.
        m_AlphaTweenRunner = TMP_TweenRunner<FloatTween>::New();
        m_AlphaTweenRunner->Init(this);
    }
    FloatTween tween{};
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(alpha);
    tween.AddOnChangedCallback(
        RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<float>,
                                             &TMP_Dropdown::SetListAlpha>(this));
    tween.set_ignoreTimeScale(true);
    m_AlphaTweenRunner->StartTween(tween);
}

// Runs on each step of the fade. The list is looked up afresh because it may have been destroyed
// while the tween was still running.
void TMP_Dropdown::SetListAlpha(float alpha)
{
    if (!Alive(m_ShownList))
        return;
    if (CanvasGroup* group = m_ShownList->GetComponent<CanvasGroup>(); Alive(group))
        group->set_alpha(alpha);
}

void TMP_Dropdown::SelectItem(Toggle* toggle)
{
    if (!Alive(toggle))
        return;
    // Pressing the row that is already chosen turns its toggle off, so it is turned back on; the
    // choice still closes the list.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Transform* transform = toggle->get_transform();
    Transform* parent = transform->get_parent();
    // The row's place among its siblings gives the value: the third option is child 3 and yields
    // 2. The template row itself would yield -1, the same as no match, and is ignored below.
    std::int32_t selected = -1;
    for (std::int32_t i = 0; Alive(parent) && i < parent->get_childCount(); ++i)
    {
        if (RazezAraruz::Object::CompareBaseObjects(parent->GetChild(i), transform))
        {
            // The content's first child is the inactive item template.
            selected = i - 1;
            break;
        }
    }
    if (selected < 0)
        return;
    // Stored before hiding, so listeners to the change event run while the list is still shown.
    // Choosing the current option during play raises no event but still hides the list.
    set_value(selected);
    Hide();
}

// Click and submit both lead to Show, whose first check makes a repeated press do nothing while a
// list is up.
void TMP_Dropdown::HandlePointerClick(PointerEventRecord*)
{
    Show();
}

void TMP_Dropdown::HandleSubmit(UIEventRecord*)
{
    Show();
}

void TMP_Dropdown::HandleCancel(UIEventRecord*)
{
    Hide();
}
} // namespace TextMesh

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;
using namespace TextMesh;

namespace TextMesh
{
void TMP_OptionData::Construct() {}

void TMP_OptionData::ConstructWithText(scripting::String* text)
{
    m_Text = text;
}

void TMP_OptionData::ConstructWithImage(RazezAraruz::Sprite* image)
{
    m_Image = image;
}

void TMP_OptionData::ConstructWithTextAndImage(scripting::String* text, RazezAraruz::Sprite* image)
{
    m_Text = text;
    m_Image = image;
}

// May be null. ItemName then leaves out the text part, and RefreshCaption shows an empty caption.
scripting::String* TMP_OptionData::get_text()
{
    return m_Text;
}

void TMP_OptionData::set_text(scripting::String* value)
{
    m_Text = value;
}

RazezAraruz::Sprite* TMP_OptionData::get_image()
{
    return m_Image;
}

void TMP_OptionData::set_image(RazezAraruz::Sprite* value)
{
    m_Image = value;
}

// The same member table is included here to define the members and again below to register them,
// so both passes work from one list. The other classes follow the same pattern.
#define SCRIPTING_MEMBERS_DEFINE TMP_OptionData
#include "Managed/TextMesh/Dropdown/TMP_OptionData.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_OptionData, kTextMeshNamespace, "TMP_OptionData", kTextMeshFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_OptionData.members.inc"
}

namespace TextMesh
{
void TMP_OptionDataList::Construct()
{
    m_Options = OptionList::New();
}

// Stores the pointer as given, null included; get_options replaces a null with an empty list when
// next asked.
void TMP_OptionDataList::set_options(OptionList* value)
{
    m_Options = value;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_OptionDataList
#include "Managed/TextMesh/Dropdown/TMP_OptionDataList.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_OptionDataList, kTextMeshNamespace, "TMP_OptionDataList", kTextMeshFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_OptionDataList.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_DropdownItemChoice
#include "Managed/TextMesh/Dropdown/TMP_DropdownItemChoice.members.inc"
} // namespace TextMesh

// One of these is made for each row with a toggle, pairing the dropdown with that toggle for the
// listener. Scripts see it as a type nested in TMP_Dropdown, although the C++ type stands outside
// it.
SCRIPTING_NESTED_CLASS(TMP_DropdownItemChoice, TMP_Dropdown, "ItemChoice")
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_DropdownItemChoice.members.inc"
}

namespace TextMesh
{
TMP_TextBase* TMP_DropdownItem::get_text()
{
    return m_Text;
}

void TMP_DropdownItem::set_text(TMP_TextBase* value)
{
    m_Text = value;
}

RazezAraruz::UI::Image* TMP_DropdownItem::get_image()
{
    return m_Image;
}

void TMP_DropdownItem::set_image(RazezAraruz::UI::Image* value)
{
    m_Image = value;
}

RazezAraruz::RectTransform* TMP_DropdownItem::get_rectTransform()
{
    return m_RectTransform;
}

void TMP_DropdownItem::set_rectTransform(RazezAraruz::RectTransform* value)
{
    m_RectTransform = value;
}

RazezAraruz::UI::Toggle* TMP_DropdownItem::get_toggle()
{
    return m_Toggle;
}

void TMP_DropdownItem::set_toggle(RazezAraruz::UI::Toggle* value)
{
    m_Toggle = value;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_DropdownItem
#include "Managed/TextMesh/Dropdown/TMP_DropdownItem.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_DropdownItem, kTextMeshNamespace, "TMP_DropdownItem", kTextMeshFileName)
{
    // Declares the interfaces through which the event system reaches HandlePointerEnter and
    // HandleCancel on a row.
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<ICancelReceiver>();
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_DropdownItem.members.inc"
}

namespace TextMesh
{
RazezAraruz::RectTransform* TMP_Dropdown::get_template()
{
    return m_Template;
}

TMP_TextBase* TMP_Dropdown::get_captionText()
{
    return m_CaptionText;
}

RazezAraruz::UI::Image* TMP_Dropdown::get_captionImage()
{
    return m_CaptionImage;
}

TMP_TextBase* TMP_Dropdown::get_itemText()
{
    return m_ItemText;
}

RazezAraruz::UI::Image* TMP_Dropdown::get_itemImage()
{
    return m_ItemImage;
}

// Listeners on the former event are not carried over. After a null, get_onValueChanged makes a
// fresh event on its next call.
void TMP_Dropdown::set_onValueChanged(TMP_DropdownEvent* value)
{
    m_OnValueChanged = value;
}

// Returns the stored number without checking it against the options, so it can lie past the end
// once options have been removed, or be -1 when set outside play with no options.
std::int32_t TMP_Dropdown::get_value()
{
    return m_Value;
}

// Empty because the rows are children of the list's content and go when the list object is
// destroyed.
void TMP_Dropdown::DestroyItemObjectBody(TMP_DropdownItem*) {}

#define SCRIPTING_MEMBERS_DEFINE TMP_Dropdown
#include "Managed/TextMesh/Dropdown/TMP_Dropdown.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_Dropdown, kTextMeshNamespace, "TMP_Dropdown", kTextMeshFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kDropdownMenuPath, kDropdownMenuOrder);
    // Click and submit open the list and cancel closes it; each interface here pairs with one of
    // the Handle methods.
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<ICancelReceiver>();
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_Dropdown.members.inc"
}
