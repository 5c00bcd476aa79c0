#pragma once
// PolygonCollider2D: any set of closed paths in the collider's local space (`m_Points`), cut into
// convex pieces of at most eight points in the body's frame (odd winding: a path inside another is
// a hole, a self-crossing path keeps the parts it covers an odd number of times). Path 0 must have
// at least three points or the collider builds nothing (shape error 1); pieces the weld (0.0025) or
// the convexity check rejects are skipped with shape error 2. A path point that is not finite or
// lies farther than 1e6 from the origin ends that path. As a composite's contributor it gives its
// outline as integer paths. Following a sliced or tiled sprite (auto tiling), the paths are first
// laid out as the renderer draws the sprite (ColliderShapeTiling.h) and the placed pieces merged.
//
// Stored form (no class version): the collider's fields, "m_SpriteTilingProperty" (meta 0x800011),
// "m_AutoTiling" (meta 0x800000), align, "m_Points" ("Polygon2D": "m_Paths", a "vector" of "vector"
// of "Vector2f"). Data that named the points "m_Poly" still loads. CheckConsistency turns every
// non-finite point into (0, 0).
//
// Main thread only.

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Geometry/Polygon2D.h"

class MessageHandler;

inline constexpr int32_t kPolygonCollider2DClassID = 60;
inline constexpr float kPolygonWeldDistance2D = 0.0025f;

class PolygonCollider2D : public Collider2D, public ColliderTilingExtension
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
    DECLARE_OBJECT_TRANSFER(PolygonCollider2D)
public:
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    // Registers the class, the older field name "m_Poly" and its "OnSpriteTilingPropertyChange"
    // handler.
    static bool RegisterPolygonCollider2DClass(const char* moduleName = "Physics2D");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    // The collider's defaults, the extension's reset, no path.
    void Reset() override;
    // The fit: the sprite renderer's sprite's physics shape (else its traced outline) when it has a
    // sprite; otherwise a pentagon over the renderer's bounds (radius 1 at the origin without a
    // renderer). Either way the sprite renderer's tiling state is taken.
    void PostReset() override;
    void OnTilingChangedSlot() override { RecreateShapesSlot(nullptr); }
    void CheckConsistency() override;
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                          const ColliderMatrix2D& matrix) override;
    CompositeUsage2D GetCompositeUsageSlot() const override { return CompositeUsage2D::kPaths; }
    bool GetCompositePathsSlot(ColliderIntPaths2D& out, const ColliderMatrix2D& matrix) override;
    // Path 0 becomes the polygon's first path; rebuilds.
    void OnPolygonChangedSlot(const Polygon2D& polygon) override;

    // An empty array changes nothing (false); otherwise the points become the only path.
    bool SetPoints(const Vector2f* points, size_t count);
    // A copy of path 0, empty without a path.
    Polygon2DPath GetPoints() const;
    // An empty array changes nothing; a bad index is refused with the polygon's message.
    bool SetPath(int index, const Vector2f* points, size_t count);
    // A copy of the path, empty for any index outside 0 to the path count - 1.
    Polygon2DPath GetPath(int index) const;
    size_t GetPathCount() const { return m_Points.GetPathCount(); }
    void SetPathCount(size_t count);
    const Polygon2D& GetPolygon() const { return m_Points; }

    Polygon2D m_Points;

private:
    // False (shape error 1) without a game object active in the hierarchy or a path 0 of three points.
    bool HasBuildablePaths();
};
