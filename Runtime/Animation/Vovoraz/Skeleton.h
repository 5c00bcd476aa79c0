#pragma once
// Skeletons and their poses. A skeleton is a flat array of nodes in which every node's parent comes before
// it (node 0 is the root); a pose holds one xform (SkeletonPose) or one 3x4 matrix (AffinePose) per node,
// in local space (relative to the parent) or in global space (relative to the skeleton's root space).
//
// The operations report nothing and trust their arguments: node indices are below the skeleton's node
// count and poses hold at least as many entries as the skeleton has nodes. They keep no state and may run
// on any thread, as long as no two threads write one pose at a time.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/OffsetPtr.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

struct SkeletonNode
{
    int32_t m_ParentIndex = -1; // -1 for a root
    int32_t m_AxesIndex = -1;   // -1 when the node has no joint frame

    static constexpr size_t kStoredBytes = 8;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentIndex, "m_ParentId");
        transfer.Transfer(m_AxesIndex, "m_AxesId");
    }
};

// A node's joint frame and limits, read by the humanoid routines.
struct alignas(16) Axes
{
    float4 m_PreRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_Sign{1.0f, 1.0f, 1.0f, 1.0f};
    float4 m_LimitMin{};
    float4 m_LimitMax{};
    float m_Length = 1.0f; // along the bone's local x axis
    int32_t m_Type = 0;

    static constexpr size_t kStoredBytes = 88;
    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreRotation, "m_PreQ", kVectorLaneMetaFlag);
        transfer.Transfer(m_PostRotation, "m_PostQ", kVectorLaneMetaFlag);
        transfer.Transfer(m_Sign, "m_Sgn", kVectorLaneMetaFlag);
        transfer.Transfer(m_LimitMin, "m_LimitMin", kVectorLaneMetaFlag);
        transfer.Transfer(m_LimitMax, "m_LimitMax", kVectorLaneMetaFlag);
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_Nodes;
    OffsetPtr<uint32_t> m_NodeIDs; // the hash of each node's transform path
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesList;

    // The stored limit of a skeleton's node and joint-frame counts.
    static constexpr uint32_t kMaxStoredNodes = 1u << 16;
    static const char* GetTypeString() { return "Skeleton"; }
    // Stored as the nodes, the node IDs (a count of their own: a read whose ID count differs from the
    // node count keeps no IDs, which the avatar's check refuses) and the joint frames.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_Node", m_NodeCount, m_Nodes, kNoTransferMetaFlags, kMaxStoredNodes);
        uint32_t idCount = m_NodeIDs.IsNull() ? 0 : m_NodeCount;
        if constexpr (TransferFunction::IsReading())
            idCount = 0;
        TransferOffsetArray(transfer, "m_ID", idCount, m_NodeIDs, kNoTransferMetaFlags, kMaxStoredNodes);
        if constexpr (TransferFunction::IsReading())
            if (idCount != m_NodeCount)
                m_NodeIDs.Set(nullptr);
        TransferOffsetArray(transfer, "m_AxesArray", m_AxesCount, m_AxesList, kNoTransferMetaFlags,
                            kMaxStoredNodes);
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_Poses;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_X", m_Count, m_Poses, kNoTransferMetaFlags,
                            Skeleton::kMaxStoredNodes);
    }
};

// Three basis columns and the translation column; each column's fourth lane is 0 in an affine matrix.
struct alignas(16) AffineX
{
    float4 m_Col0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 m_Col1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 m_Col2{0.0f, 0.0f, 1.0f, 0.0f};
    float4 m_T{};
};

struct AffinePose
{
    uint32_t m_Count = 0;
    OffsetPtr<AffineX> m_Matrices;
};

// Creation: the header, then one block of the skeleton's node count of identity entries; a skeleton
// without nodes gets the header alone with a null pointer. Null when the allocator refuses the header or
// the block (a header whose block was refused goes back).
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator);
AffinePose* CreateAffinePose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator);
// A null pose is ignored.
void DestroySkeletonPose(SkeletonPose* pose, memory::RuntimeBaseAllocator& allocator);
void DestroyAffinePose(AffinePose* pose, memory::RuntimeBaseAllocator& allocator);

// The mask's header, then count elements copied from elements (zero without them); no block for a count
// of 0.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements,
                                 memory::RuntimeBaseAllocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::RuntimeBaseAllocator& allocator);
// A copy of mask (header and elements) in allocator's memory.
SkeletonMask* SkeletonMaskCopy(const SkeletonMask& mask, memory::RuntimeBaseAllocator& allocator);

// Copies the first min(source count, destination count) entries.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// Entry by entry over the smaller count: basis columns = the rotation's columns scaled by s.x, s.y, s.z,
// translation = t.
void SkeletonPoseToAffine(const SkeletonPose& source, AffinePose& destination);
// destination[index[i]] = source[i] for i < count, skipping index -1.
void SkeletonPoseScatter(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                         const int32_t* index);

// Local to global over the whole skeleton, one forward pass.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void AffinePoseComputeGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global);

// The global xform of node index from the local pose, its ancestors first, up to the root or to stop,
// whose parent's global entry is taken as valid (index = stop recomputes that one node).
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t index, int32_t stop);
// The local xforms from node index up through stop (or the root) from the global pose.
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t index, int32_t stop);
// The same two passes for rotations alone (normalised); t and s are not written.
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, int32_t index, int32_t stop);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global,
                                           SkeletonPose& local, int32_t index, int32_t stop);

// The global rotation of node index, corrected at every ancestor for the axes its local scale mirrors;
// not normalised.
float4 SkeletonComputeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t index);

// The first node whose ID is id, or -1.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// out[i] = the destination node with source node i's ID, or -1; out holds the source's node count.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& source, const Skeleton& destination);
// out (the destination's node count) = -1, then out[index[i]] = i for every mapped source node i.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton& source,
                                    const Skeleton& destination);

} // namespace vovoraz
