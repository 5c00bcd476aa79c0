/*
 * Builds a Metal render pipeline state from a pipe key, and creates and frees the vertex
 * declarations such keys point to. CreateRenderPipelineState looks up the attachment formats of
 * the key's render pass, sets up blending for each colour target, fetches the two shader
 * functions, describes the vertex inputs in one of three ways and then asks the device for the
 * state. Keys are compared byte by byte, so they should start from PipeKey::Zeroed. For patch
 * input the build also writes buffer strides back into the vertex program, which makes it more
 * than a pure lookup.
 */
#include "Runtime/GfxDevice/metal/MetalPipelines.h"

#include <algorithm>
#include <cstring>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Logging/LogSystem.h"

// operator== compares raw bytes, so padding would take part in the comparison. A change that
// alters the key's size stops here; check that the fields still fill the struct before changing
// the number.
static_assert(sizeof(metal::PipeKey) == 56, "pipe keys have no padding");

// True when the source simply replaces the target: all four channels written, source factor 1
// (One), destination factor 0 (Zero), and adding. A partial colour mask makes the record
// non-opaque as well, because SetBlending is what copies the mask to the attachment.
bool MetalBlendTarget::IsOpaque() const
{
    return colMask == 15 && srcBlend == 1 && destBlend == 0 && srcBlendAlpha == 1 && destBlendAlpha == 0 &&
           blendOp == 0 && blendOpAlpha == 0;
}

// Clears the whole key, then sets the fields whose "none" value is not zero. A stride byte of 0xFF
// means the stream has no layout, which must differ from 0, a stream whose data is constant.
metal::PipeKey metal::PipeKey::Zeroed()
{
    PipeKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.fragmentRemap[0] = key.fragmentRemap[1] = MetalRemapKey::kNoRemap;
    std::memset(key.streamStrides, 0xFF, sizeof(key.streamStrides));
    return key;
}

// Programs, blend state and declaration are compared by address, so two keys that point to equal
// but separate objects are different keys.
bool metal::PipeKey::operator==(const PipeKey& other) const
{
    return std::memcmp(this, &other, sizeof(PipeKey)) == 0;
}

// The table is indexed by the engine's code. Codes 5 and 10, for instance, give SourceAlpha and
// OneMinusSourceAlpha, the usual transparency pair. A code past the end gives Zero.
uint32_t MetalBlendFactorFor(uint8_t code)
{
    static const mtl::BlendFactor kFactors[11] = {
        mtl::BlendFactorZero,
        mtl::BlendFactorOne,
        mtl::BlendFactorDestinationColor,
        mtl::BlendFactorSourceColor,
        mtl::BlendFactorOneMinusDestinationColor,
        mtl::BlendFactorSourceAlpha,
        mtl::BlendFactorOneMinusSourceColor,
        mtl::BlendFactorDestinationAlpha,
        mtl::BlendFactorOneMinusDestinationAlpha,
        mtl::BlendFactorSourceAlphaSaturated,
        mtl::BlendFactorOneMinusSourceAlpha,
    };
    return code < 11 ? kFactors[code] : mtl::BlendFactorZero;
}

uint32_t MetalBlendOperationFor(uint8_t code)
{
    // Add, Subtract, ReverseSubtract, Min and Max keep their codes; every other code adds.
    return code <= mtl::BlendOperationMax ? uint32_t{code} : uint32_t{mtl::BlendOperationAdd};
}

// Unpacks the device's byte record for a render pass: 16 bytes of colour formats, two of depth,
// two of stencil, then sample count and colour count. Without a device, or for an unknown index,
// the caller gets a default-constructed result.
MetalPassFormats MetalPassFormatsAt(uint16_t index)
{
    MetalPassFormats formats;
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    if (device == nullptr || index >= device->PassFormatCount())
        return formats;
    const uint8_t* bytes = device->PassFormatBytes(index);
    std::memcpy(formats.colors, bytes, 16);
    std::memcpy(&formats.depth, bytes + 16, 2);
    std::memcpy(&formats.stencil, bytes + 18, 2);
    // A stored count of 0 becomes 1 sample, and the colour count is held to 8, which bounds the
    // attachment loop in CreateRenderPipelineState.
    formats.samples = std::max<uint8_t>(bytes[20], 1);
    formats.colorCount = std::min<uint8_t>(bytes[21], 8);
    return formats;
}

