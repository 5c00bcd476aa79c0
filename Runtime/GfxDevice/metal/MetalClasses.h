#pragma once
// The Metal descriptor classes, looked up by name in the framework bundle before the device is
// made and kept in process-wide slots; every descriptor the device makes comes from one of them.
// A class the bundle lacks leaves its slot nil, and what would be made from it is nil.
// Filled on the device thread before the device exists; read there afterwards.

#include "Metal/Metal.h"

enum class MetalClassSlot : int
{
    DepthStencilDescriptor,
    StencilDescriptor,
    RenderPipelineDescriptor,
    ComputePipelineDescriptor,
    RenderPipelineColorAttachmentDescriptor,
    RenderPassDescriptor,
    RenderPassAttachmentDescriptor,
    RenderPassColorAttachmentDescriptor,
    RenderPassDepthAttachmentDescriptor,
    RenderPassStencilAttachmentDescriptor,
    SamplerDescriptor,
    VertexDescriptor,
    VertexAttributeDescriptor,
    VertexBufferLayoutDescriptor,
    TextureDescriptor,
    CompileOptions,
    StageInputOutputDescriptor,
    HeapDescriptor,
    BufferLayoutDescriptor,
    AttributeDescriptor,
    Count,
};

const char* MetalClassName(MetalClassSlot slot);
// Fills every slot, asking the application layer for the bundle anew for each lookup.
void MetalLookUpClasses();
const mtl::Class& MetalClass(MetalClassSlot slot);
