// Render and compute pipeline states, depth-stencil states and the draw and dispatch commands that
// use them (recorded, with their buffer ranges checked).

#include "MetalObjects.h"

#include <cstring>

namespace mtl
{
// Decides by exclusion: the listed integer formats are turned away first, and anything left must
// have a storage shape, be uncompressed and not be one of the three values named in the default
// branch. An integer format added to the format table must be listed here too, or it would be
// reported as blendable.
bool IsBlendableFormat(PixelFormat format)
{
    switch (format)
    {
        case 13:
        case 14:
        case 23:
        case 24:
        case 33:
        case 34:
        case 36:
        case 37:
        case 53:
        case 54:
        case 57:
        case 58:
        case 63:
        case 64:
        case 73:
        case 74:
        case 103:
        case 104:
        case 107:
        case 108:
        case 113:
        case 114:
        case 123:
        case 124:
            return false; // integer formats
        default:
            // A format unknown to the table has bytesPerBlock 0 and so ends here as not blendable.
            return GetFormatInfo(format).bytesPerBlock != 0 && !IsCompressedFormat(format) && format != 252 &&
                   format != 253 && format != 260;
    }
}

// Hands out the descriptor object's own settings, so writes through the pointer change what a
// later newRenderPipelineState reads. Null for a nil descriptor.
RenderPipelineSettings* RenderPipelineDescriptor::settings() const
{
    return m ? &m->settings : nullptr;
}

// The cast from void is unchecked: `native` must point to a RenderPipelineStateObject. The const
// is cast away because Wrap is given a non-const pointer.
RenderPipelineState RenderPipelineState::FromNative(const void* native)
{
    return RenderPipelineState(Handle<RenderPipelineStateObject>::Wrap(
        const_cast<RenderPipelineStateObject*>(static_cast<const RenderPipelineStateObject*>(native))));
}

const RenderPipelineSettings* RenderPipelineState::settings() const
{
    // One shared default record stands in for a nil state, so callers can read through the result
    // without a null test.
    static const RenderPipelineSettings kNone;
    return m ? &m->settings : &kNone;
}

DepthStencilSettings* DepthStencilDescriptor::settings() const
{
    return m ? &m->settings : nullptr;
}

// Returns a copy, with default settings for a nil state, so nothing the caller does to it reaches
// the state object.
DepthStencilSettings DepthStencilState::settings() const
{
    return m ? m->settings : DepthStencilSettings();
}

std::string ComputePipelineState::functionName() const
{
    return m ? m->functionName : std::string();
}

// The same limit for every non-nil state, whatever its function; 0 marks a nil one.
uint32_t ComputePipelineState::maxTotalThreadsPerThreadgroup() const
{
    return m ? 512u : 0u;
}

namespace
{
// Returns false so that a check can store its reason and leave in one statement. `error` may be
// null, and then the reason is dropped.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Stops at the first rule broken, so `error` names one problem even when there are several. It is
// left untouched on success. A pipeline whose colour slots are all unused still passes.
bool CheckPipeline(const RenderPipelineSettings& s, std::string* error)
{
    const Function vertex(s.vertexFunction);
    const Function fragment(s.fragmentFunction);
    if (!vertex || vertex.functionType() != FunctionType::Vertex)
        return Fail(error, "pipeline: no vertex function");
    // Tested before the missing-function case so that a function of the wrong type gets its own
    // message.
    if (fragment && fragment.functionType() != FunctionType::Fragment)
        return Fail(error, "pipeline: the fragment function is not a fragment function");
    if (!fragment)
        return Fail(error, "pipeline: no fragment function");
    for (int i = 0; i < RenderPipelineDescriptor::kMaxColorAttachments; ++i)
    {
        const PipelineColorAttachment& a = s.colorAttachments[i];
        // An invalid format marks the slot as unused, so its blending flag is not looked at
        // either.
        if (a.pixelFormat == PixelFormatInvalid)
            continue;
        if (GetFormatInfo(a.pixelFormat).bytesPerBlock == 0 || IsCompressedFormat(a.pixelFormat))
            return Fail(error, "pipeline: colour attachment " + std::to_string(i) + " cannot be rendered to");
        // Formats without storage and compressed ones have already failed above, so this catches
        // the rest that IsBlendableFormat turns down, such as integer formats. They remain valid
        // as attachments while blending is off.
        if (a.blendingEnabled && !IsBlendableFormat(a.pixelFormat))
            return Fail(error, "pipeline: colour attachment " + std::to_string(i) + " cannot blend");
    }
    if (s.sampleCount == 0)
        return Fail(error, "pipeline: sample count 0");
    return true;
}

// Checks that `need` bytes at `offset` lie inside a buffer the GPU may read.
bool BufferHolds(const Buffer& buffer, size_t offset, uint64_t need, const char* what)
{
    // The sum is made in 64 bits and the end may touch the buffer's length: with a length of 112,
    // 16 bytes at offset 96 fit (96 + 16 = 112), while at offset 100 they reach 116 and are
    // refused. A need of 0 only asks that the offset is not past the end.
    if (!buffer || uint64_t(offset) + need > buffer.length())
    {
        Refuse(std::string(what) + ": range outside the buffer");
        return false;
    }
    return true;
}
} // namespace

RenderPipelineState Device::newRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                   std::string* error)
{
    // A nil device gives a nil state and leaves `error` unset, unlike the failures below.
    if (!m)
        return RenderPipelineState();
    if (!descriptor)
    {
        Fail(error, "pipeline: no descriptor");
        return RenderPipelineState();
    }
    // Reads through the descriptor's object, so the nil test above has to come first.
    if (!CheckPipeline(descriptor.Get()->settings, error))
        return RenderPipelineState();
    RenderPipelineStateObject* state = new RenderPipelineStateObject();
    // The state gets its own copy of the settings, so setting other values in the descriptor
    // afterwards does not alter a state already made.
    state->settings = descriptor.Get()->settings;
    state->label = state->settings.label;
    return RenderPipelineState(Handle<RenderPipelineStateObject>::Adopt(state));
}

