#pragma once
// What the font tests, the text benchmark and the rich-text fuzzer set up alike: the object classes a
// dynamic font needs with the font engine started, and a dynamic font made from a face file's bytes.
// No test framework, so benchmarks and fuzzers include it too.

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"

// A new object registry with the font's classes, numbered, and the font engine started; false when a
// step fails.
inline bool StartDynamicFontClasses()
{
    if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
        !NamedObject::RegisterClass("Core") || !RegisterTextureClasses("Core") || !Font::RegisterFontClass())
        return false;
    InitializeAllRuntimeTypes();
    InitializeFontEngine();
    return GetFontLibrary() != nullptr;
}

// A dynamic font over the face bytes at the size, with the names, drawing into `texture` when one is
// given, awoken; made with the instance ID given (0: a new one), as a resource's font is.
inline Font* NewDynamicFontWithID(int32_t instanceID, const std::string& faceBytes, int32_t size,
                                  const std::vector<const char*>& names = {}, Texture2D* texture = nullptr)
{
    auto* font = static_cast<Font*>(ProduceObjectFromType(nullptr, Font::GetClassRuntimeType(), instanceID,
                                                          kMemBaseObject, kCreateObjectDefault));
    if (font == nullptr)
        return nullptr;
    font->Reset();
    font->SetFontSize(size);
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kFontDynamic;
    impl.m_FontData.insert(impl.m_FontData.end(), faceBytes.data(), faceBytes.data() + faceBytes.size());
    for (const char* name : names)
        impl.m_FontNames.push_back(core::string(name));
    if (texture != nullptr)
        font->SetTexture(texture);
    font->AwakeFromLoad(kAwakeAfterLoading);
    return font;
}

// The same with a new instance ID.
inline Font* NewDynamicFont(const std::string& faceBytes, int32_t size,
                            const std::vector<const char*>& names = {}, Texture2D* texture = nullptr)
{
    return NewDynamicFontWithID(0, faceBytes, size, names, texture);
}

// A new, empty glyph texture for a font.
inline Texture2D* NewGlyphTexture()
{
    return static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0,
                                                         kMemBaseObject, kCreateObjectDefault));
}
