/*
 * Builds a small world of fonts, sprites and settings with round measures and drives a text
 * component's pre-pass straight from arrays of codes. SetUp makes the shader first, because the
 * materials of the fonts and the sprite set are built from it, and registers the settings last,
 * when they are filled in. A test then makes a component with NewText, runs the pass with Size,
 * and reads with Record and Reference what the pass left on that component. TearDown empties the
 * material caches, which belong to classes and not to the fixture, before the base fixtures tear
 * down.
 */
#pragma once
// The fixture of the pre-pass and measuring tests: a settings asset in the test's resources, a
// "Sans" font (point size 48, scale 1, ascender 40, descender -10, line height 60, every glyph 20
// wide) whose fallback is a "Serif" font with a few further codes, a default sprite set whose third
// sprite has the code U+2605, and helpers that run a text's pre-pass over a string of codes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
inline constexpr float kSizingPointSize = 48.0f;
inline constexpr float kSizingAdvance = 20.0f;
inline constexpr std::int32_t kSolidStar = 0x2605;

// A derived fixture that overrides SetUp has to run this one first, since the asset pointers are
// null until then.
class TextSizingTest : public WithResources<TextMaterialTest>
{
protected:
    void SetUp() override
    {
        WithResources<TextMaterialTest>::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here; otherwise the assets would be made on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The settings' class records and the fallback search's visited list stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Shader =
            NewShader("Text SDF", {TextMesh::kClipRectPropertyName, TextMesh::kStencilIdPropertyName,
                                   TextMesh::kStencilCompPropertyName, TextMesh::kMainTexturePropertyName});
        // U+0436 and U+2014 are in Serif alone, so looking them up from Sans has to go through the
        // fallback list, while a letter such as 'A' (65) is found in Sans itself.
        m_Serif = NewFont("Serif", Range(32, 126), {0x436, 0x2014});
        m_Sans = NewFont("Sans", Range(32, 126), {});
        m_Sans->fallbackFontAssets = scripting::List<TextMesh::TMP_FontAsset*>::New();
        m_Sans->fallbackFontAssets->Add(m_Serif);
        // Three is the smallest count that includes sprite 2, the one that NewSprites gives the
        // code U+2605.
        m_Sprites = NewSprites("Default", 3);
        m_Settings = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_Settings>();
        Track(m_Settings);
        m_Settings->m_FontResourcePath = scripting::StringNew("fonts/");
        m_Settings->m_SpriteResourcePath = scripting::StringNew("sprites/");
        m_Settings->m_DefaultSpriteSet = m_Sprites;
        // Registered once its paths and sprite set are in place, so a load from this resource path
        // finds them filled in.
        AddResource("textmesh/settings", m_Settings);
    }

