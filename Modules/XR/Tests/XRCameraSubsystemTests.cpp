// The camera kind of XR subsystem: the descriptor's flags, the parameters handed to the provider,
// the frame's values and flags, the projection into the camera and the display matrix onto the
// material, the texture records (made, re-made, re-pointed, destroyed), refused descriptors, the
// lifecycle, and the engine's scene over real Texture2D objects.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives the camera subsystem between two fakes: ScriptedCamera supplies the frame, and
// RecordingScene stands for the engine and writes what is done to it into a text log. Frame runs
// the early-update callbacks, in which the running subsystem reads clip planes and screen from the
// scene, asks the provider for a frame, stores the values and passes matrices and textures back to
// the scene. Tests change the provider's frame or the scene's switches between frames, then
// compare the getters and the log. The last fixture leaves the subsystem out and exercises the
// engine's own scene with real textures over a recording null device.
constexpr int32_t kCameraID = 41;
constexpr int32_t kMaterialID = 42;
constexpr int32_t kRGBA32 = 4;

// A scene of one camera (near 0.3, far 50 while present) and one material, textures by counter.
// Every call that changes something is logged as text.
class RecordingScene final : public XRCameraScene
{
public:
    // Leaves both outputs untouched when it returns false, so the 0 and 0 the provider sees
    // without a camera come from the subsystem and not from here.
    bool GetClipPlanes(int32_t camera, float& nearClip, float& farClip) override
    {
        if (!hasCamera || camera != kCameraID)
            return false;
        nearClip = 0.3f;
        farClip = 50.0f;
        return true;
    }
    void SetProjection(int32_t camera, const Matrix4x4f& projection) override
    {
        if (hasCamera && camera == kCameraID)
        {
            projections.push_back(projection);
            log += "P;";
        }
    }
    bool MaterialExists(int32_t material) override { return hasMaterial && material == kMaterialID; }
    // Logs without checking that the material exists, so a call made for a missing material would
    // show up in the log and fail the test that expects it empty.
    void SetMaterialMatrix(int32_t material, const char* property, const Matrix4x4f& matrix) override
    {
        log += "M" + std::to_string(material) + ":" + property + ";";
        materialMatrix = matrix;
    }
    // Setting texture 0 keeps the key in the map with the value 0, which lets a test tell a
    // property set to none from one that was never set.
    void SetMaterialTexture(int32_t material, const char* property, int32_t texture) override
    {
        log += "T" + std::to_string(material) + ":" + property + "=" + std::to_string(texture) + ";";
        materialTextures[property] = texture;
    }
    void GetScreen(int32_t& width, int32_t& height, int32_t& orientation) override
    {
        width = 1280;
        height = 720;
        orientation = screenOrientation;
    }
    bool TextureExists(int32_t texture) override { return live.count(texture) != 0; }
    int32_t CreateTexture(const XRTextureDescriptor& descriptor) override
    {
        // IDs count up and are not reused, so the log tells a re-made texture (C102 after D101)
        // from one that was kept.
        const int32_t id = nextTexture++;
        live[id] = descriptor.nativeTexture;
        log += "C" + std::to_string(id) + ";";
        return id;
    }
    void DestroyTexture(int32_t texture) override
    {
        live.erase(texture);
        log += "D" + std::to_string(texture) + ";";
    }
    // Swaps the native handle under the same ID, so the material needs no new assignment and the
    // log shows an R entry alone.
    void RetargetTexture(int32_t texture, uint32_t nativeTexture) override
    {
        live[texture] = nativeTexture;
        log += "R" + std::to_string(texture) + ";";
    }

    bool hasCamera = true;
    bool hasMaterial = true;
    int32_t screenOrientation = 3;
    int32_t nextTexture = 100;
    // Tests also erase entries here directly, to imitate a texture destroyed by someone else.
    std::map<int32_t, uint32_t> live; // texture -> native handle
    std::map<std::string, int32_t> materialTextures;
    std::vector<Matrix4x4f> projections;
    Matrix4x4f materialMatrix{};
    // Entries are appended in call order and tests compare the whole string, so a missing, extra
    // or reordered call fails. Tests clear it before the frame they look at.
    std::string log;
};

