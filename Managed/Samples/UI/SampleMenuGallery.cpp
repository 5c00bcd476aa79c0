// Samples.MenuGallery: every standard control built by the factory in one vertical group, each
// logging its settled value (SampleMenuGallery.h).
#include "Managed/Samples/UI/SampleMenuGallery.h"

#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.h"
#include "Managed/RazezAraruz.UI/Controls/SelectableRecords.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using namespace RazezAraruz::UI;
namespace names = controlnames;

void Log(const std::string& line)
{
    RazezAraruz::Debug::Log(scripting::StringNew(line.c_str()));
}

// Gives 0.754 as "0.75" and 1 as "1.00". The size passed to snprintf cuts off a very large value
// instead of letting it run past the 32 characters.
std::string TwoDecimals(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// The cast is unchecked, so pass only objects whose transform is a RectTransform.
RectTransform* RectOf(GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// The child of that name directly under the object, or null.
GameObject* ChildNamed(GameObject* parent, const char* name)
{
    // Accepting a null parent lets lookups be nested: if an outer level is missing, the inner call
    // simply returns null as well.
    if (parent == nullptr)
        return nullptr;
    RazezAraruz::Transform* child = parent->get_transform()->Find(scripting::StringNew(name));
    return child != nullptr ? child->get_gameObject() : nullptr;
}

// The control under the group at the height it takes there.
void PlaceInGroup(GameObject* control, GameObject* group, float height)
{
    // With the minimum equal to the preferred height, and Build turning off height expansion, the
    // group has no room to shrink or stretch the control.
    DefaultControlFactory::AttachTo(control, group);
    LayoutElement* element = control->AddComponent<LayoutElement>();
    element->set_preferredHeight(height);
    element->set_minHeight(height);
}

// Every text of the control at the gallery's size.
void EnlargeTexts(GameObject* control, std::int32_t size)
{
    // The true argument takes in texts on inactive children too, so parts that are hidden at first
    // get the same size as the visible ones.
    scripting::List<UIText*>* texts = scripting::List<UIText*>::New();
    control->GetComponentsInChildren<UIText>(true, texts);
    for (std::int32_t i = 0; i < texts->m_Size; ++i)
        texts->Data()[i]->set_fontSize(size);
}

// A null object is skipped, so the result of ChildNamed can be passed straight in.
void SetRect(GameObject* gameObject, Vector2 anchoredPosition, Vector2 size)
{
    if (gameObject == nullptr)
        return;
    RectTransform* rect = RectOf(gameObject);
    rect->set_anchoredPosition(anchoredPosition);
    rect->set_sizeDelta(size);
}

// The check box grown to the toggle's height and the label moved beside it.
void ShapeToggle(GameObject* toggle)
{
    // With a toggle height of 60 the box is 40 wide. Its centre offset of 30 is half the box plus
    // a margin of 10, so it spans 10 to 50 and leaves 10 free on either side.
    const float box = kGalleryToggleHeight - 20.0f;
    SetRect(ChildNamed(toggle, names::kBackground), Vector2{box / 2.0f + 10.0f, -(box / 2.0f + 10.0f)},
            Vector2{box, box});
    SetRect(ChildNamed(ChildNamed(toggle, names::kBackground), names::kCheckmark), Vector2{0.0f, 0.0f},
            Vector2{box, box});
    if (GameObject* label = ChildNamed(toggle, names::kLabel))
    {
        RectTransform* rect = RectOf(label);
        // The label starts at 40 + 30 = 70, which is 20 past the box's right edge at 50.
        rect->set_offsetMin(Vector2{box + 30.0f, 0.0f});
        rect->set_offsetMax(Vector2{0.0f, 0.0f});
        UIText* text = label->GetComponent<UIText>();
        text->set_text(scripting::StringNew(kGalleryToggleLabel));
        text->set_alignment(RazezAraruz::TextAnchor::MiddleLeft);
        text->set_color(kGalleryLabelColor);
    }
}

// Rows "Row 1" ... stacked from the top of the content, alternately shaded; the content as tall as
// they are. Only vertical scrolling, without inertia, so a drag leaves the position where the finger
// left it.
void FillScrollView(GameObject* view, ScrollRect* scroll, DefaultControlResources resources)
{
    scroll->set_horizontal(false);
    scroll->set_inertia(false);
    if (GameObject* horizontal = ChildNamed(view, names::kHorizontalScrollbar))
    {
        // The scroll rect lets go of the horizontal bar before the bar is hidden, so it no longer
        // refers to an object that is switched off.
        scroll->set_horizontalScrollbar(nullptr);
        horizontal->SetActive(false);
    }
    RectTransform* content = scroll->get_content();
    // 20 rows of 40 make the content 800 tall against a view of 360, so there is something to
    // scroll. The row count and row height must stay in step with the positions set in the loop.
    content->set_sizeDelta(Vector2{0.0f, kGalleryRows * kGalleryRowHeight});
    GameObject* contentObject = content->get_gameObject();
    for (std::int32_t row = 0; row < kGalleryRows; ++row)
    {
        const std::string name = kGalleryRowPrefix + std::to_string(row + 1);
        GameObject* rowObject =
            DefaultControlFactory::CreateRoot(name.c_str(), Vector2{0.0f, kGalleryRowHeight});
        DefaultControlFactory::AttachTo(rowObject, contentObject);
        RectTransform* rect = RectOf(rowObject);
        // The anchors stretch the row across the content's top edge, so its width of 0 means no
        // more and no less than the content's width. With the pivot at the top, the anchored
        // position is the row's upper edge: row index 3, named "Row 4", sits at -120.
        rect->set_anchorMin(Vector2{0.0f, 1.0f});
        rect->set_anchorMax(Vector2{1.0f, 1.0f});
        rect->set_pivot(Vector2{0.5f, 1.0f});
        rect->set_anchoredPosition(Vector2{0.0f, -row * kGalleryRowHeight});
        // The canvas renderer is added before the image, which draws through it.
        rowObject->AddComponent<RazezAraruz::CanvasRenderer>();
        Image* shade = rowObject->AddComponent<Image>();
        // Shading goes by the zero-based index, so "Row 1" gets the lighter grey and "Row 2" the
        // darker.
        const float grey = row % 2 == 0 ? 0.92f : 0.78f;
        shade->set_color(RazezAraruz::Color{grey, grey, grey, 1.0f});

        GameObject* label = DefaultControlFactory::CreateText(resources);
        DefaultControlFactory::AttachTo(label, rowObject);
        RectTransform* labelRect = RectOf(label);
        labelRect->set_anchorMin(Vector2{0.0f, 0.0f});
        labelRect->set_anchorMax(Vector2{1.0f, 1.0f});
        // Insets the label by 16 at the left and right; the right offset is negative because it is
        // measured from the right anchor.
        labelRect->set_offsetMin(Vector2{16.0f, 0.0f});
        labelRect->set_offsetMax(Vector2{-16.0f, 0.0f});
        UIText* text = label->GetComponent<UIText>();
        text->set_text(scripting::StringNew(name.c_str()));
        text->set_alignment(RazezAraruz::TextAnchor::MiddleLeft);
    }
}

// The arrow, the list and its item grown for a finger.
void ShapeDropdown(GameObject* dropdown)
{
    SetRect(ChildNamed(dropdown, names::kArrow), Vector2{-30.0f, 0.0f}, Vector2{30.0f, 30.0f});
    GameObject* listTemplate = ChildNamed(dropdown, names::kTemplate);
    GameObject* content = ChildNamed(ChildNamed(listTemplate, names::kViewport), names::kContent);
    GameObject* item = ChildNamed(content, names::kItem);
    // A missing viewport shows up here as a null content. The arrow has already been shaped by
    // then, and the list keeps its default sizes.
    if (listTemplate == nullptr || content == nullptr || item == nullptr)
        return;
    // The list is 3 * 50 + 10 = 160 tall, room for the three options without scrolling. The
    // content is 8 taller than its single item, 58 against 50.
    RectOf(listTemplate)->set_sizeDelta(Vector2{0.0f, 3.0f * kGalleryItemHeight + 10.0f});
    RectOf(content)->set_sizeDelta(Vector2{0.0f, kGalleryItemHeight + 8.0f});
    RectOf(item)->set_sizeDelta(Vector2{0.0f, kGalleryItemHeight});
    SetRect(ChildNamed(item, names::kItemCheckmark), Vector2{20.0f, 0.0f}, Vector2{30.0f, 30.0f});
    // The checkmark, 30 wide around 20, ends at 35, so a label starting at 45 stays clear of it.
    if (GameObject* label = ChildNamed(item, names::kItemLabel))
        RectOf(label)->set_offsetMin(Vector2{45.0f, 1.0f});
}

// Ties the relay to its gallery and kind right after adding it. Until m_Gallery is set, the
// relay's handlers do nothing.
MenuGalleryRelease* AddRelease(MenuGallery* gallery, GameObject* control, GalleryRelease kind)
{
    auto* relay = control->AddComponent<MenuGalleryRelease>();
    if (relay != nullptr)
    {
        relay->m_Gallery = gallery;
        relay->m_Kind = static_cast<std::int32_t>(kind);
    }
    return relay;
}
} // namespace

// Both kinds of relay have this handler, so the kind is checked: lifting the finger from the
// scroll view logs nothing here. A plain tap on the slider does report, since no drag is required.
void MenuGalleryRelease::HandlePointerUp(RazezAraruz::EventSystems::PointerEventRecord*)
{
    if (m_Gallery != nullptr && m_Kind == static_cast<std::int32_t>(GalleryRelease::kSliderTouchEnded))
        m_Gallery->Released(m_Kind);
}

// The counterpart for the scroll view. The end of a drag on the slider is ignored here, otherwise
// one gesture would be logged twice.
void MenuGalleryRelease::HandleDragEnd(RazezAraruz::EventSystems::PointerEventRecord*)
{
    if (m_Gallery != nullptr && m_Kind == static_cast<std::int32_t>(GalleryRelease::kScrollDragEnded))
        m_Gallery->Released(m_Kind);
}

void MenuGallery::Start()
{
    Build();
}

// Returns true when the gallery stands, whether built now or earlier, and false when the object
// can't hold it. The check on the transform comes before anything is created, so a refused call
// leaves no half-built controls.
bool MenuGallery::Build()
{
    // m_Toggle doubles as the mark that the gallery exists; it is assigned only after all five
    // controls have been created.
    if (m_Toggle != nullptr)
        return true;
    GameObject* group = get_gameObject();
    // Compares the exact class, not a base class, so a plain transform is turned away before
    // layout is attempted.
    if (group->get_transform()->m_Class != RectTransform::ManagedClass())
    {
        RazezAraruz::Debug::LogError(scripting::StringNew("MenuGallery: its object has no rect transform"));
        return false;
    }
    // The sprites are matched by position, so their order here must follow the order of the fields
    // in DefaultControlResources.
    const DefaultControlResources resources{
        m_Standard, m_Background, m_InputFieldBackground, m_Knob, m_Checkmark, m_DropdownArrow, m_Mask};

    // A layout group already on the object is reused, but the settings below overwrite its own.
    VerticalLayoutGroup* layout = group->GetComponent<VerticalLayoutGroup>();
    if (layout == nullptr)
        layout = group->AddComponent<VerticalLayoutGroup>();
    layout->set_spacing(kGallerySpacing);
    layout->set_driveChildWidth(true);
    layout->set_driveChildHeight(true);
    layout->set_expandChildWidth(true);
    // Spare height stays empty instead of being shared out. The controls need 60 + 50 + 360 + 70 +
    // 70 = 610, plus four gaps of 30, so 730 in all before any padding.
    layout->set_expandChildHeight(false);

    // The order of the PlaceInGroup calls from here on is the order of the controls from top to
    // bottom.
    GameObject* toggle = DefaultControlFactory::CreateToggle(resources);
    ShapeToggle(toggle);
    PlaceInGroup(toggle, group, kGalleryToggleHeight);

    GameObject* slider = DefaultControlFactory::CreateSlider(resources);
    PlaceInGroup(slider, group, kGallerySliderHeight);

    GameObject* view = DefaultControlFactory::CreateScrollView(resources);
    PlaceInGroup(view, group, kGalleryScrollHeight);

    GameObject* dropdown = DefaultControlFactory::CreateDropdown(resources);
    ShapeDropdown(dropdown);
    PlaceInGroup(dropdown, group, kGalleryDropdownHeight);

    GameObject* input = DefaultControlFactory::CreateInputField(resources);
    PlaceInGroup(input, group, kGalleryInputHeight);

    ScrollRect* scroll = view->GetComponent<ScrollRect>();
    // The rows must exist before the texts are enlarged, or their labels would keep the factory's
    // font size.
    FillScrollView(view, scroll, resources);
    for (GameObject* control : {toggle, view, dropdown, input})
        EnlargeTexts(control, kGalleryFontSize);

    m_Toggle = toggle->GetComponent<Toggle>();
    m_Slider = slider->GetComponent<Slider>();
    m_Scroll = scroll;
    m_Dropdown = dropdown->GetComponent<Dropdown>();
    m_Input = input->GetComponent<InputField>();

    using RazezAraruz::Events::EngineDelegate;
    using RazezAraruz::Events::HandlerDelegate;
    // Listeners are added last, so value changes made while building are not logged.
    m_Toggle->get_onValueChanged()->AddListener(
        HandlerDelegate<EngineDelegate<bool>, &MenuGallery::ToggleChanged>(this));
    m_Dropdown->get_onValueChanged()->AddListener(
        HandlerDelegate<EngineDelegate<std::int32_t>, &MenuGallery::DropdownChanged>(this));
    m_Input->get_onEndEdit()->AddListener(
        HandlerDelegate<EngineDelegate<scripting::String*>, &MenuGallery::InputEnded>(this));
    // The slider and scroll view get relays in place of value listeners, because their values
    // change all through a drag and only the final one is wanted.
    AddRelease(this, slider, GalleryRelease::kSliderTouchEnded);
    AddRelease(this, view, GalleryRelease::kScrollDragEnded);
    return true;
}

void MenuGallery::ToggleChanged(bool isOn)
{
    Log(std::string(kGalleryTogglePrefix) + (isOn ? "true" : "false"));
}

void MenuGallery::DropdownChanged(std::int32_t index)
{
    Log(kGalleryDropdownPrefix + std::to_string(index));
}

// A null text is logged as an empty one, giving "ui: input ''".
void MenuGallery::InputEnded(scripting::String* text)
{
    std::string utf8;
    if (text != nullptr)
        scripting::StringToUtf8(text, utf8);
    Log(std::string(kGalleryInputPrefix) + "'" + utf8 + "'");
}

// Reads the value at the time of release, so the line shows where the control ended up: a slider
// at 0.754 gives "ui: slider 0.75". If the control has been destroyed, or the kind is unknown,
// nothing is logged.
void MenuGallery::Released(std::int32_t kind)
{
    if (kind == static_cast<std::int32_t>(GalleryRelease::kSliderTouchEnded) &&
        RazezAraruz::Object::op_Implicit(m_Slider))
        Log(kGallerySliderPrefix + TwoDecimals(m_Slider->get_value()));
    else if (kind == static_cast<std::int32_t>(GalleryRelease::kScrollDragEnded) &&
             RazezAraruz::Object::op_Implicit(m_Scroll))
        Log(kGalleryScrollPrefix + TwoDecimals(m_Scroll->get_verticalNormalizedPosition()));
}
#define SCRIPTING_MEMBERS_DEFINE MenuGalleryRelease
#include "Managed/Samples/UI/MenuGalleryRelease.members.inc"
// The macro is given a second class name here, so the include above has to leave it undefined.
#define SCRIPTING_MEMBERS_DEFINE MenuGallery
#include "Managed/Samples/UI/MenuGallery.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::MenuGalleryRelease, Samples::kSamplesNamespace,
                Samples::kMenuGalleryReleaseClassName, Samples::kSamplesImageName)
{
    // Both receiver interfaces are registered for the one relay class, whichever control it sits
    // on; m_Kind then decides which of the two events is passed on.
    builder.Implements<RazezAraruz::EventSystems::IPointerUpReceiver>();
    builder.Implements<RazezAraruz::EventSystems::IDragEndReceiver>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/UI/MenuGalleryRelease.members.inc"
}

SCRIPTING_CLASS(Samples::MenuGallery, Samples::kSamplesNamespace, Samples::kMenuGalleryClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/UI/MenuGallery.members.inc"
}
