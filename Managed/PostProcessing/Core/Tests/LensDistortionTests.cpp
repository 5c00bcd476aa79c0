// Lens distortion on the null device: the settings' defaults, built-in attribute and swapped
// multiplier labels, the support rule in its order (enabled, amount not near 0 by the engine's
// near-equality, a multiplier above 0),
// and the composite sheet's keyword and two vectors for amounts 50, -50, 100, 200 and a small one,
// against angles worked out here in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/LensDistortion.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::LensDistortion;
using Vantorel::Post::LensDistortionEffectRenderer;
using Vantorel::Post::ShaderPropertyIds;

// Drives the lens distortion settings through their support rule and their renderer, then reads
// the results back from the composite sheet. Render writes a keyword to the sheet's material and
// two vectors to its property block, and the small helpers fetch these from the native side.
// Expected angles are computed in double precision beside the checks, so they do not depend on the
// code under test. The last checks call the vector calculation directly, without a renderer or a
// sheet.
std::vector<float> VectorOf(Vantorel::Post::EffectSheet* sheet, std::int32_t id)
{
    auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
    const int index = block.Find(id, ShaderPropertyKind::Vector);
    // An unset vector comes back empty, which the size assertion in the render test catches before
    // any element is read.
    if (index < 0)
        return {};
    float v[4] = {};
    block.GetVector(index, v);
    return {v[0], v[1], v[2], v[3]};
}

// Asks the native material behind the sheet's managed one. A missing native object counts as the
// keyword being off, so the expectation fails and nothing null is dereferenced.
bool KeywordOn(Vantorel::Post::EffectSheet* sheet, const char* keyword)
{
    auto* material = static_cast<::Material*>(NativePtrFromManagedObject(sheet->get_sheetMaterial()));
    return material != nullptr && MaterialIsKeywordEnabled(*material, keyword);
}

// Returns marker texts for its two failures, so a failed comparison shows whether the field itself
// was not found or did not carry exactly one label. Two labels on a field also give "(none)".
std::string LabelOf(scripting::ClassRecord* klass, const char* field)
{
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    if (record == nullptr)
        return "(no field)";
    scripting::Array* labels =
        scripting::FieldGetCustomAttributes(record, Vantorel::Post::LabelAttribute::ManagedClass());
    if (labels == nullptr || scripting::ArrayLength(labels) != 1u)
        return "(none)";
    return Text(static_cast<Vantorel::Post::LabelAttribute*>(scripting::ArrayGetReference(labels, 0))->label);
}

// Needs just a composite sheet, the settings and the renderer, since the effect is applied by
// values on that sheet. The sheet must be in the context before Render is called, because the
// renderer writes to it.
class LensDistortionTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        m_Lens = RA::ScriptableObject::CreateInstance<LensDistortion>();
        Track(m_Lens);
        m_Renderer = static_cast<LensDistortionEffectRenderer*>(
            scripting::ObjectNew(LensDistortionEffectRenderer::ManagedClass()));
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Lens);
    }
    LensDistortion* m_Lens = nullptr;
    LensDistortionEffectRenderer* m_Renderer = nullptr;
};

TEST_F(LensDistortionTest, TheSettingsStartOffAndNeedAnAmountAndAnAxis)
{
    EXPECT_EQ(m_Lens->amount->value, 0.0f);
    EXPECT_EQ(m_Lens->multiplierX->value, 1.0f);
    EXPECT_EQ(m_Lens->multiplierY->value, 1.0f);
    EXPECT_EQ(m_Lens->centerPointX->value, 0.0f);
    EXPECT_EQ(m_Lens->centerPointY->value, 0.0f);
    EXPECT_EQ(m_Lens->screenScale->value, 1.0f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        LensDistortion::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kLensDistortionMenuText);
    EXPECT_TRUE(attribute->builtin);
    EXPECT_TRUE(attribute->allowInSceneView);
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 0);
    // The labels stand swapped against the fields they name.
    EXPECT_EQ(LabelOf(LensDistortion::ManagedClass(), "multiplierX"), "Y Multiplier");
    EXPECT_EQ(LabelOf(LensDistortion::ManagedClass(), "multiplierY"), "X Multiplier");

    struct Case
    {
        bool enabled;
        float amount, x, y;
        bool on;
    };
    // The amount 4e-38 is not zero, yet it must count as zero, which a plain comparison with 0
    // would miss; 0.01 is already enough. The sign does not matter, as -30 is accepted. One
    // positive multiplier suffices: 0 and 0.5 pass in either order, 0 and 0 do not.
    const Case cases[] = {
        {false, 50.0f, 1.0f, 1.0f, false}, {true, 0.0f, 1.0f, 1.0f, false},  {true, 4e-38f, 1.0f, 1.0f, false},
        {true, -30.0f, 1.0f, 1.0f, true},  {true, 50.0f, 0.0f, 0.0f, false}, {true, 50.0f, 0.0f, 0.5f, true},
        {true, 50.0f, 0.5f, 0.0f, true},   {true, 0.01f, 1.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.amount << " " << c.x << " " << c.y);
        m_Lens->enabled->value = c.enabled;
        m_Lens->amount->value = c.amount;
        m_Lens->multiplierX->value = c.x;
        m_Lens->multiplierY->value = c.y;
        EXPECT_EQ(m_Lens->IsEnabledAndSupported(m_Context), c.on);
    }
}

