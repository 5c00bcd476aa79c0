#pragma once
// The fixed texts of the layout system.

namespace RazezAraruz::UI
{
// The text form of a layout root rebuilder: this prefix and its root's text form.
inline constexpr const char* kLayoutRebuilderPrefix = "layout root rebuilder for ";
} // namespace RazezAraruz::UI
