// Internal calls of RazezAraruz.GUI, GUIClip, GUIUtility and GUISettings. All are static and act on
// the GUI state of the current GUI context; contents are converted into the controls' temporary ring
// and styles arrive as the address of their native record.

#include <cstdint>

#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"

namespace
{
GUIState& State()
{
    return CurrentGUIStateOrThrow();
}

// ---- GUI ----

void GUI_get_color_Injected(ColorRGBAf* out)
{
    *out = State().m_Color;
}
void GUI_set_color_Injected(ColorRGBAf* value)
{
    State().m_Color = *value;
}
void GUI_get_backgroundColor_Injected(ColorRGBAf* out)
{
    *out = State().m_BackgroundColor;
}
void GUI_set_backgroundColor_Injected(ColorRGBAf* value)
{
    State().m_BackgroundColor = *value;
}
void GUI_get_contentColor_Injected(ColorRGBAf* out)
{
    *out = State().m_ContentColor;
}
void GUI_set_contentColor_Injected(ColorRGBAf* value)
{
    State().m_ContentColor = *value;
}
bool GUI_get_changed()
{
    return State().m_Changed;
}
void GUI_set_changed(bool value)
{
    State().m_Changed = value;
}
bool GUI_get_enabled()
{
    return State().m_Enabled;
}
void GUI_set_enabled(bool value)
{
    State().m_Enabled = value;
}
bool GUI_get_usePageScrollbars()
{
    return true;
}
ScriptingObjectPtr GUI_get_blendMaterial()
{
    return ManagedObjectForNative(GetGUIBlendMaterial());
}
ScriptingObjectPtr GUI_get_blitMaterial()
{
    return ManagedObjectForNative(GetGUIBlitMaterial());
}
ScriptingObjectPtr GUI_get_roundedRectMaterial()
{
    return ManagedObjectForNative(GetIMGUIRoundedRectMaterial());
}
void GUI_DoLabel_Injected(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    GUIState& state = State();
    const GUIStyleRecord& record = StyleArgumentOrThrow(style);
    GUIDoLabel(state, *rect, GUIContentFromManagedTemp(content), record.values);
}
bool GUI_DoButton_Injected(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    GUIState& state = State();
    const GUIStyleRecord& record = StyleArgumentOrThrow(style);
    return GUIDoButton(state, *rect, GUIContentFromManagedTemp(content), record.values);
}
bool GUI_DoToggle_Injected(Rectf* rect, int32_t id, bool value, ScriptingObjectPtr content, void* style)
{
    GUIState& state = State();
    const GUIStyleRecord& record = StyleArgumentOrThrow(style);
    return GUIDoToggle(state, *rect, id, value, GUIContentFromManagedTemp(content), record.values);
}
void GUI_SetNextControlName(ScriptingStringPtr name)
{
    GUIState& state = State();
    MarshalledString utf8(name);
    state.SetNextControlName(utf8.CStr());
}
void GUI_FocusControl(ScriptingStringPtr name)
{
    GUIState& state = State();
    MarshalledString utf8(name);
    state.FocusControl(utf8.CStr());
}
void GUI_InternalRepaintEditorWindow() {}

// ---- GUIClip ----

void GUIClip_Internal_Push_Injected(Rectf* screenRect, Vector2f* scrollOffset, Vector2f* renderOffset,
                                    bool resetOffset)
{
    GUIState& state = State();
    state.GetClipState().Push(state.GetEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset);
}
void GUIClip_Internal_Pop()
{
    GUIState& state = State();
    state.GetClipState().Pop(state.GetEvent());
}
void GUIClip_Unclip_Vector2_Injected(Vector2f* point, Vector2f* out)
{
    *out = State().GetClipState().Unclip(*point);
}
void GUIClip_GetMatrix_Injected(Matrix4x4f* out)
{
    *out = State().GetClipState().GetUserMatrix();
}
void GUIClip_SetMatrix_Injected(Matrix4x4f* matrix)
{
    GUIState& state = State();
    state.GetClipState().SetUserMatrix(state.GetEvent(), *matrix);
}

// ---- GUIUtility ----

float GUIUtility_get_pixelsPerPoint()
{
    return State().m_PixelsPerPoint;
}
int32_t GUIUtility_get_guiDepth()
{
    return State().m_OnGUIDepth;
}
void GUIUtility_set_mouseUsed(bool value)
{
    State().m_CanvasGUIState.m_IsMouseUsed = value;
}
void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value);
}
int32_t GUIGetControlID(GUIState& state, int32_t hint, GUIFocusType focusType, const Rectf& rect)
{
    return state.GetControlID(hint, focusType, rect);
}
int32_t GUIGetHotControl(const GUIState& state)
{
    return state.GetHotControl();
}
void GUISetHotControl(GUIState& state, int32_t id)
{
    state.SetHotControl(id);
}
int32_t GUIGetKeyboardControl(const GUIState& state)
{
    return state.GetKeyboardControl();
}
void GUISetKeyboardControl(GUIState& state, int32_t id)
{
    state.SetKeyboardControl(id);
}
int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focusType, Rectf* rect)
{
    return GUIGetControlID(State(), hint, GUIFocusType(focusType), *rect);
}
int32_t GUIUtility_Internal_GetHotControl()
{
    return GUIGetHotControl(State());
}
void GUIUtility_Internal_SetHotControl(int32_t id)
{
    GUISetHotControl(State(), id);
}
int32_t GUIUtility_Internal_GetKeyboardControl()
{
    return GUIGetKeyboardControl(State());
}
void GUIUtility_Internal_SetKeyboardControl(int32_t id)
{
    GUISetKeyboardControl(State(), id);
}
// Every skin mode answers the one built-in skin, found once; without it (or without its script)
// "Failed to find default skin in editor resources!" is logged once and null answered from then on
// (the managed side then makes a skin of its own).
ScriptingObjectPtr GUIGetDefaultSkin()
{
    GUIStateShared* shared = GetGUIStateShared();
    if (shared == nullptr) [[unlikely]]
        ThrowManagedException(NewInvalidOperationException("The immediate-mode GUI is not running."));
    if (shared->builtinSkinID != 0)
        if (Object* cached = ObjectFromInstanceID(shared->builtinSkinID))
            return ManagedObjectForNative(cached);
    if (shared->builtinSkinMissing)
        return nullptr;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // The skin's script asset sits in the same file and is loaded first: a behaviour being read
    // cannot load its script itself.
    const RuntimeTypeRecord* scriptType = MonoScript::GetClassRuntimeType();
    if (resources.GetBuiltinResourceInstanceID(scriptType, kGUIBuiltinSkinScriptName) != 0)
        resources.GetBuiltinResource(scriptType, kGUIBuiltinSkinScriptName);
    const RuntimeTypeRecord* type = MonoBehaviour::GetClassRuntimeType();
    Object* skin = resources.GetBuiltinResourceInstanceID(type, kGUIBuiltinSkinName) != 0
                       ? resources.GetBuiltinResource(type, kGUIBuiltinSkinName)
                       : nullptr;
    // A skin whose script is missing has no managed skin to give.
    const auto* behaviour = dynamic_cast<MonoBehaviour*>(skin);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
    {
        shared->builtinSkinMissing = true;
        ErrorString("Failed to find default skin in editor resources!");
        return nullptr;
    }
    shared->builtinSkinID = skin->GetInstanceID();
    return ManagedObjectForNative(skin);
}
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return GUIGetDefaultSkin();
}
// Leaves the pass the managed way: the managed side raises GUIExitSignal around this call, so the
// native side has nothing to unwind.
void GUIExitGUI() {}
void GUIUtility_Internal_ExitGUI()
{
    GUIExitGUI();
}

// The player keeps no GUI windows (nothing makes one): every window's rect is empty and a move
// changes nothing.
Rectf GUIGetWindowRect(int32_t)
{
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}
void GUIMoveWindow(int32_t, const Rectf&) {}
void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowId, Rectf* out)
{
    *out = GUIGetWindowRect(windowId);
}
void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowId, Rectf* rect)
{
    GUIMoveWindow(windowId, *rect);
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES GUIUtility
#include "Managed/RazezAraruz.IMGUIModule/GUIUtility.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES GUILayoutUtility
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutUtility.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES GUIClip
#include "Managed/RazezAraruz.IMGUIModule/GUIClip.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES GUI
#include "Managed/RazezAraruz.IMGUIModule/GUI.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES GUISettings
#include "Managed/RazezAraruz.IMGUIModule/GUISettings.members.inc"
