#pragma once
// ColliderTilingExtension: the second base of the box and polygon 2D colliders. It keeps a copy of
// the sprite renderer's tiling state (`m_SpriteTilingProperty`, stored by the collider), tells
// whether the collider's geometry follows it (`m_AutoTiling` set and a draw mode other than simple)
// and asks the collider to rebuild when the renderer reports a different state. It holds no geometry.
//
// Two tiling states are equal when border, pivot and both sizes are equal float for float (a NaN is
// never equal), the draw mode and the adaptive flag are equal, and the thresholds differ by at most
// 1e-6.
//
// Main thread only.

#include "Modules/Physics2D/ColliderSpriteTiling.h"
#include "Runtime/Geometry/AABB.h"

class Collider2D;
struct SpriteTilingProperty;

inline constexpr float kTilingThresholdTolerance = 1e-6f;

bool TilingStatesEqual(const ColliderSpriteTiling& a, const ColliderSpriteTiling& b);
// The renderer's tiling message values in the collider's form.
ColliderSpriteTiling ToColliderSpriteTiling(const SpriteTilingProperty& property);

class ColliderTilingExtension
{
public:
    ColliderTilingExtension() = default;
    virtual ~ColliderTilingExtension() = default;
    ColliderTilingExtension(const ColliderTilingExtension&) = delete;
    ColliderTilingExtension& operator=(const ColliderTilingExtension&) = delete;

    // Clears m_AutoTiling; the tiling state keeps its value. The colliders' Reset overrides this.
    virtual void Reset() { m_AutoTiling = false; }
    // The collider rebuilds its shapes with the new state.
    virtual void OnTilingChangedSlot() = 0;

    bool IsTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }
    // A state equal to the stored one changes nothing; another is stored, and with m_AutoTiling set
    // the collider rebuilds at once.
    void SetTilingProperty(const ColliderSpriteTiling& property);
    // The tiling state of the sprite renderer on the collider's game object, stored when it differs
    // (no rebuild: the caller refits the collider next). Without a sprite renderer nothing changes.
    void ReadSpriteRendererTiling(const Collider2D& collider);
    // The sprite renderer's untiled sprite bounds, else the game object's renderer's local bounds;
    // false without a renderer.
    static bool GetSpriteBounds(const Collider2D& collider, AABB& out);

    bool m_AutoTiling = false;
    ColliderSpriteTiling m_SpriteTilingProperty;
};
