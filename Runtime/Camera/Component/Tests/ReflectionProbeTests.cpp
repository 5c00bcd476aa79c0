// The reflection probe component and its manager on the null device: the stored form, the
// consistency floors, which texture a probe shows, its box, the enabled list and the records, refresh
// scheduling and time slicing, the texture pairs and probe textures, the anchors and selection box.
#include "Runtime/Camera/Component/ReflectionProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/ProbeAnchorServices.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
using Names = std::vector<std::string>;

// What the face renders were asked for: (probe name, face mask).
std::vector<std::pair<std::string, int32_t>> g_Renders;
// The answer GIReadyForTests gives the manager. A test clears it to hold an on-awake refresh back;
// SetUp sets it again, so a cleared flag does not carry over into the next test.
bool g_GIReady = true;

// Takes the place of the real face rendering and draws nothing. The mask has one bit for a cube
// face, so 63 (binary 111111) is all six in one call and 1, 2, 4, 8, 16 and 32 are single faces.
void RecordRender(ProbeTexturePair&, ReflectionProbe& probe, int32_t faceMask, bool)
{
    // The name is copied into the pair, so an entry stays readable after its probe is destroyed.
    g_Renders.emplace_back(probe.GetGameObjectPtr()->GetName(), faceMask);
}

// Handed over as a plain function without a user pointer, which is why the answer lives in a
// global rather than in the fixture.
bool GIReadyForTests()
{
    return g_GIReady;
}

// Gives the tests a device that can render HDR cube maps with mips, fresh render settings, and
// recorded instead of real face renders. Tests call the manager directly and step it by hand
// through ProcessRefreshSteps, so a frame here is one such call.
class ReflectionProbeTest : public cameratests::CameraRenderFixture
{
protected:
    // The base fixture goes first, since the managers and caps used below rely on it. A fatal
    // assertion here skips the test body, but GoogleTest still runs TearDown, which therefore has
    // to cope with a half-done setup.
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        ASSERT_NE(ReflectionProbes::Get(), nullptr) << "the render settings class makes the manager";
        ASSERT_NE(ReflectionProbeAnchorManager::Get(), nullptr);
        // With a default HDR format present, a probe's m_HDR survives its awake. The HDR test sets
        // this field back to 0 to see the flag dropped.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.defaultHDRColorFormat = cameratests::kHalfFloatGraphicsFormat;
        caps.hasRenderTextureMipMaps = true;
        caps.hasRenderToCubemap = true;
        // The fixture's own render texture caps are raised together with the graphics caps, so the
        // two agree about cube maps and mips.
        rtCaps.hasRenderToCubemap = rtCaps.hasRenderTextureMipMaps = true;
        // Set in all levels rather than in the current one, so the tests do not depend on which
        // level is selected. With the switch off, queued refresh steps stay in the queue.
        for (QualitySetting& level : quality->m_QualitySettings)
            level.realtimeReflectionProbes = true;
        settings = NewManagerObject<RenderSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        // Placed in the context after Reset, so the manager's readers find default values there
        // and not the fields of a bare object.
        SetManagerInContext(kManagerRenderSettings, settings);
        g_Renders.clear();
        g_GIReady = true;
        SetReflectionProbeRenderFacesFunction(&RecordRender);
        SetReflectionProbeGIReadyQuery(&GIReadyForTests);
    }
    // Undoes SetUp from the outside in: hooks, probes, pooled texture pairs, the probe camera, the
    // settings, and the base fixture last.
    void TearDown() override
    {
        // Both hooks point into this file and its globals, so they are withdrawn before other
        // fixtures in the same process can render probes.
        SetReflectionProbeRenderFacesFunction(nullptr);
        SetReflectionProbeGIReadyQuery(nullptr);
        // The record's memory goes with the test that made it.
        std::vector<std::pair<std::string, int32_t>>().swap(g_Renders);
        // Probes and their textures go before the device does.
        for (GameObject* gameObject : probeObjects)
            DestroyObjectImmediately(gameObject, true);
        // The pointers are dead after the loop above, so the list is emptied at once.
        probeObjects.clear();
        // Null when SetUp stopped at its first assertion.
        if (ReflectionProbes* manager = ReflectionProbes::Get())
        {
            // A purge takes free pairs and leaves taken ones, so a test that acquires a pair has
            // to release it before it ends.
            manager->PurgeTexturePairs(true);
            manager->DestroyProbeCamera();
        }
        SetManagerInContext(kManagerRenderSettings, nullptr);
        CameraRenderFixture::TearDown();
    }
    // Makes a probe on an inactive object and activates it last. With active false the caller can
    // set fields before the probe joins the manager, because joining already acts on them: an
    // every-frame probe gets its first refresh there. Returns null on failure, so callers check
    // the result.
    ReflectionProbe* NewProbe(const char* name, bool active = true)
    {
        // The null ends the variable-length list of component names.
        GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, false, 0, "Transform", nullptr);
        if (gameObject == nullptr)
            return nullptr;
        // Recorded before the component is added, so TearDown destroys the object even if adding
        // the probe fails.
        probeObjects.push_back(gameObject);
        core::string error;
        auto* probe = static_cast<ReflectionProbe*>(
            AddComponent(*gameObject, ReflectionProbe::GetClassRuntimeType(), nullptr, &error));
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return void and cannot be
        // used in a function with a result.
        EXPECT_NE(probe, nullptr) << error.c_str();
        if (active)
            GameObjectActivate(*gameObject);
        return probe;
    }
    // Sets mode and refresh mode while the object is still inactive. Were it activated first, the
    // probe would join the manager with its default mode and the refresh that belongs to the
    // wanted one would not be scheduled on joining.
    ReflectionProbe* NewRealtimeProbe(const char* name, ReflectionProbeRefreshMode refresh)
    {
        ReflectionProbe* probe = NewProbe(name, false);
        if (probe == nullptr)
            return nullptr;
        probe->m_Mode = int32_t(ReflectionProbeMode::kRealtime);
        probe->m_RefreshMode = int32_t(refresh);
        GameObjectActivate(probe->GetGameObject());
        return probe;
    }
    // A bare texture without pixels. The tests need no more than its instance ID and texture ID.
    Texture2D* NewTexture2D()
    {
        return static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    }
    // Dereferenced without a check: SetUp has asserted that the manager exists, and a test body
    // does not run after that assertion fails.
    static ReflectionProbes& Manager() { return *ReflectionProbes::Get(); }
    // Keeps the order of the manager's list, so a test can see both the order of joining and the
    // swap when a probe leaves.
    static Names Enabled()
    {
        Names names;
        for (ReflectionProbe* probe : Manager().GetEnabledProbes())
            names.push_back(probe->GetGameObjectPtr()->GetName());
        return names;
    }

    // Made anew for each test and read through the manager context. Tests write to it directly,
    // for example to set the number of bounces.
    RenderSettings* settings = nullptr;
    // Objects TearDown has to destroy. Game objects that tests make by other helpers are not
    // listed here.
    std::vector<GameObject*> probeObjects;
};

