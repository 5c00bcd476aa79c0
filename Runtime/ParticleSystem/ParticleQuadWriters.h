#pragma once
// The quad writers of the particle renderer: one quad per live particle, four particles at a time.
// Billboards (render mode 0) follow the renderer's alignment (view, world, local, facing the camera,
// along the velocity), stretched quads (mode 1) run back along the velocity relative to the camera,
// horizontal and vertical quads (modes 2 and 3) lie in the quad axes of the frame parameters.
//
// Every writer shares one frame: the per-particle stream block (custom streams only), the group loop,
// the gather, the world position, the size limits (the larger size clamped, the aspect kept, zero at
// the end of life), the pivot and sprite adjustments, the random UV flip, the sheet rectangles and the
// sixteen vertices of each group (ParticleVertexStreams.h). What differs is the corner construction,
// chosen once per call through the instance the dispatcher picks, so no group tests a mode.
//
// A call writes (count rounded up to 4) × 4 vertices at the cursor and advances it, stopping before
// a group would pass the settings' vertex limit; the vertices of the spare lanes of the last group
// are written from zeroed particles and are never drawn. A call
// whose prepared data does not match the particle count logs an error and writes nothing.
//
// Threads: called from the particle geometry job; inputs are read without locks, and only the vertex
// range and the writer's own staging block are written.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleLaneVectors.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

struct ParticleFrameParams;
struct ParticleModuleSet;
struct ParticleRenderSettingsCopy;
struct ParticleStorage;
struct PreparedParticleData;

// The form every quad writer has.
using ParticleQuadWriterFunction = void (*)(uint8_t*& cursor, const ParticleFrameParams& params,
                                            const ParticleRenderSettingsCopy& settings,
                                            const ParticleModuleSet& modules,
                                            const ParticleStorage& particles,
                                            const PreparedParticleData& prepared);

// Whether a writer takes its pivot form: the pivot has a squared length above 1e-5, the particles carry
// three sizes, or the texture-sheet module is enabled in sprite mode.
bool ParticleQuadWriterUsesPivot(const ParticleRenderSettingsCopy& settings, const ParticleStorage& particles,
                                 const ParticleModuleSet& modules);

// The billboard corner constructions.
enum class BillboardAlignmentGroup
{
    // View (0 and any value but 1 to 4), world (1) and local (2), picked inside the call.
    kViewWorldLocal,
    kFacing,
    kVelocity,
};

// The group's alignment from the stored alignment: 3 facing, 4 velocity, anything else view, world
// or local.
BillboardAlignmentGroup GetBillboardAlignmentGroup(int32_t renderAlignment);

// The twelve billboard instances: pivot form or not, three rotation angles or z only, alignment group.
template <bool kPivot, bool kRotation3D, BillboardAlignmentGroup kAlignment>
void WriteBillboardQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                         const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                         const ParticleStorage& particles, const PreparedParticleData& prepared);

ParticleQuadWriterFunction SelectBillboardQuadWriter(bool pivot, bool rotation3D,
                                                     BillboardAlignmentGroup alignment);

void WriteStretchedQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                         const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                         const ParticleStorage& particles, const PreparedParticleData& prepared);
void WriteStretchedQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                                const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                                const ParticleStorage& particles, const PreparedParticleData& prepared);
void WriteHorizontalQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                          const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                          const ParticleStorage& particles, const PreparedParticleData& prepared);
void WriteHorizontalQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                                 const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                                 const ParticleStorage& particles, const PreparedParticleData& prepared);
void WriteVerticalQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                        const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                        const ParticleStorage& particles, const PreparedParticleData& prepared);
void WriteVerticalQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                               const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                               const ParticleStorage& particles, const PreparedParticleData& prepared);

// The writer of a quad render mode (0 to 3) for these settings and particles; null for other modes.
ParticleQuadWriterFunction SelectParticleQuadWriter(const ParticleRenderSettingsCopy& settings,
                                                    const ParticleStorage& particles,
                                                    const ParticleModuleSet& modules);

// ---- The group steps the writers share ----

// One group of four particles as gathered: spare lanes past the count hold zeros.
struct ParticleGatheredGroup
{
    ParticleLaneVector position;
    // x and y stay zero in the z-only gather.
    ParticleLaneVector rotation;
    // (velocity + animated velocity) × velocity multiplier.
    ParticleLaneVector velocity;
    __m128 sizeX, sizeY, agePercent;
    __m128i randomSeed;
    // Sheet frame positions (zeros unless asked for).
    __m128 framePosition;
};

// Gathers particles first .. first + 3 (or sort entries first .. first + 3) with z rotation only;
// sizeX and sizeY are the size arrays the call chose.
void GatherParticleGroup(const PreparedParticleData& prepared, size_t first, const ParticleStorage& particles,
                         const float* sizeX, const float* sizeY, bool framePositions,
                         ParticleGatheredGroup& out);
// The same with the three rotation angles.
void GatherParticleGroup3D(const PreparedParticleData& prepared, size_t first,
                           const ParticleStorage& particles, const float* sizeX, const float* sizeY,
                           bool framePositions, ParticleGatheredGroup& out);

// What the billboard corner routines read per lane.
struct BillboardCornerInputs
{
    ParticleLaneVector world;
    // Radians; x and y zero in the z-only forms.
    ParticleLaneVector rotation;
    __m128 halfX, halfY;
    // The local pivot offset of every corner.
    ParticleLaneVector pivot;
};

// Corners of quads facing the camera position, rolled about the camera's up axis; a particle at the
// camera faces +z, an up axis along the view direction gives the x axis (1, 0, 0). Writes the four
// corners and the two edge directions (corner 0 and corner 1 minus the world position).
void FacingBillboardCorners(const BillboardCornerInputs& in, const Vector3f& cameraPosition,
                            const Vector3f& cameraUp, const Vector3f& scale, ParticleQuadGroup& out);
void FacingBillboardCorners3D(const BillboardCornerInputs& in, const Vector3f& cameraPosition,
                              const Vector3f& cameraUp, const Vector3f& scale, ParticleQuadGroup& out);
// Corners of quads whose z axis is the velocity turned into world space (simulationToWorld: the 3 × 3
// part, column-major); zero velocity falls back to +z.
void VelocityBillboardCorners(const BillboardCornerInputs& in, const float (&simulationToWorld)[9],
                              const ParticleLaneVector& velocity, const Vector3f& scale,
                              ParticleQuadGroup& out);
void VelocityBillboardCorners3D(const BillboardCornerInputs& in, const float (&simulationToWorld)[9],
                                const ParticleLaneVector& velocity, const Vector3f& scale,
                                ParticleQuadGroup& out);
