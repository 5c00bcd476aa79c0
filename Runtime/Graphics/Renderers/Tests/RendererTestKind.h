#pragma once
// The renderer kind of the renderer tests: a Renderer drawing within a box (its local bounds),
// registered under the mesh renderer's type with the default transform update. The fixture
// registers the kind's update-table entry and removes it again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Tests/Engine/EngineTestEnvironment.h"

class TestBoxRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TestBoxRenderer, Renderer)
public:
    TestBoxRenderer(MemLabelId label, ObjectCreationMode mode);
    AABB GetLocalBounds() const override { return box; }
    AABB box{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)};
};

// A component that hears the renderer messages ("OnBecameVisible", "OnBecameInvisible",
// "OnWillRenderObject") and appends their names to Log(); it reports "OnWillRenderObject" in its
// message mask, as a script handling it does.
class RendererMessageListener : public Component
{
    DECLARE_OBJECT_CLASS(RendererMessageListener, Component)
public:
    RendererMessageListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetMessageMask() override;
    static std::vector<std::string>& Log();
};

class RendererTestBase : public enginetests::EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A game object with a box renderer, under parent when given.
    TestBoxRenderer* AddBoxRenderer(const char* name, GameObject* parent = nullptr);
    static Transform& TransformOf(GameObject& gameObject);

    bool registeredKind = false;
};
