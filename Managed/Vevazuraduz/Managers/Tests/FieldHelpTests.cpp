// The help texts the inspector shows for the stored fields of the package's cameras, their stages,
// records and settings, the paths, the dolly cart and the target group: each field carries exactly
// one, word for word (a ranged field keeps its range as well).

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
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/LensProperties.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Extensions/FollowZoom.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"
#include "Managed/Vevazuraduz/Paths/DollyCart.h"
#include "Managed/Vevazuraduz/Paths/PathBase.h"
#include "Managed/Vevazuraduz/Paths/PathDolly.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
// Reads the inspector attributes of the package's stored fields through reflection and compares
// them with expected values. A large table gives the help text of each field, and smaller tables
// and single lookups inside the tests cover ranges, former names, a header and a gap. The lookups
// share one path: class record and field name give a field record, and a template helper takes the
// single attribute of the wanted type from it. A warm-up registered at static initialisation walks
// the large table and reads five attribute types per field. The fields used by the smaller tests
// are rows of that table too, so the warm-up reaches them as well.
struct HelpCase
{
    // A borrowed pointer to the runtime's record of the declaring class. Rows fill it through
    // ManagedClassOf<T>::Get() or through the class's own ManagedClass(), and the tests treat the
    // two alike.
    scripting::ClassRecord* klass;
    // The stored field's name as reflection knows it, looked up at run time. The compiler cannot
    // check it, so renaming a field means changing the string here and in the smaller tables
    // further down. Several classes share names, m_Width in both FollowZoom and PathAppearance for
    // example, so the name identifies a field only together with klass.
    const char* field;
    // The complete expected text. It points at a string literal, which lives as long as the
    // program, so a row can be copied freely and owns nothing.
    const char* help;
};

