#pragma once
// The description's "meshes": mesh assets of resources.assets (class 43), listed in the resource
// manager's table by their path, after the animation clips.
//
// A mesh has "vertices" ([x, y, z] each, required), and per vertex optionally "normals" ([x, y, z]),
// "tangents" ([x, y, z, w]), "colors" ([r, g, b, a], 0 to 1) and "uv", "uv2", "uv3", "uv4" ([u, v]);
// "subMeshes" (at least one), each {"topology", "indices"} with the topology 0 triangles, 1 strip,
// 2 quads, 3 lines, 4 line strip, 5 points (0 by default); "indexFormat" 16 or 32 (16); "compression"
// 0 (off) to 3 (high) and "readable" (true). A mesh holds at most 1,048,576 vertices and as many
// indices (all sub-meshes together); indices name vertices, 16-bit indices need at most 65,536
// vertices, and a list topology's index count is a multiple of its primitive's.
//
// A skinned mesh adds "bindposes" (one [16 numbers] a bone, the matrix row by row; at most 1,024
// bones), "boneWeights" (per vertex 1 to 4 [bone, weight] pairs naming bind poses, weights from 0
// to 1 and not all 0; stored heaviest first and scaled to sum to 1), "boneIndexFormat" ("integer",
// the default, or "float": the bone indices stored as 32-bit floats, the form the OpenGL ES
// device's transform-feedback skinning reads, so that the mesh can be skinned on the GPU), "bones"
// (one transform path a bind pose, stored as the CRC-32 of its bytes) and "rootBone" (a path,
// likewise). "blendShapes" (at most 256) are {"name", "frames"}, each frame {"weight" (above the
// frame before it, at most 1e6), "vertices" and optionally "normals" and "tangents" ([x, y, z]
// deltas, one a vertex)}; only vertices with a non-zero delta are stored.
//
// "bakeCollision" (["triangle"], ["convex"] or both) cooks the mesh's collision meshes of those kinds
// now, through the physics module, into the bytes stored with the mesh: a player running physics
// takes them as the mesh's shared collision meshes when it loads the mesh, without cooking.
//
// Threads: the builder's main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxMeshes = 1000;
inline constexpr size_t kDescriptionMaxMeshVertices = 1048576;
inline constexpr size_t kDescriptionMaxMeshIndices = 1048576;
inline constexpr size_t kDescriptionMaxSubMeshes = 256;
inline constexpr size_t kDescriptionMaxBones = 1024;
inline constexpr size_t kDescriptionMaxBlendShapes = 256;
inline constexpr size_t kDescriptionMaxBlendShapeFrames = 16;

struct DescribedSubMesh
{
    int32_t topology = 0;
    std::vector<uint32_t> indices;
};

struct DescribedBlendShapeFrame
{
    float weight = 100.0f;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 3>> tangents;
};

struct DescribedBlendShape
{
    std::string name;
    std::vector<DescribedBlendShapeFrame> frames;
};

// One vertex's influences: up to four (bone, weight) pairs, heaviest first, summing to 1.
struct DescribedBoneWeights
{
    int32_t bones[4] = {};
    float weights[4] = {};
};

struct DescribedMesh
{
    std::string path;
    std::string name;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 4>> tangents;
    std::vector<std::array<float, 4>> colors;
    std::vector<std::array<float, 2>> uv[4];
    std::vector<DescribedSubMesh> subMeshes;
    int32_t indexFormat = 16;
    int32_t compression = 0;
    bool readable = true;
    std::vector<std::array<float, 16>> bindposes; // row by row
    std::vector<DescribedBoneWeights> boneWeights;
    bool floatBoneIndices = false;
    std::vector<std::string> bones;
    std::string rootBone;
    std::vector<DescribedBlendShape> blendShapes;
    bool bakeTriangles = false;
    bool bakeConvex = false;
    std::string where; // "meshes[0]"
};

// Reads "meshes". Paths are unique and not in `usedPaths`. False with `error` set
// ("meshes[i].field: what").
bool ReadDescribedMeshes(const rapidjson::Value& meshes, const std::vector<std::string>& usedPaths,
                         std::vector<DescribedMesh>& out, std::string& error);

// Makes the meshes from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedMeshes(const std::vector<DescribedMesh>& meshes, const MakeFileObject& make,
                         int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                         std::string& error);
