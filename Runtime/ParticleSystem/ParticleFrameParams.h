#pragma once
// The per-frame values every particle geometry writer reads for one renderer and camera: the
// camera and particle-space matrices, the size limits, the texture-sheet values and the colour
// space (ParticleFrameParams, made on the main thread and completed in the geometry job), the
// renderer's settings copied for the job (ParticleRenderSettingsCopy), and the per-particle colours,
// sheet frames and draw order made in the job (PreparedParticleData).
//
// Threads: PrepareParticleFrameParams runs on the main thread once the system's update job is
// complete; PrepareParticlesForGeometry runs in the geometry job and reads only the particle arrays,
// the modules record and the two records made on the main thread, writing only its own job's
// frame parameters and prepared data.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleSorting.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

class ParticleSystemRenderer;
class UVModule;
struct ParticleModuleSet;
struct ParticleStorage;

// The sheet word: tile counts in 12 bits each, the texture channels animated, and whether the sheet
// animates and flips.
inline constexpr uint32_t kParticleSheetTilesXShift = 0;
inline constexpr uint32_t kParticleSheetTilesYShift = 12;
inline constexpr uint32_t kParticleSheetTileMask = 0xFFFu;
inline constexpr uint32_t kParticleSheetChannelShift = 24;
inline constexpr uint32_t kParticleSheetChannelMask = 0x3Fu;
inline constexpr uint32_t kParticleSheetAnimatedBit = 1u << 30;
inline constexpr uint32_t kParticleSheetFlipBit = 1u << 31;
// The largest tile count the word holds; larger stored counts draw as this many tiles.
inline constexpr int32_t kParticleSheetMaxTiles = 4095;

// The camera values of one render pass as the particle renderer uses them.
struct ParticleRenderContext
{
    Matrix4x4f worldToCamera;
    // The camera matrix whose row 2 gives view depth.
    Matrix4x4f depthMatrix;
    // The two projection values of the size limits.
    float projectionA = 1.0f;
    float projectionB = -1.0f;
    bool orthographic = false;
    // World position change over the last frame divided by its time; zero on the first.
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
};

// What the main-thread step reads of the particle system.
struct ParticleFrameSource
{
    // The main module simulates in world space (the particle-to-world matrix is the identity).
    bool simulatesInWorldSpace = false;
    Matrix4x4f localToWorld;
    Quaternionf worldRotation;
    Vector3f scale{1.0f, 1.0f, 1.0f};
    // The shape module is enabled and aligns particles to their direction.
    bool shapeAlignsToDirection = false;
    // The player's colour space is linear.
    bool linearColorSpace = false;
    // The texture-sheet module; its sprite table is rebuilt for the renderer. May be null (no sheet).
    UVModule* uv = nullptr;
    // Set true when the renderer draws meshes: the particle arrays keep their rotation axes.
    bool* keepRotationAxes = nullptr;
};

// The renderer's settings as the job reads them, copied on the main thread.
struct ParticleRenderSettingsCopy
{
    uint16_t renderMode = 0;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0;
    Vector3f pivot{0.0f, 0.0f, 0.0f};
    // The union of the cached meshes' bounds (zeros when the cache is empty): mesh pivots scale by it.
    Vector3f meshBoundsMin{0.0f, 0.0f, 0.0f};
    Vector3f meshBoundsMax{0.0f, 0.0f, 0.0f};
    bool applyActiveColorSpace = true;
    // The renderer's effective stream list and its per-particle block stride in bytes (the layout's
    // custom size); the writers make the block only with custom streams on.
    bool useCustomVertexStreams = false;
    uint8_t vertexStreams[kParticleStreamListBytes] = {};
    uint16_t blockStride = 0;
    // Set by the geometry job: the quad writers stop before a group of four would pass this many
    // vertices of the job's row.
    size_t maxVertices = SIZE_MAX;
};

// The texture-sheet values of the frame parameters.
struct ParticleSheetValues
{
    uint32_t word = 0;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    float totalFrames = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
};

struct ParticleFrameParams
{
    // C: world to camera; C⁻¹; M: particle to world; C·M; A: the alignment rotation.
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f particleToWorld;
    Matrix4x4f particleToCamera;
    Matrix4x4f alignment;
    // The camera velocity in world space; in camera space once the job has prepared it.
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    uint32_t sheetWord = 0;
    // Row 2 of the depth matrix times M: depth of particle-space p is plane · (p, 1).
    float depthPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // kmin, kmax, cmin, cmax: the limits at depth z are c + k·z; a negative maximum is no maximum.
    float sizeLimits[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    float totalFrames = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    // Set in the job.
    Vector3f quadAxisX{0.0f, 0.0f, 0.0f};
    Vector3f quadAxisY{0.0f, 0.0f, 0.0f};
    float normalBend = 0.0f;
    Vector3f baseNormal{0.0f, 0.0f, 0.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    uint8_t linearColor = 0;
};

// One block (16-byte aligned, temporary job label) for count particles padded to paddedCount, a
// multiple of 4: the colours first, the frame positions next when the sheet animates, the sort
// pairs last when the renderer sorts. With no particles all three are null.
struct PreparedParticleData
{
    ColorRGBA32* colors = nullptr;
    float* framePositions = nullptr;
    ParticleSortPair* sortPairs = nullptr;
    size_t count = 0;
    size_t paddedCount = 0;
};

// Allocates the record's block; any earlier block must have been released. Returns false with an
// empty record when count is 0 or the block cannot be had.
bool CreatePreparedParticleData(PreparedParticleData& record, size_t count, bool sheetAnimates, bool sorts);
// Frees the record's block and empties it; an empty record is left as it is.
void ReleasePreparedParticleData(PreparedParticleData& record);

// The sheet word, total frames and reciprocals of a texture-sheet module (null or disabled: one
// tile). Tile counts outside 1 to 4095 are clamped before packing, and the frame count and
// reciprocals follow the clamped counts.
ParticleSheetValues ComputeParticleSheetValues(const UVModule* uv);

// Puts a sheet's word, frame count and tile reciprocals into the frame parameters.
inline void SetParticleSheetValues(ParticleFrameParams& params, const ParticleSheetValues& sheet)
{
    params.sheetWord = sheet.word;
    params.totalFrames = sheet.totalFrames;
    params.invTilesX = sheet.invTilesX;
    params.invTilesY = sheet.invTilesY;
}

// The size-limit slopes and constants (kmin, kmax, cmin, cmax) from the renderer's sizes and the
// camera's projection values; non-finite results give 0 for the minimum and -1 for the maximum.
void ComputeParticleSizeLimits(float minSize, float maxSize, const ParticleRenderContext& context,
                               float out[4]);

// Main thread: fills the job's frame parameters and settings copy for one renderer and camera, and
// rebuilds the texture-sheet module's sprite table for the renderer.
void PrepareParticleFrameParams(ParticleSystemRenderer& renderer, const ParticleFrameSource& source,
                                const ParticleRenderContext& context, ParticleFrameParams& params,
                                ParticleRenderSettingsCopy& settings);

// Job: the camera-space velocity, quad axes and normal values of the frame parameters.
void PrepareParticleQuadValues(const ParticleRenderSettingsCopy& settings, ParticleFrameParams& params);

// Job, first step of the geometry: camera-space velocity, the draw order (when the copied mode
// sorts and the record has a table), colours and frames, then the quad axes and normal values.
void PrepareParticlesForGeometry(const ParticleModuleSet& modules, PreparedParticleData& prepared,
                                 const ParticleStorage& particles, ParticleFrameParams& params,
                                 const ParticleRenderSettingsCopy& settings);
