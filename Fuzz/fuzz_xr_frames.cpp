// XR subsystems fed by providers that answer from the bytes: a camera, a depth, a plane, a
// reference point and a session subsystem run 30 frames with the job system at 4 workers, each
// provider answering its frame from a script decoded from the input beforehand (so the providers
// that run on workers never read the input themselves). Camera frames carry any flags, texture
// counts (above 8 too), handles, sides, formats and property names without a NUL; clouds, plane
// lists, boundaries and reference point lists have any length, including lengths the engine must
// refuse; answers are true, false or any 32-bit value.
//
// After every frame: the camera keeps at most 8 records, each with a NUL-terminated property name,
// a texture exactly when a texture can be made around its descriptor, and no texture the scene does
// not hold (and the scene holds no other); the depth cloud has one confidence per point and is the
// last accepted cloud; every plane has a boundary of at least 3 points; the reference points are at
// most the distinct ids served; the session's state is the provider's last answer. At the end every
// camera texture is gone.
//
// Seeds are made by our own writer: with XR_FRAMES_SEED_DIR set, the target writes them into that
// folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_xr_frames).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Drives five XR subsystems through whole frames and checks what they hold after each one.
// LLVMFuzzerInitialize sets up the process once: a manifest on disk, the scanned descriptors, one
// lifecycle provider and the job system. Run then repeats per input: it decodes every script,
// makes the subsystems, registers the providers, steps the three frame callbacks and compares
// results with the scripts. Each script vector gets exactly this many entries, and the providers
// index them without a bounds check, so the decode loops and the frame loop must share this
// constant.
constexpr int kFrames = 30;
// One above the limit, and also a marker: decoders and providers compare against it to skip
// listing or writing elements. It must differ from every ordinary count, the largest of which is a
// cloud of 254 * 3 = 762 points.
constexpr uint32_t kRefusedCount = kXRMaxTrackablesPerFrame + 1;

std::string g_DataFolder;
std::string g_ManifestPath;

// The name and ids here are the keys that Make and RegisterLifecycleProvider look up, so a changed
// id must change in Run and in LLVMFuzzerInitialize too, or start-up aborts or a requirement in
// Make fails.
const char kManifest[] = R"({"name":"F","libraryName":"L","cameras":[{"id":"c"}],"depths":[{"id":"d"}],
    "planes":[{"id":"p"}],"referencePoints":[{"id":"r"}],"sessions":[{"id":"s"}]})";

// Answers 0 to both calls that Run needs to see succeed. It holds no state, so one object can
// serve all five ids.
class AcceptingLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem*) override { return 0; }
    int32_t Start(IDurezSubsystem*) override { return 0; }
    void Stop(IDurezSubsystem*) override {}
    void Shutdown(IDurezSubsystem*) override {}
};
// Has static storage because the manager is given its address once, at start-up, while subsystems
// are made and destroyed again for each input.
AcceptingLifecycle g_Lifecycle;

// Values off the input, zero once it is used up.
struct Bytes
{
    FuzzRecordReader reader;
    template <class T>
    T Take()
    {
        // Value-initialised so that a read which delivers nothing yields zero. Short inputs thus
        // decode to quiet scripts: selector 0 gives camera answer 0, a false result and a count of
        // 0.
        T value{};
        reader.Read(value);
        return value;
    }
};

// ---- Scripts, one entry per frame ----

struct CameraScript
{
    // Kept as a full 32-bit value, not a bool: Run ties the record count to the frame only when
    // this is exactly 1.
    int32_t answer = 0;
    XRCameraFrame frame{};
};
struct DepthScript
{
    bool result = false;
    // No points are stored, since FuzzDepth computes them from the index and the call number.
    uint32_t count = 0;
};
struct PlaneBoundary
{
    uint32_t count = 0;
    bool foreignId = false; // asks for the boundary of an id the list does not hold
};
struct PlaneScript
{
    bool result = false;
    uint32_t count = 0;
    // Parallel to boundaries: entry i of one belongs to entry i of the other. Both stay empty when
    // count is kRefusedCount, so count and planes.size() differ in that case alone.
    std::vector<XRPlaneRecord> planes;
    std::vector<PlaneBoundary> boundaries;
};
struct AnchorScript
{
    bool result = false;
    uint32_t count = 0;
    std::vector<XRReferencePointRecord> points;
};

