#pragma once
// PrimitiveFactory: ready-made modelled objects. Every builder makes a new game object with a new
// EditableMesh, fills it with positions and faces computed from a few parameters, names the object
// after the shape and returns the component.
//
// Conventions shared by the builders: scene units in the object's local space; angles in degrees
// (times 0.017453292 for radians); a triangle (a, b, c) faces the side (b - a) x (c - a) points to,
// and every builder orders its triangles so that this normal points out of the solid. Circle
// points are taken in the plane as (x, y) and placed at (x, 0, y). Index-only faces carry the
// default material, default UV settings, smoothing group 0, projection group -1 and part group 0.
//
// Counts are not validated: one that makes an array size negative raises OverflowException before
// any object exists; one that empties a loop gives an object whose mesh has no faces. The torus
// clamps every value instead.
//
// Threads: the main thread (game objects, components and meshes).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
struct EditableMesh;

// The direction a generated plane faces; the plane's point (x, y) is placed as listed.
enum class PlaneAxis : std::int32_t
{
    PlusX = 0,  // (0, x, y)
    MinusX = 1, // (0, y, x)
    PlusY = 2,  // (y, 0, x)
    MinusY = 3, // (x, 0, y)
    PlusZ = 4,  // (x, y, 0)
    MinusZ = 5, // (y, x, 0)
};

// The shapes MakeShape builds with its fixed arguments; the object takes the member's name.
enum class ShapeType : std::int32_t
{
    Cube = 0,
    Stairs = 1,
    CurvedStairs = 2,
    Prism = 3,
    Cylinder = 4,
    Plane = 5,
    Doorway = 6,
    Tube = 7,
    Cone = 8,
    Quad = 9,
    Arch = 10,
    Sphere = 11,
    Torus = 12,
};

// The member's name, or the decimal number for any other value.
std::string ShapeTypeText(ShapeType type);

inline constexpr const char* kCubeName = "Cube";
inline constexpr const char* kStairsName = "Stairs";
inline constexpr const char* kDoorwayName = "Door";
inline constexpr const char* kTubeName = "Pipe";
inline constexpr const char* kArchName = "Arch";
inline constexpr const char* kStairRunName = "Stair Run";
inline constexpr const char* kPlaneName = "Plane";
inline constexpr const char* kPrismName = "Prism";
inline constexpr const char* kCylinderName = "Cylinder";
inline constexpr const char* kConeName = "Cone";
inline constexpr const char* kSphereName = "Sphere";
inline constexpr const char* kTorusName = "Torus";

struct PrimitiveFactory
{
    using Vector3 = RazezAraruz::Vector3;
    using Quaternion = RazezAraruz::Quaternion;

    // The icosahedron with golden-ratio corners, its 20 outward triangles, and the unit cube's
    // corners with its six sides as four corners each in the quad-point order (0-1-2, 1-3-2).
    static const std::array<Vector3, 12> kIcosahedronCorners;
    static const std::array<std::int32_t, 60> kIcosahedronFaces;
    static const std::array<Vector3, 8> kCubeCorners;
    static const std::array<std::int32_t, 24> kCubeFaceCorners;

    // (widthSplits + 1) x (heightSplits + 1) quads; an axis outside the six leaves every position
    // at the origin.
    static EditableMesh* MakePlane(float width, float height, std::int32_t widthSplits,
                                   std::int32_t heightSplits, PlaneAxis axis);
    static EditableMesh* MakePlaneAlias(float width, float height, std::int32_t widthSplits,
                                        std::int32_t heightSplits, PlaneAxis axis);
    // Standing on y = 0 with its ridge at size.y along z, centred on x and z: five faces.
    static EditableMesh* MakePrism(Vector3 size);
    // Sides rounded up to even and held to 64; side quads carry `sideSmoothGroup`, caps 0.
    static EditableMesh* MakeCylinder(std::int32_t sides, float radius, float height,
                                      std::int32_t heightSplits, std::int32_t sideSmoothGroup);
    // A side and a base triangle for every side.
    static EditableMesh* MakeCone(float radius, float height, std::int32_t sides);

    // A triangle soup of 60 x 4^refinements positions at `radius`; welded groups or one group per
    // position. Unlocked faces get the fill setting 0.
    static EditableMesh* MakeGeodesicSphere(float radius, std::int32_t refinements, bool weldCoincident,
                                            bool lockFaceUVs);
    // Every triangle split in four with its edge midpoints pushed onto the sphere.
    static std::vector<Vector3> SubdivideSphereTriangles(std::span<const Vector3> positions, float radius);
    // Thirteen quads: the frame's front and back and the opening's lining.
    static EditableMesh* MakeDoorway(float frameWidth, float frameHeight, float lintelHeight, float jambWidth,
                                     float depth);
    // Outer and inner walls per row, then the bottom and top rings.
    static EditableMesh* MakeTube(float radius, float height, float wallThickness, std::int32_t sides,
                                  std::int32_t heightSplits);
    // The arc's walls and end caps (caps only below 360 degrees), then its far and near sides.
    static EditableMesh* MakeArch(float sweepAngle, float radius, float thickness, float depth,
                                  std::int32_t arcPoints, bool withInner, bool withOuter, bool withFarSide,
                                  bool withNearSide, bool withEndCaps);
    // Risers and treads climbing towards +Z, with sides (to the ground or the step) and a back wall.
    static EditableMesh* MakeStairRun(std::int32_t stepCount, float width, float height, float depth,
                                      bool sidesToGround, bool withBackWall, bool treadsOnly);

    // The type's builder with its fixed arguments, a unit cube for any other value; the object is
    // named by the type's text.
    static EditableMesh* MakeShape(ShapeType type);
    // Six quads centred on the origin.
    static EditableMesh* MakeCube(Vector3 size);
    // size.x wide from x = 0, rising to size.y over a run of size.z; sides (projection groups 1
    // and 2) and the back with `buildSides`.
    static EditableMesh* MakeStairs(Vector3 size, std::int32_t steps, bool buildSides);
    // Wedge steps swept from -X towards +Z about the axis; inner, outer and end walls with
    // `buildSides`; a negative angle builds the mirror image.
    static EditableMesh* MakeCurvedStairs(float stairWidth, float height, float innerRadius,
                                          float circumference, std::int32_t steps, bool buildSides);

    // Rings of cross-section points swept about +Y; smoothing group 1 when smooth, else -1.
    static EditableMesh* MakeTorus(std::int32_t crossSectionSteps, std::int32_t sweepSteps, float radius,
                                   float tubeRadius, bool smooth, float sweepAngle, float crossSectionAngle,
                                   bool lockFaceUVs);
    // 2 x points - 2 positions: the cross-section's segments as pairs.
    static std::vector<Vector3> MakeTorusRing(std::int32_t points, float tubeRadius, float crossSectionAngle,
                                              Quaternion rotation, float offset);
};
} // namespace ZuvEvovado
