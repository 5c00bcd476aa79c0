// The description's meshes read and checked (making them is PlayerDataMeshAssets.cpp), apart so
// that the description reader links without the engine's mesh area.
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Far below the largest float, about 3.4e38, so a number that passes the range check stays finite
// when narrowed.
constexpr float kMaxMagnitude = 1e9f;
// The position in this array is the UV set the member is stored in.
constexpr const char* kChannelNames[4] = {"uv", "uv2", "uv3", "uv4"};

// An optional per-vertex list of N numbers each from low to high; when given it holds `count`
// entries (count 0: any count up to the vertex limit, for the positions themselves).
template <size_t N>
bool ReadVectors(EntryReader& reader, const char* member, size_t count, float low, float high,
                 std::vector<std::array<float, N>>& out)
{
    const rapidjson::Value& entry = reader.Entry();
    // A missing member succeeds and leaves the list empty, which is how later steps tell that the
    // channel was not given.
    if (!entry.HasMember(member))
        return true;
    const rapidjson::Value& list = entry[member];
    if (!list.IsArray())
        return reader.Fail(member, "must be an array of [" + std::to_string(N) + " numbers] per vertex");
    // Checked before the resize, so an oversized list is refused without allocating for it.
    if (list.Size() > kDescriptionMaxMeshVertices)
        return reader.Fail(member, "holds " + std::to_string(list.Size()) +
                                       " entries; a mesh holds at most " +
                                       std::to_string(kDescriptionMaxMeshVertices) + " vertices");
    if (count != 0 && list.Size() != count)
        return reader.Fail(member, "holds " + std::to_string(list.Size()) + " entries, not one per vertex (" +
                                       std::to_string(count) + ")");
    out.resize(list.Size());
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const rapidjson::Value& element = list[i];
        if (!element.IsArray() || element.Size() != N)
            return reader.Fail(member, "entry " + std::to_string(i) + " is not an array of " +
                                           std::to_string(N) + " numbers");
        for (rapidjson::SizeType c = 0; c < N; ++c)
        {
            // Compared as double before narrowing, so 1.0000000001 is refused where the limit is 1
            // instead of rounding down to it. NaN would slip through both comparisons and is
            // stopped by isfinite.
            if (!element[c].IsNumber() || !std::isfinite(element[c].GetDouble()) ||
                element[c].GetDouble() < low || element[c].GetDouble() > high)
                return reader.Fail(member, "entry " + std::to_string(i) +
                                               " holds a value that is not a number from " +
                                               std::to_string(low) + " to " + std::to_string(high));
            out[i][c] = float(element[c].GetDouble());
        }
    }
    return true;
}

// Reads an optional integer; when the member is missing, the default already in the output stays.
// A number written as 2.0 is refused, since rapidjson does not count it as an int.
bool WholeNumber(EntryReader& reader, const char* member, int32_t low, int32_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsInt() || entry[member].GetInt() < low || entry[member].GetInt() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = entry[member].GetInt();
    return true;
}

// How many indices a primitive of the list topologies takes (0: any count).
uint32_t PrimitiveSize(int32_t topology)
{
    switch (topology)
    {
        case 0:
            return 3;
        case 2:
            return 4;
        case 3:
            return 2;
        // Of the topologies 0 to 5 that the reader admits, 1, 4 and 5 come here and accept any
        // number of indices.
        default:
            return 0;
    }
}

