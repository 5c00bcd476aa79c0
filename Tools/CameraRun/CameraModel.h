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

// The helpers the blend is made of, for camera-run's own model cameras.
glm::dquat LookRotation(glm::dvec3 forward, glm::dvec3 up);
glm::dquat AngleAxis(double degrees, glm::dvec3 axis);
glm::dvec3 SlerpVector(glm::dvec3 a, glm::dvec3 b, double t);
glm::dquat Slerp(glm::dquat a, glm::dquat b, double t);
} // namespace cameramodel