TEST_F(LensDistortionTest, TheCompositeGetsTheKeywordAndTheAnglesOfTheAmount)
{
    struct Case
    {
        float amount, x, y, cx, cy, scale;
    };
    // The amounts cover both signs, the cap and the floor. 100 gives exactly 160 degrees, 200
    // would give 320 and is cut to 160, and 0.5 is raised to 1 and gives 1.6 degrees. Two cases
    // have a multiplier of 0 to reach its lower limit.
    const Case cases[] = {
        {50.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},    {-50.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {100.0f, 0.5f, 0.0f, 0.25f, -0.5f, 2.0f}, {200.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f},
        {0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},     {-200.0f, 0.0f, 0.25f, -1.0f, 1.0f, 4.0f},
    };
    auto* ids = ShaderPropertyIds::Ids();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        // The sheet is shared by all the cases. Without this, a keyword left on by an earlier case
        // would hide a Render that failed to enable it.
        m_Context->compositeSheet->ClearKeywords();
        m_Lens->amount->value = c.amount;
        m_Lens->multiplierX->value = c.x;
        m_Lens->multiplierY->value = c.y;
        m_Lens->centerPointX->value = c.cx;
        m_Lens->centerPointY->value = c.cy;
        m_Lens->screenScale->value = c.scale;
        m_Renderer->Render(m_Context);
        EXPECT_TRUE(KeywordOn(m_Context->compositeSheet, Vantorel::Post::kDistortionKeyword));
        // The magnitude is raised to at least 1 before scaling, which keeps theta above 0 and its
        // reciprocal finite for tiny amounts.
        const double degrees = std::min(160.0, 1.6 * std::max(std::fabs(double(c.amount)), 1.0));
        const double theta = degrees * 3.14159265358979323846 / 180.0;
        const double sigma = 2.0 * std::tan(theta / 2.0);
        const std::vector<float> amount = VectorOf(m_Context->compositeSheet, ids->distortionAmountId);
        ASSERT_EQ(amount.size(), 4u);
        // A negative amount stores the reciprocal of the angle. For -200 the capped angle is about
        // 2.7925 radians, so 0.3581 is expected.
        EXPECT_NEAR(amount[0], c.amount >= 0 ? theta : 1.0 / theta, 1e-5);
        // The tolerance is relative because sigma runs from about 0.028 at amount 0.5 to about
        // 11.34 at the cap.
        EXPECT_NEAR(amount[1], sigma, 1e-4 * sigma);
        EXPECT_FLOAT_EQ(amount[2], 1.0f / c.scale);
        // The last component keeps the raw signed amount, so 200 stays 200 although its angle was
        // capped.
        EXPECT_EQ(amount[3], c.amount);
        const std::vector<float> centre = VectorOf(m_Context->compositeSheet, ids->distortionCenterScaleId);
        // The centre passes through unchanged, while a multiplier of 0 becomes 0.0001. The third
        // case therefore expects 0.25, -0.5, 0.5, 0.0001.
        EXPECT_EQ(centre, (std::vector<float>{c.cx, c.cy, std::max(c.x, 1e-4f), std::max(c.y, 1e-4f)}));
    }
    // The worked figures at 50 and -50.
    m_Lens->amount->value = 50.0f;
    m_Renderer->Render(m_Context);
    std::vector<float> amount = VectorOf(m_Context->compositeSheet, ids->distortionAmountId);
    // 1.6 x 50 = 80 degrees, or 1.3963 radians, and 2 tan(40 degrees) = 1.6782. The multipliers,
    // centre and scale still hold the last case's values, but they do not enter these two
    // components.
    EXPECT_NEAR(amount[0], 1.3963, 1e-4);
    EXPECT_NEAR(amount[1], 1.6782, 1e-4);
    m_Lens->amount->value = -50.0f;
    m_Renderer->Render(m_Context);
    amount = VectorOf(m_Context->compositeSheet, ids->distortionAmountId);
    // 1 / 1.3963 = 0.7162. The second component stays at 1.6782 because it is worked from the
    // magnitude alone.
    EXPECT_NEAR(amount[0], 0.7162, 1e-4);
    EXPECT_NEAR(amount[1], 1.6782, 1e-4);
    EXPECT_EQ(amount[3], -50.0f);
    // 100 and 200 both reach the 160-degree cap.
    const Vantorel::Post::DistortionVectors at100 = Vantorel::Post::DistortionVectorsFor(100, 1, 1, 0, 0, 1);
    const Vantorel::Post::DistortionVectors at200 = Vantorel::Post::DistortionVectorsFor(200, 1, 1, 0, 0, 1);
    // Exact equality is right here, since both amounts are limited to the same 160 degrees before
    // the conversion to radians.
    EXPECT_EQ(at100.amount.x, at200.amount.x);
    EXPECT_NEAR(at100.amount.x, 160.0 * 3.14159265358979323846 / 180.0, 1e-5);
}
} // namespace
} // namespace posttests
