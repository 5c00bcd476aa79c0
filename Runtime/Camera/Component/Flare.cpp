/*
 * Holds the stored form and the reset values of the lens-flare asset. Construction goes through
 * Reset, and both Transfer templates serve reading and writing alike, so the order of their calls
 * is the order of the stored fields.
 */
#include "Runtime/Camera/Component/Flare.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(Flare, kFlareClassID, "", kObjectClassNone)

namespace
{
bool RegisterFlareEngineClass()
{
    return Flare::RegisterFlareClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Flare", kEngineClassOrderBehaviours, &RegisterFlareEngineClass);

template <class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Size, "m_Size");
    // The colour is stored through a StoredColorRGBAf, so a temporary carries it. It is filled
    // before the transfer for writers and copied back only by readers.
    StoredColorRGBAf color;
    static_cast<ColorRGBAf&>(color) = m_Color;
    transfer.Transfer(color, "m_Color");
    if constexpr (TransferFunction::IsReading())
        m_Color = color;
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

Flare::Flare(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Elements(label)
{
    // The qualified name fixes the call to this class's version, as virtual dispatch in a
    // constructor would not reach a derived one.
    Flare::Reset();
}

bool Flare::RegisterFlareClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void Flare::Reset()
{
    NamedObject::Reset();
    m_Elements.clear();
    m_Elements.push_back(FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
}

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    // The remap pass needs object references alone, and the fields below hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Flare)
