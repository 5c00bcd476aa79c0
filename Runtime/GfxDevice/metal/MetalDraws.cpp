// The Metal device's programs, constants, draw state and draws: SetShadersThreadable with the
// built-in slot table, the constant values a program writes per draw, the lazily applied pipeline,
// depth-stencil and raster state, and the draw calls with their statistics.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/GfxBatchItem.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/MetalTextureState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

// Turns a program's packed parameter values and the device's lazily kept state into Metal encoder
// calls. SetShadersThreadable builds the constant-buffer records and walks the values into them. A
// draw then passes through MetalApplyDrawState, which finds the pipeline and encodes state marked
// dirty, binds its constants and vertex streams, flushes the bindings and encodes the draw.
// BeforeDrawCall adds the matrices and random-write resources; indirect and null-geometry draws
// reach it through the `immediate` flag, a batch calls it once. These paths share the records,
// binding table and dirty flags, so binding has to precede the flush and the flush the draw.
bool MetalDepthStencilKey::operator==(const MetalDepthStencilKey& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

namespace
{
// Ends a value group. It is compared with the low half of an entry header, so position 0xFFFF
// cannot name a parameter.
constexpr uint32_t kGroupEnd = 0xFFFF;
// The raster-state flag bit that turns depth clipping off (depths are clamped instead).
constexpr uint32_t kRasterNoDepthClip = 1;

// Maps the engine's topology number to the raw value of Metal's primitive type enum. The two
// numberings differ, so a topology may not be handed to the encoder directly.
uint32_t PrimitiveTypeFor(int topology)
{
    switch (topology)
    {
        case 1:
            return 4; // triangle strip
        case 3:
            return 1; // line
        case 4:
            return 2; // line strip
        case 5:
            return 0; // point
        default:
            return 3; // triangles, and quads arriving as triangle lists
    }
}

// Primitives that `n` vertices or indices form, for the statistics. Incomplete ones are dropped by
// the integer division: 8 indices of a triangle list give 2. An unknown topology counts as 0.
uint64_t PrimitiveCount(int topology, uint64_t n)
{
    switch (topology)
    {
        case 0:
            return n / 3;
        case 1:
            // A strip of 5 gives 3 triangles. `n` is unsigned, so without the test a strip of 0 or
            // 1 would wrap to a huge count; the line strip below is guarded for the same reason.
            return n >= 2 ? n - 2 : 0;
        case 2:
            return (n / 4) * 2;
        case 3:
            return n / 2;
        case 4:
            return n >= 1 ? n - 1 : 0;
        case 5:
            return n;
        default:
            return 0;
    }
}

// A bounded reader over a values buffer: every read checks what remains and fails for good once
// one does not fit.
struct ValuesCursor
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    // Sticky: once set, later reads fail too, even ones that would fit. The resource-block code
    // tests it after its loop to tell a closed list from a truncated one.
    bool failed = false;
    bool Word(uint32_t& out)
    {
        // Comparing with the remainder instead of adding to `position` keeps a large request from
        // overflowing. It relies on `position` not being past `size`, since the subtraction would
        // wrap.
        if (failed || size - position < 4)
            return failed = true, false;
        // Copied rather than dereferenced, because the buffer is a byte array and makes no promise
        // of alignment for a 32-bit read.
        std::memcpy(&out, data + position, 4);
        position += 4;
        return true;
    }
    // Returns a pointer into the buffer itself, not a copy, so it is good only while the values
    // buffer is neither resized nor destroyed.
    const uint8_t* Take(size_t bytes)
    {
        if (failed || size - position < bytes)
            return failed = true, nullptr;
        const uint8_t* at = data + position;
        position += bytes;
        return at;
    }
};

// Lanes of one element of a value group entry: scalars 1, vectors 4, matrices 16 (by position).
uint32_t LanesOf(uint32_t position, int32_t scalars, int32_t vectors)
{
    // With 2 scalars and 3 vectors, positions 0 and 1 have one lane, 2 to 4 have four, and 5
    // onwards have sixteen. The 64-bit casts keep the unsigned position and the signed counts
    // comparable and the sum from overflowing.
    if (int64_t(position) < scalars)
        return 1;
    if (int64_t(position) < int64_t(scalars) + vectors)
        return 4;
    return 16;
}

// Converts `count` floats into the parameter's type and writes them at its offset in the record.
void WriteValues(MetalConstantBufferSet& set, int record, const ValueParameter& p, const float* values,
                 uint32_t count)
{
    // A negative record means the buffer was not found, and a negative index that the parameter
    // has no place in it. Both are skipped quietly.
    if (record < 0 || count == 0 || p.index < 0)
        return;
    uint8_t stackBuffer[2000];
    // Bytes per converted value: one for type 2, two for types 3 and 4, four for type 1 and for
    // everything the switch leaves as float. This has to agree with the offsets used in the
    // switch, as it also sets the length of the final write.
    const uint32_t elementSize = p.type == 2 ? 1 : (p.type == 3 || p.type == 4) ? 2 : 4;
    const size_t bytes = size_t(count) * elementSize;
    // Bounds the loop below by the stack buffer: 2000 bytes hold 500 four-byte values or 1000
    // two-byte ones. WalkGroup passes at most 128 values at a time, which stays under this.
    if (bytes > sizeof(stackBuffer))
        count = uint32_t(sizeof(stackBuffer) / elementSize); // a constant buffer is never this large
    uint8_t* out = stackBuffer;
    for (uint32_t i = 0; i < count; ++i)
    {
        switch (p.type)
        {
            case 1:
            {
                const int32_t v = MetalFloatToInt(values[i]);
                std::memcpy(out + i * 4, &v, 4);
                break;
            }
            case 2:
                out[i] = MetalFloatToBool(values[i]);
                break;
            case 3:
            {
                const uint16_t v = MetalFloatToHalf(values[i]);
                std::memcpy(out + i * 2, &v, 2);
                break;
            }
            case 4:
            {
                const uint16_t v = MetalFloatToUShort(values[i]);
                std::memcpy(out + i * 2, &v, 2);
                break;
            }
            default:
                std::memcpy(out + i * 4, &values[i], 4);
                break;
        }
    }
    // The converted values go out in one write, packed without gaps. The parameter's index serves
    // as the byte offset in the record.
    set.Write(record, uint32_t(p.index), out, count * elementSize);
}

// Walks one value group; with a record, writes each entry into it.
bool WalkGroup(ValuesCursor& cursor, const dynamic_array<ValueParameter>& params, int32_t scalars,
               int32_t vectors, MetalConstantBufferSet* set, int record)
{
    // Entries follow each other until the end marker. Returning true leaves the cursor just behind
    // the marker, where the next group starts; returning false means the buffer was cut short or
    // named an unknown position, and the rest can no longer be located.
    for (;;)
    {
        uint32_t header = 0;
        if (!cursor.Word(header))
            return false;
        if ((header & 0xFFFF) == kGroupEnd)
            return true;
        // The header packs the position in the low half and the element count in the high half.
        // 0x00020003 is position 3 with 2 elements; if that position is a vector, 2 * 4 * 4 = 32
        // bytes of data follow.
        const uint32_t position = header & 0xFFFF;
        const uint32_t count = header >> 16;
        const uint32_t lanes = LanesOf(position, scalars, vectors);
        const uint8_t* data = cursor.Take(size_t(count) * lanes * 4);
        // The position is checked before `params` is indexed. An unknown one ends the walk,
        // because its lane count, and with it the length just taken, cannot be relied on.
        if (data == nullptr || position >= params.size())
            return false;
        // Without a destination the data has still been consumed by Take, which keeps the cursor
        // in step for the groups that follow.
        if (set == nullptr || record < 0)
            continue;
        const ValueParameter& p = params[position];
        // Room for eight elements of sixteen floats, the largest chunk the loop below gathers.
        float values[16 * 8];
        // Matrices 16 values per element, one column 1, else 2 or 4 columns of each 16-byte element.
        const uint32_t columns = lanes == 16 ? 16 : p.columnCount <= 1 ? 1 : p.columnCount == 2 ? 2 : 4;
        // Long arrays go out in chunks of eight elements to fit the local array: 20 elements are
        // written as 8, 8 and 4.
        for (uint32_t e = 0; e < count; e += 8)
        {
            const uint32_t n = std::min(8u, count - e);
            uint32_t written = 0;
            for (uint32_t k = 0; k < n; ++k)
                for (uint32_t c = 0; c < columns; ++c)
                    std::memcpy(&values[written++], data + (size_t(e + k) * lanes + c) * 4, 4);
            // A copy of the parameter whose offset is moved to this chunk; the layout's own entry
            // stays as it was. For a matrix array the second chunk starts at e = 8, which is 8 *
            // 64 = 512 bytes further on.
            ValueParameter part = p;
            part.index = p.index + int32_t(e * (lanes == 1 ? 4 : lanes * 4));
            WriteValues(*set, record, part, values, written);
        }
    }
}
} // namespace

