#pragma once

// The signature texts of the internal calls CommandBufferScriptBindings.cpp (Runtime/Export) answers
// for RazezAraruz.Rendering.CommandBuffer: the managed member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Members named INTERNAL_CALL_... are static and take the buffer first; the others
// are instance calls. Constants only.

namespace icall::CommandBuffer
{
#define ICALL_COMMAND_BUFFER "RazezAraruz.Rendering.CommandBuffer::"
#define ICALL_RTI "RazezAraruz.Rendering.RenderTargetIdentifier"
#define ICALL_LOAD "RazezAraruz.Rendering.RenderBufferLoadAction"
#define ICALL_STORE "RazezAraruz.Rendering.RenderBufferStoreAction"

inline constexpr char InitBuffer[] = ICALL_COMMAND_BUFFER "InitBuffer(RazezAraruz.Rendering.CommandBuffer)";
inline constexpr char ReleaseBuffer[] = ICALL_COMMAND_BUFFER "ReleaseBuffer()";
inline constexpr char set_name[] = ICALL_COMMAND_BUFFER "set_name(System.String)";
inline constexpr char Clear[] = ICALL_COMMAND_BUFFER "Clear()";
inline constexpr char INTERNAL_CALL_SetComputeVectorParam[] =
    ICALL_COMMAND_BUFFER "INTERNAL_CALL_SetComputeVectorParam(RazezAraruz.Rendering.CommandBuffer,"
                         "RazezAraruz.ComputeShader,System.Int32,RazezAraruz.Vector4&)";
inline constexpr char Internal_SetComputeFloats[] =
    ICALL_COMMAND_BUFFER "Internal_SetComputeFloats(RazezAraruz.ComputeShader,System.Int32,System.Single[])";
inline constexpr char Internal_SetComputeTextureParam[] = ICALL_COMMAND_BUFFER
    "Internal_SetComputeTextureParam(RazezAraruz.ComputeShader,System.Int32,System.Int32," ICALL_RTI "&)";
inline constexpr char SetComputeBufferParam[] =
    ICALL_COMMAND_BUFFER "SetComputeBufferParam(RazezAraruz.ComputeShader,System.Int32,System.Int32,"
                         "RazezAraruz.ComputeBuffer)";
inline constexpr char Internal_DispatchCompute[] =
    ICALL_COMMAND_BUFFER "Internal_DispatchCompute(RazezAraruz.ComputeShader,System.Int32,System.Int32,"
                         "System.Int32,System.Int32)";
inline constexpr char INTERNAL_CALL_Internal_DrawMesh[] = ICALL_COMMAND_BUFFER
    "INTERNAL_CALL_Internal_DrawMesh(RazezAraruz.Rendering.CommandBuffer,RazezAraruz.Mesh,"
    "RazezAraruz.Matrix4x4&,RazezAraruz.Material,System.Int32,System.Int32,"
    "RazezAraruz.MaterialPropertyBlock)";
inline constexpr char CopyTexture_Internal[] =
    ICALL_COMMAND_BUFFER "CopyTexture_Internal(" ICALL_RTI "&,System.Int32,System.Int32,System.Int32,"
                         "System.Int32,System.Int32,System.Int32," ICALL_RTI "&,System.Int32,System.Int32,"
                         "System.Int32,System.Int32,System.Int32)";
inline constexpr char INTERNAL_CALL_Blit_Texture[] = ICALL_COMMAND_BUFFER
    "INTERNAL_CALL_Blit_Texture(RazezAraruz.Rendering.CommandBuffer,RazezAraruz.Texture," ICALL_RTI
    "&,RazezAraruz.Material,System.Int32,RazezAraruz.Vector2&,"
    "RazezAraruz.Vector2&)";
inline constexpr char INTERNAL_CALL_Blit_Identifier[] =
    ICALL_COMMAND_BUFFER "INTERNAL_CALL_Blit_Identifier(RazezAraruz.Rendering.CommandBuffer," ICALL_RTI
                         "&," ICALL_RTI "&,RazezAraruz.Material,System.Int32,RazezAraruz.Vector2&,"
                         "RazezAraruz.Vector2&)";
inline constexpr char GetTemporaryRT[] =
    ICALL_COMMAND_BUFFER "GetTemporaryRT(System.Int32,System.Int32,System.Int32,System.Int32,"
                         "RazezAraruz.FilterMode,RazezAraruz.RenderTextureFormat,"
                         "RazezAraruz.RenderTextureReadWrite,System.Int32,System.Boolean,"
                         "RazezAraruz.RenderTextureMemoryless,System.Boolean)";
inline constexpr char INTERNAL_CALL_GetTemporaryRT[] =
    ICALL_COMMAND_BUFFER "INTERNAL_CALL_GetTemporaryRT(RazezAraruz.Rendering.CommandBuffer,System.Int32,"
                         "RazezAraruz.RenderTextureDescriptor&,RazezAraruz.FilterMode)";
inline constexpr char ReleaseTemporaryRT[] = ICALL_COMMAND_BUFFER "ReleaseTemporaryRT(System.Int32)";
inline constexpr char INTERNAL_CALL_ClearRenderTarget[] =
    ICALL_COMMAND_BUFFER "INTERNAL_CALL_ClearRenderTarget(RazezAraruz.Rendering.CommandBuffer,System.Boolean,"
                         "System.Boolean,RazezAraruz.Color&,System.Single)";
inline constexpr char SetGlobalInt[] = ICALL_COMMAND_BUFFER "SetGlobalInt(System.Int32,System.Int32)";
inline constexpr char SetGlobalTexture_Impl[] =
    ICALL_COMMAND_BUFFER "SetGlobalTexture_Impl(System.Int32," ICALL_RTI "&)";
inline constexpr char BeginSample[] = ICALL_COMMAND_BUFFER "BeginSample(System.String)";
inline constexpr char EndSample[] = ICALL_COMMAND_BUFFER "EndSample(System.String)";
inline constexpr char SetRenderTargetSingle_Internal_Injected[] =
    ICALL_COMMAND_BUFFER "SetRenderTargetSingle_Internal_Injected(" ICALL_RTI "&," ICALL_LOAD "," ICALL_STORE
                         "," ICALL_LOAD "," ICALL_STORE ")";
inline constexpr char SetRenderTargetColorDepth_Internal_Injected[] =
    ICALL_COMMAND_BUFFER "SetRenderTargetColorDepth_Internal_Injected(" ICALL_RTI "&," ICALL_RTI
                         "&," ICALL_LOAD "," ICALL_STORE "," ICALL_LOAD "," ICALL_STORE ")";
inline constexpr char SetRenderTargetMulti_Internal_Injected[] =
    ICALL_COMMAND_BUFFER "SetRenderTargetMulti_Internal_Injected(" ICALL_RTI "[]," ICALL_RTI "&," ICALL_LOAD
                         "[]," ICALL_STORE "[]," ICALL_LOAD "," ICALL_STORE ")";

#undef ICALL_COMMAND_BUFFER
#undef ICALL_RTI
#undef ICALL_LOAD
#undef ICALL_STORE
} // namespace icall::CommandBuffer