    void TearDown() override
    {
        LogCapture quiet;
        // Entries left in these class-wide caches would still be there for the next test. They are
        // emptied before the base teardown runs.
        TextMesh::TMP_MaterialManager::ClearMaterials();
        TextMesh::TMP_MaterialManager::CleanupFallbackMaterials();
        RazezAraruz::UI::StencilMaterialCache::ClearAll();
        // Adding a sub-mesh component from code made a script asset for its class.
        for (scripting::ClassRecord* klass :
             {TextMesh::TMP_SubMesh::ManagedClass(), TextMesh::TMP_SubMeshUI::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        WithResources<TextMaterialTest>::TearDown();
    }

    // Both ends are included: Range(32, 126) gives 95 codes. A first code above the last gives an
    // empty list.
    static std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
    {
        std::vector<std::int32_t> codes;
        for (std::int32_t c = first; c <= last; ++c)
            codes.push_back(c);
        return codes;
    }

    // A font with a glyph for each code (every one kSizingAdvance wide) and its own material.
    TextMesh::TMP_FontAsset* NewFont(const char* name, const std::vector<std::int32_t>& codes,
                                     std::initializer_list<std::int32_t> more)
    {
        auto* font = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_FontAsset>();
        Track(font);
        font->set_name(scripting::StringNew(name));
        // Taken from the name set on the line before, so the order matters; renaming the font
        // later would leave this hash behind.
        font->hashCode = TextMesh::TMP_TextTools::StringHash(font->get_name());
        TextMesh::TMP_FaceInfo* face = NewTestFace(name);
        face->scale = 1.0f;
        face->lineHeight = 60.0f;
        // Ten advances, so 200 units.
        face->tabWidth = 10.0f * kSizingAdvance;
        face->subSize = 0.5f;
        font->faceInfo = face;
        font->material = NewMaterial(m_Shader);
        font->material->set_name(scripting::StringNew((std::string(name) + " Material").c_str()));
        font->glyphList = scripting::List<TextMesh::TMP_Glyph*>::New();
        std::vector<std::int32_t> all = codes;
        // Appended without a check for duplicates: a code that is in both lists gets two glyph
        // entries.
        all.insert(all.end(), more.begin(), more.end());
        for (std::int32_t code : all)
        {
            TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
            glyph->id = code;
            glyph->x = 10;
            glyph->y = 10;
            glyph->width = 12;
            glyph->height = 30;
            glyph->xOffset = 1;
            glyph->yOffset = 28;
            // With one advance for every glyph, widths can be worked out by hand: three glyphs
            // advance 60 font units, whatever the letters are.
            glyph->xAdvance = kSizingAdvance;
            glyph->scale = 1;
            font->glyphList->Add(glyph);
        }
        return font;
    }

    // A sprite set of `count` sprites a, b, c...; sprite 2 has the code U+2605.
    TextMesh::TMP_SpriteAsset* NewSprites(const char* name, std::int32_t count)
    {
        auto* set = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_SpriteAsset>();
        Track(set);
        set->set_name(scripting::StringNew(name));
        set->material = NewMaterial(m_Shader);
        set->records = scripting::List<TextMesh::TMP_SpriteRecord*>::New();
        for (std::int32_t i = 0; i < count; ++i)
        {
            TextMesh::TMP_SpriteRecord* record = TextMesh::TMP_SpriteRecord::New();
            // One letter counted up from 'a', so the names stay within the alphabet for up to 26
            // sprites.
            record->name = scripting::StringNew(std::string(1, static_cast<char>('a' + i)).c_str());
            record->nameHash = TextMesh::TMP_TextTools::StringHash(record->name);
            // Sprite 2 can be reached by an ordinary character of the text. The others count up
            // from the base by their index, so sprite 1 has kSpriteCodeBase + 1.
            record->codePoint = i == 2 ? kSolidStar : TextMesh::kSpriteCodeBase + i;
            // Twice the advance of a glyph, so a sprite in the place of a glyph shows up in a
            // measured width.
            record->width = record->height = record->xAdvance = 40;
            record->scale = 1;
            set->records->Add(record);
        }
        return set;
    }

    // Makes an object with a rect transform and adds a component of type T to it. The fields are
    // written directly and not through setters, so a test starts from exactly these values. The
    // result is null when the script could not be added, and callers have to check for that.
    template <class T>
    T* NewText()
    {
        RazezAraruz::GameObject* object = NewObject("Text");
        AddRectTransformTo(object);
        T* text = AddScriptTo<T>(object);
        if (text == nullptr)
            return nullptr;
        text->m_FontAsset = m_Sans;
        text->m_SharedMaterial = m_Sans->material;
        text->m_FontSize = kSizingPointSize;
        text->m_Orthographic = true;
        text->m_InputSource = static_cast<std::int32_t>(TextMesh::TextInputSource::TextProperty);
        return text;
    }

    // Widens each UTF-16 unit to one 32-bit code. The array has one element more than the text,
    // and that last one is never written and stays 0 as the end mark: u"ab" becomes {97, 98, 0}. A
    // character outside the basic plane would stay two surrogate codes.
    static scripting::Array* Codes(const std::u16string& text)
    {
        scripting::Array* array = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<std::int32_t>(), text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i)
            scripting::ArrayData<std::int32_t>(array)[i] = text[i];
        return array;
    }
    // The text's codes set to `text` (its own array, ended by 0) and its pre-pass run on them.
    static std::int32_t Size(TextMesh::TMP_TextBase* text, const std::u16string& codes)
    {
        // The field is set first and then passed on, so the pass works on the same array that the
        // text holds.
        text->m_CharCodes = Codes(codes);
        return text->SizeTextArrays(text->m_CharCodes);
    }
    // The index is not checked, and the records mean something only after Size has run. The
    // reference points into the text's own array, so read it before sizing again.
    static const TextMesh::TMP_CharacterInfo& Record(TextMesh::TMP_TextBase* text, std::int32_t i)
    {
        return text->m_TextInfo->Characters()[i];
    }
    // Unlike Record this gives a writable reference, so a test can change an entry in place.
    static TextMesh::MaterialReference& Reference(TextMesh::TMP_TextBase* text, std::int32_t i)
    {
        return scripting::ArrayData<TextMesh::MaterialReference>(text->m_MaterialReferences)[i];
    }

    // Filled in by SetUp; they stay null when the base SetUp failed.
    RazezAraruz::Shader* m_Shader = nullptr;
    TextMesh::TMP_FontAsset* m_Sans = nullptr;
    TextMesh::TMP_FontAsset* m_Serif = nullptr;
    TextMesh::TMP_SpriteAsset* m_Sprites = nullptr;
    TextMesh::TMP_Settings* m_Settings = nullptr;
};
} // namespace uitests
