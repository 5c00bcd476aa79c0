// The world-space sub-mesh's box collider: asked for, it is added with a rigid body and kept; fitted
// to a known text (a fallback glyph drawn by sub-mesh 1), its box spans that glyph's quad as the
// text's character record gives it, 0.1 deep; a fit over no vertex keeps the box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
[[maybe_unused]] const bool g_PhysicsModuleLoaded = enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

using RazezAraruz::Vector3;

class SubMeshColliderTest : public TextGenerationTest
{
protected:
    void SetUp() override
    {
        TextGenerationTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
    }
};

TEST_F(SubMeshColliderTest, TheFittedBoxSpansTheSubMeshGlyphOfAKnownText)
{
    m_Gen->fallbackFontAssets = scripting::List<TextMesh::TMP_FontAsset*>::New();
    m_Gen->fallbackFontAssets->Add(m_Serif);
    TMP_WorldText* text = NewLaidText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    Generate(text, u"ab\u0436");
    ASSERT_NE(text->m_SubMeshes, nullptr);
    auto* sub = scripting::ArrayData<TextMesh::TMP_SubMesh*>(text->m_SubMeshes)[1];
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(sub));
    RazezAraruz::GameObject* object = sub->get_gameObject();
    ASSERT_EQ(object->GetComponent<RazezAraruz::BoxCollider>(), nullptr);

    // Asked for: a box collider kept by the sub-mesh, and a rigid body beside it.
    RazezAraruz::BoxCollider* box = sub->get_collider();
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(box));
    EXPECT_EQ(sub->m_Collider, box);
    EXPECT_EQ(object->GetComponent<RazezAraruz::BoxCollider>(), box);
    EXPECT_NE(object->GetComponent<RazezAraruz::Rigidbody>(), nullptr);
    EXPECT_EQ(sub->get_collider(), box) << "asked again: the same collider, no second one";

    // The glyph of U+0436 is the sub-mesh's one quad: its corners from the character record.
    const auto& glyph = Record(text, 2);
    const float left = std::min(glyph.bottomLeft.x, glyph.topLeft.x);
    const float right = std::max(glyph.bottomRight.x, glyph.topRight.x);
    const float bottom = std::min(glyph.bottomLeft.y, glyph.bottomRight.y);
    const float top = std::max(glyph.topLeft.y, glyph.topRight.y);
    ASSERT_GT(right - left, 0.0f);
    ASSERT_GT(top - bottom, 0.0f);
    sub->FitCollider(4);
    const Vector3 centre = box->get_center();
    const Vector3 size = box->get_size();
    EXPECT_NEAR(centre.x, (left + right) / 2.0f, kNear);
    EXPECT_NEAR(centre.y, (bottom + top) / 2.0f, kNear);
    EXPECT_EQ(centre.z, 0.0f);
    EXPECT_NEAR(size.x, right - left, kNear);
    EXPECT_NEAR(size.y, top - bottom, kNear);
    EXPECT_NEAR(size.z, 0.1f, 1e-6f);

    // Fitting only the first two vertices (the quad's left edge) gives a box of no width there.
    sub->FitCollider(2);
    EXPECT_NEAR(box->get_size().x, 0.0f, kNear);
    EXPECT_NEAR(box->get_center().x, left, kNear);

    // No vertex to fit: the box stays as it was (no box of negative size).
    sub->FitCollider(4);
    sub->FitCollider(0);
    sub->FitCollider(-3);
    EXPECT_NEAR(box->get_size().x, right - left, kNear);
    EXPECT_NEAR(box->get_size().y, top - bottom, kNear);
}
} // namespace
} // namespace uitests
