#pragma once

// The signature texts of the internal calls MeshIcalls.cpp answers: the member's slot takes the whole
// text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Mesh
{
inline constexpr char Internal_Create[] = "RazezAraruz.Mesh::Internal_Create(RazezAraruz.Mesh)";
inline constexpr char GetIndexCountImpl[] = "RazezAraruz.Mesh::GetIndexCountImpl(System.Int32)";
inline constexpr char GetTopologyImpl[] = "RazezAraruz.Mesh::GetTopologyImpl(System.Int32)";
inline constexpr char GetTrianglesImpl[] = "RazezAraruz.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)";
inline constexpr char SetIndicesImpl[] =
    "RazezAraruz.Mesh::SetIndicesImpl(System.Int32,RazezAraruz.MeshTopology,"
    "System.Array,System.Int32,System.Boolean,System.Int32)";
inline constexpr char HasChannel[] = "RazezAraruz.Mesh::HasChannel(RazezAraruz.Mesh/InternalShaderChannel)";
inline constexpr char SetArrayForChannelImpl[] =
    "RazezAraruz.Mesh::SetArrayForChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
    "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)";
inline constexpr char GetAllocArrayFromChannelImpl[] =
    "RazezAraruz.Mesh::GetAllocArrayFromChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
    "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32)";
inline constexpr char GetArrayFromChannelImpl[] =
    "RazezAraruz.Mesh::GetArrayFromChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
    "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32,System.Array)";
inline constexpr char set_bounds_Injected[] = "RazezAraruz.Mesh::set_bounds_Injected(RazezAraruz.Bounds&)";
} // namespace icall::Mesh
