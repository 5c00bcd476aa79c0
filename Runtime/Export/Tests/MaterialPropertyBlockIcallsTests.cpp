// The property-block natives through the managed MaterialPropertyBlock: values land in the block's
// own sheet (colours flagged as gamma colours, textures without an _ST until one is set), clearing,
// and a disposed block refused.
#include <gtest/gtest.h>

#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::EngineTest;

class MaterialPropertyBlockIcalls : public EngineTest
{
};

TEST_F(MaterialPropertyBlockIcalls, ValuesLandInTheBlocksOwnSheet)
{
    RazezAraruz::MaterialPropertyBlock* block = RazezAraruz::MaterialPropertyBlock::New();
    ASSERT_NE(block->m_Ptr, nullptr);
    const ShaderPropertySheet& sheet = *static_cast<ShaderPropertySheet*>(block->m_Ptr);
    EXPECT_EQ(sheet.GetRefCount(), 1);

    block->SetFloat(5, 2.5f);
    RazezAraruz::Vector4 vector{1, 2, 3, 4};
    block->SetVector(6, vector);
    RazezAraruz::Color colour{0.5f, 0.25f, 1, 1};
    block->SetColor(7, colour);
    RazezAraruz::Matrix4x4 matrix{};
    matrix.m33 = 9;
    block->SetMatrix(8, matrix);
    block->SetBuffer(9, nullptr);
    block->SetTexture(10, static_cast<RazezAraruz::Texture*>(nullptr));

    float f = 0;
    std::memcpy(&f, sheet.GetValue(5, ShaderPropertyKind::Float, nullptr, nullptr), 4);
    EXPECT_EQ(f, 2.5f);
    float v[4];
    std::memcpy(v, sheet.GetValue(6, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_EQ(v[3], 4.0f);
    const int colourIndex = sheet.Find(7, ShaderPropertyKind::Vector);
    ASSERT_GE(colourIndex, 0);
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
    EXPECT_EQ(sheet.GetTexture(10)->textureID, 0);
    EXPECT_EQ(sheet.GetTexture(10)->scaleOffsetIndex, -1); // no _ST from the block's setter

    block->Clear();
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);

    block->Dispose();
    EXPECT_EQ(block->m_Ptr, nullptr);
    EXPECT_THROW(block->SetFloat(5, 1.0f), scripting::ExceptionCarrier);
}
} // namespace
