#pragma once
// The log texts of the text components and their layout records.

namespace TextMesh
{
inline constexpr const char* kLinkIdOutOfRangeMessage =
    "TMP_LinkInfo.CopyLinkId: the id range lies outside the characters; nothing was copied.";
} // namespace TextMesh