// Answers `answer` and writes `frame` (checking that the engine zeroed what it handed over).
class ScriptedCamera final : public IDurezXRCameraProvider
{
public:
    int32_t GetFrame(const XRCameraParams* params, XRCameraFrame* out) override
    {
        ++calls;
        // Keeps a copy of the parameters, so a test can read them after the call has ended.
        lastParams = *params;
        const auto* bytes = reinterpret_cast<const unsigned char*>(out);
        // Has to run before *out is written, or it would look at the provider's own data. The flag
        // is never set back to true, so one non-zero byte in any call stays visible at the end of
        // the test.
        for (size_t i = 0; i < sizeof(*out); ++i)
            zeroed = zeroed && bytes[i] == 0;
        *out = frame;
        // The frame is written whatever the answer is, so a refused frame really carries new
        // values that the subsystem has to ignore.
        return answer;
    }
    XRCameraFrame frame{};
    int32_t answer = 1;
    int calls = 0;
    bool zeroed = true;
    XRCameraParams lastParams{};
};

// The struct starts zeroed and strncpy copies at most one byte less than the buffer, so the name
// stays terminated even when it is cut.
XRTextureDescriptor Descriptor(uint32_t native, int32_t width, int32_t height, int32_t format,
                               const char* name)
{
    XRTextureDescriptor d{};
    d.nativeTexture = native;
    d.width = width;
    d.height = height;
    d.format = format;
    std::strncpy(d.propertyName, name, sizeof(d.propertyName) - 1);
    return d;
}

// Sixteen consecutive values, for example 100 to 115 for a start of 100, so a shifted, transposed
// or partial copy of the matrix fails a byte comparison.
Matrix4x4f Sequence(float start)
{
    Matrix4x4f m{};
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = start + static_cast<float>(i);
    return m;
}

// At namespace scope so that the event hook's lambda can count without capturing anything.
int g_FrameEvents = 0;

class XRCameraTest : public XRSubsystemFixture
{
protected:
    // The order matters: the manifest has to be written before Scan finds it, and the lifecycle
    // provider is registered before the subsystem it serves is created. Scene, camera, material
    // and provider are all set before Start, so the first frame already runs against the fakes.
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        WriteManifest("p", R"({"name":"P","libraryName":"L","cameras":[{"id":"c"}]})");
        Scan();
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "c", &lifecycle));
        // The manifest declares a single camera, so descriptor 0 is the camera one and the
        // downcast holds.
        camera = static_cast<XRCameraSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
        ASSERT_NE(camera, nullptr);
        camera->SetScene(&scene);
        camera->SetCamera(kCameraID);
        camera->SetMaterial(kMaterialID);
        static_cast<IDurezXRCameraSubsystem*>(camera)->RegisterProvider(&provider);
        ASSERT_EQ(camera->Initialize(), 0);
        ASSERT_EQ(camera->Start(), 0);
    }
    void TearDown() override
    {
        // The subsystem was given pointers to the scene, provider and lifecycle members, so it is
        // destroyed here while they are still alive.
        XRSubsystemManager::Get().DestroyAllInstances();
        XRSubsystemFixture::TearDown();
    }
    void Frame() { XRFrameCallbacks::EarlyUpdate(); }
    // Overwrites only the first textures.size() slots and leaves the others as earlier calls set
    // them. The count is separate so that a test can claim more or fewer textures than it filled.
    // The list has to fit the frame's array, since nothing here checks it.
    void SetTextures(std::vector<XRTextureDescriptor> textures, uint32_t count)
    {
        for (size_t i = 0; i < textures.size(); ++i)
            provider.frame.textures[i] = textures[i];
        provider.frame.textureCount = count;
    }
    // One ID per record, in the order of the frame's textures; 0 marks a record whose descriptor
    // gave no texture.
    std::vector<int32_t> RecordTextures() const
    {
        std::vector<int32_t> ids;
        for (const XRCameraTextureRecord& record : camera->GetTextureRecords())
            ids.push_back(record.texture);
        return ids;
    }

    RecordingLifecycle lifecycle;
    RecordingScene scene;
    ScriptedCamera provider;
    XRCameraSubsystem* camera = nullptr;
};
} // namespace