// Needs the vertices to have been read already, because the indices are checked against their
// count. At least one sub-mesh is required, though its index list may be empty.
bool ReadSubMeshes(EntryReader& mesh, DescribedMesh& out)
{
    const rapidjson::Value& entry = mesh.Entry();
    if (!entry.HasMember("subMeshes"))
        return mesh.Fail("subMeshes", "is missing");
    const rapidjson::Value& list = entry["subMeshes"];
    if (!list.IsArray() || list.Empty() || list.Size() > kDescriptionMaxSubMeshes)
        return mesh.Fail("subMeshes", "must be an array of 1 to " + std::to_string(kDescriptionMaxSubMeshes) +
                                          " sub-meshes");
    const size_t vertexCount = out.vertices.size();
    size_t total = 0;
    for (rapidjson::SizeType s = 0; s < list.Size(); ++s)
    {
        // The nested reader writes to the mesh's error sink, so its message reaches the caller
        // with the sub-mesh's position in front.
        EntryReader reader(list[s], mesh.Where() + ".subMeshes[" + std::to_string(s) + "]", mesh.ErrorSink());
        DescribedSubMesh subMesh;
        if (!reader.Keys({"topology", "indices"}) || !WholeNumber(reader, "topology", 0, 5, subMesh.topology))
            return false;
        if (!list[s].HasMember("indices"))
            return reader.Fail("indices", "is missing");
        const rapidjson::Value& indices = list[s]["indices"];
        if (!indices.IsArray())
            return reader.Fail("indices", "must be an array of vertex indices");
        // Summed over all sub-meshes, since the limit applies to the whole mesh, and tested before
        // this list is allocated.
        total += indices.Size();
        if (total > kDescriptionMaxMeshIndices)
            return reader.Fail("indices", "bring the mesh to " + std::to_string(total) +
                                              " indices; a mesh holds at most " +
                                              std::to_string(kDescriptionMaxMeshIndices));
        const uint32_t primitive = PrimitiveSize(subMesh.topology);
        // Seven indices with topology 0 leave a remainder of 1 and are refused; none at all leaves
        // 0 and passes.
        if (primitive != 0 && indices.Size() % primitive != 0)
            return reader.Fail("indices", "hold " + std::to_string(indices.Size()) +
                                              " indices, not a multiple of " + std::to_string(primitive) +
                                              " for topology " + std::to_string(subMesh.topology));
        subMesh.indices.resize(indices.Size());
        for (rapidjson::SizeType i = 0; i < indices.Size(); ++i)
        {
            // IsUint turns away negative and fractional numbers before the value is fetched. For
            // 24 vertices the highest index accepted is 23.
            if (!indices[i].IsUint() || indices[i].GetUint() >= vertexCount)
                return reader.Fail("indices", "entry " + std::to_string(i) + " is not a vertex index below " +
                                                  std::to_string(vertexCount));
            subMesh.indices[i] = indices[i].GetUint();
        }
        out.subMeshes.push_back(std::move(subMesh));
    }
    return true;
}

