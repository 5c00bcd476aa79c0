// The material record of binary saves: the shader's name, the section count 3, the main colour, the
// textures of the property table that are exactly Texture2D (each its texture's own record, offset
// and scale) and the table's colours and floats, byte for byte; read back into a new material on
// the default shader or filled into a given one; the empty record of "no material"; the fills of
// short and long section counts, an unknown shader name and a lying texture count.
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2MaterialTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "Tests/LogCapture.h"

#include <cstring>
#include <vector>

namespace RA = RazezAraruz;
using RA::Color;
using RA::Color32;
using RA::Material;
using RA::Resources;
using RA::Texture2D;
using RA::Vector2;

namespace
{
constexpr int32_t kColorType = kSerializedPropertyColor;
constexpr int32_t kFloatType = kSerializedPropertyFloat;
constexpr int32_t kTextureType = kSerializedPropertyTexture;

Bytes Str(const std::string& text)
{
    Bytes out{static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}
template <typename... F>
Bytes Floats(F... values)
{
    Bytes out;
    for (float value : {float(values)...})
    {
        std::uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        out.insert(out.end(), raw, raw + 4);
    }
    return out;
}
Bytes ColorBytes(Color c)
{
    return Floats(c.r, c.g, c.b, c.a);
}
bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
scripting::String* Text(const char* text)
{
    return scripting::StringNew(text);
}

class SaveKit2EngineTypesMaterialRecordTest : public SaveKit2MaterialTest
{
protected:
    Texture2D* Patterned(int width, int height, int seed)
    {
        auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        Made(texture);
        scripting::Array* colors =
            scripting::ArrayNew(scripting::ManagedClassOf<Color32>::Get(), width * height, nullptr);
        for (int i = 0; i < width * height; ++i)
            *static_cast<Color32*>(scripting::ArrayElementAddress(colors, std::size_t(i))) =
                Color32{std::uint8_t(i * 13 + seed), std::uint8_t(250 - i * 5), std::uint8_t(seed * 3 + i),
                        std::uint8_t(180 + i % 70)};
        texture->SetPixels32(colors, 0);
        texture->ApplyAll();
        return texture;
    }
    static std::vector<std::uint8_t> Pixels32(RA::Texture* texture)
    {
        scripting::Array* colors = static_cast<Texture2D*>(texture)->GetPixels32(0);
        const auto* first = static_cast<const std::uint8_t*>(scripting::ArrayElementAddress(colors, 0));
        return std::vector<std::uint8_t>(first, first + scripting::ArrayLength(colors) * 4);
    }
    // The texture's own record, as the texture handler writes it.
    static Bytes TextureRecord(Texture2D* texture)
    {
        return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(texture); });
    }
    void Fill(const Bytes& bytes, Material* material, std::int64_t* left = nullptr)
    {
        std::any into(material);
        SaveKit2Reader reader(bytes, MemorySettings());
        SaveKit2Type::TypeFor<Material*>()->Fill(reader, into);
        if (left != nullptr)
            *left = reader.Binary().Remaining();
    }
};

