// Shaders, materials, textures and sprites in JSON saves: what each stores, how each is made again
// or found, and the stored objects that are refused.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3AssetTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <map>

namespace
{
namespace RA = RazezAraruz;

// Initialised before main() runs, so the text module's assembly is added before a test starts. The
// value itself is not read; the font test needs the types the call brings in.
[[maybe_unused]] const bool g_TextModuleLoaded =
    enginetests::AddTestAssembly(RA::kTextRenderingModuleFileName);

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Fixture for saves of engine assets. Objects a test makes or loads pass through Keep, which notes
// their instance ids, and TearDown destroys them by id. Stored text is either written by a real
// Save or pasted in by StoreValue, then read back with LoadStored. Shaders are found by name
// through the ScriptMapper that SetUp installs.
class SaveKit3AssetTest : public SaveKit3EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the graphics device, then the script mapper.
        // NewShader needs the mapper to register a shader, so no shader can be made before this
        // has run.
        SaveKit3EngineTest::SetUp();
        m_Graphics.Install(m_Device);
        m_Mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // Ids are kept rather than pointers because a test may already have destroyed the object,
        // as the flare test does with `gone`. The lookup then gives null and the id is passed
        // over.
        for (std::int32_t id : m_Made)
            if (RA::Object* made = RA::Object::FindObjectFromInstanceID(id))
                RA::Object::DestroyImmediate(made);
        // What a read made before it failed (a sprite's texture when the sprite is refused).
        for (scripting::ClassRecord* klass : {RA::Sprite::ManagedClass(), RA::Texture2D::ManagedClass()})
        {
            // This search goes by class, not by m_Made, so it also reaches objects no test
            // variable points to. Sprites are swept before textures, so in this pass a sprite goes
            // before the texture it was cut from.
            scripting::Array* left = RA::Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(klass));
            for (std::size_t i = 0; i < scripting::ArrayLength(left); ++i)
                RA::Object::DestroyImmediate(static_cast<RA::Object*>(scripting::ArrayGetReference(left, i)));
        }
        // The mapper leaves the context before the base fixture tears down. The graphics state is
        // restored last, so the null device is still installed while all the objects above are
        // destroyed.
        SetManagerInContext(kManagerScriptMapper, nullptr);
        SaveKit3EngineTest::TearDown();
        m_Graphics.Restore();
    }

    // A shader with a float "_Glossiness", a colour "_Color" and a texture "_MainTex", findable by
    // its name when `findable`.
    RA::Shader* NewShader(const char* name, bool findable = true)
    {
        ::Shader* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        // Shaders are handed to the base fixture's clean-up by id and do not enter m_Made, so the
        // loop in TearDown leaves them alone while it destroys the materials that use them.
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, name, 1, false);
        if (findable)
            enginetests::RegisterTestShader(*m_Mapper, *shader);
        // Tests compare this pointer with what get_shader() and LoadStored give back, so it has to
        // be the managed object that stands for the native shader, not a fresh wrapper.
        return static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // Notes a live object for TearDown and hands the same pointer back, so a call can be wrapped
    // in place, as in `ASSERT_NE(Keep(back), nullptr)`. Null or destroyed objects pass through
    // without being noted, which lets tests call it on the result of a refused read.
    template <typename T>
    T* Keep(T* object)
    {
        if (RA::Object::IsAlive(object))
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    RA::Texture2D* NewTexture(int width, int height, int format, bool mips)
    {
        // ObjectNew only allocates the managed object. ConstructWithFormat then does the
        // constructor's work, and the texture must not be used or kept before it.
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, format, mips);
        return Keep(texture);
    }
    static std::vector<std::uint8_t> Pixels(RA::Texture2D* texture)
    {
        // The bytes are copied into a vector so that two textures can be compared with == and the
        // result does not depend on the managed array staying alive.
        scripting::Array* raw = texture->GetRawTextureData();
        const std::uint8_t* first = scripting::ArrayData<std::uint8_t>(raw);
        return std::vector<std::uint8_t>(first, first + scripting::ArrayLength(raw));
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but does
    // not stop the test that called it.
    static void FillPixels(RA::Texture2D* texture)
    {
        scripting::Array* raw = texture->GetRawTextureData();
        // Gives bytes 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives
        // 262 - 256 = 6. Since 7 and 256 share no factor, a value comes back only after 256 bytes,
        // so shifted or swapped pixels show up in a comparison.
        for (std::size_t i = 0; i < scripting::ArrayLength(raw); ++i)
            scripting::ArrayData<std::uint8_t>(raw)[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // The loop changed the array; this call is what puts the new bytes into the texture.
        ASSERT_TRUE(texture->LoadRawTextureData(raw));
    }
    static scripting::String* Text(const char* text) { return scripting::StringNew(text); }
    // The value text of a stored entry of `type`.
    void StoreValue(const char* type, const std::string& value) const
    {
        // `value` is pasted in as raw JSON, so it must be valid on its own: "null" gives
        // `"value":null` and a text needs its own quotes. The module name is fixed here, so types
        // of another module, such as fonts, have to write the whole entry with Store.
        Store(std::string("{\"it\":{\"__type\":\"") + type + ",RazezAraruz.CoreModule\",\"value\":" + value +
              "}}");
    }
    // What `target` holds on entry chooses the kind of read: null asks for a new object, a live
    // object is read into. The result folds success into kNone, so tests can compare one value for
    // both outcomes.
    template <typename T>
    SaveKit3ErrorKind LoadStored(T& target) const
    {
        SaveKit3Settings file = File();
        // The last error is looked at only when the read failed, so an error left by an earlier
        // refused read cannot be taken for this one. Its message stays available to the caller's
        // `<<`.
        return SaveKit3::LoadInto("it", target, &file) ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind;
    }

    // Declared before m_Graphics, so it is destroyed after it and the graphics state never
    // outlives the device it was given.
    GfxDeviceNull m_Device;
    enginetests::GraphicsTestState m_Graphics;
    ScriptMapper* m_Mapper = nullptr;
    // Instance ids noted by Keep. An id may be stale by the time TearDown reads it.
    std::vector<std::int32_t> m_Made;
};

// Pins down the shared property list, which decides both which shader properties a material stores
// and the order of their keys in the saved text.
TEST_F(SaveKit3AssetTest, ThePropertyListHasItsKindsInOrder)
{
    std::map<SaveKit3MaterialPropertyKind, int> counts;
    std::set<std::string> names;
    for (const SaveKit3MaterialProperty& property : SaveKit3MaterialProperties())
    {
        ++counts[property.kind];
        // insert() reports false in `second` when the name is already in the set, so a repeated
        // property fails here with its name. A repeat would put the same key into one stored
        // object twice.
        EXPECT_TRUE(names.insert(property.name).second) << property.name;
    }
    // An entry of the map starts at zero when first touched, so a kind that is absent from the
    // list would show as 0 here. The three expected counts add up to 126.
    EXPECT_EQ(counts[SaveKit3MaterialPropertyKind::kColor], 18);
    EXPECT_EQ(counts[SaveKit3MaterialPropertyKind::kFloat], 59);
    EXPECT_EQ(counts[SaveKit3MaterialPropertyKind::kTexture], 49);
    // The runs of kinds: 2 colours, 1 float, 3 textures, 1 float, 1 colour, ... (the first six runs).
    const std::span<const SaveKit3MaterialProperty> list = SaveKit3MaterialProperties();
    const SaveKit3MaterialPropertyKind C = SaveKit3MaterialPropertyKind::kColor,
                                       F = SaveKit3MaterialPropertyKind::kFloat,
                                       T = SaveKit3MaterialPropertyKind::kTexture;
    // Ten entries: C C, F, T T T, F, C, then the first two of the next run of textures. An entry
    // inserted or moved near the start shifts these kinds even if the totals above still agree.
    const SaveKit3MaterialPropertyKind start[] = {C, C, F, T, T, T, F, C, T, T};
    for (std::size_t i = 0; i < std::size(start); ++i)
        EXPECT_EQ(list[i].kind, start[i]) << i;
    // The far end is checked as well: the list closes with a texture followed by a float.
    EXPECT_EQ(list.back().kind, F);
    EXPECT_EQ(list[list.size() - 2].kind, T);
}

// Saves a material by value, checks the exact text, then reads it into a null pointer and compares
// the new material with what was set.
TEST_F(SaveKit3AssetTest, AMaterialStoresItsShaderAndTheListedPropertiesItsShaderHas)
{
    // Reading a material as new begins with this shader before the stored one is applied, so it
    // must be loaded even though the saved material uses "Tests/Lit".
    NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* shader = NewShader("Tests/Lit");
    RA::Material* material = Keep(RA::Material::New(shader));
    // The numbers here are exact in binary (0.625 is 5/8), so they print in short form and can be
    // compared with EXPECT_EQ after the round trip.
    material->SetColor(Text("_Color"), RA::Color{0.25f, 0.5f, 0.75f, 1.0f});
    material->SetFloat(Text("_Glossiness"), 0.625f);
    material->SetTextureOffset(Text("_MainTex"), RA::Vector2{0.5f, 0.25f});
    material->SetTextureScale(Text("_MainTex"), RA::Vector2{2.0f, 3.0f});
    material->set_renderQueue(2450);
    material->EnableKeyword(Text("GLOW_ON"));
    material->set_globalIlluminationFlags(RA::MaterialGlobalIlluminationFlags::BakedEmissive);
    ASSERT_TRUE(SaveKit3::Save("it", material, File())) << SaveKit3LastError().message;

    const std::string stored = Stored();
    // The writer escapes the slash in the name as `\/`. The text is matched only up to the
    // maximumLOD key, so the shader's own limit does not matter here.
    EXPECT_TRUE(Contains(stored, "\"value\":{\"shader\":{\"name\":\"Tests\\/Lit\",\"maximumLOD\":"))
        << stored;
    // One texture property gives three keys: `_MainTex`, `_MainTexOffset` and `_MainTexScale`, and
    // an unset texture is stored as null. The closing brace after 0.625 also proves that nothing
    // follows `_Glossiness`. Whole floats print without a fraction, so 2.0f becomes 2.
    EXPECT_TRUE(Contains(stored, "\"renderQueue\":2450,\"shaderKeywords\":[\"GLOW_ON\"],"
                                 "\"globalIlluminationFlags\":2,\"_Color\":{\"r\":0.25,\"g\":0.5,\"b\":0.75,"
                                 "\"a\":1},\"_MainTex\":null,\"_MainTexOffset\":{\"x\":0.5,\"y\":0.25},"
                                 "\"_MainTexScale\":{\"x\":2,\"y\":3},\"_Glossiness\":0.625}"))
        << stored;
    // Names the shader does not have are not stored at all.
    EXPECT_FALSE(Contains(stored, "_SpecColor"));
    EXPECT_FALSE(Contains(stored, "_BumpMap"));

    RA::Material* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_NE(back, material);
    // The material is a new object but the shader is the same one: shaders are looked up by name,
    // not made again.
    EXPECT_EQ(back->get_shader(), shader);
    EXPECT_EQ(back->get_renderQueue(), 2450);
    EXPECT_EQ(back->get_globalIlluminationFlags(), RA::MaterialGlobalIlluminationFlags::BakedEmissive);
    scripting::Array* keywords = back->get_shaderKeywords();
    ASSERT_EQ(scripting::ArrayLength(keywords), 1u);
    EXPECT_EQ(Utf8(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, 0))), "GLOW_ON");
    const RA::Color colour = back->GetColor(Text("_Color"));
    EXPECT_EQ(colour.g, 0.5f);
    EXPECT_EQ(colour.b, 0.75f);
    EXPECT_EQ(back->GetFloat(Text("_Glossiness")), 0.625f);
    EXPECT_EQ(back->GetTextureOffset(Text("_MainTex")).x, 0.5f);
    EXPECT_EQ(back->GetTextureScale(Text("_MainTex")).y, 3.0f);
    EXPECT_EQ(back->GetTexture(Text("_MainTex")), nullptr);
}

