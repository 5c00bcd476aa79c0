/*
 * Names the calls that create, destroy, clear and fill a property block, as plain compile-time
 * text with no state. The setters share one shape, a System.Int32 followed by the value, and
 * differ in the value's type.
 */
#pragma once

// The signature texts of the internal calls MaterialPropertyBlockIcalls.cpp (Runtime/Export) answers,
// one per engine-backed member of RazezAraruz.MaterialPropertyBlock. Constants only.

namespace icall::MaterialPropertyBlock
{
inline constexpr char CreateImpl[] = "RazezAraruz.MaterialPropertyBlock::CreateImpl()";
// The block to destroy arrives as a System.IntPtr argument in the list, not as a managed object
// type.
inline constexpr char DestroyImpl[] = "RazezAraruz.MaterialPropertyBlock::DestroyImpl(System.IntPtr)";
inline constexpr char Clear[] = "RazezAraruz.MaterialPropertyBlock::Clear(System.Boolean)";
inline constexpr char SetFloatImpl[] =
    "RazezAraruz.MaterialPropertyBlock::SetFloatImpl(System.Int32,System.Single)";
inline constexpr char SetTextureImpl[] =
    "RazezAraruz.MaterialPropertyBlock::SetTextureImpl(System.Int32,RazezAraruz.Texture)";
inline constexpr char SetBufferImpl[] =
    "RazezAraruz.MaterialPropertyBlock::SetBufferImpl(System.Int32,RazezAraruz.ComputeBuffer)";
// From here the values are structs passed by reference, hence the &; the float above goes by
// value.
inline constexpr char SetVectorImpl_Injected[] =
    "RazezAraruz.MaterialPropertyBlock::SetVectorImpl_Injected(System.Int32,RazezAraruz.Vector4&)";
inline constexpr char SetColorImpl_Injected[] =
    "RazezAraruz.MaterialPropertyBlock::SetColorImpl_Injected(System.Int32,RazezAraruz.Color&)";
inline constexpr char SetMatrixImpl_Injected[] =
    "RazezAraruz.MaterialPropertyBlock::SetMatrixImpl_Injected(System.Int32,RazezAraruz.Matrix4x4&)";
} // namespace icall::MaterialPropertyBlock