// Flattens the object's type tree to one "name type flag" string per field and compares the whole
// list, so a renamed, moved, added or reflagged field shows up as a difference. The flags are in
// decimal: 65 is 0x41, 16641 is 0x4101 and 8388608 is 0x800000.
TEST_F(ReflectionProbeTest, TheStoredFormListsTheFieldsInOrderWithTheirMetaFlags)
{
    ReflectionProbe* probe = NewProbe("Probe");
    ASSERT_NE(probe, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*probe, tree, 0);
    // Node 0 is the object itself, and its version is the one a reader looks at to decide on
    // conversions.
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, kReflectionProbeTransferVersion);
    Names fields;
    // Next moves between siblings, so the list holds top-level fields and not their parts, such as
    // the components of a vector.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type() + " " +
                         std::to_string(it.GetNode().m_MetaFlag));
    EXPECT_EQ(fields, (Names{"m_GameObject PPtr<GameObject> 65",
                             "m_Enabled UInt8 16641",
                             "m_Type int 8388608",
                             "m_Mode int 8388608",
                             "m_RefreshMode int 8388608",
                             "m_TimeSlicingMode int 8388608",
                             "m_Resolution int 0",
                             "m_UpdateFrequency int 8388608",
                             "m_BoxSize Vector3f 2097152",
                             "m_BoxOffset Vector3f 2097152",
                             "m_NearClip float 0",
                             "m_FarClip float 0",
                             "m_ShadowDistance float 0",
                             "m_ClearFlags unsigned int 0",
                             "m_BackGroundColor ColorRGBA 0",
                             "m_CullingMask BitField 0",
                             "m_IntensityMultiplier float 0",
                             "m_BlendDistance float 0",
                             "m_HDR bool 0",
                             "m_BoxProjection bool 0",
                             "m_RenderDynamicObjects bool 0",
                             "m_UseOcclusionCulling bool 0",
                             "m_Importance SInt16 16384",
                             "m_CustomBakedTexture PPtr<Texture> 0",
                             "m_BakedTexture PPtr<Texture> 0"}));
    // Finds the field by name, since its place in the list is checked above. The loop also ends on
    // a null iterator, and the assertion after it keeps a missing field from being dereferenced.
    TypeTreeIterator mask = root.FirstChild();
    while (!mask.IsNull() && std::string(mask.Name()) != "m_CullingMask")
        mask = mask.Next();
    ASSERT_FALSE(mask.IsNull());
    // The mask is a nested type with a version of its own, separate from the probe's, and holds
    // its value in one inner field.
    EXPECT_EQ(mask.GetNode().m_Version, 2);
    EXPECT_EQ(std::string(mask.FirstChild().Name()), "m_Bits");
    EXPECT_EQ(mask.FirstChild().GetNode().m_MetaFlag, 0x400001u);
}

TEST_F(ReflectionProbeTest, ResetGivesTheDefaults)
{
    ReflectionProbe* probe = NewProbe("Probe");
    ASSERT_NE(probe, nullptr);
    // Moves three fields off their defaults first, so the checks below prove that Reset writes
    // them and does not just find them untouched.
    probe->m_Resolution = 7;
    probe->m_BoxSize = Vector3f(1, 2, 3);
    probe->m_HDR = false;
    probe->Reset();
    EXPECT_EQ(probe->m_Resolution, 128);
    EXPECT_EQ(probe->m_Importance, 1);
    EXPECT_EQ(probe->m_BoxSize.x, 10.0f);
    EXPECT_EQ(probe->m_NearClip, 0.3f);
    EXPECT_EQ(probe->m_FarClip, 1000.0f);
    EXPECT_EQ(probe->m_ShadowDistance, 100.0f);
    EXPECT_EQ(probe->m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(probe->m_ClearFlags, 1u);
    EXPECT_FLOAT_EQ(probe->m_BackGroundColor.b, 0.475f);
    EXPECT_EQ(probe->m_BackGroundColor.a, 0.0f);
    EXPECT_TRUE(probe->m_HDR);
    EXPECT_TRUE(probe->m_UseOcclusionCulling);
    EXPECT_FALSE(probe->m_BoxProjection);
    // These two are not in the stored form. Reset puts the refresh bookkeeping back as well, so
    // the probe looks as if it had not been updated and had no render ID.
    EXPECT_EQ(probe->m_LastUpdateFrame, -9999);
    EXPECT_EQ(probe->m_RenderID, -1);
}

// Writes one probe to memory once and reads the same bytes back twice, as version 2 and as version
// 1. The field layout is equal in both, so the intensity alone may differ.
TEST_F(ReflectionProbeTest, AStoredCopyReadsBackAndAnOldIntensityIsConverted)
{
    ReflectionProbe* source = NewProbe("Source");
    ASSERT_NE(source, nullptr);
    source->m_Type = 1;
    source->m_Resolution = 64;
    source->m_BoxOffset = Vector3f(1, 2, 3);
    source->m_IntensityMultiplier = 0.25f;
    source->m_Importance = 9;
    source->m_CullingMask = 0x5u;
    source->m_BackGroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    for (int version : {2, 1})
    {
        // Changes nothing but the root's version in the tree. The bytes stay as written, so the
        // reader's choice to convert rests on this number.
        tree.m_Nodes[0].m_Version = version;
        // Left inactive, so the transfer fills a probe that is not in the manager's enabled list.
        ReflectionProbe* copy = NewProbe("Copy", false);
        ASSERT_NE(copy, nullptr);
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *copy);
        EXPECT_EQ(copy->m_Type, 1) << version;
        EXPECT_EQ(copy->m_Resolution, 64) << version;
        EXPECT_EQ(copy->m_BoxOffset.z, 3.0f) << version;
        EXPECT_EQ(copy->m_Importance, 9) << version;
        EXPECT_EQ(copy->m_CullingMask, 0x5u) << version;
        EXPECT_FLOAT_EQ(copy->m_BackGroundColor.g, 0.2f) << version;
        // Version 2 gives back 0.25 as stored. Version 1 is taken as a linear value and passes
        // through ShaderLinearToGamma once.
        EXPECT_FLOAT_EQ(copy->m_IntensityMultiplier, version == 2 ? 0.25f : ShaderLinearToGamma(0.25f))
            << version;
    }
}

