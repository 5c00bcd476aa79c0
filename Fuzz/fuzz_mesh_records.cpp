// The mesh-modelling records driven by bytes: positions grouped by their rounded key, then edits of
// the group array (merge, coincide, add, remove, remove and shift) and faces, then every face's
// caches and quad, the submeshes in both topologies and the concatenated indexes. The only failures
// allowed are the managed exceptions the operations document; a quad with a missing corner or a
// submesh that loses or invents indexes aborts.
//
// Input: a position count n (at most 64), then n positions of three 16-bit components (value/997,
// -32768 not a number, 32767 too large to round), then operations, one code byte and its
// arguments each (OpCode below). The seeds are programs written by ProgramWriter.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;

// Position and list counts are reduced modulo the limit plus one, so 64 and 24 can themselves
// occur: a count byte of 65 gives no positions, and a list count of 30 gives 30 % 25 = 5. The
// operation limit is a plain cap; bytes after the 256th operation are ignored.
constexpr std::size_t kMaxPositions = 64;
constexpr std::size_t kMaxListLength = 24;
constexpr std::size_t kMaxOperations = 256;

enum class OpCode : std::uint8_t
{
    Merge = 0,       // count, indexes
    Coincide = 1,    // a, b
    Add = 2,         // group (signed), vertex
    AddRange = 3,    // group (signed), count, indexes
    Remove = 4,      // count, values
    RemoveShift = 5, // count, removed
    Face = 6,        // material, count, indexes
    Query = 7,       // count, vertices: the lookups and group queries
    // Not an operation but the modulus that maps an operation byte onto 0 to 7, so 10 decodes as
    // Add. A new operation goes before it and changes what bytes of 8 and above mean in saved
    // inputs.
    Count = 8,
};

