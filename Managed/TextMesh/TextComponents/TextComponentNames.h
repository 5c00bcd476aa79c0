#pragma once
// The log texts of the text components and their layout records, and the components' menu paths.

namespace TextMesh
{
inline constexpr const char* kUITextMenuPath = "UI/TMP - Text (UI)";
inline constexpr const char* kWorldTextMenuPath = "Mesh/TMP - Text";

inline constexpr const char* kLinkIdOutOfRangeMessage =
    "TMP_LinkInfo.CopyLinkId: the id range lies outside the characters; nothing was copied.";
// The font and material messages of the components; the object's name follows each prefix.
inline constexpr const char* kNoFontAssetMessage =
    "TMP text: no font asset is assigned and no default font asset was found; nothing is drawn on ";
inline constexpr const char* kNoCharacterTableMessage =
    "TMP text: the default font asset's character table is not built yet; it is built on first use, for ";
inline constexpr const char* kFontWithoutMaterialMessage =
    "TMP text: the font asset has no material; the text keeps its previous material. Font: ";
// The start, end and sprite count follow.
inline constexpr const char* kSpriteAnimationOutOfRangeMessage =
    "TMP sprite animation: the start lies outside the sprite asset or above the cycle's end; not started: ";
inline constexpr const char* kObjectNameSeparator = ", object: ";
// Logged by a world text for each sub-mesh it destroys, followed by the slot number.
inline constexpr const char* kDestroyingSubMeshMessage = "TMP text: destroying the sub-mesh of slot ";
} // namespace TextMesh
