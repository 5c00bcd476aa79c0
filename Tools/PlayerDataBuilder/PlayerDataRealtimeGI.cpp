/*
 * Turns a scene's described GI systems and probe sets into a filled GI mapping, lightmap fields on
 * the renderers and a list of data files. MakeSceneRealtimeGI drives the work: it copies the
 * settings, reduces each renderer's mesh to a world-space rectangle, runs the precompute once,
 * fills the mapping and then serialises the results. Hashes tie the outputs together: a system's
 * key appears both in the mapping and in its file names, and a renderer's instance hash both in
 * the mapping and in the material file. Files are handed back as paths and bytes; nothing is
 * written to disk here.
 */
#include "Tools/PlayerDataBuilder/PlayerDataRealtimeGI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GIKit/GIDataWriter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// Works in doubles so that the plane fit and its tolerance tests in FlatMeshRectangle are not
// disturbed by float rounding; the finished rectangle is narrowed to float at the end.
struct V3
{
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Operand order matters: swapping a and b negates the result, which would turn the facing tests
// and the stored normals around.
V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}

// Column-major affine: columns 0..2 the linear part, column 3 the translation.
V3 ApplyLinear(const GIAffine& m, V3 v)
{
    // Leaves the translation out, as directions and matrix columns need; use ApplyPoint for
    // positions.
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}
V3 ApplyPoint(const GIAffine& m, V3 p)
{
    return ApplyLinear(m, p) + V3{m[9], m[10], m[11]};
}
// Returns a x b, so the result applies b first and then a. The linear columns of b go through a's
// linear part alone, while b's translation is a point and also picks up a's translation: shifts by
// (5, 0, 0) and (1, 0, 0) compose to (6, 0, 0).
GIAffine Compose(const GIAffine& a, const GIAffine& b)
{
    GIAffine out{};
    for (int c = 0; c < 4; ++c)
    {
        const V3 column = c < 3 ? ApplyLinear(a, V3{b[c * 3], b[c * 3 + 1], b[c * 3 + 2]})
                                : ApplyPoint(a, V3{b[9], b[10], b[11]});
        out[c * 3] = column.x;
        out[c * 3 + 1] = column.y;
        out[c * 3 + 2] = column.z;
    }
    return out;
}

// Translation x rotation x scale of one object.
GIAffine LocalTransform(const DescribedObject& object)
{
    const double x = object.rotation[0], y = object.rotation[1], z = object.rotation[2],
                 w = object.rotation[3];
    // Rotation matrix of the quaternion (x, y, z, w), one column per source row. The formula holds
    // for a unit quaternion. A quarter turn about z has z = w = 0.7071, which makes the first
    // column (0, 1, 0).
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
                         2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                         2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
    GIAffine m{};
    // Each column is multiplied by its own axis' scale, so the scale acts before the rotation,
    // along the object's local axes.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[c * 3 + row] = r[c * 3 + row] * object.scale[c];
    m[9] = object.position[0];
    m[10] = object.position[1];
    m[11] = object.position[2];
    return m;
}

// SpookyHash reads the two words as seeds and then overwrites them with the 128-bit result, which
// is why they are copied into a local array first. Changing a seed at any call site changes the
// keys, and with them the file names or the hashes stored in the mapping.
Hash128 HashWithSeeds(const void* data, size_t length, uint64_t first, uint64_t second)
{
    uint64_t seeds[2] = {first, second};
    SpookyHashV2Hash128(data, length, &seeds[0], &seeds[1]);
    Hash128 hash;
    std::memcpy(hash.u32, seeds, sizeof(hash.u32));
    return hash;
}

// Copies the bits unchanged, so a key can pass between the two types and back with memcpy without
// losing its identity.
GIKit::GeoGuid GuidOf(const Hash128& hash)
{
    GIKit::GeoGuid id;
    static_assert(sizeof(id) == sizeof(hash.u32), "a kit id is a 128-bit hash");
    std::memcpy(&id, hash.u32, sizeof(id));
    return id;
}

