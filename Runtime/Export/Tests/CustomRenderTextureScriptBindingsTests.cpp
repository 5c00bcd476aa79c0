// RazezAraruz.CustomRenderTexture through its managed members and the engine's manager: construction
// registers the texture, the settings and zones cross unchanged, the stored form keeps them, and the
// manager's frame initialises and updates the texture (faces by mask, zones as requests, a texture
// after the textures it reads, a second buffer for double buffering).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;

// Records the targets made active (face, slice), clears and procedural draws.
class UpdateRecordingDevice : public GfxDeviceNull
{
public:
    // Remembers the target before passing the call on, so the base class still does its own work
    // and later draws can be matched to this face and slice.
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        targets.push_back({setup.cubemapFace, setup.depthSlice});
        GfxDeviceNull::SetRenderTargets(setup);
    }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back(color);
        GfxDeviceNull::Clear(flags, color, depth, stencil);
    }
    // A draw does not name its target, so it is labelled with the one set last. The -9 marks a
    // draw issued before any target was set and cannot be mistaken for a face or slice the tests
    // expect.
    void DrawNullGeometry(int, int vertexCount, int instanceCount) override
    {
        draws.push_back({targets.empty() ? -9 : targets.back().first,
                         targets.empty() ? -9 : targets.back().second, vertexCount, instanceCount});
    }
    struct Draw
    {
        int face, slice, vertices, instances;
    };
    // These lists grow for the whole test. Tests that look at one frame clear draws first; targets
    // is left alone because the next draw still needs its last entry.
    std::vector<std::pair<int, int>> targets;
    std::vector<ColorRGBAf> clears;
    std::vector<Draw> draws;
};

// Gives each test a recording device, a texture manager and one shader shared by the materials it
// creates.
class CustomRenderTextureScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        graphics.Install(device);
        graphics.AllowRenderTargets();
        // The manager has to exist before the first texture, because constructing a
        // CustomRenderTexture registers it there.
        CreateCustomRenderTextureManager();
        shader = Produce<Shader>();
        BuildTestShader(*shader, "Tests/Update", 2, false);
    }
    // The order matters. Textures unregister from the manager when they are destroyed, so the
    // manager goes only after the base TearDown has destroyed the objects listed for it, and the
    // graphics state is restored last.
    void TearDown() override
    {
        // The copy material exists only if something in the test asked for it. It is destroyed
        // before the blit table is cleared, since the table is how it is found.
        if (Material* blit = GetBlitMaterial(BlitMaterialKind::kCopy))
            DestroyObjectImmediately(blit);
        ClearBlitMaterials();
        EngineTest::TearDown();
        DestroyCustomRenderTextureManager();
        graphics.Restore();
    }
    // Creates a native object and lists it for destruction by instance ID. As the list holds no
    // pointer, a test may destroy the object early itself.
    template <class T>
    T* Produce()
    {
        Object* object = NewObjectOfType(T::GetClassRuntimeType());
        DestroyAtTearDown(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // The wrapper is returned even when no native texture stands behind it, so that the test can
    // assert on Native() and report the failure.
    RA::CustomRenderTexture* NewTexture(int size = 16)
    {
        RA::CustomRenderTexture* texture = RA::CustomRenderTexture::New(size, size, kRTFormatARGB32);
        if (::CustomRenderTexture* native = Native(texture))
            DestroyAtTearDown(native->GetInstanceID());
        return texture;
    }
    // Returns null both for a wrapper without a native object and for one whose object is of
    // another type, so the cast is made only after the type check.
    static ::CustomRenderTexture* Native(RA::CustomRenderTexture* wrapper)
    {
        Object* object = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        return object != nullptr && object->Is<::CustomRenderTexture>()
                   ? static_cast<::CustomRenderTexture*>(object)
                   : nullptr;
    }
    // Each call makes a separate material over the shared shader, so setting a property on one
    // leaves the others as they were.
    RA::Material* NewMaterial()
    {
        RA::Material* material = RA::Material::New(
            static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader))));
        DestroyAtTearDown(NativePtrFromManagedObject(ScriptingObjectPtr(material))->GetInstanceID());
        return material;
    }
    static ::Material* NativeMaterial(RA::Material* wrapper)
    {
        return static_cast<::Material*>(NativePtrFromManagedObject(ScriptingObjectPtr(wrapper)));
    }
    // Copies the zones into a managed array of structs. No zones gives an array of length zero;
    // passing null to SetUpdateZones is tested separately.
    static scripting::Array* Zones(const std::vector<RA::CustomRenderTextureUpdateZone>& zones)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::ManagedClassOf<RA::CustomRenderTextureUpdateZone>::Get(),
                                intptr_t(zones.size()), nullptr);
        for (size_t i = 0; i < zones.size(); ++i)
            *static_cast<RA::CustomRenderTextureUpdateZone*>(scripting::ArrayElementAddress(array, i)) =
                zones[i];
        return array;
    }
    // The one size is used on all three axes, so in the volume test it is also the zone's extent
    // in z.
    static RA::CustomRenderTextureUpdateZone Zone(float x, float y, float z, float size, int pass = -1,
                                                  bool swap = false)
    {
        return RA::CustomRenderTextureUpdateZone{{x, y, z}, {size, size, size}, 0.0f, pass, swap};
    }
    // Runs one manager update with a frame number one higher than the last, starting from 1, so no
    // two calls in a test share a number.
    void Frame() { GetCustomRenderTextureManager()->Update(++frame, 0.5f, false); }

    // Declared before graphics, which is given this device in SetUp, so it is also destroyed after
    // it.
    UpdateRecordingDevice device;
    GraphicsTestState graphics;
    Shader* shader = nullptr;
    int32_t frame = 0;
};

