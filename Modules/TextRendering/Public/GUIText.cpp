#include "Modules/TextRendering/Public/GUIText.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"

IMPLEMENT_OBJECT_CLASS(GUIText, kGUITextClassID, "", kObjectClassNone)

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode), m_Text(kMemString) {}

bool GUIText::RegisterGUITextClass()
{
    return GUIText::RegisterClass("TextRendering");
}

// After its base, GUIElement.
REGISTER_ENGINE_CLASS("TextRendering", kEngineClassOrderBehaviours + 1, &GUIText::RegisterGUITextClass);

void GUIText::SetAnchor(int32_t anchor)
{
    if (anchor < 0 || anchor >= kTextAnchorCount)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.anchor: %d is not a text anchor (0 to 8).", anchor);
        return;
    }
    m_Anchor = anchor;
}

void GUIText::SetAlignment(int32_t alignment)
{
    if (alignment < 0 || alignment >= kTextAlignmentCount)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.alignment: %d is not a text alignment (0 to 2).",
                          alignment);
        return;
    }
    m_Alignment = alignment;
}

void GUIText::SetFontSize(int32_t size)
{
    if (size < 0)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.fontSize: %d is below 0.", size);
        return;
    }
    m_FontSize = size;
}
