#pragma once
// The lit cube scene of the frame benchmarks (made by bench_forward_scene.cpp, kept apart from the
// benchmarks' files, whose OpenGL ES headers and the mesh's headers do not go together): a cube mesh
// with face normals, the cubes (game objects with a MeshFilter and a MeshRenderer, two materials
// alternating), the lights and one camera.
//
// Threads: the benchmark's main thread.
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class GfxDevice;
class Material;
class Shader;

struct BenchLitLight
{
    int type; // LightType: 1 directional, 2 point
    Vector3f position;
    Quaternionf rotation;
    ColorRGBAf color;
    float range;
};

// count cubes at position(i), materials a and b alternating; the lights; one camera at the origin
// looking down +z over a screen of side x side pixels. Null when a piece cannot be made.
Camera* BenchMakeLitCubeScene(Material& a, Material& b, int count, Vector3f (*position)(int),
                              const BenchLitLight* lights, int lightCount, int side);
// The scene's two materials of `shader`: "_Color" (0.85, 0.35, 0.2) and (0.25, 0.45, 0.8). False
// when one cannot be made.
bool BenchMakeLitCubeMaterials(Shader& shader, Material* out[2]);
// Draws the scene's cube mesh with the bound pass's channels (position and normal).
bool BenchDrawLitCube(GfxDevice& device);

// The cube's 24 corners (side 1, centred; four a face) with their face normals, and its 12
// triangles, front faces clockwise.
extern const Vector3f kBenchLitCubeCorners[24];
extern const Vector3f kBenchLitCubeNormals[24];
extern const uint16_t kBenchLitCubeIndices[36];
