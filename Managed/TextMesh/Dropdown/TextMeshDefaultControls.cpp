/*
 * Builds complete UI controls in code: a scrollbar, a dropdown and an input field that use the
 * text package's components. Each builder makes a root with named children, adds graphics and the
 * control component, wires the parts together, lays out the rects and returns the root with no
 * parent set. The dropdown builder calls the scrollbar builder and attaches the result to its
 * list. Canvas renderers are handed out in one walk over the hierarchy at the end, so that walk
 * must follow the last added graphic. The closing part registers the class and its resources type
 * with the scripting runtime.
 */
#include "Managed/TextMesh/Dropdown/TextMeshDefaultControls.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdown.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace names = defaultcontrolnames;

using RazezAraruz::CanvasRenderer;
using RazezAraruz::Color;
using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Sprite;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using RazezAraruz::UI::Graphic;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::ImageType;
using RazezAraruz::UI::Mask;
using RazezAraruz::UI::Scrollbar;
using RazezAraruz::UI::ScrollRect;
using RazezAraruz::UI::Selectable;
using RazezAraruz::UI::Toggle;
using RazezAraruz::UI::TransitionColors;

namespace
{
// Casts without a check, so it may only be given objects whose transform is a RectTransform.
// CreateRootObject and CreateChildObject guarantee that by adding one straight after construction.
RectTransform* RectOf(GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// Equal min and max on an axis pin the rect to a point there, and sizeDelta is then its size.
// Differing values stretch it with the parent, and sizeDelta is then added to the stretched size:
// -20 means 20 units smaller than the anchored span.
void SetAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// Sliced drawing keeps the sprite's borders at their own size while the middle stretches, so one
// sprite fits controls of differing sizes. The colour is left to the caller.
Image* AddSlicedImage(GameObject* gameObject, Sprite* sprite)
{
    Image* image = gameObject->AddComponent<Image>();
    image->set_sprite(sprite);
    image->set_type(ImageType::Sliced);
    return image;
}

TMP_UIText* AddText(GameObject* gameObject)
{
    return gameObject->AddComponent<TMP_UIText>();
}

// A canvas renderer for every graphic of the hierarchy that has none: a graphic draws and takes
// touches only through one, and adding a graphic does not bring it along.
void GiveRenderers(GameObject* gameObject)
{
    // The lookup by the base type Graphic finds images and texts alike. The second test makes the
    // walk repeatable: the dropdown's scrollbar is walked once by its own builder and again with
    // the whole dropdown, and gets no second renderer.
    if (gameObject->GetComponent<Graphic>() != nullptr &&
        gameObject->GetComponent<CanvasRenderer>() == nullptr)
        gameObject->AddComponent<CanvasRenderer>();
    Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        GiveRenderers(transform->GetChild(i)->get_gameObject());
}
} // namespace

GameObject* TMP_DefaultControls::CreateRootObject(const char* name, Vector2 size)
{
    // The object is allocated first and its constructor run as a separate call, which has to
    // happen before components are added to it.
    auto* root = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    root->ConstructWithName(scripting::StringNew(name));
    RectTransform* rect = root->AddComponent<RectTransform>();
    rect->set_sizeDelta(size);
    return root;
}

// The child gets its RectTransform before it is attached, so the parent link is made on the
// transform it will keep. Attaching also gives it the parent's layer.
GameObject* TMP_DefaultControls::CreateChildObject(const char* name, GameObject* parent)
{
    auto* child = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    child->ConstructWithName(scripting::StringNew(name));
    child->AddComponent<RectTransform>();
    AttachToParent(child, parent);
    return child;
}

// Does nothing when either object is no longer alive, which leaves the child where it was.
void TMP_DefaultControls::AttachToParent(GameObject* child, GameObject* parent)
{
    if (!RazezAraruz::Object::IsAlive(parent) || !RazezAraruz::Object::IsAlive(child))
        return;
    // Passing false keeps the child's local values instead of its world placement, so the layout
    // is read relative to the new parent.
    child->get_transform()->SetParent(parent->get_transform(), false);
    ApplyLayerToHierarchy(child, parent->get_layer());
}

// Recurses through all descendants, because a child may arrive with a hierarchy of its own, as the
// dropdown's scrollbar does with its sliding area and handle.
void TMP_DefaultControls::ApplyLayerToHierarchy(GameObject* gameObject, std::int32_t layer)
{
    if (!RazezAraruz::Object::IsAlive(gameObject))
        return;
    gameObject->set_layer(layer);
    Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        ApplyLayerToHierarchy(transform->GetChild(i)->get_gameObject(), layer);
}

// Sets colour and size only. Callers set alignment, wrapping and wording themselves, and the input
// field's placeholder skips this because it needs a fainter colour.
void TMP_DefaultControls::ApplyDefaultTextStyle(TMP_TextBase* text)
{
    text->set_color(TextColor);
    text->set_fontSize(kDefaultControlsFontSize);
}

void TMP_DefaultControls::ApplyDefaultImageColor(Image* image)
{
    image->set_color(DefaultSelectableColor);
}

// Edits a copy of the selectable's colour block and writes it back, since changes to the copy
// alone would not reach the control. Colours other than these three keep the values the component
// already had.
void TMP_DefaultControls::ApplyDefaultTransitionColors(Selectable* selectable)
{
    TransitionColors colors = selectable->get_colors();
    colors.set_highlightedColor(Color{0.882f, 0.882f, 0.882f, 1.0f});
    colors.set_pressedColor(Color{0.698f, 0.698f, 0.698f, 1.0f});
    colors.set_disabledColor(Color{0.521f, 0.521f, 0.521f, 1.0f});
    selectable->set_colors(colors);
}

GameObject* TMP_DefaultControls::CreateScrollbarControl(Resources resources)
{
    GameObject* root = CreateRootObject(names::kScrollbar, ThinElementSize);
    GameObject* slidingArea = CreateChildObject(names::kSlidingArea, root);
    GameObject* handle = CreateChildObject(names::kHandle, slidingArea);

    ApplyDefaultImageColor(AddSlicedImage(root, resources.background));
    Image* handleImage = AddSlicedImage(handle, resources.standard);
    ApplyDefaultImageColor(handleImage);

    RectTransform* areaRect = RectOf(slidingArea);
    // The area is inset by 10 units on each side and the handle is made 20 larger than its
    // anchored span, so the two cancel out. On a root of 160 by 20 the area is 140 by 0, yet the
    // handle is 20 high and can reach both ends of the root.
    areaRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    SetAnchors(areaRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 20.0f});

