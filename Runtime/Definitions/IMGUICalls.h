#pragma once

// The signature texts of the internal calls of the managed immediate-mode GUI module
// ("RazezAraruz.IMGUIModule.dll"): Event, GUI, GUIClip, GUIUtility, GUILayoutUtility, GUISettings,
// GUIStyle and GUIStyleState. The member's slot takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's
// entry the part before the parameter list (ICALL_ENTRY_FOR). The bindings live with the GUI
// (Runtime/Export/IMGUI), the copy buffer's with the platform's clipboard. Constants only.

namespace icall::Event
{
inline constexpr char Internal_Destroy[] = "RazezAraruz.Event::Internal_Destroy(System.IntPtr)";
inline constexpr char get_rawType[] = "RazezAraruz.Event::get_rawType()";
inline constexpr char get_type[] = "RazezAraruz.Event::get_type()";
inline constexpr char GetTypeForControl[] = "RazezAraruz.Event::GetTypeForControl(System.Int32)";
inline constexpr char get_modifiers[] = "RazezAraruz.Event::get_modifiers()";
inline constexpr char get_keyCode[] = "RazezAraruz.Event::get_keyCode()";
inline constexpr char PopEvent[] = "RazezAraruz.Event::PopEvent(RazezAraruz.Event)";
inline constexpr char Internal_SetNativeEvent[] = "RazezAraruz.Event::Internal_SetNativeEvent(System.IntPtr)";
} // namespace icall::Event

namespace icall::GUI
{
inline constexpr char get_changed[] = "RazezAraruz.GUI::get_changed()";
inline constexpr char set_changed[] = "RazezAraruz.GUI::set_changed(System.Boolean)";
inline constexpr char get_enabled[] = "RazezAraruz.GUI::get_enabled()";
inline constexpr char set_enabled[] = "RazezAraruz.GUI::set_enabled(System.Boolean)";
inline constexpr char get_usePageScrollbars[] = "RazezAraruz.GUI::get_usePageScrollbars()";
inline constexpr char get_blendMaterial[] = "RazezAraruz.GUI::get_blendMaterial()";
inline constexpr char get_blitMaterial[] = "RazezAraruz.GUI::get_blitMaterial()";
inline constexpr char get_roundedRectMaterial[] = "RazezAraruz.GUI::get_roundedRectMaterial()";
inline constexpr char SetNextControlName[] = "RazezAraruz.GUI::SetNextControlName(System.String)";
inline constexpr char FocusControl[] = "RazezAraruz.GUI::FocusControl(System.String)";
inline constexpr char InternalRepaintEditorWindow[] = "RazezAraruz.GUI::InternalRepaintEditorWindow()";
} // namespace icall::GUI

namespace icall::GUIUtility
{
inline constexpr char get_pixelsPerPoint[] = "RazezAraruz.GUIUtility::get_pixelsPerPoint()";
inline constexpr char get_guiDepth[] = "RazezAraruz.GUIUtility::get_guiDepth()";
inline constexpr char set_mouseUsed[] = "RazezAraruz.GUIUtility::set_mouseUsed(System.Boolean)";
inline constexpr char set_textFieldInput[] = "RazezAraruz.GUIUtility::set_textFieldInput(System.Boolean)";
inline constexpr char get_systemCopyBuffer[] = "RazezAraruz.GUIUtility::get_systemCopyBuffer()";
inline constexpr char set_systemCopyBuffer[] = "RazezAraruz.GUIUtility::set_systemCopyBuffer(System.String)";
inline constexpr char GetControlID_Injected[] =
    "RazezAraruz.GUIUtility::GetControlID_Injected(System.Int32,RazezAraruz.FocusType,RazezAraruz.Rect&)";
inline constexpr char Internal_GetHotControl[] = "RazezAraruz.GUIUtility::Internal_GetHotControl()";
inline constexpr char Internal_SetHotControl[] =
    "RazezAraruz.GUIUtility::Internal_SetHotControl(System.Int32)";
inline constexpr char Internal_GetKeyboardControl[] = "RazezAraruz.GUIUtility::Internal_GetKeyboardControl()";
inline constexpr char Internal_SetKeyboardControl[] =
    "RazezAraruz.GUIUtility::Internal_SetKeyboardControl(System.Int32)";
inline constexpr char Internal_GetDefaultSkin[] =
    "RazezAraruz.GUIUtility::Internal_GetDefaultSkin(System.Int32)";
inline constexpr char Internal_ExitGUI[] = "RazezAraruz.GUIUtility::Internal_ExitGUI()";
} // namespace icall::GUIUtility

namespace icall::GUIStyle
{
inline constexpr char Internal_Destroy[] = "RazezAraruz.GUIStyle::Internal_Destroy(System.IntPtr)";
inline constexpr char get_imagePosition[] = "RazezAraruz.GUIStyle::get_imagePosition()";
inline constexpr char get_alignment[] = "RazezAraruz.GUIStyle::get_alignment()";
inline constexpr char get_fontStyle[] = "RazezAraruz.GUIStyle::get_fontStyle()";
inline constexpr char SetDefaultFont[] = "RazezAraruz.GUIStyle::SetDefaultFont(RazezAraruz.Font)";
} // namespace icall::GUIStyle
