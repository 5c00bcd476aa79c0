/*
 * Builds blocks of the lights of one object from hand-made culled lights and scored pairs, then
 * writes those blocks into recorded shader state and checks the values. A test fills a Scene,
 * lists pairs of record index and score, and has Build append a block to an array; the block
 * points back at the scene's records, so records are added before the build and the scene outlives
 * the block. The setup functions then turn the block, or a single light, into builtin vectors,
 * matrices, keywords and textures held by a PassState. Expected colours and matrices come mostly
 * from the lights' own derived values, so the checks are on the choice, fade and placement of
 * lights. The last parts cover the scissor rectangle and the probe hooks.
 */
#include "Runtime/Camera/ForwardLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Records made for a test and the culled records over them.
class Scene
{
public:
    ~Scene()
    {
        // The records' retained pointers go while the lights are still alive; the loop then gives
        // back the reference that the scene itself took in Make.
        culled.lights.clear();
        for (SharedLightData* light : m_Made)
            light->Release();
    }
    // A light at a position with its axes rotated so that its forward axis is `forward` (one of the
    // unit axes' directions, or +z when left out).
    SharedLightData* Make(LightType type, Vector3f position = Vector3f(0, 0, 0), float range = 10.0f,
                          ColorRGBAf color = ColorRGBAf(1, 1, 1, 1))
    {
        SharedLightData* light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(type);
        light->m_Range = range;
        light->m_Color = color;
        // Only the translation is written, in elements 12 to 14, so the light's forward axis stays
        // +z. That is why later tests expect -1 in z for the direction towards a directional
        // light.
        Matrix4x4f m = kLightIdentityMatrix;
        m.m_Data[12] = position.x, m.m_Data[13] = position.y, m.m_Data[14] = position.z;
        // The inverse of a pure translation is the negated translation; a rotation added above
        // would need more than this.
        Matrix4x4f inverse = kLightIdentityMatrix;
        inverse.m_Data[12] = -position.x, inverse.m_Data[13] = -position.y, inverse.m_Data[14] = -position.z;
        light->SetTransformMatrices(m, inverse);
        // Comes after the type, range, colour and matrices are set, because the final colour, the
        // GPU colour and the spot values are derived from such fields. A test that changes a field
        // later has to refresh again.
        light->RefreshDerivedValues();
        m_Made.push_back(light);
        return light;
    }
    // Appends a culled record of the light.
    CulledLight& Add(SharedLightData* light, int32_t renderMode = kLightRenderModeAuto)
    {
        // The type and culling mask are copied here, so later changes to the light do not reach
        // the record. The returned reference is into the growing array: finish with it before the
        // next Add, which may move the records.
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(light);
        record.type = light->m_Type;
        record.renderMode = renderMode;
        record.cullingMask = light->m_CullingMask;
        culled.lights.push_back(record);
        return culled.lights.back();
    }

    // Blocks and expected lists hold addresses of elements of this array, so nothing may be
    // appended between a build and the checks on its block.
    CulledLights culled;

private:
    // Raw pointers, one release owed for each. Lights made but never added to the culled records
    // are here too, so they are released as well.
    std::vector<SharedLightData*> m_Made;
};

// Gives the score at position i to record i: {10, 6, 2} becomes (0, 10), (1, 6), (2, 2). The
// callers write their scores from highest to lowest, the order in which roles are handed out.
std::vector<ForwardLightPair> Pairs(std::vector<float> scores)
{
    std::vector<ForwardLightPair> pairs;
    for (size_t i = 0; i < scores.size(); ++i)
        pairs.push_back(ForwardLightPair{int32_t(i), scores[i]});
    return pairs;
}

// The object is taken by value, so the pair pointer is set on a copy and the caller's setup can be
// used again. Some callers pass a temporary pair list that dies with the calling statement, so a
// block must not point into it. The returned reference is into the block array, and a later build
// into the same array may move it.
const ForwardLightsBlock& Build(const Scene& scene, const std::vector<ForwardLightPair>& pairs,
                                ObjectLightingSetup object, ForwardLightBlockArray& blocks)
{
    object.pairs = pairs.data();
    object.pairCount = pairs.size();
    const size_t offset = BuildForwardLightsBlock(scene.culled, object, blocks);
    // EXPECT and not ASSERT, as the fatal form returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(offset % 16, 0u);
    return ForwardLightsBlockAt(blocks, offset);
}

// The pixel lights come first and the vertex lights after them; the main light is kept apart and
// is not in this list. Comparing addresses shows that a block refers to the very records of the
// scene and not to equal ones.
std::vector<const CulledLight*> Listed(const ForwardLightsBlock& block)
{
    return std::vector<const CulledLight*>(block.Lights(), block.Lights() + block.LightCount());
}

// Each word holds 32 keywords: index 37 would be bit 5 of word 1.
bool KeywordOn(const ShaderKeywordSet& set, int index)
{
    return (set.words[index / 32] & (1u << (index % 32))) != 0;
}

// Sends an expected SH through the same packing as shaders get, so it can be compared with a
// block, which keeps only packed vectors.
std::vector<float> Packed(const SphericalHarmonicsL2& sh)
{
    Vector4f packed[kSHPackedVectorCount];
    SphericalHarmonicsL2PackForShaders(sh, packed);
    std::vector<float> values;
    for (const Vector4f& v : packed)
        values.insert(values.end(), {v.x, v.y, v.z, v.w});
    return values;
}

// The same x, y, z, w order as the overload above, so that value i means the same thing in both
// lists.
std::vector<float> Packed(const ForwardLightsBlock& block)
{
    std::vector<float> values;
    for (const Vector4f& v : block.sh)
        values.insert(values.end(), {v.x, v.y, v.z, v.w});
    return values;
}