// Builds the table anew on each call, and both the warm-up and the word-for-word test call it. The
// class records are thus obtained while those run and not when the program's globals are
// initialised. Each row is looked up by itself, so the order of rows has no effect on what is
// checked; it only decides which rows come after a failed ASSERT and are skipped.
std::vector<HelpCase> HelpCases()
{
    // Neighbouring literals in a row are joined by the compiler with nothing put between them, so
    // the space at the end of a piece belongs to the text: "Setting this to " followed by "0
    // completely mutes the noise." gives "Setting this to 0 completely mutes the noise." Dropping
    // that space would give "to0" and fail the comparison. The double spaces after full stops
    // count in the same way. Where a line is broken does not matter, which is why a piece may be
    // as short as "the ".
    return {
        {scripting::ManagedClassOf<Vevazuraduz::MultiChannelNoise>::Get(), "m_AmplitudeGain",
         "Gain to apply to the amplitudes defined in the NoiseSettings asset.  1 is normal.  Setting this to "
         "0 completely mutes the noise."},
        {scripting::ManagedClassOf<Vevazuraduz::MultiChannelNoise>::Get(), "m_FrequencyGain",
         "Scale factor to apply to the frequencies defined in the NoiseSettings asset.  1 is normal.  Larger "
         "magnitudes will make the noise shake more rapidly."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_TrackedObjectOffset",
         "Target offset from the target object's center in target-local space. Use this to fine-tune the "
         "tracking target position when the desired area is not the tracked object's center."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_LookaheadTime",
         "This setting will instruct the composer to adjust its target offset based on the motion of the "
         "target.  The composer will look at a point where it estimates the target will be this many seconds "
         "into the future.  Note that this setting is sensitive to noisy animation, and can amplify the "
         "noise, resulting in undesirable camera jitter.  If the camera jitters unacceptably when the target "
         "is in motion, turn down this setting, or animate the target more smoothly."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_LookaheadSmoothing",
         "Controls the smoothness of the lookahead algorithm.  Larger values smooth out jittery predictions "
         "and also increase prediction lag"},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_LookaheadIgnoreY",
         "If checked, movement along the Y axis will be ignored for lookahead calculations"},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_ScreenX",
         "Horizontal screen position for target. The camera will rotate to position the tracked object "
         "here."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_ScreenY",
         "Vertical screen position for target, The camera will rotate to position the tracked object here."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_DeadZoneWidth",
         "Camera will not rotate horizontally if the target is within this range of the position."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_DeadZoneHeight",
         "Camera will not rotate vertically if the target is within this range of the position."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_SoftZoneWidth",
         "When target is within this region, camera will gradually rotate horizontally to re-align towards "
         "the desired position, depending on the damping speed."},
        {scripting::ManagedClassOf<Vevazuraduz::Composer>::Get(), "m_BiasX",
         "A non-zero bias will move the target position horizontally away from the center of the soft zone."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_LookaheadTime",
         "This setting will instruct the composer to adjust its target offset based on the motion of the "
         "target.  The composer will look at a point where it estimates the target will be this many seconds "
         "into the future.  Note that this setting is sensitive to noisy animation, and can amplify the "
         "noise, resulting in undesirable camera jitter.  If the camera jitters unacceptably when the target "
         "is in motion, turn down this setting, or animate the target more smoothly."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_LookaheadSmoothing",
         "Controls the smoothness of the lookahead algorithm.  Larger values smooth out jittery predictions "
         "and also increase prediction lag"},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_LookaheadIgnoreY",
         "If checked, movement along the Y axis will be ignored for lookahead calculations"},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingX",
         "How aggressively the camera tries to maintain the offset in the X-axis.  Small numbers are more "
         "responsive, rapidly translating the camera to keep the target's x-axis offset.  Larger numbers "
         "give a more heavy slowly responding camera. Using different settings per axis can yield a wide "
         "range of camera behaviors."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_ScreenX",
         "Horizontal screen position for target. The camera will move to position the tracked object here."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_ScreenY",
         "Vertical screen position for target, The camera will move to position the tracked object here."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_CameraDistance",
         "The distance along the camera axis that will be maintained from the Follow target"},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DeadZoneWidth",
         "Camera will not move horizontally if the target is within this range of the position."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DeadZoneHeight",
         "Camera will not move vertically if the target is within this range of the position."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_UnlimitedSoftZone",
         "If checked, then then soft zone will be unlimited in size."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_SoftZoneWidth",
         "When target is within this region, camera will gradually move horizontally to re-align towards the "
         "desired position, depending on the damping speed."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_BiasX",
         "A non-zero bias will move the target position horizontally away from the center of the soft zone."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_AdjustmentMode",
         "How to adjust the camera to get the desired framing.  You can zoom, dolly in/out, or do both."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_GroupFramingSize",
         "The bounding box of the targets should occupy this amount of the screen space.  1 means fill the "
         "whole screen.  0.5 means fill half the screen, etc."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MaxDollyIn",
         "The maximum distance toward the target that this behaviour is allowed to move the camera."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MaxDollyOut",
         "The maximum distance away the target that this behaviour is allowed to move the camera."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MinimumDistance",
         "Set this to limit how close to the target the camera can get."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MaximumDistance",
         "Set this to limit how far from the target the camera can get."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MinimumFOV",
         "If adjusting FOV, will not set the FOV lower than this."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MaximumFOV",
         "If adjusting FOV, will not set the FOV higher than this."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MinimumOrthoSize",
         "If adjusting Orthographic Size, will not set it lower than this."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_MaximumOrthoSize",
         "If adjusting Orthographic Size, will not set it higher than this."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_FramingMode",
         "What screen dimensions to consider when framing.  Can be Horizontal, Vertical, or both"},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_FrameDamping",
         "How aggressively the camera tries to frame the group. Small numbers are more responsive, rapidly "
         "adjusting the camera to keep the group in the frame.  Larger numbers give a more heavy slowly "
         "responding camera."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_AdjustmentMode",
         "How to adjust the camera to get the desired framing.  You can zoom, dolly in/out, or do both."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MaxDollyIn",
         "The maximum distance toward the target that this behaviour is allowed to move the camera."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MaxDollyOut",
         "The maximum distance away the target that this behaviour is allowed to move the camera."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MinimumDistance",
         "Set this to limit how close to the target the camera can get."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MaximumDistance",
         "Set this to limit how far from the target the camera can get."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MinimumFOV",
         "If adjusting FOV, will not set the FOV lower than this."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MaximumFOV",
         "If adjusting FOV, will not set the FOV higher than this."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MinimumOrthoSize",
         "If adjusting Orthographic Size, will not set it lower than this."},
        {scripting::ManagedClassOf<Vevazuraduz::GroupComposer>::Get(), "m_MaximumOrthoSize",
         "If adjusting Orthographic Size, will not set it higher than this."},
        {scripting::ManagedClassOf<Vevazuraduz::FollowZoom>::Get(), "m_Width",
         "The shot width to maintain, in world units, at target distance."},
        {scripting::ManagedClassOf<Vevazuraduz::FollowZoom>::Get(), "m_Damping",
         "Increase this value to soften the aggressiveness of the follow-zoom.  Small numbers are more "
         "responsive, larger numbers give a more heavy slowly responding camera."},
        {scripting::ManagedClassOf<Vevazuraduz::FollowZoom>::Get(), "m_MinFOV",
         "Lower limit for the FOV that this behaviour will generate."},
        {scripting::ManagedClassOf<Vevazuraduz::FollowZoom>::Get(), "m_MaxFOV",
         "Upper limit for the FOV that this behaviour will generate."},
        {scripting::ManagedClassOf<Vevazuraduz::Transposer>::Get(), "m_OffsetSpace",
         "The coordinate space to use when interpreting the offset from the target.  This is also used to "
         "set the camera's Up vector, which will be maintained when aiming the camera."},
        {scripting::ManagedClassOf<Vevazuraduz::Transposer>::Get(), "m_OffsetFromTarget",
         "The distance vector that the transposer will attempt to maintain from the Follow target"},
        {scripting::ManagedClassOf<Vevazuraduz::Transposer>::Get(), "m_AngleDampingX",
         "How aggressively the camera tries to track the target rotation's X angle.  Small numbers are more "
         "responsive.  Larger numbers give a more heavy slowly responding camera."},
        {scripting::ManagedClassOf<Vevazuraduz::DollyCart>::Get(), "m_PositionUnits",
         "How to interpret the Path Position.  If set to Path Units, values are as follows: 0 represents the "
         "first waypoint on the path, 1 is the second, and so on.  Values in-between are points on the path "
         "in between the waypoints.  If set to Distance, then Path Position represents distance along the "
         "path."},
        {scripting::ManagedClassOf<Vevazuraduz::PanTiltAim>::Get(), "m_VerticalAxis",
         "The Vertical axis.  Value is -90..90. Controls the vertical orientation"},
        {scripting::ManagedClassOf<Vevazuraduz::PanTiltAim>::Get(), "m_VerticalRecentering",
         "Controls how automatic recentering of the Vertical axis is accomplished"},
        {scripting::ManagedClassOf<Vevazuraduz::PanTiltAim>::Get(), "m_HorizontalAxis",
         "The Horizontal axis.  Value is -180..180.  Controls the horizontal orientation"},
        {scripting::ManagedClassOf<Vevazuraduz::PanTiltAim>::Get(), "m_HorizontalRecentering",
         "Controls how automatic recentering of the Horizontal axis is accomplished"},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_PathPosition",
         "The position along the path at which the camera will be placed.  This can be animated directly, or "
         "set automatically by the Auto-Dolly feature to get as close as possible to the Follow target.  The "
         "value is interpreted according to the Position Units setting."},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_PositionUnits",
         "How to interpret Path Position.  If set to Path Units, values are as follows: 0 represents the "
         "first waypoint on the path, 1 is the second, and so on.  Values in-between are points on the path "
         "in between the waypoints.  If set to Distance, then Path Position represents distance along the "
         "path."},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_OffsetFromPath",
         "Where to put the camera relative to the path position.  X is perpendicular to the path, Y is up, "
         "and Z is parallel to the path.  This allows the camera to be offset from the path itself (as if on "
         "a tripod, for example)."},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_UpMode",
         "How to set the virtual camera's Up vector.  This will affect the screen composition, because the "
         "camera Aim behaviours will always try to respect the Up direction."},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_AngleDampingX",
         "How aggressively the camera tries to track the target rotation's X angle.  Small numbers are more "
         "responsive.  Larger numbers give a more heavy slowly responding camera."},
        {scripting::ManagedClassOf<Vevazuraduz::PathDolly>::Get(), "m_AutoDolly",
         "Controls how automatic dollying occurs.  A Follow target is necessary to use this feature."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroup>::Get(), "m_PositionRule",
         "How the group's position is calculated.  Select GroupCenter for the center of the bounding box, "
         "and GroupAverage for a weighted average of the positions of the members."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroup>::Get(), "m_RotationRule",
         "How the group's rotation is calculated.  Select Manual to use the value in the group's transform, "
         "and GroupAverage for a weighted average of the orientations of the members."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroup>::Get(), "m_UpdateTiming",
         "When to update the group's transform based on the position of the group members"},
        {scripting::ManagedClassOf<Vevazuraduz::PathBase>::Get(), "m_Resolution",
         "Path samples per waypoint.  This is used for calculating path distances."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzExternalCamera>::Get(), "m_LookAt",
         "The object that the camera is looking at.  Setting this will improve the quality of the blends to "
         "and from this camera"},
        {scripting::ManagedClassOf<Vevazuraduz::LensProperties>::Get(), "FieldOfView",
         "This is the camera view in vertical degrees. For cinematic people, a 50mm lens on a super-35mm "
         "sensor would equal a 19.6 degree FOV"},
        {scripting::ManagedClassOf<Vevazuraduz::LensProperties>::Get(), "OrthographicSize",
         "When using an orthographic camera, this defines the half-height, in world coordinates, of the "
         "camera view."},
        {scripting::ManagedClassOf<Vevazuraduz::LensProperties>::Get(), "RollAngle",
         "Camera Z roll, or tilt, in degrees."},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_Value",
         "The current value of the axis."},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_MaxSpeed",
         "The maximum speed of this axis in units/second"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_AccelTime",
         "The amount of time in seconds it takes to accelerate to MaxSpeed with the supplied Axis at its "
         "maximum value"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_DecelTime",
         "The amount of time in seconds it takes to decelerate the axis to zero if the supplied axis is in a "
         "neutral position"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_InputAxisValue",
         "The value of the input axis.  A value of 0 means no input.  You can drive this directly from a "
         "custom input system, or you can set the Axis Name and have the value driven by the internal Input "
         "Manager"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_MinValue",
         "The minimum value for the axis"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_MaxValue",
         "The maximum value for the axis"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_Wrap",
         "If checked, then the axis will wrap around at the min/max values, forming a loop"},
        {scripting::ManagedClassOf<Vevazuraduz::AxisRecentering>::Get(), "m_Enabled",
         "If checked, will enable automatic recentering of the axis. If unchecked, recenting is disabled."},
        {scripting::ManagedClassOf<Vevazuraduz::AxisRecentering>::Get(), "m_RecenteringTime",
         "Maximum angular speed of recentering.  Will accelerate into and decelerate out of this."},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_ShowStatusText",
         "When enabled, the current camera and blend will be indicated in the game window, for debugging"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_AlwaysShowFrustum",
         "When enabled, the camera's frustum will be shown at all times in the scene view"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_UnscaledTime",
         "When enabled, the cameras will always respond in real-time to user input and damping, even if the "
         "game is running in slow motion"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_UpOverride",
         "If set, this object's Y axis will define the worldspace Up vector for all the virtual cameras.  "
         "This is useful for instance in top-down game environments.  If not set, Up is worldspace Y.  "
         "Setting this appropriately is important, because Virtual Cameras don't like looking straight up or "
         "straight down."},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_UpdateMode",
         "Use FixedUpdate if all your targets are animated during FixedUpdate (e.g. RigidBodies), LateUpdate "
         "if all your targets are animated during the normal Update loop, and SmartUpdate if you want "
         "Vevazuraduz to do the appropriate thing on a per-target basis.  SmartUpdate is the recommended "
         "setting"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_FallbackBlend",
         "The blend that is used in cases where you haven't explicitly defined a blend between two Virtual "
         "Cameras"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_CustomBlendsAsset",
         "This is the asset that contains custom settings for blends between specific virtual cameras in "
         "your scene"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_OnCameraCut",
         "This event will fire whenever a virtual camera goes live and there is no blend"},
        {scripting::ManagedClassOf<Vevazuraduz::RedarudizedAdude>::Get(), "m_OnCameraActivated",
         "This event will fire whenever a virtual camera goes live.  If a blend is involved, then the event "
         "will fire on the first frame of the blend."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzBlendListCamera>::Get(), "m_LookAt",
         "Default object for the camera children to look at (the aim target), if not specified in a child "
         "camera.  May be empty if all of the children define targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzBlendListCamera>::Get(), "m_Follow",
         "Default object for the camera children wants to move with (the body target), if not specified in a "
         "child camera.  May be empty if all of the children define targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzBlendListCamera>::Get(), "m_ShowStatusText",
         "When enabled, the current child camera and blend will be indicated in the game window, for "
         "debugging"},
        {scripting::ManagedClassOf<Vevazuraduz::BlendListInstruction>::Get(), "m_VirtualCamera",
         "The virtual camera to activate when this instruction becomes active"},
        {scripting::ManagedClassOf<Vevazuraduz::BlendListInstruction>::Get(), "m_Hold",
         "How long to wait (in seconds) before activating the next virtual camera in the list (if any)"},
        {scripting::ManagedClassOf<Vevazuraduz::BlendListInstruction>::Get(), "m_Blend",
         "How to blend to the next virtual camera in the list (if any)"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_LookAt",
         "Default object for the camera children to look at (the aim target), if not specified in a child "
         "camera.  May be empty if all children specify targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_Follow",
         "Default object for the camera children wants to move with (the body target), if not specified in a "
         "child camera.  May be empty if all children specify targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_ShowStatusText",
         "When enabled, the current child camera and blend will be indicated in the game window, for "
         "debugging"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_ActivateAfter",
         "Wait this many seconds before activating a new child camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_MinDuration",
         "An active camera must be active for at least this many seconds"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_RandomizeChoice",
         "If checked, camera choice will be randomized if multiple cameras are equally desirable.  "
         "Otherwise, child list order and child camera priority will be used."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzClearShot>::Get(), "m_FallbackBlend",
         "The blend which is used if you don't explicitly define a blend between two Virtual Cameras"},
        {scripting::ManagedClassOf<Vevazuraduz::PathWaypoint>::Get(), "position",
         "Position in path-local space"},
        {scripting::ManagedClassOf<Vevazuraduz::PathWaypoint>::Get(), "tangent",
         "Offset from the position, which defines the tangent of the curve at the waypoint.  The length of "
         "the tangent encodes the strength of the bezier handle.  The same handle is used symmetrically on "
         "both sides of the waypoint, to ensure smoothness."},
        {scripting::ManagedClassOf<Vevazuraduz::PathWaypoint>::Get(), "roll",
         "Defines the roll of the path at this waypoint.  The other orientation axes are inferred from the "
         "tangent and world up."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight0",
         "The weight of the first tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight1",
         "The weight of the second tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight2",
         "The weight of the third tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight3",
         "The weight of the fourth tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight4",
         "The weight of the fifth tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight5",
         "The weight of the sixth tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight6",
         "The weight of the seventh tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzMixingCamera>::Get(), "m_ChildWeight7",
         "The weight of the eighth tracked camera"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroupTarget>::Get(), "target",
         "The target objects.  This object's position and orientation will contribute to the group's average "
         "position and orientation, in accordance with its weight"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroupTarget>::Get(), "weight",
         "How much weight to give the target when averaging.  Cannot be negative"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroupTarget>::Get(), "radius",
         "The radius of the target, used for calculating the bounding box.  Cannot be negative"},
        {scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(), "m_Enabled",
         "If checked, will enable automatic dolly, which chooses a path position that is as close as "
         "possible to the Follow target.  Note: this can have significant performance impact"},
        {scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(), "m_ClosestPointOffset",
         "Offset, in current position units, from the closest point on the path to the follow target"},
        {scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(), "m_SearchRange",
         "Search up to how many waypoints on either side of the current position.  Use 0 for Entire path."},
        {scripting::ManagedClassOf<Vevazuraduz::SmoothWaypoint>::Get(), "position",
         "Position in path-local space"},
        {scripting::ManagedClassOf<Vevazuraduz::SmoothWaypoint>::Get(), "roll",
         "Defines the roll of the path at this waypoint.  The other orientation axes are inferred from the "
         "tangent and world up."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_DefaultLookAt",
         "Default object for the camera children to look at (the aim target), if not specified in a child "
         "camera.  May be empty if all of the children define targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_DefaultFollow",
         "Default object for the camera children wants to move with (the body target), if not specified in a "
         "child camera.  May be empty if all of the children define targets of their own."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_ObservedLayer",
         "Which layer in the target state machine to observe"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_ShowDebugInfo",
         "When enabled, the current child camera and blend will be indicated in the game window, for "
         "debugging"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_FallbackBlend",
         "The blend which is used if you don't explicitly define a blend between two Virtual Camera "
         "children"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera>::Get(), "m_BlendOverrides",
         "This is the asset which contains custom settings for specific child blends"},
        {scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get(), "m_StateHash",
         "The full hash of the animation state"},
        {scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get(), "m_VirtualCamera",
         "The virtual camera to activate whrn the animation state becomes active"},
        {scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get(), "m_ActivationDelay",
         "How long to wait (in seconds) before activating the virtual camera. This filters out very short "
         "state durations"},
        {scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get(), "m_MinimumHold",
         "The minimum length of time (in seconds) to keep a virtual camera active"},
        {scripting::ManagedClassOf<Vevazuraduz::VirtualCameraBase>::Get(), "m_Priority",
         "The priority will determine which camera becomes active based on the state of other cameras and "
         "this camera.  Higher numbers have greater priority."},
        {scripting::ManagedClassOf<Vevazuraduz::VirtualCameraBase>::Get(), "m_StandbyUpdateMode",
         "When the virtual camera is not live, this is how often the virtual camera will be updated.  Set "
         "this to tune for performance. Most of the time Never is fine, unless the virtual camera is doing "
         "shot evaluation."},
        {scripting::ManagedClassOf<Vevazuraduz::TransitionParams>::Get(), "m_InheritOutputPose",
         "When this virtual camera goes Live, attempt to force the position to be the same as the current "
         "position of the Durez Camera"},
        {scripting::ManagedClassOf<Vevazuraduz::TransitionParams>::Get(), "m_OnCameraLive",
         "This event fires when the virtual camera goes Live"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzVirtualCamera>::Get(), "m_LookAt",
         "The object that the camera wants to look at (the Aim target).  If this is null, then the vcam's "
         "Transform orientation will define the camera's orientation."},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzVirtualCamera>::Get(), "m_Follow",
         "The object that the camera wants to move with (the Body target).  If this is null, then the vcam's "
         "Transform position will define the camera's position."},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseChannel>::Get(), "m_Frequency",
         "The frequency of noise for this channel.  Higher magnitudes vibrate faster."},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseChannel>::Get(), "m_Amplitude",
         "The amplitude of the noise for this channel.  Larger numbers vibrate higher."},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseChannel>::Get(), "m_Constant",
         "If checked, then the amplitude and frequency will not be randomized."},
        {scripting::ManagedClassOf<Vevazuraduz::PathAppearance>::Get(), "m_Width",
         "The width of the railroad-tracks that are drawn to represent the path"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_InputAxisName",
         "The name of this axis as specified in Durez Input manager. Setting to an empty string will disable "
         "the automatic updating of this axis"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_InvertInput",
         "If checked, then the raw value of the input axis will be inverted before it is used"},
        {scripting::ManagedClassOf<Vevazuraduz::AxisRecentering>::Get(), "m_RecenterWaitTime",
         "If no user input has been detected on the axis, the axis will wait this long in seconds before "
         "recentering."},
        {scripting::ManagedClassOf<Vevazuraduz::MultiChannelNoise>::Get(), "m_NoiseProfile",
         "The asset containing the Noise Profile.  Define the frequencies and amplitudes there to make a "
         "characteristic noise profile.  Make your own or just use one of the many presets."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DeadZoneDepth",
         "The camera will not move along its z-axis if the Follow target is within this distance of the "
         "specified camera distance"},
        {scripting::ManagedClassOf<Vevazuraduz::DollyCart>::Get(), "m_Speed",
         "Move the cart with this speed along the path.  The value is interpreted according to the Position "
         "Units setting."},
        {scripting::ManagedClassOf<Vevazuraduz::DollyCart>::Get(), "m_Position",
         "The position along the path at which the cart will be placed.  This can be animated directly or, "
         "if the velocity is non-zero, will be updated automatically.  The value is interpreted according to "
         "the Position Units setting."},
        {scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(), "m_SearchPiecesPerSegment",
         "We search between waypoints by dividing the segment into this many straight pieces.  The higher "
         "the number, the more accurate the result, but performance is proportionally slower for higher "
         "numbers"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzVirtualCamera>::Get(), "m_Lens",
         "Specifies the lens properties of this Virtual Camera.  This generally mirrors the Durez Camera's "
         "lens settings, and will be used to drive the Durez camera when the vcam is active."},
        {Vevazuraduz::VevazuraduzTargetGroup::ManagedClass(), "m_Members",
         "The target objects, together with their weights and radii, that will contribute to the group's "
         "average "
         "position, orientation, and size."},
        {Vevazuraduz::VevazuraduzBlendListCamera::ManagedClass(), "m_Instructions",
         "The set of instructions for enabling child cameras."},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_RigOrbits",
         "The radius and height of the three orbiting rigs."},
        {Vevazuraduz::VevazuraduzStateDrivenCamera::ManagedClass(), "m_StateInstructions",
         "The set of instructions associating virtual cameras with states.  These instructions are used to "
         "choose the "
         "live child at any given moment"},
        {Vevazuraduz::VevazuraduzExternalCamera::ManagedClass(), "m_BlendHint",
         "Hint for blending positions to and from this virtual camera"},
        {scripting::ManagedClassOf<Vevazuraduz::CustomBlendEntry>::Get(), "m_From",
         "When blending from this camera"},
        {scripting::ManagedClassOf<Vevazuraduz::CustomBlendEntry>::Get(), "m_To",
         "When blending to this camera"},
        {scripting::ManagedClassOf<Vevazuraduz::CustomBlendEntry>::Get(), "m_Blend",
         "Blend curve definition"},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingY",
         "How aggressively the camera tries to maintain the offset in the Y-axis.  Small numbers are more "
         "responsive, rapidly translating the camera to keep the target's y-axis offset.  Larger numbers "
         "give a "
         "more heavy slowly responding camera. Using different settings per axis can yield a wide range of "
         "camera behaviors."},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingZ",
         "How aggressively the camera tries to maintain the offset in the Z-axis.  Small numbers are more "
         "responsive, rapidly translating the camera to keep the target's z-axis offset.  Larger numbers "
         "give a "
         "more heavy slowly responding camera. Using different settings per axis can yield a wide range of "
         "camera behaviors."},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_SharedLens",
         "If enabled, this lens setting will apply to all three child rigs, otherwise the child rig lens "
         "settings will be used"},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_YAxis",
         "The Vertical axis.  Value is 0..1.  Chooses how to blend the child rigs"},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_SplineTautness",
         "Controls how taut is the line that connects the rigs' orbits, which determines final placement on "
         "the "
         "Y axis"},
        {Vevazuraduz::VevazuraduzStateDrivenCamera::ManagedClass(), "m_StateMachine",
         "The state machine whose state changes will drive this camera's choice of active child"},
        {Vevazuraduz::NoiseSettings::ManagedClass(), "m_PositionLayers",
         "These are the noise channels for the virtual camera's position. Convincing noise setups typically "
         "mix "
         "low, medium and high frequencies together, so start with a size of 3"},
        {Vevazuraduz::NoiseSettings::ManagedClass(), "m_OrientationLayers",
         "These are the noise channels for the virtual camera's orientation. Convincing noise setups "
         "typically "
         "mix low, medium and high frequencies together, so start with a size of 3"},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseLayer>::Get(), "m_X", "Noise definition for X-axis"},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseLayer>::Get(), "m_Y", "Noise definition for Y-axis"},
        {scripting::ManagedClassOf<Vevazuraduz::NoiseLayer>::Get(), "m_Z", "Noise definition for Z-axis"},
    };
}

