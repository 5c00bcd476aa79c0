#pragma once
// Projector: the values a projector's render node is made from (ProjectorNodes.h): where it sits
// (its game object's transform and layer), the shape of its frustum (clip planes, field of view or
// orthographic size, aspect), the layers it leaves alone and the material it projects. No component
// registers one on this host yet; the render manager's projector set holds pointers to records whose
// owner keeps them alive while they are in the set. Main thread.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"

class GameObject;
class Material;

class Projector
{
public:
    // The game object whose transform places the projector and whose layer its node takes; null
    // for none (layer 0, no placement).
    GameObject* m_GameObject = nullptr;
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    // Degrees, vertical.
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    // Half the height of an orthographic projector's box.
    float m_OrthographicSize = 10.0f;
    // Receivers on these layers (bit n: layer n) are not redrawn.
    uint32_t m_IgnoreLayers = 0;
    PPtr<Material> m_Material;
};
