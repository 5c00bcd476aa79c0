/*
 * Turns a stream of single-vertex calls into draws from the device's dynamic vertex buffer. Begin
 * acquires a chunk, the attribute calls change a current vertex, and Vertex copies that whole
 * vertex into the chunk, drawing it and taking another whenever it fills up. End draws what is
 * left. The write pointer doubles as the open/closed state: it is null whenever no chunk is held,
 * and Vertex and End then do nothing.
 */
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void SetChannel(VertexChannelsInfo& info, int channel, size_t offset, int dimension)
{
    info.channels[channel][0] = 0; // stream
    // The offset is stored in one byte, which is enough because ImmediateVertex is 88 bytes long.
    // A vertex grown past 256 bytes would no longer fit.
    info.channels[channel][1] = static_cast<uint8_t>(offset);
    info.channels[channel][2] = 0; // 32-bit float
    info.channels[channel][3] = static_cast<uint8_t>(dimension);
}

void Set3(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
} // namespace

VertexChannelsInfo GetImmediateVertexChannels()
{
    VertexChannelsInfo info;
    SetChannel(info, 0, offsetof(ImmediateVertex, position), 3);
    SetChannel(info, 1, offsetof(ImmediateVertex, normal), 3);
    SetChannel(info, 3, offsetof(ImmediateVertex, color), 4);
    // Each unit is three floats, hence the step of 12 bytes. Unit 2 becomes channel 6 at offset 40
    // + 24 = 64, where 40 is the size of position, normal and colour together.
    for (int unit = 0; unit < int(kImmediateEmittedTexCoordUnits); ++unit)
        SetChannel(info, 4 + unit, offsetof(ImmediateVertex, texCoords) + size_t(unit) * 12, 3);
    return info;
}

// Incomplete primitives are dropped by the integer division: 7 vertices make 2 triangles as a
// list, but 5 as a strip. The strip cases test n first because the unsigned subtraction would
// otherwise wrap to a huge count.
uint32_t ImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t n)
{
    switch (type)
    {
        case GfxPrimitiveType::Triangles:
            return n / 3;
        case GfxPrimitiveType::TriangleStrip:
            return n >= 2 ? n - 2 : 0;
        case GfxPrimitiveType::Quads:
            return n / 4;
        case GfxPrimitiveType::Lines:
            return n / 2;
        case GfxPrimitiveType::LineStrip:
            return n >= 1 ? n - 1 : 0;
        case GfxPrimitiveType::Points:
            return n;
    }
    return 0;
}

ImmediateModeRecorder::ImmediateModeRecorder(GfxDevice& device) : m_Device(device)
{
    ResetCurrentVertex();
}

// The start values are opaque white for the colour and zero for everything else, including the
// units that are never written to the buffer.
void ImmediateModeRecorder::ResetCurrentVertex()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.color)
        c = 1.0f;
    std::memset(m_ExtraTexCoords, 0, sizeof(m_ExtraTexCoords));
}

// On failure the write pointer is left null, which is what closes the recorder. The current vertex
// is untouched, so attributes carry on when Vertex changes chunks in the middle of a primitive.
bool ImmediateModeRecorder::AcquireChunk()
{
    DynamicVBO& buffer = GfxDeviceGetOrCreateLazyMember(m_Device);
    m_Chunk = DynamicVBOChunkHandle();
    if (!buffer.AcquireChunk(sizeof(ImmediateVertex), kImmediateChunkVertices, 0, 0, int(m_PrimitiveType),
                             &m_Chunk) ||
        m_Chunk.vertexData == nullptr)
    {
        m_WritePointer = nullptr;
        return false;
    }
    m_WritePointer = static_cast<ImmediateVertex*>(m_Chunk.vertexData);
    m_VertexCount = 0;
    return true;
}

