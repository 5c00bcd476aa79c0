#pragma once
// The texts of the text package's assets and buffers: log messages and resource paths.

namespace TextMesh
{
inline constexpr const char* kReorderNotPermutationMessage =
    "TMP_MeshInfo.ReorderQuads: the sorting order is not a permutation of the quads; nothing was moved.";
inline constexpr const char* kSwapQuadsOutOfRangeMessage =
    "TMP_MeshInfo.SwapQuads: a quad lies outside the vertex arrays; nothing was swapped.";
} // namespace TextMesh
