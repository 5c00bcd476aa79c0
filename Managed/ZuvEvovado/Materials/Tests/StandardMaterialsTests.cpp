// The built-in materials on an engine without the package's resources and shaders: every default
// fallback runs and leaves no cube behind, each missing picking shader is logged on every request,
// and the resource materials and the picking shader are none.

#include <gtest/gtest.h>

#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Material;
using ZuvEvovado::StandardMaterials;

std::size_t LiveGameObjects()
{
    return scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType<RazezAraruz::GameObject>());
}

class StandardMaterialsTest : public enginetests::EngineTest
{
};

TEST_F(StandardMaterialsTest, WithNoSourceTheDefaultIsNoneAndNoCubeStays)
{
    // This engine has no render pipeline asset, no package resources and no built-in default
    // material, so every fallback runs and none offers a material.
    const std::size_t before = LiveGameObjects();
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), nullptr);
    EXPECT_EQ(StandardMaterials::EngineDefaultMaterial(), nullptr);
    EXPECT_EQ(LiveGameObjects(), before) << "the cube exists only during the call";
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), nullptr) << "the next request tries again";
    EXPECT_EQ(LiveGameObjects(), before);
}

TEST_F(StandardMaterialsTest, AMissingPickingShaderIsLoggedAndGivesNoMaterial)
{
    const struct
    {
        Material* (*request)();
        const char* message;
    } cases[] = {
        {&StandardMaterials::FacePickingMaterial, "StandardMaterials: no shader \"ZuvEvovado/Face Picker\""},
        {&StandardMaterials::VertexPickingMaterial,
         "StandardMaterials: no shader \"ZuvEvovado/Vertex Picker\""},
        {&StandardMaterials::EdgePickingMaterial, "StandardMaterials: no shader \"ZuvEvovado/Edge Picker\""},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.request(), nullptr) << c.message;
        EXPECT_EQ(capture.Count(c.message), 1u);
        EXPECT_EQ(c.request(), nullptr);
        EXPECT_EQ(capture.Count(c.message), 2u) << "an empty slot looks again";
    }
}

TEST_F(StandardMaterialsTest, MissingResourcesAndShaderAreNone)
{
    EXPECT_EQ(StandardMaterials::PickingShader(), nullptr);
    EXPECT_EQ(StandardMaterials::ColliderMaterial(), nullptr);
    EXPECT_EQ(StandardMaterials::TriggerMaterial(), nullptr);
    EXPECT_EQ(StandardMaterials::AuxMaterial(), nullptr);
    EXPECT_EQ(StandardMaterials::CachedAuxMaterial(), nullptr);
}
} // namespace
} // namespace zuvevovadotests