// The size check is fatal because the loop indexes both lists by the first one's size. It ends
// this helper only; the calling test goes on.
void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " value " << i;
}

// Stands in for the state of a render pass. A test resets the builtins before the first setup, and
// may run a second setup on the same state to see which old values are overwritten.
struct PassState
{
    BuiltinShaderParamValues builtins;
    ShaderKeywordSet keywords;
    ShaderPropertySheet textures;
    // Holds pointers into this object, so the target must not outlive it or be used after it is
    // copied elsewhere.
    ForwardLightPassTarget Target()
    {
        ForwardLightPassTarget target;
        target.builtins = &builtins;
        target.keywords = &keywords;
        target.textures = &textures;
        return target;
    }
    // -1 means that no texture is bound under the name, which differs from any ID the tests use.
    int32_t LightTexture()
    {
        const ShaderPropertyTexture* t = textures.GetTexture(FastPropertyNameFromString("_LightTexture0"));
        return t != nullptr ? t->textureID : -1;
    }
};

// Two IDs that differ from each other and from the 700 and 999 used by the tests, so the bound ID
// alone tells which source was chosen.
ForwardLightDefaultTextures Defaults()
{
    ForwardLightDefaultTextures defaults;
    defaults.spotCookie.textureID = 501;
    defaults.attenuation.textureID = 502;
    return defaults;
}

TEST(ForwardLights, TheSlotsWrittenAreTheBuiltinsOfTheirNames)
{
    // True if this test has to build the maps itself. Only then does it destroy them at the end,
    // so maps that were already there stay for whoever built them.
    const bool built = !AreBuiltinParamNameMapsBuilt();
    if (built)
        BuildBuiltinParamNameMaps();
    const struct
    {
        const char* name;
        int index;
    } vectors[] = {{"durez_LightColor0", kBuiltinVectorLightColor},
                   {"durez_LightPosition0", kBuiltinVectorVertexLightPosition},
                   {"durez_SpotDirection0", kBuiltinVectorSpotDirection},
                   {"durez_LightAtten0", kBuiltinVectorLightAtten},
                   {"durez_VertexLightParams", kBuiltinVectorVertexLightParams},
                   {"_WorldSpaceLightPos0", kBuiltinVectorWorldSpaceLightPos0},
                   {"_LightColor0", kBuiltinVectorLightColor0},
                   {"durez_4LightPosX0", kBuiltinVector4LightPosX0},
                   {"durez_4LightPosY0", kBuiltinVector4LightPosY0},
                   {"durez_4LightPosZ0", kBuiltinVector4LightPosZ0},
                   {"durez_4LightAtten0", kBuiltinVector4LightAtten0}};
    for (const auto& v : vectors)
    {
        // Starts at -1, which is no slot, so a failed lookup cannot pass by keeping the previous
        // name's index. The checks in this test are not fatal, so the maps are still destroyed
        // after a failure.
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(v.name, index)) << v.name;
        EXPECT_EQ(index, v.index) << v.name;
    }
    int matrix = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam("durez_WorldToLight", matrix));
    EXPECT_EQ(matrix, kBuiltinMatrixWorldToLight);
    if (built)
        DestroyBuiltinParamNameMaps();
}

// Six point lights that are never per pixel: four per vertex, the other two in the SH.
TEST(ForwardLights, SixNotImportantPointLightsGiveFourVertexLightsAndTwoInTheSH)
{
    Scene scene;
    for (int i = 0; i < 6; ++i)
        scene.Add(scene.Make(LightType::kPoint, Vector3f(float(i) + 1.0f, 2.0f, 0.0f)),
                  kLightRenderModeNotImportant);
    // A coloured ambient term, so that the check shows the extra lights added to it and not put in
    // its place.
    SphericalHarmonicsL2 ambient;
    SphericalHarmonicsL2AddAmbient(ambient, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    ObjectLightingSetup object;
    object.ambientSH = &ambient;
    ForwardLightBlockArray blocks;
    // Scores far apart: no vertex fade.
    const std::vector<ForwardLightPair> pairs = Pairs({6000, 5000, 4000, 3000, 2000, 1000});
    const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
    EXPECT_EQ(block.pixelLightCount, 0);
    ASSERT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(block.mainLight, nullptr);
    // The four best scores keep their order, so vertex slot i is record i.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block.Lights()[i], &scene.culled.lights[size_t(i)]) << i;
    // Repeats the block's work by hand: start from the ambient, then add records 4 and 5 at full
    // weight with the same default bounds that the build was given.
    SphericalHarmonicsL2 expected = ambient;
    for (size_t i : {4u, 5u})
        AddLightToSH(object.boundsCenter, object.boundsExtents, *scene.culled.lights[i].lightData, 1.0f, expected);
    ExpectNear(Packed(block), Packed(expected), "ambient and the two extra lights");
    // No probe mode is set, so nothing is occluded and the factors stay 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block.OcclusionFactors()[i], 1.0f);
}

// Nine lights with a pixel limit of 2 fill the roles in turn: 2 per pixel, 4 per vertex and 3 left
// for the SH. Without pixel lights the SH gets 5. The vertex lit flag raises the vertex count to
// 8, and the ninth light is dropped, not added to the SH.
TEST(ForwardLights, TheFlagsTurnRolesOff)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t pixel, vertex;
        bool shHasLights;
    };
    const Case cases[] = {
        {"normal", 0, 2, 4, true},
        {"no vertex lights or SH", kForwardLightsNoVertexLightsOrSH, 2, 0, false},
        {"no pixel lights", kForwardLightsNoPixelLights, 0, 4, true},
        {"no lights", kForwardLightsNone, 0, 0, false},
        {"vertex lit", kForwardLightsVertexLit, 0, 8, false},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        for (int i = 0; i < 9; ++i)
            scene.Add(scene.Make(LightType::kPoint, Vector3f(float(i), 1.0f, 0.0f)));
        ObjectLightingSetup object;
        object.flags = c.flags;
        object.pixelLightLimit = 2;
        // An SH with no light in it, so a value other than zero in the block can only come from
        // the lights left over.
        SphericalHarmonicsL2 empty;
        object.ambientSH = &empty;
        ForwardLightBlockArray blocks;
        const std::vector<ForwardLightPair> pairs = Pairs({9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000});
        const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
        EXPECT_EQ(block.pixelLightCount, c.pixel) << c.what;
        EXPECT_EQ(block.vertexLightCount, c.vertex) << c.what;
        bool nonZero = false;
        for (int i = 0; i < 6; ++i)
            nonZero |= block.sh[i].x != 0.0f || block.sh[i].y != 0.0f || block.sh[i].z != 0.0f || block.sh[i].w != 0.0f;
        EXPECT_EQ(nonZero, c.shHasLights) << c.what;
    }
}

