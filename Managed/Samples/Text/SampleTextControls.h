#pragma once
// Samples.TextControls (a MonoBehaviour, in "Samples.dll"): on Start it builds, with the text
// package's default control factory and the sprites of its serialized fields, an input field named
// "Name" and a dropdown named "Size" (options "Small", "Medium", "Large") under its own object, one
// above the other and sized for a phone screen, and logs one line for each settled value:
//   "input 'Name' end edit 'TEXT'"   the field's text when its edit ends
//   "dropdown 'Size' value N"        the dropdown's new index, on each change
// Building twice is refused: a second Start (or Build) leaves the first controls alone.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct GameObject;
struct Sprite;
} // namespace RazezAraruz

namespace TextMesh
{
struct TMP_Dropdown;
struct TMP_InputField;
} // namespace TextMesh

namespace Samples
{
inline constexpr const char* kTextControlsClassName = "TextControls";
inline constexpr const char* kTextControlsFullName = "Samples.TextControls";
inline constexpr const char* kTextControlsFieldName = "Name";
inline constexpr const char* kTextControlsDropdownName = "Size";
inline constexpr const char* kTextControlsOptions[] = {"Small", "Medium", "Large"};

// The controls' measures in canvas units: their size, the gap between them, the texts' size and the
// height of a list item.
inline constexpr float kTextControlsWidth = 600.0f;
inline constexpr float kTextControlsHeight = 80.0f;
inline constexpr float kTextControlsGap = 60.0f;
inline constexpr float kTextControlsFontSize = 36.0f;
inline constexpr float kTextControlsItemHeight = 60.0f;

// The two log lines.
std::string TextControlsEndEditLine(const std::string& field, const std::string& text);
std::string TextControlsValueLine(const std::string& dropdown, std::int32_t value);

struct TextControls : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TextControls, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Text/TextControls.members.inc"
};
} // namespace Samples
