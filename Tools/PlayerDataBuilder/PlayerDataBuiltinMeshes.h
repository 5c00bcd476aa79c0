#pragma once
// The built-in meshes the default resources carry at the built-in resource table's identifiers:
// "Cube.fbx" (the unit cube, side 1, about the origin: the reflection probes' box volume and the
// cube primitive), "icosahedron.fbx" and "icosphere.fbx" (a point light's volume: closed, wound
// outwards and holding the unit sphere, so that scaled by the light's range it covers every lit
// point; the icosahedron for lights small on screen) and "pyramid.fbx" (a spot light's volume: apex
// at the origin, the base square of half-side 1 at z = 1, holding the cone of cotangent 1) and
// "Quad.fbx" (the unit square facing -z: the quad primitive and the VR splash screen's quad).
//
// Every triangle is wound so that (b - a) x (c - a) points out of the mesh, as the scenes' meshes are.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"

struct PlayerDataBuiltinMesh
{
    const char* resourceName;
    int64_t pathID;
};
inline constexpr PlayerDataBuiltinMesh kPlayerDataBuiltinMeshes[] = {
    {"Cube.fbx", 10202},
    {"icosphere.fbx", 10211},
    {"icosahedron.fbx", 10212},
    {"pyramid.fbx", 10213},
    {"Quad.fbx", 10210},
};
// Two subdivisions of the icosahedron.
inline constexpr int kIcosphereSubdivisions = 2;

// The mesh of that resource name as a description; false for another name.
bool BuildBuiltinMesh(const std::string& resourceName, DescribedMesh& out);

// Makes the meshes at their identifiers. False with `error` set.
bool MakeBuiltinMeshes(const MakeFileObject& make, std::string& error);