// Splits 256 selectors unevenly: 0 to 7 give 0, 8 to 249 give 1, and 250 to 255 consume four more
// bytes as a raw answer, which may itself be 0 or 1. Most frames are therefore answered with 1 and
// reach the strictest check in Run.
int32_t DecodeAnswer(Bytes& in)
{
    const uint8_t selector = in.Take<uint8_t>();
    if (selector < 8)
        return 0;
    if (selector < 250)
        return 1;
    return in.Take<int32_t>();
}

// Maps a byte to 0..most, or to the refused length for 255. With most = 12, selector 30 gives 30 %
// 13 = 4, while 255 is caught before the remainder is taken.
uint32_t DecodeCount(Bytes& in, uint32_t most)
{
    const uint8_t selector = in.Take<uint8_t>();
    return selector == 255 ? kRefusedCount : selector % (most + 1);
}

// Consumes a varying number of bytes, depending on the answer, the flags, the texture count and
// the name lengths. WriteSeeds has to follow the same order and sizes, or every later field of a
// seed shifts.
CameraScript DecodeCamera(Bytes& in)
{
    CameraScript script;
    script.answer = DecodeAnswer(in);
    XRCameraFrame& frame = script.frame;
    frame.providedFlags = in.Take<uint8_t>();
    frame.timestamp = in.Take<int64_t>();
    frame.averageBrightness = in.Take<float>();
    frame.averageColorTemperature = in.Take<float>();
    // Matrix bytes are read only when their flag is set; otherwise the matrix stays zero and the
    // input moves straight on to the next field.
    if ((frame.providedFlags & kXRCameraFrameProjectionMatrix) != 0)
        for (float& value : frame.projectionMatrix)
            value = in.Take<float>();
    if ((frame.providedFlags & kXRCameraFrameDisplayMatrix) != 0)
        for (float& value : frame.displayMatrix)
            value = in.Take<float>();
    const uint8_t count = in.Take<uint8_t>();
    // The remainder gives 0 to 10, so 9 and 10 exceed the array, and 255 gives the largest
    // unsigned value. The count goes to the subsystem unclamped, because limiting it is the
    // behaviour under test.
    frame.textureCount = count == 255 ? 0xFFFFFFFFu : count % 11;
    // The clamp applies to this loop only, and keeps the writes below inside frame.textures.
    const uint32_t used = std::min(frame.textureCount, kXRCameraMaxTextures);
    for (uint32_t i = 0; i < used; ++i)
    {
        XRTextureDescriptor& texture = frame.textures[i];
        // Just four handles, so successive frames often repeat or swap them.
        texture.nativeTexture = in.Take<uint8_t>() % 4; // 0 is refused; the rest re-point
        // Signed 16-bit reads, so sides can be zero or negative as well as usable.
        texture.width = in.Take<int16_t>();
        texture.height = in.Take<int16_t>();
        texture.format = static_cast<int8_t>(in.Take<uint8_t>());
        const uint8_t length = in.Take<uint8_t>();
        // A long length fills the whole array with one letter: 200 % 26 is 18, so every byte is
        // 's'. A short one writes only its own letters, A to D, and the zeros left from
        // initialisation terminate the name.
        if (length >= kXRTexturePropertyNameBytes)
            std::memset(texture.propertyName, 'a' + length % 26, sizeof(texture.propertyName)); // no NUL
        else
            for (uint8_t c = 0; c < length; ++c)
                texture.propertyName[c] = static_cast<char>('A' + in.Take<uint8_t>() % 4);
    }
    return script;
}

DepthScript DecodeDepth(Bytes& in)
{
    DepthScript script;
    // False for one byte value in eight, zero included, so an exhausted input reports failure. The
    // plane and reference point scripts use the same rule.
    script.result = in.Take<uint8_t>() % 8 != 0;
    const uint8_t selector = in.Take<uint8_t>();
    script.count = selector == 255 ? kRefusedCount : selector * 3u;
    return script;
}

