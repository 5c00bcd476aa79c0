#pragma once
// What the shape builders share: checked array sizes, the index-only face, and the construction
// through positions and faces that ends with the builder's name on the new game object.
//
// Threads: the main thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"

namespace ZuvEvovado
{
struct EditableMesh;

namespace shapes
{
// The size of an array the runtime could allocate: OverflowException when negative or past the
// 32-bit index range (no object is made by then).
std::size_t CheckedCount(std::int64_t count);
// OverflowException when a position cannot be rounded for the coincidence test (not a number, or
// beyond its 32-bit range): the factories would fail on it after making their object, so the
// shapes check first and nothing is left behind.
void CheckPositions(std::span<const RazezAraruz::Vector3> positions);
// The package's default material by instance ID (none when it cannot be loaded).
MaterialId DefaultMaterial();
// An index-only face: default UV settings, smoothing group 0, projection group -1, part group 0.
MeshFace IndexFace(std::initializer_list<std::int32_t> indexes, MaterialId material);
// The game object's name set on the model's object.
void Rename(EditableMesh& model, const char* name);
// CheckPositions, CreateFromPositionsAndFaces (the faces moved into the model) and then the name.
EditableMesh* CreateNamed(std::span<const RazezAraruz::Vector3> positions, std::vector<MeshFace>&& faces,
                          const char* name);
} // namespace shapes
} // namespace ZuvEvovado