// There is no validation and no error text here: a nil device or descriptor is the only way to get
// a nil state.
DepthStencilState Device::newDepthStencilState(const DepthStencilDescriptor& descriptor)
{
    if (!m || !descriptor)
        return DepthStencilState();
    DepthStencilStateObject* state = new DepthStencilStateObject();
    state->settings = descriptor.Get()->settings;
    state->label = state->settings.label;
    return DepthStencilState(Handle<DepthStencilStateObject>::Adopt(state));
}

ComputePipelineState Device::newComputePipelineState(const Function& function, std::string* error)
{
    if (!m)
        return ComputePipelineState();
    // The nil test comes first so that the type is asked only of a real function. A vertex or
    // fragment function fails with the same message as a missing one.
    if (!function || function.functionType() != FunctionType::Kernel)
    {
        Fail(error, "compute pipeline: no kernel function");
        return ComputePipelineState();
    }
    ComputePipelineStateObject* state = new ComputePipelineStateObject();
    // Only the name is kept; the state holds no reference to the function.
    state->functionName = function.name();
    return ComputePipelineState(Handle<ComputePipelineStateObject>::Adopt(state));
}

RenderPipelineDescriptor Class::makeRenderPipelineDescriptor() const
{
    // The class object's name decides what can be made: a class of another name, or a nil one,
    // yields a nil descriptor.
    if (!m || m->name != "MTLRenderPipelineDescriptor")
        return RenderPipelineDescriptor();
    return RenderPipelineDescriptor(
        Handle<RenderPipelineDescriptorObject>::Adopt(new RenderPipelineDescriptorObject()));
}

DepthStencilDescriptor Class::makeDepthStencilDescriptor() const
{
    if (!m || m->name != "MTLDepthStencilDescriptor")
        return DepthStencilDescriptor();
    return DepthStencilDescriptor(
        Handle<DepthStencilDescriptorObject>::Adopt(new DepthStencilDescriptorObject()));
}

namespace
{
// The guard in front of every encoder command below. It gives null for a nil or ended encoder, so
// `m` may be dereferenced only after it has returned non-null, and a refused command leaves no
// trace in the encoder's log.
CommandBufferObject* Recording(EncoderObject* e, const char* what)
{
    return EncoderRecording(e, what);
}
} // namespace

void RenderCommandEncoder::drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount, uint32_t baseInstance)
{
    if (Recording(m, "drawPrimitives"))
    {
        m->Record("drawPrimitives", {primitiveType, vertexStart, vertexCount, instanceCount, baseInstance});
        // A direct draw goes to two places: the command log above keeps its arguments, and the
        // draw list keeps it with the vertex-stage bindings of this moment. Binding calls must
        // therefore come before the draw they are meant for.
        RecordDrawBindings(*m, "drawPrimitives", instanceCount, baseInstance);
    }
}

