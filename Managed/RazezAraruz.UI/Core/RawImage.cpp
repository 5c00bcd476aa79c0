/*
 * Draws a texture as a single quad and keeps its mesh and material in step with two settings, the
 * texture and the UV rectangle. The setters store a value and mark what depends on it;
 * OnPopulateMeshOfRawImage later builds the quad from the current state. Both it and SetNativeSize
 * work from get_mainTexture, so they follow the texture that is drawn.
 */
#include "Managed/RazezAraruz.UI/Core/RawImage.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}
} // namespace

void RawImage::Construct()
{
    m_UVRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
    MaskableGraphic::Construct();
    // Comes after the base Construct so that this value stands whatever the base sets.
    m_UseLegacyMeshGeneration = false;
}

void RawImage::set_texture(Texture* value)
{
    if (!SetPropertyUtility::SetClass(m_Texture, value))
        return;
    // The vertices depend on the texture too, because the UVs are scaled by its size and texel
    // size.
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (value.m_XMin == m_UVRect.m_XMin && value.m_YMin == m_UVRect.m_YMin &&
        value.m_Width == m_UVRect.m_Width && value.m_Height == m_UVRect.m_Height)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

// A destroyed texture is passed over like a null one, so the graphic falls back instead of drawing
// with a dead object.
Texture* RawImage::get_mainTextureOfRawImage()
{
    if (Alive(m_Texture))
        return m_Texture;
    if (Material* material = get_material(); Alive(material))
        if (Texture* texture = material->get_mainTexture(); Alive(texture))
            return texture;
    return Texture2D::get_whiteTexture();
}

void RawImage::SetNativeSize()
{
    Texture* texture = get_mainTexture();
    RectTransform* rectTransform = get_rectTransform();
    if (!Alive(texture) || rectTransform == nullptr)
        return;
    // A texture 256 wide with a UV width of 0.5 gives 128; one 5 wide gives 2.5, which rounds to
    // the even 2.
    const std::int32_t width = Mathf::RoundToInt(float(texture->get_width()) * m_UVRect.m_Width);
    const std::int32_t height = Mathf::RoundToInt(float(texture->get_height()) * m_UVRect.m_Height);
    // The size delta is measured against the distance between the anchors, so it equals the real
    // size only once they coincide.
    rectTransform->set_anchorMax(rectTransform->get_anchorMin());
    rectTransform->set_sizeDelta(Vector2{float(width), float(height)});
}

void RawImage::OnPopulateMeshOfRawImage(VertexHelper* vh)
{
    Texture* texture = get_mainTexture();
    // Clearing comes before the texture test, so a graphic without a texture ends with an empty
    // mesh, not its previous quad.
    vh->Clear();
    if (!Alive(texture))
        return;
    const Rect r = GetPixelAdjustedRect();
    // Packed as left, bottom, right, top: a rect at (10, 20) sized 100 by 50 becomes (10, 20, 110,
    // 70).
    const Vector4 v{r.m_XMin, r.m_YMin, r.m_XMin + r.m_Width, r.m_YMin + r.m_Height};
    const Vector2 texel = texture->get_texelSize();
    const float scaleX = float(texture->get_width()) * texel.x;
    const float scaleY = float(texture->get_height()) * texel.y;
    const Color32 color = ToColor32(get_color());
    const float xMin = m_UVRect.m_XMin, yMin = m_UVRect.m_YMin;
    const float xMax = xMin + m_UVRect.m_Width, yMax = yMin + m_UVRect.m_Height;
    vh->AddVert(Vector3{v.x, v.y, 0.0f}, color, Vector2{xMin * scaleX, yMin * scaleY});
    vh->AddVert(Vector3{v.x, v.w, 0.0f}, color, Vector2{xMin * scaleX, yMax * scaleY});
    vh->AddVert(Vector3{v.z, v.w, 0.0f}, color, Vector2{xMax * scaleX, yMax * scaleY});
    vh->AddVert(Vector3{v.z, v.y, 0.0f}, color, Vector2{xMax * scaleX, yMin * scaleY});
    // The corners were added as bottom left, top left, top right, bottom right, so the two
    // triangles share the diagonal from 0 to 2 and wind the same way.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
Texture* RawImage::get_texture()
{
    return m_Texture;
}

Rect RawImage::get_uvRect()
{
    return m_UVRect;
}

#define SCRIPTING_MEMBERS_DEFINE RawImage
#include "Managed/RazezAraruz.UI/Core/RawImage.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(RawImage, kUINamespace, "RawImage", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>("UI/Raw Image", 12);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/RawImage.members.inc"
}