    Scrollbar* scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(handle));
    scrollbar->set_targetGraphic(handleImage);
    ApplyDefaultTransitionColors(scrollbar);
    GiveRenderers(root);
    return root;
}

// Builds the closed control (label and arrow) and, under the template, the list with one sample
// item. Objects come first, then components from the inside out, because the scroll rect, toggle
// and dropdown each take references to parts that must already exist. Layout comes last.
GameObject* TMP_DefaultControls::CreateDropdownControl(Resources resources)
{
    GameObject* root = CreateRootObject(names::kDropdown, ElementSize);
    GameObject* label = CreateChildObject(names::kLabel, root);
    GameObject* arrow = CreateChildObject(names::kArrow, root);
    GameObject* listTemplate = CreateChildObject(names::kTemplate, root);
    GameObject* viewport = CreateChildObject(names::kViewport, listTemplate);
    GameObject* content = CreateChildObject(names::kContent, viewport);
    GameObject* item = CreateChildObject(names::kItem, content);
    GameObject* itemBackground = CreateChildObject(names::kItemBackground, item);
    GameObject* itemCheckmark = CreateChildObject(names::kItemCheckmark, item);
    GameObject* itemLabel = CreateChildObject(names::kItemLabel, item);

    // The list's scrollbar, given the scrollbar's name again, running from the bottom up.
    GameObject* scrollbarObject = CreateScrollbarControl(resources);
    scrollbarObject->set_name(scripting::StringNew(names::kScrollbar));
    AttachToParent(scrollbarObject, listTemplate);
    Scrollbar* scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    // The turn comes before the anchors, pivot and size below, which replace the layout it leaves.
    scrollbar->SetDirection(RazezAraruz::UI::ScrollbarDirection::BottomToTop, true);
    RectTransform* scrollbarRect = RectOf(scrollbarObject);
    SetAnchors(scrollbarRect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
    scrollbarRect->set_pivot(Vector2{1.0f, 1.0f});
    // Keeps the width the turned scrollbar has now. The zero height adds nothing to the vertical
    // stretch, so the bar runs the full height of the list's right edge.
    scrollbarRect->set_sizeDelta(Vector2{scrollbarRect->get_sizeDelta().x, 0.0f});

    TMP_UIText* itemText = AddText(itemLabel);
    ApplyDefaultTextStyle(itemText);
    itemText->set_alignment(kDefaultControlsMiddleLeft);

    Image* itemBackgroundImage = itemBackground->AddComponent<Image>();
    // No sprite is set, so the item's background is a plain light grey fill: 245/255 is about
    // 0.96.
    itemBackgroundImage->set_color(Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f});
    Image* itemCheckImage = itemCheckmark->AddComponent<Image>();
    itemCheckImage->set_sprite(resources.checkmark);

    Toggle* itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_targetGraphic(itemBackgroundImage);
    // The toggle shows and hides this checkmark with its state, while the background is the
    // graphic it tints.
    itemToggle->checkGraphic = itemCheckImage;
    itemToggle->set_isOn(true);

    AddSlicedImage(listTemplate, resources.standard);
    ScrollRect* scroll = listTemplate->AddComponent<ScrollRect>();
    scroll->set_content(RectOf(content));
    scroll->set_viewport(RectOf(viewport));
    scroll->set_horizontal(false);
    scroll->set_movementType(RazezAraruz::UI::ScrollMovement::Clamped);
    scroll->set_verticalScrollbar(scrollbar);
    scroll->set_verticalScrollbarMode(RazezAraruz::UI::ScrollbarMode::AutoHideExpandView);
    // A negative spacing lets the viewport and the scrollbar overlap by 3 units instead of leaving
    // a gap between them.
    scroll->set_verticalScrollbarSpacing(-3.0f);

    // The mask clips the list to the shape of the image added next, and false keeps that image
    // itself from being drawn.
    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    AddSlicedImage(viewport, resources.mask);

    TMP_UIText* caption = AddText(label);
    ApplyDefaultTextStyle(caption);
    caption->set_alignment(kDefaultControlsMiddleLeft);
    arrow->AddComponent<Image>()->set_sprite(resources.dropdown);

    Image* body = AddSlicedImage(root, resources.standard);
    ApplyDefaultImageColor(body);
    TMP_Dropdown* dropdown = root->AddComponent<TMP_Dropdown>();
    dropdown->set_targetGraphic(body);
    ApplyDefaultTransitionColors(dropdown);
    dropdown->set_template(RectOf(listTemplate));
    dropdown->set_captionText(caption);
    dropdown->set_itemText(itemText);

    // The sample item shows the first option's wording, and every wording, the first included,
    // then becomes an option.
    itemText->set_text(scripting::StringNew(names::kOptionWordings[0]));
    for (const char* wording : names::kOptionWordings)
        dropdown->get_options()->Add(TMP_OptionData::New(scripting::StringNew(wording)));
    // Called after the options are in, since the caption is drawn from them.
    dropdown->RefreshCaption();

    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // Leaves margins of 10 left, 6 bottom, 25 right and 7 top. The right one makes room for the
    // arrow: 20 wide and centred 15 from the right edge, it covers the strip from 25 to 5 units
    // inside that edge.
    labelRect->set_offsetMin(Vector2{10.0f, 6.0f});
    labelRect->set_offsetMax(Vector2{-25.0f, -7.0f});

    RectTransform* arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
    arrowRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRect->set_anchoredPosition(Vector2{-15.0f, 0.0f});

    RectTransform* templateRect = RectOf(listTemplate);
    // Anchored to the root's bottom edge with its pivot at its own top, the list hangs below the
    // control. It is as wide as the root, 150 high, and shifted up by 2 units to overlap the edge.
    SetAnchors(templateRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    templateRect->set_pivot(Vector2{0.5f, 1.0f});
    templateRect->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRect->set_sizeDelta(Vector2{0.0f, 150.0f});

    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // With the pivot on the left, the 18 units taken off the width come off the right side, where
    // the scrollbar stands.
    viewportRect->set_sizeDelta(Vector2{-18.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});

    RectTransform* contentRect = RectOf(content);
    // Content is pinned to the viewport's top and has its pivot there, so added height extends
    // downwards.
    SetAnchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    contentRect->set_pivot(Vector2{0.5f, 1.0f});
    contentRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    contentRect->set_sizeDelta(Vector2{0.0f, 28.0f});

    RectTransform* itemRect = RectOf(item);
    SetAnchors(itemRect, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
    // The item is 20 high and centred in content of 28, which leaves 4 units above and below it.
    itemRect->set_sizeDelta(Vector2{0.0f, 20.0f});

    RectTransform* itemBackgroundRect = RectOf(itemBackground);
    SetAnchors(itemBackgroundRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    itemBackgroundRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    RectTransform* itemCheckRect = RectOf(itemCheckmark);
    SetAnchors(itemCheckRect, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
    itemCheckRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    // Centred 10 units from the left and 20 wide, the checkmark covers 0 to 20, and the label's
    // left offset below starts at 20.
    itemCheckRect->set_anchoredPosition(Vector2{10.0f, 0.0f});

    RectTransform* itemLabelRect = RectOf(itemLabel);
    SetAnchors(itemLabelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    itemLabelRect->set_offsetMin(Vector2{20.0f, 1.0f});
    itemLabelRect->set_offsetMax(Vector2{-10.0f, -2.0f});

    // The list stays hidden in the finished control. The renderer walk goes by child transforms,
    // so it still covers the inactive list.
    listTemplate->SetActive(false);
    GiveRenderers(root);
    return root;
}

GameObject* TMP_DefaultControls::CreateInputFieldControl(Resources resources)
{
    GameObject* root = CreateRootObject(names::kInputField, ElementSize);
    // Built inactive: the field makes its caret object when it is enabled with a text component,
    // so it is enabled once the hierarchy is wired.
    root->SetActive(false);
    GameObject* textArea = CreateChildObject(names::kTextArea, root);
    GameObject* placeholder = CreateChildObject(names::kPlaceholder, textArea);
    GameObject* text = CreateChildObject(names::kText, textArea);

    Image* body = AddSlicedImage(root, resources.inputField);
    ApplyDefaultImageColor(body);
    TMP_InputField* field = root->AddComponent<TMP_InputField>();
    ApplyDefaultTransitionColors(field);

    // Clips the text and the placeholder, both children of this area, to its rectangle. Wrapping
    // is turned off for both, so long lines would otherwise run past the field.
    textArea->AddComponent<RazezAraruz::UI::RectMask2D>();
    RectTransform* textAreaRect = RectOf(textArea);
    SetAnchors(textAreaRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    textAreaRect->set_sizeDelta(Vector2{0.0f, 0.0f});
    // Margins of 10 at the sides, 6 below and 7 above: a field of 160 by 30 leaves 140 by 17 for
    // text.
    textAreaRect->set_offsetMin(Vector2{10.0f, 6.0f});
    textAreaRect->set_offsetMax(Vector2{-10.0f, -7.0f});

    TMP_UIText* placeholderText = AddText(placeholder);
    placeholderText->set_text(scripting::StringNew(names::kPlaceholderWording));
    placeholderText->set_fontSize(kDefaultControlsFontSize);
    placeholderText->set_fontStyle(kDefaultControlsPlaceholderStyle);
    placeholderText->set_wordWrap(false);
    placeholderText->set_extraPadding(true);

    TMP_UIText* textText = AddText(text);
    textText->set_text(scripting::StringNew(""));
    textText->set_wordWrap(false);
    textText->set_extraPadding(true);
    textText->set_richText(true);
    ApplyDefaultTextStyle(textText);

    // Read after the default style has been applied, so the placeholder gets the text's own colour
    // with only its alpha scaled down.
    Color placeholderColor = textText->get_color();
    placeholderColor.a *= kDefaultControlsPlaceholderAlpha;
    placeholderText->set_color(placeholderColor);

    for (GameObject* filling : {placeholder, text})
    {
        // Placeholder and text both fill the text area exactly, so they share the same place.
        RectTransform* rect = RectOf(filling);
        SetAnchors(rect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
        rect->set_offsetMin(Vector2{0.0f, 0.0f});
        rect->set_offsetMax(Vector2{0.0f, 0.0f});
    }

    if (field != nullptr)
    {
        field->set_textViewport(textAreaRect);
        field->set_textComponent(textText);
        field->set_placeholder(placeholderText);
        field->set_fontAsset(textText->get_font());
    }
    GiveRenderers(root);
    // Must stay behind the wiring and the renderer walk, as enabling is what sets the field to
    // work on its text component.
    root->SetActive(true);
    return root;
}
} // namespace TextMesh

using namespace TextMesh;

namespace TextMesh
{
// The same member list is included twice, here to define the members and in the registration block
// below to register them, so a change to a row reaches both.
#define SCRIPTING_MEMBERS_DEFINE TMP_DefaultControlResources
#include "Managed/TextMesh/Dropdown/TMP_DefaultControlResources.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_DefaultControlResources, "", "Resources", kTextMeshFileName)
{
    // Makes the type nested in TMP_DefaultControls, so it is known as a member type of that class
    // and not as one standing alone.
    builder.Record().m_DeclaringType = TMP_DefaultControls::ManagedClass();
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_DefaultControlResources.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_DefaultControls
#include "Managed/TextMesh/Dropdown/TMP_DefaultControls.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_DefaultControls, kTextMeshNamespace, "TMP_DefaultControls", kTextMeshFileName)
{
    // Sealed and abstract together are how the runtime's metadata marks a static class: it can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/TMP_DefaultControls.members.inc"
}