namespace
{
void SetBlending(const MetalBlendTarget& record, mtl::PipelineColorAttachment& a)
{
    a.blendingEnabled = true;
    a.rgbBlendOperation = MetalBlendOperationFor(record.blendOp);
    a.alphaBlendOperation = MetalBlendOperationFor(record.blendOpAlpha);
    a.sourceRGBBlendFactor = MetalBlendFactorFor(record.srcBlend);
    a.sourceAlphaBlendFactor = MetalBlendFactorFor(record.srcBlendAlpha);
    a.destinationRGBBlendFactor = MetalBlendFactorFor(record.destBlend);
    a.destinationAlphaBlendFactor = MetalBlendFactorFor(record.destBlendAlpha);
    a.writeMask = record.colMask;
}

// RoundUp(20, 16) is 35 / 16 * 16 = 32. A multiple of 0 returns the value unchanged and avoids a
// division by zero, which matters for attributes of size 0 and for passes without attributes.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// No declaration: every attribute reads one shared 16-byte element of buffer 0.
void DescribeConstantInputs(const mtl::Function& vertex, mtl::VertexDescriptorSettings& d)
{
    const std::vector<mtl::FunctionAttribute> attributes = vertex.vertexAttributes();
    for (const mtl::FunctionAttribute& a : attributes)
    {
        if (a.attributeIndex >= uint32_t(mtl::VertexDescriptorSettings::kMaxEntries))
            continue;
        d.attributes[a.attributeIndex] = {MetalVertexFormatForDataType(a.attributeType), 0, 0};
        d.hasAttribute[a.attributeIndex] = true;
    }
    if (!attributes.empty())
    {
        // Step function 0 with step rate 0 is Metal's constant stepping: the address does not
        // advance from vertex to vertex.
        d.layouts[0] = {16, 0, 0};
        d.hasLayout[0] = true;
    }
}

// Post-tessellation inputs: control-point data in one buffer, patch data in the next.
void DescribePatchInputs(const mtl::Function& vertex, uint32_t base, GpuProgramMetal& program,
                         mtl::VertexDescriptorSettings& d)
{
    const std::vector<mtl::FunctionAttribute> attributes = vertex.stageInputAttributes();
    uint32_t strides[2] = {};
    // The first pass lays out control-point attributes in buffer `base`, the second patch
    // attributes in `base` + 1. Offsets restart at 0 for each, since the two kinds are stored
    // separately.
    for (int pass = 0; pass < 2; ++pass)
    {
        const uint32_t buffer = base + uint32_t(pass);
        uint32_t offset = 0, largest = 0;
        for (const mtl::FunctionAttribute& a : attributes)
        {
            if ((pass == 0 ? !a.isPatchControlPointData : !a.isPatchData) ||
                a.attributeIndex >= uint32_t(mtl::VertexDescriptorSettings::kMaxEntries))
                continue;
            uint32_t format = 0;
            const uint32_t size = MetalAttributeFormatForDataType(a.attributeType, &format);
            // Each attribute is aligned to its own rounded size. A float3 takes 0 to 16, and a
            // float2 after it sits at 16 and ends at 24.
            const uint32_t at = RoundUp(offset, size);
            d.attributes[a.attributeIndex] = {format, at, buffer};
            d.hasAttribute[a.attributeIndex] = true;
            offset = at + size;
            largest = std::max(largest, size);
        }
        // The stride is rounded to the largest attribute so that the next element is aligned as
        // well: 24 bytes with a largest size of 16 become 32.
        strides[pass] = RoundUp(offset, largest);
        if (strides[pass] != 0 && buffer < uint32_t(mtl::VertexDescriptorSettings::kMaxEntries))
        {
            // Step function 4 advances per patch control point and 3 per patch.
            d.layouts[buffer] = {strides[pass], pass == 0 ? 4u : 3u, 1};
            d.hasLayout[buffer] = true;
        }
    }
    // Kept on the program so that the strides can be read after the pipeline is built. They are
    // set even when a buffer index was too high to get a layout.
    program.controlPointStride = strides[0];
    program.patchDataStride = strides[1];
}

// From the mesh's declaration: the channels the vertex program reads, at its attribute indices.
void DescribeDeclaredInputs(const metal::PipeKey& key, const GpuProgramMetal& program,
                            mtl::VertexDescriptorSettings& d)
{
    bool used[4] = {};
    for (int channel = 0; channel < 14; ++channel)
    {
        const int index = program.slotIndices[channel];
        if (index < 0 || index >= mtl::VertexDescriptorSettings::kMaxEntries)
            continue;
        // The four bytes are stream, offset, format and dimension. Stream 1 with a vertex buffer
        // base of 4 reads from buffer 5.
        const uint8_t* c = key.vertexDeclaration->channels.channels[channel];
        const uint8_t stream = c[0] & 3;
        d.attributes[index] = {MetalVertexFormatForChannel(c[2], uint8_t(c[3] & 7)), c[1],
                               uint32_t(key.vertexBufferBase) + stream};
        d.hasAttribute[index] = true;
        used[stream] = true;
    }
    // Layouts are made just for streams that some attribute reads. A stride of 0 gives a constant
    // 16-byte element shared by all vertices; other strides advance per vertex.
    for (int stream = 0; stream < 4; ++stream)
    {
        const uint32_t buffer = uint32_t(key.vertexBufferBase) + uint32_t(stream);
        if (!used[stream] || key.streamStrides[stream] == 0xFF ||
            buffer >= uint32_t(mtl::VertexDescriptorSettings::kMaxEntries))
            continue;
        d.layouts[buffer] = key.streamStrides[stream] == 0
                                ? mtl::VertexBufferLayout{16, 0, 0}
                                : mtl::VertexBufferLayout{key.streamStrides[stream], 1, 1};
        d.hasLayout[buffer] = true;
    }
}
} // namespace