TEST_F(CustomRenderTextureScriptBindings, ConstructionRegistersAndSettingsCrossUnchanged)
{
    RA::CustomRenderTexture* texture = NewTexture(32);
    ::CustomRenderTexture* native = Native(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetDescriptor().width, 32);
    EXPECT_EQ(GetCustomRenderTextureManager()->GetRegisteredCount(), 1u);

    texture->set_updateMode(2);
    texture->set_initializationMode(1);
    texture->set_initializationSource(1);
    texture->set_updatePeriod(0.25f);
    texture->set_shaderPass(1);
    // A value with separate bits, 5 being faces 0 and 2, which would not survive being reduced to
    // a single face or a flag.
    texture->set_cubemapFaceMask(5u);
    texture->set_doubleBuffered(true);
    texture->set_wrapUpdateZones(true);
    texture->set_updateZoneSpace(1);
    texture->set_initializationColor(RA::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(texture->get_updateMode(), 2);
    EXPECT_EQ(texture->get_initializationMode(), 1);
    EXPECT_EQ(texture->get_initializationSource(), 1);
    EXPECT_FLOAT_EQ(texture->get_updatePeriod(), 0.25f);
    EXPECT_EQ(texture->get_shaderPass(), 1);
    EXPECT_EQ(texture->get_cubemapFaceMask(), 5u);
    EXPECT_TRUE(texture->get_doubleBuffered());
    EXPECT_TRUE(texture->get_wrapUpdateZones());
    EXPECT_EQ(texture->get_updateZoneSpace(), 1);
    EXPECT_FLOAT_EQ(texture->get_initializationColor().b, 0.75f);

    RA::Material* material = NewMaterial();
    texture->set_material(material);
    // The pointers are compared, so the getter must return the very wrapper that was set and not a
    // new one for the same native material.
    EXPECT_EQ(texture->get_material(), material);
    texture->set_initializationMaterial(material);
    EXPECT_EQ(texture->get_initializationMaterial(), material);
    texture->set_material(nullptr);
    EXPECT_EQ(texture->get_material(), nullptr);

    // The two zones differ in each value read back below, which shows that their order is kept and
    // that pass and swap reach the native side.
    texture->SetUpdateZones(Zones({Zone(0.5f, 0.5f, 0.5f, 0.2f, 1, true), Zone(0.1f, 0.2f, 0.3f, 0.4f)}));
    ASSERT_EQ(texture->GetUpdateZoneCount(), 2);
    EXPECT_FLOAT_EQ(native->GetUpdateZones()[1].centerZ, 0.3f);
    EXPECT_EQ(native->GetUpdateZones()[0].passIndex, 1);
    EXPECT_TRUE(native->GetUpdateZones()[0].needSwap);
    texture->SetUpdateZones(nullptr);
    EXPECT_EQ(texture->GetUpdateZoneCount(), 0);

    // Destroying the texture takes it out of the manager at once, without waiting for a frame. Its
    // ID is still listed for TearDown.
    DestroyObjectImmediately(native);
    EXPECT_EQ(GetCustomRenderTextureManager()->GetRegisteredCount(), 0u);
}

TEST_F(CustomRenderTextureScriptBindings, TheStoredFormKeepsTheSettingsAndZones)
{
    ::CustomRenderTexture* written = Native(NewTexture(8));
    written->SetInitializationSource(kCustomRenderTextureInitFromMaterial);
    written->SetInitializationColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    written->SetUpdateMode(kCustomRenderTextureModeOnDemand);
    written->SetUpdatePeriod(2.0f);
    written->SetShaderPass(1);
    written->SetCubemapFaceMask(3);
    written->SetDoubleBuffered(true);
    written->SetWrapUpdateZones(true);
    // Only four fields are set, each of a different part of the zone, and the others keep their
    // defaults. The same four are checked after reading.
    CustomRenderTextureUpdateZone zone;
    zone.centerX = 0.25f;
    zone.sizeZ = 0.5f;
    zone.passIndex = 1;
    zone.needSwap = true;
    written->SetUpdateZones(&zone, 1);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*written);

    ::CustomRenderTexture* read = Produce<::CustomRenderTexture>();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(ReadObjectFromMemory(*read, stored, 0));
    EXPECT_EQ(read->GetInitializationSource(), kCustomRenderTextureInitFromMaterial);
    EXPECT_FLOAT_EQ(read->GetInitializationColor().a, 0.4f);
    EXPECT_EQ(read->GetUpdateMode(), kCustomRenderTextureModeOnDemand);
    EXPECT_FLOAT_EQ(read->GetUpdatePeriod(), 2.0f);
    EXPECT_EQ(read->GetShaderPass(), 1);
    EXPECT_EQ(read->GetCubemapFaceMask(), 3u);
    EXPECT_TRUE(read->GetDoubleBuffered());
    EXPECT_TRUE(read->GetWrapUpdateZones());
    ASSERT_EQ(read->GetUpdateZones().size(), 1u);
    EXPECT_FLOAT_EQ(read->GetUpdateZones()[0].centerX, 0.25f);
    EXPECT_FLOAT_EQ(read->GetUpdateZones()[0].sizeZ, 0.5f);
    EXPECT_EQ(read->GetUpdateZones()[0].passIndex, 1);
    EXPECT_TRUE(read->GetUpdateZones()[0].needSwap);
    // The width belongs to the render texture's own description, so this shows that part is stored
    // along with the custom settings.
    EXPECT_EQ(read->GetDescriptor().width, 8);
}

