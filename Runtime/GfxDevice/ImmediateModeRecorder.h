#pragma once
// ImmediateModeRecorder: the device base's immediate-mode drawing (begin a primitive, give per-vertex
// attributes, give vertices, end). Vertices are written straight into a chunk of the device's dynamic
// vertex buffer, 768 at a time; a full chunk is drawn and a new one started (a triangle strip carries
// its last two vertices over so it continues unbroken). Every device owns one, made by the base
// constructor; the device's Immediate* operations forward to it.
//
// Threads: the device's thread (a recording client forwards each call to its render thread).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct VertexDeclaration;

// One vertex as written into the vertex buffer: position, normal, colour, texture coordinates 0 to 3.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "immediate vertices are 88 bytes");

inline constexpr uint32_t kImmediateChunkVertices = 768;
inline constexpr uint32_t kImmediateTexCoordUnits = 8;
inline constexpr uint32_t kImmediateEmittedTexCoordUnits = 4;

// The declaration's channel layout: position 0, normal 1, colour 3, texture coordinates 4 to 7, all in
// stream 0 at the offsets of ImmediateVertex.
VertexChannelsInfo GetImmediateVertexChannels();
// Primitives drawn from vertexCount vertices of the kind.
uint32_t ImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t vertexCount);

class ImmediateModeRecorder
{
public:
    explicit ImmediateModeRecorder(GfxDevice& device);
    ImmediateModeRecorder(const ImmediateModeRecorder&) = delete;
    ImmediateModeRecorder& operator=(const ImmediateModeRecorder&) = delete;

    // Ignored while a primitive is open. Otherwise asks the dynamic vertex buffer for a chunk; a refused
    // chunk leaves the recorder closed, so later calls until the next begin do nothing.
    void Begin(GfxPrimitiveType type, uint32_t channelMask);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    // Units 0 to 7; others are ignored. Units 4 to 7 are kept but never written to the buffer.
    void TexCoord(int unit, float x, float y, float z);
    void TexCoordAll(float x, float y, float z);
    // Draws and closes the open primitive; nothing when none is open. Without an active vertex program
    // the vertices are discarded with the error "GL.End requires material.SetPass before!".
    void End();
    // Back to the start values of the current vertex (the device's InvalidateState).
    void ResetCurrentVertex();

    bool IsOpen() const { return m_WritePointer != nullptr; }
    GfxPrimitiveType GetPrimitiveType() const { return m_PrimitiveType; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    const ImmediateVertex& GetCurrentVertex() const { return m_Current; }
    const float* GetExtraTexCoord(int unit) const { return m_ExtraTexCoords[(unit - 4) & 3]; }
    VertexDeclaration* GetVertexDeclaration() const { return m_VertexDeclaration; }

private:
    bool AcquireChunk();
    // Submits the chunk and draws it (unless no vertex program is active), then closes.
    void DrawAndClose();
    void Append(const ImmediateVertex& vertex);

    GfxDevice& m_Device;
    uint32_t m_ChannelMask = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    ImmediateVertex* m_WritePointer = nullptr;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertex m_Current{};
    float m_ExtraTexCoords[kImmediateTexCoordUnits - kImmediateEmittedTexCoordUnits][3] = {};
    ImmediateVertex m_StripCarry{};
    GfxPrimitiveType m_PrimitiveType = GfxPrimitiveType::Triangles;
    uint32_t m_VertexCount = 0;
};
