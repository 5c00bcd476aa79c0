#pragma once
// ReflectionProbeAnchorManager: the world positions of every transform that renderers name as their
// probe anchor, cached and kept current through two change systems:
// - "ReflectionProbeAnchorManager::kChangeSystem" (transform changes: position, rotation, scale),
//   whose changed anchors get their positions recomputed in UpdateAnchors;
// - "ReflectionProbeAnchorManager::kHierarchyChangeSystem" (hierarchy changes), whose callback drops
//   the interest of a changed anchor and makes it pending: its position is computed directly by the
//   next UpdateAnchors.
// Anchors are counted (several renderers may share one). An anchor whose transform no longer
// resolves stays pending with its last cached position until it resolves again or its last user
// removes it.
//
// Also: the selection box a renderer chooses its probes by (GetProbeSelectionBox).
//
// Threads: main thread; made and destroyed with the reflection-probe manager.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/HashTable.h"

class Transform;
struct AABB;

class ReflectionProbeAnchorManager
{
public:
    static void Create();
    static void Destroy();
    static ReflectionProbeAnchorManager* Get();

    ReflectionProbeAnchorManager();
    ~ReflectionProbeAnchorManager();
    ReflectionProbeAnchorManager(const ReflectionProbeAnchorManager&) = delete;
    ReflectionProbeAnchorManager& operator=(const ReflectionProbeAnchorManager&) = delete;

    // A renderer gained the anchor (its transform's instance ID; 0 is ignored).
    void AddAnchor(int32_t anchorID);
    // A renderer lost it.
    void RemoveAnchor(int32_t anchorID);
    // Pending anchors that resolve get their positions and interests; changed anchors are recomputed.
    void UpdateAnchors();

    bool IsAnchor(int32_t anchorID) const { return m_Anchors.contains(anchorID); }
    bool IsPending(int32_t anchorID) const { return m_Pending.contains(anchorID); }
    int32_t GetReferenceCount(int32_t anchorID) const;
    // The cached position; false when the ID is no anchor.
    bool GetAnchorPosition(int32_t anchorID, Vector3f& position) const;
    size_t GetAnchorCount() const { return m_Anchors.size(); }

    int32_t GetChangeSystem() const { return m_ChangeSystem; }
    int32_t GetHierarchyChangeSystem() const { return m_HierarchyChangeSystem; }

    // The hierarchy-change callback's work for one transform.
    void OnHierarchyChanged(Transform& transform);

private:
    struct Anchor
    {
        int32_t referenceCount = 0;
        Vector3f position{0.0f, 0.0f, 0.0f};
    };

    void SetInterest(Transform& transform, bool interested) const;

    HashSet<int32_t> m_Pending;
    HashMap<int32_t, Anchor> m_Anchors;
    int32_t m_ChangeSystem = -1;
    int32_t m_HierarchyChangeSystem = -1;
};

// The box a renderer chooses its probes by, and the probe an anchor names outright.
struct ProbeSelection
{
    Vector3f center;
    Vector3f extents;
    // The record index of the anchor's own cube probe, -1 for none; its importance, -1 for none.
    int16_t anchorProbeIndex = -1;
    int16_t anchorProbeImportance = -1;
};
// No anchor: the renderer's box. An anchor whose game object has a cube probe with a record: the
// renderer's box and that probe. Any other anchor: the renderer's extents around the anchor's cached
// position.
ProbeSelection GetProbeSelectionBox(int32_t anchorID, const AABB& rendererBounds);