PlaneScript DecodePlanes(Bytes& in)
{
    PlaneScript script;
    script.result = in.Take<uint8_t>() % 8 != 0;
    script.count = DecodeCount(in, 12);
    // A refused list has no records to decode; script.count still carries the refused length to
    // the provider.
    const uint32_t listed = script.count == kRefusedCount ? 0 : script.count;
    for (uint32_t i = 0; i < listed; ++i)
    {
        XRPlaneRecord plane{};
        // Only six ids for up to 12 planes, so a list longer than six must contain duplicates. Run
        // relies on this bound when it allows at most 6 planes.
        plane.id = XRTrackableId{{uint32_t(in.Take<uint8_t>() % 6), 0, 0, 0}};
        const uint8_t flags = in.Take<uint8_t>();
        // One byte packs three fields: bit 0, bit 1 and the upper six bits. Flags 22 means not
        // updated, has a related plane, related id 5. That id can reach 63, so it often names no
        // listed plane.
        plane.updated = flags & 1;
        plane.hasRelated = (flags >> 1) & 1;
        plane.relatedId = XRTrackableId{{uint32_t(flags >> 2), 0, 0, 0}};
        plane.center = Vector3f(in.Take<int8_t>() * 0.1f, in.Take<int8_t>() * 0.1f, in.Take<int8_t>() * 0.1f);
        plane.pose.position = plane.center;
        // Left unnormalised on purpose of range: components run from about -1.008 to 1, and all
        // four can be zero.
        plane.pose.rotation = Quaternionf(in.Take<int8_t>() / 127.0f, in.Take<int8_t>() / 127.0f,
                                          in.Take<int8_t>() / 127.0f, in.Take<int8_t>() / 127.0f);
        plane.size = Vector2f(in.Take<uint8_t>() * 0.05f, in.Take<uint8_t>() * 0.05f);
        script.planes.push_back(plane);
        PlaneBoundary boundary;
        const uint8_t selector = in.Take<uint8_t>();
        // Gives 0 to 8 points, on both sides of the minimum of 3. Selector 254 is 2 after the
        // remainder, so a request for a foreign id always asks for 2 points.
        boundary.count = selector == 255 ? kRefusedCount : selector % 9;
        boundary.foreignId = selector == 254;
        script.boundaries.push_back(boundary);
    }
    return script;
}

AnchorScript DecodeAnchors(Bytes& in)
{
    AnchorScript script;
    script.result = in.Take<uint8_t>() % 8 != 0;
    script.count = DecodeCount(in, 10);
    const uint32_t listed = script.count == kRefusedCount ? 0 : script.count;
    for (uint32_t i = 0; i < listed; ++i)
    {
        XRReferencePointRecord point{};
        // Five ids for up to 10 points; the limit of 5 in Run comes from here.
        point.id = XRTrackableId{{uint32_t(in.Take<uint8_t>() % 5), 0, 0, 0}};
        point.trackingState = in.Take<int8_t>();
        // The last component is a raw float from the input, so it can be infinite or not a number.
        point.pose.position = Vector3f(in.Take<int8_t>() * 0.01f, 0.0f, in.Take<float>());
        point.pose.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        script.points.push_back(point);
    }
    return script;
}

// ---- Providers ----

class FuzzCamera final : public IDurezXRCameraProvider
{
public:
    int32_t GetFrame(const XRCameraParams*, XRCameraFrame* frame) override
    {
        // Requires the caller to hand over a frame whose every byte is zero, padding included, so
        // nothing from an earlier frame can show through when a provider fills only some fields.
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame);
        for (size_t i = 0; i < sizeof(*frame); ++i)
            FuzzRequire(bytes[i] == 0);
        const CameraScript& script = scripts[frameIndex];
        *frame = script.frame;
        return script.answer;
    }
    std::vector<CameraScript> scripts;
    // Set by Run before each frame, not advanced per call, so the answer depends on the frame and
    // not on how often GetFrame is called.
    int frameIndex = 0;
};

