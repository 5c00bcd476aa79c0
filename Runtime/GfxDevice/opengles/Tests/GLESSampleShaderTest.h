#pragma once
// What the device tests that draw with the sample shaders of Tools/Shaders share: the engine's
// object tables with the texture, shader and material classes, the registries the shaders need, an
// OpenGL ES device of a given size made current and inside its first frame, the objects a test made
// (deleted last first), a sample shader stored and read back as the player reads it, and a pixel
// compared with a tolerance on every 8-bit channel.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

struct Rgba
{
    int r, g, b, a;
};

// Every channel of `pixel` (RGBA bytes) within `tolerance` of `expected`.
inline ::testing::AssertionResult PixelNear(const uint8_t* pixel, const Rgba& expected, int tolerance)
{
    const int got[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    const int want[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") instead of ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
    return ::testing::AssertionSuccess();
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GLESSampleShaderTest : public ::testing::Test
{
protected:
    // The classes and registries, then a `width` x `height` device current and in its frame. With
    // `withScriptMapper` the game-manager classes join and a script mapper is the context's, so
    // shaders can be found by name. A fatal failure here is the caller's to check (HasFatalFailure).
    void StartDevice(int width, int height, bool withScriptMapper = false)
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ExemptMemoryLabelFromThisTest(kMemShader);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        ASSERT_TRUE(Shader::RegisterShaderClass("Core"));
        ASSERT_TRUE(Material::RegisterMaterialClass("Core"));
        if (withScriptMapper)
        {
            ASSERT_TRUE(RegisterGameManagerClasses());
            ASSERT_TRUE(ScriptMapper::RegisterScriptMapperClass("Core"));
        }
        ASSERT_TRUE(RegisterMoreClasses());
        InitializeAllRuntimeTypes();
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        if (!IsShaderKeywordRegistryCreated())
        {
            ASSERT_TRUE(RegisterBuiltinShaderKeywords());
        }
        CreateShaderTagRegistry();
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), width, height));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        device->BeginFrame();
        if (withScriptMapper)
        {
            mapper = Make<ScriptMapper>();
            SetManagerInContext(kManagerScriptMapper, mapper);
        }
    }
    // Classes a derived fixture needs registered with the others (before the types are initialised).
    virtual bool RegisterMoreClasses() { return true; }
    // Deletes what the test made, ends the frame (and the geometry jobs' frame when the test drew
    // through them), and takes down the device, registries and tables.
    void StopDevice(bool endGeometryJobFrame = true)
    {
        RenderTextureSetActive(nullptr);
        if (mapper != nullptr)
            ClearManagerContext();
        mapper = nullptr;
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        if (device)
        {
            if (endGeometryJobFrame)
                device->EndGeometryJobFrame();
            device->EndFrame();
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        DestroyShaderTagRegistry();
        CleanupShaderKeywords();
        DestroyPropertyNameRegistry();
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ClearGlobalTextureMap();
        ResetTextureIDPool();
    }
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    // The shader of Tools/Shaders/`file` written, stored and read back, checked to be `name` and
    // supported on this driver; null (with the failure added) otherwise.
    Shader* LoadSampleShader(const char* file, const char* name)
    {
        const std::string path = std::string(SAMPLE_SHADERS) + "/" + file;
        DescribedShaderAsset asset;
        std::string error;
        if (!ParseShaderDescription(ReadTextFile(path), ShaderFileLoaderBeside(path), asset, error))
        {
            ADD_FAILURE() << file << ": " << error;
            return nullptr;
        }
        return ReadBackShaderAsset(asset, file, name);
    }
    // The same for a built-in shader `build` describes ("Vantorel/Text" ...).
    Shader* ReadBackBuiltinShader(bool (*build)(DescribedShaderAsset&, std::string&), const char* name)
    {
        DescribedShaderAsset asset;
        std::string error;
        if (!build(asset, error))
        {
            ADD_FAILURE() << name << ": " << error;
            return nullptr;
        }
        return ReadBackShaderAsset(asset, name, name);
    }
    // The described shader written, stored and read back as the player reads it, checked to be
    // `name` and supported; `what` names it in failures.
    Shader* ReadBackShaderAsset(const DescribedShaderAsset& asset, const char* what, const char* name)
    {
        ShaderBlobTable table;
        if (!BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << what << ": its programs do not build";
            return nullptr;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
        {
            ADD_FAILURE() << what << " does not read back";
            return nullptr;
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_STREQ(shader->GetName(), name);
        if (!shader->IsSupported())
        {
            ADD_FAILURE() << name << " is not supported";
            return nullptr;
        }
        return shader;
    }
    // The first sub-shader's pass of that name (null when there is none), and a pass's index in it.
    static ShaderScript::Pass* PassNamed(Shader* shader, const char* name)
    {
        const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
        if (form == nullptr || form->subShaders.empty())
            return nullptr;
        for (ShaderScript::Pass* pass : form->subShaders[0]->passes)
            if (pass != nullptr && std::strcmp(pass->name.c_str(), name) == 0)
                return pass;
        return nullptr;
    }
    static int PassIndex(Shader* shader, const ShaderScript::Pass* pass)
    {
        const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
        if (form == nullptr || form->subShaders.empty())
            return -1;
        const auto& passes = form->subShaders[0]->passes;
        for (size_t i = 0; i < passes.size(); ++i)
            if (passes[i] == pass)
                return int(i);
        return -1;
    }
    // A material over LoadSampleShader's shader, deleted with the test's objects.
    Material* MakeSampleMaterial(const char* file, const char* name)
    {
        Shader* shader = LoadSampleShader(file, name);
        if (shader == nullptr)
            return nullptr;
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material != nullptr)
            produced.push_back(material);
        return material;
    }

    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<Object*> produced;
    ScriptMapper* mapper = nullptr;
};
