#pragma once
// CompositeCollider2D: one outline merged from the colliders attached to the rigidbody on its own
// game object. Every enabled collider there with `m_UsedByComposite` set hands its geometry over
// instead of making shapes: boxes their polygons (a non-zero union, edge radius ignored), polygon
// colliders their integer outline paths (an even-odd union, so a path inside another stays a hole).
// Each contributor's part is kept as a record of integer paths (1e7 units per world unit); the
// records are united (non-zero) into `m_CompositePaths`, which are built into closed chains
// (`m_GeometryType` 0) or convex pieces (1). Points closer than the weld distance (the vertex
// distance, at least 0.005) are welded.
//
// A composite cannot be disabled. With `m_GenerationType` 1 contributor changes update the records
// but the shapes wait for the next build made for another reason. "OnCompositeColliderAdded" and
// "OnCompositeColliderRemoved" (data: the composite) go to its transform and every one below it,
// under a hold that keeps the contributors from rebuilding the composite once each.
//
// Stored form (no class version): the collider's fields, then with meta 0x800000 "m_GeometryType",
// "m_GenerationType", "m_EdgeRadius", "m_ColliderPaths" (a "vector" of "SubCollider": "m_Collider"
// "PPtr<Collider2D>", "m_ColliderPaths" a "vector" of "vector" of "IntPoint"), align,
// "m_CompositePaths" ("Polygon2D" holding "m_Paths"), "m_VertexDistance". A loaded composite builds
// from its stored paths until a contributor changes.
//
// Faults kept out: a path index outside the paths reads nothing; an integer point beyond the
// clipping reach ends its path, and a union the library refuses gives no shapes.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/Geometry/Polygon2D.h"

class MessageHandler;
class Transform;
struct MessageIdentifier;

inline constexpr int32_t kCompositeCollider2DClassID = 66;
inline constexpr float kCompositeMinimumVertexDistance2D = 0.0005f;
inline constexpr float kCompositeMaximumDistance2D = 1000000.0f;
inline constexpr float kCompositeWeldFloor2D = 0.005f;
// Paths shorter than this are welded in a buffer on the stack.
inline constexpr size_t kCompositeOutlineStackPoints = 250;

enum class CompositeGeometryType2D : int32_t
{
    kOutlines = 0,
    kPolygons = 1,
};

enum class CompositeGenerationType2D : int32_t
{
    kSynchronous = 0,
    kManual = 1,
};

extern MessageIdentifier kCompositeColliderAddedMessage;
extern MessageIdentifier kCompositeColliderRemovedMessage;

class CompositeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CompositeCollider2D, Collider2D)
    DECLARE_OBJECT_TRANSFER(CompositeCollider2D)
public:
    using IntPoint = ColliderIntPoint2D;

    // One contributor's part: its instance and its integer paths in the composite's frame.
    struct SubCollider
    {
        PPtr<Collider2D> m_Collider;
        ColliderIntPaths2D m_ColliderPaths;

        static const char* GetTypeString() { return "SubCollider"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    CompositeCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CompositeCollider2D() override;

    // Registers the class; its initialisation registers the two messages' handlers on Collider2D.
    static bool RegisterCompositeCollider2DClass(const char* moduleName = "Physics2D");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    // The collider's defaults; no paths, outlines, synchronous, vertex distance 0.0005, no radius.
    void Reset() override;
    void CheckConsistency() override;
    // Added (with its contributors gathered) or made from code: tells the transforms below; made
    // from code: the paths are merged anew. Then the collider's awake builds.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Tells the transforms below (unless the game object is being destroyed) and forgets the records.
    void Deactivate(DeactivationMode mode) override;
    bool CanBeEnabled() const override { return false; }
    bool GetEnabled() const override { return true; }
    // Always stays enabled.
    void SetEnabled(bool value) override;

    // Nothing with the manual generation type.
    void RecreateShapesSlot(const Rigidbody2D* ignore = nullptr) override;
    // A change of more than 1e-5 marks the paths for merging; then the collider's rule.
    void SetOffset(const Vector2f& offset) override;
    CompositeUsage2D GetCompositeUsageSlot() const override { return CompositeUsage2D::kNone; }
    // The convex pieces (polygon geometry type only).
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                          const ColliderMatrix2D& matrix) override;
    // The chains or the pieces of the merged paths, merging them first when marked.
    bool CreateGeometrySlot(ColliderGeometryList2D& out, const ColliderMatrix2D& matrix) override;

    // A contributor's polygons as its part (non-zero union; radii ignored).
    void AddSubColliderShapes(Collider2D& collider, const std::vector<Solver2D::b2PolygonShape>& shapes);
    // A contributor's outline paths as its part: one path as it is, more under an even-odd union.
    void AddSubColliderPaths(Collider2D& collider, const ColliderIntPaths2D& paths);
    // Drops the contributor's record when listed.
    void RemoveSubCollider(Collider2D& collider);
    bool ListsSubCollider(const Collider2D& collider) const;

    // Copies up to `capacity` points of the path into out and returns how many; 0 for an index
    // outside the paths or no room.
    size_t GetPath(int index, Vector2f* out, size_t capacity) const;
    size_t GetPathCount() const { return m_CompositePaths.GetPathCount(); }
    // The points of every path.
    size_t GetPointCount() const;
    const Polygon2D& GetCompositePaths() const { return m_CompositePaths; }
    const std::vector<SubCollider>& GetSubColliders() const { return m_ColliderPaths; }
    bool IsRegenerationPending() const { return regenerate; }
    bool IsHoldingRegeneration() const { return hold; }
    void SetHoldRegeneration(bool value) { hold = value; }

    // The closed chains of the paths: points welded at `weld`, the last ones within it of the first
    // dropped; paths left with fewer than three points give nothing.
    static bool BuildOutlines(const Polygon2D& paths, float weld, float radius,
                              std::vector<Solver2D::b2ChainShape>& out);

    int32_t m_GeometryType = 0;
    int32_t m_GenerationType = 0;
    float m_VertexDistance = kCompositeMinimumVertexDistance2D;
    float m_EdgeRadius = 0.0f;
    std::vector<SubCollider> m_ColliderPaths;
    Polygon2D m_CompositePaths;

private:
    SubCollider& RecordFor(Collider2D& collider);
    void ContributorChanged();
    // Sends the message with the hold set.
    void Broadcast(const MessageIdentifier& message);
    void GatherContributors(Transform& transform);
    // Merges the records into the paths (marked only); false for an empty or refused union.
    bool MergeRecords(const ColliderMatrix2D& matrix);

    bool regenerate = false;
    bool hold = false;
};