// The near plane is settled before the far plane, because the far floor is built from the
// corrected near. With near 0 and far 0.005, near becomes 0.01 and far then 0.01001. In the other
// order 0.005 would pass as larger than 0 and end up below the raised near.
TEST_F(ReflectionProbeTest, TheConsistencyCheckRaisesEachValueToItsFloorInOrder)
{
    // One row holds the fields before the check and then the values expected after it, in the same
    // order. NaN and infinite near values both fall to 0.01. In the last row adding 0.00001 to
    // 1e30 is lost to rounding, so the far plane goes to the next float instead.
    struct Case
    {
        const char* what;
        int32_t resolution, frequency;
        float nearClip, farClip, shadow, intensity, blend;
        int16_t importance;
        // After the check.
        int32_t resolutionAfter, frequencyAfter;
        float nearAfter, farAfter, shadowAfter, intensityAfter, blendAfter;
        int16_t importanceAfter;
    } cases[] = {
        {"in range", 128, 3, 0.3f, 50.0f, 10.0f, 1.5f, 2.0f, 4, 128, 3, 0.3f, 50.0f, 10.0f, 1.5f, 2.0f, 4},
        {"far equal to near", 128, 0, 5.0f, 5.0f, 0, 1, 1, 1, 128, 0, 5.0f, 5.0f + 0.00001f, 0, 1, 1, 1},
        {"near 0 before far", 128, 0, 0.0f, 0.005f, 0, 1, 1, 1, 128, 0, 0.01f, 0.01f + 0.00001f, 0, 1, 1, 1},
        {"below every floor", 1, -4, -1.0f, -5.0f, -2.0f, -1.0f, -3.0f, -7, 2, 0, 0.01f, 0.01f + 0.00001f, 0,
         0, 0, 0},
        {"NaN clips", 16, 0, std::nanf(""), std::nanf(""), 1, 1, 1, 1, 16, 0, 0.01f, 0.01f + 0.00001f, 1, 1,
         1, 1},
        {"infinite near", 16, 0, __builtin_inff(), 5.0f, 1, 1, 1, 1, 16, 0, 0.01f, 5.0f, 1, 1, 1, 1},
        {"a near too large for the gap", 16, 0, 1e30f, 1e30f, 1, 1, 1, 1, 16, 0, 1e30f,
         std::nextafter(1e30f, __builtin_inff()), 1, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = NewProbe(c.what);
        ASSERT_NE(probe, nullptr);
        // Fields are written directly and the check is called by hand. The floor it applies to the
        // resolution is 2, well under the 16 that CreateProbeRenderTexture enforces later.
        probe->m_Resolution = c.resolution;
        probe->m_UpdateFrequency = c.frequency;
        probe->m_NearClip = c.nearClip;
        probe->m_FarClip = c.farClip;
        probe->m_ShadowDistance = c.shadow;
        probe->m_IntensityMultiplier = c.intensity;
        probe->m_BlendDistance = c.blend;
        probe->m_Importance = c.importance;
        probe->CheckConsistency();
        EXPECT_EQ(probe->m_Resolution, c.resolutionAfter) << c.what;
        EXPECT_EQ(probe->m_UpdateFrequency, c.frequencyAfter) << c.what;
        EXPECT_FLOAT_EQ(probe->m_NearClip, c.nearAfter) << c.what;
        EXPECT_FLOAT_EQ(probe->m_FarClip, c.farAfter) << c.what;
        // EXPECT_FLOAT_EQ accepts values up to 4 float steps apart, so in the 1e30 row it cannot
        // tell near from far. This strict comparison is what proves the gap there.
        EXPECT_GT(probe->m_FarClip, probe->m_NearClip) << c.what;
        EXPECT_EQ(probe->m_ShadowDistance, c.shadowAfter) << c.what;
        EXPECT_EQ(probe->m_IntensityMultiplier, c.intensityAfter) << c.what;
        EXPECT_EQ(probe->m_BlendDistance, c.blendAfter) << c.what;
        EXPECT_EQ(probe->m_Importance, c.importanceAfter) << c.what;
    }
}

// Walks through the choice GetProbeTexture makes: mode 0 shows the baked texture and mode 2 the
// custom one. Mode 1 shows the target if one is set, and falls back to the baked texture while the
// probe has no finished refresh.
TEST_F(ReflectionProbeTest, TheShownTextureFollowsTheModeAndTheFinishedRefresh)
{
    // Three distinct textures, so the returned ID tells which source was chosen.
    Texture2D* baked = NewTexture2D();
    Texture2D* custom = NewTexture2D();
    RenderTexture* target = NewTexture(32, 32, kRTFormatARGB32, 1);
    ASSERT_TRUE(baked != nullptr && custom != nullptr && target != nullptr);
    ReflectionProbe* probe = NewProbe("Probe");
    ASSERT_NE(probe, nullptr);
    probe->m_BakedTexture = PPtr<Texture>(baked);
    probe->m_CustomBakedTexture = PPtr<Texture>(custom);
    struct Case
    {
        const char* what;
        int32_t mode;
        bool target, finished;
        int32_t expected;
    } cases[] = {
        {"baked", 0, false, false, baked->GetInstanceID()},
        {"custom", 2, false, false, custom->GetInstanceID()},
        {"realtime before its first refresh", 1, false, false, baked->GetInstanceID()},
        {"realtime with a target", 1, true, false, target->GetInstanceID()},
        {"unknown mode", 5, false, false, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so a message logged for one does not count in the next.
        LogCapture capture;
        probe->m_Mode = c.mode;
        probe->m_TargetTexture = PPtr<RenderTexture>(c.target ? target : nullptr);
        // The answer is an instance ID, and 0 means no texture, as for the unknown mode, which
        // also logs an error.
        EXPECT_EQ(probe->GetProbeTexture(), c.expected) << c.what;
        EXPECT_EQ(capture.Count("Unknown probe mode: 5"), c.mode == 5 ? 1u : 0u) << c.what;
    }
    probe->m_TargetTexture = PPtr<RenderTexture>();
}

// The centre is the position plus the offset: (1, 2, 3) + (0, 0, 5) = (1, 2, 8). The transform is
// turned and scaled unevenly so that a centre computed through the full matrix would come out
// elsewhere.
TEST_F(ReflectionProbeTest, TheBoxIgnoresRotationAndScale)
{
    ReflectionProbe* probe = NewProbe("Probe");
    ASSERT_NE(probe, nullptr);
    Transform* transform = probe->GetTransformPtr();
    ASSERT_NE(transform, nullptr);
    transform->SetPosition(Vector3f(1, 2, 3));
    Quaternionf rotation;
    // Turns forward to +X. If the rotation were applied, the offset along Z would move the centre
    // along X instead.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), rotation));
    transform->SetRotation(rotation);
    transform->SetLocalScale(Vector3f(2, 3, 4));
    probe->m_BoxOffset = Vector3f(0, 0, 5);
    // The negative width shows that the extents come from the magnitude: |-4| / 2 = 2.
    probe->m_BoxSize = Vector3f(-4, 6, 8);
    const Vector3f center = probe->GetProbeBoxCenter();
    EXPECT_NEAR(center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(center.y, 2.0f, 1e-5f);
    EXPECT_NEAR(center.z, 8.0f, 1e-5f);
    const Vector3f extents = probe->GetProbeBoxExtents();
    EXPECT_EQ(extents.x, 2.0f) << "the size's magnitude";
    EXPECT_EQ(extents.y, 3.0f);
    EXPECT_EQ(extents.z, 4.0f);
}

// Follows two lists. The enabled list takes any active probe, while the records and bounds hold
// cube probes alone, so a probe's place in one says nothing about its place in the other;
// m_RecordIndex links a probe to its record.
TEST_F(ReflectionProbeTest, EnabledCubeProbesGetRecordsAndOtherTypesNone)
{
    ReflectionProbe* a = NewProbe("A");
    ReflectionProbe* single = NewProbe("Single", false);
    ReflectionProbe* b = NewProbe("B");
    ASSERT_TRUE(a != nullptr && single != nullptr && b != nullptr);
    single->m_Type = int32_t(ReflectionProbeType::kSingleView);
    // Activated after B although created before it, so it joins last: order of joining is order of
    // activation.
    GameObjectActivate(single->GetGameObject());
    a->m_Importance = 3;
    a->GetTransformPtr()->SetPosition(Vector3f(4, 0, 0));
    Texture2D* baked = NewTexture2D();
    ASSERT_NE(baked, nullptr);
    a->m_BakedTexture = PPtr<Texture>(baked);
    EXPECT_EQ(Enabled(), (Names{"A", "B", "Single"})) << "in the order they joined";
    // The importance, position and texture were changed after A had joined. The rebuild copies the
    // current values into the records.
    Manager().RebuildProbeRecords();
    ASSERT_EQ(Manager().GetRecords().size(), 2u) << "the single view keeps out of the records";
    EXPECT_EQ(a->m_RecordIndex, 0);
    EXPECT_EQ(b->m_RecordIndex, 1);
    EXPECT_EQ(Manager().GetRecords()[0].probeInstanceID, a->GetInstanceID());
    EXPECT_EQ(Manager().GetRecords()[0].importance, 3);
    // Row 0, column 3 of the matrix is the X translation. The bounds below have to agree with it.
    EXPECT_EQ(Manager().GetRecords()[0].localToWorld.Get(0, 3), 4.0f);
    EXPECT_EQ(Manager().GetBounds()[0].center.x, 4.0f);
    EXPECT_EQ(Manager().GetRecords()[1].probeInstanceID, b->GetInstanceID());
    EXPECT_EQ(Manager().GetRecords()[0].texture, baked->GetTextureID());
    EXPECT_EQ(Manager().GetRecords()[0].textureInstanceID, baked->GetInstanceID());
    EXPECT_EQ(Manager().GetRecords()[1].textureInstanceID, 0) << "no texture";

    // The enabled list goes from A, B, Single to Single, B, because the last entry fills the gap.
    // Anything that holds an index into that list is out of date after a removal.
    a->SetEnabled(false);
    EXPECT_EQ(Enabled(), (Names{"Single", "B"})) << "swapped with the last";
    EXPECT_EQ(a->m_RecordIndex, -1);
    // No rebuild is requested here: leaving the manager is enough to drop A's record and renumber
    // B from 1 to 0.
    ASSERT_EQ(Manager().GetRecords().size(), 1u);
    EXPECT_EQ(b->m_RecordIndex, 0);

    // The default reflection fills the default blend data.
    EXPECT_EQ(Manager().GetDefaultBlendData().slots[0].boxExtents.x, __builtin_inff());
    EXPECT_EQ(Manager().GetDefaultBlendData().blendFactor, 0.0f);
}

// Compares the queued steps with the mode. All faces at once gives three steps with mask 63;
// individual faces gives six single-bit steps and then the two closing ones, eight in all; no time
// slicing gives one step in the immediate queue. An unknown mode is queued like all faces at once.
TEST_F(ReflectionProbeTest, RefreshRequestsScheduleByTimeSlicingMode)
{
    struct Case
    {
        ReflectionProbeTimeSlicingMode mode;
        size_t immediate;
        std::vector<std::pair<int32_t, int32_t>> sliced; // (kind, mask)
    } cases[] = {
        {ReflectionProbeTimeSlicingMode::kAllFacesAtOnce, 0, {{0, 63}, {1, 63}, {2, 63}}},
        {ReflectionProbeTimeSlicingMode::kIndividualFaces,
         0,
         {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {0, 32}, {1, 63}, {2, 63}}},
        {ReflectionProbeTimeSlicingMode::kNoTimeSlicing, 1, {}},
        {static_cast<ReflectionProbeTimeSlicingMode>(9), 0, {{0, 63}, {1, 63}, {2, 63}}},
    };
    for (const Case& c : cases)
    {
        // A scripted probe adds no steps by joining, so what the queues hold comes from the
        // requests below.
        ReflectionProbe* probe = NewRealtimeProbe("Probe", ReflectionProbeRefreshMode::kViaScripting);
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(Manager().GetImmediateSteps().empty());
        // The result is the render ID of the refresh, and a caller can use it to recognise the
        // same refresh when it asks again.
        const int32_t id = Manager().RequestProbeRefresh(*probe, c.mode, nullptr, false);
        EXPECT_TRUE(probe->m_RefreshPending) << int(c.mode);
        EXPECT_EQ(Manager().GetImmediateSteps().size(), c.immediate) << int(c.mode);
        std::vector<std::pair<int32_t, int32_t>> sliced;
        for (const ProbeRefreshStep& step : Manager().GetTimeSlicedSteps())
            sliced.emplace_back(int32_t(step.kind), step.faceMask);
        EXPECT_EQ(sliced, c.sliced) << int(c.mode);
        // A second request while pending changes nothing and answers the same id.
        EXPECT_EQ(Manager().RequestProbeRefresh(*probe, c.mode, nullptr, false), id);
        EXPECT_EQ(Manager().GetTimeSlicedSteps().size(), c.sliced.size());
        EXPECT_EQ(Manager().GetImmediateSteps().size(), c.immediate);
        // Forcing starts over: the old steps go.
        Manager().RequestProbeRefresh(*probe, c.mode, nullptr, true);
        // An equal count shows replacement: in the all-faces mode there are 3 steps again, where
        // adding to the old ones would leave 6.
        EXPECT_EQ(Manager().GetTimeSlicedSteps().size(), c.sliced.size());
        // Removal clears both queues, which also gives the next case an empty start.
        probe->SetEnabled(false);
        EXPECT_TRUE(Manager().GetTimeSlicedSteps().empty()) << "a removed probe's steps go";
        EXPECT_TRUE(Manager().GetImmediateSteps().empty());
    }
}

// A probe outside the manager's list cannot be refreshed, not even with the force flag. The
// request logs, queues nothing and answers the render ID the probe already had.
TEST_F(ReflectionProbeTest, ADisabledProbeIsRefusedAndKeepsItsState)
{
    ReflectionProbe* probe = NewRealtimeProbe("Off", ReflectionProbeRefreshMode::kViaScripting);
    ASSERT_NE(probe, nullptr);
    probe->SetEnabled(false);
    // A recognisable value, so the answer below can be traced to this field and not to a newly
    // issued ID.
    probe->m_RenderID = 42;
    LogCapture capture;
    EXPECT_EQ(
        Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kAllFacesAtOnce, nullptr, true),
        42);
    EXPECT_EQ(capture.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1u);
    EXPECT_FALSE(probe->m_RefreshPending);
    EXPECT_TRUE(Manager().GetTimeSlicedSteps().empty());
}

// Six face steps and two closing steps make eight calls. ProcessRefreshSteps returns true in the
// call that finishes a probe, here the eighth, and false again in the ninth, when nothing is left
// to run.
TEST_F(ReflectionProbeTest, OneStepRunsPerFrameSoOneFacePerStepTakesEightFrames)
{
    ReflectionProbe* probe = NewRealtimeProbe("Sliced", ReflectionProbeRefreshMode::kViaScripting);
    ASSERT_NE(probe, nullptr);
    // 16 is the lowest resolution a probe texture can have, so no warning or correction comes into
    // play.
    probe->m_Resolution = 16;
    Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kIndividualFaces, nullptr, false);
    std::vector<bool> finished;
    for (int frame = 0; frame < 9; ++frame)
        finished.push_back(Manager().ProcessRefreshSteps());
    EXPECT_EQ(finished, (std::vector<bool>{false, false, false, false, false, false, false, true, false}));
    ASSERT_EQ(g_Renders.size(), 6u);
    // The faces come in ascending bit order: 1, 2, 4, 8, 16, 32. The closing steps render no faces
    // and leave no entry.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(g_Renders[i].second, 1 << i);
    EXPECT_FALSE(probe->m_RefreshPending);
    EXPECT_TRUE(probe->m_HasRealtimeTexture);
    EXPECT_FALSE(probe->m_Dirty);
    ASSERT_NE(probe->m_RealtimeTexture, nullptr);
    // With no target set, the finished refresh moves the probe from its baked texture to its own
    // realtime one.
    EXPECT_EQ(probe->GetProbeTexture(), probe->m_RealtimeTexture->GetInstanceID());
    EXPECT_EQ(probe->m_WorkPair, nullptr) << "the pair went back to the pool";
    ASSERT_EQ(Manager().GetTexturePairs().size(), 1u);
    // A finished refresh marks the pair free but leaves it in the pool, ready for the next probe
    // with the same key.
    EXPECT_TRUE(Manager().GetTexturePairs()[0]->available);
    // The record now shows the realtime texture.
    Manager().RebuildProbeRecords();
    EXPECT_EQ(Manager().GetRecords()[0].textureInstanceID, probe->m_RealtimeTexture->GetInstanceID());
}

TEST_F(ReflectionProbeTest, QueuedStepsWaitWhileRealtimeProbesAreOffInTheQualityLevel)
{
    ReflectionProbe* probe = NewRealtimeProbe("Waiting", ReflectionProbeRefreshMode::kViaScripting);
    ASSERT_NE(probe, nullptr);
    // Switched off after the probe is made, so the request meets a registered, enabled probe and
    // the quality switch is the one thing holding it back.
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = false;
    // The request is still accepted and its three steps are queued. The switch is looked at when
    // steps run, not when they are scheduled.
    Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kAllFacesAtOnce, nullptr, false);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(Manager().ProcessRefreshSteps());
    EXPECT_EQ(Manager().GetTimeSlicedSteps().size(), 3u);
    EXPECT_TRUE(g_Renders.empty());
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = true;
    // One call runs one time-sliced step, here the render with all six faces, so there is one
    // entry although two steps remain.
    Manager().ProcessRefreshSteps();
    EXPECT_EQ(g_Renders.size(), 1u);
}