class FuzzDepth final : public IDurezXRDepthProvider
{
public:
    bool GetPointCloud(IDurezXRDepthDataAllocator* allocator) override
    {
        // Each call advances to the next script, so a call per frame is needed to keep the scripts
        // in step with Run's frame number; Run checks the total at the end.
        const DepthScript& script = scripts[calls++];
        // The count is set first because the two buffers fetched next are filled up to that many
        // entries.
        allocator->SetNumberOfPoints(script.count);
        Vector3f* points = allocator->GetPointsBuffer();
        float* confidences = allocator->GetConfidenceBuffer();
        if (script.count != kRefusedCount)
            for (uint32_t i = 0; i < script.count; ++i)
            {
                // calls has already been advanced, so the first frame writes y = 1. Point 8 of
                // that frame is (8, 1, 0.5) with confidence 1/7.
                points[i] = Vector3f(float(i), float(calls), 0.5f);
                confidences[i] = float(i % 7) / 7.0f;
            }
        // May be false after the buffers were filled; Run then expects the previous cloud to
        // remain.
        return script.result;
    }
    std::vector<DepthScript> scripts;
    int calls = 0;
};

class FuzzPlanes final : public IDurezXRPlaneProvider
{
public:
    bool GetAllPlanes(IDurezXRPlaneDataAllocator* allocator) override
    {
        const PlaneScript& script = scripts[calls++];
        XRPlaneRecord* planes = allocator->AllocatePlaneData(script.count);
        // A null array means the length was refused; nothing may be written, but the scripted
        // result is still returned.
        if (planes == nullptr)
            return script.result;
        // Bounded by the decoded records, not by script.count, so a refused length writes nothing
        // even if an array comes back.
        for (size_t i = 0; i < script.planes.size(); ++i)
        {
            planes[i] = script.planes[i];
            const PlaneBoundary& boundary = script.boundaries[i];
            XRTrackableId id = script.planes[i].id;
            // Decoded ids have zero in this word, so the altered id cannot match any listed plane.
            if (boundary.foreignId)
                id.words[1] = 99;
            // A null pointer skips the points and leaves the plane itself in the list. Otherwise
            // the points lie on a parabola, such as (0, 0), (1, 1), (2, 4), so no three are in
            // line.
            if (Vector3f* points = allocator->AllocateBoundaryData(&id, boundary.count))
                for (uint32_t k = 0; k < boundary.count; ++k)
                    points[k] = Vector3f(float(k), 0.0f, float(k * k));
        }
        return script.result;
    }
    std::vector<PlaneScript> scripts;
    int calls = 0;
};

class FuzzAnchors final : public IDurezXRReferencePointProvider
{
public:
    // Adding and removing are turned down, so reference points can come only from the served
    // lists.
    bool TryAddReferencePoint(const XRPose*, XRTrackableId*) override { return false; }
    bool TryRemoveReferencePoint(const XRTrackableId*) override { return false; }
    bool GetAllReferencePoints(IDurezXRReferencePointAllocator* allocator) override
    {
        const AnchorScript& script = scripts[calls++];
        XRReferencePointRecord* points = allocator->AllocateReferencePoints(script.count);
        if (points != nullptr)
            for (size_t i = 0; i < script.points.size(); ++i)
                points[i] = script.points[i];
        return script.result;
    }
    std::vector<AnchorScript> scripts;
    int calls = 0;
};

class FuzzSession final : public IDurezXRSessionProvider
{
public:
    int32_t GetTrackingState() override
    {
        // Cycles through the states, so the vector must not be empty. Recording the value returned
        // lets Run compare without knowing how many polls a frame makes.
        last = states[polls++ % states.size()];
        return last;
    }
    void Update() override {}
    void BeforeRender() override {}
    void OnApplicationPause() override {}
    void OnApplicationResume() override {}
    std::vector<int32_t> states;
    size_t polls = 0;
    int32_t last = 0;
};

