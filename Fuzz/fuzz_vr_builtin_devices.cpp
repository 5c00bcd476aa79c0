// The built-in "Vuforia" and "cardboard" devices' glue. Vuforia: over a stand-in plug-in answering from arbitrary bytes: its
// presence, eye size (zero and negative included), field-of-view angles (NaN and infinities
// included), distortion grid, eye poses, projection and culling answers, and the distortion meshes
// (any index count and index values) through the block fill and ten frames of node updates,
// device-info refreshes, projections, culling and mesh refreshes and reads, then event 16. Nothing
// may crash or leak; the mesh read writes only within the engine's buffers (sized exactly, so the
// address checker sees any write past them) and leaves the indices past the plug-in's whole groups
// untouched; after event 16 no context remains and every entry answers 0.
//
// Layout: a header of PRESENT(u8) PROJECTION(i32) CULLING(i32), then frames (at most 10) of
// WIDTH(i32) HEIGHT(i32) ANGLES(2 f32) COLUMNS(u8) ROWS(u8) EYE(i32) AVAILABLE(u8) INDICES(u8), 14
// pose floats and INDICES 16-bit indices; bytes past the input read as zero.
//
// With bit 1 of the first byte set the input drives the "cardboard" device instead: a stand-in SDK
// answering its handle, recommended sizes (zero and negative included), eye fields of view, busy
// swap chains, viewer texts, head and eye-from-head matrices and lens (NaN included) through the
// fill, activation, ten frames of both threads' events, node updates, refreshes, projections,
// eye-texture submits (any buffer and index), mesh reads into buffers sized exactly to the grid,
// the headset's description, deactivation and event 16. Layout after the first byte: HANDLE(u8),
// then frames of WIDTH(i32) HEIGHT(i32) FOV(8 f32) BUSY(u8) MODEL(u8 length, at most 40, bytes)
// COLUMNS(u8) ROWS(u8) EYE(i32) BUFFER(i32) INDEX(i32) SCALE(f32) LENS(f32) HEAD(16 f32) EYES(16 f32).
//
// Seeds are made by our own writer: with VR_BUILTIN_DEVICES_SEED_DIR set, the target writes them
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_vr_builtin_devices).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/Logging/LogSystem.h"
#include "Modules/XR/XRInputDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/VR/BuiltinDevices/GoogleVRDevice.h"
#include "Runtime/VR/BuiltinDevices/VuforiaDevice.h"
#include "Runtime/VR/VRInput.h"

namespace
{
// Cursor over the input that both devices' runs read their answers from. Reads beyond the end need
// no check by the caller, because a frame cut short is completed with zeros.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The position advances even past the end, so Done stays true once the input has run out and
    // the frame loops stop.
    uint8_t U8() { return at < size ? data[at++] : (at++, 0); }
    // Assembles the value low byte first, whatever the host's own order: the bytes 01 02 00 00
    // give 0x0201.
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(U8()) << (8 * i);
        return value;
    }
    int32_t I32() { return int32_t(U32()); }
    // Copies the bits instead of converting the number, so NaNs, infinities and denormals all
    // reach the glue.
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool Done() const { return at >= size; }
};

struct Answers
{
    bool present = false;
    int32_t projection = 0;
    int32_t culling = 0;
    int32_t size[2] = {};
    float angles[2] = {};
    int32_t grid[2] = {};
    int32_t available = 0;
    float poses[14] = {};
    // Both meshes share the frame's arrays, sized to the grid the plug-in reported last.
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
};
Answers g_Answers;

