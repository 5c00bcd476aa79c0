// The scene of bench_mesh_draw: the cube mesh, the cubes (game objects with a MeshFilter and a
// MeshRenderer) and the camera. Apart from the benchmark's file, whose OpenGL ES headers and the
// mesh's headers do not go together.
#include <cstdio>

#include "Benchmarks/BenchSquareScreen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

// The cube's 8 corners (side 1, centred) and its 12 triangles.
extern const Vector3f kBenchCubeCorners[8] = {
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
// Each row of three indices is one triangle, wound so that (b - a) x (c - a) points out of the
// cube: 0, 2, 1 gives (0, 0, -1) for the face at z = -0.5. The extern is needed because a
// namespace-scope const is otherwise local to its file, and the raw GLES case uploads these same
// arrays.
extern const uint16_t kBenchCubeIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                               3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

Camera* BenchMakeCubeScene(Material& material, int count, Vector3f (*position)(int), int side)
{
    // Static because the screen manager is handed its address and must still find it after this
    // function returns. It is built once, so a later call with another side keeps the first size.
    static BenchSquareScreen screen(side);
    SetScreenManager(&screen);
    Mesh* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    MeshSetVertices(*mesh, kBenchCubeCorners, 8);
    if (!MeshSetTriangles(*mesh, kBenchCubeIndices, 36, 0, MeshTopology::kTriangles,
                          kMeshSetTrianglesSource16 | kMeshSetTrianglesWholeMesh, 0))
        return nullptr;
    mesh->AwakeFromLoad(kAwakeFromCode);
    for (int i = 0; i < count; ++i)
    {
        // The closing nullptr ends the variable-length list of component names.
        GameObject* cube = CreateGameObjectWithComponentsFlags("Cube", true, 0, "Transform", "MeshFilter",
                                                               "MeshRenderer", nullptr);
        if (cube == nullptr)
            return nullptr;
        auto* filter =
            static_cast<MeshFilter*>(GameObjectQueryComponent(*cube, MeshFilter::GetClassRuntimeType()));
        auto* renderer =
            static_cast<MeshRenderer*>(GameObjectQueryComponent(*cube, MeshRenderer::GetClassRuntimeType()));
        if (filter == nullptr || renderer == nullptr)
            return nullptr;
        // With the benchmark's CubePosition, i = 41 is column 1, row 1, so the cube lands at (-37,
        // -22, 80).
        static_cast<Transform*>(GameObjectGetTransform(*cube))->SetPosition(position(i));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        // The slot count is set first so that slot 0 exists when the material is assigned.
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Material>(&material), 0);
    }
    GameObject* eye = CreateGameObjectWithComponentsFlags("Camera", true, 0, "Transform", "Camera", nullptr);
    if (eye == nullptr)
        return nullptr;
    auto* camera = static_cast<Camera*>(GameObjectQueryComponent(*eye, Camera::GetClassRuntimeType()));
    if (camera == nullptr)
        return nullptr;
    // Opaque black matches the raw case's clear colour and stays below the red threshold of 128 by
    // which the pixel check counts lit pixels.
    camera->SetClearFlags(CameraClearFlags::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    return camera;
}