TEST(ForwardLights, ImportantLightsArePerPixelPastTheLimitAndTheMainLightIsTheFirstDirectional)
{
    Scene scene;
    scene.Add(scene.Make(LightType::kPoint), kLightRenderModeImportant);
    scene.Add(scene.Make(LightType::kDirectional), kLightRenderModeAuto);
    scene.Add(scene.Make(LightType::kDirectional), kLightRenderModeAuto);
    scene.Add(scene.Make(LightType::kPoint), kLightRenderModeImportant);
    scene.Add(scene.Make(LightType::kSpot), kLightRenderModeAuto);
    ObjectLightingSetup object;
    // Record 0 is important and already uses up the limit of 1, so the automatic lights get no
    // pixel slot. Record 3 is important too and is taken past the limit, which makes the pixel
    // count 2.
    object.pixelLightLimit = 1;
    ForwardLightBlockArray blocks;
    const std::vector<ForwardLightPair> pairs = Pairs({5000, 4000, 3000, 2000, 1000});
    const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
    // The main light is record 1, the first directional in score order, although a point light
    // scores higher. It takes no part in the pixel count below.
    EXPECT_EQ(block.mainLight, &scene.culled.lights[1]);
    // The important point lights both per pixel; the second directional fills no slot (the limit is
    // reached) and goes to the SH; the spot becomes a vertex light.
    EXPECT_EQ(Listed(block), (std::vector<const CulledLight*>{&scene.culled.lights[0], &scene.culled.lights[3],
                                                             &scene.culled.lights[4]}));
    EXPECT_EQ(block.pixelLightCount, 2);
}

// The culling's main light is the first record, used even though it is marked not important and is
// absent from the pairs. The mask has one bit per layer: layer 3 needs 1u << 3, so 1u << 4 turns
// the light down. There is no other directional light to take its place, so the main light is then
// null.
TEST(ForwardLights, TheCullingsMainLightLeadsWhenItLightsTheLayerAndHasNoCookie)
{
    struct Case
    {
        const char* what;
        uint32_t mask;
        bool cookie;
        bool main;
    };
    const Case cases[] = {{"lights the layer", 1u << 3, false, true},
                          {"another layer", 1u << 4, false, false},
                          {"with a cookie", 1u << 3, true, false}};
    for (const Case& c : cases)
    {
        Scene scene;
        CulledLight& first = scene.Add(scene.Make(LightType::kDirectional), kLightRenderModeNotImportant);
        // Set before the next Add, which may move the record this reference names.
        first.cullingMask = c.mask;
        first.hasCookie = c.cookie;
        scene.culled.hasMainLight = true;
        scene.Add(scene.Make(LightType::kPoint), kLightRenderModeNotImportant);
        ObjectLightingSetup object;
        object.layer = 3;
        ForwardLightBlockArray blocks;
        // The main light is not among the object's pairs.
        const std::vector<ForwardLightPair> pairs = {ForwardLightPair{1, 10.0f}};
        const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
        EXPECT_EQ(block.mainLight != nullptr, c.main) << c.what;
        // The point light is a vertex light in each case: whether a main light is found does not
        // change the other roles.
        EXPECT_EQ(block.vertexLightCount, 1) << c.what;
    }
}

TEST(ForwardLights, OffScreenAndUnknownRecordsAreLeftOut)
{
    Scene scene;
    scene.Add(scene.Make(LightType::kPoint)).offScreen = true;
    scene.Add(scene.Make(LightType::kPoint));
    ObjectLightingSetup object;
    object.filterOffScreen = true;
    ForwardLightBlockArray blocks;
    // The scene has records 0 and 1 only, so the indices 7 and -1 name nothing. They lie between
    // the two real pairs, which shows that a bad index is skipped and does not end the walk.
    const std::vector<ForwardLightPair> pairs = {{0, 30.0f}, {7, 20.0f}, {-1, 15.0f}, {1, 10.0f}};
    const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
    EXPECT_EQ(Listed(block), (std::vector<const CulledLight*>{&scene.culled.lights[1]}));
    object.filterOffScreen = false;
    // The off-screen record comes back once the filter is off, while the two unknown indices stay
    // out: 2 lights, not 4. This build may move the array, so the first block's reference is not
    // read after it.
    const ForwardLightsBlock& all = Build(scene, pairs, object, blocks);
    EXPECT_EQ(all.LightCount(), 2);
}

