#pragma once
// Font: the engine object behind every font text is drawn with. A static font carries a fixed table
// of character records pointing into a prepared texture (a bitmap font, possibly a legacy grid font);
// a dynamic font carries the bytes of a font file and the family names to search, and its records
// are made at run time in the glyph texture it owns. Everything but the four fields below lives in
// the owned FontImpl (Modules/TextRendering/FontImpl.h).
//
// Stored form, after the named object's "m_Name" (version 5): "m_LineSpacing", "m_DefaultMaterial",
// "m_FontSize" (a float, truncated on reading), "m_Texture", align, then the FontImpl's fields.
// Older data is converted on the checked read (see FontImpl::Transfer).
//
// Threads: like every object (main thread, or the loading thread that reads it).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Material;
class Texture;
class FontImpl;
struct CharacterInfo;

inline constexpr int32_t kFontClassID = 128;
inline constexpr int16_t kFontVersion = 5;
// m_ConvertCase of a dynamic font.
inline constexpr int32_t kFontDynamic = -2;

class Font final : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
    DECLARE_OBJECT_TRANSFER(Font)
public:
    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    static bool RegisterFontClass();

    // Tracking 1, ASCII start offset 0, no case conversion, line spacing 0.1; nothing else.
    void Reset() override;
    // Bit 0 of the mode: the font was loaded from stored data. Completes legacy pixel scales,
    // rebuilds the record lookup and, for a dynamic font, makes sure it has a family name.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Null when none is set or the material is gone.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    PPtr<Material> GetMaterialPPtr() const { return m_DefaultMaterial; }
    // The texture when it is alive, else the material's "_MainTex", else null.
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);

    bool IsDynamic() const;
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    // A dynamic font: whether c (unsigned) is at least the space; a static font: whether it has a
    // record for c at its own size, style 0 and scale 1.
    bool HasCharacter(int32_t c);

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

private:
    float m_LineSpacing = 0.1f;
    PPtr<Material> m_DefaultMaterial;
    int32_t m_FontSize = 0;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl = nullptr;
};