// "bindposes", "boneWeights", "boneIndexFormat", "bones" and "rootBone".
bool ReadSkin(EntryReader& reader, DescribedMesh& mesh)
{
    const rapidjson::Value& entry = reader.Entry();
    if (entry.HasMember("bindposes"))
    {
        const rapidjson::Value& list = entry["bindposes"];
        if (!list.IsArray() || list.Empty() || list.Size() > kDescriptionMaxBones)
            return reader.Fail("bindposes", "must be an array of 1 to " + std::to_string(kDescriptionMaxBones) +
                                                " matrices of [16 numbers]");
        std::vector<std::array<float, 16>> poses;
        // Passing the list's own size makes the count check trivially true; what matters here is
        // the bone limit tested above and the 16 numbers per matrix.
        if (!ReadVectors<16>(reader, "bindposes", list.Size(), -kMaxMagnitude, kMaxMagnitude, poses))
            return false;
        mesh.bindposes = std::move(poses);
    }
    // Stays 0 without bind poses, which makes the checks below refuse weights or bone names that
    // have nothing to refer to.
    const size_t boneCount = mesh.bindposes.size();
    if (entry.HasMember("boneWeights"))
    {
        if (boneCount == 0)
            return reader.Fail("boneWeights", "need \"bindposes\" for the bones they name");
        const rapidjson::Value& list = entry["boneWeights"];
        // The mesh has at least one vertex by now, so boneWeights can be empty afterwards only if
        // the member was missing; the boneIndexFormat check depends on that.
        if (!list.IsArray() || list.Size() != mesh.vertices.size())
            return reader.Fail("boneWeights", "must hold one entry per vertex (" +
                                                  std::to_string(mesh.vertices.size()) + ")");
        mesh.boneWeights.resize(list.Size());
        for (rapidjson::SizeType v = 0; v < list.Size(); ++v)
        {
            const std::string at = "entry " + std::to_string(v);
            const rapidjson::Value& pairs = list[v];
            if (!pairs.IsArray() || pairs.Empty() || pairs.Size() > 4)
                return reader.Fail("boneWeights", at + " is not 1 to 4 [bone, weight] pairs");
            // Slots without a pair keep weight 0 and bone 0.
            std::array<std::pair<float, int32_t>, 4> influences{};
            float sum = 0.0f;
            for (rapidjson::SizeType p = 0; p < pairs.Size(); ++p)
            {
                const rapidjson::Value& pair = pairs[p];
                if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsUint() || pair[0].GetUint() >= boneCount)
                    return reader.Fail("boneWeights", at + " names a bone that is not a bind pose below " +
                                                          std::to_string(boneCount));
                if (!pair[1].IsNumber() || !(pair[1].GetDouble() >= 0.0) || !(pair[1].GetDouble() <= 1.0))
                    return reader.Fail("boneWeights", at + " holds a weight that is not a number from 0 to 1");
                influences[p] = {float(pair[1].GetDouble()), int32_t(pair[0].GetUint())};
                sum += influences[p].first;
            }
            // Guards the division below. The sum is taken over the narrowed floats, so weights too
            // small for a float count as 0 here as well.
            if (!(sum > 0.0f))
                return reader.Fail("boneWeights", at + "'s weights are all 0");
            // Puts the strongest influence first and the unused slots last. The stable sort keeps
            // equal weights in the order they were listed, so the same description gives the same
            // result.
            std::stable_sort(influences.begin(), influences.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (int i = 0; i < 4; ++i)
            {
                // Scales the weights to add up to 1: pairs [3, 0.2] and [5, 0.6] sum to 0.8 and
                // become bone 5 with 0.75 and bone 3 with 0.25.
                mesh.boneWeights[v].weights[i] = influences[i].first / sum;
                // A bone listed with weight 0 has no influence, so its index is replaced by 0 and
                // looks the same as an unused slot.
                mesh.boneWeights[v].bones[i] = influences[i].first > 0.0f ? influences[i].second : 0;
            }
        }
    }
    // Empty stands for not given, which ends up as integer indices.
    std::string indexFormat;
    if (!reader.Text("boneIndexFormat", indexFormat, false))
        return false;
    if (!indexFormat.empty() && indexFormat != "integer" && indexFormat != "float")
        return reader.Fail("boneIndexFormat", "must be \"integer\" or \"float\"");
    if (!indexFormat.empty() && mesh.boneWeights.empty())
        return reader.Fail("boneIndexFormat", "needs \"boneWeights\" whose indices it stores");
    mesh.floatBoneIndices = indexFormat == "float";
    if (!reader.Texts("bones", mesh.bones, kDescriptionMaxBones) || !reader.Text("rootBone", mesh.rootBone, false))
        return false;
    // Names may be left out, but a given list must match the bind poses one to one, because the
    // hashes made from it are kept in the same order.
    if (!mesh.bones.empty() && mesh.bones.size() != boneCount)
    return reader.Fail("bones", "name " + std::to_string(mesh.bones.size()) +
                                    " bones, not one per bind pose (" + std::to_string(boneCount) + ")");
    return true;
}

// Reads one frame and requires its weight to exceed the previous one. The vertex count must not be
// 0, as that value would switch off the per-vertex check in ReadVectors.
bool ReadBlendShapeFrame(EntryReader& reader, size_t vertexCount, float previous, DescribedBlendShapeFrame& out)
{
    if (!reader.Keys({"weight", "vertices", "normals", "tangents"}) ||
        !reader.Number("weight", out.weight, -kMaxMagnitude, 1e6f))
        return false;
    // Strictly above: after 50, another 50 is refused and 100 passes. The first frame is compared
    // with minus infinity, so any weight will do.
    if (!(out.weight > previous))
        return reader.Fail("weight", "must be above the weight of the frame before it");
    if (!reader.Entry().HasMember("vertices"))
        return reader.Fail("vertices", "is missing");
    // Vertices are required while normals and tangents may be absent. A tangent delta has three
    // numbers, unlike the four of a mesh tangent.
    return ReadVectors<3>(reader, "vertices", vertexCount, -kMaxMagnitude, kMaxMagnitude, out.vertices) &&
           ReadVectors<3>(reader, "normals", vertexCount, -kMaxMagnitude, kMaxMagnitude, out.normals) &&
           ReadVectors<3>(reader, "tangents", vertexCount, -kMaxMagnitude, kMaxMagnitude, out.tangents);
}