// The immediate step stays queued while the query answers false and runs in full on the first call
// after it turns true. With three bounces that one call renders, convolves and finishes three
// times, so an object reflected in itself picks up the earlier passes.
TEST_F(ReflectionProbeTest, AnOnAwakeProbeWaitsForGlobalIlluminationAndBouncesRepeatTheRefresh)
{
    settings->m_ReflectionBounces = 3;
    // Cleared before the probe is made, so no refresh can slip through on activation.
    g_GIReady = false;
    ReflectionProbe* awake = NewRealtimeProbe("Awake", ReflectionProbeRefreshMode::kOnAwake);
    ASSERT_NE(awake, nullptr);
    // Awake is called by hand and asks for a refresh. A pending probe takes no second one, so
    // repeated awakes leave a single step.
    awake->AwakeFromLoad(kAwakeFromCode);
    ASSERT_EQ(Manager().GetImmediateSteps().size(), 1u) << "one full refresh however often it is asked";
    awake->AwakeFromLoad(kAwakeFromCode);
    ASSERT_EQ(Manager().GetImmediateSteps().size(), 1u);
    Manager().ProcessRefreshSteps();
    EXPECT_TRUE(g_Renders.empty()) << "waiting for global illumination";
    EXPECT_EQ(Manager().GetImmediateSteps().size(), 1u);
    g_GIReady = true;
    Manager().ProcessRefreshSteps();
    EXPECT_EQ(g_Renders.size(), 3u) << "three bounces: rendered, convolved and finished three times";
    EXPECT_EQ(Manager().GetStepRunCount(ProbeRefreshStepKind::kFinish), 3);
    EXPECT_TRUE(Manager().GetImmediateSteps().empty());
    EXPECT_TRUE(awake->m_HasRealtimeTexture);
}