TEST_F(XRCameraTest, DescriptorsReadTheirFiveFlagsInOrder)
{
    XRCameraSubsystemDescriptor prototype;
    const char text[] =
        R"({"cameras":[{"id":"a","providesAverageColorTemperature":true,"providesTimestamp":true},
        {"id":"b","providesAverageBrightness":true,"providesProjectionMatrix":true,"providesDisplayMatrix":true}, 3]})";
    // The length leaves out the terminating NUL that sizeof counts for an array initialised from a
    // literal.
    XRJsonObject* read = prototype.ReadManifest(text, sizeof(text) - 1);
    // The bare number 3 still takes a place in the list, so indices match the positions in the
    // manifest.
    ASSERT_EQ(read->Count(), 3u);
    auto* a = static_cast<XRCameraSubsystemDescriptor*>(read->DescriptorAt(0));
    auto* b = static_cast<XRCameraSubsystemDescriptor*>(read->DescriptorAt(1));
    auto* c = static_cast<XRCameraSubsystemDescriptor*>(read->DescriptorAt(2));
    EXPECT_EQ(a->GetId(), "a");
    EXPECT_TRUE(a->providesAverageColorTemperature && a->providesTimestamp);
    EXPECT_FALSE(a->providesAverageBrightness || a->providesProjectionMatrix || a->providesDisplayMatrix);
    EXPECT_TRUE(b->providesAverageBrightness && b->providesProjectionMatrix && b->providesDisplayMatrix);
    EXPECT_FALSE(b->providesAverageColorTemperature || b->providesTimestamp);
    // An element that is not an object stays a default descriptor.
    EXPECT_EQ(c->GetId(), "");
    EXPECT_FALSE(c->providesAverageBrightness || c->providesTimestamp);
    EXPECT_STREQ(read->GetKey(), "cameras");
    // The object returned by ReadManifest belongs to the caller, who frees it under the kMemVR
    // label.
    DeleteWithLabel(read, kMemVR);
    EXPECT_EQ(camera->ManagedClassSlot(), kXRCameraSubsystemClassSlot);
    EXPECT_EQ(prototype.ManagedClassSlot(), kXRCameraDescriptorClassSlot);
}

TEST_F(XRCameraTest, ParametersComeFromTheCameraAndTheScreen)
{
    struct Case
    {
        bool hasCamera;
        int32_t orientation;
        float nearClip, farClip;
        int32_t handedOrientation;
    };
    // Orientations 1 to 4 are handed on unchanged, while 0, 5 and -1 all arrive as 0. The row
    // without a camera has zero clip planes but still gets its orientation, so the two are filled
    // independently.
    const Case cases[] = {{true, 3, 0.3f, 50.0f, 3}, {true, 1, 0.3f, 50.0f, 1}, {true, 4, 0.3f, 50.0f, 4},
                          {false, 2, 0.0f, 0.0f, 2}, {true, 0, 0.3f, 50.0f, 0}, {true, 5, 0.3f, 50.0f, 0},
                          {true, -1, 0.3f, 50.0f, 0}};
    for (const Case& c : cases)
    {
        scene.hasCamera = c.hasCamera;
        scene.screenOrientation = c.orientation;
        Frame();
        const XRCameraParams& p = provider.lastParams;
        EXPECT_EQ(p.nearClip, c.nearClip) << c.orientation;
        EXPECT_EQ(p.farClip, c.farClip) << c.orientation;
        EXPECT_EQ(p.screenWidth, 1280.0f);
        EXPECT_EQ(p.screenHeight, 720.0f);
        EXPECT_EQ(p.screenOrientation, c.handedOrientation) << c.orientation;
    }
    EXPECT_TRUE(provider.zeroed) << "every frame is handed over zeroed";
}