void RenderCommandEncoder::drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount,
                                                 uint32_t indexType, const Buffer& indexBuffer,
                                                 size_t indexBufferOffset, uint32_t instanceCount,
                                                 int32_t baseVertex, uint32_t baseInstance)
{
    if (!Recording(m, "drawIndexedPrimitives"))
        return;
    // Index type 1 means 4-byte indices, any other value 2-byte ones. The 64-bit type keeps the
    // byte count below from wrapping at 32 bits.
    const uint64_t indexSize = indexType == 1 ? 4 : 2;
    // The offset must be a multiple of the index size: with 4-byte indices, offset 6 leaves a
    // remainder of 2 and the draw is dropped. With offset 16 and 36 such indices, 144 bytes are
    // needed, so the buffer must be at least 160 bytes long.
    if (indexBufferOffset % indexSize != 0 ||
        !BufferHolds(indexBuffer, indexBufferOffset, uint64_t(indexCount) * indexSize,
                     "drawIndexedPrimitives"))
        return;
    m->Record("drawIndexedPrimitives",
              {primitiveType, indexCount, indexType, int64_t(indexBufferOffset), instanceCount, baseVertex,
               baseInstance},
              {indexBuffer.Get()});
    RecordDrawBindings(*m, "drawIndexedPrimitives", instanceCount, baseInstance);
}

void RenderCommandEncoder::drawPrimitivesIndirect(uint32_t primitiveType, const Buffer& indirectBuffer,
                                                  size_t indirectBufferOffset)
{
    // The 16 bytes are the four 32-bit argument words copied below, so that copy depends on this
    // check having passed.
    if (Recording(m, "drawPrimitivesIndirect") &&
        BufferHolds(indirectBuffer, indirectBufferOffset, 16, "drawPrimitivesIndirect"))
    {
        m->Record("drawPrimitivesIndirect", {primitiveType, int64_t(indirectBufferOffset)},
                  {indirectBuffer.Get()});
        // The arguments: vertex count, instance count, first vertex, first instance (read only for a
        // listed draw: the GPU may still be writing them).
        uint32_t words[4] = {};
        if (KitRecordsDraws())
            std::memcpy(words, indirectBuffer.Get()->bytes.data() + indirectBufferOffset, sizeof(words));
        // When the kit is not recording draws, the words were not read and both counts are passed
        // as 0.
        RecordDrawBindings(*m, "drawPrimitivesIndirect", words[1], words[3]);
    }
}

void RenderCommandEncoder::drawIndexedPrimitivesIndirect(uint32_t primitiveType, uint32_t indexType,
                                                         const Buffer& indexBuffer, size_t indexBufferOffset,
                                                         const Buffer& indirectBuffer,
                                                         size_t indirectBufferOffset)
{
    // The index count lies in the indirect buffer and may not be written yet, so the index buffer
    // is checked with a need of 0, which tests its offset alone. The indirect buffer must hold all
    // five 32-bit words, 20 bytes.
    if (Recording(m, "drawIndexedPrimitivesIndirect") &&
        BufferHolds(indexBuffer, indexBufferOffset, 0, "index") &&
        BufferHolds(indirectBuffer, indirectBufferOffset, 20, "drawIndexedPrimitivesIndirect"))
    {
        m->Record("drawIndexedPrimitivesIndirect",
                  {primitiveType, indexType, int64_t(indexBufferOffset), int64_t(indirectBufferOffset)},
                  {indexBuffer.Get(), indirectBuffer.Get()});
        // The arguments: index count, instance count, first index, base vertex, first instance.
        uint32_t words[5] = {};
        if (KitRecordsDraws())
            std::memcpy(words, indirectBuffer.Get()->bytes.data() + indirectBufferOffset, sizeof(words));
        // The first instance is word 4 here, not word 3 as in the non-indexed form, because the
        // base vertex sits between.
        RecordDrawBindings(*m, "drawIndexedPrimitivesIndirect", words[1], words[4]);
    }
}

// Only logged: the draw methods here do not check that a pipeline state was set.
void RenderCommandEncoder::setRenderPipelineState(const RenderPipelineState& state)
{
    if (Recording(m, "setRenderPipelineState"))
        m->Record("setRenderPipelineState:", {}, {state.Get()});
}

void RenderCommandEncoder::setDepthStencilState(const DepthStencilState& state)
{
    if (Recording(m, "setDepthStencilState"))
        m->Record("setDepthStencilState:", {}, {state.Get()});
}