// The camera's scene: textures by counter, every call checked against what the subsystem promises.
class CheckingScene final : public XRCameraScene
{
public:
    bool GetClipPlanes(int32_t, float& nearClip, float& farClip) override
    {
        nearClip = 0.1f;
        farClip = 20.0f;
        return true;
    }
    void SetProjection(int32_t, const Matrix4x4f&) override {}
    bool MaterialExists(int32_t) override { return true; }
    void SetMaterialMatrix(int32_t, const char* property, const Matrix4x4f&) override
    {
        FuzzRequire(std::strcmp(property, kXRCameraDisplayTransformProperty) == 0);
    }
    void SetMaterialTexture(int32_t, const char* property, int32_t texture) override
    {
        // Searches within the fixed name size, so a name with no terminator is reported instead of
        // being read past its end.
        FuzzRequire(std::memchr(property, 0, kXRTexturePropertyNameBytes) != nullptr);
        // Zero is accepted as no texture; any other handle must still be alive.
        FuzzRequire(texture == 0 || live.count(texture) == 1);
    }
    void GetScreen(int32_t& width, int32_t& height, int32_t& orientation) override
    {
        width = 640;
        height = 480;
        orientation = 3;
    }
    bool TextureExists(int32_t texture) override { return live.count(texture) == 1; }
    int32_t CreateTexture(const XRTextureDescriptor& descriptor) override
    {
        FuzzRequire(XRCameraTextureDescriptorUsable(descriptor));
        // Handles start at 1, leaving 0 free for no texture, and are not reused within a run, so a
        // handle kept after its texture was destroyed cannot match a newer one.
        live.insert(++next);
        return next;
    }
    // The erase both removes the handle and proves it was live, so destroying a texture twice
    // fails here.
    void DestroyTexture(int32_t texture) override { FuzzRequire(live.erase(texture) == 1); }
    void RetargetTexture(int32_t texture, uint32_t nativeTexture) override
    {
        FuzzRequire(live.count(texture) == 1 && nativeTexture != 0);
    }
    std::set<int32_t> live;
    int32_t next = 0;
};

// Writes bytes in the order Run decodes them: all camera frames, then all depth, plane and
// reference point frames, then two session states. A change to a decoder needs the matching change
// here.
void WriteSeeds(const char* folder)
{
    int index = 0;
    // Every provider answering, every camera value, two good textures.
    {
        std::vector<uint8_t> seed;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            seed.insert(seed.end(), {100, 31});                           // answer 1, every flag
            // 144 bytes of one value: timestamp 8, brightness 4, colour temperature 4, and 64 for
            // each of the two matrices that the flags byte 31 switches on.
            seed.insert(seed.end(), 8 + 4 + 4 + 64 + 64, uint8_t(frame)); // values and matrices
            seed.push_back(2);                                            // two textures
            // Nine bytes per texture: handle, width 64, height 32, format 4, name length 2 and the
            // letters "BC". Only the handle changes, going 1, 2 then 2, 3 then 3, 1 over the first
            // frames.
            for (int t = 0; t < 2; ++t)
                seed.insert(seed.end(), {uint8_t(1 + (frame + t) % 3), 64, 0, 32, 0, 4, 2, 1, 2});
        }
        // The second byte is tripled on decoding, so the cloud grows from 0 to 87 points.
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {1, uint8_t(frame)}); // depth
        // Two planes per frame: id 1 with a 5-point boundary, and id 2 with a single point, which
        // is below the minimum Run allows for a kept plane.
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {1, 2, 1, 1,  0, 0, 0, 0, 0, 0,   127, 20, 20,
                                     5, 2, 3, 10, 0, 0, 0, 0, 0, 127, 20,  20, 1});
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {1, 2, 1, 2, uint8_t(frame), 0, 0, 0, 0, 2, 2, 3, 0, 0, 128, 63});
        // States 1 and 2 as little-endian 32-bit values.
        seed.insert(seed.end(), {1, 0, 0, 0, 2, 0, 0, 0});
        FuzzWriteSeedBytes(folder, index++, seed);
    }
    // Refusals: counts above 8 and unterminated names, bad sides and formats, refused lengths.
    {
        std::vector<uint8_t> seed;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            seed.insert(seed.end(), {uint8_t(frame % 3 == 0 ? 255 : 100), 8, 0xFF, 0xFF, 0xFF, 0xFF});
            seed.push_back(frame % 2 == 0 ? 255 : 9);
            for (int t = 0; t < 8; ++t)
                seed.insert(seed.end(), {uint8_t(t % 4), 0x01, 0x40, 0xFF, 0xFF, uint8_t(t * 20), 200});
        }
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {1, uint8_t(frame % 2 == 0 ? 255 : 0)});
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {1, 255});
        for (int frame = 0; frame < kFrames; ++frame)
            seed.insert(seed.end(), {0, 255});
        FuzzWriteSeedBytes(folder, index++, seed);
    }
    // Nothing at all: every value zero.
    FuzzWriteSeedBytes(folder, index++, {});
    // A camera texture whose native handle goes to 0 and back, at the same size and format.
    {
        std::vector<uint8_t> seed;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            seed.insert(seed.end(), {100, 0});
            seed.insert(seed.end(), 16, 0); // timestamp, brightness, colour temperature
            // The handles run 1, 0, 1, 2, 0, 2 and repeat, while size 16 by 16 and format 4 stay
            // fixed. The seed ends after the camera frames, so the other providers decode zeros
            // and report failure.
            seed.insert(seed.end(), {1, uint8_t(frame % 3 == 1 ? 0 : 1 + frame % 2), 16, 0, 16, 0, 4, 0});
        }
        FuzzWriteNamedSeed(folder, "handle-to-zero", seed);
    }
}

