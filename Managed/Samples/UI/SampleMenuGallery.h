#pragma once
// Samples.MenuGallery (a MonoBehaviour, in "Samples.dll"): on Start it builds, with the default
// control factory and the sprites of its serialized fields, a toggle ("Sound", on), a slider (0 to 1),
// a scroll view of kGalleryRows rows, a dropdown (three options) and an input field, one under the
// other in a vertical layout group on its own object, each sized for a phone screen. Each control
// logs one line when its value is settled:
//   "ui: toggle false"     the toggle's new state, on each change
//   "ui: slider 0.75"      the slider's value (2 decimals) when the touch on it ends
//   "ui: scroll 0.50"      the vertical scroll position (2 decimals, 1 at the top) when a drag ends
//   "ui: dropdown 2"       the dropdown's new index, on each change
//   "ui: input 'hello'"    the input field's text when its edit ends
// Building twice is refused: a second Start (or Build) leaves the first gallery alone.
//
// Samples.MenuGalleryRelease: the behaviour the gallery puts on the slider and the scroll view; it
// hands the end of a touch (slider) or of a drag (scroll view) back to the gallery.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct GameObject;
struct Sprite;
namespace EventSystems
{
struct PointerEventRecord;
}
namespace UI
{
struct Dropdown;
struct InputField;
struct ScrollRect;
struct Slider;
struct Toggle;
} // namespace UI
} // namespace RazezAraruz

namespace Samples
{
inline constexpr const char* kMenuGalleryClassName = "MenuGallery";
inline constexpr const char* kMenuGalleryFullName = "Samples.MenuGallery";
inline constexpr const char* kMenuGalleryReleaseClassName = "MenuGalleryRelease";

inline constexpr const char* kGalleryTogglePrefix = "ui: toggle ";
inline constexpr const char* kGallerySliderPrefix = "ui: slider ";
inline constexpr const char* kGalleryScrollPrefix = "ui: scroll ";
inline constexpr const char* kGalleryDropdownPrefix = "ui: dropdown ";
inline constexpr const char* kGalleryInputPrefix = "ui: input ";
inline constexpr const char* kGalleryToggleLabel = "Sound";
inline constexpr const char* kGalleryRowPrefix = "Row ";

// The gallery's measures in canvas units: the group's width and spacing, each control's height,
// the scroll view's rows.
inline constexpr float kGalleryWidth = 600.0f;
inline constexpr float kGallerySpacing = 30.0f;
inline constexpr float kGalleryToggleHeight = 60.0f;
inline constexpr float kGallerySliderHeight = 50.0f;
inline constexpr float kGalleryScrollHeight = 360.0f;
inline constexpr float kGalleryDropdownHeight = 70.0f;
inline constexpr float kGalleryInputHeight = 70.0f;
inline constexpr std::int32_t kGalleryRows = 20;
inline constexpr float kGalleryRowHeight = 40.0f;
inline constexpr float kGalleryItemHeight = 50.0f;
inline constexpr std::int32_t kGalleryFontSize = 30;
// The toggle's label stands on the screen's background, not on a control: light.
inline constexpr RazezAraruz::Color kGalleryLabelColor{1.0f, 0.95f, 0.8f, 1.0f};

// What a release relay reports.
enum class GalleryRelease : std::int32_t
{
    kSliderTouchEnded = 0,
    kScrollDragEnded = 1,
};

struct MenuGallery;

struct MenuGalleryRelease : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MenuGalleryRelease, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/UI/MenuGalleryRelease.members.inc"
};

struct MenuGallery : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MenuGallery, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/UI/MenuGallery.members.inc"
};
} // namespace Samples