TEST_F(CustomRenderTextureScriptBindings, TheFrameInitialisesThenUpdatesZonesAsRequests)
{
    RA::CustomRenderTexture* texture = NewTexture();
    texture->set_initializationColor(RA::Color{1.0f, 0.0f, 0.0f, 1.0f});
    RA::Material* material = NewMaterial();
    texture->set_material(material);
    // Fifty zones do not fit one request, which forces the split: 16 + 16 + 16 + 2.
    std::vector<RA::CustomRenderTextureUpdateZone> zones(50, Zone(0.5f, 0.5f, 0.5f, 0.1f));
    texture->SetUpdateZones(Zones(zones));
    Frame();
    // Initialised from the colour, then the material's first sight queued one update: 50 zones in
    // requests of 16, 16, 16 and 2 instances, six vertices an instance.
    ASSERT_EQ(device.clears.size(), 1u);
    EXPECT_FLOAT_EQ(device.clears[0].r, 1.0f);
    ASSERT_EQ(device.draws.size(), 4u);
    // 16 zones of six vertices make 96, and the last 2 make 12. The zones are multiplied into the
    // vertex count, which is why the instance count stays 1.
    EXPECT_EQ(device.draws[0].vertices, 96);
    EXPECT_EQ(device.draws[3].vertices, 12);
    EXPECT_EQ(device.draws[3].instances, 1);
    // Four draws are still one update: the count follows updates and not requests.
    EXPECT_EQ(Native(texture)->GetUpdateCount(), 1);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr); // the previous target is active again

    // Without a material an update draws nothing and leaves no target behind.
    texture->set_material(nullptr);
    texture->Update(1);
    device.draws.clear();
    Frame();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    // The update counts as done although it drew nothing, so it does not stay queued until a
    // material returns.
    EXPECT_EQ(Native(texture)->GetUpdateCount(), 2);
    texture->set_material(material); // the same hashes as before: no change

    // Nothing changed: a second frame draws nothing; one asked for draws again.
    device.draws.clear();
    Frame();
    EXPECT_TRUE(device.draws.empty());
    texture->Update(2);
    Frame();
    // Two updates of four requests each give 8 draws, and the update count goes from 2 to 4.
    EXPECT_EQ(device.draws.size(), 8u);
    EXPECT_EQ(Native(texture)->GetUpdateCount(), 4);

    // A script's count is bounded: the manager queues one entry per update.
    LogCapture capture;
    // The previous frame used up the queue, so the pending count below is exactly what this one
    // call was allowed to add.
    texture->Update(0x7FFFFFFF);
    EXPECT_EQ(capture.Count("updates asked for at once"), 1u);
    EXPECT_EQ(GetCustomRenderTextureManager()->GetPendingUpdateCount(),
              size_t(kCustomRenderTextureMaxRequestedUpdates));
    // The queue is already at its limit, and a negative count neither adds to it nor takes entries
    // away.
    texture->Update(-5);
    EXPECT_EQ(GetCustomRenderTextureManager()->GetPendingUpdateCount(),
              size_t(kCustomRenderTextureMaxRequestedUpdates));
}

