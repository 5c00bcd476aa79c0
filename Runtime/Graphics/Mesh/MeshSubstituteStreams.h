#pragma once
// Substitute streams for sprite-style geometry. Such geometry is drawn with whatever channels it
// carries; a shader asking for more gets the missing ones from the device's default vertex buffers,
// bound as one or two extra streams after the geometry's own:
//   - substitute stream 0 (the 16-byte default vertices, kind 0): every missing channel as colour
//     bytes x 4 -- normal at offset 0, tangent at 4, colour at 8, any other channel at 12;
//   - substitute stream 1 (the 28-byte default vertices, kind 1), used only with separate float
//     normals: normal as Float x 3 at offset 0 and tangent as Float x 4 at offset 12.
// Each substitute stream takes the next free stream index when it is first used, walking the
// channels in order, so AddSubstituteStreams appends the buffers in the order
// BuildSubstitutedChannels numbers them. A substitute stream that would be a fifth stream is left
// out, and so are the channels that would read from it.

#include <cstdint>

#include "Runtime/GfxDevice/VertexDeclaration.h"

class GfxDevice;
struct MeshBuffers;

// The source's requested channels that it has, copied, and the missing ones in the substitute
// streams, numbered from firstFreeStream.
VertexChannelsInfo BuildSubstitutedChannels(const VertexChannelsInfo& source, uint32_t requested,
                                            int firstFreeStream, bool separateFloatNormals);
// The device's declaration for those channels, through its sprite and dynamic-geometry cache.
VertexDeclaration* GetSubstitutedVertexDeclaration(GfxDevice& device, const VertexChannelsInfo& source,
                                                   uint32_t requested, int firstFreeStream,
                                                   bool separateFloatNormals);
// Appends the default buffer of each substitute stream the missing channels (requested & ~available)
// use, for vertexCount vertices, while fewer than four streams are bound.
void AddSubstituteStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested,
                          uint32_t available, bool separateFloatNormals);
// The missing normal, tangent and colour bits, plus 16 when a texture coordinate is missing and the
// geometry has no TexCoord0 (nothing to alias it to). Requests of one class share a declaration.
uint32_t GetSubstituteClass(uint32_t requested, uint32_t available);