bool ReadBlendShapes(EntryReader& mesh, DescribedMesh& out)
{
    // Outlives the callback, which captures it by reference, so each shape's name is compared with
    // those of all shapes before it.
    std::set<std::string> names;
    return ReadList(mesh, "blendShapes", kDescriptionMaxBlendShapes, out.blendShapes,
                    [&](EntryReader& reader, DescribedBlendShape& shape)
                    {
                        if (!reader.Keys({"name", "frames"}) || !reader.Text("name", shape.name, true))
                            return false;
                        if (!names.insert(shape.name).second)
                            return reader.Fail("name", "\"" + PrintableDescriptionText(shape.name) +
                                                           "\" names another blend shape of the mesh");
                        // Refuses a missing or empty list here; the upper limit is passed to
                        // ReadList below.
                        if (!reader.Entry().HasMember("frames") || !reader.Entry()["frames"].IsArray() ||
                            reader.Entry()["frames"].Empty())
                            return reader.Fail("frames", "must be an array of 1 to " +
                                                             std::to_string(kDescriptionMaxBlendShapeFrames) +
                                                             " frames");
                        // Set afresh for every shape, so the weights rise within one shape and a
                        // new shape may start lower than the last one ended.
                        float previous = -std::numeric_limits<float>::infinity();
                        return ReadList(reader, "frames", kDescriptionMaxBlendShapeFrames, shape.frames,
                                        [&](EntryReader& frameReader, DescribedBlendShapeFrame& frame)
                                        {
                                            if (!ReadBlendShapeFrame(frameReader, out.vertices.size(), previous,
                                                                     frame))
                                                return false;
                                            // Updated after the frame is accepted, ready for the
                                            // next call of this callback.
                                            previous = frame.weight;
                                            return true;
                                        });
                    });
}

