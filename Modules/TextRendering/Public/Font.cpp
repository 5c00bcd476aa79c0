/*
 * Ties the font object to the engine: it registers the class with the font engine's start and stop
 * functions, reads and writes the object's own fields, and leaves the rest to the FontImpl it
 * creates and deletes. Transfer handles its own fields first and then hands the stream on with the
 * version it found, which the FontImpl needs to convert older layouts.
 */
#include "Modules/TextRendering/Public/Font.h"

#include <new>

#include "Modules/TextRendering/FontImpl.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(Font, kFontClassID, "TextRendering", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Font)

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Made in every construction, so GetImpl can dereference it without a test.
    m_Impl = NEW_WITH_LABEL(FontImpl, GetMemoryLabel())(*this, GetMemoryLabel());
}

Font::~Font()
{
    DeleteWithLabel(m_Impl, GetMemoryLabel());
}

bool Font::RegisterFontClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeFontEngine;
    extras.cleanup = &ShutdownFontEngine;
    return Font::RegisterClass("TextRendering", extras);
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kFontVersion);
    int16_t storedVersion = kFontVersion;
    // Only the versions that need a conversion are told apart, so version 2 data counts as 3.
    // Other transfers take the current layout.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            storedVersion = 1;
        else if (transfer.IsVersionSmallerOrEqual(3))
            storedVersion = 3;
        else if (transfer.IsVersionSmallerOrEqual(4))
            storedVersion = 4;
    }
    // Has to be read and corrected before the FontImpl's fields, because up to version 4 the
    // descent is derived from it: a version 1 spacing of 15 becomes 16, and with an ascent of 12
    // the descent is -4.
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Before version 2 the spacing was stored one pixel short.
    if (storedVersion <= 1)
        m_LineSpacing += 1.0f;
    float size = float(m_FontSize);
    transfer.Transfer(size, "m_FontSize", kFontLaterFieldFlag);
    if constexpr (TransferFunction::IsReading())
    {
        // A stored size outside the integers is taken as 0 (the font's own size then means none).
        m_FontSize = (size >= -2147483648.0f && size < 2147483648.0f) ? int32_t(size) : 0;
    }
    transfer.Transfer(m_Texture, "m_Texture", kFontLaterFieldFlag);
    transfer.Align();
    m_Impl->Transfer(transfer, storedVersion);
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Impl->AwakeAfterLoad(int32_t(mode));
}

Material* Font::GetMaterial() const
{
    return m_DefaultMaterial;
}

void Font::SetMaterial(Material* material)
{
    m_DefaultMaterial = material;
}

void Font::SetTexture(Texture* texture)
{
    m_Texture = texture;
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture;
    if (Material* material = m_DefaultMaterial)
        return MaterialGetTexture(*material, FastPropertyNameFromString("_MainTex"));
    return nullptr;
}

bool Font::IsDynamic() const
{
    return m_Impl->IsDynamic();
}

// No face is searched for a dynamic font: 31 gives false and 32 gives true, even if no face could
// render it.
bool Font::HasCharacter(int32_t c)
{
    if (IsDynamic())
        return uint32_t(c) >= 32u;
    return m_Impl->IsCharacterInTexture(uint32_t(c), 0, 0, 1.0f, CurrentRenderedFrameCount(), nullptr);
}

REGISTER_ENGINE_CLASS("Font", kEngineClassOrderBehaviours, &Font::RegisterFontClass);
