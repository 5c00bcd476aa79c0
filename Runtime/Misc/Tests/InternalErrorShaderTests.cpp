// The error shader through the global built-in resources, over a resource file written into a
// temporary application folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/InternalErrorShader.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The identifier the object is stored at in the resource file. The stored object's own name
// differs from kInternalErrorShaderName and it is still found, so the two need not match.
constexpr int64_t kErrorShaderFileIdentifier = 17;

// Registers just the classes these tests need. Each test first picks the type stored in the
// resource file, then registers the built-in resources and asks for the shader.
class InternalErrorShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Base classes are registered before those derived from them, and the types are
        // initialized once all are in.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core") && GameObject::RegisterGameObjectClass("Core") &&
                    Transform::RegisterTransformClass("Core") && RegisterGameManagerClasses() &&
                    RegisterSceneStandInClasses());
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        ASSERT_NE(GetPersistentManagerPtr(), nullptr);
        // Paths are mapped into the temporary folder here, though the resource file is only
        // written later, by the test itself.
        RegisterBuiltinResourceRemaps(GetPersistentManager(), core::string(folder.Path().c_str()));
    }
    void TearDown() override
    {
        // The cached shader is let go before the resources are unloaded. The live count is then
        // taken while the object tables still exist, so an object left over by any test shows up
        // as a failure.
        ReleaseInternalErrorShader();
        GetBuiltinResourceManager().UnloadAllBuiltinResources();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
    }

    // The caller chooses the stored type, so the same identifier can hold a shader or something
    // else. A failed ASSERT leaves only this helper, not the calling test.
    void WriteResourceFile(const RuntimeTypeRecord* storedType)
    {
        SerializedFileWriter writer;
        Object* model = ProduceObjectFromType(nullptr, storedType, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(model, nullptr);
        model->SetName("stored error shader");
        writer.AddObject(kErrorShaderFileIdentifier, writer.AddTypeForObject(*model), *model);
        // The model has to go, or TearDown would count it as a live object.
        DeleteObjectInternal(model);
        std::filesystem::create_directories(folder.Path() + "/Data");
        ASSERT_TRUE(writer.WriteFile(folder.Path() + "/Data/durez default resources"));
    }

    TemporaryDirectory folder{"error-shader"};
};
} // namespace

TEST_F(InternalErrorShaderTest, LoadsOnceAndCachesTheShader)
{
    WriteResourceFile(Shader::GetClassRuntimeType());
    GetBuiltinResourceManager().RegisterBuiltinResources();
    Object* shader = LoadInternalErrorShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->Is<Shader>());
    // The name set on the model shows that the shader was read from the file.
    EXPECT_STREQ(shader->GetName(), "stored error shader");
    // The same pointer comes back, so the second call doesn't create another object.
    EXPECT_EQ(LoadInternalErrorShader(), shader);
}

TEST_F(InternalErrorShaderTest, AnUnloadedShaderIsLookedUpAgainNotHandedOutDangling)
{
    WriteResourceFile(Shader::GetClassRuntimeType());
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();
    Object* first = LoadInternalErrorShader();
    ASSERT_NE(first, nullptr);
    // Taken now because first must not be dereferenced once the resource is unloaded.
    const int32_t firstID = first->GetInstanceID();
    resources.UnloadBuiltinResource(Shader::GetClassRuntimeType(), kInternalErrorShaderName);
    ASSERT_EQ(InstanceIDMapFind(firstID), nullptr);
    Object* again = LoadInternalErrorShader();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Is<Shader>());
    // The new shader may land at the old address, so comparing pointers would prove nothing; the
    // lookup by instance ID shows that the object is live.
    EXPECT_NE(InstanceIDMapFind(again->GetInstanceID()), nullptr);
}

TEST_F(InternalErrorShaderTest, AWrongStoredObjectGivesTheErrorLineAndNull)
{
    // An object does exist at the expected identifier, but it is a Material, so the type check is
    // what has to reject it.
    WriteResourceFile(Material::GetClassRuntimeType());
    GetBuiltinResourceManager().RegisterBuiltinResources();
    // Capturing starts after registration, so the count covers the load alone.
    LogCapture capture;
    EXPECT_EQ(LoadInternalErrorShader(), nullptr);
    EXPECT_EQ(
        capture.Count("The resource Internal-ErrorShader.shader could not be loaded from the resource file!"),
        1u);
}