// ---- Programs ----

int GfxDeviceMetal::VertexStreamBase() const
{
    // Vertex streams share the vertex stage's buffer slots with its constant and plain buffers, so
    // they start after the highest slot the program uses. Constant buffers at 0 and 2 and a buffer
    // at 3 give a base of 4. With no layout, or none of these buffers, it is 0.
    const GpuParameterLayout* layout = m_Layouts[0];
    int base = 0;
    if (layout != nullptr)
    {
        for (const ConstantBufferLayout& cb : layout->constantBuffers)
            base = std::max(base, cb.bindIndex + 1);
        for (const BufferParameter& b : layout->buffers)
            base = std::max(base, b.index + 1);
    }
    return base;
}

namespace
{
// The per-draw pair (the instancing constants and the stereo eye index) shares block 4 and is bound
// together; the stereo matrices of both eyes are the third designated buffer, in block 0.
MetalCBRole ConstantBufferRole(const ConstantBufferLayout& cb)
{
    if (cb.kind == kConstantBufferInstancing)
        return MetalCBRole::Designated;
    // Block 0 is chosen only when the declared size equals the C++ block exactly. A program that
    // declares another size gets the ordinary designated role instead, so the two layouts are not
    // taken for each other.
    if (cb.kind == kConstantBufferStereoGlobals)
        return cb.size == int32_t(sizeof(StereoGlobalsBlock)) ? MetalCBRole::DesignatedInBlock0
                                                              : MetalCBRole::Designated;
    return MetalCBRole::Ordinary;
}
} // namespace

// Replaces the whole program set. The layouts are kept as pointers, and the built-in slots point
// into them as well, so the caller's parameter layouts have to outlive this set of programs. A
// null `programs` array unbinds every stage.
void GfxDeviceMetal::SetShadersThreadable(const GpuProgram* const* programs, const void* values,
                                          int stageCount)
{
    MetalEnsurePass();
    // Record numbers belong to one program set. They are dropped before new ones are added, and
    // the instancing record is reset with them so that no draw writes through a stale number.
    m_ConstantBuffers->ClearRecords();
    m_InstancingRecord = -1;
    const MetalShaderBind* binds = static_cast<const MetalShaderBind*>(values);
    for (int s = 0; s < kMetalProgramStages; ++s)
    {
        const bool given = programs != nullptr && s < stageCount;
        m_Programs[s] = given ? static_cast<GpuProgramMetal*>(const_cast<GpuProgram*>(programs[s])) : nullptr;
        if (m_Programs[s] != nullptr && m_Programs[s]->third != 2)
            m_Programs[s] = nullptr; // not a Metal program
        m_Layouts[s] = given && binds != nullptr ? binds[s].parameters : nullptr;
        if (m_Programs[s] == nullptr || m_Layouts[s] == nullptr)
            continue;
        // Every stage's records are created here before any values are applied below.
        // MetalApplyGpuProgram looks records up by name and size, and a value group whose record
        // did not exist yet would be read and discarded.
        for (const ConstantBufferLayout& cb : m_Layouts[s]->constantBuffers)
        {
            const MetalCBRole role = ConstantBufferRole(cb);
            // The records count stages from 1, while the arrays here count from 0, hence `s + 1`.
            // The same shift appears wherever a stage is passed on.
            const int record = m_ConstantBuffers->Add(cb.nameId, cb.size, role, s + 1, cb.bindIndex);
            if (cb.kind == kConstantBufferInstancing)
                m_InstancingRecord = record;
        }
    }
    for (int s = 0; s < kMetalProgramStages; ++s)
        if (m_Programs[s] != nullptr && m_Layouts[s] != nullptr && binds != nullptr &&
            binds[s].values != nullptr)
            MetalApplyGpuProgram(s + 1, *m_Layouts[s], *binds[s].values);
    // The slots come first: resolving reads the stage masks and entry pointers that this call
    // fills in.
    MetalUpdateBuiltinSlots();
    MetalResolveBuiltinRecords();
    // Makes the next MetalApplyDrawState encode cull mode, winding, bias and fill mode again.
    m_RasterDirty = true;
}

// Reads one stage's values in their fixed order: global groups, one group per constant buffer in
// layout order, then the resource blocks. The order is not marked in the data, so each part can be
// found only by walking all the parts before it.
void GfxDeviceMetal::MetalApplyGpuProgram(int stage, const GpuParameterLayout& layout,
                                          const GpuValuesBuffer& values)
{
    ValuesCursor cursor{values.data(), values.size()};
    // The leading global values have no constant buffer: only the position advances.
    bool ok = WalkGroup(cursor, layout.values, layout.scalarCount, layout.vectorCount, nullptr, -1);
    for (size_t i = 0; ok && i < layout.constantBuffers.size(); ++i)
    {
        const ConstantBufferLayout& cb = layout.constantBuffers[i];
        // A record that is not found comes back negative, and WalkGroup then steps over that
        // buffer's values without writing them. One absent buffer does not disturb the ones behind
        // it.
        const int record = m_ConstantBuffers->Find(cb.nameId, cb.size);
        ok = WalkGroup(cursor, cb.values, cb.scalarCount, cb.vectorCount, m_ConstantBuffers, record);
    }
    // Groups written before the break keep their new values. The resource blocks are left out,
    // because their start is known only after a complete walk.
    if (!ok)
    {
        ErrorStringMsg("Metal: the parameter values of a stage %d program end early (%zu bytes); the rest is "
                       "not applied\n",
                       stage, values.size());
        return;
    }
    MetalApplyResourceBlocks(stage, layout, values, cursor.position);
}