// The renderer's texel rectangle of its system (the description checked it covers whole texels).
void RendererTexels(const DescribedGIRenderer& renderer, const DescribedGISystem& system, int32_t& x0,
                    int32_t& y0, int32_t& x1, int32_t& y1)
{
    // Both edges are rounded, rather than one edge and a size, so rectangles that share an edge
    // value meet on the same texel. With a width of 64, a scale of 0.25 and an offset of 0.5, x0
    // is 32 and x1 is 48, giving 16 texels. x1 and y1 are exclusive.
    const std::array<float, 4>& st = renderer.scaleOffset;
    x0 = int32_t(std::lround(double(st[2]) * system.width));
    y0 = int32_t(std::lround(double(st[3]) * system.height));
    x1 = int32_t(std::lround((double(st[0]) + st[2]) * system.width));
    y1 = int32_t(std::lround((double(st[1]) + st[3]) * system.height));
}

// The mesh path of an object's mesh filter; empty when it has none.
std::string MeshFilterPath(const DescribedObject& object, bool& hasRenderer)
{
    hasRenderer = false;
    std::string path;
    // The whole list is walked because the renderer may come before or after the filter. If
    // several filters name a mesh, the last one wins.
    for (size_t c = 0; c < object.components.size(); ++c)
    {
        if (object.components[c] == "MeshRenderer")
            hasRenderer = true;
        // componentValues may be shorter than components, so the index is checked before the
        // fields are read.
        if (object.components[c] != "MeshFilter" || c >= object.componentValues.size())
            continue;
        for (const DescribedScriptField& field : object.componentValues[c])
            if (field.name == "m_Mesh" && field.value.kind == DescribedValue::Kind::kString)
                path = field.value.text;
    }
    return path;
}

// One system's precompute description and its renderers' meshes, from the scene.
bool DescribeSystem(const DescribedHierarchy& scene, const std::vector<DescribedMesh>& meshes, size_t index,
                    GIKit::PrecomputeSystemDesc& out, std::string& error)
{
    // Adds exactly one rectangle per renderer, in the renderers' order. MakeSystemMaterialFiles
    // and the instance hashes rely on that, since they use the rectangle's index as the renderer's
    // index.
    const DescribedGISystem& system = scene.giSystems[index];
    out.width = system.width;
    out.height = system.height;
    for (const DescribedGIRenderer& renderer : system.renderers)
    {
        // The first object with the name is taken, so a duplicate name later in the scene is not
        // seen here.
        const auto object = std::find_if(scene.objects.begin(), scene.objects.end(),
                                         [&](const DescribedObject& o) { return o.name == renderer.object; });
        if (object == scene.objects.end())
        {
            error = renderer.where + ".object: \"" + renderer.object + "\" names no object of the scene";
            return false;
        }
        bool hasRenderer = false;
        const std::string path = MeshFilterPath(*object, hasRenderer);
        if (!hasRenderer || path.empty())
        {
            error = renderer.where + ".object: \"" + renderer.object +
                    "\" has no mesh renderer with a mesh filter naming its mesh";
            return false;
        }
        const auto mesh = std::find_if(meshes.begin(), meshes.end(),
                                       [&](const DescribedMesh& m) { return m.path == path; });
        if (mesh == meshes.end())
        {
            error = renderer.where + ".object: \"" + renderer.object + "\"'s mesh \"" + path +
                    "\" is not a mesh of the description (a system takes flat described meshes)";
            return false;
        }
        GIKit::PrecomputeRectangle rectangle;
        std::string why;
        // The iterator distance gives the object's index, which DescribedObjectToWorld needs to
        // find its parents.
        if (!FlatMeshRectangle(*mesh, DescribedObjectToWorld(scene, size_t(object - scene.objects.begin())),
                               rectangle, why))
        {
            error = renderer.where + ".object: \"" + renderer.object + "\"'s mesh \"" + path + "\" " + why;
            return false;
        }
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        RendererTexels(renderer, system, x0, y0, x1, y1);
        rectangle.offsetX = x0;
        rectangle.offsetY = y0;
        rectangle.texelsU = x1 - x0;
        rectangle.texelsV = y1 - y0;
        out.rectangles.push_back(rectangle);
    }
    // The key follows the rectangles' values (not their padding).
    std::vector<float> values;
    // The values are listed one by one because hashing the structs directly would take in
    // indeterminate padding bytes and could give different keys for equal input. Any field added
    // to the rectangle that affects the precompute has to be added here too.
    for (const GIKit::PrecomputeRectangle& r : out.rectangles)
        values.insert(values.end(), {r.origin.x, r.origin.y, r.origin.z, r.edgeU.x, r.edgeU.y, r.edgeU.z,
                                     r.edgeV.x, r.edgeV.y, r.edgeV.z, float(r.texelsU), float(r.texelsV),
                                     float(r.offsetX), float(r.offsetY), r.flipNormal ? 1.0f : 0.0f});
    values.insert(values.end(), {float(out.width), float(out.height)});
    // The system's index is a seed, so two systems with identical rectangles still get different
    // keys and their files do not collide.
    const Hash128 key =
        HashWithSeeds(values.data(), values.size() * sizeof(float), uint64_t(index), 0x5157E3u);
    out.id = GuidOf(key);
    return true;
}

