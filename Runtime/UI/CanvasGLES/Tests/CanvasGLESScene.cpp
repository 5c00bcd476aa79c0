/*
 * Builds the scene for tests that draw a canvas: a coloured 10 by 10 quad and an overlay canvas
 * that shows it. MakeCanvasQuadMesh fills the mesh, then MakeOverlayCanvasWithQuad describes it in
 * a source record by hand, adds the record to the canvas and runs a batch build to its end.
 * Separate functions install and uninstall canvas batching, and ReleaseCanvasQuadMesh gives the
 * mesh back.
 */
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESScene.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"

void StartCanvasBatching()
{
    UI::InstallCanvasBatching(nullptr);
}

void StopCanvasBatching()
{
    UI::UninstallCanvasBatching();
}

SharedMeshData* MakeCanvasQuadMesh()
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemVertexData);
    const uint32_t channels = VertexChannelBit(VertexChannel::kPosition) |
                              VertexChannelBit(VertexChannel::kColor) |
                              VertexChannelBit(VertexChannel::kTexCoord0);
    EXPECT_TRUE(mesh->vertexData.Resize(4, channels, 0));
    uint32_t stride = 0;
    uint8_t* positions = mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    const float corners[4][3] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // Vertices lie a stride apart, which can be more than the 12 bytes copied for a corner.
    for (int i = 0; i < 4; ++i)
        std::memcpy(positions + i * stride, corners[i], sizeof(corners[i]));
    uint8_t* colours = mesh->vertexData.GetChannelPointer(VertexChannel::kColor, stride);
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t c[4] = {255, 128, 0, 255};
        std::memcpy(colours + i * stride, c, 4);
    }
    EXPECT_TRUE(mesh->ResizeIndices16(6));
    // Two triangles share the diagonal from corner 0 at (0, 0) to corner 2 at (10, 10).
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->SetSingleSubMesh(subMesh);
    return mesh;
}

void ReleaseCanvasQuadMesh(SharedMeshData* mesh)
{
    SharedMeshDataRelease(mesh);
}

UI::Canvas* MakeOverlayCanvasWithQuad(GameObject& gameObject, Material& material, int32_t textureID,
                                      SharedMeshData* mesh, bool clip)
{
    core::string error;
    // A canvas drives a rect transform; the game object gets one first.
    EXPECT_NE(AddComponent(gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error), nullptr)
        << error.c_str();
    auto* canvas = static_cast<UI::Canvas*>(
        AddComponent(gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
    EXPECT_NE(canvas, nullptr) << error.c_str();
    // EXPECT_NE records the failure without leaving the function, so null has to be returned by
    // hand.
    if (canvas == nullptr)
        return nullptr;
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    UI::UpdateCanvasRectTransform(*canvas, false);
    UI::CanvasSourceRecord* record = UI::CreateCanvasSourceRecord(0);
    UI::SetCanvasRecordMesh(*record, mesh);
    record->subMeshCount = 1;
    record->subMeshes[0] = mesh->subMeshes[0];
    // The record keeps the ID and not the material itself, so the material must still exist when
    // the batch is drawn.
    record->materials[0] = material.GetInstanceID();
    record->mainTexture = uint32_t(textureID);
    Matrix4x4fSetIdentity(record->matrix);
    record->localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0));
    record->clipping = clip;
    record->clipRect = Vector4f(0, 0, 5, 10); // the left half
    UI::UpdateRecordBounds(*record);
    UI::CanvasData& data = canvas->GetCanvasData();
    data.sourceRecords.push_back(record);
    UI::CanvasRendererTotals share;
    UI::UpdateCanvasTotals(data, share, UI::ComputeCanvasRendererTotals(mesh, false, false));
    UI::CanvasBatchRequest request;
    request.screenSpace = true;
    // The request points at the canvas's own array, so the record has to be in it before the build
    // is scheduled.
    request.records = &data.sourceRecords;
    UI::ScheduleCanvasBatchBuild(*canvas, request);
    // Waiting here means the caller gets a canvas whose build has finished, and the local request
    // outlives the build.
    UI::WaitForCanvasGeometry(*canvas);
    return canvas;
}
