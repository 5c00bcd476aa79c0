// The help texts the inspector shows for the stored fields of the standard camera's stages, the
// external camera, the paths, the dolly cart and the target group: each field carries exactly one,
// word for word (a ranged field keeps its range as well).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/GroupComposer.h"
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Components/PanTiltAim.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Extensions/FollowZoom.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Paths/DollyCart.h"
#include "Managed/Vevazuraduz/Paths/PathBase.h"
#include "Managed/Vevazuraduz/Paths/PathDolly.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
struct HelpCase
{
    scripting::ClassRecord* klass;
    const char* field;
    const char* help;
};

std::vector<HelpCase> HelpCases()
{
    return {
        {Vevazuraduz::MultiChannelNoise::ManagedClass(), "m_AmplitudeGain",
         "Gain to apply to the amplitudes defined in the NoiseSettings asset.  1 is normal.  Setting this to "
         "0 completely mutes the noise."},
        {Vevazuraduz::MultiChannelNoise::ManagedClass(), "m_FrequencyGain",
         "Scale factor to apply to the frequencies defined in the NoiseSettings asset.  1 is normal.  Larger "
         "magnitudes will make the noise shake more rapidly."},
        {Vevazuraduz::Composer::ManagedClass(), "m_TrackedObjectOffset",
         "Target offset from the target object's center in target-local space. Use this to fine-tune the "
         "tracking target position when the desired area is not the tracked object's center."},
        {Vevazuraduz::Composer::ManagedClass(), "m_LookaheadTime",
         "This setting will instruct the composer to adjust its target offset based on the motion of the "
         "target.  The composer will look at a point where it estimates the target will be this many seconds "
         "into the future.  Note that this setting is sensitive to noisy animation, and can amplify the "
         "noise, resulting in undesirable camera jitter.  If the camera jitters unacceptably when the target "
         "is in motion, turn down this setting, or animate the target more smoothly."},
        {Vevazuraduz::Composer::ManagedClass(), "m_LookaheadSmoothing",
         "Controls the smoothness of the lookahead algorithm.  Larger values smooth out jittery predictions "
         "and also increase prediction lag"},
        {Vevazuraduz::Composer::ManagedClass(), "m_LookaheadIgnoreY",
         "If checked, movement along the Y axis will be ignored for lookahead calculations"},
        {Vevazuraduz::Composer::ManagedClass(), "m_ScreenX",
         "Horizontal screen position for target. The camera will rotate to position the tracked object "
         "here."},
        {Vevazuraduz::Composer::ManagedClass(), "m_ScreenY",
         "Vertical screen position for target, The camera will rotate to position the tracked object here."},
        {Vevazuraduz::Composer::ManagedClass(), "m_DeadZoneWidth",
         "Camera will not rotate horizontally if the target is within this range of the position."},
        {Vevazuraduz::Composer::ManagedClass(), "m_DeadZoneHeight",
         "Camera will not rotate vertically if the target is within this range of the position."},
        {Vevazuraduz::Composer::ManagedClass(), "m_SoftZoneWidth",
         "When target is within this region, camera will gradually rotate horizontally to re-align towards "
         "the desired position, depending on the damping speed."},
        {Vevazuraduz::Composer::ManagedClass(), "m_BiasX",
         "A non-zero bias will move the target position horizontally away from the center of the soft zone."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_LookaheadTime",
         "This setting will instruct the composer to adjust its target offset based on the motion of the "
         "target.  The composer will look at a point where it estimates the target will be this many seconds "
         "into the future.  Note that this setting is sensitive to noisy animation, and can amplify the "
         "noise, resulting in undesirable camera jitter.  If the camera jitters unacceptably when the target "
         "is in motion, turn down this setting, or animate the target more smoothly."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_LookaheadSmoothing",
         "Controls the smoothness of the lookahead algorithm.  Larger values smooth out jittery predictions "
         "and also increase prediction lag"},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_LookaheadIgnoreY",
         "If checked, movement along the Y axis will be ignored for lookahead calculations"},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_DampingX",
         "How aggressively the camera tries to maintain the offset in the X-axis.  Small numbers are more "
         "responsive, rapidly translating the camera to keep the target's x-axis offset.  Larger numbers "
         "give a more heavy slowly responding camera. Using different settings per axis can yield a wide "
         "range of camera behaviors."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_ScreenX",
         "Horizontal screen position for target. The camera will move to position the tracked object here."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_ScreenY",
         "Vertical screen position for target, The camera will move to position the tracked object here."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_CameraDistance",
         "The distance along the camera axis that will be maintained from the Follow target"},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_DeadZoneWidth",
         "Camera will not move horizontally if the target is within this range of the position."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_DeadZoneHeight",
         "Camera will not move vertically if the target is within this range of the position."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_UnlimitedSoftZone",
         "If checked, then then soft zone will be unlimited in size."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_SoftZoneWidth",
         "When target is within this region, camera will gradually move horizontally to re-align towards the "
         "desired position, depending on the damping speed."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_BiasX",
         "A non-zero bias will move the target position horizontally away from the center of the soft zone."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_AdjustmentMode",
         "How to adjust the camera to get the desired framing.  You can zoom, dolly in/out, or do both."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_GroupFramingSize",
         "The bounding box of the targets should occupy this amount of the screen space.  1 means fill the "
         "whole screen.  0.5 means fill half the screen, etc."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MaxDollyIn",
         "The maximum distance toward the target that this behaviour is allowed to move the camera."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MaxDollyOut",
         "The maximum distance away the target that this behaviour is allowed to move the camera."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MinimumDistance",
         "Set this to limit how close to the target the camera can get."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MaximumDistance",
         "Set this to limit how far from the target the camera can get."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MinimumFOV",
         "If adjusting FOV, will not set the FOV lower than this."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MaximumFOV",
         "If adjusting FOV, will not set the FOV higher than this."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MinimumOrthoSize",
         "If adjusting Orthographic Size, will not set it lower than this."},
        {Vevazuraduz::FramingBody::ManagedClass(), "m_MaximumOrthoSize",
         "If adjusting Orthographic Size, will not set it higher than this."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_FramingMode",
         "What screen dimensions to consider when framing.  Can be Horizontal, Vertical, or both"},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_FrameDamping",
         "How aggressively the camera tries to frame the group. Small numbers are more responsive, rapidly "
         "adjusting the camera to keep the group in the frame.  Larger numbers give a more heavy slowly "
         "responding camera."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_AdjustmentMode",
         "How to adjust the camera to get the desired framing.  You can zoom, dolly in/out, or do both."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MaxDollyIn",
         "The maximum distance toward the target that this behaviour is allowed to move the camera."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MaxDollyOut",
         "The maximum distance away the target that this behaviour is allowed to move the camera."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MinimumDistance",
         "Set this to limit how close to the target the camera can get."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MaximumDistance",
         "Set this to limit how far from the target the camera can get."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MinimumFOV",
         "If adjusting FOV, will not set the FOV lower than this."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MaximumFOV",
         "If adjusting FOV, will not set the FOV higher than this."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MinimumOrthoSize",
         "If adjusting Orthographic Size, will not set it lower than this."},
        {Vevazuraduz::GroupComposer::ManagedClass(), "m_MaximumOrthoSize",
         "If adjusting Orthographic Size, will not set it higher than this."},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_Width",
         "The shot width to maintain, in world units, at target distance."},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_Damping",
         "Increase this value to soften the aggressiveness of the follow-zoom.  Small numbers are more "
         "responsive, larger numbers give a more heavy slowly responding camera."},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_MinFOV",
         "Lower limit for the FOV that this behaviour will generate."},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_MaxFOV",
         "Upper limit for the FOV that this behaviour will generate."},
        {Vevazuraduz::Transposer::ManagedClass(), "m_OffsetSpace",
         "The coordinate space to use when interpreting the offset from the target.  This is also used to "
         "set the camera's Up vector, which will be maintained when aiming the camera."},
        {Vevazuraduz::Transposer::ManagedClass(), "m_OffsetFromTarget",
         "The distance vector that the transposer will attempt to maintain from the Follow target"},
        {Vevazuraduz::Transposer::ManagedClass(), "m_AngleDampingX",
         "How aggressively the camera tries to track the target rotation's X angle.  Small numbers are more "
         "responsive.  Larger numbers give a more heavy slowly responding camera."},
        {Vevazuraduz::DollyCart::ManagedClass(), "m_PositionUnits",
         "How to interpret the Path Position.  If set to Path Units, values are as follows: 0 represents the "
         "first waypoint on the path, 1 is the second, and so on.  Values in-between are points on the path "
         "in between the waypoints.  If set to Distance, then Path Position represents distance along the "
         "path."},
        {Vevazuraduz::PanTiltAim::ManagedClass(), "m_VerticalAxis",
         "The Vertical axis.  Value is -90..90. Controls the vertical orientation"},
        {Vevazuraduz::PanTiltAim::ManagedClass(), "m_VerticalRecentering",
         "Controls how automatic recentering of the Vertical axis is accomplished"},
        {Vevazuraduz::PanTiltAim::ManagedClass(), "m_HorizontalAxis",
         "The Horizontal axis.  Value is -180..180.  Controls the horizontal orientation"},
        {Vevazuraduz::PanTiltAim::ManagedClass(), "m_HorizontalRecentering",
         "Controls how automatic recentering of the Horizontal axis is accomplished"},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_PathPosition",
         "The position along the path at which the camera will be placed.  This can be animated directly, or "
         "set automatically by the Auto-Dolly feature to get as close as possible to the Follow target.  The "
         "value is interpreted according to the Position Units setting."},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_PositionUnits",
         "How to interpret Path Position.  If set to Path Units, values are as follows: 0 represents the "
         "first waypoint on the path, 1 is the second, and so on.  Values in-between are points on the path "
         "in between the waypoints.  If set to Distance, then Path Position represents distance along the "
         "path."},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_OffsetFromPath",
         "Where to put the camera relative to the path position.  X is perpendicular to the path, Y is up, "
         "and Z is parallel to the path.  This allows the camera to be offset from the path itself (as if on "
         "a tripod, for example)."},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_UpMode",
         "How to set the virtual camera's Up vector.  This will affect the screen composition, because the "
         "camera Aim behaviours will always try to respect the Up direction."},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_AngleDampingX",
         "How aggressively the camera tries to track the target rotation's X angle.  Small numbers are more "
         "responsive.  Larger numbers give a more heavy slowly responding camera."},
        {Vevazuraduz::PathDolly::ManagedClass(), "m_AutoDolly",
         "Controls how automatic dollying occurs.  A Follow target is necessary to use this feature."},
        {Vevazuraduz::VevazuraduzTargetGroup::ManagedClass(), "m_PositionRule",
         "How the group's position is calculated.  Select GroupCenter for the center of the bounding box, "
         "and GroupAverage for a weighted average of the positions of the members."},
        {Vevazuraduz::VevazuraduzTargetGroup::ManagedClass(), "m_RotationRule",
         "How the group's rotation is calculated.  Select Manual to use the value in the group's transform, "
         "and GroupAverage for a weighted average of the orientations of the members."},
        {Vevazuraduz::VevazuraduzTargetGroup::ManagedClass(), "m_UpdateTiming",
         "When to update the group's transform based on the position of the group members"},
        {Vevazuraduz::PathBase::ManagedClass(), "m_Resolution",
         "Path samples per waypoint.  This is used for calculating path distances."},
        {Vevazuraduz::VevazuraduzExternalCamera::ManagedClass(), "m_LookAt",
         "The object that the camera is looking at.  Setting this will improve the quality of the blends to "
         "and from this camera"},
    };
}

