/*
 * Checks how the width multiplier of line parameters is exposed to the animation module: when a
 * binding is made, what is registered, and what a write does to a shared record. The fixture
 * clears both owners' bindings before each test, so a test starts from none and registers its own
 * against either a null module or a recording one. Reads and writes through a binding reach the
 * record by way of an accessor function over file-level state, which SetUp fills and TearDown
 * clears.
 */
#include "Runtime/Graphics/Renderers/LineWidthBinding.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
// Stands in for the animation module by keeping the arguments of each registration in call order,
// so a test can match entries to owners by index.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t kind,
                                  IAnimationBinding* binding) override
    {
        registered.push_back({type, kind, binding});
    }
    struct Call
    {
        const RuntimeTypeRecord* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    std::vector<Call> registered;
};

// The parameters reference the test's component stands for.
LineParameters* s_Params = nullptr;
Component* s_Expected = nullptr;
// Returns a reference to the pointer, not the record, so that a write through the binding can
// replace the record and the test sees the new one in s_Params. The check proves that the binding
// passes on the component it was bound to.
LineParameters*& AccessParams(Component& component)
{
    EXPECT_EQ(&component, s_Expected);
    return s_Params;
}

class LineWidthBindingTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        savedAnimation = GetIAnimation();
        // The line renderer class made its binding at start-up; the tests make their own.
        UnregisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer);
        UnregisterLineWidthBinding(LineWidthBindingOwner::kTrailRenderer);
        renderer = AddBoxRenderer("Line");
        ASSERT_NE(renderer, nullptr);
        s_Expected = renderer;
        s_Params = CreateLineParameters(kMemDefault);
    }
    void TearDown() override
    {
        UnregisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer);
        UnregisterLineWidthBinding(LineWidthBindingOwner::kTrailRenderer);
        // The module goes back before the registration below, because registering without a module
        // makes no binding.
        SetIAnimation(savedAnimation);
        RegisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer, LineRenderer::GetClassRuntimeType(),
                                 &LineRendererParametersOf);
        s_Params->Release();
        s_Params = nullptr;
        s_Expected = nullptr;
        RendererTestBase::TearDown();
    }

    IAnimation* savedAnimation = nullptr;
    TestBoxRenderer* renderer = nullptr;
};

TEST_F(LineWidthBindingTest, NothingIsMadeWithoutAnAnimationModule)
{
    SetIAnimation(nullptr);
    EXPECT_FALSE(RegisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer,
                                          Renderer::GetClassRuntimeType(), &AccessParams));
    EXPECT_EQ(GetLineWidthBinding(LineWidthBindingOwner::kLineRenderer), nullptr);
}

TEST_F(LineWidthBindingTest, EachOwnerRegistersOneBindingUnderKind29)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    const RuntimeTypeRecord* type = Renderer::GetClassRuntimeType();
    for (LineWidthBindingOwner owner :
         {LineWidthBindingOwner::kLineRenderer, LineWidthBindingOwner::kTrailRenderer})
        ASSERT_TRUE(RegisterLineWidthBinding(owner, type, &AccessParams));
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(animation.registered.size(), 2u);
    EXPECT_NE(animation.registered[0].binding, animation.registered[1].binding);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(animation.registered[i].type, type);
        EXPECT_EQ(animation.registered[i].kind, 29);
        auto* binding = static_cast<GenericPropertyBinding*>(animation.registered[i].binding);
        ASSERT_EQ(binding->GetCount(), 1);
        EXPECT_EQ(binding->GetNameHash(0), GenericPropertyNameHash("m_Parameters.widthMultiplier"));
    }
    // The line renderer is first in the loop above, so its binding is entry 0.
    EXPECT_EQ(animation.registered[0].binding, GetLineWidthBinding(LineWidthBindingOwner::kLineRenderer));
    UnregisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer);
    EXPECT_EQ(GetLineWidthBinding(LineWidthBindingOwner::kLineRenderer), nullptr);
    EXPECT_NE(GetLineWidthBinding(LineWidthBindingOwner::kTrailRenderer), nullptr);
}

TEST_F(LineWidthBindingTest, WritingASharedRecordCopiesItAndStoresTheValueUnclamped)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    ASSERT_TRUE(RegisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer,
                                         Renderer::GetClassRuntimeType(), &AccessParams));
    GenericPropertyBinding* binding = GetLineWidthBinding(LineWidthBindingOwner::kLineRenderer);
    ASSERT_NE(binding, nullptr);
    GenericBinding generic;
    BoundCurve bound;
    ASSERT_TRUE(binding->ResolveAttribute("m_Parameters.widthMultiplier", false, generic));
    ASSERT_NE(binding->BindAttribute(*renderer, generic, bound), nullptr);
    // GetValue and SetValue take only the bound curve, so the component that the accessor checks
    // has to come from here.
    bound.targetObject = renderer;

    s_Params->widthMultiplier = 0.25f;
    EXPECT_EQ(binding->GetValue(bound), 0.25f);

    // A geometry job holds the record: the write lands on a private copy.
    LineParameters* held = s_Params;
    // The count goes from 1 to 2, which makes the record shared. The write then moves s_Params to
    // a copy and gives up its reference to this one, leaving the count at 1 and the old width at
    // 0.25.
    held->Retain();
    // A negative width shows that no lower limit is applied.
    binding->SetValue(bound, -3.0f);
    EXPECT_NE(s_Params, held);
    EXPECT_EQ(held->widthMultiplier, 0.25f);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(s_Params->widthMultiplier, -3.0f);
    EXPECT_EQ(binding->GetValue(bound), -3.0f);
    held->Release();

    // An unshared record is written in place.
    LineParameters* own = s_Params;
    binding->SetValue(bound, 12.0f);
    EXPECT_EQ(s_Params, own);
    EXPECT_EQ(s_Params->widthMultiplier, 12.0f);
}
} // namespace
