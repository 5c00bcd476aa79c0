/*
 * Keeps one shared material by instance ID and resolves its pass names to indices, in a table that
 * the blit and composite draws read. The getters fill the table on the first request and answer an
 * empty record (index -1, null material) when the material is gone. Both draws write their
 * textures, opacity and eye offset into that same material, so a value set by one draw stays until
 * another overwrites it. Releasing destroys the material and resets the IDs, the table and the
 * filled flag together.
 */
#include "Modules/Video/Public/VideoDecodeMaterial.h"

#include <strings.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

// Indexed by VideoDecodePass, so the order must follow the enum: entry 5 is the name looked up for
// kVideoPassFlipSemiPlanarToRGB1.
const char* const kVideoDecodePassNames[kVideoDecodePassCount] = {
    "YCbCr_TO_RGB1",
    "YCbCrA_TO_RGBAFull",
    "YCbCrA_TO_RGBA",
    "Flip_RGBA_To_RGBA",
    "Flip_RGBASplit_To_RGBA",
    "Flip_SemiPlanarYCbCr_To_RGB1",
    "Flip_SemiPlanarYCbCrA_To_RGBA",
};

namespace
{
// IDs rather than pointers: a material destroyed elsewhere is then simply not found by
// InstanceIDMapFind, where a kept pointer would dangle.
struct DecodeMaterialRecord
{
    int32_t shader = 0;   // instance ID
    int32_t material = 0; // instance ID, owned
};
DecodeMaterialRecord g_Record;
VideoDecodePassRecord g_Passes[kVideoDecodePassCount];
VideoDecodePassRecord g_Composite;
bool g_Filled = false;

int32_t PropertyID(const char* name)
{
    return FastPropertyNameFromString(name);
}

void FillTable()
{
    if (g_Filled)
        return;
    // Raised before the lookups, so a failed attempt counts as well: the entries then hold -1
    // until ReleaseVideoDecodeMaterial lowers the flag.
    g_Filled = true;
    Material* material = GetVideoDecodeMaterial();
    for (int i = 0; i < kVideoDecodePassCount; ++i)
    {
        g_Passes[i].material = material;
        g_Passes[i].passIndex =
            material != nullptr ? FindVideoDecodePass(*material, kVideoDecodePassNames[i]) : -1;
    }
    g_Composite.material = material;
    g_Composite.passIndex =
        material != nullptr ? FindVideoDecodePass(*material, kVideoCompositePassName) : -1;
}
} // namespace

Material* GetVideoDecodeMaterial()
{
    if (Object* cached = InstanceIDMapFind(g_Record.material); cached != nullptr && cached->Is<Material>())
    {
        // The material is an object like any other: a script may have taken its shader away.
        Material* material = static_cast<Material*>(cached);
        if (material->m_Shader.Get() == nullptr)
        {
            ErrorStringMsg("Material %s contains no shader.", kVideoDecodeShaderName);
            return nullptr;
        }
        return material;
    }
    // The recorded ID leads to no material, so it is dropped before the rebuild; a failure below
    // leaves the record at 0 and the next call tries again.
    g_Record.material = 0;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kVideoDecodeShaderName));
    if (shader == nullptr)
    {
        ErrorStringMsg("Could not find material %s", kVideoDecodeShaderName);
        return nullptr;
    }
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    if (material == nullptr)
    {
        ErrorStringMsg("Could not find material %s", kVideoDecodeShaderName);
        return nullptr;
    }
    // Until its ID is recorded below, nothing else here knows the new material, so each failure
    // has to delete it before returning.
    if (material->m_Shader.Get() == nullptr)
    {
        ErrorStringMsg("Material %s contains no shader.", kVideoDecodeShaderName);
        DeleteObjectInternal(material);
        return nullptr;
    }
    if (shader->GetCompiledForm() == nullptr)
    {
        ErrorStringMsg("Shader %s in material %s contains no internal shader.", kVideoDecodeShaderName,
                       kVideoDecodeShaderName);
        DeleteObjectInternal(material);
        return nullptr;
    }
    g_Record.shader = shader->GetInstanceID();
    g_Record.material = material->GetInstanceID();
    return material;
}

