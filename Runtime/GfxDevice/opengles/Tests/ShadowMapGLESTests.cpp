// Shadow maps drawn by the shadow code (RenderShadowMap with its caster jobs and the batch renderer)
// on the OpenGL ES device and read back by the lit sample shader ("Vantorel/Sample Lit"), at the
// run's driver level. On ES 2.0 without comparison samplers the map is a plain depth texture the
// receiver compares itself, and a point light's cube map keeps each caster's distance over the range
// in a float colour channel; elsewhere they are depth-compare maps.
//
// Set-up: a 32 x 32 back buffer, the camera's orthographic projection over 8 x 8 view units looking
// down -z from the origin, two receiving squares facing the camera at depth 10 (the left one covers
// pixels 4 to 11 across, the right one 20 to 27, both 12 to 19 up) and one caster square between the
// light and the left receiver, drawn only into the map.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/ShadowProjection.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
constexpr int kBuiltinVectorWorldSpaceCameraPos = 36;

// The caster square's corners (x0, x1, y0, y1) and depth; the node's draw callback reads them.
struct CasterSquare
{
    float x0, x1, y0, y1, z;
};
CasterSquare g_Caster{};

// Draws the caster square in both windings: the light's view keeps the winding or inverts it (a
// point light's faces, a spot light's mirrored view), and the caster pass culls back faces.
void DrawCasterSquare(GfxDevice& device, const RenderNode&, int32_t, uint32_t)
{
    const CasterSquare& q = g_Caster;
    const float corners[12][2] = {{q.x0, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}, {q.x0, q.y0},
                                  {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y0}, {q.x0, q.y1},
                                  {q.x1, q.y1}, {q.x0, q.y0}, {q.x1, q.y1}, {q.x1, q.y0}};
    device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 1));
    for (const auto& corner : corners)
    {
        device.ImmediateNormal(0.0f, 0.0f, 1.0f);
        device.ImmediateVertex(corner[0], corner[1], q.z);
    }
    device.ImmediateEnd();
}

struct LightCase
{
    const char* label;
    LightType type;
    // The additional pass's keywords that read the light's map.
    const char* lightKeyword;
    const char* shadowKeyword;
    Vector3f position;
    // A caster between the light and the left receiver, and one behind that receiver.
    CasterSquare caster;
    CasterSquare behind;
};
// The directional and spot lights shine down -z from in front of the squares; the point light sits
// in front of the gap between them, its caster half way to the left square.
const LightCase kLightCases[] = {
    {"directional",
     LightType::kDirectional,
     "DIRECTIONAL",
     "SHADOWS_DEPTH",
     Vector3f(0, 0, -2),
     {-3.5f, -0.5f, -1.5f, 1.5f, -6.0f},
     {-3.5f, -0.5f, -1.5f, 1.5f, -12.0f}},
    {"spot",
     LightType::kSpot,
     "SPOT",
     "SHADOWS_DEPTH",
     Vector3f(0, 0, -2),
     {-2.0f, 0.0f, -1.0f, 1.0f, -6.0f},
     {-3.5f, -2.0f, -1.0f, 1.0f, -14.0f}},
    {"point",
     LightType::kPoint,
     "POINT",
     "SHADOWS_CUBE",
     Vector3f(0, 0, -4),
     {-1.75f, -0.25f, -0.75f, 0.75f, -7.0f},
     {-3.5f, -2.5f, -0.5f, 0.5f, -13.0f}},
};

class ShadowMapOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        InitializeBuiltinTextures();
        ASSERT_TRUE(InitRenderBufferManager());
        shader = LoadSampleShader("sample-lit.json", "Vantorel/Sample Lit");
        ASSERT_NE(shader, nullptr);
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        ASSERT_NE(material, nullptr);
        produced.push_back(material);
        material->EnsureSharedData();
        MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
        MaterialSetColor(*material, FastPropertyNameFromString("_SpecColor"), ColorRGBAf(0, 0, 0, 1));
        Matrix4x4SetOrtho(cameraProjection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        Matrix4x4fSetIdentity(cameraView);
        LoadCamera();
    }
    void TearDown() override
    {
        if (capsForced)
            GetGraphicsCaps() = savedCaps;
        if (light != nullptr)
            light->Release();
        light = nullptr;
        RenderTextureSetActive(nullptr);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().ReleaseEverything();
            CleanupRenderBufferManager();
        }
        DestroyBuiltinTextures();
        StopDevice(true);
    }

    void LoadCamera()
    {
        RenderTextureSetActive(nullptr);
        device->SetViewport(RectInt{0, 0, kSide, kSide});
        device->SetProjectionMatrix(cameraProjection);
        device->SetViewMatrix(cameraView);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device->SetWorldMatrix(identity);
        device->GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceCameraPos] = Vector4f(0, 0, 0, 1);
        device->GetBuiltinParamValues().dirty = 1;
    }

    // A light of the case's type at its position; directional and spot lights point down -z.
    void MakeLight(const LightCase& c)
    {
        light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(c.type);
        light->m_Range = 40.0f;
        light->m_SpotAngle = 120.0f;
        light->m_Color = ColorRGBAf(1, 1, 1, 1);
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_Strength = 1.0f;
        Matrix4x4f m = kLightIdentityMatrix;
        Matrix4x4f inverse = kLightIdentityMatrix;
        if (c.type != LightType::kPoint)
            m.m_Data[0] = -1.0f, m.m_Data[10] = -1.0f, inverse.m_Data[0] = -1.0f, inverse.m_Data[10] = -1.0f;
        m.m_Data[12] = c.position.x, m.m_Data[13] = c.position.y, m.m_Data[14] = c.position.z;
        inverse.m_Data[12] = -c.position.x * inverse.m_Data[0];
        inverse.m_Data[13] = -c.position.y;
        inverse.m_Data[14] = -c.position.z * inverse.m_Data[10];
        light->SetTransformMatrices(m, inverse);
        light->RefreshDerivedValues();
    }

    // The light's header as the shadow-map job leaves it, with (unless caster is null) one caster range
    // over one node that draws the caster square through the lit shader's caster pass. The matrix placing the
    // receivers in the map goes to worldToShadow. Null when the device makes no map for the light.
    ShadowMapJobHeader* MakeHeader(const LightCase& c, const CasterSquare* caster, Matrix4x4f& worldToShadow)
    {
        ShadowMapJobHeader* header =
            ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), light, nullptr);
        if (header == nullptr)
            return nullptr;
        header->m_LightType = c.type;
        header->m_Width = header->m_Height = kSide;
        header->m_CascadeCount = 1;
        if (!ChooseShadowMapFormat(*header, c.type, GetShadowMapDeviceCaps(GetGraphicsCaps())))
        {
            header->Release();
            return nullptr;
        }
        header->m_LightShadowType = 1;
        header->m_LightRange = light->m_Range;
        header->m_LightShadowNearPlane = 0.2f;
        header->m_LightPosition = c.position;
        header->m_LightDirection = c.type == LightType::kPoint ? Vector3f(0, 0, 1) : Vector3f(0, 0, -1);
        Matrix4x4f bias;
        GetShadowBiasMatrix(bias);
        if (c.type == LightType::kDirectional)
        {
            header->m_ProducedCascadeCount = 1;
            header->m_AtlasColumns = header->m_AtlasRows = 1;
            header->m_TileWidth = header->m_TileHeight = kSide;
            ShadowCascadeRecord& cascade = header->m_Cascades[0];
            cascade.valid = true;
            cascade.view = cameraView;
            cascade.projection = cameraProjection;
            cascade.texelSizeX = cascade.texelSizeY = 8.0f / kSide;
            Matrix4x4f viewProjection;
            Matrix4x4fMultiply(cascade.projection, cascade.view, viewProjection);
            Matrix4x4fMultiply(bias, viewProjection, worldToShadow);
        }
        else if (c.type == LightType::kSpot)
        {
            GetSpotShadowMatrices(light->m_WorldToLocal, light->m_Range, header->m_LightShadowNearPlane,
                                  light->m_SpotCotangent, false, header->m_SpotView, header->m_SpotProjection,
                                  worldToShadow);
        }
        else
        {
            Vector3f direction;
            for (int face = 0; face < kShadowCubeFaceCount; ++face)
                GetPointShadowFace(face, c.position, light->m_Range, header->m_LightShadowNearPlane,
                                   header->m_FaceViews[face], header->m_FaceProjections[face], direction);
        }
        if (caster == nullptr)
            return header;

        const CasterSquare& q = *caster;
        g_Caster = q;
        casterBounds = AABB(Vector3f((q.x0 + q.x1) * 0.5f, (q.y0 + q.y1) * 0.5f, q.z),
                            Vector3f((q.x1 - q.x0) * 0.5f, (q.y1 - q.y0) * 0.5f, 0.01f));
        header->m_NodeQueue.m_Nodes.resize(1);
        RenderNode& node = header->m_NodeQueue.GetNode(0);
        node.rendererFlags = uint32_t(RendererType::kMeshRenderer) | (1u << kRendererFlagsCastShadowsShift);
        node.worldAABB = casterBounds;
        node.draw = &DrawCasterSquare;
        ShadowCasterMaterialEntry entry;
        entry.shader = shader;
        entry.material = material;
        EXPECT_NE(ShaderFindShadowCasterPass(shader->GetCompiledForm(), entry.shaderPassIndex), nullptr);
        header->m_CasterMaterials.push_back(entry);
        ShadowCasterRange range;
        range.nodeBounds = &casterBounds;
        range.nodeIndex = 0;
        range.visibilityMask = 1;
        range.firstMaterialEntry = 0;
        range.endMaterialEntry = 1;
        header->m_CasterRanges.push_back(range);
        return header;
    }

    // Renders the light's map (with the caster, or none) and draws both receivers with the additional
    // pass reading it. Empty when no map could be had.
    std::vector<uint8_t> RenderReceivers(const LightCase& c, const CasterSquare* caster)
    {
        Matrix4x4f worldToShadow;
        Matrix4x4fSetIdentity(worldToShadow);
        ShadowMapJobHeader* header = MakeHeader(c, caster, worldToShadow);
        if (header == nullptr)
            return {};
        GlobalShaderPassState pass;
        ShadowMapSettings settings;
        settings.shadows = 1;
        settings.shadowDistance = 40.0f;
        RenderTexture* map = RenderShadowMap(
            *header, pass, 0, settings, GetShadowMapDeviceCaps(GetGraphicsCaps()), ShadowMapLightEvents());
        header->Release();
        if (map == nullptr)
            return {};
        LoadCamera();

        ShaderKeywordSet keywords;
        ForwardLightPassTarget target{&device->GetBuiltinParamValues(), &keywords};
        ForwardLightDefaultTextures defaults;
        if (Texture2D* white = GetWhiteTexture())
            defaults.spotCookie = TextureBindingInfo{white->GetTextureID(), kTexDim2D};
        if (Texture2D* attenuation = GetAttenuationTexture())
            defaults.attenuation = TextureBindingInfo{attenuation->GetTextureID(), kTexDim2D};
        SetupForwardAddLight(*light, 1.0f, target, nullptr, defaults);
        keywords = ShaderKeywordSet();
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(c.lightKeyword));
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(c.shadowKeyword));
        for (const char* extra : {receiverKeyword, softKeyword})
            if (extra != nullptr)
                ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(extra));
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        builtins.matrices[kShadowMatrixWorldToShadow0] = worldToShadow;
        builtins.vectors[kShadowVectorLightShadowData] = ComputeLightShadowData(100.0f, 1.0f, 40.0f, 0.0f);
        SetShadowOffsets(builtins, kSide, kSide);
        builtins.dirty = 1;
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), map);

        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderScript::Pass* add = PassNamed(passName);
        EXPECT_NE(add, nullptr);
        if (add == nullptr)
            return {};
        ShaderKeywordSet state = keywords;
        MaterialApplyPass(*device, *material, *add, state, shader, PassIndex(add));
        Square(-3.0f);
        Square(1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), nullptr);
        GetRenderBufferManager().ReleaseTemporary(map);
        return pixels;
    }

    ShaderScript::Pass* PassNamed(const char* name) { return GLESSampleShaderTest::PassNamed(shader, name); }
    int PassIndex(const ShaderScript::Pass* pass) { return GLESSampleShaderTest::PassIndex(shader, pass); }
    // A 2 x 2 receiver from x = left at depth 10, facing the camera.
    void Square(float left)
    {
        const float corners[6][2] = {{left, -1}, {left, 1},     {left + 2, 1},
                                     {left, -1}, {left + 2, 1}, {left + 2, -1}};
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 1));
        for (const auto& corner : corners)
        {
            device->ImmediateNormal(0.0f, 0.0f, 1.0f);
            device->ImmediateVertex(corner[0], corner[1], -10.0f);
        }
        device->ImmediateEnd();
    }
    static int Brightness(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[size_t(y * kSide + x) * 4];
        return int(p[0]) + int(p[1]) + int(p[2]);
    }

    // Further keywords the receivers draw with (null for none), and the pass they draw with.
    const char* receiverKeyword = nullptr;
    const char* softKeyword = nullptr;
    const char* passName = "FORWARDADD";
    Shader* shader = nullptr;
    Material* material = nullptr;
    SharedLightData* light = nullptr;
    Matrix4x4f cameraProjection;
    Matrix4x4f cameraView;
    AABB casterBounds;
    GraphicsCaps savedCaps;
    bool capsForced = false;
};
} // namespace