// Binds what follows the values: textures, compute buffers, then the stage's binding block. Each
// part starts where the previous one ended, so `position` has to be the exact end of the last
// constant buffer's group.
void GfxDeviceMetal::MetalApplyResourceBlocks(int stage, const GpuParameterLayout& layout,
                                              const GpuValuesBuffer& values, size_t position)
{
    ValuesCursor cursor{values.data(), values.size()};
    cursor.position = ApplyTextureBlock(values, position, *this, stage);
    // Compute buffers: (parameter index, handle) pairs closed by -1.
    for (;;)
    {
        uint32_t index = 0, handle = 0;
        // Index and handle are read as two separate words, and the closing -1 has no handle after
        // it. Testing for it before the second read keeps the cursor at the start of the next
        // block.
        if (!cursor.Word(index) || index == 0xFFFFFFFFu || !cursor.Word(handle))
            break;
        // The pair has already been consumed, so skipping it keeps the reader aligned. Stages
        // above 2 bind no compute buffer here.
        if (handle == 0 || index >= layout.buffers.size() || stage > 2)
            continue;
        const auto found = m_ComputeBuffers.find(ComputeBufferID(handle));
        if (found != m_ComputeBuffers.end() && found->second != nullptr)
        {
            // Stamps the buffer with the current frame as its last use. The draws do the same for
            // the index and vertex buffers they encode.
            found->second->frame = MetalFrameCounter();
            MetalBindBuffer(m_Bindings, m_Commands, stage, layout.buffers[index].index, found->second->buffer,
                            found->second->offset, false);
        }
    }
    // The loop also ends when a read fails. Only a list closed by its -1 leaves a position from
    // which the binding block can be read.
    if (!cursor.failed)
        ApplyStageBindingBlock(values, cursor.position, *this, stage);
}

// Collects, for each of the six built-in matrices, which stages declare it and where. The order of
// the six is the order of the `matrices` array in BeforeDrawCall: world, inverse world, view,
// inverse view, projection, view-projection. The two have to change together.
void GfxDeviceMetal::MetalUpdateBuiltinSlots()
{
    // Cleared first so that no entry keeps pointing into the layout of a program that is no longer
    // bound.
    for (MetalBuiltinSlot& slot : m_BuiltinSlots)
        slot = MetalBuiltinSlot();
    for (int s = 0; s < kMetalProgramStages; ++s)
    {
        if (m_Layouts[s] == nullptr)
            continue;
        for (int b = 0; b < 6; ++b)
        {
            const BuiltinMatrixSlot& entry = m_Layouts[s]->builtinMatrices[b];
            // The pointer is stored even when the matrix is unused; the stage mask decides whether
            // it is read. A matrix used by slots 0 and 1 ends up with mask 3.
            m_BuiltinSlots[b].entries[s] = &entry;
            if (entry.index >= 0)
                m_BuiltinSlots[b].stageMask |= uint8_t(1u << s);
        }
    }
}

// Looks up the record that holds each matrix once per program change, so that BeforeDrawCall can
// write by number on every draw without searching by name.
void GfxDeviceMetal::MetalResolveBuiltinRecords()
{
    for (int s = 0; s < kMetalProgramStages; ++s)
    {
        if (m_Layouts[s] == nullptr)
            continue;
        for (MetalBuiltinSlot& slot : m_BuiltinSlots)
            if (slot.stageMask & (1u << s))
                slot.recordIndex[s] = m_ConstantBuffers->Find(slot.entries[s]->constantBufferNameId,
                                                              slot.entries[s]->constantBufferSize);
    }
}

// Applies a property sheet on top of the bound programs. Unlike SetShadersThreadable it clears no
// records, so constants the sheet does not mention keep what the programs wrote.
void GfxDeviceMetal::ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    MetalEnsurePass();
    // One temporary buffer serves all stages. Resizing it to zero before each stage drops the
    // previous stage's values, so the walk starts at this stage's first group.
    GpuValuesBuffer values(kMemTempAlloc);
    for (int s = 0; s < kMetalProgramStages; ++s)
    {
        if (m_Programs[s] == nullptr || m_Layouts[s] == nullptr)
            continue;
        values.resize_uninitialized(0);
        WriteParameterValuesFromSheet(*m_Layouts[s], properties, values);
        // The value groups first, then the constant buffers' values, then the resource blocks.
        ValuesCursor cursor{values.data(), values.size()};
        bool ok = WalkGroup(cursor, m_Layouts[s]->values, m_Layouts[s]->scalarCount,
                            m_Layouts[s]->vectorCount, nullptr, -1);
        for (size_t i = 0; ok && i < m_Layouts[s]->constantBuffers.size(); ++i)
        {
            const ConstantBufferLayout& cb = m_Layouts[s]->constantBuffers[i];
            ok = WalkGroup(cursor, cb.values, cb.scalarCount, cb.vectorCount, m_ConstantBuffers,
                           m_ConstantBuffers->Find(cb.nameId, cb.size));
        }
        // The sheet's textures and compute buffers reach the stage as a program's do (a particle
        // system's instance records are one).
        if (ok)
            MetalApplyResourceBlocks(s + 1, *m_Layouts[s], values, cursor.position);
    }
}

bool GfxDeviceMetal::IsShaderActive(int stage)
{
    // The engine numbers stages from 1 (GfxProgramStage); the program slots start at the vertex.
    const int slot = stage - kGfxProgramStageVertex;
    return slot >= 0 && slot < kMetalProgramStages && m_Programs[slot] != nullptr;
}

void GfxDeviceMetal::UpdateConstantBuffer(int name, int size, const void* data, int dataSize)
{
    // A negative size would become a huge count in the unsigned cast, so sizes of zero and below
    // are ignored.
    if (dataSize > 0)
        m_ConstantBuffers->UpdateConstantBuffer(name, size, data, uint32_t(dataSize));
}

void GfxDeviceMetal::InvalidateState()
{
    GfxDeviceMetalBase::InvalidateState();
    // Forgetting the last pipeline makes the next draw set it again. Otherwise the comparison in
    // MetalApplyDrawState could skip the call on an encoder that has not received it.
    m_LastPipeline = mtl::RenderPipelineState();
    if (m_ConstantBuffers != nullptr)
        m_ConstantBuffers->InvalidateState();
    // Both render stages' bindings are marked, so the next flush encodes them again even where the
    // table itself has not changed.
    m_Bindings.MarkAllDirty(1);
    m_Bindings.MarkAllDirty(2);
}

// ---- Draw state ----

