// The deferred reflection pass as the camera's deferred host runs it, on the null device: every draw
// reads the frame's ambient spherical harmonics (zeros when the frame gives none), and a scene
// without a default reflection binds the built-in black cube with an unbounded box in its place.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Component/CameraDeferredReflections.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using cameratests::CameraRenderFixture;

class CameraDeferredReflectionsTest : public CameraRenderFixture
{
protected:
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        // The built-in textures are the device's.
        ExemptMemoryLabelFromThisTest(kMemShader);
        ExemptMemoryLabelFromThisTest(kMemTexture);
        InitializeBuiltinTextures();
    }
    void TearDown() override
    {
        // The pass keeps the material it made from the test's shader for the process: it goes with
        // the test (the pass makes a new one when its material is gone).
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindAllObjectsOfType(Material::GetClassRuntimeType(), materials, ObjectSortMode::kByInstanceID);
        for (Object* object : materials)
            if (static_cast<Material*>(object)->m_Shader.GetInstanceID() == shaderID)
                DeleteObjectInternal(object);
        DestroyBuiltinTextures();
        CameraRenderFixture::TearDown();
    }
    int32_t shaderID = 0;
};

TEST_F(CameraDeferredReflectionsTest, EveryDrawReadsTheAmbientHarmonicsAndTheBlackCubeStandsInForNoDefault)
{
    auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
    ASSERT_NE(shader, nullptr);
    enginetests::BuildTestShader(*shader, "Hidden/Test DeferredReflections", 2, false);
    shaderID = shader->GetInstanceID();
    graphics->m_DeferredReflections.m_Mode = kBuiltinShaderModeCustom;
    graphics->m_DeferredReflections.m_Shader.SetInstanceID(shader->GetInstanceID());
    ASSERT_TRUE(CameraDeferred::HasDeferredReflectionsMaterial());
    Camera* camera = NewCamera("Deferred");
    ASSERT_NE(camera, nullptr);
    RenderTexture* target = NewTexture(32, 16, kRTFormatARGB32, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->Create());
    ASSERT_NE(GetBlackCubeTextureID(), kNoTextureID);

    Vector4f ambient[kSHPackedVectorCount];
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        ambient[i] = Vector4f(0.1f * float(i), 0.2f, -0.3f * float(i), 1.0f + float(i));
    struct Case
    {
        const char* what;
        const Vector4f* sh;
    };
    const Case cases[] = {{"the frame's harmonics", ambient}, {"no harmonics", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // Something else bound before the pass: it must not be left in place.
        for (size_t i = 0; i < kSHPackedVectorCount; ++i)
            builtins.vectors[kPerDrawSHAr + int(i)] = Vector4f(9.0f, 9.0f, 9.0f, 9.0f);
        builtins.vectors[kPerDrawSpecCube0HDR + 1] = Vector4f(5.0f, 5.0f, 5.0f, 5.0f);
        builtins.textures[kPerDrawSpecCube0].textureID = kNoTextureID;
        const Matrix4x4f identity = kCameraIdentityMatrix;
        LogCapture quiet; // the null device has no programs for the test shader
        RenderTexture* reflections = CameraDeferred::RenderDeferredReflections(
            *camera, device, *target, nullptr, false, identity, identity, c.sh);
        ASSERT_NE(reflections, nullptr);
        EXPECT_STREQ(reflections->GetName(), "Deferred Reflections");
        for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        {
            const Vector4f expected = c.sh != nullptr ? c.sh[i] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            const Vector4f& bound = builtins.vectors[kPerDrawSHAr + int(i)];
            EXPECT_EQ(bound.x, expected.x) << "vector " << i;
            EXPECT_EQ(bound.y, expected.y) << "vector " << i;
            EXPECT_EQ(bound.z, expected.z) << "vector " << i;
            EXPECT_EQ(bound.w, expected.w) << "vector " << i;
        }
        // No default reflection in this scene: the black cube with the unbounded box.
        EXPECT_EQ(builtins.textures[kPerDrawSpecCube0].textureID, GetBlackCubeTextureID());
        const Vector4f& boxMax = builtins.vectors[kPerDrawSpecCube0HDR + 1];
        const Vector4f& boxMin = builtins.vectors[kPerDrawSpecCube0HDR + 2];
        EXPECT_TRUE(std::isinf(boxMax.x) && boxMax.x > 0.0f);
        EXPECT_TRUE(std::isinf(boxMin.x) && boxMin.x < 0.0f);
        EXPECT_EQ(boxMax.w, 1.0f);
        EXPECT_EQ(builtins.vectors[kPerDrawSpecCube1HDR + 3].w, 1.0f);
        GetRenderBufferManager().ReleaseTemporary(reflections);
    }
}
} // namespace