// Used both for the mapping entries in MapSystems and for the material slots written by
// MakeSceneRealtimeGI. Both must pass the same system key and the same renderer index, or the slot
// names no longer match the mapping.
Hash128 RendererInstanceHash(const Hash128& system, size_t index)
{
    return HashWithSeeds(system.u32, sizeof(system.u32), uint64_t(index), 0x1D57A2CEu);
}

// The builder's own files of a system: the cluster materials, the normals and the renderer numbers.
void MakeSystemMaterialFiles(const GIKit::PrecomputeSystemDesc& desc, const std::vector<Hash128>& instances,
                             std::vector<uint8_t>& caw, std::vector<uint8_t>& rgb, std::vector<uint8_t>& ecm)
{
    // Clusters in the precompute's order: per rectangle, rows of 2 x 2 texels.
    std::vector<GIKit::WriterClusterMaterial> clusters;
    const size_t texelCount = size_t(desc.width) * size_t(desc.height);
    // Texels that no rectangle covers keep zeros, which means no coverage in the normals and no
    // renderer in the charts.
    std::vector<uint8_t> normals(texelCount * 4, 0);
    std::vector<uint32_t> charts(texelCount, 0);
    for (size_t r = 0; r < desc.rectangles.size(); ++r)
    {
        const GIKit::PrecomputeRectangle& rect = desc.rectangles[r];
        // Unit normal of the rectangle, turned round when the faces show the other side. The
        // division relies on FlatMeshRectangle having refused rectangles without area.
        const V3 n0 =
            Cross(V3{rect.edgeU.x, rect.edgeU.y, rect.edgeU.z}, V3{rect.edgeV.x, rect.edgeV.y, rect.edgeV.z});
        const V3 n = n0 * ((rect.flipNormal ? -1.0 : 1.0) / Length(n0));
        const double components[3] = {n.x, n.y, n.z};
        // The counts round up so that odd sizes are covered: 5 texels across give 3 clusters, the
        // last one a single texel wide. The order of these loops has to stay in step with the
        // precompute's cluster order, because clusters are matched by position.
        for (int32_t cj = 0; cj < (rect.texelsV + 1) / 2; ++cj)
            for (int32_t ci = 0; ci < (rect.texelsU + 1) / 2; ++ci)
            {
                GIKit::WriterClusterMaterial cluster;
                cluster.materialIndex = uint32_t(r);
                // The upper bounds are cut at the rectangle's size, so an edge cluster holds 1 or
                // 2 texels instead of 4 and never reaches into a neighbouring rectangle.
                for (int32_t j = cj * 2; j < std::min(cj * 2 + 2, rect.texelsV); ++j)
                    for (int32_t i = ci * 2; i < std::min(ci * 2 + 2, rect.texelsU); ++i)
                        cluster.texels.push_back(
                            GIKit::ClusterTexel{uint16_t(rect.offsetX + i), uint16_t(rect.offsetY + j)});
                clusters.push_back(std::move(cluster));
            }
        for (int32_t j = 0; j < rect.texelsV; ++j)
            for (int32_t i = 0; i < rect.texelsU; ++i)
            {
                // Row-major index into the whole system output, from the rectangle's offset plus
                // the local texel.
                const size_t t = size_t(rect.offsetY + j) * size_t(desc.width) + size_t(rect.offsetX + i);
                // Maps -1..1 to 0..255 with rounding: a normal of (0, 1, 0) is stored as 128, 255,
                // 128, as 127.5 rounds up. The clamp bounds are long because lround returns long
                // and std::clamp needs one common type.
                for (int c = 0; c < 3; ++c)
                    normals[t * 4 + size_t(c)] =
                        uint8_t(std::clamp(std::lround(0.5 * (components[c] + 1.0) * 255.0), 0l, 255l));
                normals[t * 4 + 3] = 255;
                charts[t] = uint32_t(r + 1);
            }
    }
    std::vector<GIKit::GeoGuid> guids;
    for (const Hash128& instance : instances)
        guids.push_back(GuidOf(instance));
    caw = GIKit::WriteClusterAlbedoFile(
        desc.id,
        GIKit::WriterBlock{GIKit::kBlockClusterMaterials, 5,
                           GIKit::BuildClusterMaterials(clusters, uint32_t(instances.size()))},
        GIKit::WriterBlock{GIKit::kBlockMaterialGuids, 5, GIKit::BuildMaterialGuids(guids)});
    rgb = GIKit::WriteRGBXTextureFile(1, uint32_t(desc.width), uint32_t(desc.height), 0, 0, normals);
    ecm = GIKit::WriteEcmImageFile(desc.width, desc.height, charts);
}

