#include "Modules/TextRendering/Public/Font.h"

#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(Font, kFontClassID, "TextRendering", kObjectClassNone)

bool Font::RegisterFontClass()
{
    return Font::RegisterClass("TextRendering");
}

Material* Font::GetMaterial() const
{
    return m_DefaultMaterial;
}

void Font::SetMaterial(Material* material)
{
    m_DefaultMaterial = material;
}

REGISTER_ENGINE_CLASS("Font", kEngineClassOrderBehaviours, &Font::RegisterFontClass);
