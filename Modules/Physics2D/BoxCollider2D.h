#pragma once
// BoxCollider2D: a rectangle of `m_Size` around `m_Offset` in the collider's local space, rounded by
// `m_EdgeRadius`. Its four corners are mapped into the body's frame; a quadrilateral the map
// flattens (an edge of 0.0025 or less) or puts farther than 1e6 from the origin is skipped, and a box
// without one gives shape error 1. CheckConsistency resets a non-finite size to (1, 1), raises each
// component to at least 0.0001 and keeps the edge radius in [0, 1000000].
//
// Stored form, version 2: the collider's fields, "m_SpriteTilingProperty" (meta 0x800011),
// "m_AutoTiling" (meta 0x800000), align, "m_Size" (meta 0x200000), "m_EdgeRadius". Version 1 also
// stored "m_Center", read into the offset (a non-finite one becomes (0, 0)).
//
// Main thread only.

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/Math/Vector4.h"

inline constexpr int32_t kBoxCollider2DClassID = 61;

// The sprite tiling values a collider keeps (stored as "SpriteTilingProperty"), in stored order:
// "border", "pivot", "oldSize", "newSize", "adaptiveTilingThreshold", "drawMode", "adaptiveTiling",
// align. The renderer's tiling message carries the same values.
struct ColliderSpriteTiling
{
    Vector4f border;
    Vector2f pivot;
    Vector2f oldSize;
    Vector2f newSize;
    float adaptiveTilingThreshold = 0.0f;
    int32_t drawMode = 0;
    bool adaptiveTiling = false;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    DECLARE_OBJECT_TRANSFER(BoxCollider2D)
public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    static bool RegisterBoxCollider2DClass(const char* moduleName = "Physics2D");

    void Reset() override;
    void CheckConsistency() override;
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                          const ColliderMatrix2D& matrix) override;

    // Negative or non-finite components become 0; rebuilds the shapes.
    void SetSize(const Vector2f& size);
    Vector2f GetSize() const { return m_Size; }
    void SetEdgeRadius(float radius);
    float GetEdgeRadius() const { return m_EdgeRadius; }

    ColliderSpriteTiling m_SpriteTilingProperty;
    bool m_AutoTiling = false;
    Vector2f m_Size{1.0f, 1.0f};
    float m_EdgeRadius = 0.0f;
};
