#pragma once
// Particle vertex streams: the identifiers of the per-particle and per-vertex quantities a particle
// vertex may carry, the renderer's effective stream list, the vertex layout packed from it, and the
// three routines every quad writer shares: the per-particle stream block (WriteParticleStreams), the
// texture-sheet rectangles of a group of four particles (ComputeSheetUVs) and the sixteen vertices of
// that group (WriteQuadCorners).
//
// A quad vertex is the fixed streams (position, normal, tangent, colour, each only when listed, always
// in that order) followed by the custom block: every other listed stream in list order. The custom
// block of each particle is written once per frame; each corner copies it as whole words with the
// per-corner values (texture coordinates, corner number) patched in first.
//
// Threads: the layout is built on the main thread; the three routines run in geometry jobs on worker
// threads, reading their inputs without locks and writing only the caller's block, slots and vertices.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"

class UVModule;
struct ParticleFrameParams;
struct ParticleStorage;
struct PreparedParticleData;

enum class ParticleSystemVertexStream : uint8_t
{
    kPosition = 0,
    kNormal = 1,
    kTangent = 2,
    kVertexColor = 3,
    kUV0 = 4,
    kUV1 = 5,
    kUV2 = 6,
    kUV3 = 7,
    kFrameBlend = 8,
    kFrameIndex = 9,
    kCenter = 10,
    kCornerIndex = 11,
    kSizeX = 12,
    kSizeXY = 13,
    kSizeXYZ = 14,
    kRotationZ = 15,
    kRotationXYZ = 16,
    kRotationSpeedZ = 17,
    kRotationSpeedXYZ = 18,
    kVelocity = 19,
    kSpeed = 20,
    kNormalizedAge = 21,
    kInverseStartLifetime = 22,
    kFixedRandomX = 23,
    kFixedRandomXY = 24,
    kFixedRandomXYZ = 25,
    kFixedRandomXYZW = 26,
    kAgeRandomX = 27,
    kAgeRandomXY = 28,
    kAgeRandomXYZ = 29,
    kAgeRandomXYZW = 30,
    kCustomAX = 31,
    kCustomAXY = 32,
    kCustomAXYZ = 33,
    kCustomAXYZW = 34,
    kCustomBX = 35,
    kCustomBXY = 36,
    kCustomBXYZ = 37,
    kCustomBXYZW = 38,
    kNoiseTotalX = 39,
    kNoiseTotalXY = 40,
    kNoiseTotalXYZ = 41,
    kNoiseLatestX = 42,
    kNoiseLatestXY = 43,
    kNoiseLatestXYZ = 44,
    kStreamListEnd = 45,
};

// The identifiers 0 to 44; a list is 46 bytes, at most 45 identifiers and then the end marker.
inline constexpr int kParticleVertexStreamIdCount = 45;
inline constexpr int kParticleStreamListBytes = 46;
// The layout key's hash seed.
inline constexpr uint32_t kParticleLayoutKeySeed = 0x8F37154Bu;
// The layout's channel table covers the engine's 14 vertex channels; 12 and 13 are never declared.
inline constexpr int kParticleLayoutChannels = 14;

// Who supplies a stream's value.
enum class ParticleStreamKind : uint8_t
{
    // Written by the geometry writer into the fixed part of the vertex.
    kFixed,
    // A slot in the particle's block the writer fills per corner or per particle.
    kCorner,
    // Written by WriteParticleStreams.
    kParticle,
};

// 32-bit components of a stream (the colour counts 1: four bytes); 0 for identifiers above 44.
int ParticleStreamComponents(uint8_t id);
ParticleStreamKind GetParticleStreamKind(uint8_t id);

// The renderer's stream list with everything its packing reads.
struct ParticleVertexLayout
{
    uint8_t streams[kParticleStreamListBytes] = {};
    // Bytes of the fixed streams (plus 8 for a mesh's second UV set); bytes of the custom block (the
    // per-particle block stride); the listed UV sets.
    uint16_t fixedSize = 0;
    uint16_t customSize = 0;
    uint16_t uvSetCount = 0;
    uint16_t stride = 0;
    // Per channel: dimension in the high byte, format code in the low byte; declared channels in mask.
    uint16_t formatWords[kParticleLayoutChannels] = {};
    uint32_t channelMask = 0;
    bool wantsNoiseTotals = false;
    bool wantsNoiseLatest = false;
    // The hash of the 46 list bytes; 0 while the layout is not built.
    uint32_t key = 0;
};

// What the effective list depends on.
struct ParticleStreamListSource
{
    bool useCustomVertexStreams = false;
    // The renderer's custom list (46 bytes); read only with useCustomVertexStreams.
    const uint8_t* customStreams = nullptr;
    // The stored render mode (4 draws meshes).
    uint16_t renderMode = 0;
    // The first mesh slot holds a mesh, with these channels; uvSets counts the UV sets up to the highest
    // present one among the first four.
    bool hasMesh = false;
    bool meshHasNormals = false;
    bool meshHasTangents = false;
    int meshUVSets = 0;
    // The renderer draws its mesh particles instanced.
    bool instancedMesh = false;
};

