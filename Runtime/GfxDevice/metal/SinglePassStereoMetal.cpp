#include "Runtime/GfxDevice/metal/SinglePassStereoMetal.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
mtl::ScissorRect ToScissor(const RectInt& s)
{
    return {uint32_t(std::max(s.x, 0)), uint32_t(std::max(s.y, 0)), uint32_t(std::max(s.width, 0)),
            uint32_t(std::max(s.height, 0))};
}

int32_t NameOf(const char* name)
{
    return IsPropertyNameRegistryCreated() ? FastPropertyNameFromString(name)
                                           : kFastPropertyNameUninitialized;
}
} // namespace

SinglePassStereoMetal::SinglePassStereoMetal(GfxDeviceMetal& device) : m_Device(device)
{
    usesInstancing = true;
}

void SinglePassStereoMetal::ApplyViewport()
{
    MetalCommandState& commands = m_Device.CommandState();
    if (!m_HasEyeViewport || !commands.passOpen)
        return;
    const RectInt v = m_Device.FlipForTarget(m_EyeViewport);
    commands.renderEncoder.setViewport(
        {double(v.x), double(v.y), double(v.width), double(v.height), 0.0, 1.0});
}

void SinglePassStereoMetal::SetStereoViewportPlatform(const RectInt& rect)
{
    m_EyeViewport = rect;
    m_HasEyeViewport = true;
    ApplyViewport();
}

void SinglePassStereoMetal::EnableStereoScissor()
{
    m_Device.m_ScissorEnabled = true;
}

void SinglePassStereoMetal::SetStereoScissorRect(const RectInt& rect)
{
    m_Device.m_Scissor = rect;
    MetalCommandState& commands = m_Device.CommandState();
    if (commands.passOpen)
        commands.renderEncoder.setScissorRect(ToScissor(m_Device.FlipForTarget(rect)));
}

void SinglePassStereoMetal::ApplyStereoConstantBuffers(int eye, bool bindOnly)
{
    if (eye < 0 || eye > kStereoBothEyes)
        return;
    const int index = eye == kStereoBothEyes ? 0 : eye;
    ComputeStereoEyeIndex(m_Device, index);
    MetalConstantBufferSet& buffers = m_Device.ConstantBuffers();
    const int eyeRecord = buffers.Find(NameOf("DurezStereoEyeIndex"), 16);
    if (eyeRecord >= 0)
    {
        const Vector4f value(float(index), 0, 0, 0);
        buffers.Write(eyeRecord, 0, &value, 16);
    }
    if (bindOnly)
    {
        buffers.BindDesignated(m_Device.BufferBindings(), m_Device.CommandState());
        return;
    }
    // Both eyes' values as the per-eye block holds them: eight matrices of each eye 128 bytes
    // apart (the second eye 64 further), then each eye's camera position and scale-offset.
    const StereoGlobalsBlock& block = m_Device.GetStereoSupport().GetBlock(1);
    for (const char* name : {"DurezStereoGlobals", "DurezStereoGlobals_LeftRight"})
    {
        const int record = buffers.Find(NameOf(name), int32_t(sizeof(StereoGlobalsBlock)));
        if (record < 0)
            continue;
        // Unchanged values keep the bound region the GPU reads (writing the whole block into it
        // would copy the block); a block still to be laid out or being written takes the write.
        const MetalCBBlockState state = buffers.Block(buffers.Records()[size_t(record)].block).state;
        const bool bound = state == MetalCBBlockState::Bound || state == MetalCBBlockState::RebindNeeded;
        const uint8_t* current = bound ? buffers.RecordBytes(record) : nullptr;
        if (current == nullptr || std::memcmp(current, &block, sizeof(StereoGlobalsBlock)) != 0)
            buffers.Write(record, 0, &block, sizeof(StereoGlobalsBlock));
    }
    buffers.BindAllWritten(m_Device.BufferBindings(), m_Device.CommandState());
}

void SinglePassStereoMetal::DrawBuffersStereo(const void* drawArgs, bool instancing)
{
    const StereoDrawArgs* args = static_cast<const StereoDrawArgs*>(drawArgs);
    if (args == nullptr || args->declaration == nullptr)
        return;
    // Eye by eye the device leaves the viewport to this record: a pass the draw opens gets the eye's.
    if (m_Device.GetSinglePassStereoMode() == 1 && m_HasEyeViewport && !m_Device.CommandState().passOpen)
    {
        m_Device.MetalEnsurePass();
        ApplyViewport();
    }
    m_Device.DrawBuffersStereo(args->indexBuffer, args->streams, args->streamCount, args->ranges,
                               args->rangeCount, args->declaration, instancing ? 1 : 0);
}
