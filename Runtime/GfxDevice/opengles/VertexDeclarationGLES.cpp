/*
 * Owns the vertex declarations made for the OpenGL ES device and sets GL attribute pointers from a
 * channel layout before a draw. The cache lists each declaration it makes in m_Made, so destroying
 * one and tearing the cache down free from the same list. BindVertexAttributes walks the channels
 * in order, hands out locations to those in the mask, then switches off the arrays it did not set.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    Clear();
    // Frees what is still listed after Clear; DestroyVertexDeclaration takes an entry out before
    // deleting it, so nothing is freed twice.
    for (VertexDeclaration* declaration : m_Made)
        DeleteWithLabel(declaration, kMemGfxDevice);
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = NEW_WITH_LABEL(VertexDeclarationGLES, kMemGfxDevice)(channels);
    m_Made.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    auto it = std::find(m_Made.begin(), m_Made.end(), declaration);
    if (it == m_Made.end())
        return;
    m_Made.erase(it);
    DeleteWithLabel(declaration, kMemGfxDevice);
}

void BindVertexAttributes(GLApi& api, uint32_t channelMask, const VertexChannelsInfo& layout,
                          const VertexStreamGLES* streams, int streamCount, uint32_t firstVertex,
                          uint32_t recordCount, const VertexStreamGLES& extraStream)
{
    const int maxAttribs = std::clamp(api.Caps().maxVertexAttribs, 0, int(GLApi::kMaxVertexAttribs));
    uint32_t enabled = 0;
    int location = 0;
    for (int channel = 0; channel < int(kVertexChannelCount); ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        // Taken before the skips below, so a channel without data still uses up its location: mask
        // 0b1011 gives channels 0, 1 and 3 the locations 0, 1 and 2.
        const int here = location++;
        const uint8_t* c = layout.channels[channel];
        const int stream = c[0];
        const int dimension = c[3] & 7;
        if (dimension == 0 || stream > streamCount || (stream == streamCount && recordCount == 0))
            continue;
        const VertexStreamGLES& source = stream == streamCount ? extraStream : streams[stream];
        if (here >= maxAttribs)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", here,
                         maxAttribs);
            continue;
        }
        // With channel offset 12, firstVertex 100 and stride 32 the attribute starts at byte 3212.
        const size_t offset = size_t(c[1]) + size_t(firstVertex) * source.stride;
        api.SetVertexAttrib(here, source.buffer, c[2], dimension, int(source.stride), offset);
        enabled |= 1u << here;
    }
    for (int i = 1; i < maxAttribs; ++i)
        if ((enabled & (1u << i)) == 0)
            api.DisableVertexAttrib(i);
}

void AddDrawStats(GfxDeviceStats& stats, uint64_t primitives, uint64_t vertices, bool continuesBatch)
{
    ++stats.drawCalls;
    stats.vertices += vertices;
    stats.triangles += primitives;
    if (!continuesBatch)
        ++stats.batches;
}
