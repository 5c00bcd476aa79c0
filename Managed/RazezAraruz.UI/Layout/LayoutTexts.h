#pragma once
// The fixed texts of the layout system.

namespace RazezAraruz::UI
{
// The text form of a layout root rebuilder: this prefix and its root's text form.
inline constexpr const char* kLayoutRebuilderPrefix = "layout root rebuilder for ";

// The components' menu paths.
inline constexpr const char* kLayoutElementMenuPath = "Layout/Layout Element";
inline constexpr const char* kHorizontalLayoutGroupMenuPath = "Layout/Horizontal Layout Group";
inline constexpr const char* kVerticalLayoutGroupMenuPath = "Layout/Vertical Layout Group";
inline constexpr const char* kGridLayoutGroupMenuPath = "Layout/Grid Layout Group";
inline constexpr const char* kContentSizeFitterMenuPath = "Layout/Content Size Fitter";
inline constexpr const char* kAspectRatioFitterMenuPath = "Layout/Aspect Ratio Fitter";
inline constexpr const char* kCanvasScalerMenuPath = "Layout/Canvas Scaler";
} // namespace RazezAraruz::UI
