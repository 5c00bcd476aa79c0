/*
 * Computes a renderer's bounding box in the space of its own transform from the box and world
 * matrix stored at the last refresh. The game object variant finds the renderer component and
 * passes it on, and nothing here refreshes the stored data.
 */
#include "Runtime/Graphics/Renderers/RendererLocalBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
// The renderer's world matrix and local bounds as last refreshed from its transform.
const RendererTransformInfo& RendererGetTransformInfo(const Renderer& renderer)
{
    return renderer.m_TransformInfo;
}

// The transform of the renderer's game object; null when it has none.
Transform* RendererGetTransform(const Renderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}
} // namespace

bool GetRendererLocalBounds(const Renderer* renderer, AABB& out)
{
    out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (renderer == nullptr)
        return false;
    const RendererTransformInfo& info = RendererGetTransformInfo(*renderer);
    const Vector3f& extent = info.localAABB.m_Extent;
    // A flat box still counts: an extent of (1, 0, 1) passes, since all three axes must be zero to
    // fail.
    if (extent.x == 0.0f && extent.y == 0.0f && extent.z == 0.0f)
        return false;
    Transform* transform = RendererGetTransform(*renderer);
    if (transform == nullptr)
        return false;
    Matrix4x4f worldToLocal;
    TransformGetWorldToLocalMatrix(transform->GetAccess(), worldToLocal);
    Matrix4x4f toLocal;
    // Applies the world matrix first, then world-to-local. With a root at x = 10 and the own
    // transform at x = 2, both unrotated and unscaled, a box centred at 5 lands at 13.
    Matrix4x4fMultiply(worldToLocal, info.worldMatrix, toLocal);
    TransformAABB(info.localAABB, toLocal, out);
    return true;
}

bool GetRendererLocalBoundsOfGameObject(const GameObject& gameObject, AABB& out)
{
    auto* renderer =
        static_cast<Renderer*>(GameObjectQueryComponent(gameObject, Renderer::GetClassRuntimeType()));
    if (renderer == nullptr)
    {
        out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return false;
    }
    return GetRendererLocalBounds(renderer, out);
}
