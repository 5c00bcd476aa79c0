#pragma once
// Flare: the lens-flare asset a light may carry: the sprites (elements) drawn along the line from
// the flare's place on the screen through the screen centre, the texture they are cut from and how
// it is divided into images (the texture layout), and whether fog dims the flare.
//
// Stored form after the named-object base: m_FlareTexture, m_TextureLayout, m_Elements (a vector of
// FlareElement), m_UseFog (aligned after). The remap pass visits the texture.
//
// Managed flares are made by the internal call RazezAraruz.Flare::Internal_Create.
// Threads: main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/FlareRendering.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kFlareClassID = 121;

class Texture;

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_TRANSFER(Flare)
public:
    // Made with the reset values.
    Flare(MemLabelId label, ObjectCreationMode mode);
    ~Flare() override = default;

    static bool RegisterFlareClass(const char* moduleName = "Core");

    // One element {image 0, position 0, size 0.5, colour (1, 1, 1, 0), light colour, zoom and fade
    // on, rotate off}; layout 0; fog on.
    void Reset() override;

    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    dynamic_array<FlareElement>& GetElements() { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    // Serialized members, in memory order.
    dynamic_array<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
};