TEST_F(XRCameraTest, ProvidedValuesAreCopiedWithTheirFlags)
{
    // Negative and too large for 32 bits, so a narrowed or unsigned copy would not compare equal.
    provider.frame.timestamp = -1234567890123ll;
    provider.frame.averageBrightness = 0.75f;
    provider.frame.averageColorTemperature = 6500.0f;
    // The ranges 1 to 16 and 100 to 115 do not overlap, so a mix-up of the two matrices would be
    // noticed.
    const Matrix4x4f projection = Sequence(1.0f), display = Sequence(100.0f);
    std::memcpy(provider.frame.projectionMatrix, projection.m_Data, sizeof(projection.m_Data));
    std::memcpy(provider.frame.displayMatrix, display.m_Data, sizeof(display.m_Data));

    // Frame bits: 1 timestamp, 2 brightness, 4 colour temperature, 8 projection, 16 display. The
    // subsystem's: 1 brightness, 2 colour temperature, 4 projection, 8 display, 16 timestamp.
    struct Case
    {
        uint32_t provided;
        uint32_t available;
        const char* sceneLog;
    };
    // The single-bit rows prove the mapping: frame bit 1 becomes 16, while 16 becomes 8. The row
    // with 31 could not, because it reads 31 on both sides under any order. The log column shows
    // that only the projection reaches the camera and only the display matrix reaches the
    // material.
    const Case cases[] = {{1, 16, ""},
                          {2, 1, ""},
                          {4, 2, ""},
                          {8, 4, "P;"},
                          {16, 8, "M42:_DurezDisplayTransform;"},
                          {31, 31, "P;M42:_DurezDisplayTransform;"},
                          {0, 0, ""}};
    for (const Case& c : cases)
    {
        scene.log.clear();
        provider.frame.providedFlags = c.provided;
        Frame();
        EXPECT_EQ(camera->GetAvailableFlags(), c.available) << c.provided;
        EXPECT_EQ(scene.log, c.sceneLog) << c.provided;
    }
    // The last row provided nothing and the available flags went to 0, yet the values from earlier
    // frames still read back. A reader has to look at the flags to know whether a value belongs to
    // the current frame.
    EXPECT_EQ(camera->GetTimestamp(), -1234567890123ll);
    EXPECT_EQ(camera->GetAverageBrightness(), 0.75f);
    EXPECT_EQ(camera->GetAverageColorTemperature(), 6500.0f);
    EXPECT_EQ(std::memcmp(camera->GetProjectionMatrix().m_Data, projection.m_Data, sizeof(projection.m_Data)),
              0);
    EXPECT_EQ(std::memcmp(camera->GetDisplayMatrix().m_Data, display.m_Data, sizeof(display.m_Data)), 0);
    ASSERT_FALSE(scene.projections.empty());
    EXPECT_EQ(std::memcmp(scene.projections.back().m_Data, projection.m_Data, sizeof(projection.m_Data)), 0);
    EXPECT_EQ(std::memcmp(scene.materialMatrix.m_Data, display.m_Data, sizeof(display.m_Data)), 0);
}

TEST_F(XRCameraTest, DisplayMatrixWithoutAMaterialIsStoredOnly)
{
    scene.hasMaterial = false;
    scene.hasCamera = false;
    const Matrix4x4f display = Sequence(7.0f);
    std::memcpy(provider.frame.displayMatrix, display.m_Data, sizeof(display.m_Data));
    provider.frame.providedFlags = kXRCameraFrameDisplayMatrix | kXRCameraFrameProjectionMatrix;
    Frame();
    // The flags say what the provider delivered, not whether a camera or material was there to
    // receive it.
    EXPECT_EQ(camera->GetAvailableFlags(), kXRCameraHasDisplayMatrix | kXRCameraHasProjectionMatrix);
    EXPECT_EQ(std::memcmp(camera->GetDisplayMatrix().m_Data, display.m_Data, sizeof(display.m_Data)), 0);
    EXPECT_EQ(scene.log, "") << "no material and no camera are touched";
}