// Turns a managed string into a std::string for the comparisons. Against a const char*,
// std::string compares the characters, whereas two raw pointers would be compared by address. The
// tests use it for help texts, headers and former names alike, and each calls it only after the
// attribute holding the string has been found.
std::string HelpText(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

// The only attribute of the class on the field, or nullptr.
template <class A>
A* SingleAttribute(scripting::FieldRecord* field)
{
    // The query names A's class, so attributes of other types on the same field do not count
    // towards the length. m_SplineTautness shows why this matters: the tests expect a help text, a
    // range and a former name on it, and each is still the single one of its type. A must offer a
    // static ManagedClass() for the template to compile.
    scripting::Array* found = scripting::FieldGetCustomAttributes(field, A::ManagedClass());
    // The null test guards the length read after it. An empty result and one with two or more
    // entries both end as nullptr, so a caller learns that there was not exactly one attribute,
    // but not whether there were none or too many. A duplicate is therefore rejected and the first
    // entry is never quietly picked.
    if (found == nullptr || scripting::ArrayLength(found) != 1u)
        return nullptr;
    // Index 0 is valid because the length has just been found to be 1. The static_cast checks
    // nothing at run time: it is right only because the array was requested for A's class. Asking
    // for one attribute type and casting to another would compile and then read the wrong fields.
    return static_cast<A*>(scripting::ArrayGetReference(found, 0));
}

// Adds nothing to ManagerTest but a suite name of its own. GoogleTest requires all tests of a
// suite to use the same fixture class, and the four tests below share this one. The warm-up names
// the same type as its template argument, so a change of fixture has to be made in both places.
class FieldHelpTest : public ManagerTest
{
};

// The first read of a field's attributes makes them, and the runtime keeps them for the process.
class FieldHelpWarmUp : public WarmUpRun<FieldHelpTest>
{
protected:
    // Performs the attribute reads of all four tests in advance, with no assertions. The results
    // are thrown away, since only the side effect of the first read counts. A field that one of
    // the smaller tests uses must also have a row in HelpCases() to be reached here; today this
    // holds for each of them, m_YAxis and m_StateMachine included.
    void Exercise() override
    {
        // The vector returned by HelpCases() is a temporary, but a range-based for keeps it alive
        // until the loop ends, so the reference c stays valid in the body.
        for (const HelpCase& c : HelpCases())
        {
            // The class is tested before the lookup so that a null record is never passed on. Both
            // a null class and an unknown field name end as a null field, which the next check
            // handles in one place.
            scripting::FieldRecord* field =
                c.klass != nullptr ? scripting::ClassGetFieldFromName(c.klass, c.field) : nullptr;
            // Skips just this row, so the remaining fields are still read. The tests assert on the
            // same lookup and report the row by name, so nothing is hidden by passing over it
            // here. Past this point the five reads can rely on a real field. Most rows carry only
            // some of the five attribute types, and a nullptr from the helper is an ordinary
            // result that is discarded. A test for a further attribute type needs its own read in
            // this list.
            if (field == nullptr)
                continue;
            (void)SingleAttribute<RazezAraruz::FieldTooltipAttribute>(field);
            (void)SingleAttribute<RazezAraruz::FieldRangeAttribute>(field);
            (void)SingleAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field);
            (void)SingleAttribute<RazezAraruz::FieldHeaderAttribute>(field);
            (void)SingleAttribute<RazezAraruz::FieldSpacingAttribute>(field);
        }
    }
};
// A plain function with no arguments, so that its address can be registered below. Making the
// warm-up object is left to the moment this is called, and static initialisation does no more than
// pass on the pointer.
void WarmUpFieldHelp()
{
    // A local object, so whatever the warm-up sets up in its members is destroyed when the
    // function returns.
    FieldHelpWarmUp warm;
    // Goes through the inherited Run(), since Exercise() is protected and cannot be called from
    // here.
    warm.Run();
}
// Exists for its initialiser: the call to AddTestWarmUp runs during static initialisation, before
// main and so before any test starts. The bool merely gives the call a place at namespace scope,
// and as nothing reads it, maybe_unused keeps the compiler from warning. Removing the variable
// would remove the registration with it, while the tests would still compile.
[[maybe_unused]] const bool g_FieldHelpWarmUp = AddTestWarmUp(&WarmUpFieldHelp);