mtl::DepthStencilState GfxDeviceMetal::MetalDepthStencilStateFor(const MetalDepthStencilKey& key)
{
    // Builds the state for a key and is handed to the cache together with it. The key's `depth`
    // and `stencil` pointers are dereferenced here, so they have to be valid during the lookup.
    auto create = [this](const MetalDepthStencilKey& k)
    {
        MetalCachedDepthStencil out;
        out.made = true;
        mtl::DepthStencilDescriptor d =
            MetalClass(MetalClassSlot::DepthStencilDescriptor).makeDepthStencilDescriptor();
        mtl::DepthStencilSettings* s = d.settings();
        // The entry returned here has no state object. MetalApplyDrawState therefore tests the
        // state before giving it to the encoder.
        if (s == nullptr)
            return out;
        // The depth range is reversed: "less" is sent as "greater".
        static const uint32_t kDepth[9] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
        // Stencil comparisons are not reversed: functions 1 to 8 map straight to Metal's 0 to 7,
        // and 0 becomes "always", just as in the depth table.
        static const uint32_t kStencil[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
        // No depth state set means the default one. Clamping the function to 0..8 keeps the table
        // lookup inside its nine entries.
        const GfxDepthState depth = k.depth ? k.depth->desc : GfxDepthState();
        s->depthCompareFunction = kDepth[std::clamp(depth.depthFunc, 0, 8)];
        // Writes are switched off when the target has no depth texture, whatever the depth state
        // asks for.
        s->depthWriteEnabled = depth.depthWrite && k.hasDepth;
        mtl::StencilSettings front, back;
        bool hasFront = false, hasBack = false;
        if (k.stencil != nullptr && k.hasStencil && k.stencil->desc.enabled)
        {
            const GfxStencilState& st = k.stencil->desc;
            // A face whose compare is 0 (disabled) gets no stencil settings.
            auto face = [&st](int32_t func, int32_t failOp, int32_t zFailOp, int32_t passOp)
            {
                mtl::StencilSettings out;
                out.stencilCompareFunction = kStencil[std::clamp(func, 0, 8)];
                out.stencilFailureOperation = uint32_t(std::clamp(failOp, 0, 7));
                out.depthFailureOperation = uint32_t(std::clamp(zFailOp, 0, 7));
                out.depthStencilPassOperation = uint32_t(std::clamp(passOp, 0, 7));
                out.readMask = st.readMask;
                out.writeMask = st.writeMask;
                return out;
            };
            if ((hasFront = st.func != 0))
                front = face(st.func, st.failOp, st.zFailOp, st.passOp);
            if ((hasBack = st.backFunc != 0))
                back = face(st.backFunc, st.backFailOp, st.backZFailOp, st.backPassOp);
        }
        // Front and back exchange roles when `faceSwap` is set. With the isBeforeOS8_1 capability
        // an inverted projection exchanges them once more, so both together leave the faces in
        // place.
        bool swap = k.faceSwap != 0;
        if (GetGraphicsCapsMetal().isBeforeOS8_1 && k.invertProjection)
            swap = !swap;
        if (swap)
        {
            // The flags travel with the settings. If only the front face had stencil settings,
            // after the swap only the back face has them.
            std::swap(front, back);
            std::swap(hasFront, hasBack);
        }
        s->frontFaceStencil = front;
        s->backFaceStencil = back;
        s->hasFrontStencil = hasFront;
        s->hasBackStencil = hasBack;
        s->label = "DepthState";
        out.state = m_Device.newDepthStencilState(d);
        return out;
    };
    return m_DepthStencilStates.Get(key, create).state;
}

// Prepares the encoder for one draw. `ok` stays false when a program or its pipeline is absent or
// the streams do not fit, and the caller then encodes nothing. With `immediate`, BeforeDrawCall
// runs from here; the other callers pass false.
MetalDrawState GfxDeviceMetal::MetalApplyDrawState(const VertexDeclaration* declaration,
                                                   const VertexStreamSource* streams, int streamCount,
                                                   bool immediate)
{
    MetalDrawState out;
    out.declaration = declaration;
    out.vertex = m_Programs[0];
    out.fragment = m_Programs[1];
    if (out.vertex == nullptr || out.fragment == nullptr)
        return out;
    MetalEnsurePass();
    const RenderSurfaceMetal* depthSurface = MetalSurface(m_Targets.depth);
    // A missing depth surface and one with this flag bit are treated alike: neither depth nor
    // stencil is used.
    const bool noDepth = depthSurface == nullptr || (depthSurface->flags & 0x40) != 0;
    const bool hasDepth = !noDepth && depthSurface->texture;
    // On a depth surface, the presence of `resolveTexture` is what decides whether there is
    // stencil.
    const bool hasStencil = !noDepth && depthSurface->resolveTexture;

    // Starts from an all-zero key, so fields that this draw does not set, such as `patchInput` for
    // an ordinary vertex function, have the same value in every lookup.
    metal::PipeKey key = metal::PipeKey::Zeroed();
    key.vertexProgram = out.vertex;
    key.fragmentProgram = out.fragment;
    key.vertexDeclaration = static_cast<const VertexDeclarationMetal*>(declaration);
    key.blendState = m_Blend ? &m_Blend->metal : nullptr;
    const int base = VertexStreamBase();
    if (base + std::min(streamCount, 4) > kMetalBufferSlots)
    {
        static bool logged = false;
        if (!logged)
            ErrorStringMsg(
                "Metal: vertex streams from buffer slot %d pass the %d slots; the draw is skipped\n", base,
                kMetalBufferSlots);
        logged = true;
        return out;
    }
    // 0xFF marks a stream without a buffer. Real strides are held to 0xFE at most, so that none of
    // them can be mistaken for the marker.
    for (int i = 0; i < std::min(streamCount, 4); ++i)
        key.streamStrides[i] =
            streams && streams[i].buffer ? uint8_t(std::min<uint32_t>(streams[i].stride, 0xFE)) : 0xFF;
    key.renderPassFormats = m_PassFormatIndex;
    key.vertexBufferBase = uint16_t(base);
    key.fragmentRemap[0] = m_SubPassInputRemap;
    key.fragmentRemap[1] = m_SubPassColorRemap;
    if (GetGraphicsCapsMetal().hasFamily3v2Features3 &&
        out.vertex->GetFunction(MetalRemapKey()).patchType() != mtl::PatchType::None)
        key.patchInput = 1;
    const mtl::RenderPipelineState& pipeline = out.vertex->FindPipelineState(key);
    if (!pipeline)
        return out;
    // Runs after the pipeline has been found, so a draw that is given up above has written no
    // matrices and bound no random-write resources.
    if (immediate)
        BeforeDrawCall();
    // A reference to the device's own encoder member, not a copy, so it follows the member if that
    // is replaced.
    mtl::RenderCommandEncoder& encoder = m_Commands.renderEncoder;
    out.pipeline = &pipeline;
    // Setting a pipeline is skipped when the previous draw used the same one. Blend, program and
    // format changes need no dirty flag, because they change the key and so the pipeline found.
    if (pipeline != m_LastPipeline)
    {
        encoder.setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
    }
    // The key also depends on the depth target, projection flip and winding. Whoever changes one
    // of these has to raise the dirty flag, or the draw keeps the state encoded earlier.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dk;
        // Keys are compared byte by byte, padding included. Clearing the whole object first gives
        // the padding a fixed value; without it equal keys could compare as different and each
        // build a state of its own.
        std::memset(static_cast<void*>(&dk), 0, sizeof(dk));
        dk.depth = m_Depth;
        dk.stencil = m_Stencil;
        dk.invertProjection = GetInvertProjectionMatrix() ? 1 : 0;
        dk.faceSwap = (m_FlippedWinding != GetUserBackfaceMode()) ? 1 : 0;
        dk.hasDepth = hasDepth ? 1 : 0;
        dk.hasStencil = hasStencil ? 1 : 0;
        const mtl::DepthStencilState state = MetalDepthStencilStateFor(dk);
        if (hasDepth && state)
            encoder.setDepthStencilState(state);
        // The reference value is not part of the cached state, so it is encoded separately.
        // Negative values become 0 before the unsigned cast.
        encoder.setStencilReferenceValue(uint32_t(std::max(m_StencilRef, 0)));
    }
    if (m_Raster != nullptr && m_RasterDirty)
    {
        m_RasterDirty = false;
        const int forced = GetForcedCullMode();
        // A forced cull mode of -1 means none is forced and the raster state decides.
        const int cull = forced != -1 ? forced : m_Raster->desc.cullMode;
        uint32_t mode = 0;
        // The culled side is kept when both flip settings agree and exchanged when they differ.
        // Cull mode 2 gives Metal's back-face culling in the first case and front-face culling in
        // the second; any mode other than 1 and 2 culls nothing.
        const bool same = m_FlippedWinding == GetUserBackfaceMode();
        if (cull == 2)
            mode = same ? 2 : 1;
        else if (cull == 1)
            mode = same ? 1 : 2;
        encoder.setCullMode(mode);
        // An inverted projection mirrors the triangles on screen, so counterclockwise (1) becomes
        // the front-facing winding in place of clockwise (0).
        encoder.setFrontFacingWinding(GetInvertProjectionMatrix() ? 1 : 0);
        // Both biases are negated because the depth range is reversed: farther means a smaller
        // depth. A raster bias of 1 plus a device bias of 2 is sent as -3.
        encoder.setDepthBias(-(m_Raster->desc.depthBias + m_DepthBias),
                             -(m_Raster->desc.slopeDepthBias + m_SlopeBias), 0.0f);
        // Asked first because not every encoder implements this call.
        if (encoder.respondsToSetDepthClipMode())
            encoder.setDepthClipMode((m_Raster->desc.flags & kRasterNoDepthClip) != 0 ? 1 : 0);
        encoder.setTriangleFillMode(m_Wireframe ? 1 : 0);
    }
    out.ok = true;
    return out;
}

