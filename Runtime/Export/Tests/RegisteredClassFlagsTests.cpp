// The sealed flag of the registered classes the bindings face: set on exactly the components the type
// registry's table marks sealed, clear on the managers and on classes others derive from; and the
// no-references attribute, on exactly the classes whose objects hold no references. This
// program links the scene, camera, renderer, particle, UI and scripting classes together (the legacy
// Animation component is checked by its own tests).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
class RegisteredClassFlags : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

struct FlagRow
{
    const char* name;
    bool isSealed;
};

const FlagRow kFlagRows[] = {
    // Sealed in the registry.
    {"Camera", true},
    {"MeshRenderer", true},
    {"TagManager", true},
    {"Light", true},
    {"MonoBehaviour", true},
    {"ParticleSystem", true},
    {"ParticleSystemRenderer", true},
    {"SpriteRenderer", true},
    {"ReflectionProbe", true},
    {"CanvasRenderer", true},
    {"Canvas", true},
    {"RectTransform", true},
    {"CanvasGroup", true},
    // Not sealed: the managers and settings, and classes with registered subclasses.
    {"GraphicsSettings", false},
    {"RenderSettings", false},
    {"DelayedCallManager", false},
    {"QualitySettings", false},
    {"InputManager", false},
    {"TimeManager", false},
    {"BuildSettings", false},
    {"PlayerSettings", false},
    {"ResourceManager", false},
    {"PreloadData", false},
    {"MonoManager", false},
    {"ScriptMapper", false},
    {"Shader", false},
    {"Transform", false},
    {"Behaviour", false},
    {"Renderer", false},
    {"GameObject", false},
};
} // namespace

TEST_F(RegisteredClassFlags, OnlyTheTablesSealedClassesCarryTheSealedFlag)
{
    for (const FlagRow& row : kFlagRows)
    {
        SCOPED_TRACE(row.name);
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(row.name);
        if (type == nullptr)
        {
            ADD_FAILURE() << "not registered in this program";
            continue;
        }
        EXPECT_EQ(type->isSealed, row.isSealed);
    }
}

TEST_F(RegisteredClassFlags, TheNoReferencesAttributeHoldsExactlyTheClassesWithoutReferences)
{
    const char* const holdNone[] = {
        "TagManager",     "Texture",         "Texture2D",     "Cubemap",
        "Texture2DArray", "Texture3D",       "RenderTexture", "LowerResBlitTexture",
        "Mesh",           "ResourceManager", "PreloadData",   "MonoScript"};
    const RegisteredRuntimeTypeAttribute& attribute = GetNoReferencesAttribute();
    for (const char* name : holdNone)
    {
        SCOPED_TRACE(name);
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(name);
        if (type == nullptr)
        {
            ADD_FAILURE() << "not registered in this program";
            continue;
        }
        EXPECT_TRUE(attribute.HasType(type->runtimeTypeIndex));
    }
    // Every other registered class is followed.
    dynamic_array<const RuntimeTypeRecord*> all(kMemTempAlloc);
    FindAllDerivedTypes(Object::GetClassRuntimeType(), all, kFindDerivedTypesIncludeAbstract);
    ASSERT_FALSE(all.empty());
    size_t carrying = 0;
    for (const RuntimeTypeRecord* type : all)
    {
        if (!attribute.HasType(type->runtimeTypeIndex))
            continue;
        ++carrying;
        const bool listed =
            std::any_of(std::begin(holdNone), std::end(holdNone),
                        [type](const char* name) { return std::strcmp(name, type->className) == 0; });
        EXPECT_TRUE(listed) << type->className;
    }
    EXPECT_EQ(carrying, std::size(holdNone));
}