// Scores 10, 6, 2 around the last automatic pixel light: (6 − 2) / (10 − 2 + 0.001).
TEST(ForwardLights, TheLastAutomaticPixelLightFadesAndItsRestIsKept)
{
    {
        // Point lights: the faded one goes on at the front of the vertex lights.
        Scene scene;
        for (int i = 0; i < 3; ++i)
            scene.Add(scene.Make(LightType::kPoint, Vector3f(float(i), 0, 0)));
        ObjectLightingSetup object;
        // Records 0 and 1 fit the limit, so record 1, with score 6, is the last automatic pixel
        // light and the one that fades.
        object.pixelLightLimit = 2;
        ForwardLightBlockArray blocks;
        const ForwardLightsBlock& block = Build(scene, Pairs({10, 6, 2}), object, blocks);
        // (6 - 2) / (10 - 2 + 0.001) is about 0.49994: the closer the score is to the next
        // light's, the weaker the pixel share, so two lights can swap places without a jump.
        EXPECT_NEAR(block.pixelFade, 4.0f / 8.001f, 1e-6f);
        // Record 1 is listed twice, as the last pixel light and as the first vertex light, but it
        // counts only once towards the pixel lights.
        EXPECT_EQ(Listed(block), (std::vector<const CulledLight*>{&scene.culled.lights[0], &scene.culled.lights[1],
                                                                 &scene.culled.lights[1], &scene.culled.lights[2]}));
        EXPECT_EQ(block.pixelLightCount, 2);
        // In the base pass the faded light's vertex share is what its pixel pass lacks.
        PassState state;
        state.builtins.Reset();
        SetupForwardBaseLights(block, state.Target(), Defaults());
        // Colour slot 0 is the first vertex light, here record 1 again, at 1 - 0.49994 = 0.50006
        // of its colour. The two shares add up to the whole light.
        EXPECT_NEAR(state.builtins.vectors[kBuiltinVectorLightColor].x,
                    scene.culled.lights[1].lightData->m_GpuLight.color.r * (1.0f - block.pixelFade), 1e-6f);
    }
    {
        // A directional pixel light after the main one: its rest goes to the SH.
        Scene scene;
        scene.Add(scene.Make(LightType::kDirectional));
        scene.Add(scene.Make(LightType::kPoint));
        SharedLightData* faded = scene.Make(LightType::kDirectional);
        scene.Add(faded);
        scene.Add(scene.Make(LightType::kPoint, Vector3f(3, 0, 0)));
        ObjectLightingSetup object;
        // The main light does not use up the limit, so the two places go to records 1 and 2, and
        // record 2 is the one that fades.
        object.pixelLightLimit = 2;
        ForwardLightBlockArray blocks;
        const std::vector<ForwardLightPair> pairs = {{0, 1000}, {1, 10}, {2, 6}, {3, 2}};
        const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
        EXPECT_EQ(block.mainLight, &scene.culled.lights[0]);
        EXPECT_NEAR(block.pixelFade, 4.0f / 8.001f, 1e-6f);
        // Unlike the faded point light, the directional one is listed once: its rest is in the SH,
        // and repeating it among the vertex lights would count it twice.
        EXPECT_EQ(Listed(block), (std::vector<const CulledLight*>{&scene.culled.lights[1], &scene.culled.lights[2],
                                                                 &scene.culled.lights[3]}));
        SphericalHarmonicsL2 expected;
        // No ambient was given, so the block's SH should hold nothing but this light at weight 1 -
        // pixelFade.
        AddLightToSH(object.boundsCenter, object.boundsExtents, *faded, 1.0f - block.pixelFade, expected);
        ExpectNear(Packed(block), Packed(expected), "the faded directional light's rest");
        // The vertex light is another light: it keeps its whole colour (it is the last one too, with
        // no neighbour after it among the pairs, so no vertex fade either).
        PassState state;
        state.builtins.Reset();
        SetupForwardBaseLights(block, state.Target(), Defaults());
        EXPECT_FLOAT_EQ(state.builtins.vectors[kBuiltinVectorLightColor].x,
                        scene.culled.lights[3].lightData->m_GpuLight.color.r);
    }
}

// The fade is (score - next) / (previous - next + 0.001), for the pair at position m. Position 0
// has no previous score and position 3 no next one, so both stay at 1. Position 1 has both, but
// 3000 and 6 are too far apart. Position 2 gives (6 - 2) / 8.001.
TEST(ForwardLights, FadesNeedBothNeighboursAndScoresCloseEnough)
{
    const std::vector<ForwardLightPair> pairs = Pairs({3000, 10, 6, 2});
    struct Case
    {
        size_t m;
        float fade;
    };
    const Case cases[] = {{0, 1.0f}, {3, 1.0f}, {1, 1.0f} /* neighbours 2994 apart */, {2, 4.0f / 8.001f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ForwardLightFade(pairs.data(), pairs.size(), c.m), c.fade, 1e-6f) << c.m;
}

// An object whose bounds are larger than a point light's range gets less of it.
TEST(ForwardLights, ALightAddedToTheSHDimsWithDistanceAndWithBoundsLargerThanItsRange)
{
    Scene scene;
    // Four units above the bounds centre with a range of 2, so it is out of its own range and
    // still adds a little: the falloff has no cut at the range.
    SharedLightData* point = scene.Make(LightType::kPoint, Vector3f(0, 4, 0), 2.0f, ColorRGBAf(1, 0.5f, 0.25f, 1));
    struct Case
    {
        const char* what;
        Vector3f extents;
        float attenuation;
    };
    // D² = 16, r² = 4.
    const Case cases[] = {
        {"small bounds", Vector3f(0.1f, 0.1f, 0.1f), 1.0f / (1.0f + 25.0f * 16.0f / 4.0f)},
        {"bounds beyond the range", Vector3f(3, 4, 0), (1.0f / (1.0f + 25.0f * 25.0f / 4.0f)) * (4.0f / 25.0f)},
    };
    // Small bounds give 1 / (1 + 25 * 16 / 4) = 1 / 101. The larger ones have a squared extent of
    // 3 * 3 + 4 * 4 = 25, which replaces the squared distance 16 and gives 1 / 157.25; that is
    // then scaled by 4 / 25, range squared over extent squared, to about 0.00102.
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 got;
        AddLightToSH(Vector3f(0, 0, 0), c.extents, *point, 1.0f, got);
        SphericalHarmonicsL2 expected;
        // The SH takes the light's final colour, whereas the pass setups write the GPU colour. The
        // two must not be mixed up when an expected value is changed.
        const ColorRGBAf& f = point->m_FinalColor;
        SphericalHarmonicsL2AddDirectionalLight(
            expected, Vector3f(0, 1, 0), ColorRGBAf(f.r * c.attenuation, f.g * c.attenuation, f.b * c.attenuation, 1));
        for (size_t ch = 0; ch < kSHChannelCount; ++ch)
            for (size_t k = 0; k < kSHCoefficientCount; ++k)
                EXPECT_NEAR(got.sh[ch][k], expected.sh[ch][k], 1e-6f) << c.what << " " << ch << " " << k;
    }
    // A directional light comes from against its forward axis (+z), at the weight given.
    SharedLightData* sun = scene.Make(LightType::kDirectional);
    SphericalHarmonicsL2 got, expected;
    // Large bounds away from the origin, to show that neither the centre nor the extents matter
    // for a directional light; only the weight 0.25 scales it.
    AddLightToSH(Vector3f(5, 5, 5), Vector3f(100, 100, 100), *sun, 0.25f, got);
    const ColorRGBAf& f = sun->m_FinalColor;
    SphericalHarmonicsL2AddDirectionalLight(expected, Vector3f(0, 0, -1),
                                            ColorRGBAf(f.r * 0.25f, f.g * 0.25f, f.b * 0.25f, f.a * 0.25f));
    for (size_t k = 0; k < kSHCoefficientCount; ++k)
        EXPECT_NEAR(got.sh[0][k], expected.sh[0][k], 1e-6f) << k;
}