bool Present() { return g_Answers.present; }
void Nothing() {}
int32_t Available() { return g_Answers.available; }
void Angles(float* out) { std::memcpy(out, g_Answers.angles, sizeof(g_Answers.angles)); }
void Size(int32_t* out) { std::memcpy(out, g_Answers.size, sizeof(g_Answers.size)); }
void Grid(int32_t* columns, int32_t* rows)
{
    *columns = g_Answers.grid[0];
    *rows = g_Answers.grid[1];
}
// Lends pointers into g_Answers rather than copies. They stay good until Run reassigns the
// vectors, and both eyes get the same arrays, so a mesh read can be checked without regard to the
// eye asked for. Positions hold three floats per vertex and uvs two.
void FillMeshes(VuforiaDistortionMesh* left, VuforiaDistortionMesh* right)
{
    for (VuforiaDistortionMesh* mesh : {left, right})
    {
        mesh->positions = g_Answers.positions.data();
        mesh->uvs = g_Answers.uvs.data();
        mesh->indices = g_Answers.indices.data();
        mesh->indexCount = int32_t(g_Answers.indices.size());
    }
}
// Splits the 14 floats into left position (0 to 2), left rotation (3 to 6), right position (7 to
// 9) and right rotation (10 to 13). The sizes are in bytes: 12 for three floats, 16 for four.
void Poses(float* lp, float* lr, float* rp, float* rr)
{
    std::memcpy(lp, g_Answers.poses, 12);
    std::memcpy(lr, g_Answers.poses + 3, 16);
    std::memcpy(rp, g_Answers.poses + 7, 12);
    std::memcpy(rr, g_Answers.poses + 10, 16);
}
// Writes the matrix whatever it answers. Run expects its own matrix untouched unless the answer is
// 1, so this also catches glue that passes a refused matrix on to its caller.
int32_t Projection(int32_t, float* matrix)
{
    std::fill(matrix, matrix + 16, g_Answers.poses[0]);
    return g_Answers.projection;
}
int32_t Culling(float* projection, float* adjustment)
{
    std::fill(projection, projection + 16, g_Answers.poses[1]);
    std::fill(adjustment, adjustment + 16, g_Answers.poses[2]);
    return g_Answers.culling;
}
void Refreshed(int32_t) {}

// The integration class the glue finds by name, filling the table with the stand-in's entries.
class Integration final : public NSRegisteredClass
{
public:
    bool RespondsToSelector(const std::string& selector) const override { return selector == "loadPlugin:withName:"; }
    NSBoxedValue Perform(const std::string&, const NSBoxedValue* arguments, int count) override
    {
        // The first argument points at the caller's table, which is filled in place; the entries
        // are positional, so their order must follow the fields of VuforiaPluginTable.
        FuzzRequire(count == 2 && arguments[0].pointer != nullptr);
        *static_cast<VuforiaPluginTable*>(const_cast<void*>(arguments[0].pointer)) =
            VuforiaPluginTable{&Present, &Nothing,    &Nothing, &Available,  &Nothing, &Angles,   &Size,
                               &Grid,    &FillMeshes, &Poses,   &Projection, &Culling, &Refreshed};
        return NSBoxedValue::Bool(true);
    }
};
Integration g_Integration;


// ---- The cardboard device ----
struct SdkAnswers
{
    bool handle = false;
    int32_t size[2] = {};
    float fov[2][4] = {};
    int busy = 0;
    std::string model;
    float lens = 0.0f;
    float head[16] = {};
    float eyes[16] = {};
    int objects[4] = {};
    uint32_t framebuffer = 7;
};
SdkAnswers g_Sdk;