// For each light type the map the shadow code draws on this level darkens the receiver behind the
// caster by at least 30% and leaves the other one as lit as without the caster; a caster behind the
// receiver (farther from the light) darkens nothing.
TEST_F(ShadowMapOnGLES, ACasterInTheMapDarkensTheReceiverBehindIt)
{
    for (const LightCase& c : kLightCases)
    {
        SCOPED_TRACE(c.label);
        if (light != nullptr)
            light->Release();
        MakeLight(c);
        LogCapture capture;
        const std::vector<uint8_t> open = RenderReceivers(c, nullptr);
        ASSERT_FALSE(open.empty()) << "no shadow map for the light on this level";
        const std::vector<uint8_t> shadowed = RenderReceivers(c, &c.caster);
        const std::vector<uint8_t> behind = RenderReceivers(c, &c.behind);
        ASSERT_FALSE(shadowed.empty());
        ASSERT_FALSE(behind.empty());
        const int openLeft = Brightness(open, 8, 16), openRight = Brightness(open, 24, 16);
        const int left = Brightness(shadowed, 8, 16), right = Brightness(shadowed, 24, 16);
        EXPECT_GT(openLeft, 25);
        EXPECT_GT(openRight, 25);
        EXPECT_LE(left * 10, openLeft * 7) << left << " behind the caster against " << openLeft;
        EXPECT_NEAR(right, openRight, 3) << "beside the caster";
        EXPECT_NEAR(Brightness(behind, 8, 16), openLeft, 3) << "in front of the caster";
        EXPECT_NEAR(Brightness(behind, 24, 16), openRight, 3) << "beside the caster behind";
        EXPECT_EQ(capture.Count(""), 0u);
    }
}

