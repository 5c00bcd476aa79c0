/*
 * Merges duplicate vertices in place and renumbers the index array to match. WeldVertices
 * validates its input before it writes to the mesh arrays, then walks the vertices once: each is
 * hashed by position, looked up among the vertices kept so far, and either mapped to a kept one or
 * appended to the output. The remap filled on the way then drives the index rewrite, and
 * WeldVertexPositions runs the same path without attributes.
 */
#include "Runtime/Geometry/VertexWelding.h"

#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Unsigned arithmetic wraps, so overflow is well defined here. The shifts fold high bits into the
// low ones, which are the bits the bucket mask keeps.
uint32_t HashPosition(const Vector3f& p)
{
    uint32_t h = FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z);
    h &= 0x7FFFFFFFu;
    return h ^ (h >> 12) ^ (h >> 22);
}

// Rounds up to a power of two (5 gives 8, 8 gives 8), so that buckets - 1 works as a bit mask.
size_t BucketCountFor(size_t count)
{
    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    return buckets;
}

bool AttributesMatch(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    for (int i = 0; i < 4; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as a mismatch.
        if (!(std::fabs(a.values[i] - b.values[i]) <= kWeldAttributeTolerance))
            return false;
    }
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    const size_t count = positions.size();
    const bool hasAttributes = !attributes.empty();
    if (hasAttributes && attributes.size() != count)
    {
        ErrorStringMsg("WeldVertices: %zu attribute records for %zu vertices; the weld is refused",
                       attributes.size(), count);
        remap.clear();
        return false;
    }
    // Checked before anything moves: the rewrite reads remap[k] for every index k.
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= count)
        {
            ErrorStringMsg("WeldVertices: index %u at position %zu is out of range for %zu vertices; the "
                           "weld is refused",
                           indices[i], i, count);
            remap.clear();
            return false;
        }
    }
    if (!remap.resize_uninitialized(count))
        return false;
    if (count == 0)
        return false;

    const size_t buckets = BucketCountFor(count);
    int32_t* table =
        static_cast<int32_t*>(MALLOC_WITH_LABEL(kMemTempAlloc, (buckets + count) * sizeof(int32_t)));
    if (table == nullptr)
    {
        ErrorStringMsg("WeldVertices: no memory for the table of %zu vertices", count);
        remap.clear();
        return false;
    }
    // One block holds both arrays: the bucket heads, then one chain link per possible output
    // vertex. -1 ends a chain.
    int32_t* heads = table;
    int32_t* next = table + buckets;
    for (size_t b = 0; b < buckets; ++b)
        heads[b] = -1;

    Vector3f* pos = positions.data();
    WeldVertexAttributes* attr = hasAttributes ? attributes.data() : nullptr;
    const size_t mask = buckets - 1;
    size_t output = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f p = pos[j];
        const size_t bucket = HashPosition(p) & mask;
        int32_t match = -1;
        for (int32_t candidate = heads[bucket]; candidate != -1; candidate = next[candidate])
        {
            const Vector3f& c = pos[candidate];
            if (c.x == p.x && c.y == p.y && c.z == p.z &&
                (attr == nullptr || AttributesMatch(attr[j], attr[candidate])))
            {
                match = candidate;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = match;
            continue;
        }
        // output never exceeds j, so writing pos[output] cannot overwrite a vertex still to be
        // read. With positions A, B, A, C the remap becomes 0, 1, 0, 2 and C moves to slot 2.
        remap[j] = int32_t(output);
        pos[output] = p;
        if (attr != nullptr)
            attr[output] = attr[j];
        next[output] = heads[bucket];
        heads[bucket] = int32_t(output);
        ++output;
    }
    FREE_WITH_LABEL(kMemTempAlloc, table);

    // When nothing merged, every write above put a vertex back in its own slot.
    if (output == count)
        return false;
    positions.resize_uninitialized(output);
    if (hasAttributes)
        attributes.resize_uninitialized(output);
    for (uint32_t& index : indices)
        index = uint32_t(remap[index]);
    return true;
}

bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                         dynamic_array<int32_t>& remap)
{
    dynamic_array<WeldVertexAttributes> noAttributes(kMemDynamicArray);
    return WeldVertices(positions, noAttributes, indices, remap);
}
