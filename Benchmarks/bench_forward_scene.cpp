// The scene of bench_forward's frame cases: a cube mesh with face normals, the cubes (game objects
// with a MeshFilter and a MeshRenderer, the two materials alternating), one directional and two
// point lights (game objects with a Light) and the camera. Apart from the benchmark's file, whose
// OpenGL ES headers and the mesh's headers do not go together.
#include <cstdio>

#include "Benchmarks/BenchLitCubeScene.h"
#include "Benchmarks/BenchSquareScreen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{

Mesh* g_CubeMesh = nullptr;

template <class T>
T* QueryOf(GameObject& object)
{
    return static_cast<T*>(GameObjectQueryComponent(object, T::GetClassRuntimeType()));
}
} // namespace

const Vector3f kBenchLitCubeCorners[24] = {
    {0.5f, -0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},   {0.5f, 0.5f, 0.5f},   {0.5f, -0.5f, 0.5f},   // +x
    {-0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, // -x
    {-0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, -0.5f},   // +y
    {-0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},   // -y
    {0.5f, -0.5f, 0.5f},   {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  // +z
    {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, -0.5f, -0.5f},  // -z
};
const Vector3f kBenchLitCubeNormals[24] = {
    {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},
    {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0},
    {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1},
};
const uint16_t kBenchLitCubeIndices[36] = {0,  1,  2,  0,  2,  3,  4,  5,  6,  4,  6,  7,
                                           8,  9,  10, 8,  10, 11, 12, 13, 14, 12, 14, 15,
                                           16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23};

// count cubes at position(i), materials a and b alternating; the lights; one camera at the origin
// looking down +z over a screen of side x side pixels. Null when a piece cannot be made.
Camera* BenchMakeLitCubeScene(Material& a, Material& b, int count, Vector3f (*position)(int),
                              const BenchLitLight* lights, int lightCount, int side)
{
    static BenchSquareScreen screen(side);
    SetScreenManager(&screen);
    Mesh* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    MeshSetVertices(*mesh, kBenchLitCubeCorners, 24);
    MeshSetNormals(*mesh, kBenchLitCubeNormals, 24);
    if (!MeshSetTriangles(*mesh, kBenchLitCubeIndices, 36, 0, MeshTopology::kTriangles,
                          kMeshSetTrianglesSource16 | kMeshSetTrianglesWholeMesh, 0))
        return nullptr;
    mesh->AwakeFromLoad(kAwakeFromCode);
    g_CubeMesh = mesh;
    for (int i = 0; i < count; ++i)
    {
        GameObject* cube = CreateGameObjectWithComponentsFlags("Cube", true, 0, "Transform", "MeshFilter",
                                                               "MeshRenderer", nullptr);
        if (cube == nullptr)
            return nullptr;
        auto* filter = QueryOf<MeshFilter>(*cube);
        auto* renderer = QueryOf<MeshRenderer>(*cube);
        if (filter == nullptr || renderer == nullptr)
            return nullptr;
        static_cast<Transform*>(GameObjectGetTransform(*cube))->SetPosition(position(i));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Material>(i % 2 == 0 ? &a : &b), 0);
    }
    for (int i = 0; i < lightCount; ++i)
    {
        GameObject* object =
            CreateGameObjectWithComponentsFlags("Light", true, 0, "Transform", "Light", nullptr);
        Light* light = object != nullptr ? QueryOf<Light>(*object) : nullptr;
        if (light == nullptr)
            return nullptr;
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(*object));
        transform->SetPosition(lights[i].position);
        transform->SetRotation(lights[i].rotation);
        light->SetType(LightType(lights[i].type));
        light->SetColor(lights[i].color);
        light->SetIntensity(1.0f);
        light->SetRange(lights[i].range);
    }
    GameObject* eye = CreateGameObjectWithComponentsFlags("Camera", true, 0, "Transform", "Camera", nullptr);
    if (eye == nullptr)
        return nullptr;
    auto* camera = QueryOf<Camera>(*eye);
    if (camera == nullptr)
        return nullptr;
    camera->SetClearFlags(CameraClearFlags::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // The forward path itself: the benchmark has no graphics settings, whose tier default is the
    // vertex-lit path (the lit shader has no vertex-lit sub-shader, so it would draw nothing).
    camera->SetRenderingPath(1);
    return camera;
}

// Draws the scene's cube mesh with the bound pass's channels (position and normal).
bool BenchDrawLitCube(GfxDevice& device)
{
    return g_CubeMesh != nullptr && DrawMeshSubMesh(device, *g_CubeMesh, 0, (1u << 0) | (1u << 1), false);
}

bool BenchMakeLitCubeMaterials(Shader& shader, Material* out[2])
{
    const ColorRGBAf tints[2] = {ColorRGBAf(0.85f, 0.35f, 0.2f, 1.0f), ColorRGBAf(0.25f, 0.45f, 0.8f, 1.0f)};
    for (int m = 0; m < 2; ++m)
    {
        out[m] = MaterialCreateWithShader(&shader, kMaterialInternalHideFlags);
        if (out[m] == nullptr)
            return false;
        MaterialSetColor(*out[m], FastPropertyNameFromString("_Color"), tints[m]);
    }
    return true;
}
