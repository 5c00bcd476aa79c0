#pragma once
// What the GUI's internal calls share: the native style record a managed GUIStyle owns, the
// conversion of a managed GUIContent into the controls' temporary ring, and the current context's
// state, which every static GUI call acts on.
//
// Main thread only (the managed GUI runs inside OnGUI passes there).

#include <cstddef>

#include "Modules/IMGUI/GUIControls.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GUIState;

// The built-in resource every skin mode answers.
inline constexpr char kGUIBuiltinSkinName[] = "GameSkin/GameSkin.guiskin";
// The built-in script asset of the skin's class, in the same resource file.
inline constexpr char kGUIBuiltinSkinScriptName[] = "GUISkin";

// The record behind a managed GUIStyle (its m_OwnedPtr): the style values first, so the
// serialization's view of a style wrapper reads the same block (the run-time clip offset among them,
// copied with the style and never stored).
struct GUIStyleRecord
{
    GUIStyleValues values;
};
static_assert(offsetof(GUIStyleRecord, values) == 0);

// The managed content (m_Text, m_Image, m_Tooltip) in the next slot of the temporary ring; a null
// content logs "GUIContent is null. Use GUIContent.none." and gives empty texts.
GUIContent& GUIContentFromManagedTemp(ScriptingObjectPtr content);
// Drops the content fields the conversion keeps per class (before the classes go away).
void ForgetGUIContentFields();

// The current GUI context's state. The managed GUI only calls while the module runs; outside it (no
// states) the call raises InvalidOperationException instead of reaching freed state.
GUIState& CurrentGUIStateOrThrow();

// The style record an IntPtr style argument names; zero raises ArgumentNullException ("style").
GUIStyleRecord& StyleArgumentOrThrow(void* style);