// Makes nothing and logs nothing, unlike GetVideoDecodeMaterial, so it answers false until that
// function has succeeded once.
bool IsVideoDecodeMaterialAvailable()
{
    Object* cached = InstanceIDMapFind(g_Record.material);
    return cached != nullptr && cached->Is<Material>() &&
           static_cast<Material*>(cached)->m_Shader.Get() != nullptr;
}

// Searches the passes of the active subshader alone; the index returned is a position in that
// subshader's list.
int32_t FindVideoDecodePass(Material& material, const char* name)
{
    Shader* shader = MaterialGetShaderOrError(material);
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form != nullptr && name != nullptr)
    {
        const int sub = MaterialActiveSubShaderIndex(material);
        if (sub >= 0 && size_t(sub) < form->subShaders.size() && form->subShaders[sub] != nullptr)
        {
            const ShaderScript::SubShader& subShader = *form->subShaders[sub];
            // Null entries are stepped over yet still count, so the index stays the pass's place
            // in the list.
            for (size_t i = 0; i < subShader.passes.size(); ++i)
                if (subShader.passes[i] != nullptr &&
                    strcasecmp(subShader.passes[i]->name.c_str(), name) == 0)
                    return static_cast<int32_t>(i);
        }
    }
    ErrorStringMsg("Could not find video decode shader pass %s in shader %s", name != nullptr ? name : "",
                   shader != nullptr ? shader->GetName() : "<not found>");
    return -1;
}

const VideoDecodePassRecord& GetVideoDecodePass(VideoDecodePass pass)
{
    FillTable();
    // The empty answer is static because it is returned by reference.
    static const VideoDecodePassRecord kNone;
    if (pass < 0 || pass >= kVideoDecodePassCount)
        return kNone;
    // A material destroyed meanwhile leaves nothing to draw with.
    if (!IsVideoDecodeMaterialAvailable())
        return kNone;
    return g_Passes[pass];
}

const VideoDecodePassRecord& GetVideoCompositePass()
{
    FillTable();
    static const VideoDecodePassRecord kNone;
    return IsVideoDecodeMaterialAvailable() ? g_Composite : kNone;
}

void ReleaseVideoDecodeMaterial()
{
    if (Object* material = InstanceIDMapFind(g_Record.material);
        material != nullptr && material->Is<Material>())
        DeleteObjectInternal(material);
    // The table holds the material's pointer, so it is cleared along with the material; with the
    // flag lowered, the next request fills it anew.
    g_Record = DecodeMaterialRecord();
    for (VideoDecodePassRecord& entry : g_Passes)
        entry = VideoDecodePassRecord();
    g_Composite = VideoDecodePassRecord();
    g_Filled = false;
}

// The media type matters for split alpha alone. With type 4, planar split-alpha frames take
// kVideoPassYCbCrAToRGBAFull and semi-planar ones kVideoPassFlipSemiPlanarAToRGBA; with type 1 the
// planar choice becomes kVideoPassYCbCrAToRGBA.
VideoDecodePass ChooseVideoDecodePass(bool semiPlanar, bool splitAlpha, int32_t mediaType)
{
    if (!semiPlanar)
        return !splitAlpha      ? kVideoPassYCbCrToRGB1
               : mediaType == 1 ? kVideoPassYCbCrAToRGBA
                                : kVideoPassYCbCrAToRGBAFull;
    if (!splitAlpha)
        return kVideoPassFlipSemiPlanarToRGB1;
    return mediaType == 0 ? kVideoPassYCbCrAToRGBAFull : kVideoPassFlipSemiPlanarAToRGBA;
}

