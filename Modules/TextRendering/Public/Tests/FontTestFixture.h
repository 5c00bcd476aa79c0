#pragma once
// The test fixture of the text-rendering tests: the object tables with the font and texture classes,
// the font engine with a platform look-up that answers from the system's DejaVu fonts, and dynamic
// fonts made from those files, with or without a glyph texture. Every object made is deleted in
// TearDown.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Installed by the fonts-dejavu-core package.
const char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu/";

std::string DejaVu(const char* file)
{
    return std::string(kDejaVuFolder) + file;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The platform's look-up in these tests: family and style to a match, counted.
struct FakeSystemFont
{
    std::string family;
    bool bold;
    std::string answerFamily;
    std::string path;
    bool answerBold;
};
std::vector<FakeSystemFont>& FakeFonts()
{
    static std::vector<FakeSystemFont> fonts;
    return fonts;
}
void FakeLookup(SystemFontMatch& out, const core::string& family, bool bold, bool)
{
    for (const FakeSystemFont& f : FakeFonts())
    {
        if (f.family == family.c_str() && f.bold == bold)
        {
            out.familyName = core::string(f.answerFamily.c_str());
            out.path = core::string(f.path.c_str());
            out.bold = f.answerBold;
            return;
        }
    }
}

class DynamicFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamicFontClasses());
        FakeFonts() = {{"DejaVu Sans", false, "DejaVu Sans", DejaVu("DejaVuSans.ttf"), false},
                       {"DejaVu Sans", true, "DejaVu Sans", DejaVu("DejaVuSans-Bold.ttf"), true},
                       {"Gadget Light", false, "DejaVu Sans", DejaVu("DejaVuSans.ttf"), false}};
        SetSystemFontSources(&FakeLookup, nullptr);
        savedMaxTexture = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 8192;
    }
    void TearDown() override
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            DeleteObjectInternal(*it);
        GetGraphicsCaps().maxTextureSize = savedMaxTexture;
        SetSystemFontSources(nullptr, nullptr);
        FakeFonts().clear();
        FakeFonts().shrink_to_fit();
        ShutdownFontEngine();
        DestroyObjectTablesAndTypeRegistry();
    }
    Font* MakeDynamicFont(const std::string& fileBytes, std::vector<const char*> names, int32_t size = 16)
    {
        Font* font = NewDynamicFont(fileBytes, size, names);
        created.push_back(font);
        return font;
    }
    static std::vector<std::string> Names(const Font& font)
    {
        std::vector<std::string> names;
        for (const core::string& name : font.GetImpl().m_FontNames)
            names.push_back(name.c_str());
        return names;
    }

    // A dynamic font of the file with a glyph texture, awoken (so cleared).
    Font* MakeTexturedFont(const char* file, int32_t size)
    {
        Font* font = MakeDynamicFont(ReadFile(DejaVu(file)), {"Custom"}, size);
        Texture2D* texture = NewGlyphTexture();
        created.insert(created.begin(), texture);
        font->SetTexture(texture);
        EXPECT_TRUE(font->GetImpl().ClearGlyphTexture());
        return font;
    }
    static const uint8_t* Texels(Font& font)
    {
        return static_cast<Texture2D*>(font.GetTexture())->GetSharedData()->imageData.data();
    }

    std::vector<Object*> created;
    dynamic_array<PPtr<Font>> noFallbacks{kMemFont};
    int savedMaxTexture = 0;
};
} // namespace