void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    if (Recording(m, "setStencilReferenceValue"))
        m->Record("setStencilReferenceValue:", {value});
}

void RenderCommandEncoder::setCullMode(uint32_t mode)
{
    if (Recording(m, "setCullMode"))
        m->Record("setCullMode:", {mode});
}

void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    if (Recording(m, "setFrontFacingWinding"))
        m->Record("setFrontFacingWinding:", {winding});
}

// The conversion cuts towards zero: a bias of 1.25 is logged as 1250, and one of 0.0005 as 0.
void RenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    // Recorded in thousandths, so tests can read them as integers.
    if (Recording(m, "setDepthBias"))
        m->Record("setDepthBias:slopeScale:clamp:",
                  {int64_t(depthBias * 1000.0f), int64_t(slopeScale * 1000.0f), int64_t(clamp * 1000.0f)});
}

void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    if (Recording(m, "setTriangleFillMode"))
        m->Record("setTriangleFillMode:", {mode});
}

// Answers from the kit's current device profile, not from anything stored in the encoder; a nil
// encoder responds to nothing.
bool RenderCommandEncoder::respondsToSetDepthClipMode() const
{
    return m && KitGetDeviceProfile().hasSetDepthClipMode;
}

void RenderCommandEncoder::setDepthClipMode(uint32_t mode)
{
    if (!Recording(m, "setDepthClipMode"))
        return;
    // Asked after the recording test, so an ended encoder is turned away for that reason and not
    // for the absent selector.
    if (!respondsToSetDepthClipMode())
    {
        Refuse("setDepthClipMode: the encoder does not respond to it");
        return;
    }
    m->Record("setDepthClipMode:", {mode});
}

void RenderCommandEncoder::setTessellationFactorBuffer(const Buffer& buffer, size_t offset,
                                                       size_t instanceStride)
{
    if (!Recording(m, "setTessellationFactorBuffer"))
        return;
    // The offset must be strictly below the length, so an empty buffer is refused at any offset.
    if (!buffer || offset >= buffer.length())
    {
        Refuse("setTessellationFactorBuffer: no buffer, or the offset lies outside it");
        return;
    }
    // drawPatches refuses to draw until this flag is set, so it is raised only once the buffer has
    // been accepted.
    m->tessellationFactorsSet = true;
    m->Record("setTessellationFactorBuffer:offset:instanceStride:",
              {int64_t(offset), int64_t(instanceStride)}, {buffer.Get()});
}

void RenderCommandEncoder::setTessellationFactorScale(float scale)
{
    // Logged in thousandths like the depth bias: a scale of 1.5 becomes 1500.
    if (Recording(m, "setTessellationFactorScale"))
        m->Record("setTessellationFactorScale:", {int64_t(scale * 1000.0f)});
}

void RenderCommandEncoder::drawPatches(uint32_t controlPoints, uint32_t patchStart, uint32_t patchCount,
                                       const Buffer& patchIndexBuffer, size_t patchIndexBufferOffset,
                                       uint32_t instanceCount, uint32_t baseInstance)
{
    if (!Recording(m, "drawPatches"))
        return;
    if (!m->tessellationFactorsSet)
    {
        Refuse("drawPatches: no tessellation factor buffer was set");
        return;
    }
    // The patch index buffer is optional. Without one the offset is not tested, though it is still
    // logged.
    if (patchIndexBuffer && patchIndexBufferOffset >= patchIndexBuffer.length())
    {
        Refuse("drawPatches: the patch index offset lies outside its buffer");
        return;
    }
    m->Record(
        "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:"
        "baseInstance:",
        {controlPoints, patchStart, patchCount, int64_t(patchIndexBufferOffset), instanceCount, baseInstance},
        {patchIndexBuffer.Get()});
    RecordDrawBindings(*m, "drawPatches", instanceCount, baseInstance);
}

void RenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    if (Recording(m, "setVertexBufferOffset"))
    {
        m->Record("setVertexBufferOffset:atIndex:", {int64_t(offset), index});
        // Besides the log entry, the slot's live offset moves, so draws recorded from here on see
        // the new value and earlier ones keep theirs.
        SetVertexStageOffset(*m, index, offset);
    }
}