void RemoveDataFolder()
{
    // Shuts the job system down, then removes the file and the folders from the inside out,
    // because rmdir takes only empty directories.
    JobSystemDestroy();
    unlink(g_ManifestPath.c_str());
    rmdir((g_DataFolder + "/DurezSubsystems/F").c_str());
    rmdir((g_DataFolder + "/DurezSubsystems").c_str());
    rmdir(g_DataFolder.c_str());
}

// Returns a pointer the manager still owns: callers must not delete it, and it is dead once
// DestroyAllInstances runs. The dynamic_cast fails the run if an id yields another kind of
// subsystem than the caller asked for.
template <class T>
T* Make(const char* id)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    XRSubsystemDescriptor* descriptor = manager.FindDescriptor("F", id);
    FuzzRequire(descriptor != nullptr);
    auto* subsystem = dynamic_cast<T*>(manager.CreateSubsystem(descriptor));
    FuzzRequire(subsystem != nullptr);
    return subsystem;
}

void Run(const uint8_t* data, size_t size)
{
    Bytes in{FuzzRecordReader{data, size}};
    // The providers and the scene are locals whose addresses the subsystems receive, so the
    // subsystems must be destroyed before this function returns.
    FuzzCamera cameraProvider;
    FuzzDepth depthProvider;
    FuzzPlanes planeProvider;
    FuzzAnchors anchorProvider;
    FuzzSession sessionProvider;
    for (int frame = 0; frame < kFrames; ++frame)
        cameraProvider.scripts.push_back(DecodeCamera(in));
    for (int frame = 0; frame < kFrames; ++frame)
        depthProvider.scripts.push_back(DecodeDepth(in));
    for (int frame = 0; frame < kFrames; ++frame)
        planeProvider.scripts.push_back(DecodePlanes(in));
    for (int frame = 0; frame < kFrames; ++frame)
        anchorProvider.scripts.push_back(DecodeAnchors(in));
    for (int i = 0; i < 2; ++i)
        sessionProvider.states.push_back(in.Take<int32_t>());

    CheckingScene scene;
    auto* camera = Make<XRCameraSubsystem>("c");
    auto* depth = Make<XRDepthSubsystem>("d");
    auto* planes = Make<XRPlaneSubsystem>("p");
    auto* anchors = Make<XRReferencePointSubsystem>("r");
    auto* session = Make<XRSessionSubsystem>("s");
    camera->SetScene(&scene);
    camera->SetCamera(1);
    camera->SetMaterial(2);
    static_cast<IDurezXRCameraSubsystem*>(camera)->RegisterProvider(&cameraProvider);
    static_cast<IDurezXRDepthSubsystem*>(depth)->RegisterProvider(&depthProvider);
    static_cast<IDurezXRPlaneSubsystem*>(planes)->RegisterProvider(&planeProvider);
    static_cast<IDurezXRReferencePointSubsystem*>(anchors)->RegisterProvider(&anchorProvider);
    static_cast<IDurezXRSessionSubsystem*>(session)->RegisterProvider(&sessionProvider);
    for (XRSubsystem* subsystem : XRSubsystemManager::Get().GetInstances())
    {
        FuzzRequire(subsystem->Initialize() == 0);
        FuzzRequire(subsystem->Start() == 0);
    }

    // Declared outside the loop because it carries over: after an accepted cloud of 30 points, a
    // failed or refused frame must still show 30.
    size_t expectedPoints = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // Must precede the callbacks, during which the camera provider reads it.
        cameraProvider.frameIndex = frame;
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
        XRFrameCallbacks::BeforeRender();

        // Camera.
        const auto& records = camera->GetTextureRecords();
        FuzzRequire(records.size() <= kXRCameraMaxTextures);
        // Collects the handles in the records. A failed insert means two records share one
        // texture, and comparing with scene.live finds both leaked textures and records of
        // destroyed ones.
        std::set<int32_t> held;
        for (const XRCameraTextureRecord& record : records)
        {
            FuzzRequire(std::memchr(record.descriptor.propertyName, 0, kXRTexturePropertyNameBytes) !=
                        nullptr);
            // Checked both ways: a usable descriptor must have a texture, and an unusable one must
            // not.
            FuzzRequire((record.texture != 0) == XRCameraTextureDescriptorUsable(record.descriptor));
            if (record.texture != 0)
                FuzzRequire(held.insert(record.texture).second);
        }
        FuzzRequire(held == scene.live);
        const CameraScript& shot = cameraProvider.scripts[frame];
        // Other answers get only the general limit above. With answer 1, a textureCount of 10 or
        // 0xFFFFFFFF must give exactly 8 records.
        if (shot.answer == 1)
            FuzzRequire(records.size() == std::min(shot.frame.textureCount, kXRCameraMaxTextures));

        // Depth.
        const DepthScript& cloud = depthProvider.scripts[frame];
        if (cloud.result && cloud.count != kRefusedCount)
            expectedPoints = cloud.count;
        FuzzRequire(depth->GetPoints().size() == expectedPoints);
        FuzzRequire(depth->GetConfidences().size() == expectedPoints);

        // Planes: each with its boundary.
        FuzzRequire(planes->GetPlanes().size() <= 6);
        for (const auto& entry : planes->GetPlanes())
        {
            const std::vector<Vector3f>* boundary = planes->GetBoundary(entry.first);
            FuzzRequire(boundary != nullptr && boundary->size() >= 3);
        }

        // Reference points and the session.
        FuzzRequire(anchors->GetReferencePoints().size() <= 5);
        FuzzRequire(session->GetLastTrackingState() == sessionProvider.last);
    }
    // Shows that each provider was asked as often as there were frames, which is what keeps its
    // call counter aligned with the frame numbers used above.
    FuzzRequire(depthProvider.calls == kFrames && planeProvider.calls == kFrames &&
                anchorProvider.calls == kFrames);

    // Has to come while the scene and providers are alive, since the remaining textures are
    // destroyed through the scene.
    XRSubsystemManager::Get().DestroyAllInstances();
    FuzzRequire(scene.live.empty());
    // The callbacks outlive this input, so a handler left behind would be called for a destroyed
    // subsystem on the next one.
    FuzzRequire(XRFrameCallbacks::Get().onEarlyUpdate.Count() == 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    // Comes before the temporary folder is made, so a run that only writes seeds leaves nothing to
    // remove.
    FuzzWriteSeedsIfAsked("XR_FRAMES_SEED_DIR", WriteSeeds);
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp needs the six trailing X characters and replaces
    // them in place, so the real folder name exists only after the call.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xr-frames-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    g_DataFolder = pattern;
    const std::string plugins = g_DataFolder + "/DurezSubsystems";
    const std::string folder = plugins + "/F";
    if (mkdir(plugins.c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0)
        std::abort();
    g_ManifestPath = folder + "/DurezSubsystemsManifest.json";
    FILE* file = std::fopen(g_ManifestPath.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    // One byte less than the array, to keep the terminating NUL out of the JSON.
    std::fwrite(kManifest, 1, sizeof(kManifest) - 1, file);
    std::fclose(file);
    XRSubsystemModuleStartup();
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.ScanManifests(core::string(g_DataFolder.c_str()));
    // Runs after the scan, with the same five ids as the manifest.
    for (const char* id : {"c", "d", "p", "r", "s"})
        if (!manager.RegisterLifecycleProvider("F", id, &g_Lifecycle))
            std::abort();
    JobSystemCreateWithWorkers(4);
    // Registered after the global strings were constructed, so at exit the handler runs before
    // their destructors and can still read the paths.
    std::atexit(&RemoveDataFolder);
    return 0;
}

// Runs many times in one process: descriptors, the lifecycle provider and the workers persist
// between calls, while Run makes and destroys the subsystems each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
