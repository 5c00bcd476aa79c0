#pragma once
// The renderer kind of the renderer tests: a Renderer drawing within a box (its local bounds),
// registered under the mesh renderer's type with the default transform update. The fixture
// registers the kind's update-table entry and removes it again.

#include <gtest/gtest.h>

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