TEST_F(SaveKit2EngineTypesMaterialRecordTest, AMaterialIsItsShaderAndThreeSectionsAndReadsBackEqual)
{
    MakeShader("Unlit/Color", {{"_Color", kColorType}});
    RA::Shader* shader = MakeShader("Tests/Tinted", {{"_Color", kColorType},
                                                 {"_MainTex", kTextureType},
                                                 {"_BumpMap", kTextureType},
                                                 {"_DetailTex", kTextureType},
                                                 {"_SpecColor", kColorType},
                                                 {"_TintColor", kColorType},
                                                 {"_Shininess", kFloatType},
                                                 {"_Glossiness", kFloatType}});
    Material* source = Made(Material::New(shader));
    ASSERT_TRUE(RA::Object::IsAlive(source));
    Texture2D* main = Patterned(4, 3, 1);
    Texture2D* bump = Patterned(2, 2, 7);
    const Color tint{0.5f, 0.25f, 1.0f, 0.75f}, specular{0.125f, 0.5f, 0.0f, 1.0f}, tinted{1.0f, 0.0f, 0.5f, 0.5f};
    source->set_color(tint);
    // Stored in the table's order, whatever order they were set in.
    source->SetTexture(Text("_BumpMap"), bump);
    source->SetTexture(Text("_MainTex"), main);
    source->SetTextureOffset(Text("_MainTex"), Vector2{0.25f, 0.5f});
    source->SetTextureScale(Text("_MainTex"), Vector2{2.0f, 3.0f});
    source->SetTextureScale(Text("_BumpMap"), Vector2{0.5f, 0.5f});
    source->SetColor(Text("_SpecColor"), specular);
    source->SetColor(Text("_TintColor"), tinted);
    source->SetFloat(Text("_Shininess"), 0.625f);
    source->SetFloat(Text("_Glossiness"), 0.875f); // not in the tables: not stored

    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    const Bytes expected = Concat({Str("Tests/Tinted"), {3},
                                   // section 0: the main colour
                                   {1}, ColorBytes(tint),
                                   // section 1: _MainTex then _BumpMap (_DetailTex holds none)
                                   Int32Bytes(2), Str("_MainTex"), TextureRecord(main), Floats(0.25f, 0.5f),
                                   Floats(2.0f, 3.0f), Str("_BumpMap"), TextureRecord(bump), Floats(0.0f, 0.0f),
                                   Floats(0.5f, 0.5f),
                                   // section 2: _SpecColor, _EmissionColor, _ReflectColor, _TintColor,
                                   // then _Shininess and _Cutoff
                                   {1}, ColorBytes(specular), {0}, {0}, {1}, ColorBytes(tinted), {1},
                                   Floats(0.625f), {0}});
    EXPECT_EQ(bytes, expected);

    SaveKit2Reader reader(bytes, MemorySettings());
    auto* back = Made(reader.ReadValue<Material*>());
    ASSERT_TRUE(RA::Object::IsAlive(back));
    EXPECT_EQ(reader.Binary().Remaining(), 0);
    EXPECT_NE(back, source);
    EXPECT_EQ(back->get_shader(), shader) << "the stored shader replaces the default one";
    EXPECT_TRUE(SameColor(back->get_color(), tint));
    RA::Texture* backMain = back->GetTexture(Text("_MainTex"));
    RA::Texture* backBump = back->GetTexture(Text("_BumpMap"));
    ASSERT_TRUE(RA::Object::IsAlive(backMain));
    ASSERT_TRUE(RA::Object::IsAlive(backBump));
    EXPECT_NE(backMain, main) << "a new texture made from the record";
    EXPECT_EQ(backMain->get_width(), 4);
    EXPECT_EQ(Pixels32(backMain), Pixels32(main));
    EXPECT_EQ(Pixels32(backBump), Pixels32(bump));
    EXPECT_EQ(back->GetTexture(Text("_DetailTex")), nullptr);
    const Vector2 offset = back->GetTextureOffset(Text("_MainTex"));
    const Vector2 scale = back->GetTextureScale(Text("_MainTex"));
    EXPECT_EQ(offset.x, 0.25f);
    EXPECT_EQ(offset.y, 0.5f);
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, 3.0f);
    EXPECT_EQ(back->GetTextureScale(Text("_BumpMap")).x, 0.5f);
    EXPECT_TRUE(SameColor(back->GetColor(Text("_SpecColor")), specular));
    EXPECT_TRUE(SameColor(back->GetColor(Text("_TintColor")), tinted));
    EXPECT_EQ(back->GetFloat(Text("_Shininess")), 0.625f);
    EXPECT_EQ(back->GetFloat(Text("_Glossiness")), 0.25f) << "a property outside the tables keeps its default";
}

