/*
 * Allocates poses and masks, converts poses between local and global space, and matches the nodes
 * of two skeletons by ID. Whole-skeleton passes go forward once and rely on a parent being stored
 * before its children, while the chain versions touch just one node's ancestors up to a stop node
 * or the root. The index arrays built at the end are in the form SkeletonPoseScatter takes to
 * carry a pose to another skeleton. A header and its block are two allocations, so each object
 * must go back through its matching destroy function with the allocator that made it.
 */
#include "Runtime/Animation/Vovoraz/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// A header of type Header with a block of count entries of type Entry, each set to fill; the header alone
// for a count of 0. Null when either allocation is refused.
template <class Header, class Entry>
Header* CreateCounted(uint32_t count, OffsetPtr<Entry> Header::*data, const Entry& fill,
                      memory::RuntimeBaseAllocator& allocator)
{
    void* headerMemory = allocator.Allocate(sizeof(Header), alignof(Header));
    if (headerMemory == nullptr)
        return nullptr;
    Header* header = new (headerMemory) Header();
    header->m_Count = count;
    // The count is already stored, and the data pointer stays as the header's constructor left it.
    if (count == 0)
        return header;
    void* block = allocator.Allocate(sizeof(Entry) * count, alignof(Entry));
    if (block == nullptr)
    {
        // The header goes back too, so a refused block leaves nothing allocated.
        allocator.Deallocate(headerMemory);
        return nullptr;
    }
    Entry* entries = static_cast<Entry*>(block);
    // The block is raw memory, so entries are constructed in place, not assigned.
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) Entry(fill);
    (header->*data).Set(entries);
    return header;
}

template <class Header, class Entry>
void DestroyCounted(Header* header, OffsetPtr<Entry> Header::*data, memory::RuntimeBaseAllocator& allocator)
{
    if (header == nullptr)
        return;
    // The block goes first because its address is kept in the header. No destructors run, so
    // entries must not own anything.
    if (Entry* entries = (header->*data).Get())
        allocator.Deallocate(entries);
    allocator.Deallocate(header);
}

// The index must not be negative: -1 would turn into a huge unsigned index, so callers test for -1
// before asking again.
int32_t ParentOf(const Skeleton& skeleton, int32_t index)
{
    return skeleton.m_Nodes[static_cast<uint32_t>(index)].m_ParentIndex;
}

float4 ToFloat4(const float3& v)
{
    return float4{v.x, v.y, v.z, v.unused};
}

// Applies the three basis columns alone; the translation and v's fourth lane are ignored, and a
// caller transforming a point adds m_T itself.
float4 AffineApply(const AffineX& m, const float4& v)
{
    return v.x * m.m_Col0 + v.y * m.m_Col1 + v.z * m.m_Col2;
}

} // namespace

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator)
{
    return CreateCounted(skeleton.m_NodeCount, &SkeletonPose::m_Poses, xform{}, allocator);
}

AffinePose* CreateAffinePose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator)
{
    return CreateCounted(skeleton.m_NodeCount, &AffinePose::m_Matrices, AffineX{}, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::RuntimeBaseAllocator& allocator)
{
    DestroyCounted(pose, &SkeletonPose::m_Poses, allocator);
}

void DestroyAffinePose(AffinePose* pose, memory::RuntimeBaseAllocator& allocator)
{
    DestroyCounted(pose, &AffinePose::m_Matrices, allocator);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements,
                                 memory::RuntimeBaseAllocator& allocator)
{
    SkeletonMask* mask = CreateCounted(count, &SkeletonMask::m_Data, SkeletonMaskElement{}, allocator);
    // Without elements the entries keep the default written at creation.
    if (mask != nullptr && count != 0 && elements != nullptr)
        std::copy(elements, elements + count, mask->m_Data.Get());
    return mask;
}

SkeletonMask* SkeletonMaskCopy(const SkeletonMask& mask, memory::RuntimeBaseAllocator& allocator)
{
    return CreateSkeletonMask(mask.m_Count, mask.m_Data.Get(), allocator);
}

void DestroySkeletonMask(SkeletonMask* mask, memory::RuntimeBaseAllocator& allocator)
{
    DestroyCounted(mask, &SkeletonMask::m_Data, allocator);
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination.m_Poses[i] = source.m_Poses[i];
}

void SkeletonPoseToAffine(const SkeletonPose& source, AffinePose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = source.m_Poses[i];
        float3 c0, c1, c2;
        QuatToMatrixColumns(x.q, c0, c1, c2);
        AffineX& m = destination.m_Matrices[i];
        // Each column is scaled by its own component: no rotation with a scale of (2, 1, 1) gives
        // a first column of (2, 0, 0).
        m.m_Col0 = ToFloat4(x.s.x * c0);
        m.m_Col1 = ToFloat4(x.s.y * c1);
        m.m_Col2 = ToFloat4(x.s.z * c2);
        m.m_T = ToFloat4(x.t);
    }
}

void SkeletonPoseScatter(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                         const int32_t* index)
{
    // Destination entries that no index names keep their old values; when two indices are equal,
    // the later one wins.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (index[i] != -1)
            destination.m_Poses[static_cast<uint32_t>(index[i])] = source.m_Poses[i];
    }
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_NodeCount == 0)
        return;
    global.m_Poses[0] = local.m_Poses[0];
    // Parents are read without a test for -1, so node 0 must be the one root. A parent's global
    // entry is ready because its index is lower.
    for (uint32_t i = 1; i < skeleton.m_NodeCount; ++i)
    {
        const uint32_t parent = static_cast<uint32_t>(skeleton.m_Nodes[i].m_ParentIndex);
        global.m_Poses[i] = XformMul(global.m_Poses[parent], local.m_Poses[i]);
    }
}

void AffinePoseComputeGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global)
{
    if (skeleton.m_NodeCount == 0)
        return;
    global.m_Matrices[0] = local.m_Matrices[0];
    for (uint32_t i = 1; i < skeleton.m_NodeCount; ++i)
    {
        const AffineX& p = global.m_Matrices[static_cast<uint32_t>(skeleton.m_Nodes[i].m_ParentIndex)];
        const AffineX& l = local.m_Matrices[i];
        // Built in a temporary so that, when local and global are the same pose, l does not change
        // while its columns are still being read.
        AffineX r;
        r.m_Col0 = AffineApply(p, l.m_Col0);
        r.m_Col1 = AffineApply(p, l.m_Col1);
        r.m_Col2 = AffineApply(p, l.m_Col2);
        // A parent scaled by 2 at x = 1 puts a child with local x = 3 at 1 + 2·3 = 7.
        r.m_T = p.m_T + AffineApply(p, l.m_T);
        global.m_Matrices[i] = r;
    }
}

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t index, int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, index);
    const uint32_t n = static_cast<uint32_t>(index);
    if (parent == -1)
    {
        global.m_Poses[n] = local.m_Poses[n];
        return;
    }
    // Recursion settles the ancestors before this node. If stop is not on the path, it runs up to
    // the root.
    if (index != stop)
        SkeletonPoseComputeGlobalChain(skeleton, local, global, parent, stop);
    global.m_Poses[n] = XformMul(global.m_Poses[static_cast<uint32_t>(parent)], local.m_Poses[n]);
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t index, int32_t stop)
{
    // A plain loop from child to parent is enough, since every value read comes from the global
    // pose. The node at stop is still written before the loop ends.
    while (true)
    {
        const int32_t parent = ParentOf(skeleton, index);
        const uint32_t n = static_cast<uint32_t>(index);
        if (parent == -1)
        {
            local.m_Poses[n] = global.m_Poses[n];
            return;
        }
        local.m_Poses[n] = XformInvMul(global.m_Poses[static_cast<uint32_t>(parent)], global.m_Poses[n]);
        if (index == stop)
            return;
        index = parent;
    }
}

void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, int32_t index, int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, index);
    const uint32_t n = static_cast<uint32_t>(index);
    if (parent == -1)
    {
        global.m_Poses[n].q = local.m_Poses[n].q;
        return;
    }
    if (index != stop)
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, parent, stop);
    // Normalising at each node keeps rounding errors from building up along a long chain.
    global.m_Poses[n].q =
        QuatNormalize(QuatMul(global.m_Poses[static_cast<uint32_t>(parent)].q, local.m_Poses[n].q));
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global,
                                           SkeletonPose& local, int32_t index, int32_t stop)
{
    while (true)
    {
        const int32_t parent = ParentOf(skeleton, index);
        const uint32_t n = static_cast<uint32_t>(index);
        if (parent == -1)
        {
            local.m_Poses[n].q = global.m_Poses[n].q;
            return;
        }
        // The conjugate stands for the inverse, which holds only for unit rotations, so the global
        // rotations must be normalised.
        local.m_Poses[n].q = QuatNormalize(
            QuatMul(QuatConj(global.m_Poses[static_cast<uint32_t>(parent)].q), global.m_Poses[n].q));
        if (index == stop)
            return;
        index = parent;
    }
}

float4 SkeletonComputeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t index)
{
    float4 r = local.m_Poses[static_cast<uint32_t>(index)].q;
    for (int32_t a = ParentOf(skeleton, index); a != -1; a = ParentOf(skeleton, a))
    {
        const xform& ancestor = local.m_Poses[static_cast<uint32_t>(a)];
        // signbit also counts -0.0 as negative. The node's own scale is not looked at, only those
        // of its ancestors.
        const bool nx = std::signbit(ancestor.s.x), ny = std::signbit(ancestor.s.y),
                   nz = std::signbit(ancestor.s.z);
        // An axis is mirrored when the other two scale components differ in sign.
        if (ny != nz)
            r.x = -r.x;
        // For a scale of (-1, 1, 1), x is kept while y and z change sign, as in a mirror across
        // the plane normal to x.
        if (nx != nz)
            r.y = -r.y;
        if (nx != ny)
            r.z = -r.z;
        r = QuatMul(ancestor.q, r);
    }
    return r;
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
    {
        if (skeleton.m_NodeIDs[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Runs a linear search for each source node, so the cost grows with the product of the two node
// counts.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& source, const Skeleton& destination)
{
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        out[i] = SkeletonFindNode(destination, source.m_NodeIDs[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton& source,
                                    const Skeleton& destination)
{
    // Filled first, as destination nodes without a source are never reached below. With three
    // nodes on each side, index {1, -1, 0} gives {2, 0, -1}.
    for (uint32_t i = 0; i < destination.m_NodeCount; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
    {
        if (index[i] != -1)
            out[static_cast<uint32_t>(index[i])] = static_cast<int32_t>(i);
    }
}

} // namespace vovoraz
