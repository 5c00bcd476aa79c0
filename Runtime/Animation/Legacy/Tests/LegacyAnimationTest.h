#pragma once
// The legacy animation tests' fixture: new clips (destroyed at tear-down) and a game object's
// transform.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace legacytests
{
class LegacyAnimationTest : public enginetests::ScriptedEngineTest
{
protected:
    AnimationClip* NewClip()
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        Track(clip);
        return clip;
    }
    static Transform* TransformOf(GameObject& gameObject)
    {
        return static_cast<Transform*>(
            GameObjectQueryComponent(gameObject, Transform::GetClassRuntimeType()));
    }
};
} // namespace legacytests