// Builds the effective list and packs it: sizes, UV-set count, channel words and mask, noise requests,
// stride and key. Identifiers above 44 are logged ("Unexpected Particle System vertex stream (%d)") and
// take no room.
void BuildParticleVertexLayout(const ParticleStreamListSource& source, ParticleVertexLayout& layout);

// The layout's channel table in the engine's vertex-channel form (undeclared channels dimension 0).
void GetParticleVertexChannelFormats(const ParticleVertexLayout& layout,
                                     ChannelFormat (&out)[kVertexChannelCount]);

// The bytes one particle's block needs for list (the instanced-UV flag gives UV sets no room).
size_t ParticleStreamBlockBytes(const uint8_t* list, bool instancedUV);

// One slot per identifier: corner streams point at their place in particle 0's block, fixed streams at
// the block base (a marker that they are listed), particle streams stay null.
using ParticleStreamSlots = uint8_t* [kParticleVertexStreamIdCount];

// Writes the particle streams of every particle of particles into blocks blockBase + p·blockStride
// and sets the slots. blockBase is never null, even for a list that needs no room: the fixed streams'
// slots point at it to mark them listed. Returns false, with nothing written and the slots zeroed, when
// the list needs more than blockStride bytes or blockBase is null.
bool WriteParticleStreams(const uint8_t* list, uint8_t* blockBase, size_t blockStride, bool rotation3D,
                          const ParticleFrameParams& sheetParams, const ParticleStorage& particles,
                          const PreparedParticleData& prepared, ParticleStreamSlots& slots, bool instancedUV);

// ---- Lanes of a group of four particles ----

struct ParticleLaneVector
{
    __m128 x, y, z;
};

// Texture coordinates of the four corners of a group: record r holds u and v lanes (current frame), or
// u, v, blend and frame lanes (next frame).
struct ParticleUV0Records
{
    __m128 u[4], v[4];
};
struct ParticleUV1Records
{
    __m128 u[4], v[4], blend[4], frame[4];
};
// Per corner, the lane vector of record indices (0 to 3) the corner takes its texture coordinates from.
struct ParticleCornerRecordMap
{
    __m128i record[4];
};

// The per-call defaults: (0, 1), (1, 1), (1, 0), (0, 0); blend and frame 0; the identity map.
void InitParticleQuadRecords(ParticleUV0Records& uv0, ParticleUV1Records& uv1, ParticleCornerRecordMap& map);

// Flag bits of ComputeSheetUVs.
inline constexpr uint32_t kSheetUVCurrentFrame = 1u << 0;
inline constexpr uint32_t kSheetUVNextFrame = 1u << 1;

// The sheet rectangles of four frame values (frame count × frame position): flags bit 0 the current
// frame into uv0, bit 1 (unless skipNext) the next frame with its blend into uv1. Sprite indices are
// clamped to the sprite table; an empty table gives zero rectangles.
void ComputeSheetUVs(const ParticleFrameParams& sheetParams, __m128 frames, uint32_t flags,
                     const UVModule& uv, bool skipNext, ParticleUV0Records& uv0, ParticleUV1Records& uv1);

// The group as the corner writer reads it: corner positions, particle centres (world), gathered
// velocities (simulation space) and the two edge directions of the normals.
struct ParticleQuadGroup
{
    ParticleLaneVector corners[4];
    ParticleLaneVector centers;
    ParticleLaneVector velocities;
    ParticleLaneVector edge0;
    ParticleLaneVector edge1;
};

// The per-draw values of WriteQuadCorners.
struct ParticleQuadCornerSetup
{
    // One 8-byte pair per drawn particle (index in the first word), or null.
    const uint32_t* sortTable = nullptr;
    // Particle indices at or above this (the block and colour entries) are drawn as particle 0.
    size_t indexLimit = 0;
    // Custom streams off: 36-byte vertices of position, normal, colour and UV0.
    bool fixedLayout = true;
    const ParticleStreamSlots* slots = nullptr;
    uint8_t* blockBase = nullptr;
    size_t blockStride = 0;
    // The 3 × 3 part of the simulation-to-world matrix, column-major.
    float simulationToWorld[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float normalBend = 0.0f;
    float baseNormal[3] = {0.0f, 0.0f, 0.0f};
    // Per particle colour (indexed by particle index).
    const uint32_t* colors = nullptr;
};

// Writes the 16 vertices of group first .. first + 3 at cursor and advances it.
void WriteQuadCorners(const ParticleQuadCornerSetup& setup, size_t first, const ParticleQuadGroup& group,
                      const ParticleUV0Records& uv0, const ParticleUV1Records& uv1,
                      const ParticleCornerRecordMap& map, uint8_t*& cursor);