// Writes the state a draw needs besides its pipeline, then binds and flushes it. Draws that bind
// vertex streams afterwards have to flush again.
void GfxDeviceMetal::BeforeDrawCall()
{
    MetalEnsurePass();
    // The per-draw built-in matrices into every stage that uses them.
    Matrix4x4f inverseWorld;
    // The affine inverse expects the world matrix to have the bottom row 0, 0, 0, 1, so a
    // projective matrix does not belong in `m_State.world`.
    Matrix4x4InvertAffine(m_State.world, inverseWorld);
    const Matrix4x4f* matrices[6] = {&m_State.world,
                                     &inverseWorld,
                                     &m_State.builtins.matrices[kBuiltinMatrixView],
                                     &m_State.builtins.matrices[kBuiltinMatrixInverseView],
                                     &m_State.builtins.matrices[kBuiltinMatrixProjection],
                                     &m_State.builtins.matrices[kBuiltinMatrixViewProjection]};
    const bool viewDirty = m_State.builtins.dirty != 0;
    for (int b = 0; b < 6; ++b)
    {
        // The world matrix and its inverse are written on every call. The other four go out only
        // while the dirty flag is set, and it is cleared after the loop so that all stages have
        // received them.
        if (b >= 2 && !viewDirty)
            continue;
        const MetalBuiltinSlot& slot = m_BuiltinSlots[b];
        for (int s = 0; s < kMetalProgramStages; ++s)
            if ((slot.stageMask & (1u << s)) && slot.recordIndex[s] >= 0)
                m_ConstantBuffers->Write(slot.recordIndex[s], uint32_t(slot.entries[s]->index),
                                         matrices[b]->m_Data, 64);
    }
    m_State.builtins.dirty = 0;
    // Random-write textures go to the fragment stage at their index, without a sampler.
    bool randomWrite = false;
    // `m_RandomWriteHighest` is the highest index in use, hence the inclusive test; a negative
    // value runs neither this loop nor the one for buffers. The set call stands to the left of
    // `||`, so each texture is set even after one has already returned true.
    for (int i = 0; i <= m_RandomWriteHighest && i < 8; ++i)
        if (m_RandomWriteTextures[i] != kNoTextureID)
            randomWrite = MetalSetTexture(TextureState(), 2, i, -1, m_RandomWriteTextures[i]) || randomWrite;
    if (randomWrite)
        MetalApplyBindings(TextureState(), 2, MetalEncoderKind::Fragment, m_Commands.renderEncoder,
                           mtl::ComputeCommandEncoder(), MetalBindingRanges::New);
    // Random-write buffers go to the fragment stage at their index; the draw writes them.
    for (int i = 0; i <= m_RandomWriteHighest && i < 8; ++i)
    {
        if (m_RandomWriteBuffers[i] == 0)
            continue;
        const auto found = m_ComputeBuffers.find(m_RandomWriteBuffers[i]);
        if (found == m_ComputeBuffers.end() || found->second == nullptr || !found->second->buffer)
            continue;
        BufferMetal& buffer = *found->second;
        buffer.frame = MetalFrameCounter();
        MetalBindBuffer(m_Bindings, m_Commands, 2, i, buffer.buffer, buffer.offset, false);
        // Remembers the command buffer in which the GPU writes this buffer.
        buffer.lastGpuWrite = m_Commands.commandBuffer;
    }
    // Records are bound after the matrices have been written into them, and the flush comes last,
    // so that it picks up the constants and the random-write buffers together.
    m_ConstantBuffers->BindAllWritten(m_Bindings, m_Commands);
    MetalFlushBufferBindings(m_Bindings, m_Commands, 1, 2);
}

// ---- Draws ----

void GfxDeviceMetal::MetalWriteDrawConstants(const DrawBuffersRange& range)
{
    if (m_InstancingRecord >= 0)
    {
        // The second word is the instance count, raised to 1 for a range drawn without instancing.
        // It is the range's own count, before any doubling for stereo.
        const uint32_t constants[4] = {0, std::max(range.instanceCount, 1u), 0, 0};
        m_ConstantBuffers->Write(m_InstancingRecord, 0, constants, 16);
        m_ConstantBuffers->BindDesignated(m_Bindings, m_Commands);
    }
    m_ConstantBuffers->BindAllWritten(m_Bindings, m_Commands);
}

// Adds one range to the statistics. Only the range flagged `first` counts as a draw call and
// batch, so a call with three ranges adds one of each. Triangles and vertices are multiplied by
// the instances: 36 list indices drawn twice add 24 triangles.
void GfxDeviceMetal::MetalCountRange(const DrawBuffersRange& range, bool first, uint64_t elements,
                                     uint32_t instances)
{
    if (first)
    {
        ++m_Stats.drawCalls;
        ++m_Stats.batches;
    }
    m_Stats.triangles += PrimitiveCount(range.topology, elements) * instances;
    m_Stats.vertices += uint64_t(range.vertexCount) * instances;
}