// Covers the three ways a material gets its shader: the default for a new one, the stored one in
// its place, and its own when it is read into.
TEST_F(SaveKit3AssetTest, AMaterialReadAsNewStartsWithTheDefaultShader)
{
    RA::Shader* fallback = NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* other = NewShader("Tests/Other");
    // Without a stored shader the new material keeps the default one; a stored shader replaces it.
    StoreValue("RazezAraruz.Material", "{\"renderQueue\":3000,\"name\":\"tinted\"}");
    RA::Material* plain = nullptr;
    ASSERT_EQ(LoadStored(plain), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(plain), nullptr);
    EXPECT_EQ(plain->get_shader(), fallback);
    EXPECT_EQ(plain->get_renderQueue(), 3000);
    EXPECT_EQ(Utf8(plain->get_name()), "tinted");

    StoreValue("RazezAraruz.Material", "{\"shader\":{\"name\":\"Tests/Other\",\"maximumLOD\":300}}");
    RA::Material* shaded = nullptr;
    ASSERT_EQ(LoadStored(shaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(shaded), nullptr);
    EXPECT_EQ(shaded->get_shader(), other);
    // The stored limit is set on the shared shader that was found, so loading one material changes
    // maximumLOD for whatever else uses "Tests/Other".
    EXPECT_EQ(other->get_maximumLOD(), 300);

    // Read into an existing material, only the stored members change.
    RA::Material* existing = Keep(RA::Material::New(other));
    // Set before the read and absent from the stored text. If the read reset the material or built
    // a new one, this 0.125 would be lost.
    existing->SetFloat(Text("_Glossiness"), 0.125f);
    RA::Material* target = existing;
    // The unknown key holds an array, so the reader has to skip a whole nested value and still end
    // in the right place.
    StoreValue("RazezAraruz.Material", "{\"_Color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":0.5},\"unknown\":[1,2]}");
    ASSERT_EQ(LoadStored(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(target, existing);
    EXPECT_EQ(existing->GetColor(Text("_Color")).a, 0.5f);
    EXPECT_EQ(existing->GetFloat(Text("_Glossiness")), 0.125f);
}

// The default shader is left out at first on purpose, so the same stored entry can be read once
// without a fallback and once with it.
TEST_F(SaveKit3AssetTest, AShaderOfAnUnknownNameReadsAsTheDefaultShader)
{
    RA::Shader* shader = NewShader("Tests/Lit");
    shader->set_maximumLOD(250);
    ASSERT_TRUE(SaveKit3::Save("it", shader, File()));
    EXPECT_TRUE(Contains(Stored(), "\"value\":{\"name\":\"Tests\\/Lit\",\"maximumLOD\":250}}")) << Stored();
    RA::Shader* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // The very same shader comes back, found by its name.
    EXPECT_EQ(back, shader);

    // No such shader and no default shader loaded: refused, nothing found.
    StoreValue("RazezAraruz.Shader", "{\"name\":\"Tests/Nowhere\",\"maximumLOD\":100}");
    RA::Shader* missing = nullptr;
    EXPECT_EQ(LoadStored(missing), SaveKit3ErrorKind::kFormat);
    // The message has to carry the name that was looked for, or a failed load would not tell which
    // shader is needed.
    EXPECT_TRUE(Contains(SaveKit3LastError().message, "Tests/Nowhere")) << SaveKit3LastError().message;
    EXPECT_EQ(missing, nullptr);

    RA::Shader* fallback = NewShader(kSaveKit3DefaultShaderName);
    // The stored entry is unchanged since the refusal; only the registered default shader makes
    // this read succeed.
    ASSERT_EQ(LoadStored(missing), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(missing, fallback);
    // The stored limit of 100 lands on the fallback shader although it was saved for another name.
    // The name serves for the lookup alone and does not rename the shader, as the next check
    // shows.
    EXPECT_EQ(fallback->get_maximumLOD(), 100);
    EXPECT_EQ(Utf8(fallback->get_name()), kSaveKit3DefaultShaderName);
}

// Runs once with mipmaps and once without, since the stored mipmapCount has to bring back the same
// chain of levels as well as the pixels.
TEST_F(SaveKit3AssetTest, ATextureKeepsItsSizeFormatSamplingAndPixels)
{
    for (bool mips : {true, false})
    {
        RA::Texture2D* texture = NewTexture(8, 4, kTexFormatRGBA32, mips);
        FillPixels(texture);
        // The sampling values are set by hand so that the checks after the read look for known
        // settings, not for whatever a new texture starts with.
        texture->set_filterMode(kTexFilterPoint);
        texture->set_wrapMode(kTexWrapClamp);
        texture->set_anisoLevel(3);
        texture->set_mipMapBias(-0.25f);
        ASSERT_TRUE(SaveKit3::Save("it", texture, File())) << SaveKit3LastError().message;
        // The format and filter mode are stored as plain numbers, 4 and 0 here. The level count is
        // taken from the texture itself, so the expected text fits both passes.
        EXPECT_TRUE(Contains(Stored(), "\"value\":{\"width\":8,\"height\":4,\"format\":4,\"mipmapCount\":" +
                                           std::to_string(texture->get_mipmapCount()) + ",\"filterMode\":0,"))
            << Stored();

        RA::Texture2D* back = nullptr;
        ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
        ASSERT_NE(Keep(back), nullptr);
        EXPECT_NE(back, texture);
        EXPECT_EQ(back->get_width(), 8);
        EXPECT_EQ(back->get_height(), 4);
        EXPECT_EQ(back->get_format(), kTexFormatRGBA32);
        EXPECT_EQ(back->get_mipmapCount(), texture->get_mipmapCount());
        EXPECT_EQ(back->get_mipmapCount() > 1, mips);
        EXPECT_EQ(back->get_filterMode(), kTexFilterPoint);
        EXPECT_EQ(back->get_wrapMode(), kTexWrapClamp);
        EXPECT_EQ(back->get_anisoLevel(), 3);
        EXPECT_EQ(back->get_mipMapBias(), -0.25f);
        // The top level as stored; the levels below it are made again from it by the upload.
        const std::vector<std::uint8_t> stored = Pixels(texture), read = Pixels(back);
        // The sizes must agree before std::equal runs, because it reads `top` bytes from both
        // vectors without checking the end of the second.
        ASSERT_EQ(read.size(), stored.size());
        // The top level is 8 x 4 texels of four bytes, 128 bytes. Without mipmaps that is all the
        // data, so the whole vector is compared.
        const std::size_t top = mips ? 8 * 4 * 4 : stored.size();
        EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + top, read.begin()));
    }
}

// Each row must end as a format error. Width, height, format and mipmapCount are needed to make a
// texture at all; the later rows give all four but with sizes or pixels that cannot be used.
TEST_F(SaveKit3AssetTest, StoredTexturesThatCannotBeMadeAreRefused)
{
    struct Case
    {
        const char* name;
        const char* value;
    };
    // In the texel row, 16384 x 16384 is 268,435,456 texels, or 1 GiB at four bytes each, so it
    // has to be refused rather than allocated. In the short pixel row, a 2 x 2 image needs 16
    // bytes, more than four characters of text can hold.
    const Case cases[] = {
        {"only a width", "{\"width\":4}"},
        {"no mipmap count", "{\"width\":4,\"height\":4,\"format\":4}"},
        {"zero height", "{\"width\":4,\"height\":0,\"format\":4,\"mipmapCount\":1}"},
        {"negative width", "{\"width\":-4,\"height\":4,\"format\":4,\"mipmapCount\":1}"},
        {"past the texel limit", "{\"width\":16384,\"height\":16384,\"format\":4,\"mipmapCount\":1}"},
        {"past the side limit", "{\"width\":2147483647,\"height\":1,\"format\":4,\"mipmapCount\":1}"},
        {"pixels too short",
         "{\"width\":2,\"height\":2,\"format\":4,\"mipmapCount\":1,\"rawTextureData\":\"AAAA\"}"},
        {"pixels not bytes",
         "{\"width\":2,\"height\":2,\"format\":4,\"mipmapCount\":1,\"rawTextureData\":7}"},
    };
    for (const Case& row : cases)
    {
        StoreValue("RazezAraruz.Texture2D", row.value);
        RA::Texture2D* target = nullptr;
        EXPECT_EQ(LoadStored(target), SaveKit3ErrorKind::kFormat) << row.name;
        // Only the error kind is checked above. Should a refused read still leave a texture in
        // `target`, this notes it for TearDown.
        Keep(target);
    }
}

// The same material is saved twice, first with its texture written out in full, then by reference.
// The order matters: once m_Manager has started, the first half would no longer store the texture
// by value.
TEST_F(SaveKit3AssetTest, AMaterialStoresItsTextureAndReadsItBack)
{
    NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* shader = NewShader("Tests/Lit");
    RA::Material* material = Keep(RA::Material::New(shader));
    RA::Texture2D* texture = NewTexture(4, 4, kTexFormatRGBA32, false);
    FillPixels(texture);
    material->SetTexture(Text("_MainTex"), texture);
    ASSERT_TRUE(SaveKit3::Save("it", material, File())) << SaveKit3LastError().message;
    EXPECT_TRUE(Contains(Stored(), "\"_MainTex\":{\"width\":4,\"height\":4,")) << Stored();

    RA::Material* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(back), nullptr);
    // The texture made by the read belongs to the new material and has no other holder in the
    // test, so it is kept separately.
    auto* read = static_cast<RA::Texture2D*>(Keep(back->GetTexture(Text("_MainTex"))));
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, texture);
    EXPECT_EQ(Pixels(read), Pixels(texture));

    // With a reference manager the material's texture is stored by its reference and found again.
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("it", material, File())) << SaveKit3LastError().message;
    // Now the texture's key holds nothing but its reference id, with no size or pixels.
    EXPECT_TRUE(Contains(Stored(), "\"_MainTex\":{\"_ref\":" + Id(texture) + "}")) << Stored();
    RA::Material* again = nullptr;
    ASSERT_EQ(LoadStored(again), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // `again` started as null, yet the existing material comes back, because the stored entry
    // leads to an object the manager already knows.
    EXPECT_EQ(again, material);
    EXPECT_EQ(again->GetTexture(Text("_MainTex")), texture);
}