// The scene's mapping entries and the renderers' dynamic lightmap fields.
bool MapSystems(const DescribedHierarchy& scene, const std::vector<GIKit::PrecomputeSystemDesc>& systems,
                const std::map<std::string, GameObject*>& objects, EnlightenSceneMapping& mapping,
                std::string& error)
{
    for (size_t a = 0; a < scene.giAtlases.size(); ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = scene.giAtlases[a];
        // Stays -1 when no system is placed in the atlas.
        atlas.firstSystemId = -1;
        std::vector<GIKit::GeoGuid> held;
        // Systems are visited in ascending order, so the first match is the lowest id, and the ids
        // are hashed in a fixed order.
        for (size_t s = 0; s < scene.giSystems.size(); ++s)
            if (scene.giSystems[s].atlas == int32_t(a))
            {
                if (atlas.firstSystemId < 0)
                    atlas.firstSystemId = int32_t(s);
                held.push_back(systems[s].id);
            }
        // With no systems the hashed length is 0, yet the atlas index and size are still seeds, so
        // empty atlases get distinct input. The sizeof operand is not evaluated, so held[0] is
        // fine on an empty vector.
        atlas.atlasHash =
            HashWithSeeds(held.data(), held.size() * sizeof(held[0]), uint64_t(a), uint64_t(atlas.atlasSize));
        mapping.m_SystemAtlases.push_back(atlas);
    }
    for (size_t s = 0; s < scene.giSystems.size(); ++s)
    {
        const DescribedGISystem& described = scene.giSystems[s];
        Hash128 key;
        std::memcpy(key.u32, &systems[s].id, sizeof(key.u32));
        EnlightenSystemInformation info;
        // Taken before this system's renderers are appended, so it is the start of their run. From
        // an empty mapping, systems with 3 and 2 renderers get the runs (0, 3) and (3, 2).
        info.rendererIndex = uint32_t(mapping.m_Renderers.size());
        info.rendererSize = uint32_t(described.renderers.size());
        info.atlasIndex = described.atlas;
        info.atlasOffsetX = described.offsetX;
        info.atlasOffsetY = described.offsetY;
        info.inputSystemHash = key;
        info.radiositySystemHash = key;
        mapping.m_Systems.push_back(info);
        // The atlas index is used unchecked here, so it must already be a valid place in
        // giAtlases.
        const double size = double(scene.giAtlases[size_t(described.atlas)]);
        for (size_t r = 0; r < described.renderers.size(); ++r)
        {
            const DescribedGIRenderer& renderer = described.renderers[r];
            const auto found = objects.find(renderer.object);
            Component* component =
                found != objects.end() && found->second != nullptr
                    ? GameObjectQueryComponent(*found->second, MeshRenderer::GetClassRuntimeType())
                    : nullptr;
            if (component == nullptr)
            {
                error = renderer.where + ".object: \"" + renderer.object + "\" has no mesh renderer";
                return false;
            }
            // The cast relies on the query above having asked for the MeshRenderer type.
            auto& meshRenderer = static_cast<MeshRenderer&>(*component);
            const std::array<float, 4>& st = renderer.scaleOffset;
            EnlightenRendererInformation entry;
            entry.renderer = meshRenderer.GetInstanceID();
            entry.dynamicLightmapSTInSystem = Vector4f(st[0], st[1], st[2], st[3]);
            // Ids count from 0 in the scene's order, while the entries are appended, so the
            // mapping has to start out empty for an id to equal the system's place in m_Systems.
            entry.systemId = int32_t(s);
            entry.instanceHash = RendererInstanceHash(key, r);
            mapping.m_Renderers.push_back(entry);
            // The renderer samples its place in the atlas.
            meshRenderer.SetLightmapIndex(described.atlas, 1);
            // Rescales from the system's 0..1 space to the atlas'. A system 64 texels wide at
            // offset 128 in an atlas of 256, with scale 0.25 and offset 0.5, gives a scale of 16 /
            // 256 = 0.0625 and an offset of (32 + 128) / 256 = 0.625.
            meshRenderer.SetLightmapST(
                1, Vector4f(float(st[0] * described.width / size), float(st[1] * described.height / size),
                            float((st[2] * described.width + described.offsetX) / size),
                            float((st[3] * described.height + described.offsetY) / size)));
        }
    }
    // Has to follow the loop, since the lookup is built from the finished renderer list.
    mapping.RebuildRendererLookup();
    return true;
}
} // namespace