TEST_F(XRCameraTest, AFrameNotAnsweredWithOneChangesNothing)
{
    XRManagedHooks hooks;
    hooks.deliverEvent = [](XRSubsystem*, ScriptingObjectPtr, int32_t slot, void* const*, size_t)
    { g_FrameEvents += slot == kXRCameraFrameReceivedMethodSlot ? 1 : 0; };
    XRSubsystemManager::Get().SetManagedHooks(hooks);
    int listened = 0;
    camera->SetFrameListener([](void* count, const XRCameraSubsystem&) { ++*static_cast<int*>(count); },
                             &listened);

    // One accepted frame first, so there is a brightness, a flag and a texture that a refused
    // frame could wrongly change.
    provider.frame.providedFlags = kXRCameraFrameAverageBrightness;
    provider.frame.averageBrightness = 0.5f;
    SetTextures({Descriptor(9, 64, 32, kRGBA32, "_MainTex")}, 1);
    Frame();
    ASSERT_EQ(listened, 1);
    const std::vector<int32_t> before = RecordTextures();

    // 2 and -1 would pass a test for non-zero, and 0x101 would pass if the answer were cut to its
    // low byte, which is 1. Only the exact value 1 accepts a frame.
    for (int32_t answer : {0, 2, -1, 0x101})
    {
        scene.log.clear();
        provider.answer = answer;
        provider.frame.averageBrightness = 0.9f;
        provider.frame.providedFlags = kXRCameraFrameAverageColorTemperature;
        // If this frame were taken, the count of 0 would destroy the texture and leave a D entry
        // in the log.
        provider.frame.textureCount = 0;
        Frame();
        EXPECT_EQ(camera->GetAverageBrightness(), 0.5f) << answer;
        EXPECT_EQ(camera->GetAvailableFlags(), kXRCameraHasAverageBrightness) << answer;
        EXPECT_EQ(RecordTextures(), before) << answer;
        EXPECT_EQ(scene.log, "") << answer;
    }
    EXPECT_EQ(listened, 1) << "refused frames are not reported";
    EXPECT_EQ(g_FrameEvents, 0) << "no managed object is attached: the event is skipped";
}