TEST_F(SaveKit2EngineTypesMaterialRecordTest, AMaterialWithoutListedPropertiesIsItsShaderNameAndEmptySections)
{
    RA::Shader* shader = MakeShader("Tests/Bare", {{"_Glossiness", kFloatType}});
    Material* source = Made(Material::New(shader));
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    EXPECT_EQ(bytes, Concat({Str("Tests/Bare"), {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(SaveKit2EngineTypesMaterialRecordTest, ATextureSlotOfAnotherTextureClassIsNotStoredAndKeptOnFill)
{
    m_Graphics.AllowRenderTargets();
    RA::Shader* shader = MakeShader("Tests/Two", {{"_MainTex", kTextureType}, {"_BumpMap", kTextureType}});
    Material* source = Made(Material::New(shader));
    Texture2D* main = Patterned(2, 2, 3);
    auto* target = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    target->ConstructWithDepth(8, 8, 0);
    Made(target);
    source->SetTexture(Text("_MainTex"), main);
    source->SetTexture(Text("_BumpMap"), target);
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    EXPECT_EQ(bytes, Concat({Str("Tests/Two"), {3, 0}, Int32Bytes(1), Str("_MainTex"), TextureRecord(main),
                             Floats(0.0f, 0.0f, 1.0f, 1.0f), Bytes(6, 0)}));

    // Filled into a material of the same shader whose _BumpMap holds the render texture: that slot
    // stays, _MainTex takes a new texture of the stored pixels.
    Material* into = Made(Material::New(shader));
    into->SetTexture(Text("_BumpMap"), target);
    std::int64_t left = -1;
    Fill(bytes, into, &left);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(into->GetTexture(Text("_BumpMap")), target);
    RA::Texture* filled = into->GetTexture(Text("_MainTex"));
    ASSERT_TRUE(RA::Object::IsAlive(filled));
    EXPECT_EQ(Pixels32(filled), Pixels32(main));
}

// No material is the empty record, 00 00: read as null (nothing made), filled as no change. A real
// record always carries the count 3, so a material whose shader has an empty name still reads back.
TEST_F(SaveKit2EngineTypesMaterialRecordTest, NoMaterialIsTheEmptyRecordAndAPlainWriteOfNoneFails)
{
    MakeShader("Unlit/Color", {{"_Color", kColorType}});
    const Bytes none = WrittenBytes([](SaveKit2Writer& writer) { SaveKit2WriteOptionalMaterial(writer, nullptr); });
    EXPECT_EQ(none, (Bytes{0, 0}));
    const std::size_t before =
        scripting::ArrayLength(Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(Material::ManagedClass())));
    SaveKit2Reader reader(none, MemorySettings());
    EXPECT_EQ(reader.ReadValue<Material*>(), nullptr);
    EXPECT_EQ(reader.Binary().Remaining(), 0);
    EXPECT_EQ(scripting::ArrayLength(Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(Material::ManagedClass()))),
              before);

    RA::Shader* shader = MakeShader("Tests/Coloured", {{"_Color", kColorType}});
    Material* material = Made(Material::New(shader));
    material->set_color(Color{0, 1, 0, 1});
    Fill(none, material);
    EXPECT_EQ(material->get_shader(), shader);
    EXPECT_TRUE(SameColor(material->get_color(), Color{0, 1, 0, 1}));

    // A live material through the optional write is its full record.
    EXPECT_EQ(WrittenBytes([&](SaveKit2Writer& writer) { SaveKit2WriteOptionalMaterial(writer, material); }),
              WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(material); }));

    RA::Shader* unnamed = MakeShader("", {{"_Color", kColorType}}, false);
    Material* plain = Made(Material::New(unnamed));
    const Bytes record = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(plain); });
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[0], 0) << "the empty name";
    EXPECT_EQ(record[1], 3);
    SaveKit2Reader again(record, MemorySettings());
    auto* back = Made(again.ReadValue<Material*>());
    EXPECT_TRUE(RA::Object::IsAlive(back)) << "an empty shader name with its sections is a material";
    EXPECT_EQ(again.Binary().Remaining(), 0);

    EXPECT_EQ(RaisedKind([] { WrittenBytes([](SaveKit2Writer& w) { w.WriteValue(static_cast<Material*>(nullptr)); }); }),
              SaveKit2ErrorKind::kNullReference);
}