// The handles stay valid when g_Sdk is reset, since assigning to the global changes its contents
// and not its address.
void* Object(int which) { return &g_Sdk.objects[which]; }
void* SdkCreate() { return g_Sdk.handle ? Object(0) : nullptr; }
// Serves as the destroy entry for contexts, viewports, viewport lists, buffer specs and swap
// chains. Nothing was allocated, so clearing the caller's pointer is the whole job.
void Clear(void** object) { *object = nullptr; }
void SdkOnHandle(void*) {}
void SdkViewports(void*, void*) {}
void SdkSize(int32_t* size, void*) { std::memcpy(size, g_Sdk.size, sizeof(g_Sdk.size)); }
// The busy byte steers three things: bit 0 is this answer, its remainder by 3 is the number of
// refused acquires, and its remainder by 5 is the submitted surface's sample count. A value of 5
// gives multiview, two refusals and 0 samples.
bool SdkMultiview(void*, int32_t) { return (g_Sdk.busy & 1) != 0; }
void* SdkCreateViewport(void*) { return Object(1); }
void SdkRect(float* rect, void*) { std::fill(rect, rect + 4, g_Sdk.lens); }
void SdkSetRect(void*, float, float, float, float) {}
int g_LastItem = 0;
// Answers for the viewport that SdkItem fetched last, as the viewport handle itself does not tell
// which one it is. The mask keeps any index, negative ones included, within the two rows.
void SdkFov(float* angles, void*) { std::memcpy(angles, g_Sdk.fov[g_LastItem & 1], 16); }
void SdkSetInt(void*, int32_t) {}
void* SdkCreateList(void*) { return Object(2); }
void SdkItem(void*, int32_t index, void*) { g_LastItem = index; }
void SdkSetItem(void*, int32_t, void*) {}
void* SdkCreateSpec(void*) { return Object(3); }
void SdkSpecSize(void*, int32_t, int32_t) {}
void* SdkCreateSwapChain(void*, void** specs, int32_t count)
{
    FuzzRequire(count == 1 || count == 2);
    for (int32_t i = 0; i < count; ++i)
        FuzzRequire(specs[i] != nullptr);
    return Object(3);
}
int g_BusyLeft = 0;
// Returns null as many times as g_BusyLeft says, then a frame, so the glue meets both a swap chain
// that is busy for a while and one that is ready at once.
void* SdkAcquire(void*)
{
    if (g_BusyLeft > 0)
    {
        --g_BusyLeft;
        return nullptr;
    }
    return Object(1);
}
void SdkUnbind(void*) {}
uint32_t SdkFramebuffer(void*, int32_t buffer) { return g_Sdk.framebuffer + uint32_t(buffer); }
void SdkSubmit(void** frame, void*, const float* pose)
{
    FuzzRequire(pose != nullptr);
    *frame = nullptr;
}
// A constant clock, so replaying an input does not depend on when it runs.
void SdkNow(int64_t* out) { *out = 123456789; }
void SdkPredict(float* pose, void*, int64_t) { std::memcpy(pose, g_Sdk.head, 64); }
void SdkAdjust(float* pose, void*, const float* given, float) { std::memcpy(pose, given, 64); }
// An empty text becomes a null vendor while SdkModel returns an empty string, so one input covers
// both forms of a missing name.
const char* SdkVendor(void*) { return g_Sdk.model.empty() ? nullptr : g_Sdk.model.c_str(); }
const char* SdkModel(void*) { return g_Sdk.model.c_str(); }
void SdkEyeFromHead(float* matrix, void*, int32_t) { std::memcpy(matrix, g_Sdk.eyes, 64); }
// Pushes a point away from the centre (0.5, 0.5) by 1 + lens * r * r, and writes the same result
// as three x, y pairs, six floats in total. With a lens of 3 the corner (1, 1) has r * r = 0.5 and
// scale 2.5, giving 1.75. Results outside 0 to 1, or NaN, are therefore normal here, and the
// device has to bring them into range before the check in RunCardboard.
void SdkDistorted(void*, int32_t, float x, float y, float* out)
{
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float scale = 1.0f + g_Sdk.lens * (dx * dx + dy * dy);
    for (int c = 0; c < 3; ++c)
    {
        out[2 * c] = 0.5f + dx * scale;
        out[2 * c + 1] = 0.5f + dy * scale;
    }
}