TEST_F(XRCameraTest, TextureRecordsFollowTheFrames)
{
    struct Step
    {
        std::vector<XRTextureDescriptor> textures;
        uint32_t count;
        const char* sceneLog;
        std::vector<int32_t> records;
    };
    // The descriptors differ from one another in one respect at a time, so each step shows which
    // change can be re-pointed and which needs a new texture.
    const XRTextureDescriptor y1 = Descriptor(11, 640, 480, kRGBA32, "_TextureY");
    const XRTextureDescriptor uv1 = Descriptor(12, 320, 240, kRGBA32, "_TextureCbCr");
    const XRTextureDescriptor y2 = Descriptor(21, 640, 480, kRGBA32, "_TextureY");     // handle only
    const XRTextureDescriptor uv3 = Descriptor(12, 320, 256, kRGBA32, "_TextureCbCr"); // size
    const XRTextureDescriptor uvf = Descriptor(12, 320, 256, 5, "_TextureCbCr");       // format
    const XRTextureDescriptor y0 = Descriptor(0, 640, 480, kRGBA32, "_TextureY");      // no handle
    // Records are matched by position. An unchanged descriptor costs no call, a new handle alone
    // gives R, and a new size or format gives D, C and T, as in D101, C102 for the change from 240
    // to 256 rows. A handle of 0 sets the property to 0 again on each such frame. A lower count
    // destroys the surplus textures without touching their properties.
    const Step steps[] = {
        {{y1, uv1}, 2, "C100;T42:_TextureY=100;C101;T42:_TextureCbCr=101;", {100, 101}},
        {{y1, uv1}, 2, "", {100, 101}},
        {{y2, uv1}, 2, "R100;", {100, 101}},
        {{y2, uv3}, 2, "D101;C102;T42:_TextureCbCr=102;", {100, 102}},
        {{y2, uvf}, 2, "D102;C103;T42:_TextureCbCr=103;", {100, 103}},
        // A handle of 0 takes the texture away (it is not re-pointed at nothing), then it comes back.
        {{y0, uvf}, 2, "D100;T42:_TextureY=0;", {0, 103}},
        {{y0, uvf}, 2, "T42:_TextureY=0;", {0, 103}},
        {{y2, uvf}, 2, "C104;T42:_TextureY=104;", {104, 103}},
        {{y2}, 1, "D103;", {104}},
        {{}, 0, "D104;", {}},
        {{y1, uv1}, 2, "C105;T42:_TextureY=105;C106;T42:_TextureCbCr=106;", {105, 106}},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        scene.log.clear();
        // In the step with count 0 the array still holds y2 from the step before, so the count
        // alone decides what is read.
        SetTextures(step.textures, step.count);
        Frame();
        EXPECT_EQ(scene.log, step.sceneLog) << "step " << index;
        EXPECT_EQ(RecordTextures(), step.records) << "step " << index;
        ++index;
    }
    // Seven textures were made over the steps, 100 to 106, and the five that were replaced or
    // dropped are gone.
    EXPECT_EQ(scene.live.size(), 2u);
    EXPECT_EQ(scene.live[105], 11u);

    // A texture destroyed behind the subsystem's back is made again.
    scene.live.erase(105);
    // The descriptor is the same as in the last frame, so only the check that the texture still
    // exists can trigger the new one. No D entry is expected, as there is nothing left to destroy.
    scene.log.clear();
    Frame();
    EXPECT_EQ(scene.log, "C107;T42:_TextureY=107;");
    // Shutdown destroys every texture.
    scene.log.clear();
    camera->Shutdown();
    // Destroyed in record order: 107 took over the first record, 106 is still the second.
    EXPECT_EQ(scene.log, "D107;D106;");
    EXPECT_TRUE(camera->GetTextureRecords().empty());
    EXPECT_FALSE(camera->IsRunning());
}

TEST_F(XRCameraTest, CountsAboveEightAndUnterminatedNamesAreBounded)
{
    std::vector<XRTextureDescriptor> textures;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Handles run from 1 to 8, because a handle of 0 would be refused and leave the record
        // without a texture.
        XRTextureDescriptor d = Descriptor(1 + i, 16, 16, kRGBA32, "");
        std::memset(d.propertyName, 'a' + static_cast<int>(i), sizeof(d.propertyName)); // no NUL
        textures.push_back(d);
    }
    // 9 is the first count past the array, and 0xFFFFFFFF would turn into -1 if it were handled as
    // a signed number. Both have to end as 8 records.
    for (uint32_t count : {9u, 0xFFFFFFFFu})
    {
        SetTextures(textures, count);
        Frame();
        // Fatal, because the loop below indexes eight records.
        ASSERT_EQ(camera->GetTextureRecords().size(), 8u) << count;
    }
    for (size_t i = 0; i < 8; ++i)
    {
        // 127 characters are what remains when the last byte of the name buffer becomes the NUL. A
        // name read without that bound would run on into the bytes that follow it.
        const std::string name(127, static_cast<char>('a' + i));
        EXPECT_EQ(scene.materialTextures.count(name), 1u) << i;
        EXPECT_EQ(std::strlen(camera->GetTextureRecords()[i].descriptor.propertyName), 127u);
    }
}

