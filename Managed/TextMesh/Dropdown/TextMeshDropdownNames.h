#pragma once
// The fixed texts and values of the package's dropdown: its menu entry, the names of the objects it
// makes while its list is shown, the template errors, the list's sorting order and the fade time.

#include <cstdint>

namespace TextMesh
{
inline constexpr const char* kDropdownMenuPath = "UI/TMP Dropdown";
inline constexpr std::int32_t kDropdownMenuOrder = 35;

inline constexpr const char* kDropdownListName = "Dropdown List";
inline constexpr const char* kDropdownBlockerName = "Blocker";
// An item is named "Item 2: Blue" (prefix, index, and for an option with a text the separator and
// the text).
inline constexpr const char* kDropdownItemPrefix = "Item ";
inline constexpr const char* kDropdownItemSeparator = ": ";

inline constexpr std::int32_t kDropdownListSortingOrder = 30000;
// The list fades in and out over this much real time; it is destroyed when the fade out ends.
inline constexpr float kDropdownFadeSeconds = 0.15f;

// Each template error is followed by the name of the object it is about in parentheses.
inline constexpr const char* kDropdownNoTemplateError =
    "TMP_Dropdown: the dropdown has no template to build its list from; the list is not shown.";
inline constexpr const char* kDropdownNoItemError =
    "TMP_Dropdown: the template holds no toggle below it to serve as the item; the list is not shown.";
inline constexpr const char* kDropdownItemParentError =
    "TMP_Dropdown: the template's item toggle is not under a rect transform; the list is not shown.";
inline constexpr const char* kDropdownItemTextError =
    "TMP_Dropdown: the item text is not on or below the template's item toggle; the list is not shown.";
inline constexpr const char* kDropdownItemImageError =
    "TMP_Dropdown: the item image is not on or below the template's item toggle; the list is not shown.";
} // namespace TextMesh