TEST_F(CustomRenderTextureScriptBindings, ACubeUpdatesTheFacesOfItsMask)
{
    RA::CustomRenderTexture* texture = NewTexture();
    texture->set_dimension(kTexDimCube);
    // Bits 0 and 2 are set, so only faces 0 and 2 are drawn.
    texture->set_cubemapFaceMask(0b000101u);
    texture->set_material(NewMaterial());
    Frame();
    std::vector<int> faces;
    for (const auto& draw : device.draws)
        faces.push_back(draw.face);
    EXPECT_EQ(faces, (std::vector<int>{0, 2}));
    // The initialisation cleared every face.
    EXPECT_EQ(device.clears.size(), 6u);
}

TEST_F(CustomRenderTextureScriptBindings, AVolumeUpdatesTheSlicesItsZonesCover)
{
    RA::CustomRenderTexture* texture = NewTexture();
    texture->set_dimension(kTexDim3D);
    texture->set_volumeDepth(8);
    texture->set_depth(0); // volumes take no depth buffer
    texture->set_material(NewMaterial());
    // Running this first empties the queue, so each case below sees only the single update it asks
    // for.
    Frame(); // the initialisation and the material's first update
    // The z range is multiplied by the depth and its end is exclusive: 0.25 to 0.5 of 8 gives 2 to
    // 4, so slices 2 and 3. All zones share one range, so the two-zone case also draws slices 2 to
    // 5, which neither zone touches. A size of 0 gives 4 to 4, which is empty.
    const struct
    {
        std::vector<RA::CustomRenderTextureUpdateZone> zones;
        std::vector<int> slices;
    } cases[] = {
        {{}, {0, 1, 2, 3, 4, 5, 6, 7}},              // no zones: the whole volume
        {{Zone(0.5f, 0.5f, 0.375f, 0.25f)}, {2, 3}}, // z 0.25 .. 0.5 of 8 slices
        // The lowest start to the highest end, truncated: 0.4 .. 7.6 gives slices 0 to 6.
        {{Zone(0.5f, 0.5f, 0.1f, 0.1f), Zone(0.5f, 0.5f, 0.9f, 0.1f)}, {0, 1, 2, 3, 4, 5, 6}},
        {{Zone(0.5f, 0.5f, 3.0f, 10.0f)}, {0, 1, 2, 3, 4, 5, 6, 7}}, // past the volume: clamped
        {{Zone(0.5f, 0.5f, 0.5f, 0.0f)}, {}},                        // an empty range draws nothing
    };
    for (const auto& c : cases)
    {
        texture->SetUpdateZones(Zones(c.zones));
        device.draws.clear();
        texture->Update(1);
        Frame();
        std::vector<int> slices;
        // One draw is expected per slice even with two zones, since both zones go into the same
        // request.
        for (const auto& draw : device.draws)
            slices.push_back(draw.slice);
        EXPECT_EQ(slices, c.slices) << c.zones.size();
    }
}

