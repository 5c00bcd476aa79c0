/*
 * Carries out single-pass stereo requests on the GL device it refers to. Buffers are first created
 * per slot, which records the device's index and size; later updates write through that index into
 * the device's constant-buffer set, and applying an eye uploads and binds them. Viewport, scissor
 * and draw calls are forwarded to the device or its current framebuffer state.
 */
#include "Runtime/GfxDevice/opengles/SinglePassStereoGLES.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

SinglePassStereoGLES::SinglePassStereoGLES(GfxDeviceGLES& device) : m_Device(device)
{
    usesInstancing = device.Api().Level() != kGLContextLevelES20;
}

void SinglePassStereoGLES::SetStereoViewportPlatform(const RectInt& rect)
{
    if (FramebufferStateGLES* fb = m_Device.GetCurrentFramebufferState())
        fb->SetViewport(rect);
}

void SinglePassStereoGLES::EnableStereoScissor()
{
    // The flag is the device's own, so it must change together with the GL capability; otherwise a
    // later check would skip a needed call.
    if (m_Device.m_ScissorEnabled)
        return;
    m_Device.m_Api.Enable(kGLCapScissorTest);
    m_Device.m_ScissorEnabled = true;
}

void SinglePassStereoGLES::SetStereoScissorRect(const RectInt& rect)
{
    if (FramebufferStateGLES* fb = m_Device.GetCurrentFramebufferState())
        fb->SetScissor(rect);
}

void SinglePassStereoGLES::ApplyStereoConstantBuffers(int eye, bool skipSharedEyes)
{
    if (eye < 0 || eye > kStereoBothEyes)
        return;
    // For both eyes the eye index keeps its previous value, as no single eye applies.
    if (eye != kStereoBothEyes)
        ComputeStereoEyeIndex(m_Device, eye);
    if (m_Device.Api().Caps().hasUniformBuffers)
        m_Device.ConstantBuffers().UploadAndBind(m_Device.Api(), eye, skipSharedEyes);
}

void SinglePassStereoGLES::CreateStereoConstantBuffer(int slot, int32_t nameID, uint32_t size,
                                                      const void* data)
{
    // A name the registry could not give (no registry yet) names no shader's buffer.
    if (slot < 0 || slot >= kSlotCount || size > uint32_t(INT32_MAX) ||
        nameID == kFastPropertyNameUninitialized)
        return;
    // The size check above keeps these casts to int from turning negative.
    m_Index[slot] = m_Device.UpdateConstantBufferIndex(nameID, int(size), data, int(size));
    // A failed registration leaves a negative index, which makes later writes to the slot do
    // nothing.
    m_Size[slot] = m_Index[slot] >= 0 ? size : 0;
}

void SinglePassStereoGLES::Write(int slot, uint32_t offset, const void* data, uint32_t bytes)
{
    // The set compares before it stores and marks the entry dirty only on a change; it refuses a
    // range outside the entry.
    if (slot >= 0 && slot < kSlotCount && m_Index[slot] >= 0 && data != nullptr)
        m_Device.ConstantBuffers().SetConstant(m_Index[slot], int(offset), data, int(bytes));
}

void SinglePassStereoGLES::UpdateStereoConstantBuffer(int slot, const void* data)
{
    // The slot is checked here as well because m_Size is indexed before Write can reject it. The
    // data must hold the full size given at creation.
    Write(slot, 0, data, slot >= 0 && slot < kSlotCount ? m_Size[slot] : 0);
}

void SinglePassStereoGLES::UpdateStereoMatrix(int slot, uint32_t offset, const void* data)
{
    // 64 bytes are a 4 x 4 matrix of 32-bit floats; the vector form below writes four floats, 16
    // bytes.
    Write(slot, offset, data, 64);
}

void SinglePassStereoGLES::UpdateStereoVector(int slot, uint32_t offset, const void* data)
{
    Write(slot, offset, data, 16);
}

void SinglePassStereoGLES::DrawBuffersStereo(const void* drawArgs, bool instancing)
{
    const StereoDrawArgs* args = static_cast<const StereoDrawArgs*>(drawArgs);
    // The cast also gives null for a declaration of another type, and the draw is then dropped.
    const VertexDeclarationGLES* declaration =
        args != nullptr ? dynamic_cast<const VertexDeclarationGLES*>(args->declaration) : nullptr;
    if (declaration == nullptr)
        return;
    m_Device.DrawBuffersStereo(args->indexBuffer, args->streams, args->streamCount, args->ranges,
                               args->rangeCount, *declaration, instancing);
}

int SinglePassStereoGLES::ConstantBufferIndex(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_Index[slot] : -1;
}
