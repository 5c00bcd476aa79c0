#pragma once

// The signature texts of the internal calls RectOffsetIcalls.cpp answers, one per engine-backed member
// of RazezAraruz.RectOffset (the core module). Constants only; the managed module and the bindings
// both include this.

namespace icall::RectOffset
{
inline constexpr char InternalCreate[] = "RazezAraruz.RectOffset::InternalCreate()";
inline constexpr char InternalDestroy[] = "RazezAraruz.RectOffset::InternalDestroy(System.IntPtr)";
inline constexpr char get_left[] = "RazezAraruz.RectOffset::get_left()";
inline constexpr char set_left[] = "RazezAraruz.RectOffset::set_left(System.Int32)";
inline constexpr char get_right[] = "RazezAraruz.RectOffset::get_right()";
inline constexpr char set_right[] = "RazezAraruz.RectOffset::set_right(System.Int32)";
inline constexpr char get_top[] = "RazezAraruz.RectOffset::get_top()";
inline constexpr char set_top[] = "RazezAraruz.RectOffset::set_top(System.Int32)";
inline constexpr char get_bottom[] = "RazezAraruz.RectOffset::get_bottom()";
inline constexpr char set_bottom[] = "RazezAraruz.RectOffset::set_bottom(System.Int32)";
inline constexpr char get_horizontal[] = "RazezAraruz.RectOffset::get_horizontal()";
inline constexpr char get_vertical[] = "RazezAraruz.RectOffset::get_vertical()";
inline constexpr char Remove_Injected[] =
    "RazezAraruz.RectOffset::Remove_Injected(RazezAraruz.Rect&,RazezAraruz.Rect&)";
} // namespace icall::RectOffset