mtl::RenderPipelineState CreateRenderPipelineState(const metal::PipeKey& key)
{
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return mtl::RenderPipelineState();
    // The key holds const programs, but fetching a function and storing the patch strides need
    // mutable access.
    GpuProgramMetal& vertexProgram = const_cast<GpuProgramMetal&>(*key.vertexProgram);
    GpuProgramMetal& fragmentProgram = const_cast<GpuProgramMetal&>(*key.fragmentProgram);
    const MetalPassFormats formats = MetalPassFormatsAt(key.renderPassFormats);
    mtl::RenderPipelineDescriptor descriptor =
        MetalClass(MetalClassSlot::RenderPipelineDescriptor).makeRenderPipelineDescriptor();
    mtl::RenderPipelineSettings* s = descriptor.settings();
    if (s == nullptr)
        return mtl::RenderPipelineState();
    s->depthAttachmentPixelFormat = formats.depth;
    s->stencilAttachmentPixelFormat = formats.stencil;
    s->sampleCount = formats.samples;
    // Alpha to coverage turns alpha into a sample mask, so it is requested just for targets with
    // two or more samples.
    s->alphaToCoverageEnabled =
        formats.samples >= 2 && key.blendState != nullptr && key.blendState->alphaToMask;
    for (int i = 0; i < formats.colorCount; ++i)
    {
        mtl::PipelineColorAttachment attachment;
        attachment.pixelFormat = formats.colors[i];
        if (attachment.pixelFormat != 0 && key.blendState != nullptr)
        {
            // Without separate blending, record 0 applies to every colour target.
            const MetalBlendTarget& record = key.blendState->rtBlend[key.blendState->rtSeparateBlend ? i : 0];
            if (!record.IsOpaque())
            {
                if (MetalIsBlendableFormat(attachment.pixelFormat))
                    SetBlending(record, attachment);
                else
                    PrintConsole("Metal: Blending not supported for format %d\n",
                                 int(attachment.pixelFormat));
            }
        }
        s->colorAttachments[i] = attachment;
    }
    const mtl::Function vertex = vertexProgram.GetFunction(MetalRemapKey());
    const mtl::Function fragment =
        fragmentProgram.GetFunction(MetalRemapKey{key.fragmentRemap[0], key.fragmentRemap[1]});
    s->vertexFunction = vertex;
    s->fragmentFunction = fragment;
    if (!fragmentProgram.name.empty())
        s->label = fragmentProgram.name;
    mtl::VertexDescriptorSettings& d = s->vertexDescriptor;
    // Patch input is tested first, so it takes precedence even if the key also has a vertex
    // declaration.
    if (key.patchInput)
        DescribePatchInputs(vertex, key.vertexBufferBase, vertexProgram, d);
    else if (key.vertexDeclaration == nullptr)
        DescribeConstantInputs(vertex, d);
    else
        DescribeDeclaredInputs(key, vertexProgram, d);
    s->hasVertexDescriptor = true;
    if (key.patchInput)
    {
        const MetalShaderBlobHeader& h = vertexProgram.Header();
        s->tessellationPartitionMode = h.tessPartitionMode;
        // The program's limit is capped at 16: a shader that asks for 64 gets 16.
        s->maxTessellationFactor = std::min(h.maxTessFactor, 16u);
        s->tessellationFactorScaleEnabled = false;
        s->tessellationFactorFormat = 0;
        s->tessellationControlPointIndexType = 0;
        s->tessellationFactorStepFunction = vertexProgram.TessFactorStepFunction();
        s->tessellationOutputWindingOrder = h.tessWindingOrder;
    }
    std::string error;
    mtl::RenderPipelineState state = GetAppMetalDevice().newRenderPipelineState(descriptor, &error);
    // The text goes through "%s" so that a percent sign in a shader name or compiler message is
    // not read as a format directive. The state is returned whether or not there was a message.
    if (!error.empty())
        PrintConsole(
            "%s",
            ("Metal: Error creating pipeline state (" + vertexProgram.name + "): " + error + "\n").c_str());
    return state;
}

// ---- Vertex declarations ----

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    for (VertexDeclaration* declaration : m_Made)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    // Makes a new object on each call, without looking for an equal one. Since keys compare
    // declarations by address, equal channels declared twice lead to different keys.
    VertexDeclarationMetal* declaration = NEW_WITH_LABEL(VertexDeclarationMetal, kMemGfxDevice)(channels);
    m_Made.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast and the memory label match the type and label used for the allocation in
    // CreateVertexDeclaration; change them together.
    if (declaration != nullptr)
        DeleteWithLabel(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}
