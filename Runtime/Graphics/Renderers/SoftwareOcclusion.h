#pragma once
// The occlusion-culling module: a software depth buffer drawn from the opaque mesh renderers a
// camera sees, against which every other renderer's box is tested, so that what stands wholly behind
// them is not drawn. InitializeRendererClass installs it as the scene's occlusion module
// (SetSceneOcclusionInterface); a camera that culls with occlusion (Camera::GetUseOcclusionCulling)
// hands its SceneOcclusionView as the query context.
//
// The buffer errs on the side of drawing:
// - depth is kept at the corners of a grid of cells: an occluder triangle gives every grid corner
//   inside it (edges included, so that the triangles of a mesh leave no seam) the depth of its
//   farthest vertex, and each corner keeps the nearest such depth; a cell is covered when its four
//   corners are, at the farthest of their depths. A gap between occluders that holds no grid corner
//   (narrower than a cell, 1/128 of the view) therefore counts as closed;
// - a box is occluded only when every cell its screen rectangle touches holds a depth strictly
//   nearer than the box's nearest corner. A box with a corner at or behind the eye is visible.
// Depth is the distance along the view direction (camera space -z), which serves perspective and
// orthographic views alike. An occluder's own box is never occluded by its own triangles.
//
// Occluders: the nodes of the registry's lists (static and dynamic) that this view draws (the base
// culling test: layer, scene mask, live renderer, LOD level shown), that are not shadows-only, whose
// renderer is a MeshRenderer outside a static batch with a readable mesh, and only the triangle
// sub-meshes whose material is opaque (render queue below "AlphaTest", 2450, and a pass of the
// shader's active sub-shader that draws the surface with blending one, zero and depth writes on; a
// value bound to a property does not count). At most
// kSoftwareOcclusionMaxTriangles triangles are drawn per query; the rest are left out (less culling,
// never a wrong one). Occludees: every node whose occlusion-test flag is set (the renderer's
// dynamic-occludee bit); the others are always kept.
//
// The module answers the static scene's query with the same test (there are no baked parts: one
// part, nothing to merge), tests the culling groups' spheres of the camera (by their boxes) and
// gives shadow casters no occlusion query of its own (casters are culled by the light's planes
// alone).
//
// Threads: the query state is made on the main thread when the cull is scheduled (it reads the
// renderers and their meshes); the list tests run on the culling jobs and only read it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kSoftwareOcclusionWidth = 128;
inline constexpr int kSoftwareOcclusionHeight = 128;
inline constexpr size_t kSoftwareOcclusionMaxTriangles = 65536;
// Nearer than this (camera-space distance, or clip w) a point counts as at the eye.
inline constexpr float kSoftwareOcclusionNearest = 1e-5f;

class OcclusionDepthBuffer
{
public:
    // The depth cells under the label (temporary job memory by default).
    explicit OcclusionDepthBuffer(MemLabelId label = kMemTempJobAlloc);
    // Clears every cell to "no occluder" and takes the view.
    void Reset(const Matrix4x4f& worldToClip, const Matrix4x4f& worldToCamera);
    // Draws one world-space triangle; false when it was left out (a corner at or behind the eye,
    // no area, the triangle budget spent).
    bool AddOccluderTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    bool IsBoxOccluded(const AABB& box) const;

    // A world point on the buffer's grid (x, y in cells), its view depth, and whether it may be
    // drawn (in front of the eye, finite).
    struct ScreenPoint
    {
        float x, y, depth;
        bool inFront;
    };
    // The points of a mesh projected once each, so that its triangles can share them:
    // AddProjectedTriangle of three of them draws exactly what AddOccluderTriangle of the three world
    // points draws.
    ScreenPoint ProjectPoint(const Vector3f& world) const;
    void ProjectPoints(const Vector3f* world, size_t count, ScreenPoint* out) const;
    bool AddProjectedTriangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c);

    size_t GetTriangleCount() const { return m_Triangles; }
    // The cell's depth (infinity unless it is covered); cells outside the buffer read as infinity.
    float GetDepth(int x, int y) const;

private:
    ScreenPoint Project(const Vector3f& world) const;
    float CellDepth(int x, int y) const;

    Matrix4x4f m_WorldToClip;
    Matrix4x4f m_WorldToCamera;
    dynamic_array<float> m_Depth;
    size_t m_Triangles = 0;
};

// The module's table (the one InitializeRendererClass installs).
const SceneOcclusionInterface& GetSoftwareOcclusionInterface();
