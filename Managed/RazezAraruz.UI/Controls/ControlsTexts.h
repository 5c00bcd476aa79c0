#pragma once
// The fixed texts of the interface's controls (menu paths, profiler markers); tests compare against
// these.

#include <cstdint>

namespace RazezAraruz::UI
{
inline constexpr const char* kSelectableMenuPath = "UI/Selectable";
inline constexpr std::int32_t kSelectableMenuOrder = 70;
inline constexpr const char* kButtonMenuPath = "UI/Button";
inline constexpr std::int32_t kButtonMenuOrder = 30;
// The profiler marker recorded with the button when its click runs.
inline constexpr const char* kButtonClickMarkerName = "Button.onClick";
inline constexpr const char* kToggleMenuPath = "UI/Toggle";
inline constexpr std::int32_t kToggleMenuOrder = 31;
inline constexpr const char* kToggleGroupMenuPath = "UI/Toggle Group";
inline constexpr std::int32_t kToggleGroupMenuOrder = 32;
// The profiler marker recorded with the toggle when its value event runs.
inline constexpr const char* kToggleValueMarkerName = "Toggle.value";
inline constexpr const char* kSliderMenuPath = "UI/Slider";
inline constexpr std::int32_t kSliderMenuOrder = 33;
// The profiler marker recorded with the slider when its value event runs.
inline constexpr const char* kSliderValueMarkerName = "Slider.value";
inline constexpr const char* kScrollbarMenuPath = "UI/Scrollbar";
inline constexpr std::int32_t kScrollbarMenuOrder = 34;
// The profiler marker recorded with the scrollbar when its value event runs.
inline constexpr const char* kScrollbarValueMarkerName = "Scrollbar.value";
inline constexpr const char* kScrollRectMenuPath = "UI/Scroll Rect";
inline constexpr std::int32_t kScrollRectMenuOrder = 37;
// The profiler marker recorded with the scroll rect when its value event runs.
inline constexpr const char* kScrollRectValueMarkerName = "ScrollRect.value";
// The dropdown's texts.
inline constexpr const char* kDropdownMenuPath = "UI/Dropdown";
inline constexpr std::int32_t kDropdownMenuOrder = 35;
// The profiler marker recorded with the dropdown when its value event runs.
inline constexpr const char* kDropdownValueMarkerName = "Dropdown.value";
// The names of the open list, of its blocker and of each item ("Option N - text", or "Option N"
// for an option without a text).
inline constexpr const char* kDropdownListName = "Open Options";
inline constexpr const char* kDropdownBlockerName = "Options Blocker";
inline constexpr const char* kDropdownItemPrefix = "Option ";
inline constexpr const char* kDropdownItemSeparator = " - ";
// The sorting order of the open list's canvas (its blocker is one below).
inline constexpr std::int32_t kDropdownListSortingOrder = 30000;
// The list's fades, in real seconds.
inline constexpr float kDropdownFadeSeconds = 0.15f;
// The template problems; each error names the template (or the dropdown when there is none).
inline constexpr const char* kDropdownNoTemplateError =
    "The dropdown has no list template assigned; assign one with a Toggle item below it.";
inline constexpr const char* kDropdownNoItemError =
    "The dropdown template has no child with a Toggle to serve as its item.";
inline constexpr const char* kDropdownItemParentError =
    "The dropdown template's item must sit under a RectTransform (the list content).";
inline constexpr const char* kDropdownItemLabelError =
    "The dropdown's item label must be on the template's item or below it.";
inline constexpr const char* kDropdownItemIconError =
    "The dropdown's item icon must be on the template's item or below it.";
// ---- The input field ----
inline constexpr const char* kInputFieldMenuPath = "UI/Input Field";
inline constexpr std::int32_t kInputFieldMenuOrder = 31;
// The profiler markers recorded with the field when its value-changed and end-edit events run.
inline constexpr const char* kInputFieldValueMarkerName = "InputField.value";
inline constexpr const char* kInputFieldEndEditMarkerName = "InputField.onEndEdit";
// The command of the immediate-mode events that selects the whole text.
inline constexpr const char* kSelectAllCommandName = "SelectAll";
inline constexpr const char* kOnValueChangeObsoleteMessage =
    "onValueChange has been renamed to onValueChanged";
// The input field's caret object is named after the field with this suffix.
inline constexpr const char* kCaretObjectSuffix = " Caret";
inline constexpr const char* kScreenPointToLabelSpaceObsoleteMessage =
    "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() "
    "instead.";
} // namespace RazezAraruz::UI