// A spot light without a cookie binds the default spot cookie; a directional light without one
// binds nothing and keeps the light matrix it finds.
TEST(ForwardLights, AnAdditionalLightSetsItsPositionMatrixKeywordColourAndTexture)
{
    TextureBindingInfo cookie;
    cookie.textureID = 700;
    Matrix4x4f previous = kLightIdentityMatrix;
    // A mark in an element that is 0 in the identity matrix. If it is still 42 after the setup,
    // the matrix was left as it was found.
    previous.m_Data[1] = 42.0f;
    struct Case
    {
        const char* what;
        LightType type;
        bool withCookie;
        int keyword;
        int32_t texture; // -2: the previous binding stays
    };
    const Case cases[] = {
        {"spot", LightType::kSpot, false, kKeywordSpot, 501},
        {"spot with a cookie", LightType::kSpot, true, kKeywordSpot, 700},
        {"point", LightType::kPoint, false, kKeywordPoint, 502},
        {"point with a cookie", LightType::kPoint, true, kKeywordPointCookie, 700},
        {"directional", LightType::kDirectional, false, kKeywordDirectional, -2},
        {"directional with a cookie", LightType::kDirectional, true, kKeywordDirectionalCookie, 700},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        SharedLightData* light = scene.Make(c.type, Vector3f(1, 2, 3), 4.0f, ColorRGBAf(0.5f, 0.25f, 1, 1));
        PassState state;
        state.builtins.Reset();
        state.builtins.matrices[kBuiltinMatrixWorldToLight] = previous;
        // Bits 0 to 4 are the light type keywords. Starting with the five of them on shows that
        // the setup clears the four that do not apply, and bit 7 shows that it leaves unrelated
        // keywords alone.
        state.keywords.words[0] = 0x1Fu | (1u << 7); // every type keyword on, and one that stays
        // An earlier binding with an ID of its own, so that "bound nothing" can be told from
        // "bound a default".
        state.textures.SetTextureRaw(FastPropertyNameFromString("_LightTexture0"), 999, 2);
        SetupForwardAddLight(*light, 0.5f, state.Target(), c.withCookie ? &cookie : nullptr, Defaults());
        EXPECT_EQ(state.keywords.words[0], (1u << c.keyword) | (1u << 7)) << c.what;
        EXPECT_EQ(state.LightTexture(), c.texture == -2 ? 999 : c.texture) << c.what;
        const Vector4f pos = state.builtins.vectors[kBuiltinVectorWorldSpaceLightPos0];
        // A directional light stores the direction towards it with w = 0; the others store their
        // position with w = 1, and w is what tells the two apart.
        if (c.type == LightType::kDirectional)
        {
            EXPECT_EQ(pos.z, -1.0f) << c.what;
            EXPECT_EQ(pos.w, 0.0f) << c.what;
        }
        else
        {
            EXPECT_EQ(pos.x, 1.0f) << c.what;
            EXPECT_EQ(pos.w, 1.0f) << c.what;
        }
        const Vector4f colour = state.builtins.vectors[kBuiltinVectorLightColor0];
        // The fade passed in, 0.5, scales the colour and does not touch the position or the
        // matrix.
        EXPECT_FLOAT_EQ(colour.x, light->m_GpuLight.color.r * 0.5f) << c.what;
        const Matrix4x4f& m = state.builtins.matrices[kBuiltinMatrixWorldToLight];
        // The light's own origin maps to the light space origin (or the cookie's middle).
        const Vector3f origin = m.MultiplyPoint3(Vector3f(1, 2, 3));
        if (c.type == LightType::kDirectional && !c.withCookie)
            EXPECT_EQ(m.m_Data[1], 42.0f) << c.what;
        else if (c.type == LightType::kDirectional)
        {
            // The cookie's middle, 0.5, sits at the light's position, so one cookie size along x
            // lands on 0.5 + 1 = 1.5.
            EXPECT_NEAR(origin.x, 0.5f, 1e-6f) << c.what;
            // One cookie size along x moves one texture width.
            EXPECT_NEAR(m.MultiplyPoint3(Vector3f(1 + light->m_CookieSize, 2, 3)).x, 1.5f, 1e-5f) << c.what;
        }
        else if (c.type == LightType::kPoint)
            EXPECT_NEAR(m.MultiplyPoint3(Vector3f(1, 2, 7)).z, 1.0f, 1e-6f) << c.what; // one range away
        else
        {
            // The spot's projection: w = 2 z' / cotangent with z' the depth over the range.
            const Vector3f ahead(1, 2, 7);
            // The w row is worked out by hand because MultiplyPoint3 gives three components only.
            // Matrices are stored by column, so the row is elements 3, 7, 11 and 15. The point is
            // 4 ahead of the light with a range of 4, so z' is 1 and w is 2 / cotangent.
            const float w = m.m_Data[3] * ahead.x + m.m_Data[7] * ahead.y + m.m_Data[11] * ahead.z + m.m_Data[15];
            EXPECT_NEAR(w, 2.0f / light->m_SpotCotangent, 1e-5f) << c.what;
        }
        EXPECT_EQ(state.builtins.dirty, 1) << c.what;
    }
}