// Reads one mesh with the vertices ahead of everything measured against them: channels, the index
// format, sub-meshes, skin and blend shapes. The path is only read here; its form and uniqueness
// are checked by ReadDescribedMeshes.
bool ReadMesh(EntryReader& reader, DescribedMesh& mesh)
{
    if (!reader.Keys(
            {"path",        "name",       "vertices",  "normals",     "tangents",        "colors",
             "uv",          "uv2",        "uv3",       "uv4",         "subMeshes",       "indexFormat",
             "compression", "readable",   "bindposes", "boneWeights", "boneIndexFormat", "bones",
             "rootBone",    "blendShapes", "bakeCollision"}) ||
        !reader.Text("path", mesh.path, true) || !reader.Text("name", mesh.name, false))
        return false;
    // An absent name falls back to the last component of the path: "props/crate" gives "crate",
    // and a path without a slash is used whole.
    if (mesh.name.empty())
    {
        const size_t slash = mesh.path.find_last_of('/');
        mesh.name = slash == std::string::npos ? mesh.path : mesh.path.substr(slash + 1);
    }
    if (!reader.Entry().HasMember("vertices"))
        return reader.Fail("vertices", "is missing");
    // The count 0 accepts any length, since this list is the one that sets the vertex count.
    if (!ReadVectors<3>(reader, "vertices", 0, -kMaxMagnitude, kMaxMagnitude, mesh.vertices))
        return false;
    const size_t count = mesh.vertices.size();
    // Besides being useless, an empty mesh would pass 0 as the count below, which ReadVectors
    // takes to mean any length.
    if (count == 0)
        return reader.Fail("vertices", "must hold at least one vertex");
    // Colours are held to 0 to 1 because they are later scaled to bytes without clamping.
    if (!ReadVectors<3>(reader, "normals", count, -kMaxMagnitude, kMaxMagnitude, mesh.normals) ||
        !ReadVectors<4>(reader, "tangents", count, -kMaxMagnitude, kMaxMagnitude, mesh.tangents) ||
        !ReadVectors<4>(reader, "colors", count, 0.0f, 1.0f, mesh.colors))
        return false;
    for (int set = 0; set < 4; ++set)
        if (!ReadVectors<2>(reader, kChannelNames[set], count, -kMaxMagnitude, kMaxMagnitude, mesh.uv[set]))
            return false;
    if (reader.Entry().HasMember("indexFormat"))
    {
        const rapidjson::Value& format = reader.Entry()["indexFormat"];
        if (!format.IsInt() || (format.GetInt() != 16 && format.GetInt() != 32))
            return reader.Fail("indexFormat", "must be 16 or 32 (bits per index)");
        mesh.indexFormat = format.GetInt();
    }
    // Sixteen bits hold indices 0 to 65535, so 65536 vertices still fit and 65537 do not. The test
    // also covers a format left at its default.
    if (mesh.indexFormat == 16 && count > 65536)
        return reader.Fail("indexFormat",
                           "is 16 bits, which names at most 65536 vertices, not " + std::to_string(count));
    if (reader.Entry().HasMember("bakeCollision"))
    {
        const rapidjson::Value& bake = reader.Entry()["bakeCollision"];
        if (!bake.IsArray() || bake.Empty() || bake.Size() > 2)
            return reader.Fail("bakeCollision", "must be an array of \"triangle\" and \"convex\" (one or both)");
        for (const rapidjson::Value& kind : bake.GetArray())
        {
            // An entry that is not a string becomes empty text, matches neither kind and is
            // refused below.
            const std::string name = kind.IsString() ? std::string(kind.GetString(), kind.GetStringLength()) : "";
            // The flag doubles as the duplicate check: in ["convex", "convex"] the second entry
            // finds it set. An unknown name also lands on bakeConvex, but the test below refuses
            // it before anything is written.
            bool& asked = name == "triangle" ? mesh.bakeTriangles : mesh.bakeConvex;
            if ((name != "triangle" && name != "convex") || asked)
                return reader.Fail("bakeCollision", "must be an array of \"triangle\" and \"convex\" (one or both)");
            asked = true;
        }
    }
    // The chain stops at the first failure, so the error tells of that one. The skin and blend
    // shape readers use the vertices stored above.
    return WholeNumber(reader, "compression", 0, 3, mesh.compression) &&
           reader.Bool("readable", mesh.readable) && ReadSubMeshes(reader, mesh) && ReadSkin(reader, mesh) &&
           ReadBlendShapes(reader, mesh);
}
} // namespace

// Reads the list in order and stops at the first bad mesh. Meshes accepted before it remain in the
// output, so a caller should not use the list after a false return.
bool ReadDescribedMeshes(const rapidjson::Value& meshes, const std::vector<std::string>& usedPaths,
                         std::vector<DescribedMesh>& out, std::string& error)
{
    if (!meshes.IsArray() || meshes.Size() > kDescriptionMaxMeshes)
    {
        error = "meshes: must be an array of at most " + std::to_string(kDescriptionMaxMeshes) + " meshes";
        return false;
    }
    // Starts with the paths already taken elsewhere and grows with each mesh, so one lookup finds
    // a clash with either.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < meshes.Size(); ++i)
    {
        EntryReader reader(meshes[i], "meshes[" + std::to_string(i) + "]", error);
        DescribedMesh mesh;
        mesh.where = reader.Where();
        // The nested readers have already written the error by the time this returns false.
        if (!ReadMesh(reader, mesh))
            return false;
        if (!IsContainedRelativePath(mesh.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        // The set keeps its own copy of the path, so moving the mesh away afterwards does not
        // affect later comparisons.
        if (!paths.insert(mesh.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(mesh.path) +
                                           "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(mesh));
    }
    return true;
}
