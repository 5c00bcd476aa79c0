#pragma once
// Font: the engine's font asset: a named object of its class that the interface's text components
// and the legacy screen text refer to, with the material its text is drawn with. Its stored form is
// the named object's; the material is the font's run-time setting (scripts and loaded saves give
// it). The glyph tables, the font texture and the font data come with the text renderer, which draws
// with them.
//
// Threads: like every object (main thread, or the loading thread that reads it).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Material;

inline constexpr int32_t kFontClassID = 128;

class Font final : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
public:
    Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static bool RegisterFontClass();

    // Null when none is set or the material is gone.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_DefaultMaterial;
};