void GfxDeviceMetal::MetalDrawRanges(const MetalDrawState& state, BufferMetal* indexBuffer,
                                     const VertexStreamSource* streams, int streamCount,
                                     const DrawBuffersRange* ranges, int rangeCount, int instanceShift)
{
    const int base = VertexStreamBase();
    // 1 is Metal's 32-bit index type and 0 the 16-bit one, chosen by the index buffer's stride.
    // Without an index buffer the value is not used.
    const uint32_t indexType = indexBuffer && indexBuffer->desc.stride == 4 ? 1 : 0;
    // Starts at a value that no unsigned base vertex can have, so the first range binds the
    // streams in any case.
    int64_t previousBaseVertex = -1;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        MetalWriteDrawConstants(range);
        // The base vertex is applied by moving each stream's offset, since the draw call itself
        // passes a base of 0. With stride 32 and base vertex 100 a stream is bound 3200 bytes
        // further on. Consecutive ranges with the same base reuse the binding.
        if (int64_t(range.baseVertex) != previousBaseVertex)
        {
            for (int i = 0; i < std::min(streamCount, 4); ++i)
            {
                BufferMetal* stream = static_cast<BufferMetal*>(streams[i].buffer);
                if (stream == nullptr)
                    continue;
                stream->frame = MetalFrameCounter();
                MetalBindBuffer(m_Bindings, m_Commands, 1, base + i, stream->buffer,
                                stream->offset + size_t(streams[i].stride) * range.baseVertex, false);
            }
            previousBaseVertex = range.baseVertex;
        }
        // Comes after both the constants and the streams of this range have been put into the
        // table.
        MetalFlushBufferBindings(m_Bindings, m_Commands, 1, 2);
        // A shift of 1 doubles the instances so that one draw covers both eyes: 3 instances become
        // 6.
        const uint32_t instances = std::max(range.instanceCount, 1u) << instanceShift;
        const uint32_t type = PrimitiveTypeFor(range.topology);
        uint64_t elements = range.vertexCount;
        if (indexBuffer != nullptr)
        {
            indexBuffer->frame = MetalFrameCounter();
            m_Commands.renderEncoder.drawIndexedPrimitives(
                type, range.indexCount, indexType, indexBuffer->buffer,
                indexBuffer->offset + range.firstIndexByte, instances, 0, 0);
            elements = range.indexCount;
        }
        else
            m_Commands.renderEncoder.drawPrimitives(type, range.firstVertex, range.vertexCount, instances);
        MetalCountRange(range, r == 0, elements, instances);
    }
    (void)state;
}

// The argument record lives on this stack frame and is passed by address, so nothing may keep the
// pointer after the call returns.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount,
                                 VertexDeclaration* declaration)
{
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // The stereo record draws by the stereo mode: once, instanced for both eyes (mode 2), or once
    // per eye, switching the eye (its viewport, scissor, constants and eye index) between them.
    const StereoDrawArgs args{indexBuffer, streams, streamCount, ranges, rangeCount, declaration};
    GetStereoSupport().DrawForOwningDevice(&args);
}

// Draws with the state as it is: BeforeDrawCall is not run from here. A vertex program with a
// patch kernel takes the tessellated route, through the overlay variant when it has a wireframe
// mode; the others go straight to the ranges.
void GfxDeviceMetal::DrawBuffersStereo(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                       int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                       VertexDeclaration* declaration, int instanceShift)
{
    const MetalDrawState state = MetalApplyDrawState(declaration, streams, streamCount, false);
    if (!state.ok)
        return;
    BufferMetal* index = static_cast<BufferMetal*>(indexBuffer);
    if (state.vertex->GetPatchKernel())
    {
        if (state.vertex->wireframeMode != 0)
            MetalDrawWithWireframeOverlay(state, index, streams, streamCount, ranges, rangeCount,
                                          instanceShift);
        else
            MetalDrawTessellated(state, index, streams, streamCount, ranges, rangeCount, instanceShift);
        return;
    }
    MetalDrawRanges(state, index, streams, streamCount, ranges, rangeCount, instanceShift);
}

// ---- Batched draws ----

void GfxDeviceMetal::DrawBuffersBatched(const GfxBatchDesc& batch)
{
    const GfxBatchItem* items = static_cast<const GfxBatchItem*>(batch.draws);
    if (items == nullptr || batch.drawCount == 0)
        return;
    // The projection's flip decides the culling again, and the frame's per-draw state is set once.
    m_RasterDirty = true;
    // Run once for the whole batch, so the items share the device's current world matrix. What
    // differs between them arrives through each item's own data.
    BeforeDrawCall();
    const uint8_t* itemData = static_cast<const uint8_t*>(batch.instanceData);
    const bool carriesData = itemData != nullptr && batch.instanceDataSize != 0;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const GfxBatchItem& item = items[i];
        // An item without ranges or a declaration, or with streams announced but not given, is
        // passed over and the batch goes on.
        if (item.ranges == nullptr || item.rangeCount <= 0 || item.declaration == nullptr ||
            item.streamCount < 0 || (item.streamCount > 0 && item.streams == nullptr))
            continue;
        // Decided before the draw state is applied, because culling and stencil faces both depend
        // on the user backface mode. The last item's mode stays set after the batch.
        if (item.mirrored != GetUserBackfaceMode())
            SetUserBackfaceMode(item.mirrored);
        const GfxTextureParam* textures = item.textures;
        // The textures of all stages lie in one array, stage after stage. With counts 0, 2, 1 the
        // second stage takes the first two and the third stage the next one.
        for (int stage = 0; textures != nullptr && stage < kGfxProgramStageSlots; ++stage)
        {
            if (item.textureCounts[stage] == 0)
                continue;
            SetTextures(stage, item.textureCounts[stage], textures);
            textures += item.textureCounts[stage];
        }
        const MetalDrawState state =
            MetalApplyDrawState(item.declaration, item.streams, item.streamCount, false);
        if (!state.ok)
            continue;
        // The item's data into the bound programs' constant buffer it names (each item's write
        // takes its own block, so every draw keeps its values).
        if (carriesData && item.dataBufferName != 0)
            for (const GpuParameterLayout* layout : m_Layouts)
                for (size_t b = 0; layout != nullptr && b < layout->constantBuffers.size(); ++b)
                {
                    const ConstantBufferLayout& cb = layout->constantBuffers[b];
                    const int record =
                        cb.nameId == item.dataBufferName ? m_ConstantBuffers->Find(cb.nameId, cb.size) : -1;
                    // The data is found by the item's place in the batch, so skipped items still
                    // occupy their block. The length is cut to the constant buffer's size: 256
                    // bytes of data for a 64-byte buffer write 64. MetalDrawRanges binds the
                    // result.
                    if (record >= 0)
                        m_ConstantBuffers->Write(
                            record, 0, itemData + size_t(i) * batch.instanceDataSize,
                            std::min(batch.instanceDataSize, uint32_t(std::max(cb.size, 0))));
                }
        MetalDrawRanges(state, static_cast<BufferMetal*>(item.indexBuffer), item.streams, item.streamCount,
                        item.ranges, item.rangeCount, 0);
    }
}

namespace
{
constexpr size_t kTessellationAlignment = 64;
// The value 1.0 as a 16-bit float, the format of Metal's tessellation factors.
constexpr uint16_t kHalfOne = 0x3C00;
} // namespace

namespace
{
constexpr int kVertexConstantStage = 1; // the constant-buffer records' stage index of vertex programs
} // namespace

