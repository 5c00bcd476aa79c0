// Feeds arbitrary bytes to the font's readers: the first byte picks the streamed read or the
// type-checked read (bit 0; bit 1 reads the bytes as a file of the other byte order) and, for the
// checked read, the stored form (bits 2-3: the current one, version 1, a version-3 grid font,
// version 4); the rest is the stored font. A font that loads is awoken (its legacy pixel scale
// completed, its lookup rebuilt, a dynamic font's own font file opened through FreeType and its
// texture cleared), then 64 characters are requested, looked up and their kerning asked for. Any
// crash, sanitizer report, hang or unbounded allocation is a finding; a font that renders nothing is
// normal.
//
// FONT_SEED_DIR=DIR writes the seed corpus (a static font with records and kerning, a dynamic font
// over the system's DejaVu Sans, grid fonts and fonts of versions 1 and 4, written by the font's own
// writer and the older layouts) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A font as versions 1 to 4 stored it (a grid font's cells from version 3 down).
class OldFont : public NamedObject
{
    DECLARE_OBJECT_CLASS(OldFont, NamedObject)
    DECLARE_OBJECT_TRANSFER(OldFont)
public:
    OldFont(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    int16_t version = 4;
    float lineSpacing = 12.0f;
    float fontSize = 16.0f;
    PPtr<Texture> texture;
    dynamic_array<CharacterInfo> records{kMemDefault};
    float ascent = 10.0f;
    bool grid = false;
    int32_t countX = 16;
    int32_t countY = 16;
    std::vector<std::pair<int32_t, float>> perCharacter;
};
IMPLEMENT_OBJECT_CLASS(OldFont, 90129, "", kObjectClassNone)

template <class TransferFunction>
void OldFont::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(version);
    transfer.Transfer(lineSpacing, "m_LineSpacing");
    PPtr<Material> material;
    transfer.Transfer(material, "m_DefaultMaterial");
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(texture, "m_Texture");
    transfer.Align();
    int32_t offset = 32;
    transfer.Transfer(offset, "m_AsciiStartOffset");
    transfer.Transfer(records, "m_CharacterRects");
    transfer.Align();
    float pixelScale = 0.1f;
    transfer.Transfer(pixelScale, "m_PixelScale");
    transfer.Transfer(ascent, "m_Ascent");
    int32_t mode = 0;
    transfer.Transfer(mode, "m_FontRenderingMode");
    if (version <= 3)
    {
        transfer.Transfer(grid, "m_GridFont");
        transfer.Align();
        if (grid)
        {
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(perCharacter, "m_PerCharacterKerning");
        }
    }
}
IMPLEMENT_OBJECT_TRANSFER(OldFont)

constexpr int kForms = 4;
const int16_t kFormVersions[kForms] = {5, 1, 3, 4};
TypeTree* g_Trees[kForms] = {};
Texture2D* g_Texture = nullptr;
std::string g_DejaVu;

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

void WriteSeed(const char* folder, int& index, Object& object, uint8_t mode)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (WriteObjectToMemory(object, bytes, 0))
        FuzzWriteSeed(folder, index++, mode, bytes);
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    Font* font = New<Font>();
    font->Reset();
    font->SetName("Seed");
    font->SetFontSize(16);
    font->SetTexture(g_Texture);
    FontImpl& impl = font->GetImpl();
    for (uint32_t i = 0; i < 8; ++i)
    {
        CharacterInfo info;
        info.index = i;
        info.uv = Rectf(float(i) / 8.0f, 0.0f, 0.125f, 0.5f);
        info.vert = Rectf(0.0f, 0.0f, 8.0f, -8.0f);
        info.advance = 9.0f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.m_KerningValues.push_back({{65, 86}, -1.0f});
    impl.m_KerningValues.push_back({{86, 65}, -1.5f});
    impl.m_FontNames.push_back(core::string("DejaVu Sans"));
    WriteSeed(folder, index, *font, 0);
    WriteSeed(folder, index, *font, 1);
    impl.m_ConvertCase = kFontDynamic;
    impl.m_FontData.insert(impl.m_FontData.end(), g_DejaVu.data(), g_DejaVu.data() + g_DejaVu.size());
    WriteSeed(folder, index, *font, 0);
    WriteSeed(folder, index, *font, 1);
    DeleteObjectInternal(font);
    for (int form = 1; form < kForms; ++form)
    {
        OldFont* old = New<OldFont>();
        old->version = kFormVersions[form];
        old->texture = g_Texture;
        old->grid = form == 2;
        old->perCharacter = {{49, 0.5f}, {50, 0.75f}};
        CharacterInfo info;
        info.index = 3;
        info.vert = Rectf(0.0f, 0.0f, 5.0f, -7.0f);
        old->records.push_back(info);
        WriteSeed(folder, index, *old, uint8_t(1 | (form << 2)));
        DeleteObjectInternal(old);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    Font::RegisterFontClass();
    OldFont::RegisterClass("Core");
    InitializeAllRuntimeTypes();
    InitializeFontEngine();
    GetGraphicsCaps().maxTextureSize = 1024;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    g_DejaVu.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // One texture every read font may name (its instance ID is stable for the run).
    g_Texture = New<Texture2D>();
    g_Texture->InitTexture(128, 64, kTexFormatAlpha8, 0, 1, 1);
    g_Trees[0] = FuzzTypeTreeOf(New<Font>());
    for (int form = 1; form < kForms; ++form)
    {
        OldFont* old = New<OldFont>();
        old->version = kFormVersions[form];
        old->grid = form == 2;
        g_Trees[form] = FuzzTypeTreeOf(old);
    }
    FuzzWriteSeedsIfAsked("FONT_SEED_DIR", WriteSeeds);
}

void Use(Font& font)
{
    font.AwakeFromLoad(kAwakeAfterLoading);
    std::vector<uint16_t> text;
    for (uint16_t c = 0; c < 64; ++c)
        text.push_back(uint16_t(30 + c * 3));
    FontImpl& impl = font.GetImpl();
    impl.EnsureCharactersInTexture(text.data(), int32_t(text.size()), 0, 1.0f, 0, nullptr);
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        impl.GetCharacterAdvance(text[i], 0, 0, 1.0f, nullptr);
        impl.GetKerning(text[i], text[i + 1]);
        font.HasCharacter(text[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const int form = (mode & 1) != 0 ? (mode >> 2) & 3 : 0;
    FuzzReadUseDelete(data, size, *g_Trees[form], New<Font>, [](Font& font) { Use(font); });
    return 0;
}
