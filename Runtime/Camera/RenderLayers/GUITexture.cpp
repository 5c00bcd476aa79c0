/*
 * Turns a GUI rectangle into a small indexed mesh and draws it through the device's dynamic vertex
 * buffer. DrawGUITexture drives the work: it resolves a material, snaps the rectangle, builds the
 * texture coordinates and geometry, fills in the material properties, uploads one chunk and
 * renders it once per chosen pass. Snapping reads the process-wide projection, inverse and target
 * size, so these have to be set before the draw that relies on them. Built-in materials and shader
 * property IDs are cached between draws and checked before reuse, as the objects or the name
 * registry behind them can be replaced.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct GUIDrawingState
{
    Matrix4x4f guiProjection;
    Matrix4x4f guiInverseProjection;
    // Zero in either component makes SnapGUIPointToPixels hand its input back unchanged, so a
    // freshly reset state never divides by the size.
    Vector2f guiTargetSize{0.0f, 0.0f};
    GUIDrawingState()
    {
        Matrix4x4fSetIdentity(guiProjection);
        Matrix4x4fSetIdentity(guiInverseProjection);
    }
};
GUIDrawingState g_State;

// Holds instance IDs rather than pointers, so a material destroyed elsewhere shows up as a failed
// lookup in CachedMaterial instead of a dangling pointer. 0 means nothing is cached.
struct GUIMaterialCache
{
    int32_t texture = 0;
    int32_t roundedRect = 0;
};
GUIMaterialCache g_Materials;

// Ties the material cache to the runtime statics: construction registers the clean-up callback and
// destruction withdraws it.
struct GUITextureStatic
{
    GUITextureStatic()
    {
        RegisterRuntimeStatic(
            &record, nullptr, [](void*) { ClearGUITextureMaterials(); }, -1, nullptr);
    }
    ~GUITextureStatic() { UnregisterRuntimeStatic(&record); }
    // Registered by address, so it has to stay in place from the constructor until the destructor
    // unregisters that same address.
    RuntimeStaticRecord record;
};
GUITextureStatic g_GUITextureStatic;

// The shader property names, registered on first use.
struct GUITextureProperties
{
    int32_t mainTex, mainTexST, rect, borderWidths, cornerRadiuses, manualTex2SRGB;
};
// Entry i names the ID that slot i of the ids array in Properties() points at, so both lists must
// keep the same order and length.
constexpr const char* kGUITexturePropertyNames[] = {"_MainTex",      "_MainTex_ST",     "_Rect",
                                                    "_BorderWidths", "_CornerRadiuses", "_ManualTex2SRGB"};

// The IDs are those of the name registry in use: a registry made again (the engine started anew in the
// process) hands out other dynamic IDs, so the cached ones are checked against their names and looked
// up again when any of them names something else. Every draw asks, so the check is made once per
// registry: while the registry's generation stays the one the IDs were checked under, they stand.
const GUITextureProperties& Properties()
{
    static GUITextureProperties properties{-1, -1, -1, -1, -1, -1};
    static uint32_t checkedUnder = 0; // even: never checked under a live registry
    const uint32_t generation = PropertyNameRegistryGeneration();
    // The odd test matters before the first check: checkedUnder starts at 0, and a generation of 0
    // would otherwise match it and hand out the initial -1 IDs.
    if ((generation & 1u) != 0 && generation == checkedUnder)
        return properties;
    int32_t* ids[] = {&properties.mainTex,      &properties.mainTexST,      &properties.rect,
                      &properties.borderWidths, &properties.cornerRadiuses, &properties.manualTex2SRGB};
    bool current = true;
    // Stops at the first ID whose name differs. One mismatch is enough to look up all of them
    // again below.
    for (size_t i = 0; i < std::size(ids) && current; ++i)
        current =
            std::strcmp(FastPropertyNameGetName(FastPropertyName{*ids[i]}), kGUITexturePropertyNames[i]) == 0;
    if (!current)
        for (size_t i = 0; i < std::size(ids); ++i)
            *ids[i] = FastPropertyNameFromString(kGUITexturePropertyNames[i]);
    // Stores the generation read before the lookups. Should a lookup itself change the generation,
    // the next call sees a difference and checks again.
    checkedUnder = generation;
    return properties;
}

// Finds the material behind the ID, or makes one from the named shader and writes its ID back
// through the reference. Returns null when the shader is not found.
Material* CachedMaterial(int32_t& instanceID, const char* shaderName)
{
    // The type test guards the cast, since the ID may resolve to an object that is not a material.
    if (Object* cached = InstanceIDMapFind(instanceID); cached != nullptr && cached->Is<Material>())
        return static_cast<Material*>(cached);
    // Cleared before the shader lookup, so a failure leaves no stale ID and the next call tries
    // again.
    instanceID = 0;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(shaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// A point through the projection as (x, y, 0, 1), divided by w when w is usable.
Vector2f Project(const Matrix4x4f& m, const Vector2f& p)
{
    // The matrix is stored by columns. Elements 8 to 11 are left out because z is 0, and the
    // resulting z is not needed.
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) > 1e-7f)
        return Vector2f(x / w, y / w);
    return Vector2f(x, y);
}

// Unlike std::clamp, this is defined when high is below low: low wins. A NaN value also comes out
// as low.
float ClampTo(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

// Whether the colour reaching the shader must be turned into linear by hand: linear rendering on a
// device that cannot read and write sRGB itself.
bool NeedsManualLinearConversion(GfxDevice& device)
{
    return device.UsesLinearColorSpace() && !GetGraphicsCaps().hasSRGBReadWrite;
}

// The data-to-storage ratio of a 2D texture stored padded to a larger (power-of-two) size.
Vector2f PaddedTextureScale(const Texture& texture)
{
    if (texture.GetDimension() != kTexDim2D)
        return Vector2f(1.0f, 1.0f);
    // A 100-texel-wide image stored 128 wide gives 100 / 128 = 0.78125, the part of the storage
    // that holds data.
    int dataWidth = texture.GetDataWidth(), dataHeight = texture.GetDataHeight();
    int storageWidth = texture.GetGLWidth(), storageHeight = texture.GetGLHeight();
    if (dataWidth == storageWidth && dataHeight == storageHeight)
        return Vector2f(1.0f, 1.0f);
    // Mipmapped textures are uploaded from the level the global limit picks.
    if (texture.HasMipMap())
    {
        // The clamp keeps the shifts below within the width of an int, as larger or negative
        // counts are undefined.
        const int limit = std::clamp(GetMasterTextureLimit(), 0, 31);
        // Shifting rounds down, so the ratio can change with the level: 100 in 128 at limit 3
        // becomes 12 / 16 = 0.75, not 0.78125.
        dataWidth >>= limit, dataHeight >>= limit, storageWidth >>= limit, storageHeight >>= limit;
    }
    // A small storage size can be shifted down to 0. The ratio is then 1 rather than a division by
    // zero.
    const float x = storageWidth < 1 ? 1.0f : float(dataWidth) / float(storageWidth);
    const float y = storageHeight < 1 ? 1.0f : float(dataHeight) / float(storageHeight);
    return Vector2f(x, y);
}
} // namespace

// ---- The GUI drawing state ----

void SetGUIProjection(const Matrix4x4f& projection, const Matrix4x4f& inverse)
{
    // The inverse is stored as given, neither computed nor checked. Snapping goes out through one
    // matrix and back through the other, so a mismatched pair would move points.
    g_State.guiProjection = projection;
    g_State.guiInverseProjection = inverse;
}

// Returns a reference to the live state, so a caller that wants to restore the projection later
// must copy it before setting another.
const Matrix4x4f& GetGUIProjection()
{
    return g_State.guiProjection;
}

const Matrix4x4f& GetGUIInverseProjection()
{
    return g_State.guiInverseProjection;
}

void SetGUITargetSize(const Vector2f& size)
{
    g_State.guiTargetSize = size;
}

Vector2f GetGUITargetSize()
{
    return g_State.guiTargetSize;
}

void ResetGUIDrawingState()
{
    g_State = GUIDrawingState();
}

SnappedGUIPoint SnapGUIPointToPixels(const Vector2f& point)
{
    const Vector2f size = g_State.guiTargetSize;
    // Written as a negated test so that a NaN size also turns snapping off. The pixel field then
    // carries the GUI point itself, not a device pixel.
    if (!(size.x > 0.0f && size.y > 0.0f))
        return SnappedGUIPoint{point, point};
    const Vector2f n = Project(g_State.guiProjection, point);
    // Maps -1..1 to 0..size and rounds. With a width of 100, n.x = 0.013 gives 50.65, plus 0.48 is
    // 51.13, so pixel 51; 50.51 would give 50.99 and stay at 50. Pixel y counts up from normalised
    // -1, with no flip.
    const Vector2f pixel(std::floor((n.x + 1.0f) * 0.5f * size.x + 0.48f),
                         std::floor((n.y + 1.0f) * 0.5f * size.y + 0.48f));
    const Vector2f back(pixel.x / size.x * 2.0f - 1.0f, pixel.y / size.y * 2.0f - 1.0f);
    return SnappedGUIPoint{Project(g_State.guiInverseProjection, back), pixel};
}

// Snaps the two corners rather than the size, so rectangles that share an edge coordinate still
// meet. Edges at pixels 10.4 and 20.7 land on 10 and 21, a width of 11. The pixel height is
// negative when the projection flips y.
SnappedGUIRect SnapGUIRectToPixels(const Rectf& rect)
{
    const SnappedGUIPoint a = SnapGUIPointToPixels(Vector2f(rect.x, rect.y));
    const SnappedGUIPoint b = SnapGUIPointToPixels(Vector2f(rect.x + rect.width, rect.y + rect.height));
    return SnappedGUIRect{Rectf(a.gui.x, a.gui.y, b.gui.x - a.gui.x, b.gui.y - a.gui.y),
                          Rectf(a.pixel.x, a.pixel.y, b.pixel.x - a.pixel.x, b.pixel.y - a.pixel.y)};
}

// ---- Geometry ----

float GUIGammaToLinear(float c)
{
    // The straight part of the sRGB curve near black, which also takes negative input and so keeps
    // it away from pow.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // Returned exactly, so full white does not depend on the rounding of pow.
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Alpha is not put through the curve. The conversion happens in floating point, before the
// channels are cut to 8 bits.
ColorRGBA32 GUITextureVertexColor(const ColorRGBAf& color, bool convertToLinear)
{
    ColorRGBAf c = color;
    if (convertToLinear)
    {
        c.r = GUIGammaToLinear(c.r);
        c.g = GUIGammaToLinear(c.g);
        c.b = GUIGammaToLinear(c.b);
    }
    return ColorRGBA32(UnitFloatToByte(c.r), UnitFloatToByte(c.g), UnitFloatToByte(c.b),
                       UnitFloatToByte(c.a));
}

void BuildGUITextureGeometry(const Rectf& r, const Vector4f& uv, const Vector2f& texel,
                             const GUITextureBorders& borders, ColorRGBA32 color, GUITextureGeometry& out)
{
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // GUI y grows downwards while v is lowest at the bottom edge, so vMin is paired with y1 and
    // vMax with y0.
    const float uMin = uv.x, vMin = uv.y, uMax = uv.z, vMax = uv.w;
    if (borders.IsZero())
    {
        out.vertices[0] = GUITextureVertex{Vector3f(x0, y1, 0.0f), color, Vector2f(uMin, vMin)};
        out.vertices[1] = GUITextureVertex{Vector3f(x1, y1, 0.0f), color, Vector2f(uMax, vMin)};
        out.vertices[2] = GUITextureVertex{Vector3f(x0, y0, 0.0f), color, Vector2f(uMin, vMax)};
        out.vertices[3] = GUITextureVertex{Vector3f(x1, y0, 0.0f), color, Vector2f(uMax, vMax)};
        // Both triangles wind the same way: bottom left, top left, bottom right, then bottom
        // right, top left, top right. The grid cells below follow the same pattern.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(out.indices, quad, sizeof(quad));
        out.vertexCount = 4;
        out.indexCount = 6;
        return;
    }
    // Rows run from the bottom edge (y1) up to the top (y0), columns from left to right.
    const Vector2f innerLow =
        SnapGUIPointToPixels(Vector2f(x0 + float(borders.left), y1 - float(borders.bottom))).gui;
    const Vector2f innerHigh =
        SnapGUIPointToPixels(Vector2f(x1 - float(borders.right), y0 + float(borders.top))).gui;
    const float xs[4] = {x0, innerLow.x, innerHigh.x, x1};
    const float ys[4] = {y1, innerLow.y, innerHigh.y, y0};
    // One border unit is one GUI unit on screen and one texel in the texture. A left border of 6
    // on a texture with texel size 1/64 puts the inner u at uMin + 0.09375.
    const float us[4] = {uMin, uMin + float(borders.left) * texel.x, uMax - float(borders.right) * texel.x,
                         uMax};
    const float vs[4] = {vMin, vMin + float(borders.bottom) * texel.y, vMax - float(borders.top) * texel.y,
                         vMax};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.vertices[row * 4 + column] =
                GUITextureVertex{Vector3f(xs[column], ys[row], 0.0f), color, Vector2f(us[column], vs[row])};
    uint16_t* index = out.indices;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's bottom-left vertex; the one above it is 4 further on. Row 1, column 2
            // gives i = 6 and the indices 6, 10, 7, 7, 10, 11.
            const uint16_t i = uint16_t(row * 4 + column);
            const uint16_t cell[6] = {
                i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4), uint16_t(i + 5)};
            std::memcpy(index, cell, sizeof(cell));
            index += 6;
        }
    // The counts are fixed: a border of 0 still gets its cells, with no area, so 9 cells of 6
    // indices fill the index array exactly.
    out.vertexCount = 16;
    out.indexCount = 54;
}

GUIRoundedRectProperties ComputeGUIRoundedRectProperties(const Rectf& r, const Vector4f& widths,
                                                         const Vector4f& radii)
{
    GUIRoundedRectProperties out;
    out.rect = Vector4f(r.x, r.y, r.width, r.height);
    // The outer max keeps the limit at 0 for a rectangle with negative width or height, which
    // turns every radius into 0.
    const float halfSide = std::max(0.0f, std::min(r.width, r.height) * 0.5f);
    out.cornerRadii = Vector4f(ClampTo(radii.x, 0.0f, halfSide), ClampTo(radii.y, 0.0f, halfSide),
                               ClampTo(radii.z, 0.0f, halfSide), ClampTo(radii.w, 0.0f, halfSide));
    if (widths.x == 0.0f && widths.y == 0.0f && widths.z == 0.0f && widths.w == 0.0f)
    {
        // No border widths at all means a filled shape: each width becomes the full side, without
        // the radius limit applied below.
        out.borderWidths = Vector4f(r.width, r.height, r.width, r.height);
        return out;
    }
    const Vector4f& c = out.cornerRadii;
    // In a 100 by 40 rectangle a radius of 30 is first cut to 20, so the left width may reach 80
    // and the top width 20.
    out.borderWidths = Vector4f(ClampTo(widths.x, 0.0f, std::max(0.0f, r.width - c.x)),
                                ClampTo(widths.y, 0.0f, std::max(0.0f, r.height - c.y)),
                                ClampTo(widths.z, 0.0f, std::max(0.0f, r.width - c.z)),
                                ClampTo(widths.w, 0.0f, std::max(0.0f, r.height - c.w)));
    return out;
}

// ---- Materials ----

Material* GetGUITextureMaterial()
{
    return CachedMaterial(g_Materials.texture, kGUITextureShaderName);
}

Material* GetGUIRoundedRectMaterial()
{
    return CachedMaterial(g_Materials.roundedRect, kGUIRoundedRectShaderName);
}

void ClearGUITextureMaterials()
{
    // Only the IDs are dropped and no material is destroyed here. The next getter call makes a new
    // one.
    g_Materials = GUIMaterialCache();
}

// ---- Drawing ----

namespace
{
// Needs a non-null texture, which DrawGUITexture checks first. The values are written to the
// material itself, so they stay on a caller's material after the draw.
void SetMaterialProperties(Material& material, const DrawGUITextureArgs& args, const Rectf& snapped,
                           bool manualConversion)
{
    const GUITextureProperties& names = Properties();
    MaterialSetTextureProperty(material, names.mainTex, args.texture);
    MaterialSetFloatProperty(material, names.manualTex2SRGB, manualConversion ? 1.0f : 0.0f);
    MaterialSetTextureScaleAndOffset(material, names.mainTex, PaddedTextureScale(*args.texture),
                                     Vector2f(0.0f, 0.0f));
    const GUIRoundedRectProperties rounded =
        ComputeGUIRoundedRectProperties(snapped, args.borderWidths, args.cornerRadii);
    MaterialSetVector(material, names.rect, &rounded.rect.x);
    MaterialSetVector(material, names.cornerRadiuses, &rounded.cornerRadii.x);
    MaterialSetVector(material, names.borderWidths, &rounded.borderWidths.x);
}
} // namespace

int DrawGUITexture(const DrawGUITextureArgs& args)
{
    Material* defaultMaterial = GetGUITextureMaterial();
    // Called only for its effect of creating the material. Both calls come before the texture
    // check, so even a rejected draw leaves the built-in materials made.
    GetGUIRoundedRectMaterial();
    if (args.texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return 0;
    }
    Material* material = args.material != nullptr ? args.material : defaultMaterial;
    if (material == nullptr)
        return 0;
    GfxDevice& device = GetGfxDevice();

    const Rectf snapped = SnapGUIRectToPixels(args.screenRect).gui;
    float texelWidth = 1.0f, texelHeight = 1.0f;
    args.texture->GetTexelSize(texelWidth, texelHeight);
    // Comes to 1 when the texel size is the reciprocal of the data size, and to less when it is
    // that of a larger padded storage, which keeps the source rectangle inside the image.
    const Vector2f scale(texelWidth * float(args.texture->GetDataWidth()),
                         texelHeight * float(args.texture->GetDataHeight()));
    const Rectf& source = args.sourceRect;
    const Vector4f uv(source.x * scale.x, source.y * scale.y, (source.x + source.width) * scale.x,
                      (source.y + source.height) * scale.y);
    const bool manualConversion = NeedsManualLinearConversion(device);
    GUITextureGeometry geometry;
    BuildGUITextureGeometry(snapped, uv, Vector2f(texelWidth, texelHeight), args.borders,
                            GUITextureVertexColor(args.color, manualConversion), geometry);

    // The material and a wrong pass are the caller's, set and reported even when the buffer has no room.
    MaterialEnsureBuilt(*material);
    SetMaterialProperties(*material, args, snapped, manualConversion);
    const int passCount = MaterialGetPassCount(*material);
    // Only the upper bound is tested. A negative pass goes through and selects all passes in the
    // loop below.
    if (args.pass >= passCount)
    {
        ErrorStringMsg("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d",
                       args.pass, material->GetName(), passCount);
        return 0;
    }

    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
    if (!vbo.AcquireChunk(sizeof(GUITextureVertex), geometry.vertexCount, sizeof(uint16_t),
                          geometry.indexCount, int(GfxPrimitiveType::Triangles), &chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
    {
        // The chunk is submitted on failure too, with zero counts, so every AcquireChunk is paired
        // with a SubmitChunk.
        vbo.SubmitChunk(chunk, 0, 0);
        return 0;
    }
    std::memcpy(chunk.vertexData, geometry.vertices, sizeof(GUITextureVertex) * geometry.vertexCount);
    std::memcpy(chunk.indexData, geometry.indices, sizeof(uint16_t) * geometry.indexCount);
    // Submitting ends the writing, so it has to follow both copies and precede the first
    // RenderChunk.
    vbo.SubmitChunk(chunk, geometry.vertexCount, geometry.indexCount);

    // The vertices are already in GUI space, so the world matrix must not move them. Nothing
    // returns between here and the restore below; a new early exit would have to restore the
    // matrix as well.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetWorldMatrix(identity);
    DynamicVBODrawRange range;
    range.indexCount = geometry.indexCount;
    range.vertexCount = geometry.vertexCount;
    range.topology = int32_t(GfxPrimitiveType::Triangles);
    ShaderKeywordSet keywords;
    const int subShader = MaterialActiveSubShaderIndex(*material);
    int drawn = 0;
    for (int i = 0; i < passCount; ++i)
    {
        if (args.pass >= 0 && args.pass != i)
            continue;
        // A pass that cannot be set is skipped and not counted, so the result can be lower than
        // the number of passes asked for.
        if (!MaterialSetPass(device, *material, i, keywords, subShader))
            continue;
        // The same uploaded chunk serves each pass, so further passes cost no new copy.
        vbo.RenderChunk(chunk, kGUITextureVertexChannels, &range, 1);
        ++drawn;
    }
    device.SetWorldMatrix(savedWorld);
    return drawn;
}