TEST(ForwardLights, TheBasePassWritesTheVertexLightsWithTheirFadesAndTheMainLight)
{
    Scene scene;
    scene.Add(scene.Make(LightType::kDirectional), kLightRenderModeAuto);
    for (int i = 0; i < 3; ++i)
        scene.Add(scene.Make(LightType::kPoint, Vector3f(float(i + 1), 0, 0), float(i + 1) * 5.0f),
                  kLightRenderModeNotImportant);
    ObjectLightingSetup object;
    ForwardLightBlockArray blocks;
    // The main light first, four vertex lights, and a sixth light that goes to the SH: the last
    // vertex light (score 5) sits between scores 10 and 0, vertex fade (5 − 0) / 10.001.
    const std::vector<ForwardLightPair> pairs = Pairs({5000, 40, 20, 10, 5, 0});
    // Records 4 and 5 come after the pair list, which is fine because pairs hold indices and not
    // addresses. They have to be there before the build, which looks the indices up.
    scene.Add(scene.Make(LightType::kPoint), kLightRenderModeNotImportant);
    scene.Add(scene.Make(LightType::kPoint), kLightRenderModeNotImportant);
    const ForwardLightsBlock& block = Build(scene, pairs, object, blocks);
    ASSERT_EQ(block.vertexLightCount, 4);
    PassState state;
    state.builtins.Reset();
    SetupForwardBaseLights(block, state.Target(), Defaults());
    EXPECT_TRUE(KeywordOn(state.keywords, kKeywordVertexLightOn));
    EXPECT_TRUE(KeywordOn(state.keywords, kKeywordDirectional));
    // The four positions are stored by axis: this vector holds the x of vertex lights 0 to 3,
    // which are records 1 to 4 since the main light takes no vertex slot.
    const Vector4f x = state.builtins.vectors[kBuiltinVector4LightPosX0];
    EXPECT_EQ(x.x, 1.0f);
    EXPECT_EQ(x.y, 2.0f);
    EXPECT_EQ(x.z, 3.0f);
    const Vector4f atten = state.builtins.vectors[kBuiltinVector4LightAtten0];
    // 25 over the range squared: a range of 5 gives 1 and a range of 10 gives 0.25.
    EXPECT_FLOAT_EQ(atten.x, 25.0f / 25.0f);
    EXPECT_FLOAT_EQ(atten.y, 25.0f / 100.0f);
    const float fade = block.vertexFade;
    EXPECT_NEAR(fade, 5.0f / 10.001f, 1e-6f);
    // Record 4 is the last vertex light and sits in colour slot 3. It alone is faded, at about
    // 0.49995; slot 0 keeps the whole colour of record 1.
    const float gpu = scene.culled.lights[4].lightData->m_GpuLight.color.r;
    EXPECT_FLOAT_EQ(state.builtins.vectors[kBuiltinVectorLightColor + 3].x, gpu * fade);
    EXPECT_FLOAT_EQ(state.builtins.vectors[kBuiltinVectorLightColor + 0].x,
                    scene.culled.lights[1].lightData->m_GpuLight.color.r);
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorWorldSpaceLightPos0].z, -1.0f);

    // No vertex lights and no main light: the keyword goes, the main light's values are zero.
    ObjectLightingSetup none;
    none.flags = kForwardLightsNone;
    const ForwardLightsBlock& empty = Build(scene, pairs, none, blocks);
    // Runs on the state that the first pass filled, so these checks fail if a slot without a light
    // keeps its old colour or the vertex light keyword stays on.
    SetupForwardBaseLights(empty, state.Target(), Defaults());
    EXPECT_FALSE(KeywordOn(state.keywords, kKeywordVertexLightOn));
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorLightColor0].x, 0.0f);
    EXPECT_EQ(state.builtins.vectors[kBuiltinVector4LightAtten0].x, 1.0f);
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorLightColor + 0].x, 0.0f);
}

