// The GUI's built-in materials made once from their shaders with the clip texture, and the fonts
// styles fall back on (the style's, the default one, the built-in one), held by instance ID.
#include "Modules/IMGUI/GUIMaterials.h"

#include <gtest/gtest.h>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Checks that the GUI's built-in materials are made on demand and reused, and that font lookup
// falls through its chain when a font is absent. The fixture sets up a null graphics device, the
// shader tags and a ScriptMapper in the manager context; a test registers shaders in that mapper
// by name, then asks the getters for materials. Objects made along the way are collected in
// `produced`, and TearDown adds the materials and clip texture that the getters made. This pointer
// is at file scope because the provider lambda captures nothing and can reach only such a
// variable.
Font* g_ProvidedFont = nullptr;

class GUIMaterialsTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        // The chain stops at the first registration that fails, leaving the later classes
        // unregistered and giving false.
        return Material::RegisterMaterialClass("Core") && RegisterGameManagerClasses() &&
               ScriptMapper::RegisterScriptMapperClass("Core") && Font::RegisterFontClass();
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        mapper = static_cast<ScriptMapper*>(Produce(ScriptMapper::GetClassRuntimeType()));
        SetManagerInContext(kManagerScriptMapper, mapper);
        g_ProvidedFont = nullptr;
    }
    void TearDown() override
    {
        // The getters create on demand, so a material no test asked for can be made right here if
        // its shader is registered. It is collected like the others; a null means there was no
        // shader.
        for (Material* material : {GetGUIBlitMaterial(), GetGUIBlendMaterial(), GetGUIClipTextMaterial(),
                                   GetIMGUIRoundedRectMaterial()})
            if (material != nullptr)
                produced.push_back(material);
        // Asked for after the loop, because making a material there may be what makes the clip
        // texture.
        if (Texture2D* clip = GetGUIClipTexture())
            produced.push_back(clip);
        // Comes after the getters above, which need the module to still hold what the test made.
        ForgetGUIMaterials();
        ClearGUITextureMaterials();
        SetGUIBuiltinFontProvider(nullptr);
        SetGUIDefaultFont(nullptr);
        ClearManagerContext();
        ClearGlobalShaderProperties();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        // The device is a member of this fixture, so the global pointer to it is cleared before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
        ResetTextureIDPool();
    }
    // Each object made here is entered in `produced`. A test that deletes one itself must take it
    // off the list first.
    Object* Produce(const RuntimeTypeRecord* type)
    {
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return object;
    }
    // A supported one-pass shader registered under the name.
    Shader* Register(const char* name)
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        AddSerializedProperty(parsed, "_MainTex", kSerializedPropertyTexture, {});
        // The default of 0.5 is neither 0 nor 1, so a material that wrote the property can be told
        // from one that left it alone.
        AddSerializedProperty(parsed, "_ManualTex2SRGB", kSerializedPropertyFloat, {0.5f});
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeVertexFragmentPass());
        // push_back copies the subshader, so its pass has to be added before this.
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(name));
        NameToObjectMapRebuild(mapper->GetShaders());
        return shader;
    }
    Font* MakeFont() { return static_cast<Font*>(Produce(Font::GetClassRuntimeType())); }
    static Object* Find(int32_t id) { return InstanceIDMapFind(id); }

    GfxDeviceNull device;
    ScriptMapper* mapper = nullptr;
};