GoogleVRSdkTable SdkTable()
{
    // Value-initialised first, so an entry without an assignment below is null rather than
    // garbage.
    GoogleVRSdkTable table{};
    table.createContext = &SdkCreate;
    table.destroyContext = &Clear;
    table.initializeGL = &SdkOnHandle;
    table.recommendedViewports = &SdkViewports;
    table.recommendedSize = &SdkSize;
    table.multiviewSupported = &SdkMultiview;
    table.createViewport = &SdkCreateViewport;
    table.destroyViewport = &Clear;
    table.viewportSourceRect = &SdkRect;
    table.setViewportSourceRect = &SdkSetRect;
    table.viewportFieldOfView = &SdkFov;
    table.setViewportSourceBuffer = &SdkSetInt;
    table.setViewportSourceLayer = &SdkSetInt;
    table.createViewportList = &SdkCreateList;
    table.destroyViewportList = &Clear;
    table.viewportListItem = &SdkItem;
    table.setViewportListItem = &SdkSetItem;
    table.createBufferSpec = &SdkCreateSpec;
    table.destroyBufferSpec = &Clear;
    table.setBufferSpecSize = &SdkSpecSize;
    table.setBufferSpecSamples = &SdkSetInt;
    table.setBufferSpecColorSetting = &SdkSetInt;
    table.setBufferSpecDepthSetting = &SdkSetInt;
    table.setBufferSpecLayers = &SdkSetInt;
    table.createSwapChain = &SdkCreateSwapChain;
    table.destroySwapChain = &Clear;
    table.acquireFrame = &SdkAcquire;
    table.unbindFrame = &SdkUnbind;
    table.frameFramebuffer = &SdkFramebuffer;
    table.submitFrame = &SdkSubmit;
    table.now = &SdkNow;
    table.predictHeadPose = &SdkPredict;
    table.adjustHeadPose = &SdkAdjust;
    table.pauseTracking = &SdkOnHandle;
    table.resumeTracking = &SdkOnHandle;
    table.onDeviceEvent15 = &SdkOnHandle;
    table.beforeResume = &SdkOnHandle;
    table.viewerVendor = &SdkVendor;
    table.viewerModel = &SdkModel;
    table.eyeFromHead = &SdkEyeFromHead;
    table.distortedPoint = &SdkDistorted;
    return table;
}

class SdkIntegration final : public NSRegisteredClass
{
public:
    bool RespondsToSelector(const std::string& selector) const override { return selector == "loadPlugin:withName:"; }
    NSBoxedValue Perform(const std::string&, const NSBoxedValue* arguments, int count) override
    {
        FuzzRequire(count == 2 && arguments[0].pointer != nullptr);
        *static_cast<GoogleVRSdkTable*>(const_cast<void*>(arguments[0].pointer)) = SdkTable();
        return NSBoxedValue::Bool(true);
    }
};
SdkIntegration g_SdkIntegration;

void* NoHandle() { return nullptr; }
// Both handle getters return null, so the render-thread events run without any native graphics
// objects.
const VRNativeHandleFunctions kNoHandles{&NoHandle, &NoHandle};

