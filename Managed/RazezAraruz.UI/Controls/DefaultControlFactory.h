#pragma once
// DefaultControlFactory ("RazezAraruz.UI"): the standard controls built at run time as whole game
// object hierarchies (panel, button, text, image, raw image, slider, scrollbar, toggle, input field,
// dropdown, scroll view) from a record of sprites, each returned unparented for the caller to put
// under a canvas. Every child takes its parent's layer, down the whole attached subtree.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
struct GameObject;
struct Sprite;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct Selectable;
struct UIText;

// The sprites the controls draw with (null ones give plain images).
struct DefaultControlResources
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DefaultControlResources.members.inc"
};

// The fixed sizes and colours of the controls.
inline constexpr Vector2 s_WideElementSize{160.0f, 30.0f};
inline constexpr Vector2 s_NarrowElementSize{160.0f, 20.0f};
inline constexpr Vector2 s_ImageElementSize{100.0f, 100.0f};
inline constexpr Color s_SelectableColor{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color s_PanelColor{1.0f, 1.0f, 1.0f, 0.392f};
inline constexpr Color s_TextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

// The names of the roles and the wordings the controls start with. Shared names: the button's label
// object is named like the text control; the handles of the slider and the scrollbar, the
// backgrounds of the slider and the toggle, the labels of the toggle and the dropdown, and the
// viewports and contents of the dropdown list and the scroll view share theirs.
namespace controlnames
{
inline constexpr const char* kPanel = "Panel";
inline constexpr const char* kButton = "Button";
inline constexpr const char* kText = "Text";
inline constexpr const char* kImage = "Image";
inline constexpr const char* kRawImage = "RawImage";
inline constexpr const char* kSlider = "Slider";
inline constexpr const char* kBackground = "Background";
inline constexpr const char* kFillArea = "Fill Area";
inline constexpr const char* kFill = "Fill";
inline constexpr const char* kHandleSlideArea = "Handle Slide Area";
inline constexpr const char* kHandle = "Handle";
inline constexpr const char* kScrollbar = "Scrollbar";
inline constexpr const char* kSlidingArea = "Sliding Area";
inline constexpr const char* kToggle = "Toggle";
inline constexpr const char* kCheckmark = "Checkmark";
inline constexpr const char* kLabel = "Label";
inline constexpr const char* kInputField = "InputField";
inline constexpr const char* kPlaceholder = "Placeholder";
inline constexpr const char* kDropdown = "Dropdown";
inline constexpr const char* kArrow = "Arrow";
inline constexpr const char* kTemplate = "Template";
inline constexpr const char* kViewport = "Viewport";
inline constexpr const char* kContent = "Content";
inline constexpr const char* kItem = "Item";
inline constexpr const char* kItemBackground = "Item Background";
inline constexpr const char* kItemCheckmark = "Item Checkmark";
inline constexpr const char* kItemLabel = "Item Label";
inline constexpr const char* kScrollView = "Scroll View";
inline constexpr const char* kHorizontalScrollbar = "Scrollbar Horizontal";
inline constexpr const char* kVerticalScrollbar = "Scrollbar Vertical";

inline constexpr const char* kTextWording = "New Text";
inline constexpr const char* kPromptWording = "Enter text...";
inline constexpr const char* kOptionWordings[] = {"Option A", "Option B", "Option C"};
} // namespace controlnames

struct DefaultControlFactory : scripting::Object
{
    SCRIPTING_OBJECT(DefaultControlFactory, scripting::Object)

    using Resources = DefaultControlResources;

    // A named game object with a rect transform of the size.
    static GameObject* CreateRoot(const char* name, Vector2 size);
    // A named game object with a rect transform, attached to the parent.
    static GameObject* CreateChild(const char* name, GameObject* parent);
    // The child under the parent (its world position not kept), with the parent's layer deep;
    // nothing for a null parent.
    static void AttachTo(GameObject* child, GameObject* parent);
    static void SetLayerDeep(GameObject* gameObject, std::int32_t layer);
    // The text colour and the default font.
    static void ApplyTextDefaults(UIText* text);
    // The highlighted, pressed and disabled colours of the controls; the rest of the set kept.
    static void ApplyTransitionDefaults(Selectable* selectable);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.members.inc"
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::DefaultControlResources)
