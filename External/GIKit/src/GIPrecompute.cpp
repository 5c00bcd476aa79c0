/*
 * Turns rectangles, grouped into systems, into lighting data by casting rays against every
 * rectangle. RunGIPrecompute builds one Scene from all systems, which also validates the
 * description, and then computes each system and each probe set against that unchanging scene.
 * Rectangles sit in one list across systems while clusters are stored per system, so a Rect
 * carries both its system index and its first cluster number. The cluster order fixed in
 * BuildScene is the numbering that gather lists, projected points, visibility rows and probe
 * entries refer to. The Make and Write functions then take a finished result and copy its byte
 * blocks into records or file images.
 */
#include "GIKit/GIPrecompute.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GIKit
{
namespace
{
// Geometry is worked out in double precision and narrowed to float only when values are stored in
// the output structures.
struct V3
{
    double x = 0, y = 0, z = 0;
};
V3 ToV3(const GeoVec3& v)
{
    return V3{v.x, v.y, v.z};
}
V3 operator+(V3 a, V3 b)
{
    return V3{a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s)
{
    return V3{a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b)
{
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}

struct Rect
{
    V3 origin, u, v, normal;
    double uu = 0, vv = 0;
    uint32_t system = 0;
    int32_t texelsU = 1, texelsV = 1, offsetX = 0, offsetY = 0;
    uint32_t firstCluster = 0; // within its system
    // Row stride of the cluster grid, needed to turn a (column, row) pair into a cluster number.
    int32_t clustersU = 1;
};

// Stands for a block of up to 2x2 texels. The rect index refers to the scene-wide list, not to the
// system, so rays leaving a cluster can skip the surface it lies on.
struct Cluster
{
    V3 position, normal;
    double area = 0;
    uint32_t rect = 0;
};

struct Scene
{
    std::vector<Rect> rects;
    std::vector<std::vector<Cluster>> clusters; // per system
};

// Distance along the ray to the rectangle, or a negative value when it misses.
double HitRect(const Rect& r, V3 from, V3 dir)
{
    // The absolute value below means that both faces of a rectangle stop a ray; only rays almost
    // parallel to the plane are dropped, which also keeps the division that follows away from
    // zero.
    const double denom = Dot(r.normal, dir);
    if (std::fabs(denom) < 1e-12)
        return -1.0;
    // t counts multiples of dir, so it is a distance only when dir has unit length.
    const double t = Dot(r.normal, r.origin - from) / denom;
    // Rejects planes behind the start point as well as one the start point practically touches.
    if (t <= 1e-7)
        return -1.0;
    const V3 p = from + dir * t - r.origin;
    // The hit point is expressed as fractions of the two edges; the borders 0 and 1 count as hits.
    const double a = Dot(p, r.u) / r.uu, b = Dot(p, r.v) / r.vv;
    return (a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0) ? t : -1.0;
}

// Tells whether two surface points see each other. The rectangles carrying the end points are
// passed as skipA and skipB so that they cannot block their own segment.
bool SegmentClear(const Scene& scene, V3 from, V3 to, uint32_t skipA, uint32_t skipB)
{
    const V3 d = to - from;
    const double length = Length(d);
    // Coincident points have no direction to normalise, so they count as visible before the
    // division by length.
    if (length <= 0.0)
        return true;
    const V3 dir = d * (1.0 / length);
    for (uint32_t i = 0; i < scene.rects.size(); ++i)
    {
        if (i == skipA || i == skipB)
            continue;
        const double t = HitRect(scene.rects[i], from, dir);
        // The small relative margin ignores surfaces that touch the far end: with a length of 10,
        // a hit counts as a blocker only below 9.99999.
        if (t > 0.0 && t < length * (1.0 - 1e-6))
            return false;
    }
    return true;
}

// Nearest rectangle along the ray (skip excluded), its distance in t.
int32_t Nearest(const Scene& scene, V3 from, V3 dir, uint32_t skip, double& t)
{
    int32_t best = -1;
    // On a miss t keeps this huge value, so callers have to test the returned index before they
    // use t.
    t = 1e300;
    for (uint32_t i = 0; i < scene.rects.size(); ++i)
    {
        if (i == skip)
            continue;
        const double hit = HitRect(scene.rects[i], from, dir);
        // The strict comparison leaves the lower rectangle index as the winner when two hits are
        // equally far.
        if (hit > 0.0 && hit < t)
        {
            t = hit;
            best = int32_t(i);
        }
    }
    return best;
}

// Maps a point on a rectangle to its cluster number within the system, using the numbering of
// BuildScene. With texelsU = 5, texelsV = 4 and clustersU = 3, a point at (0.9, 0.5) falls in
// texel (4, 2), so the result is firstCluster + 1 * 3 + 2.
uint32_t ClusterAt(const Scene& scene, uint32_t rectIndex, V3 point)
{
    const Rect& r = scene.rects[rectIndex];
    const V3 p = point - r.origin;
    // A point exactly on the far edge yields texelsU, one past the last texel, and the clamp
    // brings it back; slightly negative values from rounding are caught too.
    const int32_t i = std::clamp(int32_t(Dot(p, r.u) / r.uu * r.texelsU), 0, r.texelsU - 1);
    const int32_t j = std::clamp(int32_t(Dot(p, r.v) / r.vv * r.texelsV), 0, r.texelsV - 1);
    return r.firstCluster + uint32_t((j / 2) * r.clustersU + i / 2);
}

// Returns false so that a check can log its reason and leave BuildScene in a single statement.
bool Refuse(const char* what)
{
    GeoLogMessage(kGeoLogMessageError, "GIPrecompute refused the description: %s", what);
    return false;
}

// Validates the description and fills the scene in the same pass. After a refusal the scene is
// only partly filled and must not be used; RunGIPrecompute drops it.
bool BuildScene(const std::vector<PrecomputeSystemDesc>& systems, Scene& scene)
{
    scene.clusters.resize(systems.size());
    for (uint32_t s = 0; s < systems.size(); ++s)
    {
        const PrecomputeSystemDesc& desc = systems[s];
        // Ids have to be unique because the outputs name their source systems by id, not by
        // position.
        for (uint32_t o = 0; o < s; ++o)
            if (systems[o].id == desc.id)
                return Refuse("a repeated system id");
        if (desc.width < 1 || desc.width > 512 || desc.height < 1 || desc.height > 512)
            return Refuse("an output size outside 1..512");
        // One byte per output texel records which texels are already taken, so overlaps are found
        // while rectangles are placed.
        std::vector<uint8_t> used(size_t(desc.width) * size_t(desc.height), 0);
        for (const PrecomputeRectangle& in : desc.rectangles)
        {
            Rect r;
            r.origin = ToV3(in.origin);
            r.u = ToV3(in.edgeU);
            r.v = ToV3(in.edgeV);
            r.uu = Dot(r.u, r.u);
            r.vv = Dot(r.v, r.v);
            const V3 n = Cross(r.u, r.v);
            const double area = Length(n);
            // A NaN area passes the first comparison as false, so the finite test is what catches
            // it. Both have to come before the division by area below.
            if (area <= 1e-12 || !(std::isfinite(area)))
                return Refuse("a degenerate rectangle");
            // The cross product of the edges has the area as its length, so dividing by it gives a
            // unit normal; flipNormal only swaps the side it points to.
            r.normal = n * ((in.flipNormal ? -1.0 : 1.0) / area);
            r.system = s;
            r.texelsU = in.texelsU;
            r.texelsV = in.texelsV;
            r.offsetX = in.offsetX;
            r.offsetY = in.offsetY;
            // This bounds check must run before the marking loop, which indexes the occupancy map
            // directly from these offsets and sizes.
            if (in.texelsU < 1 || in.texelsV < 1 || in.offsetX < 0 || in.offsetY < 0 ||
                in.offsetX + in.texelsU > desc.width || in.offsetY + in.texelsV > desc.height)
                return Refuse("a rectangle that leaves its output");
            for (int32_t y = 0; y < in.texelsV; ++y)
                for (int32_t x = 0; x < in.texelsU; ++x)
                {
                    uint8_t& cell =
                        used[size_t(in.offsetY + y) * size_t(desc.width) + size_t(in.offsetX + x)];
                    if (cell != 0)
                        return Refuse("overlapping rectangles");
                    cell = 1;
                }
            // Rounds up, so an odd texel count ends in a cluster one texel wide: 5 texels make 3
            // clusters covering 2, 2 and 1.
            r.clustersU = (in.texelsU + 1) / 2;
            const int32_t clustersV = (in.texelsV + 1) / 2;
            // Taken before this rectangle's clusters are appended, so it is the number of its
            // first one.
            r.firstCluster = uint32_t(scene.clusters[s].size());
            // The rectangle is appended only after its clusters are built, so the current list
            // size is already its future index.
            const uint32_t rectIndex = uint32_t(scene.rects.size());
            const double texelArea = area / (double(in.texelsU) * in.texelsV);
            for (int32_t cj = 0; cj < clustersV; ++cj)
                for (int32_t ci = 0; ci < r.clustersU; ++ci)
                {
                    Cluster c;
                    int32_t count = 0;
                    // The upper limits trim the block at an odd border, which is why the texels
                    // are counted and not assumed to be four.
                    for (int32_t j = cj * 2; j < std::min(cj * 2 + 2, in.texelsV); ++j)
                        for (int32_t i = ci * 2; i < std::min(ci * 2 + 2, in.texelsU); ++i)
                        {
                            // Each pass adds a full texel centre, origin included, so dividing the
                            // sum by count afterwards gives the mean position. Texel 1 of 4 has
                            // its centre at 1.5 / 4 = 0.375 of the edge.
                            c.position = c.position + r.origin + r.u * ((i + 0.5) / in.texelsU) +
                                         r.v * ((j + 0.5) / in.texelsV);
                            ++count;
                        }
                    c.position = c.position * (1.0 / count);
                    // Border clusters with fewer texels get a proportionally smaller area, so the
                    // cluster areas still add up to the rectangle's area.
                    c.area = texelArea * count;
                    c.normal = r.normal;
                    c.rect = rectIndex;
                    scene.clusters[s].push_back(c);
                }
            scene.rects.push_back(r);
        }
    }
    return true;
}

// A possible gather source with system as a description index; it is translated to a slot only
// when the list is written out.
struct Candidate
{
    uint32_t system, cluster;
    double weight;
    V3 direction;
};

// The gather list of a point on rectangle rectIndex of system self.
std::vector<GatherEntry> GatherFrom(const Scene& scene, V3 point, V3 normal, uint32_t rectIndex,
                                    uint32_t self, const std::vector<uint32_t>& systemSlot,
                                    uint32_t maxGather)
{
    // Every cluster of every system is considered, and the list is cut to maxGather only at the
    // end, so the limit keeps the strongest sources and not the first ones found.
    std::vector<Candidate> candidates;
    for (uint32_t s = 0; s < scene.clusters.size(); ++s)
        for (uint32_t c = 0; c < scene.clusters[s].size(); ++c)
        {
            const Cluster& cl = scene.clusters[s][c];
            // Clusters on the same flat rectangle lie in the receiver's own plane and cannot light
            // it.
            if (cl.rect == rectIndex)
                continue;
            const V3 d = cl.position - point;
            const double r2 = Dot(d, d);
            // A coincident cluster has no usable direction, and its distance would lead to a
            // division by zero.
            if (r2 <= 1e-18)
                continue;
            const double r = std::sqrt(r2);
            const V3 dir = d * (1.0 / r);
            // Cosines at the receiver and at the source; both must be positive, meaning that the
            // two surfaces face each other.
            const double ci = Dot(normal, dir), cj = -Dot(cl.normal, dir);
            // The cheap facing tests stand first because SegmentClear walks through all
            // rectangles.
            if (ci <= 0.0 || cj <= 0.0 || !SegmentClear(scene, point, cl.position, rectIndex, cl.rect))
                continue;
            // The source area in the denominator bounds the weight below 1 however close the
            // source is. Two unit-area surfaces facing each other at distance 1 give 1 / (pi + 1),
            // about 0.24.
            candidates.push_back(Candidate{s, c, ci * cj * cl.area / (kGeoPi * r2 + cl.area), dir});
        }
    // Strongest first. std::sort does not keep the order of equal elements, so ties are settled by
    // system and cluster to make the result, and the cut below, repeatable.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              {
                  if (a.weight != b.weight)
                      return a.weight > b.weight;
                  return a.system != b.system ? a.system < b.system : a.cluster < b.cluster;
              });
    if (candidates.size() > maxGather)
        candidates.resize(maxGather);
    std::vector<GatherEntry> out;
    // Slot 0 stands for the receiving system itself; other systems use their one-based place in
    // gatherSystems.
    for (const Candidate& c : candidates)
        out.push_back(GatherEntry{c.system == self ? 0u : systemSlot[c.system],
                                  c.cluster,
                                  float(c.weight),
                                  {float(c.direction.x), float(c.direction.y), float(c.direction.z)}});
    return out;
}

// Returns the cosine-weighted share of rays that leave the scene unhindered. If two rays face the
// surface with cosines 1.0 and 0.5 and the second is blocked, the result is 1.0 / 1.5, about 0.67.
float SkyVisibility(const Scene& scene, V3 point, V3 normal, uint32_t rectIndex,
                    const std::vector<GeoVec3>& rays)
{
    double open = 0.0, total = 0.0;
    for (const GeoVec3& ray : rays)
    {
        const V3 d = ToV3(ray);
        const double c = Dot(d, normal);
        // Rays pointing into or along the surface count neither as open nor as blocked.
        if (c <= 0.0)
            continue;
        total += c;
        double t = 0.0;
        if (Nearest(scene, point, d, rectIndex, t) < 0)
            open += c;
    }
    // When no ray faces the surface there is nothing to divide by, and the point counts as having
    // no sky.
    return total > 0.0 ? float(open / total) : 0.0f;
}

// Computes everything for system s: its clusters, gather lists for clusters and texels, and
// per-direction hit distances. The Build calls at the end need all of these to be complete.
void PrecomputeSystem(const Scene& scene, const std::vector<PrecomputeSystemDesc>& descs, uint32_t s,
                      const PrecomputeOptions& options, const std::vector<GeoVec3>& skyRays,
                      PrecomputedSystem& out)
{
    const PrecomputeSystemDesc& desc = descs[s];
    // Gathered-from systems: every other system, in description order (slot k + 1).
    std::vector<uint32_t> slot(descs.size(), 0);
    // With three systems and s = 1, gatherSystems holds the ids of systems 0 and 2, and slot
    // becomes {1, 0, 2}. The entry for s itself stays 0.
    for (uint32_t o = 0; o < descs.size(); ++o)
        if (o != s)
        {
            out.gatherSystems.push_back(descs[o].id);
            slot[o] = uint32_t(out.gatherSystems.size());
        }
    out.id = desc.id;
    const std::vector<Cluster>& clusters = scene.clusters[s];
    for (uint32_t c = 0; c < clusters.size(); ++c)
    {
        const Cluster& cl = clusters[c];
        out.clusters.push_back(
            InputCluster{{float(cl.position.x), float(cl.position.y), float(cl.position.z)},
                         {float(cl.normal.x), float(cl.normal.y), float(cl.normal.z)},
                         float(cl.area),
                         SkyVisibility(scene, cl.position, cl.normal, cl.rect, skyRays)});
    }
    std::vector<WriterGatherList> clusterLists(clusters.size());
    for (uint32_t c = 0; c < clusters.size(); ++c)
        clusterLists[c].entries = GatherFrom(scene, clusters[c].position, clusters[c].normal,
                                             clusters[c].rect, s, slot, options.maxGather);

    const size_t texelCount = size_t(desc.width) * size_t(desc.height);
    std::vector<WriterGatherList> texelLists(texelCount);
    // Texels that no rectangle covers keep cluster -1, and their gather lists stay empty.
    std::vector<ProjectedPoint> points(texelCount, ProjectedPoint{{0, 0, 0}, -1});
    // The scene list mixes all systems, so the rectangles of this one are picked out by index; ri
    // stays scene-wide because the ray tests skip by that index.
    for (uint32_t ri = 0; ri < scene.rects.size(); ++ri)
    {
        const Rect& r = scene.rects[ri];
        if (r.system != s)
            continue;
        for (int32_t j = 0; j < r.texelsV; ++j)
            for (int32_t i = 0; i < r.texelsU; ++i)
            {
                const V3 p = r.origin + r.u * ((i + 0.5) / r.texelsU) + r.v * ((j + 0.5) / r.texelsV);
                // Row-major position in the whole output: the rectangle's own (i, j) is shifted by
                // its offset first.
                const size_t t = size_t(r.offsetY + j) * size_t(desc.width) + size_t(r.offsetX + i);
                // The cluster number has to follow the order in which BuildScene appended the
                // clusters: row by row, two texels per step in each direction.
                points[t] = ProjectedPoint{{float(p.x), float(p.y), float(p.z)},
                                           int32_t(r.firstCluster + uint32_t((j / 2) * r.clustersU + i / 2))};
                texelLists[t].entries = GatherFrom(scene, p, r.normal, ri, s, slot, options.maxGather);
                texelLists[t].skyVisibility = SkyVisibility(scene, p, r.normal, ri, skyRays);
            }
    }

    // One row per cluster with kVisibilityDirectionCount entries, in the order of
    // VisibilityDirections.
    std::vector<float> distances(clusters.size() * kVisibilityDirectionCount);
    const std::array<GeoVec3, 64>& directions = VisibilityDirections();
    for (uint32_t c = 0; c < clusters.size(); ++c)
        for (uint32_t d = 0; d < kVisibilityDirectionCount; ++d)
        {
            double t = 0.0;
            const bool hit =
                Nearest(scene, clusters[c].position, ToV3(directions[d]), clusters[c].rect, t) >= 0;
            // After a miss t holds the 1e300 start value of Nearest, which does not fit a float,
            // so the miss marker is stored instead.
            distances[size_t(c) * kVisibilityDirectionCount + d] = hit ? float(t) : kVisibilityMiss;
        }

    out.metaData.m_SystemId = desc.id;
    out.metaData.m_OutputWidth = desc.width;
    out.metaData.m_OutputHeight = desc.height;
    out.metaData.m_KitWords[2] = uint32_t(clusters.size());
    // Depends on out.clusters and out.gatherSystems, which were filled at the top of this
    // function.
    out.inputWorkspacePrecomp = BuildInputWorkspacePrecomp(out.clusters, out.gatherSystems);
    out.projectedPoints = BuildProjectedPoints(uint32_t(desc.width), uint32_t(desc.height), points);
    out.radiosityPrecomp =
        BuildRadiosityPrecomp(uint32_t(desc.width), uint32_t(desc.height), clusterLists, texelLists);
    out.visibility = BuildVisibility(uint32_t(clusters.size()), distances);
}

// Projects what each probe sees onto nine spherical harmonic coefficients per visible cluster.
// Entries name a system by its description index, which equals its place in out.systems; there is
// no slot 0 for "self" as in the system gather lists.
void PrecomputeProbeSet(const Scene& scene, const std::vector<PrecomputeSystemDesc>& descs,
                        const PrecomputeProbeSetDesc& desc, const PrecomputeOptions& options,
                        PrecomputedProbeSet& out)
{
    out.id = desc.id;
    out.probeCount = uint32_t(desc.positions.size());
    for (const PrecomputeSystemDesc& s : descs)
        out.systems.push_back(s.id);
    const std::vector<GeoVec3> directions = MakeSphereDirections(options.probeDirections);
    // Each direction stands for an equal part of the sphere; with 64 directions that is 4 * pi /
    // 64, about 0.196.
    const double solidAngle = 4.0 * kGeoPi / double(directions.size());
    std::vector<WriterProbe> probes(desc.positions.size());
    for (size_t p = 0; p < desc.positions.size(); ++p)
    {
        // Weights per (system, cluster), kept in first-hit order.
        std::vector<std::pair<uint64_t, std::array<double, 9>>> weights;
        double sky = 0.0;
        for (const GeoVec3& direction : directions)
        {
            const V3 from = ToV3(desc.positions[p]), d = ToV3(direction);
            double t = 0.0;
            // A probe lies on no rectangle, and ~0u matches no index, so nothing is skipped.
            const int32_t rect = Nearest(scene, from, d, ~0u, t);
            if (rect < 0)
            {
                // The sky term is a plain fraction of directions without a cosine: 16 misses out
                // of 64 give 0.25.
                sky += 1.0 / double(directions.size());
                continue;
            }
            const Rect& r = scene.rects[uint32_t(rect)];
            // System in the upper half, cluster in the lower half: system 2, cluster 5 becomes
            // 0x200000005. The two are separated again when the entries are written.
            const uint64_t key = uint64_t(r.system) << 32 | ClusterAt(scene, uint32_t(rect), from + d * t);
            auto it =
                std::find_if(weights.begin(), weights.end(), [&](const auto& w) { return w.first == key; });
            if (it == weights.end())
            {
                // The empty braces start all nine sums at zero. Appending may move the vector's
                // storage, so the iterator is fetched again afterwards.
                weights.push_back({key, {}});
                it = weights.end() - 1;
            }
            float basis[9];
            EvaluateSH9(direction, basis);
            // Many rays may hit one cluster; their contributions are summed in double precision
            // and narrowed once at the end.
            for (int k = 0; k < 9; ++k)
                it->second[size_t(k)] += basis[k] * solidAngle;
        }
        for (const auto& w : weights)
        {
            ProbeGatherEntry entry{uint32_t(w.first >> 32), uint32_t(w.first & 0xFFFFFFFFu), {}};
            for (int k = 0; k < 9; ++k)
                entry.sh[k] = float(w.second[size_t(k)]);
            probes[p].entries.push_back(entry);
        }
        probes[p].skyTerm = float(sky);
    }
    out.probeSetPrecomp = BuildProbeSetPrecomp(probes);
}

// Copies bytes into memory allocated for the block. Empty input succeeds without an allocation and
// leaves m_DataStart as it was.
bool Fill(DataBlock& block, uint16_t type, const ByteVector& bytes)
{
    block.m_Type = type;
    block.m_DataPlatform = 5;
    block.m_Length = int32_t(bytes.size());
    if (bytes.empty())
        return true;
    block.m_DataStart = GEO_ALLOCATE(bytes.size(), DataBlock::GetRequiredAlignment(), "GIPrecompute block");
    if (block.m_DataStart == nullptr)
    {
        // Without memory the length goes back to 0, so the block does not claim bytes it lacks
        // when the caller frees the record.
        block.m_Length = 0;
        return false;
    }
    std::memcpy(block.m_DataStart, bytes.data(), bytes.size());
    return true;
}
} // namespace

// Returns false only when BuildScene refuses the description.
bool RunGIPrecompute(const std::vector<PrecomputeSystemDesc>& systems,
                     const std::vector<PrecomputeProbeSetDesc>& probeSets, const PrecomputeOptions& options,
                     PrecomputeResult& result)
{
    // Old contents are dropped first, so a refused description leaves an empty result and not the
    // previous one.
    result = PrecomputeResult{};
    Scene scene;
    if (!BuildScene(systems, scene))
        return false;
    // The same sky rays serve every system, so visibility values are comparable across systems.
    const std::vector<GeoVec3> skyRays = MakeSphereDirections(options.skyRays);
    // Results are stored at the same index as their description.
    result.systems.resize(systems.size());
    for (uint32_t s = 0; s < systems.size(); ++s)
        PrecomputeSystem(scene, systems, s, options, skyRays, result.systems[s]);
    result.probeSets.resize(probeSets.size());
    for (size_t p = 0; p < probeSets.size(); ++p)
        PrecomputeProbeSet(scene, systems, probeSets[p], options, result.probeSets[p]);
    return true;
}

// The caller owns the returned record. When either copy fails, the half-filled record is freed
// here and null is returned.
InputWorkspace* MakeInputWorkspaceRecord(const PrecomputedSystem& system)
{
    InputWorkspace* record = GEO_NEW(InputWorkspace, "InputWorkspace");
    if (record == nullptr)
        return nullptr;
    record->m_SystemGuid = system.id;
    if (!Fill(record->m_InputWorkspacePrecomp, kBlockInputWorkspacePrecomp, system.inputWorkspacePrecomp) ||
        !Fill(record->m_ProjectedPointData, kBlockProjectedPoints, system.projectedPoints))
    {
        FreeInputWorkspace(record);
        return nullptr;
    }
    return record;
}

RadSystemCore* MakeRadSystemCoreRecord(const PrecomputedSystem& system)
{
    RadSystemCore* record = GEO_NEW(RadSystemCore, "RadSystemCore");
    if (record == nullptr)
        return nullptr;
    record->m_MetaData = system.metaData;
    if (!Fill(record->m_RadiosityPrecomp, kBlockRadiosityPrecomp, system.radiosityPrecomp))
    {
        FreeRadSystemCore(record);
        return nullptr;
    }
    return record;
}

// Returns null when the allocation fails. Empty visibility data still yields a record, only
// without a copy.
PrecomputedVisibilityData* MakeVisibilityRecord(const PrecomputedSystem& system)
{
    PrecomputedVisibilityData* data = AllocatePrecomputedVisibilityData(system.visibility.size());
    if (data != nullptr && !system.visibility.empty())
        std::memcpy(data->Bytes(), system.visibility.data(), system.visibility.size());
    return data;
}

RadProbeSetCore* MakeRadProbeSetCoreRecord(const PrecomputedProbeSet& probeSet)
{
    RadProbeSetCore* record = GEO_NEW(RadProbeSetCore, "RadProbeSetCore");
    if (record == nullptr)
        return nullptr;
    record->m_Header.m_ProbeSetId = probeSet.id;
    record->m_Header.m_ProbeCount = probeSet.probeCount;
    if (!Fill(record->m_ProbeSetPrecomp, kBlockProbeSetPrecomp, probeSet.probeSetPrecomp))
    {
        FreeRadProbeSetCore(record);
        return nullptr;
    }
    return record;
}

// Unused block places are still passed, with type 0 and no bytes, so the writer receives four
// blocks.
ByteVector WriteInputWorkspaceFile(const PrecomputedSystem& system)
{
    return WriteInputWorkspaceFile(system.id,
                                   {WriterBlock{kBlockInputWorkspacePrecomp, 5, system.inputWorkspacePrecomp},
                                    WriterBlock{kBlockProjectedPoints, 5, system.projectedPoints},
                                    WriterBlock{0, 5, {}}, WriterBlock{0, 5, {}}});
}

// One filled block is followed by three empty ones, again four in all.
ByteVector WriteRadSystemCoreFile(const PrecomputedSystem& system)
{
    return WriteRadSystemCoreFile(system.metaData,
                                  {WriterBlock{kBlockRadiosityPrecomp, 5, system.radiosityPrecomp},
                                   WriterBlock{0, 5, {}}, WriterBlock{0, 5, {}}, WriterBlock{0, 5, {}}});
}

// The header is rebuilt from the id and probe count, and five blocks are passed, of which only the
// first holds data.
ByteVector WriteRadProbeSetCoreFile(const PrecomputedProbeSet& probeSet)
{
    RadProbeSetHeader header;
    header.m_ProbeSetId = probeSet.id;
    header.m_ProbeCount = probeSet.probeCount;
    return WriteRadProbeSetCoreFile(header, {WriterBlock{kBlockProbeSetPrecomp, 5, probeSet.probeSetPrecomp},
                                             WriterBlock{0, 5, {}}, WriterBlock{0, 5, {}},
                                             WriterBlock{0, 5, {}}, WriterBlock{0, 5, {}}});
}
} // namespace GIKit
