// The topology passes' open-addressing tables against the standard library's sets and maps, well
// past their first size so every growth is crossed.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Managed/ZuvEvovado/Topology/FlatTables.h"
#include "Managed/ZuvEvovado/Topology/HalfEdge.h"

namespace zuvevovadotests
{
namespace
{
TEST(HalfEdgeTables, AddressSetAndEdgeMapAgreeWithStandardContainers)
{
    std::mt19937 random(217);
    std::vector<int> targets(3000);
    ZuvEvovado::FaceAddressSet set(1);
    std::set<const void*> reference;
    for (int i = 0; i < 20000; ++i)
    {
        const void* address = &targets[random() % targets.size()];
        EXPECT_EQ(set.Insert(address), reference.insert(address).second) << i;
    }
    EXPECT_FALSE(set.Insert(nullptr));

    std::vector<ZuvEvovado::HalfEdge> edges(5000);
    ZuvEvovado::EdgeToHalfEdge map(1);
    std::map<std::pair<std::int32_t, std::int32_t>, ZuvEvovado::HalfEdge*> first;
    for (std::size_t i = 0; i < edges.size(); ++i)
    {
        // Negative and repeated ends too; either order names one edge.
        const std::int32_t a = static_cast<std::int32_t>(random() % 90) - 10;
        const std::int32_t b = static_cast<std::int32_t>(random() % 90) - 10;
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        const auto [at, added] = first.emplace(key, &edges[i]);
        const ZuvEvovado::MeshEdge edge =
            random() % 2 == 0 ? ZuvEvovado::MeshEdge(a, b) : ZuvEvovado::MeshEdge(b, a);
        EXPECT_EQ(map.FindOrAdd(edge, &edges[i]), added ? nullptr : at->second) << i;
    }
}
} // namespace
} // namespace zuvevovadotests
