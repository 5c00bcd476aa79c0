#pragma once
// An independent double-precision model of the camera package's state blend, written over glm from
// the blend's rules and sharing no code with the package: camera-run checks the brain's output
// against it, and its tests check the package's blend and standard curves against it.
//
// Orientation conventions are the engine's: +z forward, +y up, left-handed look rotations, Euler
// angles applied z, then x, then y. Weighted objects are not modelled.
//
// Threads: any (no state).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cameramodel
{
enum Flags : int
{
    kIgnorePosition = 1,
    kIgnoreOrientation = 2,
    kSphericalPosition = 4,
    kCylindricalPosition = 8,
    kScreenSpaceAim = 16,
    kIgnoreLookAt = 32,
};

struct Lens
{
    double fov = 40, orthoSize = 10, nearPlane = 0.1, farPlane = 5000, roll = 0;
    bool orthographic = false, physical = false;
    glm::dvec2 sensor{0, 0}, shift{0, 0};
};

struct State
{
    Lens lens;
    glm::dvec3 up{0, 1, 0};
    bool hasLookAt = false;
    glm::dvec3 lookAt{0, 0, 0};
    glm::dvec3 position{0, 0, 0}, positionAdjustment{0, 0, 0};
    glm::dquat orientation{1, 0, 0, 0}, orientationAdjustment{1, 0, 0, 0};
    int flags = 0;
    double score = 1;
};

// The blend of two states at t (clamped to 0..1).
State Lerp(const State& a, const State& b, double t);
// The curve of a standard blend style 1..6 (or 7, the ease-in-out a custom style without a curve
// gets) at t in 0..1.
double StandardCurve(int style, double t);
// The angle between two rotations, in degrees (q and -q are the same rotation).
double AngleBetween(const glm::dquat& a, const glm::dquat& b);

// The part of a correction applied in a frame of deltaTime under a damping time (all of it without
// damping, none in a paused frame): 99 % of a constant correction after dampTime.
double Damp(double initial, double dampTime, double deltaTime);
// The cosine noise channel: cos(2 x pi) amplitude / 2 with x = offset + frequency time (pi as the
// float the stored data was tuned with, 3.1415927).
double CosineChannel(double frequency, double amplitude, double offset, double time);

// The angle (degrees, from the field's centre) at which a screen fraction 0..1 is seen across a
// field of view of fov degrees.
double ScreenFractionAngle(double fraction, double fov);

// The standard camera's body at a fixed offset from its follow target (the offset spaces
// TargetWithWorldUp 1, TargetFull 3 and World 4), with per-axis position damping along the offset
// and per-axis damping of the offset frame's Euler change.
struct FollowBody
{
    int space = 1;
    glm::dvec3 offset{0, 0, -10};
    glm::dvec3 damping{1, 1, 1};
    glm::dvec3 angleDamping{0, 0, 0};

    // The camera position for a target at position turned by rotation; deltaTime < 0 snaps.
    glm::dvec3 Step(glm::dvec3 target, glm::dquat rotation, glm::dvec3 up, double deltaTime);

    glm::dvec3 previousTarget{0, 0, 0};
    glm::dquat previousFrame{1, 0, 0, 0};
};

// The standard camera's composing aim: the camera turned so that the target is seen at
// (screenX, screenY) of the screen (y downwards), held within the soft zone and damped towards the
// dead zone, no nearer than a degree to straight up or down.
struct ComposerAim
{
    double screenX = 0.5, screenY = 0.5;
    double deadWidth = 0, deadHeight = 0, softWidth = 0.8, softHeight = 0.8, biasX = 0, biasY = 0;
    double horizontalDamping = 0.5, verticalDamping = 0.5;

    // The orientation of a camera at position with up, looking for target, whose orientation before
    // this stage is rig (the reset frame's start); fovV in degrees, aspect width / height.
    glm::dquat Step(glm::dvec3 position, glm::dvec3 up, glm::dvec3 target, glm::dquat rig, double fovV,
                    double aspect, double deltaTime);

    glm::dvec3 previousPosition{0, 0, 0}, previousTarget{0, 0, 0};
    glm::dvec2 previousOffset{0, 0};
    glm::dquat previousOrientation{1, 0, 0, 0};
};

// The standard camera's screen-framing body for a single follow target (no group framing, no
// look-ahead): the camera moved, never turned, so that the target is seen at (screenX, screenY) of
// the screen (y downwards) at cameraDistance along the view axis. The target may move within the dead
// zone (and within deadDepth / 2 of the distance) without the camera moving; beyond it the camera
// follows with per-axis damping in its own axes, except for the part of the move that keeps the
// target inside the soft zone, which happens at once (unless the soft zone is unlimited).
struct FramingFollow
{
    double screenX = 0.5, screenY = 0.5, cameraDistance = 10;
    double deadWidth = 0.1, deadHeight = 0.1, deadDepth = 0;
    double softWidth = 0.8, softHeight = 0.8, biasX = 0, biasY = 0;
    bool unlimitedSoftZone = false;
    glm::dvec3 damping{1, 1, 1};

    // The camera position for a target at target, seen from a camera turned by orientation with a
    // vertical field of view fovV (degrees) and aspect width / height, or orthographic with half-height
    // orthoSize; deltaTime < 0 places the camera behind the target and centres it without damping.
    glm::dvec3 Step(glm::dvec3 target, glm::dquat orientation, double fovV, double aspect, bool orthographic,
                    double orthoSize, double deltaTime);

    glm::dvec3 previousPosition{0, 0, 0};
};

// The helpers the blend is made of, for camera-run's own model cameras.
glm::dquat LookRotation(glm::dvec3 forward, glm::dvec3 up);
glm::dquat AngleAxis(double degrees, glm::dvec3 axis);
glm::dvec3 SlerpVector(glm::dvec3 a, glm::dvec3 b, double t);
glm::dquat Slerp(glm::dquat a, glm::dquat b, double t);
} // namespace cameramodel
