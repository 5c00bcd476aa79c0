// A skinned mesh renderer on the OpenGL ES device: the strip skinned on the GPU (transform feedback)
// and on the CPU (the buffer mapped for writing) gives the same vertices, read back from the driver.
#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/SurfacesGLES/Tests/SkinnedMeshGLESDevice.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace skinnedtests;

namespace
{
class SkinnedMeshOnGLES : public SkinnedTest
{
protected:
    void SetUp() override
    {
        SkinnedTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        if (SkinnedTestDriverHeldToES2())
            GTEST_SKIP() << "transform feedback needs ES 3";
        gles = CreateSkinnedTestGLESDevice();
        ASSERT_NE(gles, nullptr);
        SetGfxDevice(gles);
        settings = NewManagerObject<PlayerSettings>();
        ASSERT_NE(settings, nullptr);
        SetManagerInContext(kManagerPlayerSettings, settings);
        keptFlags = GetGraphicsCaps().meshFlags;
    }
    void TearDown() override
    {
        GetGraphicsCaps().meshFlags = keptFlags;
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        // The renderers' and meshes' device buffers go while the device is still there.
        for (GameObject* owner : owners)
            DestroyObjectImmediately(owner);
        for (Mesh* mesh : meshes)
            DestroyObjectImmediately(mesh);
        owners.clear();
        meshes.clear();
        if (gles != nullptr)
            SetGfxDevice(&device);
        SkinnedTest::TearDown();
        DestroySkinnedTestGLESDevice(gles);
        gles = nullptr;
    }
    void UseGPU(bool on)
    {
        settings->gpuSkinning = on;
        GetGraphicsCaps().meshFlags = on ? (keptFlags | 1u) : (keptFlags & ~1u);
        ASSERT_EQ(IsGPUSkinningEnabled(), on);
    }
    static std::vector<float> Read(GfxBuffer* buffer) { return ReadSkinnedTestBuffer(buffer); }

    GfxDevice* gles = nullptr;
    PlayerSettings* settings = nullptr;
    uint32_t keptFlags = 0;
    std::vector<GameObject*> owners;
    std::vector<Mesh*> meshes;
};
} // namespace

// A strip with bone indices stored as floats is skinned on the GPU; the same strip with integer
// indices (which the transform-feedback programs cannot read, and the GPU path declines) on the CPU.
// Both give the same vertices within 1e-4, as does the CPU alone.
TEST_F(SkinnedMeshOnGLES, GPUAndCPUSkinTheSameVertices)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto pose = [&](bool floatIndices)
    {
        Mesh* mesh = NewStrip(3);
        meshes.push_back(mesh);
        if (floatIndices)
        {
            // The format change converts the integer indices into floats.
            EXPECT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kBlendIndices, VertexFormat::kFloat, 4));
            uint32_t stride = 0;
            const uint8_t* indices =
                mesh->GetVertexData().GetChannelPointer(VertexChannel::kBlendIndices, stride);
            EXPECT_NE(indices, nullptr);
            for (uint32_t v = 0; indices != nullptr && v < mesh->GetVertexCount(); ++v)
            {
                float bone[4];
                std::memcpy(bone, indices + v * stride, sizeof(bone));
                EXPECT_EQ(bone[0], std::min(float(v / 2), 2.0f)) << v;
            }
        }
        Rig rig = NewRig(mesh, 3, -1, Vector3f(4, 0, 0));
        owners.push_back(rig.owner);
        TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(45.0f));
        TransformSetLocalRotation(Access(*rig.bones[2]), RotationZ(-30.0f));
        TransformSetLocalScale(Access(*rig.bones[2]), Vector3f(1.5f, 1, 1));
        return rig;
    };
    Rig onGPU = pose(true);
    Rig declined = pose(false);
    Rig onCPU = pose(false);

    UseGPU(true);
    LogCapture log;
    for (Rig* rig : {&onGPU, &declined})
    {
        ASSERT_TRUE(CanSkinOnGPU(*rig->renderer));
        ASSERT_TRUE(PrepareSkinning(*rig->renderer));
        ASSERT_NE(rig->renderer->GetSkinnedVertexBuffer(), nullptr);
    }
    EXPECT_EQ(log.Count("ERROR"), 0u);
    EXPECT_EQ(onGPU.renderer->GetSkinnedVertexBuffer()->desc.usage, 3u) << "written by the GPU";
    EXPECT_EQ(declined.renderer->GetSkinnedVertexBuffer()->desc.usage, 1u) << "written by the CPU";
    UseGPU(false);
    ASSERT_TRUE(PrepareSkinning(*onCPU.renderer));

    const std::vector<float> cpu = Read(onCPU.renderer->GetSkinnedVertexBuffer());
    ASSERT_EQ(cpu.size(), 21u);
    ExpectFloatsNear(Read(onGPU.renderer->GetSkinnedVertexBuffer()), cpu, 1e-4f);
    ExpectFloatsNear(Read(declined.renderer->GetSkinnedVertexBuffer()), cpu, 1e-4f);
    // The strip is bent: the last vertex is off the x axis.
    EXPECT_GT(std::abs(cpu[19]), 0.1f);
}