// A fill applies the sections up to the record's count and stops at one it does not know; the bytes
// after it stay unread.
TEST_F(SaveKit2EngineTypesMaterialRecordTest, AFillStopsAtTheCountOrAtTheFirstUnknownSection)
{
    RA::Shader* shader = MakeShader("Tests/Coloured", {{"_Color", kColorType}, {"_SpecColor", kColorType}});
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    struct Case
    {
        const char* name;
        std::uint8_t count;
        Bytes tail;
        bool mainSet, specSet;
        std::int64_t left;
    };
    const Bytes section2 = Concat({{1}, ColorBytes(blue), Bytes(5, 0)});
    const Case cases[] = {
        {"count 0 reads no section", 0, Concat({{1}, ColorBytes(red)}), false, false, 17},
        {"count 1 reads the main colour only", 1, Concat({{1}, ColorBytes(red), Int32Bytes(0), section2}), true,
         false, 4 + 22},
        {"count 3 reads all three", 3, Concat({{1}, ColorBytes(red), Int32Bytes(0), section2}), true, true, 0},
        {"count 5 stops at section 3", 5, Concat({{1}, ColorBytes(red), Int32Bytes(0), section2, {9, 9}}), true,
         true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = Made(Material::New(shader));
        material->set_color(Color{0, 1, 0, 1});
        material->SetColor(Text("_SpecColor"), Color{0, 1, 0, 1});
        std::int64_t left = -1;
        Fill(Concat({Str("Tests/Coloured"), {c.count}, c.tail}), material, &left);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(SameColor(material->get_color(), c.mainSet ? red : Color{0, 1, 0, 1}));
        EXPECT_TRUE(SameColor(material->GetColor(Text("_SpecColor")), c.specSet ? blue : Color{0, 1, 0, 1}));
    }
}

// Damaged records: a shader name no shader has sets what Shader.Find gave (none) and reads on; a
// texture count past the data is refused before anything is made; a read without the default
// shader is refused.
TEST_F(SaveKit2EngineTypesMaterialRecordTest, DamagedRecordsFailCleanly)
{
    RA::Shader* shader = MakeShader("Tests/Coloured", {{"_Color", kColorType}});
    Material* material = Made(Material::New(shader));
    const Color red{1, 0, 0, 1};
    Fill(Concat({Str("Tests/NoSuchShader"), {1, 1}, ColorBytes(red)}), material);
    EXPECT_NE(material->get_shader(), shader) << "the material takes what the look-up gave";
    EXPECT_TRUE(SameColor(material->get_color(), red)) << "the rest of the record is still read";

    const std::size_t textures =
        scripting::ArrayLength(Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(Texture2D::ManagedClass())));
    Material* other = Made(Material::New(shader));
    const Bytes lying = Concat({Str("Tests/Coloured"), {2, 0}, Int32Bytes(0x7FFFFFFF), Str("_MainTex"), {6}});
    EXPECT_EQ(RaisedKind([&] { Fill(lying, other); }), SaveKit2ErrorKind::kFormat);
    EXPECT_EQ(scripting::ArrayLength(Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(Texture2D::ManagedClass()))),
              textures);

    const Bytes truncated = Concat({Str("Tests/Coloured"), {3, 1, 0, 0}});
    EXPECT_NE(RaisedKind([&] { Fill(truncated, other); }), SaveKit2ErrorKind::kNone);

    // No "Unlit/Color" in this test: a read has no material to start from.
    SaveKit2Reader reader(Concat({Str("Tests/Coloured"), {1, 1}, ColorBytes(red)}), MemorySettings());
    EXPECT_EQ(RaisedKind([&] { Made(reader.ReadValue<Material*>()); }), SaveKit2ErrorKind::kNullReference);

    EXPECT_EQ(RaisedKind([&] { Fill(Bytes{0, 0}, nullptr); }), SaveKit2ErrorKind::kNullReference);
    // A fill target that is no material is refused before anything is read.
    std::any texture(Patterned(2, 2, 5));
    SaveKit2Reader wrong(Bytes{0, 0}, MemorySettings());
    EXPECT_EQ(RaisedKind([&] { SaveKit2Type::TypeFor<Material*>()->Fill(wrong, texture); }),
              SaveKit2ErrorKind::kInvalidCast);
    EXPECT_EQ(wrong.Binary().Remaining(), 2);
}
} // namespace