TEST_F(XRCameraTest, RefusedDescriptorsGiveNoTextureAndClearTheProperty)
{
    struct Case
    {
        XRTextureDescriptor descriptor;
        bool usable;
    };
    // Covers both sides of the size limit, with 16384 accepted and 16385 refused, then zero and
    // negative sizes, a missing handle, and formats that are zero, negative or far too large.
    const Case cases[] = {
        {Descriptor(5, 16, 16, kRGBA32, "_T"), true},     {Descriptor(0, 16, 16, kRGBA32, "_T"), false},
        {Descriptor(5, 0, 16, kRGBA32, "_T"), false},     {Descriptor(5, 16, -3, kRGBA32, "_T"), false},
        {Descriptor(5, 16385, 16, kRGBA32, "_T"), false}, {Descriptor(5, 16384, 16384, kRGBA32, "_T"), true},
        {Descriptor(5, 16, 16, 0, "_T"), false},          {Descriptor(5, 16, 16, 100000, "_T"), false},
        {Descriptor(5, 16, 16, -7, "_T"), false},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        EXPECT_EQ(XRCameraTextureDescriptorUsable(c.descriptor), c.usable)
            << c.descriptor.width << "x" << c.descriptor.height << " " << c.descriptor.format;
        scene.log.clear();
        // Emptied so that finding _T afterwards proves the property was set in this case and not
        // in an earlier one.
        scene.materialTextures.clear();
        SetTextures({c.descriptor}, 1);
        provider.frame.textures[0].nativeTexture = c.descriptor.nativeTexture;
        // Drops the record of the case before, so each descriptor meets an empty list. Start works
        // again straight after Shutdown, without another Initialize.
        camera->Shutdown(); // a fresh record each case
        ASSERT_EQ(camera->Start(), 0);
        Frame();
        ASSERT_EQ(camera->GetTextureRecords().size(), 1u);
        EXPECT_EQ(camera->GetTextureRecords()[0].texture != 0, c.usable);
        // Has to come before the lookup below, since operator[] on a map would add the missing key
        // itself.
        ASSERT_EQ(scene.materialTextures.count("_T"), 1u);
        EXPECT_EQ(scene.materialTextures["_T"] != 0, c.usable) << "the property is set, to none when refused";
    }
    size_t warnings = 0;
    for (const CapturedLogEntry& entry : capture.entries())
        warnings += entry.message.find("XR camera:") != std::string::npos ? 1 : 0;
    // Seven of the nine cases are refused, and the restarts between them do not bring the warning
    // back.
    EXPECT_EQ(warnings, 1u) << "one warning per subsystem";
}

TEST_F(XRCameraTest, LifecycleRegistersTheFrameOnlyWhileRunning)
{
    // This one start was made by SetUp.
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 1u);
    camera->Stop();
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 1u);
    const int calls = provider.calls;
    Frame();
    EXPECT_EQ(provider.calls, calls) << "a stopped camera is not asked";
    // Stopping a stopped camera is accepted but sends no second event, so the count below stays at
    // 1.
    camera->Stop();
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 1u);
    ASSERT_EQ(camera->Start(), 0);
    // Starting a running camera returns 0 and does nothing more. If it registered the callback
    // again, the next frame would ask the provider twice and the count would be calls + 2.
    EXPECT_EQ(camera->Start(), 0);
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 2u);
    Frame();
    EXPECT_EQ(provider.calls, calls + 1) << "registered once";

    // Null brings the shared default back: it answers nothing.
    static_cast<IDurezXRCameraSubsystem*>(camera)->RegisterProvider(nullptr);
    EXPECT_TRUE(camera->HasDefaultProvider());
    provider.frame.providedFlags = kXRCameraFrameTimestamp;
    provider.frame.timestamp = 5;
    Frame();
    // The scripted frame offers 5, but it is the default provider that is asked, so the timestamp
    // keeps its initial 0.
    EXPECT_EQ(camera->GetTimestamp(), 0);
    EXPECT_EQ(provider.calls, calls + 1);

    // Shutdown while running stops first.
    camera->Shutdown();
    // One letter per lifecycle call: initialise, start, stop, start, stop, shut down. The repeated
    // Stop and Start above left no letter, and the second stop is the one Shutdown made itself.
    EXPECT_EQ(lifecycle.calls, "ISTSTD");
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 2u);
    // A failing start leaves it stopped and unregistered.
    lifecycle.startStatus = 3;
    // The scripted provider is put back so that a frame still registered after the failed start
    // would raise its call count; the default provider would hide it.
    static_cast<IDurezXRCameraSubsystem*>(camera)->RegisterProvider(&provider);
    EXPECT_EQ(camera->Start(), 3);
    Frame();
    EXPECT_EQ(provider.calls, calls + 1);
}

