/*
 * Tests two independent steps of custom render texture updates: turning update zones into draw
 * arrays, and ordering textures so that sources come before their readers. The first step resolves
 * each zone's pass, adds copies for zones that cross an edge, and groups the instances into
 * requests. The second reorders a list of instance IDs in place and asks a callback whether one
 * texture depends on another, directly or through others. The callback used here walks a small
 * graph, so cycles and textures outside the list can be tried.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "Runtime/Graphics/CustomRenderTextureZones.h"

namespace
{
// A pass of -1 stands for the target's default pass. Fields that are not set here keep the
// defaults of the struct.
CustomRenderTextureUpdateZone Zone(float cx, float cy, float sx, float sy, int32_t pass = -1,
                                   bool swap = false)
{
    CustomRenderTextureUpdateZone zone;
    zone.centerX = cx;
    zone.centerY = cy;
    zone.sizeX = sx;
    zone.sizeY = sy;
    zone.passIndex = pass;
    zone.needSwap = swap;
    return zone;
}

std::vector<int32_t> Counts(const CustomRenderTextureZoneArrays& arrays)
{
    std::vector<int32_t> counts;
    for (const CustomRenderTextureUpdateRequest& request : arrays.requests)
        counts.push_back(request.instanceCount);
    return counts;
}

TEST(CustomRenderTextureZones, ZonesGroupIntoRequestsOfAtMostSixteen)
{
    // The fields are width, height, depth, zone space, default pass and whether zones wrap. The
    // default pass of 2 is what a zone with pass -1 resolves to in the cases below.
    CustomRenderTextureZoneTarget target{64, 64, 1, 0, 2, false};
    dynamic_array<CustomRenderTextureUpdateZone> zones(kMemTempAlloc);
    for (int i = 0; i < 50; ++i)
        zones.push_back(Zone(0.5f, 0.5f, 0.1f, 0.1f, 1));
    CustomRenderTextureZoneArrays arrays;
    CustomRenderTextureBuildZoneArrays(zones, target, arrays);
    EXPECT_EQ(Counts(arrays), (std::vector<int32_t>{16, 16, 16, 2}));
    ASSERT_EQ(arrays.primitiveIDs.size(), 50u);
    // IDs run on across the requests instead of restarting at each group of sixteen, so the last
    // of the fifty zones keeps its own index.
    EXPECT_EQ(arrays.primitiveIDs[49], 49);

    const struct
    {
        const char* name;
        std::vector<CustomRenderTextureUpdateZone> zones;
        // Expected instance count of each request. Pass -1 resolves to 2 and so shares a request
        // with an explicit 2, but not with 3. A zone that needs a swap opens a new request, and a
        // following zone of the same pass may join it, which gives 1 and 2.
        std::vector<int32_t> counts;
    } cases[] = {
        {"DefaultAndMinusOneShare", {Zone(0.5f, 0.5f, 0.1f, 0.1f, -1), Zone(0.5f, 0.5f, 0.1f, 0.1f, 2)}, {2}},
        {"AnotherPassSplits", {Zone(0.5f, 0.5f, 0.1f, 0.1f, -1), Zone(0.5f, 0.5f, 0.1f, 0.1f, 3)}, {1, 1}},
        {"ASwapStartsARequest",
         {Zone(0.5f, 0.5f, 0.1f, 0.1f), Zone(0.5f, 0.5f, 0.1f, 0.1f, -1, true), Zone(0.5f, 0.5f, 0.1f, 0.1f)},
         {1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        zones.clear();
        for (const CustomRenderTextureUpdateZone& zone : c.zones)
            zones.push_back(zone);
        // The arrays still hold the previous result, so the build has to replace their contents
        // and not append to them.
        CustomRenderTextureBuildZoneArrays(zones, target, arrays);
        EXPECT_EQ(Counts(arrays), c.counts);
    }
    // Reads what the last case left behind: its second request is the one opened by the swapping
    // zone. Adding a case after it would change what is checked here.
    EXPECT_TRUE(arrays.requests[1].needSwap);
}

TEST(CustomRenderTextureZones, WithoutZonesOneCoversTheWholeTexture)
{
    const dynamic_array<CustomRenderTextureUpdateZone> none(kMemTempAlloc);
    CustomRenderTextureZoneArrays arrays;
    // In normalised space the implied zone is centred at 0.5 with size 1 on every axis, whatever
    // the texture's dimensions.
    CustomRenderTextureBuildZoneArrays(none, {256, 128, 4, 0, 0, true}, arrays);
    ASSERT_EQ(arrays.centers.size(), 1u);
    EXPECT_EQ(arrays.centers[0], Vector4f(0.5f, 0.5f, 0.5f, 0));
    EXPECT_EQ(arrays.sizesAndRotations[0], Vector4f(1, 1, 1, 0));
    // In pixel space the same zone is scaled by the dimensions: a center of 256 / 2, 128 / 2 and 4
    // / 2, and a size of 256, 128 and 4.
    CustomRenderTextureBuildZoneArrays(none, {256, 128, 4, kCustomRenderTextureZoneSpacePixels, 0, true},
                                       arrays);
    ASSERT_EQ(arrays.centers.size(), 1u); // no wrapped copies of the whole texture
    EXPECT_EQ(arrays.centers[0], Vector4f(128, 64, 2, 0));
    EXPECT_EQ(arrays.sizesAndRotations[0], Vector4f(256, 128, 4, 0));
    EXPECT_EQ(Counts(arrays), std::vector<int32_t>{1});
}

TEST(CustomRenderTextureZones, ZonesCrossingAnEdgeGetWrappedCopies)
{
    const struct
    {
        const char* name;
        int32_t space;
        CustomRenderTextureUpdateZone zone;
        // The zone itself comes first, then its copies, compared index by index. Centre 250 with
        // size 32 spans 234 to 266, past the edge at 256, so a copy sits at 250 - 256 = -6. The
        // corner zone crosses two edges and needs three copies: one along x, one along y and one
        // along both.
        std::vector<Vector4f> centers;
    } cases[] = {
        {"NormalizedRight",
         0,
         Zone(0.95f, 0.5f, 0.2f, 0.2f),
         {{0.95f, 0.5f, 0.5f, 0}, {0.95f - 1.0f, 0.5f, 0.5f, 0}}},
        {"PixelsInside", kCustomRenderTextureZoneSpacePixels, Zone(128, 128, 64, 64), {{128, 128, 0.5f, 0}}},
        {"PixelsRight",
         kCustomRenderTextureZoneSpacePixels,
         Zone(250, 128, 32, 32),
         {{250, 128, 0.5f, 0}, {-6, 128, 0.5f, 0}}},
        {"Corner",
         0,
         Zone(0.02f, 0.98f, 0.1f, 0.1f),
         {{0.02f, 0.98f, 0.5f, 0},
          {1.02f, 0.98f, 0.5f, 0},
          {0.02f, -0.02f, 0.5f, 0},
          {1.02f, -0.02f, 0.5f, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<CustomRenderTextureUpdateZone> zones(kMemTempAlloc);
        zones.push_back(c.zone);
        CustomRenderTextureZoneArrays arrays;
        CustomRenderTextureBuildZoneArrays(zones, {256, 256, 1, c.space, 0, true}, arrays);
        ASSERT_EQ(arrays.centers.size(), c.centers.size());
        for (size_t i = 0; i < c.centers.size(); ++i)
        {
            EXPECT_NEAR(arrays.centers[i].x, c.centers[i].x, 1e-5f) << i;
            EXPECT_NEAR(arrays.centers[i].y, c.centers[i].y, 1e-5f) << i;
            // A copy carries the ID of the zone it was made from, so the instances of one zone
            // remain recognisable as such.
            EXPECT_EQ(arrays.primitiveIDs[i], 0);
        }
        // Without wrapping only the zone itself.
        CustomRenderTextureBuildZoneArrays(zones, {256, 256, 1, c.space, 0, false}, arrays);
        EXPECT_EQ(arrays.centers.size(), 1u);
    }
}

// A dependency graph by instance ID; dependsOn answers the transitive closure.
struct Graph
{
    std::map<int32_t, std::set<int32_t>> reads;
    bool DependsOn(int32_t texture, int32_t other, std::set<int32_t>& seen) const
    {
        const auto found = reads.find(texture);
        if (found == reads.end())
            return false;
        for (int32_t source : found->second)
        {
            if (source == other)
                return true;
            // Each source is entered at most once per query. Without that, 8 and 9 reading each
            // other would recurse without end when asked about a third texture.
            if (seen.insert(source).second && DependsOn(source, other, seen))
                return true;
        }
        return false;
    }
    // Matches the plain function pointer the ordering takes, with the graph passed through
    // userData. The visited set starts empty for every query, because leftovers from an earlier
    // one would hide paths.
    static bool Query(void* userData, int32_t texture, int32_t other)
    {
        std::set<int32_t> seen;
        return static_cast<const Graph*>(userData)->DependsOn(texture, other, seen);
    }
};

std::vector<int32_t> Ordered(std::vector<int32_t> list, Graph& graph)
{
    dynamic_array<int32_t> textures(kMemTempAlloc);
    for (int32_t id : list)
        textures.push_back(id);
    CustomRenderTextureOrderByDependencies(textures, &Graph::Query, &graph);
    return std::vector<int32_t>(textures.begin(), textures.end());
}

TEST(CustomRenderTextureOrder, ReadersFollowTheirSourcesElseListOrder)
{
    Graph graph;
    graph.reads[3] = {2}; // 3 reads 2, 2 reads 1 (so 3 reads 1 through it)
    graph.reads[2] = {1};
    graph.reads[8] = {9}; // 8 and 9 read each other
    graph.reads[9] = {8};
    graph.reads[20] = {99}; // 20 reads 21 through 99, which is not in the list
    graph.reads[99] = {21};
    const struct
    {
        const char* name;
        std::vector<int32_t> list;
        // Members of a cycle depend on each other, so neither has to move. In the repeated case 3
        // depends on 1 through 2, which is not listed, and both entries of 1 still go before both
        // entries of 3.
        std::vector<int32_t> expected;
    } cases[] = {
        {"Chain", {3, 2, 1, 7}, {1, 2, 3, 7}},
        {"UnrelatedKeepListOrder", {7, 5, 6}, {7, 5, 6}},
        {"ACycleKeepsListOrder", {9, 8}, {9, 8}},
        {"ThroughATextureOutsideTheList", {20, 21}, {21, 20}},
        {"RepeatedEntries", {3, 1, 3, 1}, {1, 1, 3, 3}},
        {"SourceAlreadyFirst", {1, 7, 3}, {1, 7, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ordered(c.list, graph), c.expected);
    }
}

// Over random graphs the order holds every constraint and is the same on every run.
TEST(CustomRenderTextureOrder, RandomGraphsRespectEveryDependency)
{
    uint32_t seed = 12345;
    const auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after short periods, so they
        // are dropped before the remainders below are taken. The fixed seed makes a failing round
        // reproducible.
        return seed >> 8;
    };
    for (int round = 0; round < 50; ++round)
    {
        Graph graph;
        std::vector<int32_t> list;
        for (int32_t id = 1; id <= 12; ++id)
        {
            list.push_back(id);
            // Each ordered pair gets an edge with a chance of about one in six and in either
            // direction, so cycles can arise beside plain chains.
            for (int32_t other = 1; other <= 12; ++other)
                if (other != id && next() % 6 == 0)
                    graph.reads[id].insert(other);
        }
        // Shuffles from the back, swapping each position with one at or before it. In ID order the
        // list would exercise just one starting arrangement.
        for (size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[next() % i]);
        const std::vector<int32_t> ordered = Ordered(list, graph);
        ASSERT_EQ(Ordered(list, graph), ordered);
        // Compares contents regardless of order, so an entry that was lost or doubled is caught
        // before the pairs are examined.
        ASSERT_EQ(std::multiset<int32_t>(ordered.begin(), ordered.end()),
                  std::multiset<int32_t>(list.begin(), list.end()));
        for (size_t i = 0; i < ordered.size(); ++i)
            for (size_t j = i + 1; j < ordered.size(); ++j)
            {
                // Nothing placed before a texture depends on it, unless the two form a cycle.
                const bool forward = Graph::Query(&graph, ordered[i], ordered[j]);
                const bool back = Graph::Query(&graph, ordered[j], ordered[i]);
                ASSERT_FALSE(forward && !back) << ordered[i] << " before its source " << ordered[j];
            }
    }
}
} // namespace