// Draws each range in two steps. A compute kernel writes control points, patch data and, if the
// program has its own, the factors into scratch memory; drawPatches then reads them. A range with
// too few vertices for one patch is skipped.
void GfxDeviceMetal::MetalDrawTessellated(const MetalDrawState& state, BufferMetal* indexBuffer,
                                          const VertexStreamSource* streams, int streamCount,
                                          const DrawBuffersRange* ranges, int rangeCount, int instanceShift)
{
    GpuProgramMetal& program = *state.vertex;
    const mtl::Function function = program.GetFunction(MetalRemapKey());
    const uint32_t controlPoints = function.patchControlPointCount();
    const mtl::ComputePipelineState kernel = MetalComputePipelineFor(program.GetPatchKernel());
    // Checked before the division by `controlPoints` below; without a kernel there would be
    // nothing for the patches to read.
    if (controlPoints == 0 || !kernel)
        return;
    // The tessellation buffers take the compute slots from the program's tessellation index on; the
    // index buffer follows them, the vertex streams keep the vertex stage's slots.
    const uint32_t tessSlot = std::min<uint32_t>(program.Header().tessBufferIndex, kMetalBufferSlots - 4);
    const int streamBase = VertexStreamBase();
    // A constant step function means that all patches share one factor block. With any other the
    // kernel writes factors per patch.
    const bool ownFactors = program.TessFactorStepFunction() != mtl::TessellationFactorStepFunctionConstant;
    // Bytes for the control points of one patch: a stride of 32 with 3 points gives 96. The stride
    // is raised to at least 1 so that the allocation is not empty.
    const size_t hullStride = size_t(std::max(program.controlPointStride, 1u)) * controlPoints;
    const size_t patchDataStride = std::max(program.patchDataStride, 1u);
    const uint32_t groupPatches = std::max(program.Header().patchesPerThreadgroup, 1u);
    MetalScratchBuffer& scratch = ComputeScratch();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        MetalWriteDrawConstants(range);
        const uint64_t elements = indexBuffer != nullptr ? range.indexCount : range.vertexCount;
        // Leftover elements that do not fill a patch are dropped: 10 elements with 3 control
        // points give 3 patches.
        const uint32_t patches = uint32_t(elements / controlPoints);
        const uint32_t instances = std::max(range.instanceCount, 1u) << instanceShift;
        if (patches == 0)
            continue;
        // The kernel's outputs stay on the GPU (compute scratch has no CPU address); the shared
        // factor block is written here, so it comes from the CPU-visible general scratch.
        MetalScratchAllocation hull, constants, factors;
        scratch.Allocate(hullStride * patches, &hull, kTessellationAlignment);
        scratch.Allocate(patchDataStride * patches, &constants, kTessellationAlignment);
        uint8_t* factorData =
            ownFactors ? scratch.Allocate(size_t(8) * patches * instances, &factors, kTessellationAlignment)
                       : GeneralScratch().Allocate(kTessellationAlignment, &factors, kTessellationAlignment);
        // The CPU address is required only for the shared block, which is filled here. For the
        // kernel's own factors it may be null and the buffer alone decides.
        if (!hull.buffer || !constants.buffer || !factors.buffer || (!ownFactors && factorData == nullptr))
        {
            ErrorStringMsg(
                "Metal: no scratch memory for a tessellated draw of %u patches; the draw is skipped\n",
                patches);
            continue;
        }
        if (!ownFactors)
        {
            // One block shared by every patch: edge and inside factors 1 (two more for quads).
            std::memset(factorData, 0, kTessellationAlignment);
            const int count = range.topology == 2 ? 6 : 4;
            for (int i = 0; i < count; ++i)
                std::memcpy(factorData + i * 2, &kHalfOne, 2);
        }

        mtl::ComputeCommandEncoder compute = MetalEarlyComputeEncoder(m_Commands);
        compute.setComputePipelineState(kernel);
        // The kernel runs the vertex program's own code: it reads the vertex stage's constant buffers.
        m_ConstantBuffers->BindStageOnCompute(kVertexConstantStage, compute);
        compute.setBuffer(hull.buffer, hull.offset, tessSlot);
        compute.setBuffer(constants.buffer, constants.offset, tessSlot + 1);
        compute.setBuffer(factors.buffer, factors.offset, tessSlot + 2);
        if (indexBuffer != nullptr)
        {
            indexBuffer->frame = MetalFrameCounter();
            compute.setBuffer(indexBuffer->buffer, indexBuffer->offset + range.firstIndexByte, tessSlot + 3);
        }
        // The kernel fetches the vertices itself, so the streams go onto the compute encoder at
        // the same slots and with the same base-vertex offset as in an ordinary draw.
        for (int i = 0; i < std::min(streamCount, 4); ++i)
            if (BufferMetal* stream = static_cast<BufferMetal*>(streams[i].buffer))
            {
                stream->frame = MetalFrameCounter();
                compute.setBuffer(stream->buffer,
                                  stream->offset + size_t(streams[i].stride) * range.baseVertex,
                                  uint32_t(streamBase + i));
            }
        compute.setStageInRegion({{0, 0, 0}, {uint32_t(elements), instances, 1}});
        // The group count is rounded up: 100 patches at 16 per group need 7 groups, the last one
        // partly used. Each group has one thread per control point, so 16 patches of 3 points make
        // 48 threads, and each instance adds a row of groups.
        compute.dispatchThreadgroups({(patches + groupPatches - 1) / groupPatches, instances, 1},
                                     {groupPatches * controlPoints, 1, 1});

        mtl::RenderCommandEncoder& encoder = m_Commands.renderEncoder;
        // The vertex stage reads the kernel's control points and patch data at the same slots
        // where the kernel wrote them.
        MetalBindBuffer(m_Bindings, m_Commands, 1, int(tessSlot), hull.buffer, hull.offset, false);
        MetalBindBuffer(m_Bindings, m_Commands, 1, int(tessSlot + 1), constants.buffer, constants.offset,
                        false);
        MetalFlushBufferBindings(m_Bindings, m_Commands, 1, 2);
        // The last argument is the distance between the factors of two instances. Zero makes every
        // instance read the same shared block.
        encoder.setTessellationFactorBuffer(factors.buffer, factors.offset,
                                            ownFactors ? size_t(8) * patches : 0);
        encoder.setTessellationFactorScale(1.0f);
        encoder.drawPatches(controlPoints, 0, patches, mtl::Buffer(), 0, instances, 0);
        MetalCountRange(range, r == 0, elements, instances);
    }
}

// Mode 1 draws the patches as lines; mode 2 draws them normally and then again as lines on top.
// The blend, depth and fill state found on entry is saved first and put back at the end.
void GfxDeviceMetal::MetalDrawWithWireframeOverlay(const MetalDrawState& state, BufferMetal* indexBuffer,
                                                   const VertexStreamSource* streams, int streamCount,
                                                   const DrawBuffersRange* ranges, int rangeCount,
                                                   int instanceShift)
{
    const int mode = state.vertex->wireframeMode;
    const DeviceBlendState* blend = m_Blend;
    const DeviceDepthState* depth = m_Depth;
    const bool wireframe = m_Wireframe;
    mtl::RenderCommandEncoder& encoder = m_Commands.renderEncoder;
    bool changed = false;
    // Encoded directly, because the raster state for this draw has already been applied and its
    // dirty flag cleared. `m_Wireframe` is updated with it, so that a later raster update does not
    // undo the change.
    if (mode == 1 && !wireframe)
    {
        encoder.setTriangleFillMode(1);
        m_Wireframe = changed = true;
    }
    MetalDrawTessellated(state, indexBuffer, streams, streamCount, ranges, rangeCount, instanceShift);
    if (mode == 2)
    {
        static const uint8_t kOverlayTarget[8] = {5, 1, 5, 1, 0, 0, 0, 0};
        for (MetalBlendTarget& target : m_OverlayBlend.metal.rtBlend)
            std::memcpy(static_cast<void*>(&target), kOverlayTarget, sizeof(kOverlayTarget));
        // The overlay state is a device member, so its address stays the same. The pipeline key
        // holds a pointer to it, and later overlays can find the same pipeline again.
        m_Blend = &m_OverlayBlend;
        GfxDepthState overlayDepth;
        // Depth writing stays as it was; only the comparison changes, so the lines pass wherever
        // the first drawing left its depth.
        overlayDepth.depthWrite = depth != nullptr ? depth->desc.depthWrite : GfxDepthState().depthWrite;
        overlayDepth.depthFunc = 8; // always
        m_Depth = CreateDepthState(overlayDepth);
        m_DepthStencilDirty = true;
        if (!wireframe)
        {
            encoder.setTriangleFillMode(1);
            m_Wireframe = changed = true;
        }
        // Applied again because the blend state leads to another pipeline and the depth state is
        // dirty. If it fails, the lines are left out and the saved state is still restored.
        const MetalDrawState overlay = MetalApplyDrawState(state.declaration, streams, streamCount, false);
        if (overlay.ok)
            MetalDrawTessellated(overlay, indexBuffer, streams, streamCount, ranges, rangeCount,
                                 instanceShift);
        m_Blend = blend;
        m_Depth = depth;
        // The encoder still holds the overlay's depth state, so the next draw has to encode the
        // restored one. The blend state needs no flag, as each draw looks up its pipeline anew.
        m_DepthStencilDirty = true;
    }
    if (changed)
    {
        encoder.setTriangleFillMode(wireframe ? 1 : 0);
        m_Wireframe = wireframe;
    }
}