bool VideoDecodeBlit(VideoDecodePass pass, Texture* source, RenderTexture* destination, Texture* second,
                     Texture* third)
{
    const VideoDecodePassRecord& record = GetVideoDecodePass(pass);
    if (record.passIndex == -1 || record.material == nullptr || source == nullptr || !IsGfxDeviceCreated())
        return false;
    Material& material = *record.material;
    // Relies on the enum order: passes 0 to 2 take a third plane, for the others third is ignored.
    if (pass <= kVideoPassYCbCrAToRGBA && third != nullptr)
        MaterialSetTextureProperty(material, PropertyID("_ThirdTex"), third);
    if (second != nullptr)
        MaterialSetTextureProperty(material, PropertyID("_SecondTex"), second);
    // VideoCompositeDraw sets this property and the eye offset on the same material; without the
    // reset a decode would inherit the last composite's values.
    MaterialSetFloatProperty(material, PropertyID("_AlphaParam"), 1.0f);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    MaterialSetVector(material, PropertyID("_RightEyeUVOffset"), zero);
    RenderTexture* previous = GetActiveRenderTexture();
    if (destination != nullptr)
        destination->DiscardContents(true, true);
    const bool drawn = BlitTextureWithMaterial(*source, destination, -1, 0, material, record.passIndex);
    RenderTextureSetActive(previous);
    return drawn;
}

VideoCompositeSource VideoCompositeSourceForLayout(int32_t layout, float s0, float t0, float s1, float t1)
{
    VideoCompositeSource out{s0, t0, s1, t1, {0.0f, 0.0f, 0.0f, 0.0f}};
    if (layout == 1)
    {
        // With s from 0 to 1 the result is s 0 to 0.5 and offset 0.5, so the other eye samples 0.5
        // to 1. A mirrored rectangle works too: s0 = 1, s1 = 0 gives half = -0.5, s 1 to 0.5 and
        // offset -0.5.
        const float half = (s1 - s0) / 2.0f;
        out.s1 = s0 + half;
        out.offset[0] = half;
    }
    else if (layout == 2)
    {
        // Here t0 moves and t1 stays, so the other half lies towards smaller t: t 0 to 1 becomes
        // 0.5 to 1 with offset -0.5.
        const float half = (t1 - t0) / 2.0f;
        out.t0 = t0 + half;
        out.offset[1] = -half;
    }
    return out;
}

bool VideoCompositeDraw(Texture& texture, float x0, float y0, float x1, float y1, float depth, float s0,
                        float t0, float s1, float t1, float alpha, int32_t layout)
{
    const VideoDecodePassRecord& record = GetVideoCompositePass();
    if (record.passIndex == -1 || record.material == nullptr || !IsGfxDeviceCreated())
        return false;
    Material& material = *record.material;
    const int32_t mainTex = PropertyID("_MainTex");
    MaterialSetTextureProperty(material, mainTex, &texture);
    MaterialSetFloatProperty(material, PropertyID("_AlphaParam"), alpha);
    const VideoCompositeSource source = VideoCompositeSourceForLayout(layout, s0, t0, s1, t1);
    MaterialSetVector(material, PropertyID("_RightEyeUVOffset"), source.offset);
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet keywords;
    bool drawn = false;
    if (MaterialSetPass(device, material, record.passIndex, keywords, MaterialActiveSubShaderIndex(material)))
    {
        const float corners[4][4] = {{x0, y0, source.s0, source.t0},
                                     {x0, y1, source.s0, source.t1},
                                     {x1, y1, source.s1, source.t1},
                                     {x1, y0, source.s1, source.t0}};
        device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4));
        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Two triangles, 0-1-2 and 2-3-0, sharing the diagonal from (x0, y0) to (x1, y1).
        for (int corner : {0, 1, 2, 2, 3, 0})
        {
            device.ImmediateTexCoordAll(corners[corner][2], corners[corner][3], 0.0f);
            device.ImmediateVertex(corners[corner][0], corners[corner][1], depth);
        }
        device.ImmediateEnd();
        drawn = true;
    }
    // The material outlives this draw, so the caller's texture is detached from it, also when the
    // pass could not be set.
    MaterialSetTextureProperty(material, mainTex, nullptr);
    return drawn;
}
