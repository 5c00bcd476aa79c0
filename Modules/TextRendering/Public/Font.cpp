#include "Modules/TextRendering/Public/Font.h"

#include "Runtime/Misc/EngineClassList.h"

IMPLEMENT_OBJECT_CLASS(Font, kFontClassID, "TextRendering", kObjectClassNone)

bool Font::RegisterFontClass()
{
    return Font::RegisterClass("TextRendering");
}

REGISTER_ENGINE_CLASS("Font", kEngineClassOrderBehaviours, &Font::RegisterFontClass);
