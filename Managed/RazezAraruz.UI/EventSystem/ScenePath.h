#pragma once
// ScenePath: objects named by their path from a root of the active scene ("Root/Child/Leaf"), and
// where such an object lies on the screen, for tools that aim input at the interface by name (the
// player's input script).
//
// Threads: main thread only.

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"

namespace RazezAraruz
{
struct GameObject;
}

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kScenePathMissPrefix = "ScenePath: no object at the scene path \"";

struct ScenePath
{
    // The active game object at "Root/Child/..." in the active scene; null (and one logged warning
    // per call) for an empty path or one that names nothing. A step "Name[N]" is the child at place N
    // (from 0, in sibling order) among the children named "Name", so objects that share a name (the
    // clones of one template) can be told apart: "Hand/Cards/Card(Clone)[1]" is the second card.
    // A plain step is the first child of its name; brackets not holding only digits are part of it.
    static GameObject* Find(const std::string& scenePath);

    // The centre of the object's rect in screen pixels: its world corners seen through its canvas's
    // camera (none for an overlay canvas, or for a camera canvas without a camera; the main camera
    // for a world canvas without one). False, with `centre` untouched, for an object without a rect
    // transform, outside every canvas, or whose world canvas has no camera to see it through.
    static bool ScreenCentre(GameObject* gameObject, Vector2& centre);
};
} // namespace RazezAraruz::EventSystems