TEST_F(GUIMaterialsTest, EachMaterialIsMadeOnceAndTheFirstMakesTheClipTexture)
{
    for (const char* name : {kGUITextureBlitShaderName, kGUITextureClipShaderName,
                             kGUITextureClipTextShaderName, kGUIRoundedRectShaderName})
        Register(name);
    const int32_t clipProperty = FastPropertyNameFromString(kGUIClipTextureProperty);
    // The same lookup gives null here and a texture after the first material is made, which shows
    // that making it also publishes the clip texture globally.
    EXPECT_EQ(GetGlobalShaderProperties().GetTexture(clipProperty), nullptr);
    Material* blend = GetGUIBlendMaterial();
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetHideFlags(), kMaterialInternalHideFlags);
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(GetGlobalShaderProperties().GetTexture(clipProperty), nullptr);
    Material* blit = GetGUIBlitMaterial();
    ASSERT_NE(blit, nullptr);
    EXPECT_NE(blit, blend);
    // Another material has been made in between, and that must replace neither the texture nor the
    // earlier materials.
    EXPECT_EQ(GetGUIClipTexture(), clip);
    EXPECT_EQ(GetGUIBlendMaterial(), blend);
    EXPECT_EQ(GetGUIBlitMaterial(), blit);
    Material* text = GetGUIClipTextMaterial();
    ASSERT_NE(text, nullptr);
    // Without player settings the colour space is not linear: no manual conversion (the shader's
    // default is 0.5); the text material keeps the shader's value.
    const int32_t manual = FastPropertyNameFromString("_ManualTex2SRGB");
    EXPECT_EQ(MaterialGetFloat(*blit, manual), 0.0f);
    EXPECT_EQ(MaterialGetFloat(*blend, manual), 0.0f);
    EXPECT_EQ(MaterialGetFloat(*text, manual), 0.5f);
    Material* rounded = GetIMGUIRoundedRectMaterial();
    ASSERT_NE(rounded, nullptr);
    // Both getters hand out one material, so TearDown collects it through one of them only.
    EXPECT_EQ(rounded, GetGUIRoundedRectMaterial());
    EXPECT_EQ(MaterialGetFloat(*rounded, manual), 0.0f);

    // A destroyed material is made again, never reached.
    const int32_t oldID = blend->GetInstanceID();
    DeleteObjectInternal(blend);
    Material* again = GetGUIBlendMaterial();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), oldID);
}

TEST_F(GUIMaterialsTest, AMissingShaderGivesNoMaterial)
{
    EXPECT_EQ(GetGUIBlitMaterial(), nullptr);
    EXPECT_EQ(GetGUIClipTextMaterial(), nullptr);
    EXPECT_EQ(GetIMGUIRoundedRectMaterial(), nullptr);
}

TEST_F(GUIMaterialsTest, StylesFallBackOnTheDefaultFontThenTheBuiltinOne)
{
    Font* own = MakeFont();
    Font* defaultFont = MakeFont();
    Font* builtin = MakeFont();
    g_ProvidedFont = builtin;
    SetGUIBuiltinFontProvider([] { return g_ProvidedFont; });
    SetGUIDefaultFont(defaultFont);
    EXPECT_EQ(GetStyleFont(own->GetInstanceID()), own);
    // ID 0 stands for a style without a font of its own.
    EXPECT_EQ(GetStyleFont(0), defaultFont);
    // A style whose font is gone, and then the default font gone too.
    const int32_t ownID = own->GetInstanceID();
    // Taken off the list before the deletion, so that `produced` never holds a dangling pointer.
    produced.erase(std::find(produced.begin(), produced.end(), own));
    DeleteObjectInternal(own);
    EXPECT_EQ(GetStyleFont(ownID), defaultFont);
    produced.erase(std::find(produced.begin(), produced.end(), defaultFont));
    DeleteObjectInternal(defaultFont);
    EXPECT_EQ(GetStyleFont(ownID), builtin);
    EXPECT_EQ(GetBuiltinFont(), builtin);
    // A non-font instance ID is not a font.
    EXPECT_EQ(GetStyleFont(mapper->GetInstanceID()), builtin);
}

TEST_F(GUIMaterialsTest, WithoutABuiltinFontTheErrorIsReportedOnce)
{
    LogCapture capture;
    EXPECT_EQ(GetStyleFont(0), nullptr);
    EXPECT_EQ(GetBuiltinFont(), nullptr);
    // Two lookups failed above, yet the message is logged once.
    EXPECT_EQ(capture.Count("Couldn't load default font or font material!"), 1u);
}
} // namespace
