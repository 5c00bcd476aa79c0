#pragma once
// Skinning with a compute program (ES 3.1 and later): the program text for a bone count per vertex
// and a number of source streams, and the check of a request against the buffers it names.
//
// The program reads the mesh's vertex streams as raw storage buffers, the skin matrices (column-major
// 4x4 floats, 64 bytes each) from a storage buffer, and writes every vertex record of stream 0 to the
// destination: the record's bytes copied, then the skinned position, normal and tangent over their
// own offsets (the layout CPU skinning writes). Two bones per vertex use weights scaled to sum 1
// (one bone, weight 1, when they sum to 0); four use them as stored; one bone takes the first index.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Storage-buffer bindings of the program: the pose at 0, the sources from 1, the destination after.
inline constexpr int kComputeSkinPoseBinding = 0;
inline constexpr int kComputeSkinMaxSources = 4;
// Threads per group.
inline constexpr int kComputeSkinGroupSize = 64;

// The program text (GLSL ES 3.10) for 1, 2 or 4 bones per vertex and 1 to 4 source streams; empty
// for anything else.
std::string GenerateComputeSkinningShader(int bonesPerVertex, int sourceCount);

// One request as the program's uniforms take it: per channel (position, normal, tangent, weights,
// indices) the stream, byte offset, format and dimension (dimension 0: absent).
struct ComputeSkinRequestGLES
{
    int32_t channels[5][4] = {};
    uint32_t strides[4] = {};
    uint32_t destinationStride = 0;
    uint32_t vertexCount = 0;
};

// Checks a request (the mesh's 14-channel layout, the sources, the destination) and fills `out`:
// false, with the reason in `error`, when the program cannot read or write it within the buffers'
// sizes (a channel outside its stream, a format the program does not read, misaligned strides or
// offsets, buffers too small, position, normal or tangent outside stream 0).
bool MakeComputeSkinRequest(const VertexStreamSource* sources, int sourceCount, const GfxBuffer* destination,
                            int vertexCount, int bonesPerVertex, const VertexChannelsInfo& layout,
                            uint32_t channelBits, ComputeSkinRequestGLES& out, std::string& error);