// Drives the cardboard device from fill to event 16. The reader is shared with Run, which has
// already taken the first byte, so this starts at the second one.
void RunCardboard(Reader& in)
{
    g_Sdk = SdkAnswers{};
    g_Sdk.handle = in.U8() & 1;
    // Has to come before the fill, which looks the class up by name. Each way out of this function
    // removes it again, so the registration does not outlive the run.
    NSRegisterClass(kCardboardIntegrationClass, &g_SdkIntegration);
    VRDeviceBlock block;
    std::memset(&block, 0, sizeof(block));
    const int32_t filled = FillGoogleVRDeviceBlock(&block);
    // Unlike the Vuforia fill, this one reports failure when the SDK gives no context, and there
    // is then no device to drive.
    FuzzRequire(filled == (g_Sdk.handle ? 1 : 0) && InspectGoogleVR().hasContext == g_Sdk.handle);
    if (filled != 1)
    {
        NSRegisterClass(kCardboardIntegrationClass, nullptr);
        return;
    }
    for (int frame = 0; frame < 10 && !in.Done(); ++frame)
    {
        g_Sdk.size[0] = in.I32();
        g_Sdk.size[1] = in.I32();
        for (auto& eye : g_Sdk.fov)
            for (float& angle : eye)
                angle = in.F32();
        g_Sdk.busy = in.U8();
        // Refilled per frame; the acquires count it down.
        g_BusyLeft = g_Sdk.busy % 3;
        const size_t length = std::min<size_t>(in.U8(), 40);
        g_Sdk.model.clear();
        // Setting the low bit rules out a zero byte, so the C string the SDK returns is as long as
        // the text stored here. A 'V' (0x56) turns into 'W' (0x57).
        for (size_t i = 0; i < length; ++i)
            g_Sdk.model.push_back(char(in.U8() | 1));
        // The remainder gives 0 to 33, which includes grids too small to hold a quad. The largest,
        // 33 x 33, has 1089 vertices and 6144 indices, so vertex numbers fit in 16 bits.
        const int32_t columns = in.U8() % 34;
        const int32_t rows = in.U8() % 34;
        const int32_t eye = in.I32();
        const int32_t buffer = in.I32();
        const int32_t index = in.I32();
        const float scale = in.F32();
        g_Sdk.lens = in.F32();
        for (float& value : g_Sdk.head)
            value = in.F32();
        for (float& value : g_Sdk.eyes)
            value = in.F32();

        block.onEvent(0, 0);
        block.onRenderThreadEvent(frame == 0 ? 4 : 2, 0, &kNoHandles);
        uint32_t bits = 0;
        // The scale travels as its raw float bits inside the event's integer argument: 0.75 is
        // sent as 0x3F400000.
        std::memcpy(&bits, &scale, sizeof bits);
        block.onEvent(4, intptr_t(bits));
        block.onEvent(2, 0);
        block.onRenderThreadEvent(0, 0, &kNoHandles);
        if (frame == 5)
        {
            block.onRenderThreadEvent(6, 1, &kNoHandles);
            block.onRenderThreadEvent(6, 0, &kNoHandles);
        }
        VRNodeState nodes[kVRNodeRecordCount];
        block.queryNodes(nodes, kVRNodeRecordCount);
        FuzzRequire(nodes[0].kind == 0 && nodes[3].kind == 3 && nodes[5].kind == 5);
        block.refresh(&block);
        // The viewer's texts must leave room for a terminator inside the fixed buffer, so a search
        // bounded by the buffer's size has to find one.
        FuzzRequire(std::memchr(block.deviceInfo, 0, sizeof(block.deviceInfo)) != nullptr);
        float matrix[16];
        // This device accepts eyes 0, 1 and 2, whereas the Vuforia device in Run accepts 0 and 1;
        // the eye comes from the input unfiltered.
        FuzzRequire(block.eyeProjection(eye, 0.1f, 10.0f, matrix) == (eye >= 0 && eye <= 2 ? 1 : 0));
        RenderSurfaceBase surface;
        // Follows the recommended size without a range check, so zero and negative surface sizes
        // are submitted as well.
        surface.width = g_Sdk.size[0] / 2;
        surface.height = g_Sdk.size[1];
        surface.samples = int32_t(g_Sdk.busy % 5);
        int32_t texture = -1;
        const int32_t submitted = block.submitEyeTexture(buffer, index, 0, 0, &surface, &texture);
        FuzzRequire(submitted == 0 || submitted == 1);
        // A grid needs two points each way to form a quad. Without this test 0 columns would make
        // columns - 1 wrap to a huge size_t. A 3 x 2 grid gives 6 vertices and 2 quads, so 12
        // indices.
        if (columns >= 2 && rows >= 2)
        {
            const size_t vertices = size_t(columns) * size_t(rows);
            const size_t count = size_t(columns - 1) * size_t(rows - 1) * 6;
            std::vector<float> positions(vertices * 2), uvs(vertices * 2);
            std::vector<uint16_t> indices(count);
            block.distortionMesh(eye, columns, rows, positions.data(), uvs.data(), indices.data());
            // The buffers start as zeros, so both range checks also hold when the device writes
            // nothing.
            for (uint16_t value : indices)
                FuzzRequire(value < vertices);
            // A NaN fails both comparisons, so a NaN lens must still come out as a number from 0
            // to 1.
            for (float value : uvs)
                FuzzRequire(value >= 0.0f && value <= 1.0f);
        }
        block.onEvent(17, frame & 1);
        // Event 17 with argument 0 marks the mesh as changed and with argument 1 does not. Asking
        // clears the mark, so the second question must get 0 even on even frames.
        FuzzRequire(block.distortionMeshChanged(0) == ((frame & 1) == 0 ? 1 : 0));
        FuzzRequire(block.distortionMeshChanged(0) == 0);
        XRInputDeviceDefinition definition;
        block.describeDevice(block.headMountedDisplayId, &definition);
        FuzzRequire(definition.features.size() == 10 && definition.deviceName == "Daydream HMD");
    }
    // The swap chain goes on the render thread's event before event 16 drops the context, and each
    // is checked as gone in turn.
    block.onRenderThreadEvent(5, 0, &kNoHandles);
    FuzzRequire(!InspectGoogleVR().hasSwapChain);
    block.onEvent(16, 0);
    FuzzRequire(!InspectGoogleVR().hasContext);
    float matrix[16] = {};
    FuzzRequire(block.eyeProjection(0, 0.1f, 10.0f, matrix) == 0 && block.distortionMeshChanged(0) == 0);
    NSRegisterClass(kCardboardIntegrationClass, nullptr);
    g_Sdk = SdkAnswers{};
}

