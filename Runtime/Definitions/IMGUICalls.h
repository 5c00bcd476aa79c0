#pragma once

// The signature texts of the internal calls of the managed immediate-mode GUI module
// ("RazezAraruz.IMGUIModule.dll"): Event, GUI, GUIClip, GUIUtility, GUILayoutUtility, GUISettings,
// GUIStyle and GUIStyleState. The member's slot takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's
// entry the part before the parameter list (ICALL_ENTRY_FOR). The bindings live with the GUI
// (Runtime/Export/IMGUI), the copy buffer's with the platform's clipboard. Constants only.

namespace icall::Event
{
inline constexpr char Internal_Create[] = "RazezAraruz.Event::Internal_Create(System.Int32)";
inline constexpr char Internal_Destroy[] = "RazezAraruz.Event::Internal_Destroy(System.IntPtr)";
inline constexpr char get_rawType[] = "RazezAraruz.Event::get_rawType()";
inline constexpr char get_type[] = "RazezAraruz.Event::get_type()";
inline constexpr char set_type[] = "RazezAraruz.Event::set_type(RazezAraruz.EventType)";
inline constexpr char GetTypeForControl[] = "RazezAraruz.Event::GetTypeForControl(System.Int32)";
inline constexpr char get_mousePosition_Injected[] =
    "RazezAraruz.Event::get_mousePosition_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_delta_Injected[] = "RazezAraruz.Event::get_delta_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_modifiers[] = "RazezAraruz.Event::get_modifiers()";
inline constexpr char set_modifiers[] = "RazezAraruz.Event::set_modifiers(RazezAraruz.EventModifiers)";
inline constexpr char get_clickCount[] = "RazezAraruz.Event::get_clickCount()";
inline constexpr char get_character[] = "RazezAraruz.Event::get_character()";
inline constexpr char set_character[] = "RazezAraruz.Event::set_character(System.Char)";
inline constexpr char get_keyCode[] = "RazezAraruz.Event::get_keyCode()";
inline constexpr char set_keyCode[] = "RazezAraruz.Event::set_keyCode(RazezAraruz.KeyCode)";
inline constexpr char set_displayIndex[] = "RazezAraruz.Event::set_displayIndex(System.Int32)";
inline constexpr char get_commandName[] = "RazezAraruz.Event::get_commandName()";
inline constexpr char Internal_Use[] = "RazezAraruz.Event::Internal_Use()";
inline constexpr char PopEvent[] = "RazezAraruz.Event::PopEvent(RazezAraruz.Event)";
inline constexpr char Internal_SetNativeEvent[] = "RazezAraruz.Event::Internal_SetNativeEvent(System.IntPtr)";
} // namespace icall::Event

namespace icall::GUI
{
inline constexpr char get_color_Injected[] = "RazezAraruz.GUI::get_color_Injected(RazezAraruz.Color&)";
inline constexpr char set_color_Injected[] = "RazezAraruz.GUI::set_color_Injected(RazezAraruz.Color&)";
inline constexpr char get_backgroundColor_Injected[] =
    "RazezAraruz.GUI::get_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_backgroundColor_Injected[] =
    "RazezAraruz.GUI::set_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char get_contentColor_Injected[] =
    "RazezAraruz.GUI::get_contentColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_contentColor_Injected[] =
    "RazezAraruz.GUI::set_contentColor_Injected(RazezAraruz.Color&)";
inline constexpr char get_changed[] = "RazezAraruz.GUI::get_changed()";
inline constexpr char set_changed[] = "RazezAraruz.GUI::set_changed(System.Boolean)";
inline constexpr char get_enabled[] = "RazezAraruz.GUI::get_enabled()";
inline constexpr char set_enabled[] = "RazezAraruz.GUI::set_enabled(System.Boolean)";
inline constexpr char get_usePageScrollbars[] = "RazezAraruz.GUI::get_usePageScrollbars()";
inline constexpr char get_blendMaterial[] = "RazezAraruz.GUI::get_blendMaterial()";
inline constexpr char get_blitMaterial[] = "RazezAraruz.GUI::get_blitMaterial()";
inline constexpr char get_roundedRectMaterial[] = "RazezAraruz.GUI::get_roundedRectMaterial()";
inline constexpr char DoLabel_Injected[] =
    "RazezAraruz.GUI::DoLabel_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,System.IntPtr)";
inline constexpr char DoButton_Injected[] =
    "RazezAraruz.GUI::DoButton_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,System.IntPtr)";
inline constexpr char DoToggle_Injected[] =
    "RazezAraruz.GUI::DoToggle_Injected(RazezAraruz.Rect&,System.Int32,"
    "System.Boolean,RazezAraruz.GUIContent,System.IntPtr)";
inline constexpr char SetNextControlName[] = "RazezAraruz.GUI::SetNextControlName(System.String)";
inline constexpr char FocusControl[] = "RazezAraruz.GUI::FocusControl(System.String)";
inline constexpr char InternalRepaintEditorWindow[] = "RazezAraruz.GUI::InternalRepaintEditorWindow()";
} // namespace icall::GUI

