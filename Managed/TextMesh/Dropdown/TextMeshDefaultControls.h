#pragma once
// TMP_DefaultControls: the package's two controls built at run time as whole game object
// hierarchies from a record of sprites, returned unparented for the caller to put under a canvas:
// the dropdown (caption, arrow, an inactive list template with a scrolling viewport, one item and a
// scrollbar) and the input field (a clipped text area holding an italic placeholder and the text,
// the caret object made by the field itself when it is enabled wired). The menu entries
// "UI/TMP Dropdown" and "UI/TMP - Input Field" call CreateDropdownControl and
// CreateInputFieldControl. Every attached child takes its parent's layer, down the whole attached
// subtree; graphics get the canvas renderers they draw and take touches through.
//
// Threads: main thread only.

#include <cstdint>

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
struct Image;
struct Selectable;
} // namespace RazezAraruz::UI

namespace TextMesh
{
struct TMP_TextBase;

// The sprites the factories draw with (null ones give plain images).
struct TMP_DefaultControlResources
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_DefaultControlResources.members.inc"
};

// The names of the created objects and the wordings the controls start with.
namespace defaultcontrolnames
{
inline constexpr const char* kDropdown = "TMP Dropdown";
inline constexpr const char* kLabel = "Label";
inline constexpr const char* kArrow = "Arrow";
inline constexpr const char* kTemplate = "Template";
inline constexpr const char* kViewport = "Viewport";
inline constexpr const char* kContent = "Content";
inline constexpr const char* kItem = "Item";
inline constexpr const char* kItemBackground = "Item Background";
inline constexpr const char* kItemCheckmark = "Item Checkmark";
inline constexpr const char* kItemLabel = "Item Label";
inline constexpr const char* kScrollbar = "Scrollbar";
inline constexpr const char* kSlidingArea = "Sliding Area";
inline constexpr const char* kHandle = "Handle";
inline constexpr const char* kInputField = "TMP InputField";
inline constexpr const char* kTextArea = "Text Area";
inline constexpr const char* kPlaceholder = "Placeholder";
inline constexpr const char* kText = "Text";

inline constexpr const char* kOptionWordings[] = {"Option A", "Option B", "Option C"};
inline constexpr const char* kPlaceholderWording = "Enter text...";
} // namespace defaultcontrolnames

// The alignment (middle left) and font size of the controls' texts.
inline constexpr std::int32_t kDefaultControlsMiddleLeft = 513;
inline constexpr float kDefaultControlsFontSize = 14.0f;
// The placeholder's font style (italic) and the share of the text colour's alpha it keeps.
inline constexpr std::int32_t kDefaultControlsPlaceholderStyle = 2;
inline constexpr float kDefaultControlsPlaceholderAlpha = 0.5f;

struct TMP_DefaultControls : scripting::Object
{
    SCRIPTING_OBJECT(TMP_DefaultControls, scripting::Object)

    using Resources = TMP_DefaultControlResources;

    static constexpr RazezAraruz::Vector2 ElementSize{160.0f, 30.0f};
    static constexpr RazezAraruz::Vector2 ThinElementSize{160.0f, 20.0f};
    static constexpr RazezAraruz::Color DefaultSelectableColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr RazezAraruz::Color TextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

    // A named game object with a rect transform of the size.
    static RazezAraruz::GameObject* CreateRootObject(const char* name, RazezAraruz::Vector2 size);
    // A named game object with a rect transform, attached to the parent.
    static RazezAraruz::GameObject* CreateChildObject(const char* name, RazezAraruz::GameObject* parent);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/TMP_DefaultControls.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_DefaultControlResources)