// Resets the answers, lets bit 1 of the first byte choose the device, then plays the input's
// frames against it. An empty input reads as zeros: the Vuforia path with the plug-in absent and
// no frames, which still checks the fill and event 16.
void Run(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    g_Answers = Answers{};
    const uint8_t first = in.U8();
    if (first & 2)
    {
        RunCardboard(in);
        return;
    }
    g_Answers.present = first & 1;
    g_Answers.projection = in.I32();
    g_Answers.culling = in.I32();
    NSRegisterClass(kVuforiaIntegrationClass, &g_Integration);
    VRDeviceBlock block;
    std::memset(&block, 0, sizeof(block));
    // The fill succeeds whether or not the plug-in says it is present; presence is a separate
    // answer.
    FuzzRequire(FillVuforiaDeviceBlock(&block) == 1);
    FuzzRequire(IsVuforiaPresent() == g_Answers.present);
    for (int frame = 0; frame < 10 && !in.Done(); ++frame)
    {
        g_Answers.size[0] = in.I32();
        g_Answers.size[1] = in.I32();
        g_Answers.angles[0] = in.F32();
        g_Answers.angles[1] = in.F32();
        const int32_t columns = in.U8() % 34;
        const int32_t rows = in.U8() % 34;
        const int32_t eye = in.I32();
        // An odd byte answers 1, while an even byte makes the next byte the answer, so values
        // other than 0 and 1 are tried: 4 then 7 answers 7, which counts as nothing new.
        g_Answers.available = in.U8() & 1 ? 1 : int32_t(in.U8());
        // The plug-in's meshes (and the grid it reports) change only when it offers new ones, so the
        // meshes the glue holds always cover the grid.
        if (g_Answers.available == 1 || frame == 0)
        {
            g_Answers.grid[0] = columns;
            g_Answers.grid[1] = rows;
        }
        const size_t indexCount = in.U8();
        for (float& pose : g_Answers.poses)
            pose = in.F32();
        // Uses the grid in force, which may be an earlier frame's, rather than the columns and
        // rows just read.
        const size_t vertices = size_t(g_Answers.grid[0]) * size_t(g_Answers.grid[1]);

        VRNodeState nodes[kVRNodeRecordCount];
        block.queryNodes(nodes, kVRNodeRecordCount);
        FuzzRequire(nodes[2].rotation[3] == 1.0f && nodes[0].kind == 0 && nodes[1].kind == 1);

        const float aspectBefore = block.aspectRatio;
        block.refresh(&block);
        // With a usable size the aspect must be finite whatever the angles are; otherwise refresh
        // must leave it as it was. The old value is compared by its bytes, which does not depend
        // on how floats compare.
        if (g_Answers.size[0] > 0 && g_Answers.size[1] > 0)
            FuzzRequire(block.eyeTextures.eyeWidth == g_Answers.size[0] && std::isfinite(block.aspectRatio));
        else
            FuzzRequire(std::memcmp(&aspectBefore, &block.aspectRatio, sizeof aspectBefore) == 0);

        float matrix[16];
        // Fills the matrix with a marker, so that a write by a refused projection shows.
        std::fill(matrix, matrix + 16, -3.0f);
        const int32_t projected = block.eyeProjection(eye, 0.1f, 10.0f, matrix);
        // For eyes 0 and 1 the plug-in's answer comes back unchanged, so an answer of 3 returns 3
        // and yet counts as refused. Culling differs: an answer of 2 comes back as 0.
        FuzzRequire((eye == 0 || eye == 1) ? projected == g_Answers.projection : projected == 0);
        if (projected != 1)
            FuzzRequire(matrix[0] == -3.0f && matrix[15] == -3.0f);
        float view[16] = {}, cullProjection[16] = {};
        FuzzRequire(block.cullingMatrices(view, cullProjection) == (g_Answers.culling == 1 ? 1 : 0));

        // Read even when no mesh is offered, so that the next frame starts after these bytes. The
        // values are not limited to the vertex count.
        std::vector<uint16_t> offered(indexCount);
        for (uint16_t& index : offered)
            index = uint16_t(in.U8() | (in.U8() << 8));
        // Belongs before distortionMeshChanged: the assignments may move the arrays that
        // FillMeshes lent out earlier, and no mesh is read in between.
        if (g_Answers.available == 1)
        {
            // New meshes covering the grid reported now.
            g_Answers.positions.assign(vertices * 3, 0.0f);
            g_Answers.uvs.assign(vertices * 2, 0.0f);
            for (size_t k = 0; k < vertices; ++k)
                g_Answers.positions[3 * k] = g_Answers.poses[k % 14];
            g_Answers.indices = offered;
        }
        const int32_t changed = block.distortionMeshChanged(-1);
        FuzzRequire(changed == (g_Answers.available == 1 ? 1 : 0));

        const int32_t gridColumns = block.distortionColumns;
        const int32_t gridRows = block.distortionRows;
        FuzzRequire(gridColumns == g_Answers.grid[0] && gridRows == g_Answers.grid[1]);
        // Skips grids without a quad, for which the capacity below would be zero or wrap around.
        if (gridColumns < 2 || gridRows < 2)
            continue;
        const size_t capacity = size_t(gridColumns - 1) * size_t(gridRows - 1) * 6;
        std::vector<float> positions(vertices * 2), uvs(vertices * 2);
        // The marker 0xabcd shows which slots the read left alone.
        std::vector<uint16_t> indices(capacity, 0xabcd);
        block.distortionMesh(eye, gridColumns, gridRows, positions.data(), uvs.data(), indices.data());
        if (changed == 1)
        {
            // Indices count in groups of six, one quad each. Five offered round down to 0, so all
            // slots keep the marker; twelve offered to a 2 x 2 grid fill its 6 slots and the rest
            // are dropped.
            const size_t whole = g_Answers.indices.size() / 6 * 6;
            for (size_t i = 0; i < capacity; ++i)
                FuzzRequire(indices[i] == (i < whole ? g_Answers.indices[i] : 0xabcd));
        }
    }
    block.onEvent(16, 0);
    FuzzRequire(!HasVuforiaContext() && !IsVuforiaPresent());
    float matrix[16] = {};
    FuzzRequire(block.eyeProjection(0, 0.1f, 10.0f, matrix) == 0 && block.distortionMeshChanged(-1) == 0);
    NSRegisterClass(kVuforiaIntegrationClass, nullptr);
    g_Answers = Answers{};
}
// Appends the value's memory as it is, so a seed matches Reader's byte order when it is written on
// a little-endian machine.
void Put(std::vector<uint8_t>& out, const void* value, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

// Written out field by field in Seed, so the struct's padding does not get into the file. The
// index count is stored in one byte, which limits a frame to 255 indices.
struct SeedFrame
{
    int32_t width, height;
    float angles[2];
    uint8_t columns, rows;
    int32_t eye;
    uint8_t available;
    std::vector<uint16_t> indices;
};

// The present value is written as the input's whole first byte, so its bit 1 must be clear or Run
// would take the seed for a cardboard one.
std::vector<uint8_t> Seed(uint8_t present, int32_t projection, int32_t culling, const std::vector<SeedFrame>& frames)
{
    std::vector<uint8_t> out;
    Put(out, &present, 1);
    Put(out, &projection, 4);
    Put(out, &culling, 4);
    for (const SeedFrame& frame : frames)
    {
        Put(out, &frame.width, 4);
        Put(out, &frame.height, 4);
        Put(out, frame.angles, 8);
        Put(out, &frame.columns, 1);
        Put(out, &frame.rows, 1);
        Put(out, &frame.eye, 4);
        Put(out, &frame.available, 1);
        const uint8_t count = uint8_t(frame.indices.size());
        Put(out, &count, 1);
        // Eyes 0.03 to the left and right of the centre, both with the identity rotation (0, 0, 0,
        // 1).
        const float poses[14] = {-0.03f, 0.0f, 0.0f, 0, 0, 0, 1, 0.03f, 0.0f, 0.0f, 0, 0, 0, 1};
        Put(out, poses, sizeof poses);
        for (uint16_t index : frame.indices)
            Put(out, &index, 2);
    }
    return out;
}

void WriteCardboardSeeds(const char* folder);

void WriteSeeds(const char* folder)
{
    // Two triangles for each of the two quads in a 3 x 2 grid whose vertices are numbered row by
    // row: 0 to 2 above, 3 to 5 below.
    const std::vector<uint16_t> twelve = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
    // A 3 x 2 grid at 1200 x 600, then the same frame with nothing new.
    FuzzWriteSeedBytes(folder, 0,
                       Seed(1, 1, 1,
                            {{1200, 600, {0.5f, 0.3f}, 3, 2, 0, 1, twelve},
                             {1200, 600, {0.5f, 0.3f}, 3, 2, 1, 0, {}}}));
    // Five indices (no whole group), eye 2, a projection answer of 3 and no culling.
    FuzzWriteSeedBytes(folder, 1, Seed(0, 3, 0, {{1024, 1024, {0.7f, 0.7f}, 3, 2, 2, 1, {0, 1, 3, 3, 1}}}));
    // An empty eye size and more indices than a 2 x 2 grid has room for.
    FuzzWriteSeedBytes(folder, 2,
                       Seed(1, 1, 2, {{0, 0, {0.5f, 0.5f}, 2, 2, 0, 1, twelve}, {-4, 9, {0.1f, 0.1f}, 2, 2, 1, 1, twelve}}));
    // Seed numbers 0 to 2 are used above; the cardboard ones go on from 3.
    WriteCardboardSeeds(folder);
}

// Writes one frame per size. A seed without a handle needs no frames, because RunCardboard returns
// before reading any.
std::vector<uint8_t> CardboardSeed(uint8_t handle, const std::vector<std::pair<int32_t, int32_t>>& sizes, float lens)
{
    std::vector<uint8_t> out;
    // Bit 1 alone selects the cardboard device in Run.
    const uint8_t first = 2;
    Put(out, &first, 1);
    Put(out, &handle, 1);
    for (const auto& size : sizes)
    {
        Put(out, &size.first, 4);
        Put(out, &size.second, 4);
        const float fov[8] = {40, 40, 45, 45, 40, 40, 45, 45};
        Put(out, fov, sizeof fov);
        // A busy value of 1 means multiview, one refused acquire and one sample. The length must
        // match the ten characters put below, which go in without their terminator.
        const uint8_t busy = 1, length = 10, columns = 3, rows = 2;
        Put(out, &busy, 1);
        Put(out, &length, 1);
        Put(out, "Viewer Two", 10);
        Put(out, &columns, 1);
        Put(out, &rows, 1);
        const int32_t eye = 0, buffer = 0, index = 0;
        Put(out, &eye, 4);
        Put(out, &buffer, 4);
        Put(out, &index, 4);
        const float scale = 0.75f;
        Put(out, &scale, 4);
        Put(out, &lens, 4);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Put(out, identity, sizeof identity);
        Put(out, identity, sizeof identity);
    }
    return out;
}

void WriteCardboardSeeds(const char* folder)
{
    // 2560 x 1440 twice, then a new size; a recommended size of 0 x 0; no SDK context.
    FuzzWriteSeedBytes(folder, 3, CardboardSeed(1, {{2560, 1440}, {2560, 1440}, {2000, 1000}}, 0.25f));
    // The second size makes a surface of -4 x 4, and the lens of 3 bends the grid's corners far
    // outside 0 to 1.
    FuzzWriteSeedBytes(folder, 4, CardboardSeed(1, {{0, 0}, {-8, 4}}, 3.0f));
    FuzzWriteSeedBytes(folder, 5, CardboardSeed(0, {}, 0.0f));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Set before any glue runs, so messages from the glue go to the quiet hook while inputs are
    // played.
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("VR_BUILTIN_DEVICES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
