/*
 * Builds complete object hierarchies for the standard interface controls, from a plain panel to a
 * dropdown with its list. Each builder makes a root and its children, adds graphics and the
 * control component, wires their references, lays out the rects and finishes with GiveRenderers.
 * The scrollbar builder is reused by the dropdown and the scroll view, which rename, attach and
 * turn its result. Sizes and colours come from shared static defaults, sprites from the resources
 * argument. The root is returned without a parent, so placing it is up to the caller.
 */
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::UI
{
namespace names = controlnames;

namespace
{
// The cast is unchecked, so the object must already have a RectTransform; CreateRoot and
// CreateChild add one straight after construction.
RectTransform* RectOf(GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// Anchors are fractions of the parent's rect, from (0, 0) at the bottom left to (1, 1) at the top
// right. Where min and max are equal, sizeDelta is the size itself; where they differ, it is added
// to the parent's span, so a negative value is an inset.
void SetAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// Anchors spanning the parent with no size of their own.
void Stretch(RectTransform* rect)
{
    SetAnchors(rect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
}

Image* AddImage(GameObject* gameObject, Sprite* sprite, bool sliced, Color color)
{
    Image* image = gameObject->AddComponent<Image>();
    image->set_sprite(sprite);
    // Otherwise the image keeps the type its component starts with.
    if (sliced)
        image->set_type(ImageType::Sliced);
    image->set_color(color);
    return image;
}

// Sets the wording only. Colour and font are left to the caller, usually through
// ApplyTextDefaults, because the input field's prompt needs a colour of its own.
UIText* AddText(GameObject* gameObject, const char* wording)
{
    UIText* text = gameObject->AddComponent<UIText>();
    text->set_text(scripting::StringNew(wording));
    return text;
}

// A viewport's mask that hides its own graphic, a sliced image of the mask sprite.
void AddViewportMask(GameObject* viewport, Sprite* mask)
{
    // The mask clips to the shape of the graphic on the same object, so the image below is needed
    // even though it is not shown.
    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    Image* image = viewport->AddComponent<Image>();
    image->set_sprite(mask);
    image->set_type(ImageType::Sliced);
}

// A canvas renderer for every graphic of the hierarchy that has none: a graphic draws and takes
// touches only through one, and adding a graphic does not bring it along.
void GiveRenderers(GameObject* gameObject)
{
    // The second test makes repeated runs harmless: a scrollbar built by CreateScrollbar already
    // has its renderers when the control around it is walked. Builders call this last, since a
    // graphic added afterwards would be missed.
    if (gameObject->GetComponent<Graphic>() != nullptr &&
        gameObject->GetComponent<CanvasRenderer>() == nullptr)
        gameObject->AddComponent<CanvasRenderer>();
    Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        GiveRenderers(transform->GetChild(i)->get_gameObject());
}

// The name of a game object as text for a label.
const char* NameOf(GameObject* gameObject, std::string& storage)
{
    // The returned pointer points into storage, so the caller's string must outlive its use and
    // stay unchanged meanwhile.
    scripting::StringToUtf8(gameObject->get_name(), storage);
    return storage.c_str();
}
} // namespace

GameObject* DefaultControlFactory::CreateRoot(const char* name, Vector2 size)
{
    auto* root = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    root->ConstructWithName(scripting::StringNew(name));
    RectTransform* rect = root->AddComponent<RectTransform>();
    rect->set_sizeDelta(size);
    return root;
}

GameObject* DefaultControlFactory::CreateChild(const char* name, GameObject* parent)
{
    auto* child = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    child->ConstructWithName(scripting::StringNew(name));
    child->AddComponent<RectTransform>();
    AttachTo(child, parent);
    return child;
}

// Hangs a finished child, with all that is below it, under a parent. If the parent is not alive,
// the child is left as it is, without a parent or a layer change.
void DefaultControlFactory::AttachTo(GameObject* child, GameObject* parent)
{
    if (!RazezAraruz::Object::IsAlive(parent))
        return;
    // With false the child keeps its local values instead of its place in the world, so the rect
    // settings made for a layout still hold under the new parent.
    child->get_transform()->SetParent(parent->get_transform(), false);
    SetLayerDeep(child, parent->get_layer());
}

// Goes through the whole subtree, because an attached scrollbar brings a sliding area and a handle
// that need the parent's layer as well.
void DefaultControlFactory::SetLayerDeep(GameObject* gameObject, std::int32_t layer)
{
    gameObject->set_layer(layer);
    Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerDeep(transform->GetChild(i)->get_gameObject(), layer);
}

void DefaultControlFactory::ApplyTextDefaults(UIText* text)
{
    text->set_color(s_TextColor);
    text->AssignDefaultFont();
}

void DefaultControlFactory::ApplyTransitionDefaults(Selectable* selectable)
{
    // This is a local copy: the changes take effect only through set_colors at the end. Colours
    // not set here, such as the normal one, keep the component's own values.
    TransitionColors colors = selectable->get_colors();
    colors.set_highlightedColor(Color{0.882f, 0.882f, 0.882f, 1.0f});
    colors.set_pressedColor(Color{0.698f, 0.698f, 0.698f, 1.0f});
    colors.set_disabledColor(Color{0.521f, 0.521f, 0.521f, 1.0f});
    selectable->set_colors(colors);
}

GameObject* DefaultControlFactory::CreatePanel(Resources resources)
{
    GameObject* root = CreateRoot(names::kPanel, s_WideElementSize);
    RectTransform* rect = RectOf(root);
    SetAnchors(rect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    // Replaces the size given to CreateRoot. With the anchors at the parent's corners, zero here
    // makes the panel fill whatever it is placed under.
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    AddImage(root, resources.background, true, s_PanelColor);
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateButton(Resources resources)
{
    GameObject* root = CreateRoot(names::kButton, s_WideElementSize);
    // Made as a root and attached afterwards; its starting size does not last, since Stretch below
    // sets the size delta to zero and ties the label to the button's rect.
    GameObject* label = CreateRoot(names::kText, s_WideElementSize);
    AttachTo(label, root);
    AddImage(root, resources.standard, true, s_SelectableColor);
    ApplyTransitionDefaults(root->AddComponent<Button>());
    std::string name;
    // The caption is the object's own name, so changing the name constant changes the wording too.
    // The local string keeps the characters alive until the text has copied them into a managed
    // string.
    UIText* text = AddText(label, NameOf(root, name));
    text->set_alignment(TextAnchor::MiddleCenter);
    ApplyTextDefaults(text);
    Stretch(RectOf(label));
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateText(Resources)
{
    GameObject* root = CreateRoot(names::kText, s_WideElementSize);
    ApplyTextDefaults(AddText(root, names::kTextWording));
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateImage(Resources)
{
    GameObject* root = CreateRoot(names::kImage, s_ImageElementSize);
    root->AddComponent<Image>();
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateRawImage(Resources)
{
    GameObject* root = CreateRoot(names::kRawImage, s_ImageElementSize);
    root->AddComponent<RawImage>();
    GiveRenderers(root);
    return root;
}

// Builds two separate tracks, one for the fill and one for the handle, whose insets are matched so
// that the fill's end stays under the middle of the handle. Changing one of these numbers means
// changing the others.
GameObject* DefaultControlFactory::CreateSlider(Resources resources)
{
    GameObject* root = CreateRoot(names::kSlider, s_NarrowElementSize);
    GameObject* background = CreateChild(names::kBackground, root);
    GameObject* fillArea = CreateChild(names::kFillArea, root);
    GameObject* fill = CreateChild(names::kFill, fillArea);
    GameObject* handleArea = CreateChild(names::kHandleSlideArea, root);
    GameObject* handle = CreateChild(names::kHandle, handleArea);

    AddImage(background, resources.background, true, s_SelectableColor);
    RectTransform* backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    backgroundRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    // Under a slider 160 wide with centred pivots, the area is 140 wide and moved 5 to the left,
    // so it runs from 5 to 145. The fill adds 10 to its anchored width, 5 on each side, and so
    // ends at 10 when empty and at 150 when full.
    RectTransform* fillAreaRect = RectOf(fillArea);
    SetAnchors(fillAreaRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    fillAreaRect->set_anchoredPosition(Vector2{-5.0f, 0.0f});
    fillAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});

    AddImage(fill, resources.standard, true, s_SelectableColor);
    RectOf(fill)->set_sizeDelta(Vector2{10.0f, 0.0f});

    // The same slider gives a handle area from 10 to 150. The handle, 20 wide, is centred on its
    // anchor and so stays between 0 and 160, never leaving the control at either end.
    RectTransform* handleAreaRect = RectOf(handleArea);
    handleAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});
    SetAnchors(handleAreaRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});

    Image* handleImage = AddImage(handle, resources.knob, false, s_SelectableColor);
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 0.0f});

    // Added once the fill and handle exist, because it is handed their rects and the handle's
    // image, the graphic that shows the transition colours.
    Slider* slider = root->AddComponent<Slider>();
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    slider->set_targetGraphic(handleImage);
    slider->set_direction(SliderDirection::LeftToRight);
    ApplyTransitionDefaults(slider);
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateScrollbar(Resources resources)
{
    GameObject* root = CreateRoot(names::kScrollbar, s_NarrowElementSize);
    GameObject* slidingArea = CreateChild(names::kSlidingArea, root);
    GameObject* handle = CreateChild(names::kHandle, slidingArea);

    AddImage(root, resources.background, true, s_SelectableColor);
    Image* handleImage = AddImage(handle, resources.standard, true, s_SelectableColor);

    // The area is inset by 20 in both directions and the handle adds the same 20 back. In a bar of
    // 160 by 20 the area is 140 by 0: a handle anchored over half of it is 70 + 20 = 90 long and
    // 20 high, and one over all of it fills the bar exactly.
    RectTransform* areaRect = RectOf(slidingArea);
    areaRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    SetAnchors(areaRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 20.0f});

    Scrollbar* scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(handle));
    scrollbar->set_targetGraphic(handleImage);
    ApplyTransitionDefaults(scrollbar);
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateToggle(Resources resources)
{
    GameObject* root = CreateRoot(names::kToggle, s_NarrowElementSize);
    GameObject* background = CreateChild(names::kBackground, root);
    GameObject* checkmark = CreateChild(names::kCheckmark, background);
    GameObject* label = CreateChild(names::kLabel, root);

    Toggle* toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);
    Image* backgroundImage = AddImage(background, resources.standard, true, s_SelectableColor);
    Image* checkImage = checkmark->AddComponent<Image>();
    checkImage->set_sprite(resources.checkmark);
    std::string name;
    UIText* text = AddText(label, NameOf(root, name));
    ApplyTextDefaults(text);

    // The check mark is what shows the on state, while the box behind it is the target graphic
    // that takes the transition colours.
    toggle->checkGraphic = checkImage;
    toggle->set_targetGraphic(backgroundImage);
    ApplyTransitionDefaults(toggle);

    // Anchored to the top left corner with its centre at (10, -10), the box of 20 covers 0 to 20
    // from the left. The label below starts at 23, which leaves a gap of 3.
    RectTransform* backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, Vector2{0.0f, 1.0f}, Vector2{0.0f, 1.0f});
    backgroundRect->set_anchoredPosition(Vector2{10.0f, -10.0f});
    backgroundRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    RectTransform* checkRect = RectOf(checkmark);
    SetAnchors(checkRect, Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    checkRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    checkRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    labelRect->set_offsetMin(Vector2{23.0f, 1.0f});
    labelRect->set_offsetMax(Vector2{-5.0f, -2.0f});
    GiveRenderers(root);
    return root;
}

GameObject* DefaultControlFactory::CreateInputField(Resources resources)
{
    GameObject* root = CreateRoot(names::kInputField, s_WideElementSize);
    GameObject* placeholder = CreateChild(names::kPlaceholder, root);
    GameObject* textObject = CreateChild(names::kText, root);

    AddImage(root, resources.inputFieldBackground, true, s_SelectableColor);
    InputField* field = root->AddComponent<InputField>();
    ApplyTransitionDefaults(field);

    UIText* text = AddText(textObject, "");
    // With rich text off, markup typed by the user appears as plain characters instead of being
    // applied.
    text->set_richText(false);
    ApplyTextDefaults(text);

    UIText* prompt = AddText(placeholder, names::kPromptWording);
    // The prompt keeps its own colour, but it needs the default font to be drawn at all.
    prompt->AssignDefaultFont();
    prompt->set_fontStyle(FontStyle::Italic);
    // Read after ApplyTextDefaults, so the prompt follows the default text colour at half its
    // opacity: an alpha of 1 becomes 0.5.
    Color faded = text->get_color();
    faded.a *= 0.5f;
    prompt->set_color(faded);

    // Both texts get the same insets, so the prompt sits exactly where typed text will appear. A
    // field of 160 by 30 leaves 160 - 20 = 140 by 30 - 13 = 17.
    for (GameObject* part : {textObject, placeholder})
    {
        RectTransform* rect = RectOf(part);
        Stretch(rect);
        rect->set_offsetMin(Vector2{10.0f, 6.0f});
        rect->set_offsetMax(Vector2{-10.0f, -7.0f});
    }
    field->set_textGraphic(text);
    field->set_placeholder(prompt);
    GiveRenderers(root);
    return root;
}

// Builds the closed control (caption, arrow, body) and, below it, the template of the list: a
// scroll rect whose viewport holds the content, which holds one sample item. The order of creation
// fixes the nesting, since each child needs its parent to exist.
GameObject* DefaultControlFactory::CreateDropdown(Resources resources)
{
    GameObject* root = CreateRoot(names::kDropdown, s_WideElementSize);
    GameObject* label = CreateChild(names::kLabel, root);
    GameObject* arrow = CreateChild(names::kArrow, root);
    GameObject* listTemplate = CreateChild(names::kTemplate, root);
    GameObject* viewport = CreateChild(names::kViewport, listTemplate);
    GameObject* content = CreateChild(names::kContent, viewport);
    GameObject* item = CreateChild(names::kItem, content);
    GameObject* itemBackground = CreateChild(names::kItemBackground, item);
    GameObject* itemCheckmark = CreateChild(names::kItemCheckmark, item);
    GameObject* itemLabel = CreateChild(names::kItemLabel, item);

    // The list's scrollbar, named like the scrollbar control, from the bottom up.
    GameObject* scrollbarObject = CreateScrollbar(resources);
    scrollbarObject->set_name(scripting::StringNew(names::kScrollbar));
    AttachTo(scrollbarObject, listTemplate);
    Scrollbar* scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    // Turning the bar with its layout swaps width and height, for example 160 by 20 into 20 by
    // 160. It has to come before the size is read below, where x is then the thickness to keep.
    scrollbar->SetDirection(ScrollbarDirection::BottomToTop, true);
    RectTransform* scrollbarRect = RectOf(scrollbarObject);
    SetAnchors(scrollbarRect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
    scrollbarRect->set_pivot(Vector2{1.0f, 1.0f});
    scrollbarRect->set_sizeDelta(Vector2{scrollbarRect->get_sizeDelta().x, 0.0f});

    UIText* itemText = itemLabel->AddComponent<UIText>();
    ApplyTextDefaults(itemText);
    itemText->set_alignment(TextAnchor::MiddleLeft);

    Image* itemBackgroundImage = itemBackground->AddComponent<Image>();
    itemBackgroundImage->set_color(Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f});
    Image* itemCheckImage = itemCheckmark->AddComponent<Image>();
    itemCheckImage->set_sprite(resources.checkmark);

    // The dropdown finds its item by looking for a Toggle below the template, so this component is
    // required and not just decoration.
    Toggle* itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_targetGraphic(itemBackgroundImage);
    itemToggle->checkGraphic = itemCheckImage;
    itemToggle->set_isOn(true);

    AddImage(listTemplate, resources.standard, true, s_SelectableColor);
    ScrollRect* scroll = listTemplate->AddComponent<ScrollRect>();
    scroll->set_content(RectOf(content));
    scroll->set_viewport(RectOf(viewport));
    scroll->set_horizontal(false);
    scroll->set_movementType(ScrollMovement::Clamped);
    scroll->set_verticalScrollbar(scrollbar);
    // The bar disappears when the options fit, and the viewport then takes over its room. The
    // spacing of -3 lets the two overlap: a bar 20 wide costs the viewport 17.
    scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHideExpandView);
    scroll->set_verticalScrollbarSpacing(-3.0f);

    AddViewportMask(viewport, resources.mask);

    UIText* caption = label->AddComponent<UIText>();
    ApplyTextDefaults(caption);
    caption->set_alignment(TextAnchor::MiddleLeft);
    arrow->AddComponent<Image>()->set_sprite(resources.dropdownArrow);

    Image* body = AddImage(root, resources.standard, true, s_SelectableColor);
    Dropdown* dropdown = root->AddComponent<Dropdown>();
    dropdown->set_targetGraphic(body);
    ApplyTransitionDefaults(dropdown);
    dropdown->set_listTemplate(RectOf(listTemplate));
    dropdown->set_captionLabel(caption);
    dropdown->set_itemLabel(itemText);

    // Gives the sample item a wording of its own, the first option's; it is not one of the
    // dropdown's options.
    itemText->set_text(scripting::StringNew(names::kOptionWordings[0]));
    for (const char* wording : names::kOptionWordings)
        dropdown->get_options()->Add(DropdownOption::New(scripting::StringNew(wording)));
    // The options were added straight to the list, which does not tell the dropdown, so the
    // caption is brought up to date here. This needs the caption label assigned above.
    dropdown->RefreshShownValue();

    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    labelRect->set_offsetMin(Vector2{10.0f, 6.0f});
    labelRect->set_offsetMax(Vector2{-25.0f, -7.0f});

    RectTransform* arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
    arrowRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRect->set_anchoredPosition(Vector2{-15.0f, 0.0f});

    // Anchored along the control's bottom edge with the pivot at its own top, the list hangs
    // downwards, 150 high, and overlaps the control by 2.
    RectTransform* templateRect = RectOf(listTemplate);
    SetAnchors(templateRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    templateRect->set_pivot(Vector2{0.5f, 1.0f});
    templateRect->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRect->set_sizeDelta(Vector2{0.0f, 150.0f});

    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // With the pivot on the left edge, the whole inset of 18 falls on the right, where the
    // scrollbar stands.
    viewportRect->set_sizeDelta(Vector2{-18.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});

    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    contentRect->set_pivot(Vector2{0.5f, 1.0f});
    contentRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    // The content is 8 higher than the item of 20 centred in it, which leaves a margin of 4 above
    // and below.
    contentRect->set_sizeDelta(Vector2{0.0f, 28.0f});

    RectTransform* itemRect = RectOf(item);
    SetAnchors(itemRect, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
    itemRect->set_sizeDelta(Vector2{0.0f, 20.0f});

    Stretch(RectOf(itemBackground));

    RectTransform* itemCheckRect = RectOf(itemCheckmark);
    SetAnchors(itemCheckRect, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
    itemCheckRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    // The check mark, 20 wide and centred at 10, fills 0 to 20, just where the item's label
    // begins.
    itemCheckRect->set_anchoredPosition(Vector2{10.0f, 0.0f});

    RectTransform* itemLabelRect = RectOf(itemLabel);
    SetAnchors(itemLabelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    itemLabelRect->set_offsetMin(Vector2{20.0f, 1.0f});
    itemLabelRect->set_offsetMax(Vector2{-10.0f, -2.0f});

    // The template must not be seen itself; it only serves as the pattern for the open list.
    // GiveRenderers still reaches it, as it walks transforms whether or not they are active.
    listTemplate->SetActive(false);
    GiveRenderers(root);
    return root;
}

// Builds a scroll view with both scrollbars, each made by CreateScrollbar, renamed and fixed to an
// edge of the root. The ScrollRect comes last, when the content, viewport and bars it refers to
// are in place.
GameObject* DefaultControlFactory::CreateScrollView(Resources resources)
{
    GameObject* root = CreateRoot(names::kScrollView, Vector2{200.0f, 200.0f});
    GameObject* viewport = CreateChild(names::kViewport, root);
    GameObject* content = CreateChild(names::kContent, viewport);

    GameObject* horizontal = CreateScrollbar(resources);
    horizontal->set_name(scripting::StringNew(names::kHorizontalScrollbar));
    AttachTo(horizontal, root);
    RectTransform* horizontalRect = RectOf(horizontal);
    SetAnchors(horizontalRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    horizontalRect->set_pivot(Vector2{0.0f, 0.0f});
    // The width follows the parent through the anchors, so only the thickness, y, is kept from the
    // bar as it was built.
    horizontalRect->set_sizeDelta(Vector2{0.0f, horizontalRect->get_sizeDelta().y});

    GameObject* vertical = CreateScrollbar(resources);
    vertical->set_name(scripting::StringNew(names::kVerticalScrollbar));
    AttachTo(vertical, root);
    // Must run before the size is read below: after the turn x holds the thickness, whereas before
    // it x was the length.
    vertical->GetComponent<Scrollbar>()->SetDirection(ScrollbarDirection::BottomToTop, true);
    RectTransform* verticalRect = RectOf(vertical);
    SetAnchors(verticalRect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
    verticalRect->set_pivot(Vector2{1.0f, 1.0f});
    verticalRect->set_sizeDelta(Vector2{verticalRect->get_sizeDelta().x, 0.0f});

    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    viewportRect->set_sizeDelta(Vector2{0.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});
    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    // Higher than the view's 200, so a new scroll view has 100 to scroll vertically, while its
    // width follows the viewport.
    contentRect->set_sizeDelta(Vector2{0.0f, 300.0f});
    contentRect->set_pivot(Vector2{0.0f, 1.0f});

    ScrollRect* scroll = root->AddComponent<ScrollRect>();
    scroll->set_content(contentRect);
    scroll->set_viewport(viewportRect);
    scroll->set_horizontalScrollbar(horizontal->GetComponent<Scrollbar>());
    scroll->set_verticalScrollbar(vertical->GetComponent<Scrollbar>());
    scroll->set_horizontalScrollbarMode(ScrollbarMode::AutoHideExpandView);
    scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHideExpandView);
    scroll->set_horizontalScrollbarSpacing(-3.0f);
    scroll->set_verticalScrollbarSpacing(-3.0f);
    AddImage(root, resources.background, true, s_PanelColor);

    AddViewportMask(viewport, resources.mask);
    GiveRenderers(root);
    return root;
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
// The resources are expanded and registered before the factory, in their own namespace block,
// because the registration macros stand at global scope.
#define SCRIPTING_MEMBERS_DEFINE DefaultControlResources
#include "Managed/RazezAraruz.UI/Controls/DefaultControlResources.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(DefaultControlResources, "", "Resources", RazezAraruz::kUIFileName)
{
    // Makes this a nested type of the factory. Its namespace is given as empty above because in
    // .NET metadata a nested type is found through its declaring type.
    builder.Record().m_DeclaringType = DefaultControlFactory::ManagedClass();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DefaultControlResources.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE DefaultControlFactory
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(DefaultControlFactory, kUINamespace, "DefaultControlFactory", kUIFileName)
{
    // Sealed and abstract together are how .NET describes a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.members.inc"
}