TEST_F(SaveKit3AssetTest, MaterialArraysKeepEachMaterial)
{
    NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* shader = NewShader("Tests/Lit");
    // The null sits in the middle, so a reader that dropped it would return two materials and put
    // the second one at the wrong index.
    std::vector<RA::Material*> materials = {Keep(RA::Material::New(shader)), nullptr,
                                            Keep(RA::Material::New(shader))};
    materials[0]->set_renderQueue(2001);
    materials[2]->set_renderQueue(2002);
    ASSERT_TRUE(SaveKit3::Save("it", materials, File())) << SaveKit3LastError().message;
    // The brackets belong to the type name and come before the comma and the module name.
    EXPECT_TRUE(Contains(Stored(), "\"__type\":\"RazezAraruz.Material[],RazezAraruz.CoreModule\""))
        << Stored();
    std::vector<RA::Material*> back;
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Load("it", back, file)) << SaveKit3LastError().message;
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(Keep(back[0])->get_renderQueue(), 2001);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(Keep(back[2])->get_renderQueue(), 2002);
    EXPECT_NE(back[0], materials[0]);
}

// A sprite cannot be altered after it is made, so the reader has to gather its parts and create it
// at the end. The test covers a full round trip, absent parts, a read into an existing sprite, odd
// numbers and a sprite with no texture.
TEST_F(SaveKit3AssetTest, ASpriteIsMadeFromItsPartsAndNeverChanged)
{
    RA::Texture2D* texture = NewTexture(16, 16, kTexFormatRGBA32, false);
    // The rectangle covers x 2 to 10 and y 4 to 10, inside the 16 x 16 texture. Its values differ
    // from the texture's size, so mixing up the two would be noticed.
    RA::Sprite* sprite =
        Keep(RA::Sprite::Create(texture, RA::Rect{2, 4, 8, 6}, RA::Vector2{0.5f, 0.25f}, 32.0f, 0,
                                RA::SpriteMeshType::Tight, RA::Vector4{1, 2, 1, 2}, false));
    ASSERT_NE(sprite, nullptr);
    FillPixels(texture);
    ASSERT_TRUE(SaveKit3::Save("it", sprite, File())) << SaveKit3LastError().message;
    EXPECT_TRUE(Contains(Stored(), "\"value\":{\"texture\":{\"width\":16,")) << Stored();
    RA::Sprite* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_NE(back, sprite);
    // Reading the sprite by value makes a texture of its own, which must be kept along with the
    // sprite.
    RA::Texture2D* backTexture = Keep(back->get_texture());
    ASSERT_NE(backTexture, nullptr);
    EXPECT_EQ(Pixels(backTexture), Pixels(texture));
    EXPECT_EQ(back->get_textureRect().m_Width, 8.0f);
    // Compared with what the first sprite reports and not with the 0.25 given to Create, so the
    // check does not depend on the unit get_pivot uses.
    EXPECT_EQ(back->get_pivot().y, sprite->get_pivot().y);
    EXPECT_EQ(back->get_pixelsPerUnit(), 32.0f);
    EXPECT_EQ(back->get_border().y, 2.0f);

    // Parts not stored take their zero values; an existing sprite is left as it is.
    StoreValue("RazezAraruz.Sprite",
               "{\"texture\":{\"width\":4,\"height\":4,\"format\":4,\"mipmapCount\":1},"
               "\"textureRect\":{\"x\":0,\"y\":0,\"width\":4,\"height\":4},\"pixelsPerUnit\":10}");
    RA::Sprite* bare = nullptr;
    ASSERT_EQ(LoadStored(bare), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(Keep(bare), nullptr);
    EXPECT_EQ(bare->get_border().x, 0.0f);
    EXPECT_EQ(bare->get_border().w, 0.0f);
    EXPECT_EQ(bare->get_pivot().x, 0.0f);
    EXPECT_EQ(bare->get_pixelsPerUnit(), 10.0f);
    Keep(bare->get_texture());
    // The stored entry still says 10 pixels per unit. The read succeeds, but the sprite keeps its
    // 32 and the pointer is not replaced. A texture made along the way would have no holder here,
    // which is a case for the sweep in TearDown.
    RA::Sprite* target = sprite;
    ASSERT_EQ(LoadStored(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(target, sprite);
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 32.0f);

    // Parts out of any range are the engine's to refuse or clamp; they never break the read.
    for (const char* parts :
         {"\"textureRect\":{\"x\":-100,\"y\":-100,\"width\":1e9,\"height\":1e9}",
          "\"textureRect\":{\"x\":2,\"y\":2,\"width\":-4,\"height\":0},\"pixelsPerUnit\":0",
          "\"pixelsPerUnit\":-1,\"border\":{\"x\":1e30,\"y\":-1e30,\"z\":0,\"w\":0}"})
    {
        StoreValue("RazezAraruz.Sprite",
                   std::string("{\"texture\":{\"width\":4,\"height\":4,\"format\":4,\"mipmapCount\":1},") +
                       parts + "}");
        RA::Sprite* odd = nullptr;
        const SaveKit3ErrorKind kind = LoadStored(odd);
        // Either a sprite or a format error is accepted; any other error kind fails. The test does
        // not fix which of the two the engine picks for a given row.
        EXPECT_TRUE(kind == SaveKit3ErrorKind::kNone || kind == SaveKit3ErrorKind::kFormat) << parts;
        if (Keep(odd) != nullptr)
            Keep(odd->get_texture());
    }

    // Parts that make no sprite (no texture) are refused.
    StoreValue("RazezAraruz.Sprite", "{\"texture\":null,\"pixelsPerUnit\":10}");
    RA::Sprite* none = nullptr;
    EXPECT_EQ(LoadStored(none), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(Keep(none), nullptr);
}
// A font gets its name when it is made, so the first stored member must supply it; the material is
// set afterwards.
TEST_F(SaveKit3AssetTest, AFontKeepsItsNameAndGetsItsStoredMaterial)
{
    NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* shader = NewShader("Tests/Lit");
    RA::Material* material = Keep(RA::Material::New(shader));
    material->set_renderQueue(3100);
    RA::Font* font = Keep(RA::Font::New(Text("Title")));
    ASSERT_NE(font, nullptr);
    font->set_material(material);
    EXPECT_EQ(font->get_material(), material);
    ASSERT_TRUE(SaveKit3::Save("it", font, File())) << SaveKit3LastError().message;
    // The font's type carries the text module's name, which is why this test writes its own
    // entries with Store and does not use StoreValue.
    EXPECT_TRUE(Contains(Stored(), "\"__type\":\"RazezAraruz.Font,RazezAraruz.TextRenderingModule\","
                                   "\"value\":{\"name\":\"Title\",\"material\":{\"shader\":"))
        << Stored();

    RA::Font* back = nullptr;
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::LoadInto("it", back, &file)) << SaveKit3LastError().message;
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_NE(back, font);
    EXPECT_EQ(Utf8(back->get_name()), "Title");
    RA::Material* read = Keep(back->get_material());
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, material);
    EXPECT_EQ(read->get_renderQueue(), 3100);
    EXPECT_EQ(read->get_shader(), shader);

    // Read into an existing font only the material changes; the first member names a new font
    // whatever its key.
    RA::Font* existing = Keep(RA::Font::New(Text("Body")));
    // A copy of the pointer is passed, so `existing` still shows whether the read replaced the
    // object. The file still holds the "Title" font saved above, yet this one stays "Body" and
    // takes only the material with queue 3100.
    RA::Font* target = existing;
    ASSERT_TRUE(SaveKit3::LoadInto("it", target, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(target, existing);
    EXPECT_EQ(Utf8(existing->get_name()), "Body");
    ASSERT_NE(Keep(existing->get_material()), nullptr);
    EXPECT_EQ(existing->get_material()->get_renderQueue(), 3100);
    // The first key is `label`, and its text becomes the font's name. The `name` that follows is
    // then just another member and does not rename it.
    Store("{\"it\":{\"__type\":\"RazezAraruz.Font,RazezAraruz.TextRenderingModule\",\"value\":"
          "{\"label\":\"Caption\",\"name\":\"ignored\",\"material\":null}}}");
    RA::Font* caption = nullptr;
    ASSERT_TRUE(SaveKit3::LoadInto("it", caption, &file)) << SaveKit3LastError().message;
    ASSERT_NE(Keep(caption), nullptr);
    EXPECT_EQ(Utf8(caption->get_name()), "Caption");
    EXPECT_EQ(caption->get_material(), nullptr);

    // A first member that is not a text, or none at all, makes no font.
    for (const char* value : {"{\"name\":5}", "{}"})
    {
        // With 5 the first member exists but is no text; with {} there is no first member. Both
        // must fail before a font exists, so the pointer stays null.
        Store(std::string(
                  "{\"it\":{\"__type\":\"RazezAraruz.Font,RazezAraruz.TextRenderingModule\",\"value\":") +
              value + "}}");
        RA::Font* none = nullptr;
        EXPECT_FALSE(SaveKit3::LoadInto("it", none, &file)) << value;
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << value;
        EXPECT_EQ(Keep(none), nullptr) << value;
    }

    // Arrays of fonts keep each font.
    std::vector<RA::Font*> fonts = {font, nullptr};
    ASSERT_TRUE(SaveKit3::Save("it", fonts, File())) << SaveKit3LastError().message;
    EXPECT_TRUE(Contains(Stored(), "\"__type\":\"RazezAraruz.Font[],RazezAraruz.TextRenderingModule\""))
        << Stored();
    std::vector<RA::Font*> fontsBack;
    ASSERT_TRUE(SaveKit3::Load("it", fontsBack, file)) << SaveKit3LastError().message;
    ASSERT_EQ(fontsBack.size(), 2u);
    ASSERT_NE(Keep(fontsBack[0]), nullptr);
    EXPECT_EQ(Utf8(fontsBack[0]->get_name()), "Title");
    // The font read from the array brought a material of its own, which needs keeping too.
    Keep(fontsBack[0]->get_material());
    EXPECT_EQ(fontsBack[1], nullptr);
}

// The flags are a flare's only stored member. `flare` is used again for the arrays at the end, so
// the reads in between must neither destroy it nor change its flags.
TEST_F(SaveKit3AssetTest, AFlareKeepsItsHideFlagsByValue)
{
    // As with textures, ObjectNew only allocates; Construct must run before the flare is alive,
    // and Keep notes live objects only.
    auto newFlare = [this]
    {
        auto* flare = static_cast<RA::Flare*>(scripting::ObjectNew(RA::Flare::ManagedClass()));
        flare->Construct();
        return Keep(flare);
    };
    RA::Flare* flare = newFlare();
    ASSERT_TRUE(RA::Object::IsAlive(flare));
    flare->set_hideFlags(RA::HideFlags::DontSave);
    ASSERT_TRUE(SaveKit3::Save("it", flare, File())) << SaveKit3LastError().message;
    // The flags are stored as their number, not as a name: DontSave is 52, the sum of 4, 16 and
    // 32.
    EXPECT_TRUE(Contains(Stored(), "\"__type\":\"RazezAraruz.Flare,RazezAraruz.CoreModule\","
                                   "\"value\":{\"hideFlags\":52}"))
        << Stored();

    // Read as a new value: a new flare with the stored flags.
    RA::Flare* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_TRUE(RA::Object::IsAlive(Keep(back)));
    EXPECT_NE(back, flare);
    EXPECT_EQ(back->get_hideFlags(), RA::HideFlags::DontSave);

    // Read into a flare: that flare changes; unknown keys are skipped, a missing key keeps the flags.
    struct Case
    {
        const char* value;
        RA::HideFlags expected;
    };
    for (const Case& c :
         {Case{"{\"hideFlags\":1,\"name\":\"ignored\"}", RA::HideFlags::HideInHierarchy},
          Case{"{\"other\":[1,2]}", RA::HideFlags::NotEditable}, Case{"{}", RA::HideFlags::NotEditable}})
    {
        RA::Flare* existing = newFlare();
        // The starting flags differ from the 1 in the first row, so that row proves a change,
        // while the other two rows prove that nothing was touched.
        existing->set_hideFlags(RA::HideFlags::NotEditable);
        RA::Flare* target = existing;
        StoreValue("RazezAraruz.Flare", c.value);
        ASSERT_EQ(LoadStored(target), SaveKit3ErrorKind::kNone) << c.value << SaveKit3LastError().message;
        EXPECT_EQ(target, existing) << c.value;
        EXPECT_EQ(existing->get_hideFlags(), c.expected) << c.value;
    }

    // A stored null reads as none; flags of the wrong kind are a format error.
    StoreValue("RazezAraruz.Flare", "null");
    // Starts at a live flare, not at null, so the check below can only pass if the read itself
    // cleared the pointer. The flare it pointed to lives on.
    RA::Flare* none = flare;
    ASSERT_EQ(LoadStored(none), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(none, nullptr);
    StoreValue("RazezAraruz.Flare", "{\"hideFlags\":\"many\"}");
    RA::Flare* bad = flare;
    EXPECT_EQ(LoadStored(bad), SaveKit3ErrorKind::kFormat);

    // A destroyed flare is refused, and a null one stores null.
    RA::Flare* gone = newFlare();
    RA::Object::DestroyImmediate(gone);
    // The pointer is not null but its object is destroyed. That is an argument error raised by
    // Save, unlike the format errors that come from stored text.
    EXPECT_FALSE(SaveKit3::Save("it", gone, File()));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
    // The null has the type RA::Flare*, so Save still knows which type it is dealing with. It
    // stores null, which the read below turns back into a null pointer.
    RA::Flare* nothing = nullptr;
    ASSERT_TRUE(SaveKit3::Save("it", nothing, File())) << SaveKit3LastError().message;
    RA::Flare* read = flare;
    ASSERT_EQ(LoadStored(read), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(read, nullptr);

    // Arrays of flares keep each flare.
    std::vector<RA::Flare*> flares = {flare, nullptr};
    ASSERT_TRUE(SaveKit3::Save("it", flares, File())) << SaveKit3LastError().message;
    std::vector<RA::Flare*> flaresBack;
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Load("it", flaresBack, file)) << SaveKit3LastError().message;
    ASSERT_EQ(flaresBack.size(), 2u);
    ASSERT_TRUE(RA::Object::IsAlive(Keep(flaresBack[0])));
    EXPECT_EQ(flaresBack[0]->get_hideFlags(), RA::HideFlags::DontSave);
    EXPECT_EQ(flaresBack[1], nullptr);
}
} // namespace
namespace
{
// Every renderer kind reads its shared materials back from the key it writes them under.
TEST_F(SaveKit3AssetTest, EveryRendererKindKeepsItsSharedMaterials)
{
    NewShader(kSaveKit3DefaultShaderName);
    RA::Shader* shader = NewShader("Tests/Lit");
    RA::Material* first = Keep(RA::Material::New(shader));
    RA::Material* second = Keep(RA::Material::New(shader));
    // With the manager running, materials are stored by reference, so the reads below must give
    // back these same two objects and not copies.
    m_Manager.Start();
    struct Kind
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer. Their
        // stated return type turns the three renderer classes into one signature.
        RA::Renderer* (*add)(RA::GameObject*);
    };
    const Kind kinds[] = {
        {"mesh", [](RA::GameObject* o) -> RA::Renderer* { return Add<RA::MeshRenderer>(o); }},
        {"skinned", [](RA::GameObject* o) -> RA::Renderer* { return Add<RA::SkinnedMeshRenderer>(o); }},
        {"sprite", [](RA::GameObject* o) -> RA::Renderer* { return Add<RA::SpriteRenderer>(o); }},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        RA::GameObject* object = Keep(NewObject(kind.name));
        RA::Renderer* renderer = kind.add(object);
        ASSERT_NE(renderer, nullptr);
        // Two different materials, so a swapped order is caught as well as a lost entry.
        scripting::Array* materials = scripting::ArrayNew(RA::Material::ManagedClass(), 2, nullptr);
        scripting::ArraySetReference(materials, 0, first);
        scripting::ArraySetReference(materials, 1, second);
        renderer->set_sharedMaterials(materials);
        SaveKit3Settings file = File();
        ASSERT_TRUE(SaveKit3::Save("it", object, file)) << SaveKit3LastError().message;
        EXPECT_TRUE(Contains(Stored(), "\"sharedMaterials\":[")) << Stored();

        // Emptied between save and load. Without this the old materials would still be in place
        // and the checks below would pass even if the read ignored the key.
        renderer->set_sharedMaterials(scripting::ArrayNew(RA::Material::ManagedClass(), 0, nullptr));
        RA::GameObject* target = object;
        ASSERT_EQ(LoadStored(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
        ASSERT_EQ(target, object);
        scripting::Array* back = renderer->get_sharedMaterials();
        // The length must hold before the elements are read, since an unread key would leave the
        // array empty.
        ASSERT_EQ(scripting::ArrayLength(back), 2u);
        EXPECT_EQ(scripting::ArrayGetReference(back, 0), first);
        EXPECT_EQ(scripting::ArrayGetReference(back, 1), second);
    }
}
} // namespace