// Goes through the render manager's off-screen walk instead of ProcessRefreshSteps, so it also
// proves that the walk schedules and runs probe refreshes.
TEST_F(ReflectionProbeTest, AnEveryFrameProbeRefreshesFromTheRenderManagersWalk)
{
    ReflectionProbe* probe = NewRealtimeProbe("Every", ReflectionProbeRefreshMode::kEveryFrame);
    ASSERT_NE(probe, nullptr);
    // Without time slicing a refresh is complete within one walk. A sliced refresh would need
    // several, and the second walk would not add a second render.
    probe->m_TimeSlicingMode = int32_t(ReflectionProbeTimeSlicingMode::kNoTimeSlicing);
    ASSERT_EQ(Manager().GetImmediateSteps().size(), 1u) << "joining the manager schedules a refresh";
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_EQ(g_Renders.size(), 1u);
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_EQ(g_Renders.size(), 2u) << "and again every frame";
}

// The face render of one probe asks for a refresh of another. The manager refuses while a step is
// running, logs the probe's name and leaves its queues alone, so steps cannot add steps under the
// loop that runs them.
TEST_F(ReflectionProbeTest, SchedulingFromInsideAStepIsRefused)
{
    // Static, because a lambda that captures nothing is what converts to a plain function pointer,
    // and such a lambda can still reach a static local.
    static ReflectionProbe* s_Other = nullptr;
    ReflectionProbe* probe = NewRealtimeProbe("Outer", ReflectionProbeRefreshMode::kViaScripting);
    s_Other = NewRealtimeProbe("Inner", ReflectionProbeRefreshMode::kViaScripting);
    ASSERT_TRUE(probe != nullptr && s_Other != nullptr);
    // Replaces RecordRender for the rest of this test; SetUp installs that one again for the next.
    SetReflectionProbeRenderFacesFunction(
        [](ProbeTexturePair&, ReflectionProbe&, int32_t, bool)
        {
            ReflectionProbes::Get()->RequestProbeRefresh(
                *s_Other, ReflectionProbeTimeSlicingMode::kAllFacesAtOnce, nullptr, false);
        });
    // An immediate refresh, so the single ProcessRefreshSteps call below is sure to reach the
    // render function.
    Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kNoTimeSlicing, nullptr, false);
    LogCapture capture;
    Manager().ProcessRefreshSteps();
    EXPECT_EQ(
        capture.Count("Reflection Probe 'Inner' cannot schedule a refresh at this point. Recursive rendering "
                      "has been detected."),
        1u);
    EXPECT_FALSE(s_Other->m_RefreshPending) << "the refused request left the probe as it was";
    EXPECT_TRUE(Manager().GetTimeSlicedSteps().empty());
    // The block lasts no longer than the running step.
    EXPECT_TRUE(Manager().IsSchedulingAllowed());
    // The static outlives the test and the probe does not, so the pointer is cleared before
    // TearDown destroys the object.
    s_Other = nullptr;
}

