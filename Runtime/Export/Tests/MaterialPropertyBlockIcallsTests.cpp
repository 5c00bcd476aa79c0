// The property-block natives through the managed MaterialPropertyBlock: values land in the block's
// own sheet (colours flagged as gamma colours, textures without an _ST until one is set), a missing
// texture refused, clearing, and a disposed block refused.
#include <gtest/gtest.h>

#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::EngineTest;
using enginetests::ExceptionClassName;
using enginetests::ExceptionParamName;
using enginetests::GraphicsTestState;

// Runs the engine on a null graphics device, so textures and property blocks can be made without a
// GPU. The device goes in after the engine's set-up and comes out after its tear-down.
class MaterialPropertyBlockIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        graphics.Install(device);
    }
    void TearDown() override
    {
        // The engine's tear-down destroys the textures queued by MakeTexture, so it runs while the
        // null device is still installed. Restoring first would have them destroyed under another
        // device.
        EngineTest::TearDown();
        graphics.Restore();
    }
    // A 4x4 texture and its managed wrapper; destroyed at tear-down unless the test does it first.
    ::Texture2D* MakeTexture(RazezAraruz::Texture*& wrapper)
    {
        Object* object = NewObjectOfType(::Texture2D::GetClassRuntimeType());
        // Queued by instance ID and not by pointer, and before InitTexture, so the texture is
        // cleaned up even if its initialisation fails.
        DestroyAtTearDown(object->GetInstanceID());
        ::Texture2D* texture = static_cast<::Texture2D*>(object);
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
        // The caller gets both sides of the pair: the wrapper through the reference, for managed
        // setters, and the native texture as the result, for comparing IDs.
        wrapper = static_cast<RazezAraruz::Texture*>(static_cast<scripting::Object*>(ManagedObjectForNative(texture)));
        return texture;
    }

    // Declared before the graphics state, so it is destroyed after it and outlives the object that
    // installed it.
    GfxDeviceNull device;
    GraphicsTestState graphics;
};

TEST_F(MaterialPropertyBlockIcalls, ValuesLandInTheBlocksOwnSheet)
{
    RazezAraruz::MaterialPropertyBlock* block = RazezAraruz::MaterialPropertyBlock::New();
    ASSERT_NE(block->m_Ptr, nullptr);
    // m_Ptr holds the block's native sheet, and reading it directly checks the stored data without
    // the managed getters. The reference is good only until Dispose, so nothing reads it after
    // that.
    const ShaderPropertySheet& sheet = *static_cast<ShaderPropertySheet*>(block->m_Ptr);
    // A new block is the only owner of its sheet.
    EXPECT_EQ(sheet.GetRefCount(), 1);

    block->SetFloat(5, 2.5f);
    RazezAraruz::Vector4 vector{1, 2, 3, 4};
    block->SetVector(6, vector);
    RazezAraruz::Color colour{0.5f, 0.25f, 1, 1};
    block->SetColor(7, colour);
    RazezAraruz::Matrix4x4 matrix{};
    // m33 is the last of the sixteen floats in row or column order alike, so finding 9 at m[15]
    // below shows that the copy reached the end of the 64 bytes.
    matrix.m33 = 9;
    block->SetMatrix(8, matrix);
    // A null buffer is stored as a property with handle 0, not skipped. The local handle below
    // starts at -1, so the 0 must have been written by GetBuffer.
    block->SetBuffer(9, nullptr);
    RazezAraruz::Texture* wrapper = nullptr;
    const ::Texture2D* texture = MakeTexture(wrapper);
    block->SetTexture(10, wrapper);

    float f = 0;
    std::memcpy(&f, sheet.GetValue(5, ShaderPropertyKind::Float, nullptr, nullptr), 4);
    EXPECT_EQ(f, 2.5f);
    float v[4];
    std::memcpy(v, sheet.GetValue(6, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_EQ(v[3], 4.0f);
    const int colourIndex = sheet.Find(7, ShaderPropertyKind::Vector);
    ASSERT_GE(colourIndex, 0);
    // Colours are stored as vectors, and only this descriptor bit tells them apart. Property 6,
    // set with SetVector, is the counter-check that plain vectors do not get it.
    EXPECT_NE(sheet.GetDescriptors()[size_t(colourIndex)] & kShaderPropertyColorBit, 0u);
    EXPECT_EQ(sheet.GetDescriptors()[size_t(sheet.Find(6, ShaderPropertyKind::Vector))] &
                  kShaderPropertyColorBit,
              0u);
    float m[16];
    std::memcpy(m, sheet.GetValue(8, ShaderPropertyKind::Matrix, nullptr, nullptr), 64);
    EXPECT_EQ(m[15], 9.0f);
    intptr_t handle = -1;
    EXPECT_TRUE(sheet.GetBuffer(9, &handle));
    EXPECT_EQ(handle, 0);
    ASSERT_NE(sheet.GetTexture(10), nullptr);
    EXPECT_EQ(sheet.GetTexture(10)->textureID, texture->GetTextureID());
    EXPECT_NE(sheet.GetTexture(10)->textureID, 0);
    EXPECT_EQ(sheet.GetTexture(10)->scaleOffsetIndex, -1); // no _ST from the block's setter

    // Clear empties the sheet but does not replace it, so the reference taken at the start still
    // reads the block's current sheet.
    block->Clear();
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);

    block->Dispose();
    EXPECT_EQ(block->m_Ptr, nullptr);
    // With m_Ptr null the setter raises a managed exception, which reaches C++ code as this
    // wrapper type.
    EXPECT_THROW(block->SetFloat(5, 1.0f), scripting::Ra2DizExceptionWrapper);
}

TEST_F(MaterialPropertyBlockIcalls, SettingNoTextureRaisesForValueAndChangesNothing)
{
    RazezAraruz::MaterialPropertyBlock* block = RazezAraruz::MaterialPropertyBlock::New();
    const ShaderPropertySheet& sheet = *static_cast<ShaderPropertySheet*>(block->m_Ptr);
    RazezAraruz::Texture* kept = nullptr;
    const ::Texture2D* texture = MakeTexture(kept);
    block->SetTexture(3, kept);
    RazezAraruz::Texture* gone = nullptr;
    // The wrapper stays a non-null managed reference after its native texture is destroyed, so the
    // setter has to check the native side as well as the reference.
    DestroyObjectImmediately(MakeTexture(gone));

    struct Case
    {
        const char* what;
        RazezAraruz::Texture* value;
    };
    for (const Case& c : {Case{"null", nullptr}, Case{"destroyed", gone}})
    {
        SCOPED_TRACE(c.what);
        for (const int32_t id : {3, 4}) // a property the block has, and one it has not
        {
            const ScriptingExceptionPtr raised = CatchManaged([&] { block->SetTexture(id, c.value); });
            EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
            EXPECT_EQ(ExceptionParamName(raised), "value");
        }
        // After the refused calls, property 3 must still hold its first texture and property 4
        // must not have come into being. The check is repeated for the null and the destroyed
        // value.
        ASSERT_NE(sheet.GetTexture(3), nullptr);
        EXPECT_EQ(sheet.GetTexture(3)->textureID, texture->GetTextureID());
        EXPECT_EQ(sheet.GetTexture(4), nullptr);
    }
    block->Dispose();
}
} // namespace