// Starts with the object's own transform and multiplies each ancestor on from the left, so the
// nearest parent is applied first and the root last. An object without a parent entry counts as a
// root.
GIAffine DescribedObjectToWorld(const DescribedHierarchy& scene, size_t index)
{
    GIAffine world = LocalTransform(scene.objects[index]);
    // Parents come before their children; the depth is bounded by the description.
    for (int32_t parent = index < scene.parentIndex.size() ? scene.parentIndex[index] : -1;
         parent >= 0 && size_t(parent) < scene.objects.size();
         parent = size_t(parent) < scene.parentIndex.size() ? scene.parentIndex[size_t(parent)] : -1)
    {
        world = Compose(LocalTransform(scene.objects[size_t(parent)]), world);
        // Ends the walk at a parent that does not come before the starting object, such as a chain
        // leading back to it.
        if (size_t(parent) >= index)
            break;
    }
    return world;
}

// Fits an affine map from UV to world position through three vertices, checks every vertex against
// it, and takes the UV bounds as the rectangle. On failure `out` is left as it was. The texel
// offsets and sizes are not set here; DescribeSystem fills them in.
bool FlatMeshRectangle(const DescribedMesh& mesh, const GIAffine& toWorld, GIKit::PrecomputeRectangle& out,
                       std::string& error)
{
    // A second channel that is present but has the wrong length is an error; there is no fall back
    // to the first.
    const std::vector<std::array<float, 2>>& uv = !mesh.uv[1].empty() ? mesh.uv[1] : mesh.uv[0];
    if (uv.size() != mesh.vertices.size() || uv.size() < 3)
    {
        error = "has no UV for each of at least three vertices";
        return false;
    }
    const auto position = [&](size_t i) {
        return ApplyPoint(toWorld, V3{mesh.vertices[i][0], mesh.vertices[i][1], mesh.vertices[i][2]});
    };
    // Two vertices whose UV steps from vertex 0 span the plane best.
    size_t b = 0, c = 0;
    // Compares every pair of vertices by the UV area they span with vertex 0 and keeps the
    // largest, because dividing by a small determinant would magnify rounding errors. The cost
    // grows with the square of the vertex count.
    double best = 0.0;
    for (size_t i = 1; i < uv.size(); ++i)
        for (size_t j = i + 1; j < uv.size(); ++j)
        {
            const double det = (double(uv[i][0]) - uv[0][0]) * (double(uv[j][1]) - uv[0][1]) -
                               (double(uv[i][1]) - uv[0][1]) * (double(uv[j][0]) - uv[0][0]);
            if (std::fabs(det) > std::fabs(best))
            {
                best = det;
                b = i;
                c = j;
            }
        }
    // Also catches the case where no pair was ever chosen, with b and c still 0, before the
    // division by `best`.
    if (std::fabs(best) < 1e-12)
    {
        error = "has a degenerate UV layout";
        return false;
    }
    // P(u, v) = P0 + (u - u0) Eu + (v - v0) Ev through vertices b and c.
    const V3 p0 = position(0);
    const double du1 = double(uv[b][0]) - uv[0][0], dv1 = double(uv[b][1]) - uv[0][1];
    const double du2 = double(uv[c][0]) - uv[0][0], dv2 = double(uv[c][1]) - uv[0][1];
    const V3 d1 = position(b) - p0, d2 = position(c) - p0;
    // Cramer's rule for the world step per unit of u and of v. With UVs (0,0), (1,0), (1,1) at
    // (0,0,0), (2,0,0), (2,0,3), best is 1, eu is (2,0,0) and ev is d2 - d1 = (0,0,3).
    const V3 eu = (d1 * dv2 - d2 * dv1) * (1.0 / best);
    const V3 ev = (d2 * du1 - d1 * du2) * (1.0 / best);
    double umin = uv[0][0], umax = uv[0][0], vmin = uv[0][1], vmax = uv[0][1];
    double extent = 0.0;
    for (size_t i = 0; i < uv.size(); ++i)
    {
        umin = std::min(umin, double(uv[i][0]));
        umax = std::max(umax, double(uv[i][0]));
        vmin = std::min(vmin, double(uv[i][1]));
        vmax = std::max(vmax, double(uv[i][1]));
        // Farthest distance from vertex 0, which makes the flatness tolerance below relative to
        // the mesh's size.
        extent = std::max(extent, Length(position(i) - p0));
    }
    for (size_t i = 0; i < uv.size(); ++i)
    {
        const V3 fitted = p0 + eu * (double(uv[i][0]) - uv[0][0]) + ev * (double(uv[i][1]) - uv[0][1]);
        // For a mesh reaching 2 units from vertex 0 a vertex may be off by 0.0002. The floor of
        // 1e-6 keeps the tolerance above zero for tiny meshes.
        if (Length(position(i) - fitted) > 1e-4 * std::max(extent, 1e-6))
        {
            error = "is not flat with positions following its UV (vertex " + std::to_string(i) + ")";
            return false;
        }
    }
    // The corner at the lowest u and v, which need not be a vertex. The edges cover the UV bounds
    // and not the unit square, so UVs from 0.1 to 0.9 still fill the renderer's whole texel
    // rectangle.
    const V3 origin = p0 + eu * (umin - uv[0][0]) + ev * (vmin - uv[0][1]);
    const V3 edgeU = eu * (umax - umin), edgeV = ev * (vmax - vmin);
    const V3 normal = Cross(edgeU, edgeV);
    // Written as a negated comparison so that a NaN length fails as well; infinity is caught by
    // isfinite.
    if (!(Length(normal) > 1e-12) || !std::isfinite(Length(normal)))
    {
        error = "spans no area";
        return false;
    }
    // The side the faces show: a transform that mirrors (negative determinant) turns the winding,
    // not the side the surface shows.
    const double determinant = toWorld[0] * (toWorld[4] * toWorld[8] - toWorld[7] * toWorld[5]) -
                               toWorld[3] * (toWorld[1] * toWorld[8] - toWorld[7] * toWorld[2]) +
                               toWorld[6] * (toWorld[1] * toWorld[5] - toWorld[4] * toWorld[2]);
    bool faced = false;
    for (const DescribedSubMesh& sub : mesh.subMeshes)
    {
        // Topology 0 is read in threes and 2 in fours; submeshes of other kinds cannot decide the
        // facing.
        if ((sub.topology != 0 && sub.topology != 2) || sub.indices.size() < 3)
            continue;
        for (size_t k = 0; k + 2 < sub.indices.size() && !faced; k += sub.topology == 2 ? 4 : 3)
        {
            // Faces with an index outside the vertex list are skipped, and so are those without
            // area below; the first usable face decides for the whole mesh.
            if (sub.indices[k] >= mesh.vertices.size() || sub.indices[k + 1] >= mesh.vertices.size() ||
                sub.indices[k + 2] >= mesh.vertices.size())
                continue;
            const V3 a = position(sub.indices[k]);
            const V3 face = Cross(position(sub.indices[k + 1]) - a, position(sub.indices[k + 2]) - a);
            if (Length(face) <= 1e-12)
                continue;
            faced = true;
            // `face` and `normal` are both built from transformed points, so a mirror reverses
            // both and their dot product keeps its sign. Multiplying by the determinant brings the
            // mirror back in.
            out.flipNormal = Dot(face, normal) * determinant < 0.0;
        }
        if (faced)
            break;
    }
    if (!faced)
    {
        error = "has no face";
        return false;
    }
    out.origin = GIKit::GeoVec3{float(origin.x), float(origin.y), float(origin.z)};
    out.edgeU = GIKit::GeoVec3{float(edgeU.x), float(edgeU.y), float(edgeU.z)};
    out.edgeV = GIKit::GeoVec3{float(edgeV.x), float(edgeV.y), float(edgeV.z)};
    return true;
}

