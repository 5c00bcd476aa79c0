#pragma once
// Camera: the component that looks at the scene. So far it keeps what the game reads and writes of it,
// the clear colour; the projection, the viewport, the target and the render entry come with the
// camera's render path. The main camera is the first enabled camera on an active game object tagged
// as the main camera (FindMainCamera, Runtime/Misc/GameObjectUtility.h).
//
// Stored form: the behaviour's fields only, until the camera's own fields are read from scene data.
//
// Registration: the engine class list runs its registration record (REGISTER_ENGINE_CLASS) in every
// program that links the area.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"

inline constexpr int32_t kCameraClassID = 20;
// The clear colour of a new camera.
inline constexpr ColorRGBAf kCameraDefaultBackgroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f,
                                                          0.0f};

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour)
public:
    Camera(MemLabelId label, ObjectCreationMode mode);

    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }

protected:
    // The render manager's camera lists come with the render path; no per-frame callback yet.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}

private:
    ColorRGBAf m_BackGroundColor = kCameraDefaultBackgroundColor;
};