// A spot light of 90 degrees: (cos 45°, 1 / (cos 22.5° − cos 45°)).
TEST(ForwardLights, VertexLitLightsAreInViewSpaceWithTheirAttenuations)
{
    Scene scene;
    SharedLightData* spot = scene.Make(LightType::kSpot, Vector3f(0, 0, 5), 2.0f);
    // The angle changes after Make has derived the light's values, so they are derived again;
    // otherwise the cone terms below would belong to the default angle.
    spot->m_SpotAngle = 90.0f;
    spot->RefreshDerivedValues();
    scene.Add(spot);
    scene.Add(scene.Make(LightType::kDirectional));
    scene.Add(scene.Make(LightType::kPoint, Vector3f(1, 0, 0), 4.0f));
    ObjectLightingSetup object;
    object.flags = kForwardLightsVertexLit;
    ForwardLightBlockArray blocks;
    const ForwardLightsBlock& block = Build(scene, Pairs({3, 2, 1}), object, blocks);
    ASSERT_EQ(block.vertexLightCount, 3);
    PassState state;
    state.builtins.Reset();
    Matrix4x4f view = kLightIdentityMatrix;
    // The view matrix only moves points by -10 along z, so the spot at z = 5 ends at -5 and
    // directions keep their world axes.
    view.m_Data[14] = -10.0f; // the camera ten units along +z
    SetupVertexLights(block, view, state.Target());
    const Vector4f a0 = state.builtins.vectors[kBuiltinVectorLightAtten + 0];
    // cos 45° is 0.7071 and cos 22.5° is 0.9239, so the second value is 1 / 0.2168, about 4.613.
    // With a range of 2 the third is 25 / 4 = 6.25, and the fourth is the range squared, 4.
    EXPECT_NEAR(a0.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(a0.y, 4.6131f, 1e-3f);
    EXPECT_FLOAT_EQ(a0.z, 25.0f / 4.0f);
    EXPECT_FLOAT_EQ(a0.w, 4.0f);
    const Vector4f p0 = state.builtins.vectors[kBuiltinVectorVertexLightPosition + 0];
    EXPECT_EQ(p0.z, -5.0f);
    EXPECT_EQ(p0.w, 1.0f);
    // The vector points back along the cone, against the light's forward axis +z.
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorSpotDirection + 0].z, -1.0f);
    const Vector4f p1 = state.builtins.vectors[kBuiltinVectorVertexLightPosition + 1];
    EXPECT_EQ(p1.z, -1.0f) << "towards the directional light";
    EXPECT_EQ(p1.w, 0.0f);
    const Vector4f a2 = state.builtins.vectors[kBuiltinVectorLightAtten + 2];
    // A light that is not a spot has no cone, and -1 and 1 take the place of the two cone terms.
    EXPECT_EQ(a2.x, -1.0f);
    EXPECT_EQ(a2.y, 1.0f);
    EXPECT_FLOAT_EQ(a2.z, 25.0f / 16.0f);
    // Slots past the last light are written too, with a black colour and z = 1 in the position, so
    // a shader that reads them adds no light.
    for (int i = 3; i < kMaxVertexLitLights; ++i)
    {
        EXPECT_EQ(state.builtins.vectors[kBuiltinVectorLightColor + i].x, 0.0f) << i;
        EXPECT_EQ(state.builtins.vectors[kBuiltinVectorVertexLightPosition + i].z, 1.0f) << i;
    }
    const Vector4f params = state.builtins.vectors[kBuiltinVectorVertexLightParams];
    EXPECT_EQ(params.x, 3.0f);
    EXPECT_EQ(params.z, 1.0f);
    // One spot among the three lights is enough to turn the spot keyword on, although a
    // directional and a point light are listed with it.
    EXPECT_TRUE(KeywordOn(state.keywords, kKeywordSpot));
    EXPECT_FALSE(KeywordOn(state.keywords, kKeywordPoint));
}

TEST(ForwardLights, TheScissorCoversTheLightsPixels)
{
    struct Case
    {
        Rectf rect;
        RectInt viewport;
        RectInt expected;
    };
    // The rectangle is in fractions of the viewport: 0.25 of 100 is x = 25, and 0.5 of 40 is y =
    // 20. Edges that fall between pixels go outward: 0.101 to 0.301 of 100 is 10.1 to 30.1, which
    // becomes 10 to 31, a width of 21.
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), RectInt{10, 20, 100, 50}, RectInt{10, 20, 100, 50}},
        {Rectf(0.25f, 0.5f, 0.5f, 0.25f), RectInt{0, 0, 100, 40}, RectInt{25, 20, 50, 10}},
        {Rectf(0.101f, 0.0f, 0.2f, 0.5f), RectInt{0, 0, 100, 10}, RectInt{10, 0, 21, 5}}, // outward
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightScissorPixelRect(c.rect, c.viewport), c.expected) << c.rect.x;
}

// The scissor of one eye: a light culled for both eyes at once uses the drawing eye's rectangle; one
// culled for a single eye (a multi-pass eye) has only the first, which serves the right eye too
// rather than an empty rectangle that would cut the light away.
TEST(ForwardLights, TheScissorOfAnEyeUsesTheRectangleTheCullMade)
{
    GfxDeviceNull device;
    const RectInt viewport{0, 0, 100, 40};
    struct Case
    {
        bool stereo;
        int eye;
        RectInt expected;
    };
    const Case cases[] = {
        {false, 0, RectInt{25, 20, 50, 10}},
        {false, 1, RectInt{25, 20, 50, 10}},
        {true, 0, RectInt{25, 20, 50, 10}},
        {true, 1, RectInt{50, 0, 25, 20}},
    };
    for (const Case& c : cases)
    {
        CulledLight light;
        light.stereo = c.stereo;
        light.screenRects[0] = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
        // For a light that is not stereo the second rectangle is left empty, so eye 1 gives the
        // expected result only if the first one is used. In stereo, eye 1 has (0.5, 0, 0.25, 0.5)
        // of 100 x 40, which is (50, 0, 25, 20).
        light.screenRects[1] = c.stereo ? Rectf(0.5f, 0.0f, 0.25f, 0.5f) : Rectf();
        // The eye is read from the device, so it has to be set before the scissor call.
        device.SetStereoActiveEye(c.eye);
        SetLightScissorRect(device, light, viewport, LightScissorStereo());
        EXPECT_EQ(device.GetScissorRect(), c.expected) << "stereo " << c.stereo << " eye " << c.eye;
    }
}
} // namespace