TEST_F(CustomRenderTextureScriptBindings, ATextureReadingAnotherDependsOnItUntilItGoes)
{
    RA::CustomRenderTexture* source = NewTexture();
    RA::CustomRenderTexture* reader = NewTexture();
    RA::Material* material = NewMaterial();
    // Nothing declares the dependency. It follows from the material's texture property, and the
    // frame run below is what picks it up.
    material->SetTexture(FastPropertyNameFromString("_MainTex"), source);
    reader->set_material(material);
    Frame();
    ::CustomRenderTexture* readerNative = Native(reader);
    ::CustomRenderTexture* sourceNative = Native(source);
    EXPECT_TRUE(readerNative->GetClient().DependsOn(sourceNative->GetInstanceID()));
    EXPECT_FALSE(sourceNative->GetClient().DependsOn(readerNative->GetInstanceID()));
    // The link is kept on both sides: the reader knows its source, and the source lists the reader
    // among its dependents.
    EXPECT_EQ(sourceNative->GetDependents().count(readerNative->GetInstanceID()), 1u);
    // Through another texture: the third reads the reader, so it depends on the source as well.
    RA::CustomRenderTexture* third = NewTexture();
    RA::Material* thirdMaterial = NewMaterial();
    // The third texture never names the source, so its dependency on it can only come through the
    // reader.
    thirdMaterial->SetTexture(FastPropertyNameFromString("_MainTex"), reader);
    third->set_material(thirdMaterial);
    Frame();
    EXPECT_TRUE(Native(third)->GetClient().DependsOn(sourceNative->GetInstanceID()));
    EXPECT_FALSE(readerNative->GetClient().DependsOn(Native(third)->GetInstanceID()));
    // The reader's material still had this texture assigned. Destroying the source must remove it
    // from the reader's dependencies at once, with no frame in between.
    DestroyObjectImmediately(sourceNative);
    EXPECT_TRUE(readerNative->GetDependencies().empty());
}

TEST_F(CustomRenderTextureScriptBindings, DoubleBufferingKeepsAHiddenSecondBuffer)
{
    RA::CustomRenderTexture* texture = NewTexture(16);
    ::CustomRenderTexture* native = Native(texture);
    // The name is set before the frame that creates the second buffer, because that buffer's name
    // is built from it.
    native->SetName("Water");
    texture->set_doubleBuffered(true);
    Frame();
    RenderTexture* second = native->GetSecondBuffer();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Water_2");
    EXPECT_EQ(second->GetHideFlags(), 61u);
    EXPECT_EQ(second->GetDescriptor().width, 16);
    // With double buffering on, reads go to the second buffer, so an update can sample the
    // previous contents while the texture itself is the target.
    EXPECT_EQ(native->GetReadBuffer(), second);
    // The ID is taken while the buffer is alive. After the next frame the pointer would dangle,
    // and only a lookup by ID can show that the object is gone.
    const int32_t secondID = second->GetInstanceID();
    texture->set_doubleBuffered(false);
    Frame();
    EXPECT_EQ(native->GetSecondBuffer(), nullptr);
    EXPECT_EQ(InstanceIDMapFind(secondID), nullptr);
    // Without a second buffer the texture is its own read buffer again.
    EXPECT_EQ(native->GetReadBuffer(), native);
}
} // namespace
} // namespace enginetests