namespace icall::GUIClip
{
inline constexpr char Internal_Push_Injected[] =
    "RazezAraruz.GUIClip::Internal_Push_Injected(RazezAraruz.Rect&,"
    "RazezAraruz.Vector2&,RazezAraruz.Vector2&,System.Boolean)";
inline constexpr char Internal_Pop[] = "RazezAraruz.GUIClip::Internal_Pop()";
inline constexpr char Unclip_Vector2_Injected[] =
    "RazezAraruz.GUIClip::Unclip_Vector2_Injected(RazezAraruz.Vector2&,RazezAraruz.Vector2&)";
inline constexpr char GetMatrix_Injected[] =
    "RazezAraruz.GUIClip::GetMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char SetMatrix_Injected[] =
    "RazezAraruz.GUIClip::SetMatrix_Injected(RazezAraruz.Matrix4x4&)";
} // namespace icall::GUIClip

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

namespace icall::GUILayoutUtility
{
inline constexpr char Internal_GetWindowRect_Injected[] =
    "RazezAraruz.GUILayoutUtility::Internal_GetWindowRect_Injected(System.Int32,RazezAraruz.Rect&)";
inline constexpr char Internal_MoveWindow_Injected[] =
    "RazezAraruz.GUILayoutUtility::Internal_MoveWindow_Injected(System.Int32,RazezAraruz.Rect&)";
} // namespace icall::GUILayoutUtility

namespace icall::GUISettings
{
inline constexpr char Internal_GetCursorFlashSpeed[] =
    "RazezAraruz.GUISettings::Internal_GetCursorFlashSpeed()";
} // namespace icall::GUISettings

