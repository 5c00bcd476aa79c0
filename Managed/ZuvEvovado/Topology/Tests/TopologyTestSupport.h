#pragma once
// Shared by the topology tests: faces over vertices of their own joined by shared groups, built
// from corner lists in the shared-group indexes (so coincident corners of different faces are
// separate vertices, as the modelling operations leave them).

#include <cstdint>
#include <memory>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace zuvevovadotests
{
struct SplitModel
{
    std::vector<ZuvEvovado::MeshFace> faces;
    std::vector<ZuvEvovado::IndexList> groupLists;
    std::int32_t vertexCount = 0;

    // A polygon face over the corners (shared-group numbers), fanned from its first corner; returns
    // the face's first vertex.
    std::int32_t Polygon(const std::vector<std::int32_t>& corners)
    {
        const std::int32_t base = vertexCount;
        for (std::int32_t corner : corners)
        {
            if (static_cast<std::size_t>(corner) >= groupLists.size())
                groupLists.resize(static_cast<std::size_t>(corner) + 1);
            groupLists[static_cast<std::size_t>(corner)].push_back(vertexCount++);
        }
        ZuvEvovado::IndexList triangles;
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        {
            triangles.push_back(base);
            triangles.push_back(base + static_cast<std::int32_t>(i));
            triangles.push_back(base + static_cast<std::int32_t>(i + 1));
        }
        faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(triangles));
        return base;
    }
    ZuvEvovado::GroupArray Groups() const
    {
        ZuvEvovado::GroupArray groups;
        for (const ZuvEvovado::IndexList& list : groupLists)
            groups.emplace_back(std::make_shared<ZuvEvovado::IndexList>(list));
        return groups;
    }
    std::vector<ZuvEvovado::MeshFace*> FacePointers()
    {
        std::vector<ZuvEvovado::MeshFace*> pointers;
        for (ZuvEvovado::MeshFace& face : faces)
            pointers.push_back(&face);
        return pointers;
    }
};
} // namespace zuvevovadotests