// A device with neither comparison sampling nor depth textures (forced on the context's caps):
// a directional or spot light's map is 8-bit colour, the casters pack their depth into it and the
// receivers unpack it, hard and soft, in the additional pass and (the directional light) the base
// pass, with the same result as a depth map: the receiver behind the caster darkens, the one beside
// it and one in front of a caster behind it do not.
TEST_F(ShadowMapOnGLES, APackedColourMapWithoutDepthTexturesShadowsLikeADepthMap)
{
    savedCaps = GetGraphicsCaps();
    capsForced = true;
    GetGraphicsCaps().hasNativeShadowMaps = false;
    GetGraphicsCaps().hasNativeDepthTexture = false;
    const ShadowMapDeviceCaps caps = GetShadowMapDeviceCaps(GetGraphicsCaps());
    ASSERT_TRUE(caps.rgba8Renderable);
    receiverKeyword = kShadowPackedDepthKeywordName;
    struct ReceiverCase
    {
        const char* pass;
        const char* soft;
        bool directionalOnly;
    };
    const ReceiverCase receiverCases[] = {
        {"FORWARDADD", nullptr, false},
        {"FORWARDADD", "SHADOWS_SOFT", false},
        {"FORWARDBASE", nullptr, true},
        {"FORWARDBASE", "SHADOWS_SOFT", true},
    };
    for (const ReceiverCase& receivers : receiverCases)
    {
        passName = receivers.pass;
        softKeyword = receivers.soft;
        for (const LightCase& c : kLightCases)
        {
            if (c.type == LightType::kPoint || (receivers.directionalOnly && c.type != LightType::kDirectional))
                continue;
            // The additional pass has no soft directional form (a soft sun draws in the base pass).
            if (c.type == LightType::kDirectional && receivers.soft != nullptr &&
                std::strcmp(receivers.pass, "FORWARDADD") == 0)
                continue;
            SCOPED_TRACE(std::string(c.label) + " " + receivers.pass + (receivers.soft != nullptr ? " soft" : ""));
            if (light != nullptr)
                light->Release();
            MakeLight(c);
            Matrix4x4f worldToShadow;
            ShadowMapJobHeader* header = MakeHeader(c, nullptr, worldToShadow);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->m_ColorFormat, kRTFormatARGB32);
            EXPECT_TRUE(ShadowMapHasPackedDepth(*header));
            header->Release();
            LogCapture capture;
            const std::vector<uint8_t> open = RenderReceivers(c, nullptr);
            ASSERT_FALSE(open.empty()) << "no packed map for the light";
            const std::vector<uint8_t> shadowed = RenderReceivers(c, &c.caster);
            const std::vector<uint8_t> behind = RenderReceivers(c, &c.behind);
            ASSERT_FALSE(shadowed.empty());
            ASSERT_FALSE(behind.empty());
            const int openLeft = Brightness(open, 8, 16), openRight = Brightness(open, 24, 16);
            const int left = Brightness(shadowed, 8, 16), right = Brightness(shadowed, 24, 16);
            EXPECT_GT(openLeft, 25);
            EXPECT_GT(openRight, 25);
            EXPECT_LE(left * 10, openLeft * 7) << left << " behind the caster against " << openLeft;
            EXPECT_NEAR(right, openRight, 3) << "beside the caster";
            EXPECT_NEAR(Brightness(behind, 8, 16), openLeft, 3) << "in front of the caster";
            EXPECT_NEAR(Brightness(behind, 24, 16), openRight, 3) << "beside the caster behind";
            EXPECT_EQ(capture.Count(""), 0u);
        }
    }
}
