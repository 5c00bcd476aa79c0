#pragma once

// A renderer's bounds in the space of its own game object's transform, for components that size
// themselves to the renderer (colliders fitting a box to it).

#include "Runtime/Geometry/AABB.h"

class GameObject;
class Renderer;

// The renderer's local box, carried from the space it draws in (its transform information's world
// matrix: its own transform's, or a static batch root's) into its own transform's space. The zero
// box and false for a null renderer, for one without a game object or transform, and when its
// local box has an extent of exactly (0, 0, 0).
bool GetRendererLocalBounds(const Renderer* renderer, AABB& out);

// The same for the game object's first renderer component; the zero box and false when it has none.
bool GetRendererLocalBoundsOfGameObject(const GameObject& gameObject, AABB& out);
