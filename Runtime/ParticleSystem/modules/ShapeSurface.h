#pragma once
// Spawning on mesh and sprite surfaces: the pieces of the shape module's emission cache and of its
// three samplers (vertices, edges, triangles) that the tests and benchmarks reach directly. The
// module's own services (ShapeModule::RebuildMeshCache, PrepareEmission, ...) are built from them.
//
// Threads: the cache is built on the main thread; the samplers run in the emitting system's update
// and read only the cache and the mesh data held for the emission.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/Utilities/DynamicArray.h"

// Sorts the weights largest first.
void SortMeshWeights(MeshWeightEntry* first, MeshWeightEntry* last);

// Appends the triangles (three indices each) or line segments (two each) of indices to out, with
// their areas or lengths read from positions (vertexCount of them, stride bytes apart); an element
// naming a vertex at or past vertexCount is left out. The sum of the weights appended.
float AppendTriangleWeights(dynamic_array<MeshWeightEntry>& out, const uint8_t* positions, uint32_t stride,
                            uint32_t vertexCount, const uint32_t* indices, size_t triangleCount,
                            int32_t ordinal);
float AppendLineWeights(dynamic_array<MeshWeightEntry>& out, const uint8_t* positions, uint32_t stride,
                        uint32_t vertexCount, const uint32_t* indices, size_t segmentCount, int32_t ordinal);

// The triangle list of a strip: windows with three different indices, every odd one with its first
// two indices swapped.
void ShapeStripToTriangles(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out);
// The segment list of a line strip: pairs that differ, every odd one reversed.
void ShapeLineStripToSegments(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out);

// The coarse lookup over sorted weights: min(count, 50) entries, entry X the running sum and index
// of the first weight whose running sum passes totalWeight ÷ entries × X.
void BuildWeightLookup(const MeshWeightEntry* weights, size_t count, float totalWeight,
                       dynamic_array<WeightLookupEntry>& out);
// The element whose running weight passes totalWeight × r, started from the lookup (may be empty).
int32_t ChooseWeightedElement(const MeshWeightEntry* weights, size_t count, const WeightLookupEntry* lookup,
                              size_t lookupCount, float totalWeight, float r);
// The search tables over weights and their lookup (built from the same weights); empty when a weight
// is not a finite number or the lookup does not hold the running sums of these weights.
void BuildWeightSearch(const MeshWeightEntry* weights, size_t count, const WeightLookupEntry* lookup,
                       size_t lookupCount, ShapeWeightSearch& out);
// ChooseWeightedElement's element, found through the search tables (the walk itself where they are
// empty or do not fit the weights and the lookup).
int32_t ChooseWeightedElementSearched(const MeshWeightEntry* weights, size_t count,
                                      const WeightLookupEntry* lookup, size_t lookupCount,
                                      const ShapeWeightSearch& search, float totalWeight, float r);
// The corner weights of edge placement at x = 3r: corner 0 to 1 over [0, 1), 1 to 2 over [1, 2), 2
// back to 0 over [2, 3].
void ShapeEdgeCornerWeights(float r, float w[3]);
// The corner weights of triangle placement from the draws a and b (reflected when a + b > 1).
void ShapeTriangleCornerWeights(float a, float b, float w[3]);

// The emission cache of the module from the mesh data (what ShapeModule::RebuildMeshCache does once it
// holds the data); false when a cached sub-mesh has no indices or an unusable topology, the cache
// then empty.
bool ShapeBuildMeshCache(ShapeModule& module, const SharedMeshData& data);

// The surface sampling data of the two colour formats (samplers by placement).
const ShapeSurfaceData& ShapeMeshSurface(bool colors32);
// Gives the module data (one reference, taken over; released by ReleaseEmission) to sample from: its
// channels read once, the surface of its colour format set.
void ShapeHoldSurface(ShapeModule& module, SharedMeshData* data);