// The allowed range is 16 to 2048 with both ends included: 8 is raised to 16, 4096 lowered to
// 2048, and each correction logs one warning. 16 and 2048 pass without a message.
TEST_F(ReflectionProbeTest, ProbeTexturesAreBroughtIntoTheirResolutionRange)
{
    struct Case
    {
        int32_t resolution;
        int32_t width;
        const char* warning;
    } cases[] = {
        {8, 16,
         "The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this resolution "
         "instead when "
         "baking the cubemap."},
        {16, 16, nullptr},
        {2048, 2048, nullptr},
        {4096, 2048,
         "The maximum cubemap resolution is 2048. The reflection probe 'Probe' will use this resolution "
         "instead "
         "when baking the cubemap."},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = NewProbe("Probe");
        ASSERT_NE(probe, nullptr);
        // The field is set directly and keeps its value. The correction applies to the texture
        // that is made.
        probe->m_Resolution = c.resolution;
        LogCapture capture;
        RenderTexture* texture = CreateProbeRenderTexture(*probe, true);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.resolution;
        EXPECT_EQ(texture->GetDataHeight(), c.width) << c.resolution;
        EXPECT_EQ(texture->GetDimension(), kTexDimCube);
        EXPECT_EQ(texture->GetHideFlags(), kReflectionProbeHideFlags);
        EXPECT_STREQ(texture->GetName(), "Probe");
        EXPECT_EQ(texture->GetDescriptor().depthFormat, kDepthFormatNone);
        // The texture has a mip chain that is not filled automatically, so the smaller levels hold
        // nothing useful until something writes them.
        EXPECT_NE(texture->GetDescriptor().flags & kRTFlagMipMap, 0u);
        EXPECT_EQ(texture->GetDescriptor().flags & kRTFlagAutoGenerateMips, 0u);
        EXPECT_EQ(texture->GetDescriptor().colorFormat, kRTFormatDefaultHDR);
        // Where no warning is expected, the search is for "cubemap resolution", a phrase both
        // warnings contain, so either of them would be caught.
        EXPECT_EQ(capture.Count(c.warning != nullptr ? c.warning : "cubemap resolution"),
                  c.warning != nullptr ? 1u : 0u)
            << c.resolution;
        // The created texture belongs to the caller, and TearDown knows nothing of it.
        DestroyReflectionProbeObject(texture);
    }
}

// The key depends on resolution and HDR, so A and B share one at 32 pixels, while Small at 16 or B
// without HDR gets another. Acquiring looks for a free pair with the same key and makes a new one
// if there is none.
TEST_F(ReflectionProbeTest, TexturePairsAreReusedByKey)
{
    ReflectionProbe* a = NewProbe("A");
    ReflectionProbe* b = NewProbe("B");
    ReflectionProbe* small = NewProbe("Small");
    ASSERT_TRUE(a != nullptr && b != nullptr && small != nullptr);
    a->m_Resolution = b->m_Resolution = 32;
    small->m_Resolution = 16;
    EXPECT_EQ(Manager().ComputeTexturePairKey(*a), Manager().ComputeTexturePairKey(*b));
    EXPECT_NE(Manager().ComputeTexturePairKey(*a), Manager().ComputeTexturePairKey(*small));
    b->m_HDR = false;
    EXPECT_NE(Manager().ComputeTexturePairKey(*a), Manager().ComputeTexturePairKey(*b));
    b->m_HDR = true;
    ProbeTexturePair* first = Manager().AcquireTexturePair(*a);
    ProbeTexturePair* second = Manager().AcquireTexturePair(*b);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_NE(first, second) << "a taken pair is not handed out again";
    // Releasing puts the pair back without destroying it, so the next request with that key gets
    // the same pointer.
    Manager().ReleaseTexturePair(first);
    EXPECT_EQ(Manager().AcquireTexturePair(*b), first);
    EXPECT_NE(Manager().AcquireTexturePair(*small), first);
    // The first pair, the second, and the one for the 16-pixel key. Reuse of the first added
    // nothing.
    EXPECT_EQ(Manager().GetTexturePairs().size(), 3u);
    Manager().ReleaseTexturePair(second);
    Manager().PurgeTexturePairs(true);
    EXPECT_EQ(Manager().GetTexturePairs().size(), 2u) << "only the free pair goes";
    // Releasing marks a pair free and leaves the list as it is, so it can be done while walking
    // the list. TearDown's purge can then take them.
    for (ProbeTexturePair* pair : Manager().GetTexturePairs())
        Manager().ReleaseTexturePair(pair);
}

// The camera is made on first request and kept by the manager, so repeated requests give the same
// object until it is destroyed.
TEST_F(ReflectionProbeTest, TheProbeCameraIsHiddenDisabledAndMadeOnce)
{
    Camera* camera = Manager().GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Manager().GetProbeCamera(), camera);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), kReflectionProbeHideFlags);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetCameraType(), CameraType::kReflection);
    Manager().DestroyProbeCamera();
    Camera* again = Manager().GetProbeCamera();
    // The new pointer is not compared with the old one, since a new object may be placed at the
    // old address.
    ASSERT_NE(again, nullptr) << "made again when it no longer resolves";
}

// Anchors are keyed by the transform's instance ID. Two adds give one anchor with two references,
// and ID 0, which stands for no anchor, is ignored.
TEST_F(ReflectionProbeTest, AnchorsAreCountedAndFollowTheirTransforms)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    GameObject* anchorObject = NewGameObject("Anchor");
    ASSERT_NE(anchorObject, nullptr);
    Transform* anchor = static_cast<Transform*>(GameObjectGetTransform(*anchorObject));
    anchor->SetPosition(Vector3f(1, 2, 3));
    const int32_t id = anchor->GetInstanceID();
    anchors.AddAnchor(id);
    anchors.AddAnchor(id);
    anchors.AddAnchor(0);
    EXPECT_EQ(anchors.GetReferenceCount(id), 2);
    EXPECT_EQ(anchors.GetAnchorCount(), 1u);
    Vector3f position;
    ASSERT_TRUE(anchors.GetAnchorPosition(id, position));
    EXPECT_EQ(position.y, 2.0f);
    anchor->SetPosition(Vector3f(5, 6, 7));
    // The manager hands out a cached position, which the move above does not touch. This call
    // brings the cache up to date.
    anchors.UpdateAnchors();
    ASSERT_TRUE(anchors.GetAnchorPosition(id, position));
    EXPECT_EQ(position.x, 5.0f) << "the change system saw the move";

    // A renderer box anchored to a plain transform is moved onto it; one anchored nowhere is kept.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The box keeps its extents and takes the anchor's position as its centre, here (5, 6, 7). An
    // index of -1 says that the anchor has no cube probe of its own.
    ProbeSelection selection = GetProbeSelectionBox(id, bounds);
    EXPECT_EQ(selection.center.z, 7.0f);
    EXPECT_EQ(selection.extents.x, 1.0f);
    EXPECT_EQ(selection.anchorProbeIndex, -1);
    selection = GetProbeSelectionBox(0, bounds);
    EXPECT_EQ(selection.center.z, 0.0f);

    // Adds and removes have to balance: the first removal leaves one reference and the anchor in
    // place, the second drops it.
    anchors.RemoveAnchor(id);
    EXPECT_EQ(anchors.GetReferenceCount(id), 1);
    anchors.RemoveAnchor(id);
    EXPECT_FALSE(anchors.IsAnchor(id));
}

