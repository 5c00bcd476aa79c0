#pragma once
// The texts of the text package's assets and buffers: log messages and resource paths.

namespace TextMesh
{
inline constexpr const char* kReorderNotPermutationMessage =
    "TMP_MeshInfo.ReorderQuads: the sorting order is not a permutation of the quads; nothing was moved.";
inline constexpr const char* kSwapQuadsOutOfRangeMessage =
    "TMP_MeshInfo.SwapQuads: a quad lies outside the vertex arrays; nothing was swapped.";
} // namespace TextMesh

namespace TextMesh
{
// The settings asset's place in the resources and its version text.
inline constexpr const char* kSettingsResourcePath = "textmesh/Settings";
inline constexpr const char* kSettingsVersionText = "1.0.0";
inline constexpr const char* kSettingsMissingMessage =
    "TMP_Settings: no settings asset at resource path 'textmesh/Settings'; the text package uses "
    "zero, false and empty defaults.";
inline constexpr const char* kCharacterSetMissingMessage =
    "TMP_Settings: a line-breaking character set has no text asset; it is empty.";
} // namespace TextMesh

namespace TextMesh
{
// The font the text package draws with when a text names none.
inline constexpr const char* kDefaultFontAssetPath = "fonts/Default SDF";
} // namespace TextMesh

namespace TextMesh
{
// The sprite set texts show when a tag names none, and the shader sprite sheets draw with.
inline constexpr const char* kDefaultSpriteAssetPath = "sprites/Default";
inline constexpr const char* kSpriteShaderName = "Vantorel/Text Sprite";
} // namespace TextMesh

namespace TextMesh
{
// The style sheet texts use when the settings name none.
inline constexpr const char* kStyleSheetResourcePath = "textmesh/Style Sheet";
} // namespace TextMesh
