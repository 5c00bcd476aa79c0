#pragma once
// The text package's benchmarks' common pieces: the engine started with the builder-shaped text
// assets answering resource loads, interface texts on new game objects in the sans face at the
// benchmarks' size with kerning on, the word list and its 1,000-character paragraph, code arrays
// for SizeTextArrays, and DejaVu Sans through fontconfig at the same size for the library peers.
//
// Threads: main thread only.

#include <cstdint>
#include <cstdio>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Benchmarks/BenchManagedScene.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/Tests/BuilderShapedTextAssets.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace benchtext
{
inline constexpr int kPixels = 36;

inline texttests::BuilderShapedAssets& Assets()
{
    static texttests::BuilderShapedAssets assets;
    return assets;
}

inline RazezAraruz::Object* LoadResource(scripting::String* path, scripting::SystemType*)
{
    return texttests::BuilderShapedResource(Assets(), path);
}

// The engine and the assets, once; false when they did not start.
inline bool StartTextEngine()
{
    static const bool started = []
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
            return false;
        scripting::InternalCallRegisterTyped(RazezAraruz::Resources::s_Load.Signature(),
                                             reinterpret_cast<scripting::InternalCallFunction>(&LoadResource),
                                             scripting::InternalCallTypeText<RazezAraruz::Object*(
                                                 scripting::String*, scripting::SystemType*)>());
        Assets() = texttests::MakeBuilderShapedAssets();
        return Assets().sans != nullptr && Assets().settings != nullptr;
    }();
    return started;
}

// The time and delayed-call managers the controls' coroutines run on (the caret's blink, the
// dropdown's fade and delayed destruction), made once for the program and put in their slots; false
// when they cannot be made.
inline bool StartTextCoroutineManagers()
{
    static const bool started = []
    {
        auto* time = static_cast<TimeManager*>(ProduceObjectFromType(
            nullptr, TimeManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* calls = static_cast<DelayedCallManager*>(ProduceObjectFromType(
            nullptr, DelayedCallManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (time == nullptr || calls == nullptr)
            return false;
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, calls);
        return true;
    }();
    return started;
}

// A new interface text in the sans face at kPixels with kerning, pinned; null (printed) when the
// engine did not start.
inline TextMesh::TMP_UIText* NewText(const char* name)
{
    if (!StartTextEngine())
    {
        std::fprintf(stderr, "%s: the engine or its text assets did not start\n", name);
        return nullptr;
    }
    RazezAraruz::GameObject* object = TextMesh::NewObjectWithComponent(
        scripting::StringNew(name), RazezAraruz::RectTransform::ManagedClass());
    auto* t = object != nullptr ? object->AddComponent<TextMesh::TMP_UIText>() : nullptr;
    if (t == nullptr)
        return nullptr;
    scripting::GCHandleNew(t, false);
    t->m_FontAsset = Assets().sans;
    t->m_SharedMaterial = Assets().sans->material;
    t->m_FontSize = static_cast<float>(kPixels);
    t->m_Kerning = true;
    t->m_Orthographic = true;
    return t;
}

inline const char* const kWords[] = {"Vantorel", "puzzles", "tile", "board", "move", "the",  "a",    "quick",
                                     "levels",   "solved",  "star", "light", "path", "turn", "gate", "stone"};

// `length` characters of words from the list (every seventh), one space apart.
inline std::u32string Paragraph(std::size_t length, int firstWord = 0)
{
    std::u32string text;
    for (int word = firstWord; text.size() < length; ++word)
    {
        for (const char* c = kWords[(word * 7) % 16]; *c != '\0'; ++c)
            text += static_cast<char32_t>(*c);
        text += U' ';
    }
    text.resize(length);
    return text;
}

// The codes and a terminating slot, pinned.
inline scripting::Array* CodeArray(const std::u32string& text)
{
    scripting::Array* codes = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<std::int32_t>(), text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] = static_cast<std::int32_t>(text[i]);
    scripting::GCHandleNew(codes, false);
    return codes;
}

// DejaVu Sans through fontconfig, at kPixels; null without it.
inline FT_Face Face()
{
    static FT_Face const face = []() -> FT_Face
    {
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        FT_Library library = nullptr;
        FT_Face made = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FT_Init_FreeType(&library) == 0 &&
            FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &made) == 0)
            FT_Set_Pixel_Sizes(made, 0, kPixels);
        if (match != nullptr)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return made;
    }();
    return face;
}
} // namespace benchtext
