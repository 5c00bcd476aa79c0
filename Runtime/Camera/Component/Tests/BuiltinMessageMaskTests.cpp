// Built-in components handle none of the tracked script messages: a game object made only of them
// keeps a supported-messages mask of 0 however its component list changes.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
class BuiltinMessageMask : public enginetests::EngineTest
{
};

TEST_F(BuiltinMessageMask, ObjectsOfBuiltinComponentsHaveNoMessageBits)
{
    GameObject* go = NewGameObject("Builtins");
    ASSERT_NE(go, nullptr);
    core::string error;
    Component* camera = AddComponent(*go, Camera::GetClassRuntimeType(), nullptr, &error);
    ASSERT_NE(camera, nullptr) << error.c_str();
    Component* light = AddComponent(*go, Light::GetClassRuntimeType(), nullptr, &error);
    ASSERT_NE(light, nullptr) << error.c_str();
    EXPECT_EQ(go->GetComponentList().size(), 3u); // with the transform
    for (const auto& pair : go->GetComponentList())
        EXPECT_EQ(pair.component->GetMessageMask(), 0u);
    GameObjectUpdateMessageMask(*go);
    EXPECT_EQ(go->GetMessageMask(), 0u);
}
} // namespace