class ByteReader
{
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    // Past the end this gives 0 and does not advance, so an operation cut off by the end of the
    // input still gets its fixed arguments.
    std::uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    std::int16_t Short()
    {
        // The low byte is taken in its own statement because the operands of | have no fixed
        // evaluation order. Bytes E5 03 give 229 + 768 = 997.
        const auto low = Byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (Byte() << 8)));
    }
    IndexList List()
    {
        const std::size_t count = Byte() % (kMaxListLength + 1);
        IndexList list;
        // Unlike single arguments, a list is not padded with zeros: it ends early when the input
        // does. Elements are signed bytes, so FF becomes -1 and negative indexes reach the
        // operations.
        for (std::size_t i = 0; i < count && !AtEnd(); ++i)
            list.push_back(static_cast<std::int8_t>(Byte()));
        return list;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

float Component(std::int16_t value)
{
    if (value == std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<float>::quiet_NaN();
    // Finite, but above the largest 32-bit integer, 2147483647. Ordinary values stay within about
    // 33 of zero: 997 becomes 1.0 and 1 becomes roughly 0.001.
    if (value == std::numeric_limits<std::int16_t>::max())
        return 3.0e9f;
    return static_cast<float>(value) / 997.0f;
}

// Swallows managed exceptions alone; another exception type escapes and ends the run. The call's
// captures are references, so after a throw the next operation works on whatever state the failed
// one left behind.
template <class Call>
void Managed(Call&& call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

// Nothing here is wrapped in Managed, so a managed exception from a face query or from building
// submeshes counts as a failure.
void CheckFaces(std::vector<ZuvEvovado::MeshFace>& faces)
{
    for (ZuvEvovado::MeshFace& face : faces)
    {
        (void)face.DistinctIndexes();
        (void)face.PerimeterEdges();
        (void)face.AllTriangleEdges();
        (void)face.ToText();
        // A quad's corners are four distinct indexes of the face (faces may hold negative indexes
        // of their own; what must never appear is a corner the face does not hold).
        ZuvEvovado::QuadCorners quad{};
        if (!face.TryGetQuad(quad))
            continue;
        const IndexList& indexes = *face.Indexes();
        for (std::size_t i = 0; i < 4; ++i)
        {
            FuzzRequire(std::find(indexes.begin(), indexes.end(), quad[i]) != indexes.end());
            for (std::size_t j = i + 1; j < 4; ++j)
                FuzzRequire(quad[i] != quad[j]);
        }
    }
    // Serves as the reference total for the triangle pass below, with repeated indexes counted
    // each time.
    const IndexList all = ZuvEvovado::AllIndexes(faces);
    for (ZuvEvovado::MeshTopology topology :
         {ZuvEvovado::MeshTopology::Triangles, ZuvEvovado::MeshTopology::Quads})
    {
        std::vector<ZuvEvovado::SubmeshRecord> submeshes;
        ZuvEvovado::BuildSubmeshes(faces, submeshes, topology, 1);
        std::size_t triangles = 0;
        // Branches on each submesh's own topology, not the requested one, so triangle submeshes
        // are accepted in a quad request too. Quad submeshes must hold whole groups of four.
        for (const ZuvEvovado::SubmeshRecord& submesh : submeshes)
            if (submesh.m_Topology == ZuvEvovado::MeshTopology::Triangles)
                triangles += submesh.m_Indexes.size();
            else
                FuzzRequire(submesh.m_Indexes.size() % 4 == 0);
        // Totals are compared only for triangles, because a quad stored as two triangles has six
        // indexes but only four corners in a quad submesh. Only the count is compared, not the
        // index values.
        if (topology == ZuvEvovado::MeshTopology::Triangles)
            FuzzRequire(triangles == all.size());
    }
}

void Run(const std::uint8_t* data, std::size_t size)
{
    ByteReader reader(data, size);
    std::vector<RazezAraruz::Vector3> positions(reader.Byte() % (kMaxPositions + 1));
    // The braces matter: a braced list is evaluated left to right, so the three reads land in x, y
    // and z in input order. Constructor parentheses would not guarantee that.
    for (RazezAraruz::Vector3& position : positions)
        position = RazezAraruz::Vector3{Component(reader.Short()), Component(reader.Short()),
                                        Component(reader.Short())};
    GroupArray groups;
    // If grouping throws, the assignment never happens and the operations start from the
    // default-constructed array.
    Managed([&] { groups = ZuvEvovado::GroupByPosition(positions); });
    std::vector<ZuvEvovado::MeshFace> faces;
    for (std::size_t op = 0; op < kMaxOperations && !reader.AtEnd(); ++op)
    {
        switch (static_cast<OpCode>(reader.Byte() % static_cast<std::uint8_t>(OpCode::Count)))
        {
            case OpCode::Merge:
            {
                // Arguments are read before entering Managed, here and in the other edits, so an
                // edit that throws still consumes its bytes and the next operation starts at the
                // right place.
                const IndexList indexes = reader.List();
                Managed([&] { ZuvEvovado::MergeIntoGroup(groups, indexes); });
                break;
            }
            case OpCode::Coincide:
            {
                // Signed bytes span -128 to 127 while there are at most 64 positions, so negative
                // and too large indexes are both reachable.
                const std::int32_t a = static_cast<std::int8_t>(reader.Byte());
                const std::int32_t b = static_cast<std::int8_t>(reader.Byte());
                Managed([&] { ZuvEvovado::SetCoincident(groups, a, b); });
                break;
            }
            case OpCode::Add:
            {
                const std::int32_t group = static_cast<std::int8_t>(reader.Byte());
                const std::int32_t vertex = static_cast<std::int8_t>(reader.Byte());
                Managed([&] { ZuvEvovado::AddToGroup(groups, group, vertex); });
                break;
            }
            case OpCode::AddRange:
            {
                const std::int32_t group = static_cast<std::int8_t>(reader.Byte());
                const IndexList indexes = reader.List();
                Managed([&]
                        { ZuvEvovado::AddRangeToGroup(groups, group, ZuvEvovado::MakeIndexArray(indexes)); });
                break;
            }
            case OpCode::Remove:
            {
                const IndexList values = reader.List();
                Managed([&] { ZuvEvovado::RemoveValues(groups, values); });
                break;
            }
            case OpCode::RemoveShift:
            {
                const IndexList removed = reader.List();
                Managed([&] { ZuvEvovado::RemoveAndShift(groups, removed); });
                break;
            }
            case OpCode::Face:
            {
                // Read in its own statement, since the order of the two reads would be unspecified
                // inside the call below. Four possible values make it likely that several faces
                // share a material.
                const ZuvEvovado::MaterialId material = reader.Byte() % 4;
                // The list may be empty, may not be a multiple of three and is not checked against
                // the positions.
                faces.emplace_back(ZuvEvovado::MakeIndexArray(reader.List()), material);
                break;
            }
            case OpCode::Query:
            {
                const IndexList vertices = reader.List();
                // Each query has its own wrapper so that a throw in one does not skip the next.
                Managed([&] { (void)ZuvEvovado::GetAllIndexesInGroups(groups, vertices); });
                Managed([&] { (void)ZuvEvovado::GetFirstIndexPerGroup(groups, vertices); });
                Managed(
                    [&]
                    {
                        const ZuvEvovado::SharedIndexMap lookup = ZuvEvovado::BuildSharedIndexMap(groups);
                        std::vector<ZuvEvovado::MeshEdge> edges;
                        // Vertices are taken in pairs and an odd last one is dropped: 0, 1, 5, 3
                        // gives the edges 0-1 and 5-3.
                        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
                            edges.emplace_back(vertices[i], vertices[i + 1]);
                        (void)ZuvEvovado::GetSharedEdgeRecordSet(edges, lookup);
                    });
                break;
            }
            // Cannot be reached because of the modulus above; it keeps the switch covering every
            // enumerator.
            case OpCode::Count:
                break;
        }
    }
    CheckFaces(faces);
}

// Writes programs in the input format.
class ProgramWriter
{
public:
    // Must mirror what Run reads: a count byte, then each component low byte first. More than 64
    // positions would be reduced by the reader's modulus, and the leftover bytes would decode as
    // operations.
    ProgramWriter& Positions(const std::vector<std::array<std::int16_t, 3>>& positions)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(positions.size()));
        for (const auto& position : positions)
            for (std::int16_t component : position)
            {
                // Going through the unsigned type keeps the bit pattern of negative values: -32768
                // is written as 00 80.
                m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(component) & 0xFF));
                m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(component) >> 8));
            }
        return *this;
    }
    // Adds no count byte, so on its own it suits operations with fixed arguments: Coincide with 1
    // and 3 becomes 1, 1, 3.
    ProgramWriter& Op(OpCode code, std::vector<std::int8_t> arguments = {})
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(code));
        for (std::int8_t argument : arguments)
            m_Bytes.push_back(static_cast<std::uint8_t>(argument));
        return *this;
    }
    // Writes the prefix, the count and then the list, so AddRange on group 0 with 13 and 14
    // becomes 3, 0, 2, 13, 14. Lists must stay within 24 entries to survive the reader's modulus.
    ProgramWriter& ListOp(OpCode code, std::vector<std::int8_t> prefix, const std::vector<std::int8_t>& list)
    {
        prefix.push_back(static_cast<std::int8_t>(list.size()));
        prefix.insert(prefix.end(), list.begin(), list.end());
        return Op(code, prefix);
    }
    void Save(const char* folder, const char* name) const
    {
        const std::string path = std::string(folder) + "/" + name;
        // Binary mode keeps the bytes unchanged on every platform. The folder must already exist,
        // as fopen does not create it.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file) != m_Bytes.size())
        {
            std::fprintf(stderr, "fuzz_mesh_records: cannot write the seed %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(file);
    }

private:
    std::vector<std::uint8_t> m_Bytes;
};

void WriteSeeds(const char* folder)
{
    // A quad's corners, each twice (the two triangles' vertices), a little noise on some.
    const std::vector<std::array<std::int16_t, 3>> quad = {{0, 0, 0},     {997, 0, 0},  {0, 997, 0},
                                                           {997, 997, 0}, {1, 0, 0},    {997, 0, 0},
                                                           {0, 997, 1},   {997, 997, 0}};
    ProgramWriter()
        .Positions(quad)
        .ListOp(OpCode::Face, {0}, {0, 1, 2, 1, 3, 2})
        .ListOp(OpCode::Face, {1}, {4, 5, 6})
        .ListOp(OpCode::Face, {1}, {0, 1, 2, 0, 1, 3})
        .ListOp(OpCode::Query, {}, {0, 1, 5, 3})
        .Save(folder, "quad_faces");
    // Covers indexes beyond the eight positions (9, 12, 13, 14), a negative group and a value
    // listed twice for removal.
    ProgramWriter()
        .Positions(quad)
        .ListOp(OpCode::Merge, {}, {2, 0, 9})
        .Op(OpCode::Coincide, {1, 3})
        .Op(OpCode::Add, {-1, 12})
        .ListOp(OpCode::AddRange, {0}, {13, 14})
        .ListOp(OpCode::Remove, {}, {3, 1, 1})
        .ListOp(OpCode::RemoveShift, {}, {1, 2})
        .ListOp(OpCode::Query, {}, {0, 2, 4})
        .Save(folder, "group_edits");
    // Combines the two special components with an index far past the three positions, an empty
    // face and a face whose six indexes are all 0.
    ProgramWriter()
        .Positions({{-32768, 0, 0}, {32767, 5, 5}, {3, 3, 3}})
        .Op(OpCode::Coincide, {0, 99})
        .ListOp(OpCode::Face, {2}, {})
        .ListOp(OpCode::Face, {3}, {0, 0, 0, 0, 0, 0})
        .Save(folder, "bad_values");
}
} // namespace

extern "C" const char* __asan_default_options()
{
    // AddressSanitizer asks this function for its defaults. With the option at 0, locals stay on
    // the real stack instead of in separately allocated fake frames.
    return "detect_stack_use_after_return=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once before the first input, so the runtime is up before any managed
    // operation runs.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    FuzzWriteSeedsIfAsked("MESH_RECORDS_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Groups and faces are local to Run, so none of them carry over from one input to the next.
    Run(data, size);
    return 0;
}
