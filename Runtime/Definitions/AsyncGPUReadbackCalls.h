/*
 * Names the managed methods that start a GPU readback and then query the request it produced. Both
 * starting calls end in a by-reference AsyncGPUReadbackRequest, and the calls on the request take
 * that same type by reference as their first parameter. The constants and namespaces are shorter
 * than the texts, which add "Rendering" and the suffix "_Injected".
 */
#pragma once

// The signature texts of the internal calls AsyncGPUReadbackScriptBindings.cpp and
// ComputeBufferScriptBindings.cpp (Runtime/Export) answer: RazezAraruz.Rendering.AsyncGPUReadback,
// its request value type, and RazezAraruz.ComputeBuffer. Constants only.

namespace icall::AsyncGPUReadback
{
inline constexpr char RequestBuffer[] =
    "RazezAraruz.Rendering.AsyncGPUReadback::RequestBuffer_Injected(RazezAraruz.ComputeBuffer,System.Int32,"
    "System.Int32,RazezAraruz.Rendering.AsyncGPUReadbackRequest&)";
// The run of Int32 parameters is told apart by position alone; one more or one fewer makes a
// different key.
inline constexpr char RequestTexture[] =
    "RazezAraruz.Rendering.AsyncGPUReadback::RequestTexture_Injected(RazezAraruz.Texture,System.Int32,"
    "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,"
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest&)";
} // namespace icall::AsyncGPUReadback

namespace icall::AsyncGPUReadbackRequest
{
// The callback is a delegate object, so it has no "&", while the request does.
inline constexpr char SetCallback[] =
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest::SetCallback_Injected(RazezAraruz.Rendering."
    "AsyncGPUReadbackRequest&,RazezAraruz.Rendering.AsyncGPUReadbackCallback)";
inline constexpr char IsDone[] = "RazezAraruz.Rendering.AsyncGPUReadbackRequest::IsDone_Injected(RazezAraruz."
                                 "Rendering.AsyncGPUReadbackRequest&)";
inline constexpr char HasError[] =
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest::HasError_Injected(RazezAraruz."
    "Rendering.AsyncGPUReadbackRequest&)";
inline constexpr char GetLayerCount[] =
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest::GetLayerCount_Injected("
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest&)";
inline constexpr char GetLayerDataSize[] =
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest::GetLayerDataSize_Injected(RazezAraruz.Rendering."
    "AsyncGPUReadbackRequest&)";
inline constexpr char Update[] = "RazezAraruz.Rendering.AsyncGPUReadbackRequest::Update_Injected(RazezAraruz."
                                 "Rendering.AsyncGPUReadbackRequest&,System.Boolean)";
// The Int32 follows the request; GetLayerDataSize above has no such parameter.
inline constexpr char GetData[] =
    "RazezAraruz.Rendering.AsyncGPUReadbackRequest::GetData_Injected(RazezAraruz."
    "Rendering.AsyncGPUReadbackRequest&,System.Int32)";
} // namespace icall::AsyncGPUReadbackRequest
