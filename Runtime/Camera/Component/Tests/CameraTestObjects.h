#pragma once
// The camera tests' one way of giving a test game object its camera.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace cameratests
{
// Adds a camera to the game object (null stays null), failing the test when the component is refused.
inline Camera* AddTestCamera(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    core::string error;
    auto* camera =
        static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
    EXPECT_NE(camera, nullptr) << error.c_str();
    return camera;
}
} // namespace cameratests
