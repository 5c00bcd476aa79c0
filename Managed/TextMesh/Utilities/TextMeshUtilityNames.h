#pragma once
// The names the utilities' managed classes register under: the package's assembly and namespace.

namespace TextMesh
{
inline constexpr const char* kTextMeshUtilityFileName = "TextMesh.dll";
inline constexpr const char* kTextMeshUtilityNamespace = "TextMesh";
} // namespace TextMesh