// Walks the whole table and takes each row through four steps: class, field, single attribute,
// text. The first three are ASSERTs because each next step dereferences or passes on the pointer
// before it. The last is an EXPECT. A broken lookup therefore stops the test at that row, while
// wrong wording is collected across all rows. Only listed fields are checked; a stored field
// without a row passes unnoticed.
TEST_F(FieldHelpTest, EachStoredFieldCarriesItsHelpTextWordForWord)
{
    // A fresh table, separate from the one the warm-up used, though its rows name the same classes
    // and fields.
    for (const HelpCase& c : HelpCases())
    {
        // Comes before the lookup so that a null class fails here with a message and is not handed
        // to the reflection call. The failure prints the field name, as the row holds no class
        // name.
        ASSERT_NE(c.klass, nullptr) << c.field;
        // The lookup goes by the exact name string. If a field is renamed in the class but not in
        // the table, this is where it shows, as a null result caught on the next line.
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        // Separates an unknown field from a field that has no help text. Without it both would
        // surface later, at the attribute check, and the helper would be given a null field.
        ASSERT_NE(field, nullptr) << c.field;
        // Reads the tooltip type only. A range, header, gap or former name on the same field is
        // ignored here and has its own test below.
        auto* help = SingleAttribute<RazezAraruz::FieldTooltipAttribute>(field);
        // Fails both for a field with no tooltip and for one with two, since the helper returns
        // nullptr in either case. It also protects the read of help->tooltip that follows.
        ASSERT_NE(help, nullptr) << c.field << ": not exactly one help text";
        // An exact comparison with no trimming and no folding of case or spaces. Changing a single
        // character of a help text in the class means changing the row as well. On a mismatch
        // GoogleTest prints both strings, which also helps to tell apart rows whose field names
        // are the same.
        EXPECT_EQ(HelpText(help->tooltip), c.help) << c.field;
    }
}