std::string HelpText(scripting::String* s)
{
    std::string out;
    if (s != nullptr)
        scripting::StringToUtf8(s, out);
    return out;
}

// The only attribute of the class on the field, or nullptr.
template <class A>
A* SingleAttribute(scripting::FieldRecord* field)
{
    scripting::Array* found = scripting::FieldGetCustomAttributes(field, A::ManagedClass());
    if (found == nullptr || scripting::ArrayLength(found) != 1u)
        return nullptr;
    return static_cast<A*>(scripting::ArrayGetReference(found, 0));
}

class FieldHelpTest : public ManagerTest
{
};

// The first read of a field's attributes makes them, and the runtime keeps them for the process.
class FieldHelpWarmUp : public WarmUpRun<FieldHelpTest>
{
protected:
    void Exercise() override
    {
        for (const HelpCase& c : HelpCases())
        {
            scripting::FieldRecord* field =
                c.klass != nullptr ? scripting::ClassGetFieldFromName(c.klass, c.field) : nullptr;
            if (field == nullptr)
                continue;
            (void)SingleAttribute<RazezAraruz::FieldTooltipAttribute>(field);
            (void)SingleAttribute<RazezAraruz::FieldRangeAttribute>(field);
        }
    }
};
void WarmUpFieldHelp()
{
    FieldHelpWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_FieldHelpWarmUp = AddTestWarmUp(&WarmUpFieldHelp);

TEST_F(FieldHelpTest, EachStoredFieldCarriesItsHelpTextWordForWord)
{
    for (const HelpCase& c : HelpCases())
    {
        ASSERT_NE(c.klass, nullptr) << c.field;
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        auto* help = SingleAttribute<RazezAraruz::FieldTooltipAttribute>(field);
        ASSERT_NE(help, nullptr) << c.field << ": not exactly one help text";
        EXPECT_EQ(HelpText(help->tooltip), c.help) << c.field;
    }
}

TEST_F(FieldHelpTest, RangedFieldsKeepTheirRange)
{
    // The follow zoom's damping (0 to 20) and field-of-view limits (1 to 179).
    const struct
    {
        const char* field;
        float min;
        float max;
    } cases[] = {{"m_Damping", 0.0f, 20.0f}, {"m_MinFOV", 1.0f, 179.0f}, {"m_MaxFOV", 1.0f, 179.0f}};
    for (const auto& c : cases)
    {
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(Vevazuraduz::FollowZoom::ManagedClass(), c.field);
        ASSERT_NE(field, nullptr) << c.field;
        auto* range = SingleAttribute<RazezAraruz::FieldRangeAttribute>(field);
        ASSERT_NE(range, nullptr) << c.field;
        EXPECT_EQ(range->min, c.min) << c.field;
        EXPECT_EQ(range->max, c.max) << c.field;
    }
}

} // namespace
} // namespace enginetests