namespace
{
// Flattens a range call into one log entry: location, length, then one offset per slot, with the
// buffers in the same order in the object list. Range {2, 3} with offsets 0, 256, 512 gives
// arguments 2, 3, 0, 256, 512 and three objects. Either array may be null; otherwise it must hold
// `range.length` entries.
void RecordBuffers(EncoderObject& e, const char* selector, const Buffer* buffers, const size_t* offsets,
                   Range range)
{
    std::vector<int64_t> arguments = {range.location, range.length};
    std::vector<const void*> objects;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        // Placeholders are pushed for a null array, so the entry has the same shape however the
        // call was made.
        arguments.push_back(offsets ? int64_t(offsets[i]) : 0);
        objects.push_back(buffers ? buffers[i].Get() : nullptr);
    }
    e.Record(selector, std::move(arguments), std::move(objects));
}
} // namespace

// Log only: the encoder keeps a live slot table for the vertex stage, not for the fragment stage.
void RenderCommandEncoder::setFragmentBufferOffset(size_t offset, uint32_t index)
{
    if (Recording(m, "setFragmentBufferOffset"))
        m->Record("setFragmentBufferOffset:atIndex:", {int64_t(offset), index});
}

void RenderCommandEncoder::setVertexBuffers(const Buffer* buffers, const size_t* offsets, Range range)
{
    if (Recording(m, "setVertexBuffers"))
    {
        RecordBuffers(*m, "setVertexBuffers:offsets:withRange:", buffers, offsets, range);
        // Array entry i goes to slot location + i, so range {2, 3} fills slots 2, 3 and 4. A null
        // buffer array passes nil for each, which unbinds those slots.
        for (uint32_t i = 0; i < range.length; ++i)
            BindVertexStageBuffer(*m, uint32_t(range.location + i), buffers ? buffers[i] : Buffer(),
                                  offsets ? offsets[i] : 0);
    }
}

void RenderCommandEncoder::setFragmentBuffers(const Buffer* buffers, const size_t* offsets, Range range)
{
    if (Recording(m, "setFragmentBuffers"))
        RecordBuffers(*m, "setFragmentBuffers:offsets:withRange:", buffers, offsets, range);
}

void ComputeCommandEncoder::setStageInRegion(Region region)
{
    if (Recording(m, "setStageInRegion"))
        m->Record("setStageInRegion:", {region.origin.x, region.origin.y, region.origin.z, region.size.width,
                                        region.size.height, region.size.depth});
}

void ComputeCommandEncoder::setBufferOffset(size_t offset, uint32_t index)
{
    if (Recording(m, "setBufferOffset"))
        m->Record("setBufferOffset:atIndex:", {int64_t(offset), index});
}

void ComputeCommandEncoder::setBuffers(const Buffer* buffers, const size_t* offsets, Range range)
{
    if (Recording(m, "setBuffers"))
        RecordBuffers(*m, "setBuffers:offsets:withRange:", buffers, offsets, range);
}

// Null bytes or a length over 4096 leave both the log and the slot as they were: 4096 is accepted,
// 4097 is not.
void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index)
{
    if (Recording(m, "setVertexBytes") && bytes != nullptr && length <= 4096)
    {
        // The log takes only length and slot; the contents go to the vertex-stage binding below.
        m->Record("setVertexBytes:length:atIndex:", {int64_t(length), index});
        BindVertexStageBytes(*m, index, bytes, length);
    }
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index)
{
    // Same limits as setVertexBytes, but the contents are not stored, as no binding follows.
    if (Recording(m, "setFragmentBytes") && bytes != nullptr && length <= 4096)
        m->Record("setFragmentBytes:length:atIndex:", {int64_t(length), index});
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index)
{
    if (Recording(m, "setBytes") && bytes != nullptr && length <= 4096)
        m->Record("setBytes:length:atIndex:", {int64_t(length), index});
}

void ComputeCommandEncoder::setComputePipelineState(const ComputePipelineState& state)
{
    if (Recording(m, "setComputePipelineState"))
        m->Record("setComputePipelineState:", {}, {state.Get()});
}

void ComputeCommandEncoder::dispatchThreadgroupsIndirect(const Buffer& indirectBuffer,
                                                         size_t indirectBufferOffset, Size threads)
{
    // 12 bytes hold the three 32-bit threadgroup counts. They are not read here, so the log
    // carries only their offset, the `threads` size and the buffer.
    if (Recording(m, "dispatchThreadgroupsIndirect") &&
        BufferHolds(indirectBuffer, indirectBufferOffset, 12, "dispatchThreadgroupsIndirect"))
        m->Record("dispatchThreadgroupsIndirect",
                  {int64_t(indirectBufferOffset), threads.width, threads.height, threads.depth},
                  {indirectBuffer.Get()});
}
} // namespace mtl