// Confirms that the range attribute is present once, with both limits as listed, on fields that
// have a help text as well. The two are separate attributes: m_DampingX of the framing body must
// yield its tooltip in the test above and 0 to 20 here. Losing either one fails only the test that
// looks for it.
TEST_F(FieldHelpTest, RangedFieldsKeepTheirRange)
{
    // The follow zoom's damping (0 to 20) and field-of-view limits (1 to 179), the framing body's
    // three dampings (0 to 20) and the free-look's spline tautness (0 to 1).
    const struct
    {
        // The table's type is unnamed and local, since no other function needs it. The array takes
        // its length from the rows, so adding one needs no count to be changed. As the array is
        // not static, its class records are looked up when the test runs.
        scripting::ClassRecord* klass;
        // Each name here also has a row in HelpCases(), which is how the warm-up comes to read its
        // range. A ranged field added only to this table would be read for the first time inside
        // the test.
        const char* field;
        // The lower limit as stored in the attribute. It is compared for equality and not applied
        // to a value of the field.
        float min;
        // The upper limit. The listed values, 1, 20 and 179 among them, are whole numbers that a
        // float holds exactly, so comparing with plain equality is sound. A limit such as 0.1
        // would also match, provided that both sides are written as the same float literal.
        float max;
    } cases[] = {
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_Damping", 0.0f, 20.0f},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_MinFOV", 1.0f, 179.0f},
        {Vevazuraduz::FollowZoom::ManagedClass(), "m_MaxFOV", 1.0f, 179.0f},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingX", 0.0f, 20.0f},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingY", 0.0f, 20.0f},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DampingZ", 0.0f, 20.0f},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_SplineTautness", 0.0f, 1.0f},
    };
    // Uses auto because the row type has no name. The reference avoids copying the row and stays
    // valid, as the array outlives the loop.
    for (const auto& c : cases)
    {
        // Needed for each row, because a null class must not reach the lookup below. It fails with
        // the field name, and the later rows are then left out.
        ASSERT_NE(c.klass, nullptr) << c.field;
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        // Without this check an unknown name would pass a null field into the helper.
        ASSERT_NE(field, nullptr) << c.field;
        // The same helper as for the help texts, instantiated for the range type. A field whose
        // range was declared twice gives nullptr here, even if both declarations had equal limits.
        auto* range = SingleAttribute<RazezAraruz::FieldRangeAttribute>(field);
        // Must be fatal, because the two comparisons below read through the pointer.
        ASSERT_NE(range, nullptr) << c.field;
        // The limits are compared one by one and without stopping. If a field had 0 to 10 in place
        // of 0 to 20, this line would pass and the next would fail, so the report shows which end
        // is off.
        EXPECT_EQ(range->min, c.min) << c.field;
        EXPECT_EQ(range->max, c.max) << c.field;
    }
}