namespace
{
// The arguments of an indirect draw read on the CPU: inside the buffer's readable contents, or null.
const uint32_t* CpuArguments(const BufferMetal& buffer, uint32_t offset, uint32_t words)
{
    // Summed in 64 bits so that a large offset cannot wrap past the length test. In a 64-byte
    // buffer, three words at 56 would end at 68 and give null. Offsets that are not a multiple of
    // 4 are refused, since the result is read as 32-bit words.
    const uint64_t at = uint64_t(buffer.counterOffset) + offset;
    if (buffer.contents == nullptr || offset % 4 != 0 || at + uint64_t(words) * 4 > buffer.length)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(buffer.contents + buffer.offset + at);
}

// Encodes an indirect draw whose arguments sit `argsOffset` bytes after the argument buffer's hidden
// counter; where the GPU cannot draw indirectly the arguments are read here, only from inside the
// buffer's readable contents (the draw is skipped otherwise).
void MetalDrawIndirectArgs(mtl::RenderCommandEncoder& encoder, uint32_t type, const BufferMetal* index,
                           const BufferMetal& arguments, uint32_t argsOffset, ComputeBufferID args)
{
    const uint32_t indexType = index && index->desc.stride == 4 ? 1 : 0;
    if (GetGraphicsCapsMetal().hasFamily3v1Features2)
    {
        // The GPU path adds three offsets: the buffer's place in its Metal buffer, the counter
        // offset, and the caller's offset.
        const size_t offset = arguments.offset + arguments.counterOffset + argsOffset;
        if (index != nullptr)
            encoder.drawIndexedPrimitivesIndirect(type, indexType, index->buffer, index->offset,
                                                  arguments.buffer, offset);
        else
            encoder.drawPrimitivesIndirect(type, arguments.buffer, offset);
        return;
    }
    // Without indirect draws the arguments are read here, only from inside readable contents.
    const uint32_t* words = CpuArguments(arguments, argsOffset, index ? 2 : 3);
    if (words == nullptr)
    {
        ErrorStringMsg(
            "Metal: indirect draw arguments at %u lie outside the readable contents of buffer %d; the "
            "draw is skipped\n",
            argsOffset, args);
        return;
    }
    if (index != nullptr)
        encoder.drawIndexedPrimitives(type, words[0], indexType, index->buffer, index->offset,
                                      std::max(words[1], 1u), 0, 0);
    else
        encoder.drawPrimitives(type, words[2], words[0], std::max(words[1], 1u));
}
} // namespace

// The index and stream buffers may be null, which is how the null-geometry variants use it. An
// unknown argument buffer ends the call before any state is touched.
void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                         int streamCount, int topology, ComputeBufferID args,
                                         uint32_t argsOffset, VertexDeclaration* declaration)
{
    const auto found = m_ComputeBuffers.find(args);
    if (found == m_ComputeBuffers.end() || found->second == nullptr)
        return;
    BufferMetal& arguments = *found->second;
    // Passing true runs BeforeDrawCall, which already flushes once. The streams are bound after it
    // and need the second flush below.
    const MetalDrawState state = MetalApplyDrawState(declaration, streams, streamCount, true);
    if (!state.ok)
        return;
    const int base = VertexStreamBase();
    for (int i = 0; i < std::min(streamCount, 4); ++i)
        if (BufferMetal* stream = static_cast<BufferMetal*>(streams[i].buffer))
            MetalBindBuffer(m_Bindings, m_Commands, 1, base + i, stream->buffer, stream->offset, false);
    MetalFlushBufferBindings(m_Bindings, m_Commands, 1, 2);
    BufferMetal* index = static_cast<BufferMetal*>(indexBuffer);
    arguments.frame = MetalFrameCounter();
    const uint32_t type = PrimitiveTypeFor(topology);
    MetalDrawIndirectArgs(m_Commands.renderEncoder, type, index, arguments, argsOffset, args);
}

// Draws without vertex streams or a declaration, so the vertex program has to produce its
// positions from the vertex and instance numbers or from its own buffers.
void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    const MetalDrawState state = MetalApplyDrawState(nullptr, nullptr, 0, true);
    if (!state.ok || vertexCount <= 0)
        return;
    // Stereo mode 2 draws both eyes in one call by doubling the instances: 5 become 10. Counts
    // below 1 are raised to 1 first.
    const uint32_t instances = uint32_t(std::max(instanceCount, 1))
                               << (GetSinglePassStereoMode() == 2 ? 1 : 0);
    m_Commands.renderEncoder.drawPrimitives(PrimitiveTypeFor(topology), 0, uint32_t(vertexCount), instances);
    ++m_Stats.drawCalls;
    ++m_Stats.batches;
    m_Stats.vertices += uint64_t(vertexCount) * instances;
    m_Stats.triangles += PrimitiveCount(topology, uint64_t(vertexCount)) * instances;
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount,
                                             int instanceCount, int startIndex)
{
    BufferMetal* index = static_cast<BufferMetal*>(indexBuffer);
    const MetalDrawState state = MetalApplyDrawState(nullptr, nullptr, 0, true);
    if (!state.ok || index == nullptr || indexCount <= 0 || startIndex < 0)
        return;
    const uint32_t indexType = index->desc.stride == 4 ? 1 : 0;
    const uint32_t instances = uint32_t(std::max(instanceCount, 1))
                               << (GetSinglePassStereoMode() == 2 ? 1 : 0);
    index->frame = MetalFrameCounter();
    // The start index is turned into bytes by the index size. Starting at 6, a 16-bit buffer is
    // read 12 bytes in and a 32-bit one 24.
    m_Commands.renderEncoder.drawIndexedPrimitives(
        PrimitiveTypeFor(topology), uint32_t(indexCount), indexType, index->buffer,
        index->offset + size_t(startIndex) * (indexType ? 4 : 2), instances, 0, 0);
    ++m_Stats.drawCalls;
    ++m_Stats.batches;
    m_Stats.triangles += PrimitiveCount(topology, uint64_t(indexCount)) * instances;
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, ComputeBufferID args, uint32_t offset)
{
    // With a stream count of 0 the null stream array is not read, and the null index buffer
    // selects the non-indexed form of the arguments.
    DrawBuffersIndirect(nullptr, nullptr, 0, topology, args, offset, nullptr);
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer,
                                                     ComputeBufferID args, uint32_t offset)
{
    DrawBuffersIndirect(indexBuffer, nullptr, 0, topology, args, offset, nullptr);
}
