// The pan-tilt aim on real components: its defaults, angles under a turned parent and against an up
// vector of its own, tilt clamped at 90 and pan wrapping past 180, and a reset frame of a camera
// that is not live, which takes no input while recentering snaps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/PanTiltAim.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "ScriptingRuntime/ManagedString.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::CameraState;
using Vevazuraduz::PanTiltAim;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

std::string Text(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

class PanTiltAimTest : public PipelineTest
{
protected:
    PanTiltAim* NewAim(StageTestCamera** cameraOut = nullptr)
    {
        StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (camera == nullptr)
            return nullptr;
        camera->m_TestState = CameraState::get_Default();
        if (cameraOut != nullptr)
            *cameraOut = camera;
        PanTiltAim* aim = AddUnder<PanTiltAim>(camera, "Pipeline");
        if (aim != nullptr)
        {
            // Pushed-in input only.
            aim->m_VerticalAxis.m_InputAxisName = scripting::StringNew("");
            aim->m_HorizontalAxis.m_InputAxisName = scripting::StringNew("");
        }
        return aim;
    }
    static CameraState Step(PanTiltAim* aim, float deltaTime, Vector3 up = Vector3{0, 1, 0})
    {
        CameraState state = CameraState::get_Default();
        state.UpVector = up;
        aim->RunApplyStage(state, deltaTime);
        return state;
    }
};

TEST_F(PanTiltAimTest, Defaults)
{
    PanTiltAim* aim = AddUnder<PanTiltAim>(Add<StageTestCamera>(*NewGameObject("Camera")), "Pipeline");
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->Stage(), PipelineStage::Aim);
    EXPECT_TRUE(aim->IsValid());
    EXPECT_EQ(Text(aim->m_VerticalAxis.m_InputAxisName), "Mouse Y");
    EXPECT_TRUE(aim->m_VerticalAxis.m_InvertInput);
    EXPECT_FALSE(aim->m_VerticalAxis.m_Wrap);
    EXPECT_EQ(aim->m_VerticalAxis.m_MinValue, -90.0f);
    EXPECT_EQ(aim->m_VerticalAxis.m_MaxValue, 90.0f);
    EXPECT_EQ(Text(aim->m_HorizontalAxis.m_InputAxisName), "Mouse X");
    EXPECT_TRUE(aim->m_HorizontalAxis.m_Wrap);
    EXPECT_EQ(aim->m_HorizontalAxis.m_MaxSpeed, 300.0f);
    EXPECT_EQ(aim->m_HorizontalAxis.m_Value, 0.0f);
    EXPECT_FALSE(aim->m_HorizontalRecentering.m_Enabled);
    EXPECT_EQ(aim->m_HorizontalRecentering.m_RecenteringTime, 2.0f);
}

TEST_F(PanTiltAimTest, AnglesAreRelativeToTheParentOrElseTheUpVector)
{
    StageTestCamera* camera = nullptr;
    PanTiltAim* aim = NewAim(&camera);
    ASSERT_NE(aim, nullptr);
    // No parent, up (0, 0, 1): the camera's up is that vector.
    const CameraState tilted = Step(aim, 0.1f, Vector3{0, 0, 1});
    const Vector3 up = tilted.BaseOrientation * Vector3{0, 1, 0};
    EXPECT_LT(Distance(up, Vector3{0, 0, 1}), 1e-5f);
    // Under a parent turned 90° about Y: it looks along the parent's forward, whatever the up vector.
    RazezAraruz::Transform* parent = NewTransform("Parent");
    parent->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    camera->get_transform()->SetParent(parent, false);
    const CameraState turned = Step(aim, 0.1f, Vector3{0, 0, 1});
    EXPECT_LT(Distance(turned.BaseOrientation * Vector3{0, 0, 1}, Vector3{1, 0, 0}), 1e-5f);
    // The axes turn it on from there: 30° of pan.
    aim->m_HorizontalAxis.m_Value = 30.0f;
    const CameraState panned = Step(aim, 0.0f);
    EXPECT_NEAR(AngleBetween(panned.BaseOrientation, Quaternion::Euler(0.0f, 120.0f, 0.0f)), 0.0f, 0.01f);
}

TEST_F(PanTiltAimTest, TiltStopsAtNinetyAndPanWrapsPastOneEighty)
{
    PanTiltAim* aim = NewAim();
    ASSERT_NE(aim, nullptr);
    aim->m_VerticalAxis.m_Value = 85.0f;
    aim->m_VerticalAxis.m_InputAxisValue = -1.0f; // inverted: upwards
    aim->m_HorizontalAxis.m_Value = 175.0f;
    aim->m_HorizontalAxis.m_InputAxisValue = 1.0f;
    bool wrapped = false;
    for (int frame = 0; frame < 10; ++frame)
    {
        (void)Step(aim, 0.05f);
        EXPECT_LE(aim->m_VerticalAxis.m_Value, 90.0f);
        if (aim->m_HorizontalAxis.m_Value < 0.0f)
            wrapped = true;
    }
    EXPECT_EQ(aim->m_VerticalAxis.m_Value, 90.0f);
    EXPECT_TRUE(wrapped);
    EXPECT_GE(aim->m_HorizontalAxis.m_Value, -180.0f);
}

TEST_F(PanTiltAimTest, AResetFrameOfACameraThatIsNotLiveTakesNoInput)
{
    PanTiltAim* aim = NewAim();
    ASSERT_NE(aim, nullptr);
    aim->m_HorizontalAxis.m_Value = 30.0f;
    aim->m_HorizontalAxis.m_InputAxisValue = 1.0f;
    (void)Step(aim, -1.0f);
    EXPECT_EQ(aim->m_HorizontalAxis.m_Value, 30.0f);
    // With recentering on, the reset frame snaps the axis to 0.
    aim->m_HorizontalRecentering.m_Enabled = true;
    (void)Step(aim, -1.0f);
    EXPECT_EQ(aim->m_HorizontalAxis.m_Value, 0.0f);
    // A frame with time takes the input.
    aim->m_HorizontalRecentering.m_Enabled = false;
    (void)Step(aim, 0.1f);
    EXPECT_GT(aim->m_HorizontalAxis.m_Value, 0.0f);
}
} // namespace
} // namespace enginetests
