#pragma once
// GUIElement and GUILayer: screen-space elements and the camera behaviour that draws them.
//
// A GUIElement is the abstract behaviour base of screen-space elements; a concrete kind supplies how
// it draws into a screen rectangle and where on the screen it lies. Every element enters one global
// registry while it is enabled and active: its registration only queues the change, which takes effect
// at the next layer render, so an element added and removed between two renders is never drawn.
//
// A GUILayer on a camera's game object makes the camera draw, after its render loop, every live
// element whose layer the camera sees, back to front by the z of the element's local position, and
// answers which element lies under a screen point.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kGUIElementClassID = 133;
inline constexpr int32_t kGUILayerClassID = 92;

class Camera;

// What an element's drawing is handed beside its screen rectangle.
struct GUIRenderArguments
{
    Camera* camera = nullptr;
};

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Draws the element into the screen rectangle (pixels).
    virtual void RenderGUIElement(const Rectf& screenRect, const GUIRenderArguments& arguments) = 0;
    // Where the element lies on the screen, in pixels, for a camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether the point (pixels) lies in GetScreenRect(cameraRect): left and bottom edges inside,
    // right and top edges outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    static bool RegisterGUIElementClass(const char* moduleName = "Core");

protected:
    // Queue the element's entry into and exit from the registry.
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
};

class GUILayer final : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Applies the queued registry changes, then draws the live elements whose game object's layer
    // is in the culling mask, lowest local z first (equal z values keep no defined order).
    void Render(const Rectf& screenRect, uint32_t cullingMask, const GUIRenderArguments& arguments);
    // The element under a screen position (pixels) for the camera on this layer's game object: of
    // the elements the camera sees (layer 2 left out) whose hit test passes, the one with the
    // greatest local z (the first of equal ones). Null without a camera, or for a point outside the
    // camera's viewport.
    GUIElement* HitTest(const Vector2f& screenPosition);

    static bool RegisterGUILayerClass(const char* moduleName = "Core");

protected:
    // A layer is registered nowhere.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

// The camera's GUI-layer stage: when the camera's game object has an enabled GUI layer, it draws the
// elements of the camera's culling mask into the camera's render rectangle, or, in single-pass
// stereo, into the device's viewport.
void RenderCameraGUILayer(Camera& camera);

// The registry between renders: whether the ID is in the set (queued changes not yet applied), and
// how many changes are queued (tests).
bool GUIElementRegistryContains(int32_t instanceID);
size_t GUIElementRegistryPendingCount();
// The name of the pool the registry's set nodes come from ("FixedSize <node bytes>").
const char* GUIElementRegistryPoolName();