// Every render-node preparation (each camera cull's, each shadow caster set's) first brings the
// anchors' cached positions up to date, so a moved anchor is where the nodes' probe selection looks,
// even when the preparation has no renderers.
TEST_F(ReflectionProbeTest, PreparingRenderNodesBringsTheAnchorsUpToDate)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    GameObject* anchorObject = NewGameObject("Anchor");
    ASSERT_NE(anchorObject, nullptr);
    Transform* anchor = static_cast<Transform*>(GameObjectGetTransform(*anchorObject));
    anchor->SetPosition(Vector3f(1, 2, 3));
    const int32_t id = anchor->GetInstanceID();
    // Uses the free functions that other code calls, and the check below shows that they reach the
    // same table as the manager's own methods.
    ProbeAnchorAddReference(id);
    ASSERT_TRUE(anchors.IsAnchor(id));
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    struct Step
    {
        const char* name;
        Vector3f moveTo;
    };
    // Two moves, so that an update done just once, on the first preparation, would fail at the
    // second step.
    const Step steps[] = {
        {"a first move", Vector3f(5, 6, 7)},
        {"a second move", Vector3f(-4, 0, 9)},
    };
    for (const Step& step : steps)
    {
        anchor->SetPosition(step.moveTo);
        RenderNodeQueue queue(kMemRenderer);
        // An empty culling result. The preparation reports false because there is nothing to
        // prepare, yet the anchors are updated before that.
        const RenderNodeCullingOutput nothing;
        EXPECT_FALSE(PrepareRenderNodesNow(nothing, RenderNodePrepareFlags::kNone, queue)) << step.name;
        Vector3f position;
        ASSERT_TRUE(anchors.GetAnchorPosition(id, position)) << step.name;
        EXPECT_EQ(position, step.moveTo) << step.name;
        EXPECT_EQ(GetProbeSelectionBox(id, bounds).center, step.moveTo) << step.name;
    }
    ProbeAnchorRemoveReference(id);
    EXPECT_FALSE(anchors.IsAnchor(id));
}

// Destroying the transform does not drop the references held on it. The ID moves to the pending
// state, keeps answering with its last position and is tried again on each update, until its
// holder removes the reference.
TEST_F(ReflectionProbeTest, ADestroyedAnchorStaysPendingWithItsLastPosition)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    // Made directly and not through a fixture helper, since the test destroys the object itself.
    GameObject* anchorObject = CreateGameObjectWithComponentsFlags("Doomed", true, 0, "Transform", nullptr);
    ASSERT_NE(anchorObject, nullptr);
    Transform* anchor = static_cast<Transform*>(GameObjectGetTransform(*anchorObject));
    anchor->SetPosition(Vector3f(3, 0, 0));
    const int32_t id = anchor->GetInstanceID();
    anchors.AddAnchor(id);
    DestroyObjectImmediately(anchorObject, true);
    EXPECT_TRUE(anchors.IsPending(id));
    anchors.UpdateAnchors();
    EXPECT_TRUE(anchors.IsPending(id)) << "it does not resolve";
    Vector3f position;
    ASSERT_TRUE(anchors.GetAnchorPosition(id, position));
    EXPECT_EQ(position.x, 3.0f);
    // The single reference goes, and with it both the anchor and its pending entry.
    anchors.RemoveAnchor(id);
    EXPECT_FALSE(anchors.IsPending(id));
    EXPECT_FALSE(anchors.IsAnchor(id));
}