void ImmediateModeRecorder::Begin(GfxPrimitiveType type, uint32_t channelMask)
{
    if (IsOpen())
        return;
    m_PrimitiveType = type;
    m_ChannelMask = channelMask;
    // Fetched on the first Begin and kept, since the layout is the same for each primitive type
    // and channel mask.
    if (m_VertexDeclaration == nullptr)
        m_VertexDeclaration = m_Device.GetVertexDeclaration(GetImmediateVertexChannels());
    if (!AcquireChunk())
        return;
    // Attributes set before Begin are therefore lost; those meant for the first vertex have to be
    // given after it.
    ResetCurrentVertex();
}

// Like the other attribute calls, this only changes the current vertex. The value holds for each
// following vertex until it is set again or reset.
void ImmediateModeRecorder::Normal(float x, float y, float z)
{
    Set3(m_Current.normal, x, y, z);
}

void ImmediateModeRecorder::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void ImmediateModeRecorder::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= int(kImmediateTexCoordUnits))
        return;
    if (unit < int(kImmediateEmittedTexCoordUnits))
        Set3(m_Current.texCoords[unit], x, y, z);
    else
        Set3(m_ExtraTexCoords[unit - int(kImmediateEmittedTexCoordUnits)], x, y, z);
}

void ImmediateModeRecorder::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < int(kImmediateTexCoordUnits); ++unit)
        TexCoord(unit, x, y, z);
}

// Has no bounds test of its own. It relies on Vertex closing a chunk as soon as it holds 768
// vertices, so there is room for one more at each call.
void ImmediateModeRecorder::Append(const ImmediateVertex& vertex)
{
    std::memcpy(m_WritePointer, &vertex, sizeof(vertex));
    ++m_WritePointer;
    ++m_VertexCount;
}

void ImmediateModeRecorder::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    Set3(m_Current.position, x, y, z);
    Append(m_Current);
    const bool strip = m_PrimitiveType == GfxPrimitiveType::TriangleStrip;
    // Saves the 767th vertex; the 768th is still in m_Current when the chunk changes. The new
    // chunk starts with these two, so the next vertex forms the triangle 767, 768, 769. The first
    // chunk drew 766 triangles, an even number, so the alternating winding of the strip also
    // continues correctly.
    if (m_VertexCount == kImmediateChunkVertices - 1 && strip)
        m_StripCarry = m_Current;
    // Lists need no carried vertices, because 768 divides by 2, 3 and 4 and so a full chunk ends
    // on a whole line, triangle or quad.
    if (m_VertexCount < kImmediateChunkVertices)
        return;
    // The chunk is full: draw it and go on in a new one.
    DrawAndClose();
    if (!AcquireChunk())
        return;
    if (strip)
    {
        Append(m_StripCarry);
        Append(m_Current);
    }
}

void ImmediateModeRecorder::End()
{
    if (IsOpen())
        DrawAndClose();
}

void ImmediateModeRecorder::DrawAndClose()
{
    const uint32_t count = m_VertexCount;
    const uint32_t primitives = ImmediatePrimitiveCount(m_PrimitiveType, count);
    bool failed = false;
    if (!m_Device.IsShaderActive(kGfxProgramStageVertex))
    {
        ErrorString("GL.End requires material.SetPass before!");
        failed = true;
    }
    DynamicVBO& buffer = GfxDeviceGetOrCreateLazyMember(m_Device);
    // The chunk is submitted even when nothing will be drawn from it, so each acquired chunk is
    // also handed back. The draw has to follow, since it uses the submitted chunk.
    buffer.SubmitChunk(m_Chunk, count, 0);
    // The vertices are in the recorder's own layout, whatever channels the caller selected.
    if (primitives > 0 && !failed)
        buffer.DrawRanges(m_Chunk, m_VertexDeclaration, nullptr, 0);
    // Clearing the pointer closes the recorder. Vertex reopens it by acquiring the next chunk,
    // while End leaves it closed.
    m_Chunk = DynamicVBOChunkHandle();
    m_WritePointer = nullptr;
    m_VertexCount = 0;
}
