/*
 * Keeps one process-wide table of Metal descriptor classes, indexed by the slot's value.
 * MetalLookUpClasses fills it by asking the framework bundle for each name in the name table, and
 * MetalClass then hands out references into it, so the lookup has to run before the first caller
 * that needs a class. A slot outside the table gives an empty name or a nil class instead of a
 * read past the arrays.
 */
#include "Runtime/GfxDevice/metal/MetalClasses.h"

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"

namespace
{
constexpr int kSlotCount = int(MetalClassSlot::Count);

// The order has to match MetalClassSlot entry for entry, because the slot's value is the index:
// TextureDescriptor is 14, and so is its name here. Count fixes the array's size, so a name left
// out would not fail to compile but leave a null pointer at the end.
const char* const kClassNames[kSlotCount] = {"MTLDepthStencilDescriptor",
                                             "MTLStencilDescriptor",
                                             "MTLRenderPipelineDescriptor",
                                             "MTLComputePipelineDescriptor",
                                             "MTLRenderPipelineColorAttachmentDescriptor",
                                             "MTLRenderPassDescriptor",
                                             "MTLRenderPassAttachmentDescriptor",
                                             "MTLRenderPassColorAttachmentDescriptor",
                                             "MTLRenderPassDepthAttachmentDescriptor",
                                             "MTLRenderPassStencilAttachmentDescriptor",
                                             "MTLSamplerDescriptor",
                                             "MTLVertexDescriptor",
                                             "MTLVertexAttributeDescriptor",
                                             "MTLVertexBufferLayoutDescriptor",
                                             "MTLTextureDescriptor",
                                             "MTLCompileOptions",
                                             "MTLStageInputOutputDescriptor",
                                             "MTLHeapDescriptor",
                                             "MTLBufferLayoutDescriptor",
                                             "MTLAttributeDescriptor"};

mtl::Class g_Classes[kSlotCount];
} // namespace

const char* MetalClassName(MetalClassSlot slot)
{
    const int i = int(slot);
    return i >= 0 && i < kSlotCount ? kClassNames[i] : "";
}

void MetalLookUpClasses()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        mtl::Bundle bundle = GetMetalBundle();
        g_Classes[i] = bundle.classNamed(kClassNames[i]);
    }
}

const mtl::Class& MetalClass(MetalClassSlot slot)
{
    // Static because the function returns a reference, which must outlive the call for a slot out
    // of range too.
    static const mtl::Class kNil;
    const int i = int(slot);
    return i >= 0 && i < kSlotCount ? g_Classes[i] : kNil;
}
