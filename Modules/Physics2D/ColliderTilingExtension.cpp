/*
 * Keeps a collider's stored tiling state in step with a sprite renderer by two routes. A pushed
 * state goes through SetTilingProperty, which can trigger a rebuild; a pulled one goes through
 * ReadSpriteRendererTiling, which converts the renderer's values and only stores them. Both
 * compare before writing, so a repeated state costs no rebuild. GetSpriteBounds stands apart and
 * touches no stored state.
 */
#include "Modules/Physics2D/ColliderTilingExtension.h"

#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ColliderShapeTiling.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"

namespace
{
bool Same(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

bool TilingStatesEqual(const ColliderSpriteTiling& a, const ColliderSpriteTiling& b)
{
    // Only the threshold has slack: 0.5 against 0.5000005 is equal, 0.5 against 0.50001 is not.
    return a.border.x == b.border.x && a.border.y == b.border.y && a.border.z == b.border.z &&
           a.border.w == b.border.w && Same(a.pivot, b.pivot) && Same(a.oldSize, b.oldSize) &&
           Same(a.newSize, b.newSize) && a.drawMode == b.drawMode && a.adaptiveTiling == b.adaptiveTiling &&
           std::fabs(a.adaptiveTilingThreshold - b.adaptiveTilingThreshold) <= kTilingThresholdTolerance;
}

ColliderSpriteTiling ToColliderSpriteTiling(const SpriteTilingProperty& property)
{
    ColliderSpriteTiling out;
    out.border = property.border;
    out.pivot = property.pivot;
    out.oldSize = property.oldSize;
    out.newSize = property.newSize;
    out.drawMode = property.drawMode;
    out.adaptiveTiling = property.adaptiveTiling;
    out.adaptiveTilingThreshold = property.adaptiveTilingThreshold;
    return out;
}

void ColliderTilingExtension::SetTilingProperty(const ColliderSpriteTiling& property)
{
    if (!SpriteTilingPropertyChanged(property, m_SpriteTilingProperty))
        return;
    // Stored before the slot runs, so a rebuild that reads the member sees the new values. The
    // draw mode is not tested here: a change to simple (0) must also rebuild, or the tiled shapes
    // would stay.
    m_SpriteTilingProperty = property;
    if (m_AutoTiling)
        OnTilingChangedSlot();
}

void ColliderTilingExtension::ReadSpriteRendererTiling(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The cast of a null component is null, so the check below covers a missing renderer too.
    const auto* renderer = dynamic_cast<const SpriteRenderer*>(
        GameObjectQueryComponent(*gameObject, SpriteRenderer::GetClassRuntimeType()));
    if (renderer == nullptr)
        return;
    SpriteTilingProperty property;
    renderer->GetTilingProperty(property);
    const ColliderSpriteTiling read = ToColliderSpriteTiling(property);
    if (!TilingStatesEqual(read, m_SpriteTilingProperty))
        m_SpriteTilingProperty = read;
}

bool ColliderTilingExtension::GetSpriteBounds(const Collider2D& collider, AABB& out)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(
            GameObjectQueryComponent(*gameObject, SpriteRenderer::GetClassRuntimeType())))
    {
        // Asks for simple mode whatever mode the renderer is in, so the result does not grow with
        // the tiled size.
        out = sprite->ComputeLocalBounds(SpriteDrawMode::kSimple);
        return true;
    }
    return GameObjectGetRendererBounds(*gameObject, out);
}