namespace
{
// A null device that records the native textures registered under each texture ID.
class NativeRecordingDevice final : public GfxDeviceNull
{
public:
    // The handle arrives packed in a pointer, not as an address, so it is turned back into a
    // 32-bit number and never dereferenced.
    void RegisterNativeTexture(TextureID texture, void* native, int dimension) override
    {
        registered.push_back({texture, uint32_t(uintptr_t(native)), dimension});
    }
    struct Registration
    {
        TextureID texture;
        uint32_t native;
        int dimension;
    };
    // In call order: entry 0 comes from creating the texture, entry 1 from re-pointing it.
    std::vector<Registration> registered;
};

class XRCameraEngineScene : public ::testing::Test
{
protected:
    // Builds the object and type tables, registers the base classes before the texture classes
    // that derive from them, and initialises the types once they are all registered. The device is
    // set last.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        InitializeAllRuntimeTypes();
        ResetTextureGlobalState();
        // The capabilities are global to the process, so they are saved before the size limit is
        // changed and put back in TearDown for the tests that follow.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The global device pointer refers to a member of this fixture, so it is cleared before
        // the fixture goes away.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    NativeRecordingDevice device;
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(XRCameraEngineScene, TexturesAreMadeAroundTheNativeOneAndRepointedInPlace)
{
    XRCameraScene& scene = GetEngineXRCameraScene();
    const int32_t id = scene.CreateTexture(Descriptor(77, 64, 32, kRGBA32, "_T"));
    ASSERT_NE(id, 0);
    ASSERT_TRUE(scene.TextureExists(id));
    // The pointer is kept to show below that re-pointing leaves the same object in place.
    auto* texture = static_cast<Texture2D*>(ObjectFromInstanceID(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 32);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(texture->GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(texture->GetSettings().m_WrapV, kTexWrapClamp);
    EXPECT_EQ(texture->GetSettings().m_WrapW, kTexWrapClamp);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    EXPECT_NE(texture->GetCreationFlags() & kTexCreateNativeTexture, 0u);
    EXPECT_EQ(texture->GetSharedData(), nullptr) << "no pixels of its own";
    ASSERT_EQ(device.registered.size(), 1u);
    // The native handle is registered under the texture's own ID, which is how drawing with the
    // texture finds the foreign image.
    EXPECT_EQ(device.registered[0].texture, texture->GetTextureID());
    EXPECT_EQ(device.registered[0].native, 77u);
    EXPECT_EQ(device.registered[0].dimension, 2);

    // Re-pointing keeps the object and its instance ID; the device gets the new handle.
    scene.RetargetTexture(id, 78);
    EXPECT_EQ(ObjectFromInstanceID(id), texture);
    ASSERT_EQ(device.registered.size(), 2u);
    EXPECT_EQ(device.registered[1].texture, texture->GetTextureID());
    EXPECT_EQ(device.registered[1].native, 78u);

    // Refused descriptors make nothing.
    EXPECT_EQ(scene.CreateTexture(Descriptor(0, 64, 32, kRGBA32, "_T")), 0);
    EXPECT_EQ(scene.CreateTexture(Descriptor(5, 64, 32, 0, "_T")), 0);
    // Still 2, so the descriptors without a handle and without a format were turned down before
    // the device was told anything.
    EXPECT_EQ(device.registered.size(), 2u);

    scene.DestroyTexture(id);
    EXPECT_FALSE(scene.TextureExists(id));
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
    // No camera, no material, nothing by those IDs.
    float nearClip = -1, farClip = -1;
    EXPECT_FALSE(scene.GetClipPlanes(12345, nearClip, farClip));
    // The -1 set beforehand survives, so a failed lookup leaves the caller's value alone, as the
    // recording scene does.
    EXPECT_EQ(nearClip, -1.0f);
    EXPECT_FALSE(scene.MaterialExists(0));
}
