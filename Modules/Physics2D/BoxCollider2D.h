#pragma once
// BoxCollider2D: a rectangle of `m_Size` around `m_Offset` in the collider's local space, rounded by
// `m_EdgeRadius`. Its four corners are mapped into the body's frame; a quadrilateral the map
// flattens (an edge of 0.0025 or less) or puts farther than 1e6 from the origin is skipped, and a box
// without one gives shape error 1. CheckConsistency resets a non-finite size to (1, 1), raises each
// component to at least 0.0001 and keeps the edge radius in [0, 1000000].
//
// With auto tiling on and a sliced or tiled sprite renderer's state, the rectangle is first placed in
// the renderer's layout (ColliderShapeTiling.h): one rectangle, or one per tile where the box repeats
// with the middle slices. Added to a game object, the box fits the sprite's untiled bounds (else the
// renderer's local bounds) and takes the sprite renderer's tiling state.
//
// Stored form, version 2: the collider's fields, "m_SpriteTilingProperty" (meta 0x800011),
// "m_AutoTiling" (meta 0x800000), align, "m_Size" (meta 0x200000), "m_EdgeRadius". Version 1 also
// stored "m_Center", read into the offset (a non-finite one becomes (0, 0)).
//
// Main thread only.

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ColliderTilingExtension.h"

class MessageHandler;

inline constexpr int32_t kBoxCollider2DClassID = 61;

class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    DECLARE_OBJECT_TRANSFER(BoxCollider2D)
public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    // Registers the class with its "OnSpriteTilingPropertyChange" handler.
    static bool RegisterBoxCollider2DClass(const char* moduleName = "Physics2D");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    // The collider's defaults, the extension's reset, size (1, 1) and edge radius 0.
    void Reset() override;
    // The fit: size and offset from the sprite's untiled bounds, else the renderer's local bounds;
    // without either both stay.
    void PostReset() override;
    void OnTilingChangedSlot() override { RecreateShapesSlot(nullptr); }
    void CheckConsistency() override;
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                          const ColliderMatrix2D& matrix) override;

    CompositeUsage2D GetCompositeUsageSlot() const override { return CompositeUsage2D::kShapes; }
    // The box fitted around every finite point of the polygon (offset at the centre); no point, no change.
    void OnPolygonChangedSlot(const Polygon2D& polygon) override;

    // Nothing within 1e-5 of the stored size; otherwise each component (negative or non-finite as 0)
    // is raised to at least 0.0001, stored, and the shapes rebuilt.
    void SetSize(const Vector2f& size);
    Vector2f GetSize() const { return m_Size; }
    void SetEdgeRadius(float radius);
    float GetEdgeRadius() const { return m_EdgeRadius; }

    Vector2f m_Size{1.0f, 1.0f};
    float m_EdgeRadius = 0.0f;
};
