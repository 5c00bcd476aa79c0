#pragma once

// GIPrecompute: the kit's precompute, run by the data builder. It turns a scene described as
// flat rectangles (each a chart of a system's output) into what the solver reads:
// - each system's raster: a rectangle of texelsU × texelsV texels at its offset in the output;
//   texels outside every rectangle sample nothing;
// - clusters of 2 × 2 texels of one rectangle (position the mean of their texel centres, area
//   their sum, normal the rectangle's);
// - gather lists, per cluster and per texel: F = cos θi cos θj Aj / (π r² + Aj) toward every
//   cluster of the scene that faces the point and is not hidden by any rectangle, the largest
//   maxGather kept (ties in system then cluster order);
// - sky visibility: the cosine-weighted share of skyRays hemisphere directions that leave the
//   scene; each cluster's nearest hit in the 64 visibility directions;
// - probes: probeDirections directions, each hit cluster gathering the 9 SH weights of its
//   directions (4π / count each), the directions that leave adding to the sky term.
// The results come as the kit's records (for a solver in memory) or as the data files.
//
// Threads: one call at a time per description; the functions keep no state.

#include <array>
#include <cstdint>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/Records.h"
#include "GIKit/SolverMath.h"

namespace GIKit
{
struct PrecomputeRectangle
{
    GeoVec3 origin;
    GeoVec3 edgeU; // the normal is edgeU × edgeV, normalised (negated when flipNormal)
    GeoVec3 edgeV;
    int32_t texelsU = 1;
    int32_t texelsV = 1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // The rectangle faces against edgeU × edgeV: a chart whose texel rows run the other way round
    // from the side it shows.
    bool flipNormal = false;
};

struct PrecomputeSystemDesc
{
    GeoGuid id;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PrecomputeRectangle> rectangles;
};

struct PrecomputeProbeSetDesc
{
    GeoGuid id;
    std::vector<GeoVec3> positions;
};

struct PrecomputeOptions
{
    uint32_t maxGather = 64;
    uint32_t skyRays = 256;
    uint32_t probeDirections = 1024;
};

struct PrecomputedSystem
{
    GeoGuid id;
    RadSystemMetaData metaData;
    std::vector<InputCluster> clusters;
    std::vector<GeoGuid> gatherSystems;
    ByteVector inputWorkspacePrecomp;
    ByteVector projectedPoints;
    ByteVector radiosityPrecomp;
    ByteVector visibility;
};

struct PrecomputedProbeSet
{
    GeoGuid id;
    uint32_t probeCount = 0;
    std::vector<GeoGuid> systems; // entry system k names systems[k]
    ByteVector probeSetPrecomp;
};

struct PrecomputeResult
{
    std::vector<PrecomputedSystem> systems;
    std::vector<PrecomputedProbeSet> probeSets;
};

// False with a kit error for a description it refuses: a size not in 1..512, a rectangle that
// leaves its output or overlaps another, a degenerate rectangle, a repeated id.
bool RunGIPrecompute(const std::vector<PrecomputeSystemDesc>& systems,
                     const std::vector<PrecomputeProbeSetDesc>& probeSets, const PrecomputeOptions& options,
                     PrecomputeResult& result);

// Records in kit memory (free them with the Records.h functions); null when allocation fails.
InputWorkspace* MakeInputWorkspaceRecord(const PrecomputedSystem& system);
RadSystemCore* MakeRadSystemCoreRecord(const PrecomputedSystem& system);
PrecomputedVisibilityData* MakeVisibilityRecord(const PrecomputedSystem& system);
RadProbeSetCore* MakeRadProbeSetCoreRecord(const PrecomputedProbeSet& probeSet);

// The stored files.
ByteVector WriteInputWorkspaceFile(const PrecomputedSystem& system);
ByteVector WriteRadSystemCoreFile(const PrecomputedSystem& system);
ByteVector WriteRadProbeSetCoreFile(const PrecomputedProbeSet& probeSet);
} // namespace GIKit
