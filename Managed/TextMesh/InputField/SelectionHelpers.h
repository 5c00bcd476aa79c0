#pragma once
// The input field's two small helpers ("TextMesh.dll"):
// - TMP_SelectionFlagHandler: a behaviour that keeps whether its object is selected (true from a
//   select notification to the next deselect) and logs each select, deselect and pointer click it
//   receives.
// - TMP_CaretGraphic: the maskable graphic the input field puts on its caret object. The field fills
//   the caret object's canvas renderer itself, so the graphic's own geometry update does nothing.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
inline constexpr const char* kSelectionFlagClickMessage = "Selection flag handler: pointer click";
inline constexpr const char* kSelectionFlagSelectMessage = "Selection flag handler: selected";
inline constexpr const char* kSelectionFlagDeselectMessage = "Selection flag handler: deselected";

struct TMP_SelectionFlagHandler : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_SelectionFlagHandler, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/TMP_SelectionFlagHandler.members.inc"
};

struct TMP_CaretGraphic : RazezAraruz::UI::MaskableGraphic
{
    SCRIPTING_OBJECT(TMP_CaretGraphic, RazezAraruz::UI::MaskableGraphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/TMP_CaretGraphic.members.inc"
};

inline void TMP_CaretGraphic::UpdateGeometryOfCaret() {}
} // namespace TextMesh