// Called once for the precompute's id and again for the file names, so it must depend on nothing
// but its arguments.
Hash128 DescribedProbeSetHash(size_t index, const DescribedProbeSet& set)
{
    return HashWithSeeds(set.positions.data(), set.positions.size() * sizeof(set.positions[0]),
                         uint64_t(index), 0x9A0BE5E7u);
}

// The settings are applied before anything can fail on the systems, so a false return may leave
// the settings, and from MapSystems on the mapping and renderers, partly changed. `files` is
// appended to, not cleared.
bool MakeSceneRealtimeGI(const DescribedHierarchy& scene, const std::vector<DescribedMesh>& meshes,
                         const std::map<std::string, GameObject*>& objects, LightmapSettings& settings,
                         std::vector<SceneGIFile>& files, std::string& error)
{
    if (scene.hasGISettings)
    {
        // Has to come before GetSharedData, so that the pointer fetched refers to the data this
        // call leaves in place.
        MakeSharedLightmapDataUnique(settings);
        SharedLightmapSettingsData* shared = settings.GetSharedData();
        if (shared == nullptr)
        {
            error = scene.realtimeGIWhere + ".settings: the lighting settings have no shared data";
            return false;
        }
        GISettings& gi = shared->m_GISettings;
        gi.m_BounceScale = scene.giSettings.bounceScale;
        gi.m_IndirectOutputScale = scene.giSettings.indirectOutputScale;
        gi.m_AlbedoBoost = scene.giSettings.albedoBoost;
        gi.m_TemporalCoherenceThreshold = scene.giSettings.temporalCoherenceThreshold;
        gi.m_EnvironmentLightingMode = scene.giSettings.environmentLightingMode;
        gi.m_EnableBakedLightmaps = scene.giSettings.enableBakedLightmaps;
        gi.m_EnableRealtimeLightmaps = scene.giSettings.enableRealtimeLightmaps;
    }
    // Settings alone are a valid scene: they have been applied, and neither the mapping nor the
    // file list is touched.
    if (scene.giSystems.empty() && scene.probeSets.empty())
        return true;
    // Every system is described before the precompute starts, so a bad mesh is reported without
    // paying for that run.
    std::vector<GIKit::PrecomputeSystemDesc> systems(scene.giSystems.size());
    for (size_t s = 0; s < systems.size(); ++s)
        if (!DescribeSystem(scene, meshes, s, systems[s], error))
            return false;
    std::vector<GIKit::PrecomputeProbeSetDesc> sets;
    for (size_t i = 0; i < scene.probeSets.size(); ++i)
    {
        GIKit::PrecomputeProbeSetDesc set;
        set.id = GuidOf(DescribedProbeSetHash(i, scene.probeSets[i]));
        for (const std::array<float, 3>& p : scene.probeSets[i].positions)
            set.positions.push_back(GIKit::GeoVec3{p[0], p[1], p[2]});
        sets.push_back(std::move(set));
    }
    GIKit::PrecomputeResult result;
    // The counts are compared because the loops below index the results with the scene's own
    // system and probe set indices.
    if (!GIKit::RunGIPrecompute(systems, sets, GIKit::PrecomputeOptions{}, result) ||
        result.systems.size() != systems.size() || result.probeSets.size() != sets.size())
    {
        error = scene.realtimeGIWhere + ": the GI precompute refused the systems and probe sets";
        return false;
    }
    EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(settings);
    if (mapping == nullptr)
    {
        error = scene.realtimeGIWhere + ": the lighting settings have no GI mapping";
        return false;
    }
    if (!MapSystems(scene, systems, objects, *mapping, error))
        return false;

    const std::string platform = GetDataPlatformName(kGIDataPlatformCurrent);
    const auto add = [&](const Hash128& hash, const std::string& suffix, std::vector<uint8_t> bytes) {
        files.push_back({GetGIFileRelativePath(hash, suffix.c_str()).c_str(), std::move(bytes)});
    };
    for (size_t s = 0; s < systems.size(); ++s)
    {
        const GIKit::PrecomputedSystem& system = result.systems[s];
        Hash128 key;
        // This key comes from the result, whereas MapSystems used the described id, so the
        // precompute has to pass ids through unchanged for the file names to match the mapping.
        std::memcpy(key.u32, &system.id, sizeof(key.u32));
        std::vector<Hash128> instances;
        for (size_t r = 0; r < scene.giSystems[s].renderers.size(); ++r)
            instances.push_back(RendererInstanceHash(key, r));
        std::vector<uint8_t> caw, rgb, ecm;
        MakeSystemMaterialFiles(systems[s], instances, caw, rgb, ecm);
        // The platform name is added to the suffix of the workspace and core files; the remaining
        // system files use the bare suffix.
        add(key, "iws." + platform, GIKit::WriteInputWorkspaceFile(system));
        add(key, "rsc." + platform, GIKit::WriteRadSystemCoreFile(system));
        add(key, "vis", GIKit::WriteVisibilityFile(system.visibility));
        add(key, "caw", std::move(caw));
        add(key, "rgb", std::move(rgb));
        add(key, "ecm", std::move(ecm));
    }
    for (size_t i = 0; i < sets.size(); ++i)
    {
        const Hash128 hash = DescribedProbeSetHash(i, scene.probeSets[i]);
        std::vector<std::array<float, 4>> positions;
        // Positions are widened to four floats with 1 in the last for the writer.
        for (const std::array<float, 3>& p : scene.probeSets[i].positions)
            positions.push_back({p[0], p[1], p[2], 1.0f});
        add(hash, "rpc." + platform, GIKit::WriteRadProbeSetCoreFile(result.probeSets[i]));
        add(hash, "pos", GIKit::WritePositionsFile(positions));
    }
    return true;
}