namespace icall::GUIStyle
{
inline constexpr char Internal_Create[] = "RazezAraruz.GUIStyle::Internal_Create(RazezAraruz.GUIStyle)";
inline constexpr char Internal_Copy[] =
    "RazezAraruz.GUIStyle::Internal_Copy(RazezAraruz.GUIStyle,RazezAraruz.GUIStyle)";
inline constexpr char Internal_Destroy[] = "RazezAraruz.GUIStyle::Internal_Destroy(System.IntPtr)";
inline constexpr char GetStyleStatePtr[] = "RazezAraruz.GUIStyle::GetStyleStatePtr(System.Int32)";
inline constexpr char GetRectOffsetPtr[] = "RazezAraruz.GUIStyle::GetRectOffsetPtr(System.Int32)";
inline constexpr char get_name[] = "RazezAraruz.GUIStyle::get_name()";
inline constexpr char set_name[] = "RazezAraruz.GUIStyle::set_name(System.String)";
inline constexpr char get_font[] = "RazezAraruz.GUIStyle::get_font()";
inline constexpr char set_font[] = "RazezAraruz.GUIStyle::set_font(RazezAraruz.Font)";
inline constexpr char get_imagePosition[] = "RazezAraruz.GUIStyle::get_imagePosition()";
inline constexpr char get_alignment[] = "RazezAraruz.GUIStyle::get_alignment()";
inline constexpr char set_alignment[] = "RazezAraruz.GUIStyle::set_alignment(RazezAraruz.TextAnchor)";
inline constexpr char get_wordWrap[] = "RazezAraruz.GUIStyle::get_wordWrap()";
inline constexpr char get_fixedWidth[] = "RazezAraruz.GUIStyle::get_fixedWidth()";
inline constexpr char get_fixedHeight[] = "RazezAraruz.GUIStyle::get_fixedHeight()";
inline constexpr char get_fontSize[] = "RazezAraruz.GUIStyle::get_fontSize()";
inline constexpr char set_fontSize[] = "RazezAraruz.GUIStyle::set_fontSize(System.Int32)";
inline constexpr char get_fontStyle[] = "RazezAraruz.GUIStyle::get_fontStyle()";
inline constexpr char set_fontStyle[] = "RazezAraruz.GUIStyle::set_fontStyle(RazezAraruz.FontStyle)";
inline constexpr char get_stretchWidth[] = "RazezAraruz.GUIStyle::get_stretchWidth()";
inline constexpr char set_stretchWidth[] = "RazezAraruz.GUIStyle::set_stretchWidth(System.Boolean)";
inline constexpr char get_stretchHeight[] = "RazezAraruz.GUIStyle::get_stretchHeight()";
inline constexpr char set_stretchHeight[] = "RazezAraruz.GUIStyle::set_stretchHeight(System.Boolean)";
inline constexpr char get_contentOffset_Injected[] =
    "RazezAraruz.GUIStyle::get_contentOffset_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_contentOffset_Injected[] =
    "RazezAraruz.GUIStyle::set_contentOffset_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_Internal_clipOffset_Injected[] =
    "RazezAraruz.GUIStyle::set_Internal_clipOffset_Injected(RazezAraruz.Vector2&)";
inline constexpr char Internal_GetLineHeight[] =
    "RazezAraruz.GUIStyle::Internal_GetLineHeight(System.IntPtr)";
inline constexpr char Internal_Draw_Injected[] =
    "RazezAraruz.GUIStyle::Internal_Draw_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,System.Boolean,"
    "System.Boolean,System.Boolean,System.Boolean)";
inline constexpr char Internal_Draw2_Injected[] =
    "RazezAraruz.GUIStyle::Internal_Draw2_Injected(RazezAraruz.Rect&,"
    "RazezAraruz.GUIContent,System.Int32,System.Boolean)";
inline constexpr char Internal_CalcSize_Injected[] =
    "RazezAraruz.GUIStyle::Internal_CalcSize_Injected(RazezAraruz.GUIContent,RazezAraruz.Vector2&)";
inline constexpr char Internal_CalcSizeWithConstraints_Injected[] =
    "RazezAraruz.GUIStyle::Internal_CalcSizeWithConstraints_Injected(RazezAraruz.GUIContent,"
    "RazezAraruz.Vector2&,RazezAraruz.Vector2&)";
inline constexpr char Internal_CalcHeight[] =
    "RazezAraruz.GUIStyle::Internal_CalcHeight(RazezAraruz.GUIContent,System.Single)";
inline constexpr char Internal_CalcMinMaxWidth_Injected[] =
    "RazezAraruz.GUIStyle::Internal_CalcMinMaxWidth_Injected(RazezAraruz.GUIContent,RazezAraruz.Vector2&)";
inline constexpr char Internal_DrawWithTextSelection_Injected[] =
    "RazezAraruz.GUIStyle::Internal_DrawWithTextSelection_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,"
    "System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Int32,System.Int32,"
    "RazezAraruz.Color&,RazezAraruz.Color&)";
inline constexpr char Internal_DrawCursor_Injected[] =
    "RazezAraruz.GUIStyle::Internal_DrawCursor_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,System."
    "Int32,"
    "RazezAraruz.Color&)";
inline constexpr char Internal_GetCursorPixelPosition_Injected[] =
    "RazezAraruz.GUIStyle::Internal_GetCursorPixelPosition_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,"
    "System.Int32,RazezAraruz.Vector2&)";
inline constexpr char Internal_GetCursorStringIndex_Injected[] =
    "RazezAraruz.GUIStyle::Internal_GetCursorStringIndex_Injected(RazezAraruz.Rect&,RazezAraruz.GUIContent,"
    "RazezAraruz.Vector2&)";
inline constexpr char SetDefaultFont[] = "RazezAraruz.GUIStyle::SetDefaultFont(RazezAraruz.Font)";
inline constexpr char Internal_GetCursorFlashOffset[] =
    "RazezAraruz.GUIStyle::Internal_GetCursorFlashOffset()";
} // namespace icall::GUIStyle

namespace icall::GUIStyleState
{
inline constexpr char Init[] = "RazezAraruz.GUIStyleState::Init()";
inline constexpr char Cleanup[] = "RazezAraruz.GUIStyleState::Cleanup()";
inline constexpr char get_background[] = "RazezAraruz.GUIStyleState::get_background()";
inline constexpr char set_background[] = "RazezAraruz.GUIStyleState::set_background(RazezAraruz.Texture2D)";
inline constexpr char get_textColor_Injected[] =
    "RazezAraruz.GUIStyleState::get_textColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_textColor_Injected[] =
    "RazezAraruz.GUIStyleState::set_textColor_Injected(RazezAraruz.Color&)";
} // namespace icall::GUIStyleState
