#pragma once

// The signature texts of the internal calls MeshIcalls.cpp answers: the member's slot takes the whole
// text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Mesh
{
inline constexpr char Internal_Create[] = "RazezAraruz.Mesh::Internal_Create(RazezAraruz.Mesh)";
inline constexpr char get_indexFormat[] = "RazezAraruz.Mesh::get_indexFormat()";
inline constexpr char GetIndexCountImpl[] = "RazezAraruz.Mesh::GetIndexCountImpl(System.Int32)";
inline constexpr char GetTopologyImpl[] = "RazezAraruz.Mesh::GetTopologyImpl(System.Int32)";
inline constexpr char GetTrianglesImpl[] = "RazezAraruz.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)";
inline constexpr char GetIndicesImpl[] = "RazezAraruz.Mesh::GetIndicesImpl(System.Int32,System.Boolean)";
inline constexpr char SetIndicesImpl[] =
    "RazezAraruz.Mesh::SetIndicesImpl(System.Int32,RazezAraruz.MeshTopology,"
    "System.Array,System.Int32,System.Boolean,System.Int32)";
inline constexpr char PrintErrorCantAccessChannel[] =
    "RazezAraruz.Mesh::PrintErrorCantAccessChannel(RazezAraruz.Mesh/InternalShaderChannel)";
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
inline constexpr char get_vertexBufferCount[] = "RazezAraruz.Mesh::get_vertexBufferCount()";
inline constexpr char GetNativeIndexBufferPtr[] = "RazezAraruz.Mesh::GetNativeIndexBufferPtr()";
inline constexpr char get_blendShapeCount[] = "RazezAraruz.Mesh::get_blendShapeCount()";
inline constexpr char ClearBlendShapes[] = "RazezAraruz.Mesh::ClearBlendShapes()";
inline constexpr char GetBoneWeightCount[] = "RazezAraruz.Mesh::GetBoneWeightCount()";
inline constexpr char get_boneWeights[] = "RazezAraruz.Mesh::get_boneWeights()";
inline constexpr char set_boneWeights[] = "RazezAraruz.Mesh::set_boneWeights(RazezAraruz.BoneWeight[])";
inline constexpr char GetBindposeCount[] = "RazezAraruz.Mesh::GetBindposeCount()";
inline constexpr char get_bindposes[] = "RazezAraruz.Mesh::get_bindposes()";
inline constexpr char set_bindposes[] = "RazezAraruz.Mesh::set_bindposes(RazezAraruz.Matrix4x4[])";
inline constexpr char get_isReadable[] = "RazezAraruz.Mesh::get_isReadable()";
inline constexpr char get_canAccess[] = "RazezAraruz.Mesh::get_canAccess()";
inline constexpr char get_vertexCount[] = "RazezAraruz.Mesh::get_vertexCount()";
inline constexpr char get_subMeshCount[] = "RazezAraruz.Mesh::get_subMeshCount()";
inline constexpr char set_subMeshCount[] = "RazezAraruz.Mesh::set_subMeshCount(System.Int32)";
inline constexpr char get_bounds_Injected[] = "RazezAraruz.Mesh::get_bounds_Injected(RazezAraruz.Bounds&)";
inline constexpr char set_bounds_Injected[] = "RazezAraruz.Mesh::set_bounds_Injected(RazezAraruz.Bounds&)";
inline constexpr char ClearImpl[] = "RazezAraruz.Mesh::ClearImpl(System.Boolean)";
inline constexpr char RecalculateBoundsImpl[] = "RazezAraruz.Mesh::RecalculateBoundsImpl()";
inline constexpr char RecalculateNormalsImpl[] = "RazezAraruz.Mesh::RecalculateNormalsImpl()";
inline constexpr char RecalculateTangentsImpl[] = "RazezAraruz.Mesh::RecalculateTangentsImpl()";
inline constexpr char MarkDynamicImpl[] = "RazezAraruz.Mesh::MarkDynamicImpl()";
inline constexpr char UploadMeshDataImpl[] = "RazezAraruz.Mesh::UploadMeshDataImpl(System.Boolean)";
} // namespace icall::Mesh