namespace
{
// The renderer's object lighting as the hooks hand it over: a probe SH, custom constants and a
// custom occlusion vector, and a probe occlusion of 0.25 per light index.
struct ProbeValues
{
    SphericalHarmonicsL2 probe;
    Vector4f packed[kSHPackedVectorCount];
    Vector4f occlusion{0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<int32_t> askedIndices;
};

// The lambdas capture nothing, so that they can be plain function pointers, and reach the values
// through userData. The values must therefore outlive the returned hooks.
ForwardLightProbes Hooks(ProbeValues& values)
{
    ForwardLightProbes probes;
    probes.userData = &values;
    probes.probeSH = [](void* user, int32_t, SphericalHarmonicsL2& sh)
    {
        sh = static_cast<ProbeValues*>(user)->probe;
        return true;
    };
    probes.customSH = [](void* user, Vector4f packed[kSHPackedVectorCount])
    {
        std::memcpy(packed, static_cast<ProbeValues*>(user)->packed, sizeof(Vector4f) * kSHPackedVectorCount);
        return true;
    };
    probes.customOcclusion = [](void* user, Vector4f& occlusion)
    {
        occlusion = static_cast<ProbeValues*>(user)->occlusion;
        return true;
    };
    probes.probeOcclusion = [](void* user, int32_t index)
    {
        // Logs the index before answering, so the test can check which lights were asked for, in
        // what order and how often.
        static_cast<ProbeValues*>(user)->askedIndices.push_back(index);
        return 0.25f;
    };
    return probes;
}

TEST(ForwardLights, ProbeModesTakeTheRenderersSHAndOcclusion)
{
    ProbeValues values;
    // The probe is brighter than the ambient below and the custom constants differ from both, so
    // the packed SH shows which source was used.
    SphericalHarmonicsL2AddAmbient(values.probe, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    for (int i = 0; i < int(kSHPackedVectorCount); ++i)
        values.packed[i] = Vector4f(float(i), 1.0f, 2.0f, 3.0f);
    const ForwardLightProbes probes = Hooks(values);
    SphericalHarmonicsL2 ambient;
    SphericalHarmonicsL2AddAmbient(ambient, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    struct Case
    {
        const char* what;
        int32_t mode;
        bool probeOcclusion;
        float bias;
        std::vector<float> factors; // of the two lights: occlusion channels 2 and -1, probe indices 5 and 6
        int shSource;               // 0 ambient, 1 the probe alone, 2 the custom constants
    };
    // Probe occlusion adds the bias to 0.25: 0.25 + 0.5 = 0.75, while 0.25 + 0.9 = 1.15 is clamped
    // to 1. The custom vector is read by the light's channel: channel 2 is 0.3, and channel -1 has
    // no component, so its factor is 1. With occlusion off, or in mode 0, the bias has no effect.
    const Case cases[] = {
        {"ambient, no occlusion", 0, true, 0.5f, {1.0f, 1.0f}, 0},
        {"probe SH, occlusion off", 2, false, 0.5f, {1.0f, 1.0f}, 1},
        {"probe SH and occlusion with bias", 3, true, 0.5f, {0.75f, 0.75f}, 1},
        {"bias clamped", 4, true, 0.9f, {1.0f, 1.0f}, 1},
        {"custom vector by channel", 5, false, 0.0f, {0.3f, 1.0f}, 2},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        // Both fields are set before the second Add, after which this reference may no longer be
        // valid.
        CulledLight& a = scene.Add(scene.Make(LightType::kPoint), kLightRenderModeNotImportant);
        a.bakingOutput.occlusionMaskChannel = 2;
        a.bakingOutput.probeOcclusionLightIndex = 5;
        CulledLight& b = scene.Add(scene.Make(LightType::kPoint), kLightRenderModeNotImportant);
        b.bakingOutput.occlusionMaskChannel = -1;
        b.bakingOutput.probeOcclusionLightIndex = 6;
        ObjectLightingSetup object;
        // The probe mode shares the flags word with the role flags, which stay 0 here, and is
        // shifted up to its own bits.
        object.flags = uint32_t(c.mode) << kForwardLightsProbeModeShift;
        object.ambientSH = &ambient;
        object.probes = &probes;
        object.probeOcclusion = c.probeOcclusion;
        object.occlusionBias = c.bias;
        ForwardLightBlockArray blocks;
        // The log grows over the cases, so it is emptied to leave only what this build asks for.
        values.askedIndices.clear();
        const ForwardLightsBlock& block = Build(scene, Pairs({2, 1}), object, blocks);
        ASSERT_EQ(block.LightCount(), 2) << c.what;
        EXPECT_EQ(block.probeMode, c.mode) << c.what;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(block.OcclusionFactors()[i], c.factors[size_t(i)], 1e-6f) << c.what << " light " << i;
        std::vector<float> expected;
        if (c.shSource == 2)
            for (const Vector4f& v : values.packed)
                expected.insert(expected.end(), {v.x, v.y, v.z, v.w});
        else
            expected = Packed(c.shSource == 0 ? ambient : values.probe);
        ExpectNear(Packed(block), expected, c.what);
        // The probe hook is asked once per light, in light order, by the light's probe occlusion
        // index and not by its place in the block.
        if (c.mode >= 2 && c.mode <= 4 && c.probeOcclusion)
        {
            EXPECT_EQ(values.askedIndices, (std::vector<int32_t>{5, 6})) << c.what;
        }
    }
    // Swapping with an empty vector gives the log's storage back here; clear() would keep its
    // capacity.
    std::vector<int32_t>().swap(values.askedIndices);
}
} // namespace
