#pragma once
// The transforms below an animator's root as nodes of an avatar's skeleton: the transform path hashes
// (CRC-32 of the path below the root, names joined with "/"; the root hashes the empty path), the map
// from path hash to transform and skeleton node, the table of bound transforms of an avatar with the
// default pose read from them (or, for an optimised hierarchy, only the transforms kept visible under
// the root), the skeleton pose read from and written to the bound transforms, and the binding output
// (a value array with a per-node table of where each node's position, rotation and scale go).
//
// Ownership: every record is made from the caller's allocator and goes back with its destroy
// function and the same allocator. While bindings live, every transform they hold carries a destroy
// callback that clears its slots, so no read or write reaches a destroyed transform.
// Threads: main thread (they read and write transforms).

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;
class Object;
class Transform;

struct TransformBindingEntry
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t skeletonNode = -1; // -1 when the path is no node
};

// Appends an entry for transform and every transform below it, depth first, a parent before its
// children and children in order; runningHash is the transform's path CRC before its final inversion
// (all ones for the root). The node is, in skeleton mode, the avatar skeleton's node of that ID (-1
// without an avatar or a skeleton), else the first index of the hash among the avatar's path hashes.
// The walk keeps its own stack, so a hierarchy of any depth is walked.
void GenerateTransformBindingMap(Transform& transform, uint32_t runningHash,
                                 dynamic_array<TransformBindingEntry>& out,
                                 const vovoraz::AvatarConstant* avatar, bool skeletonMode);

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t skeletonNode = -1;
    int32_t rootBoneNode = -1;
};

struct AvatarTransformBindings
{
    int32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr; // one per avatar skeleton node, null when unbound
    int32_t rootObjectID = 0;             // the root transform's game object (0 without one)
    int32_t exposedCount = 0;
    ExposedTransform* exposedTransforms = nullptr;
    vovoraz::SkeletonPose* defaultPose = nullptr; // each bound node's local position and rotation when made
};

// The avatar's bound transforms below root: every node of the skeleton gets the first transform of its
// path in map order, apart from the nodes above the human root (the human root's avatar node and its
// ancestors) that the human skeleton does not name; the default pose is read from them. Null (logged)
// when memory cannot be had.
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const vovoraz::AvatarConstant& avatar,
                                                       vovoraz::memory::RuntimeBaseAllocator& allocator);
// For an optimised hierarchy: no node table and no default pose, only the root's children that carry a
// skinned mesh renderer whose mesh names a root bone of the skeleton (rootBoneNode), with their own node.
AvatarTransformBindings* CreateOptimizedTransformBindings(Transform& root,
                                                          const vovoraz::AvatarConstant& avatar,
                                                          vovoraz::memory::RuntimeBaseAllocator& allocator);
// Removes the destroy callbacks and frees the record; null does nothing.
// The transform at or below `start` (the animator's own) whose hierarchy fits the skeleton best, or
// null when none fits at all. The candidates are start and every transform below it, parents before
// their children. With a transform hierarchy a candidate scores the skeleton nodes reached by walking
// the skeleton from node 0 down its children, matching each child node's path hash against the
// candidate's child transforms; without one, the pairs of a direct child and a node whose hash is the
// CRC-32 of the child's name. A later candidate wins only with a strictly higher score, and the search
// ends once the best score reaches the number of candidates still to try.
Transform* FindBestAvatarRoot(Transform& start, const vovoraz::Skeleton& skeleton,
                              bool hasTransformHierarchy);

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings,
                                    vovoraz::memory::RuntimeBaseAllocator& allocator);

// The local position and rotation of each bound node into pose (scale is not read).
void ReadSkeletonPoseFromTransforms(const AvatarTransformBindings& bindings, vovoraz::SkeletonPose& pose);
// From node first on, each bound transform's local position and (normalised) rotation from pose;
// a transform whose values do not change is not marked changed. extraChangeMask marks those systems
// too (0: none). Scale is not written.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const vovoraz::SkeletonPose& pose,
                                   int32_t first, uint64_t extraChangeMask);

// The same rule for the write step's jobs, through the bound transforms' accesses (one per node, as
// taken on the main thread; a null hierarchy or a null slot is skipped): from node first on, each
// bound transform's local position and safely normalised rotation (identity below the 1e-30 squared
// length) through the animated-transform write, which compares each lane with the value held and marks
// the transform and its descendants changed (interestMask systems too) only when a lane differs. Scale
// is not written. True when some transform changed.
bool WriteSkeletonPoseToTransformAccesses(const AvatarTransformBindings& bindings,
                                          const TransformAccess* accesses, size_t accessCount,
                                          const vovoraz::SkeletonPose& pose, int32_t first,
                                          uint64_t interestMask);

// The destroy callback the bindings register: a transform being destroyed leaves every slot that held
// it null.
void OnBoundTransformDestroyed(void* bindings, Object* object, ObjectEventKind event);

// The root bone an optimised hierarchy keeps a transform visible for: the path hash its game object's
// skinned mesh renderer's mesh names as root bone (0 for none). The renderers' module installs it;
// without it no transform is kept.
using SkinnedRootBoneQuery = uint32_t (*)(GameObject& gameObject);
void SetSkinnedRootBoneQuery(SkinnedRootBoneQuery query);

struct BindingOutput
{
    vovoraz::ValueArrayConstant* constant = nullptr;
    vovoraz::ValueArray* values = nullptr;
    uint32_t nodeCount = 0;
    vovoraz::NodeBindingIndices* nodeBindings = nullptr; // one per avatar skeleton node, all -1 when made
    const vovoraz::ValueArrayConstant* description = nullptr; // what it was made from
};

// The first entryCount entries of values copied, the value array of the copy, and the per-node table
// (none without an avatar skeleton). Null (logged) when memory cannot be had.
BindingOutput* CreateBindingOutput(const vovoraz::ValueArrayConstant& description,
                                   const vovoraz::ValueArrayConstant& values, uint32_t entryCount,
                                   const vovoraz::AvatarConstant* avatar,
                                   vovoraz::memory::RuntimeBaseAllocator& allocator);
void DestroyBindingOutput(BindingOutput* output, vovoraz::memory::RuntimeBaseAllocator& allocator);