// An anchor whose object carries a cube probe picks that probe instead of moving the box. The
// selection names the probe by record index and importance and keeps the renderer's own bounds.
TEST_F(ReflectionProbeTest, AnAnchorWithItsOwnCubeProbeNamesThatProbe)
{
    ReflectionProbe* probe = NewProbe("Anchored");
    ASSERT_NE(probe, nullptr);
    probe->m_Importance = 4;
    // The selection reads the record index and the importance, and both are settled by a rebuild.
    Manager().RebuildProbeRecords();
    const AABB bounds(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
    const ProbeSelection selection = GetProbeSelectionBox(probe->GetTransformPtr()->GetInstanceID(), bounds);
    EXPECT_EQ(selection.anchorProbeIndex, 0);
    EXPECT_EQ(selection.anchorProbeImportance, 4);
    EXPECT_EQ(selection.center.x, 50.0f) << "the renderer's own box";
    // The snapshot's blend: that probe alone, factor 1, though the renderer is outside its box.
    ProbeCullingSnapshot snapshot;
    // The blend works from this copy of the records, so the index stored in the node has to come
    // from the same state of the list.
    TakeProbeCullingSnapshot(snapshot);
    ASSERT_EQ(snapshot.records.size(), 1u);
    ProbeBlendNode node;
    node.usage = 1;
    node.selectionBox = bounds;
    node.anchorProbe = uint16_t(selection.anchorProbeIndex);
    node.anchorImportance = selection.anchorProbeImportance;
    // Left empty, so the probe cannot be found through visibility. The anchor is the sole way it
    // gets into the result.
    dynamic_array<VisibleProbeEntry> visible(kMemTempAlloc);
    ReflectionProbeBlendData data;
    ComputeProbeBlendData(snapshot, visible, nullptr, 0, node, data);
    EXPECT_EQ(data.blendFactor, 1.0f);
    EXPECT_EQ(data.slots[0].texture, snapshot.records[0].texture);
    // Half the default box size of 10. The probe's box spans -5 to 5 in X and the renderer 49 to
    // 51, so overlap cannot have chosen it.
    EXPECT_EQ(data.slots[0].boxExtents.x, 5.0f);
}
// The same selection as seen in a render node: slot 0 of reflectionProbes gets the record index,
// slot 1 the importance, and both are -1 without an anchor probe.
TEST_F(ReflectionProbeTest, RenderNodesSeeTheirAnchorsProbeAndBox)
{
    ReflectionProbe* probe = NewProbe("Anchor probe");
    ASSERT_NE(probe, nullptr);
    probe->m_Importance = 6;
    Manager().RebuildProbeRecords();
    GameObject* plainObject = NewGameObject("Plain anchor");
    ASSERT_NE(plainObject, nullptr);
    Transform* plain = static_cast<Transform*>(GameObjectGetTransform(*plainObject));
    plain->SetPosition(Vector3f(0, 9, 0));
    struct Case
    {
        const char* what;
        int32_t anchor;
        Vector3f center;
        int16_t index, importance;
    } cases[] = {
        {"no anchor", 0, {1, 1, 1}, -1, -1},
        {"an anchor with a cube probe", probe->GetTransformPtr()->GetInstanceID(), {1, 1, 1}, 0, 6},
        {"a plain anchor", plain->GetInstanceID(), {0, 9, 0}, -1, -1},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.worldAABB = AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
        RenderNodeSetProbeData(c.anchor, nullptr, 0xFFFF, nullptr, node);
        // Y is enough to tell the cases apart: 1 is the renderer's own centre and 9 is the plain
        // anchor's. The extent stays 2 in all three.
        EXPECT_EQ(node.probeBlendBounds.m_Center.y, c.center.y) << c.what;
        EXPECT_EQ(node.probeBlendBounds.m_Extent.x, 2.0f) << c.what;
        EXPECT_EQ(node.reflectionProbes[0], c.index) << c.what;
        EXPECT_EQ(node.reflectionProbes[1], c.importance) << c.what;
    }
}
// The settings push their reflection to the manager when they are applied. Setting the fields
// alone does not reach it.
TEST_F(ReflectionProbeTest, TheRenderSettingsHandOverTheDefaultReflection)
{
    auto* cubemap = static_cast<Cubemap*>(NewObjectOfType(Cubemap::GetClassRuntimeType()));
    ASSERT_NE(cubemap, nullptr);
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection = PPtr<Cubemap>(cubemap);
    settings->m_ReflectionIntensity = 0.5f;
    settings->ApplyAllSettings();
    EXPECT_EQ(Manager().GetDefaultTexture(), cubemap);
    EXPECT_EQ(Manager().GetDefaultIntensity(), 0.5f);
    EXPECT_EQ(Manager().GetDefaultBlendData().slots[0].texture, cubemap->GetTextureID());
    // Both slots carry the same texture, so the default reflection looks the same at any blend
    // factor.
    EXPECT_EQ(Manager().GetDefaultBlendData().slots[1].texture, cubemap->GetTextureID());
    Manager().SetDefaultReflection(nullptr, 1.0f);
    EXPECT_EQ(Manager().GetDefaultTexture(), nullptr);
}

// When a refresh renders into a caller's target, the probe shows the target and gives up the
// texture it made earlier.
TEST_F(ReflectionProbeTest, ARefreshIntoATargetLeavesTheProbeWithoutATextureOfItsOwn)
{
    ReflectionProbe* probe = NewRealtimeProbe("Targeted", ReflectionProbeRefreshMode::kViaScripting);
    ASSERT_NE(probe, nullptr);
    // A first refresh gives the probe its own texture.
    Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kNoTimeSlicing, nullptr, false);
    Manager().ProcessRefreshSteps();
    ASSERT_NE(probe->m_RealtimeTexture, nullptr);
    RenderTexture* target = NewTexture(32, 32, kRTFormatARGB32, 1);
    target->SetDimension(kTexDimCube);
    Manager().RequestProbeRefresh(*probe, ReflectionProbeTimeSlicingMode::kNoTimeSlicing, target, false);
    // With a target set, its width of 32 replaces the probe's resolution of 128 in the key, so the
    // pair from the first refresh does not fit and a second one is made.
    EXPECT_NE(Manager().ComputeTexturePairKey(*probe), Hash128()) << "keyed by the target's width";
    Manager().ProcessRefreshSteps();
    EXPECT_EQ(probe->m_RealtimeTexture, nullptr) << "its own texture went";
    EXPECT_EQ(probe->GetProbeTexture(), target->GetInstanceID());
    ASSERT_EQ(Manager().GetTexturePairs().size(), 2u) << "a 32-pixel pair beside the 128-pixel one";
    for (ProbeTexturePair* pair : Manager().GetTexturePairs())
    {
        EXPECT_TRUE(pair->available);
        ASSERT_NE(pair->textures[0], nullptr);
    }
    // New pairs are added at the end of the list, so index 1 is the pair of the second refresh.
    EXPECT_EQ(Manager().GetTexturePairs()[1]->textures[0]->GetDataWidth(), 32);
}

// Both pairs have the same key. The second is made because the first is still taken, so the purge
// has one taken and one free pair to tell apart.
TEST_F(ReflectionProbeTest, AnActiveSceneChangePurgesTheFreePairs)
{
    ReflectionProbe* probe = NewProbe("Probe");
    ASSERT_NE(probe, nullptr);
    ProbeTexturePair* taken = Manager().AcquireTexturePair(*probe);
    ProbeTexturePair* free = Manager().AcquireTexturePair(*probe);
    Manager().ReleaseTexturePair(free);
    ASSERT_EQ(Manager().GetTexturePairs().size(), 2u);
    // Raises the callback by hand. The two null scenes suffice, as the purge follows from the
    // event itself.
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].InvokeAllWith<DurezScene*, DurezScene*>(nullptr,
                                                                                                    nullptr);
    ASSERT_EQ(Manager().GetTexturePairs().size(), 1u);
    EXPECT_EQ(Manager().GetTexturePairs()[0], taken);
    Manager().ReleaseTexturePair(taken);
}

// IsProbeHDR combines the probe's wish with what the device can do and changes nothing. Awake is
// what clears m_HDR, with a warning, and it does so for realtime probes; a baked probe keeps its
// flag.
TEST_F(ReflectionProbeTest, HDRIsDroppedWithAWarningOnADeviceWithoutHDRTargets)
{
    // No default HDR format means no HDR targets. SetUp restores the value for the next test.
    GetGraphicsCaps().defaultHDRColorFormat = 0;
    ReflectionProbe* probe = NewProbe("Hdr", false);
    ASSERT_NE(probe, nullptr);
    probe->m_Mode = int32_t(ReflectionProbeMode::kRealtime);
    probe->m_RefreshMode = int32_t(ReflectionProbeRefreshMode::kViaScripting);
    EXPECT_TRUE(probe->m_HDR);
    EXPECT_FALSE(probe->IsProbeHDR()) << "asked for, but the device has none";
    LogCapture capture;
    probe->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(capture.Count("HDR Render Texture not supported, disabling HDR on reflection probe."), 1u);
    EXPECT_FALSE(probe->m_HDR);
    probe->AwakeFromLoad(kAwakeFromCode);
    // The same capture spans both awakes, so a count that stays at 1 shows that the second one was
    // silent.
    EXPECT_EQ(capture.Count("HDR Render Texture not supported"), 1u) << "said once: the flag is off now";
    ReflectionProbe* baked = NewProbe("Baked");
    ASSERT_NE(baked, nullptr);
    // A new capture starts at zero, apart from the warning the first one has already counted.
    LogCapture quiet;
    baked->AwakeFromLoad(kAwakeFromCode);
    EXPECT_TRUE(baked->m_HDR) << "only realtime probes render";
    EXPECT_EQ(quiet.Count("HDR Render Texture"), 0u);
}
} // namespace