// The help text joins the field's section header or its gap of inspector space, which stay.
TEST_F(FieldHelpTest, HeadersAndSpacingStayBesideTheHelpTexts)
{
    // Takes one field as the example for headers. Its class comes straight from ManagedClass() and
    // is not asserted separately as in the loops; the null check that follows covers only the
    // field.
    scripting::FieldRecord* yAxis =
        scripting::ClassGetFieldFromName(Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_YAxis");
    // Guards the attribute read below, which needs a real field.
    ASSERT_NE(yAxis, nullptr);
    // The header is a separate attribute from the help text, so m_YAxis has to satisfy this lookup
    // as well as its row in HelpCases(). Replacing one with the other in the class would fail one
    // of the two tests.
    auto* header = SingleAttribute<RazezAraruz::FieldHeaderAttribute>(yAxis);
    // The message names the field literally, since there is no table row here to print it from.
    ASSERT_NE(header, nullptr) << "m_YAxis: not exactly one section header";
    // Compares the title alone, after conversion to UTF-8. The help text of the field is left to
    // the word-for-word test.
    EXPECT_EQ(HelpText(header->header), "Axis Control");

    // The example for spacing. It is reached only if the header checks above did not fail fatally:
    // an ASSERT on m_YAxis ends the whole test, whereas a wrong header title is an EXPECT and
    // still lets this half run.
    scripting::FieldRecord* stateMachine = scripting::ClassGetFieldFromName(
        Vevazuraduz::VevazuraduzStateDrivenCamera::ManagedClass(), "m_StateMachine");
    ASSERT_NE(stateMachine, nullptr);
    // Asks for the spacing type on a field that also has a row in HelpCases(), so the gap and the
    // help text must both be present on m_StateMachine.
    auto* spacing = SingleAttribute<RazezAraruz::FieldSpacingAttribute>(stateMachine);
    // Stops before the height is read through a null pointer.
    ASSERT_NE(spacing, nullptr) << "m_StateMachine: not exactly one gap";
    // Exact equality works because 8 has an exact float value. The number is part of what is
    // checked, so a gap of another height fails even though the attribute is there.
    EXPECT_EQ(spacing->height, 8.0f);
}

// Looks each field up by its present name and expects one attribute that holds the earlier name.
// That attribute ties data stored under the earlier name to the renamed field, so dropping or
// misspelling it would leave old data unmatched although the class still compiles. A field with
// two earlier names would fail, since the helper accepts a single attribute only.
TEST_F(FieldHelpTest, RenamedFieldsKeepTheirFormerNames)
{
    // Built when the test runs, like the range table. It has its own row type because it pairs two
    // names, where the other tables pair a name with a text or with limits.
    const struct
    {
        scripting::ClassRecord* klass;
        // The present name, used for the lookup. It must agree with the field's row in
        // HelpCases(); a further rename means changing both, while the former name is a separate
        // entry.
        const char* field;
        // The expected earlier name, which is only compared and never looked up. The same string
        // can be a present name in one class and an earlier one in another: m_Position is the
        // present name in DollyCart, whose earlier name is m_CurrentDistance, and it is also the
        // earlier name of m_PositionLayers in NoiseSettings. The class in the row keeps the two
        // apart.
        const char* former;
    } cases[] = {
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_InputAxisName", "m_AxisName"},
        {scripting::ManagedClassOf<Vevazuraduz::InputAxisState>::Get(), "m_InvertInput", "m_InvertAxis"},
        {scripting::ManagedClassOf<Vevazuraduz::AxisRecentering>::Get(), "m_RecenterWaitTime", "m_WaitTime"},
        {scripting::ManagedClassOf<Vevazuraduz::MultiChannelNoise>::Get(), "m_NoiseProfile", "m_Definition"},
        {scripting::ManagedClassOf<Vevazuraduz::FramingBody>::Get(), "m_DeadZoneDepth",
         "m_DistanceDeadZoneSize"},
        {scripting::ManagedClassOf<Vevazuraduz::DollyCart>::Get(), "m_Speed", "m_Velocity"},
        {scripting::ManagedClassOf<Vevazuraduz::DollyCart>::Get(), "m_Position", "m_CurrentDistance"},
        {scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(), "m_SearchPiecesPerSegment",
         "m_StepsPerSegment"},
        {scripting::ManagedClassOf<Vevazuraduz::VevazuraduzVirtualCamera>::Get(), "m_Lens",
         "m_LensAttributes"},
        {Vevazuraduz::VevazuraduzExternalCamera::ManagedClass(), "m_BlendHint", "m_PositionBlending"},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_SharedLens", "m_UseCommonLensSetting"},
        {Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "m_SplineTautness", "m_SplineTension"},
        {Vevazuraduz::NoiseSettings::ManagedClass(), "m_PositionLayers", "m_Position"},
        {Vevazuraduz::NoiseSettings::ManagedClass(), "m_OrientationLayers", "m_Orientation"},
    };
    // Each row stands alone, so their order matters only when a fatal failure cuts the loop short.
    for (const auto& c : cases)
    {
        // A null class is caught before the name lookup uses it.
        ASSERT_NE(c.klass, nullptr) << c.field;
        // Searches by the present name. Searching by the former name would test something else,
        // namely whether the class still has a field under it.
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        // Fails if the present name in the table no longer matches the class, and keeps a null
        // field away from the helper.
        ASSERT_NE(field, nullptr) << c.field;
        // Reads only the former-name type. On m_SplineTautness this is the third attribute the
        // tests look for, after the help text and the range, and none of the three lookups
        // disturbs the others.
        auto* former = SingleAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field);
        // Fatal because m_oldName is read through this pointer next. It fails when the attribute
        // is absent and also when there is more than one.
        ASSERT_NE(former, nullptr) << c.field;
        // Compares the stored name character by character, prefix and case included: for m_Speed
        // the attribute has to hold "m_Velocity", and "Velocity" would not do. A mismatch is
        // recorded and the loop carries on with the next field.
        EXPECT_EQ(HelpText(former->m_oldName), c.former) << c.field;
    }
}

} // namespace
} // namespace enginetests
