#pragma once
// The mesh writers of the particle renderer: every live particle drawn as a copy of one of the
// renderer's meshes (up to four), placed, turned and scaled by the particle. There is one generator
// per (one mesh or several, alignment) pair; the alignment picks the basis the particle's own
// rotation is applied in (view, world, local, facing the camera, along the velocity), the mesh
// count whether each particle chooses its mesh from its random seed.
//
// A generator works in one of two ways, by the set's instanced flag: copied geometry writes the
// mesh's vertices, transformed, for each particle in drawing order with the mesh's triangle indices
// offset to them; instanced drawing writes one record per particle (a 3 × 4 transform, the colour
// and the per-particle values) into the slots of its mesh, and the meshes are drawn instanced.
//
// The row's layout (its stream list, block size and stride) decides the vertices and records.
//
// Copied geometry stops before a particle whose vertices would reach the index format's vertex
// limit, or pass the row's vertex or index count; what was written stays whole, and the rest of the
// row is zeroed (its indices then name vertex 0 of the row, a degenerate triangle).
//
// Threads: the generators run in the particle geometry job on a worker; they read the particles,
// the prepared data, the settings copy and the meshes' shared data without locks and write only
// the row's vertices and indices and their own staging block.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

// One particle's transform, column-major: matrix columns are the rotation's axes times the scale
// (x, y, z) and the translation; rotation holds the same axes without the scale (for normals,
// tangents and velocities).
struct MeshParticleTransform
{
    float matrix[4][3];
    float rotation[3][3];
};

// The pivot offset in mesh units: 2 × pivot × half extent of the mesh bounds, z negated.
Vector3f ComputeMeshParticlePivotOffset(const Vector3f& pivot, const Vector3f& boundsMin,
                                        const Vector3f& boundsMax);

// The transforms of four particles (indices[l] for lane l). View, world and local alignment share one
// basis: the camera's axes with z negated, the identity, or the local-alignment rotation.
void ComputeMeshParticleTransform(ParticleMeshAlignment alignment, const ParticleFrameParams& params,
                                  const Vector3f& pivotOffset, const ParticleStorage& particles,
                                  const ParticleModuleSet& modules, const uint32_t (&indices)[4],
                                  MeshParticleTransform (&out)[4]);
// Facing: per particle, z points from the camera position to the particle, x is the camera's up axis
// crossed with z.
void ComputeFacingMeshParticleTransform(const ParticleFrameParams& params, const Vector3f& pivotOffset,
                                        const ParticleStorage& particles, const ParticleModuleSet& modules,
                                        const uint32_t (&indices)[4], MeshParticleTransform (&out)[4]);
// Velocity: per particle, z along the world velocity, x horizontal (z.z, 0, -z.x).
void ComputeVelocityMeshParticleTransform(const ParticleFrameParams& params, const Vector3f& pivotOffset,
                                          const ParticleStorage& particles, const ParticleModuleSet& modules,
                                          const uint32_t (&indices)[4], MeshParticleTransform (&out)[4]);
// The form of the alignment (facing 3, velocity 4 and above, the shared basis otherwise).
void ComputeMeshParticleTransforms(ParticleMeshAlignment alignment, const ParticleFrameParams& params,
                                   const Vector3f& pivotOffset, const ParticleStorage& particles,
                                   const ParticleModuleSet& modules, const uint32_t (&indices)[4],
                                   MeshParticleTransform (&out)[4]);

// Index copies (source width, then output width): out[k] = source[k] + base for whole triangles
// (k < count rounded down to 3); a 16-bit output wraps. Answer out + count.
uint32_t* CopyMeshIndices32To32(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t base);
uint16_t* CopyMeshIndices32To16(uint16_t* out, const uint32_t* source, uint32_t count, uint32_t base);
uint32_t* CopyMeshIndices16To32(uint32_t* out, const uint16_t* source, uint32_t count, uint32_t base);
uint16_t* CopyMeshIndices16To16(uint16_t* out, const uint16_t* source, uint32_t count, uint32_t base);

// The bytes of one instance record of a layout (the set's instance stride must hold them).
uint32_t MeshParticleInstanceRecordBytes(bool useCustomVertexStreams, const ParticleVertexLayout& layout);

// The ten generators (ParticleMeshWriter).
#define PARTICLE_MESH_GENERATOR(name)                                                                        \
    void name(const MeshParticleSet& meshes, const ParticleFrameParams& params,                              \
              const ParticleStorage& particles, const PreparedParticleData& prepared,                        \
              const ParticleRenderSettingsCopy& settings, const ParticleVertexLayout& layout,                \
              const ParticleModuleSet& modules, void* vertices, void* indices,                               \
              const ParticleGeometryLimits& limits)
PARTICLE_MESH_GENERATOR(GenerateMeshParticlesView);
PARTICLE_MESH_GENERATOR(GenerateMeshParticlesWorld);
PARTICLE_MESH_GENERATOR(GenerateMeshParticlesLocal);
PARTICLE_MESH_GENERATOR(GenerateMeshParticlesFacing);
PARTICLE_MESH_GENERATOR(GenerateMeshParticlesVelocity);
PARTICLE_MESH_GENERATOR(GenerateMultiMeshParticlesView);
PARTICLE_MESH_GENERATOR(GenerateMultiMeshParticlesWorld);
PARTICLE_MESH_GENERATOR(GenerateMultiMeshParticlesLocal);
PARTICLE_MESH_GENERATOR(GenerateMultiMeshParticlesFacing);
PARTICLE_MESH_GENERATOR(GenerateMultiMeshParticlesVelocity);
#undef PARTICLE_MESH_GENERATOR

// The generator of an alignment and mesh count.
ParticleMeshWriter SelectParticleMeshGenerator(ParticleMeshAlignment alignment, bool severalMeshes);

// Puts the ten generators into the geometry step's mesh slots. Main thread.
void RegisterParticleMeshWriters();
