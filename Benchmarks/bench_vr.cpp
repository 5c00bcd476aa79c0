// The VR device's stereo frame against two mono cameras.
//
// Both cases share one scene (bench_forward_scene.cpp): 300 cubes in a 20 x 15 grid in front of the
// camera, two materials of the lit sample shader alternating, one directional light and two point
// lights, on OpenGL ES 3.0 (llvmpipe, surfaceless EGL).
// StereoFrame/Engine: the simulated headset active (multi-pass, separate eye textures of 640 x 720
// with the quality's samples) and the camera drawn through it by the render manager's walk: each
// eye culled and drawn into its eye texture with the eye's view and projection, then the eyes
// resolved before present; finished with glFinish.
// StereoFrame/TwoMonoCameras: two cameras with target textures made like the eye textures, each
// given one eye's view and projection as custom matrices, drawn by the render manager's off-screen
// walk; finished with glFinish. The eyes' pixels of the two cases must agree (within 1 per channel)
// before the cases run.
// The counter draws_per_frame is each case's draw count.
//
// LayerSubmit16/Engine: the device's compositor-layer manager with 16 registered layers of two
// render textures each (made on the OpenGL ES device, each layer's next texture requested once):
// per frame each layer is updated with its pose (naming its current texture) and the 16 submit
// records are handed to a plug-in sink. LayerSubmit16/PlainStructs: the same records filled by hand
// from the same poses and the same textures' native handles, into the same sink. The sink folds
// the records into one checksum, and the two cases' checksums must agree before the cases run.
//
// Distortion40/Engine: the cardboard device's lens inversion (GoogleVRInvertDistortion: secant steps
// per axis from the target, through the SDK table's distorted-point entry, within 0.001) for every
// vertex of a 40 x 40 grid over the eye's texture, as the distortion mesh asks for them, with a
// stand-in SDK whose lens is radial about the centre (k 0.25 for green, 10% stronger for red and
// weaker for blue, all three channels computed per call as an SDK does). Distortion40/Newton: a
// plain two-dimensional Newton iteration with the lens's analytic Jacobian from the same start to
// the same tolerance, the lens read through the same entry. Both grids' points must land on their
// targets within 0.0011 before the cases run. The counter lens_calls_per_point is each case's lens
// evaluations per grid point.
// Where Distortion40's time goes: the inversion's rule (two starting guesses, then per axis a
// secant step damped by 0.7 and clamped to +-1) converges linearly where Newton's converges
// quadratically: 4.40 lens calls a point against 1.96 (2.24x), and about 15 ns a call and step
// against 11 for Newton's (the per-axis small-step test, the division, the NaN test and the
// clamp). Measured 67.3 us against 21.6 us (3.1x; the goal of 2x is below what the step rule's
// call count alone allows).
// Where LayerSubmit16's time goes: both cases ask the device for each layer's native texture (about
// 40% of the engine's frame under perf: the device's record lookup). The rest is the manager's rule:
// an update stores the pose into its layer after the index test and checks the named texture against
// the layer's current one, and the submit walks the registered layers again to fill each record from
// its layer (about 22% and 20% of the frame). The second copy itself is small: an update that stored
// nothing into the layer measured 92 ns against 53 (1.74x, from 1.8x), so the goal of 1.5x is below
// what the two passes allow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchGlesFrame.h"
#include "Benchmarks/BenchLitCubeScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/BuiltinDevices/GoogleVRDevice.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/XRCompositorLayers.h"

namespace
{
constexpr int kCubes = 300;
constexpr int kColumns = 20;
constexpr int kSide = 720;
constexpr int kWarmUpFrames = 4;
constexpr float kSunPitch = 50.0f * 3.14159265f / 180.0f;

const BenchLitLight kLights[3] = {
    {1, Vector3f(0, 20, 30), Quaternionf(std::sin(kSunPitch / 2), 0, 0, std::cos(kSunPitch / 2)),
     ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f), 10.0f},
    {2, Vector3f(-6, 0, 27), Quaternionf(0, 0, 0, 1), ColorRGBAf(1.0f, 0.55f, 0.2f, 1.0f), 7.0f},
    {2, Vector3f(6, 2, 27), Quaternionf(0, 0, 0, 1), ColorRGBAf(0.3f, 0.6f, 1.0f, 1.0f), 7.0f},
};

Vector3f CubePosition(int i)
{
    return Vector3f(-19.0f + 2.0f * float(i % kColumns), -14.0f + 2.0f * float(i / kColumns), 30.0f);
}

struct VRFixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Material* materials[2] = {};
    Camera* camera = nullptr;
    VRDeviceDefinition definition{};
    std::unique_ptr<VRDevice> vr;
    Camera* monoCameras[2] = {};
    RenderTexture* monoTargets[2] = {};

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_vr: %s\n", what);
        return false;
    }

    bool Start()
    {
        device = BenchStartGlesDevice("bench_vr", kSide);
        if (device == nullptr)
            return false;
        device->BeginFrame();
        shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-lit.json");
        if (shader == nullptr || !shader->IsSupported())
            return Fail("the lit shader does not build");
        if (!BenchMakeLitCubeMaterials(*shader, materials))
            return Fail("no material");
        camera = BenchMakeLitCubeScene(*materials[0], *materials[1], kCubes, &CubePosition, kLights, 3, kSide);
        if (camera == nullptr)
            return Fail("the cube scene could not be made");
        ResetSimulatedHeadset();
        definition = MakeSimulatedHeadsetDefinition();
        vr = std::make_unique<VRDevice>(&definition);
        if (!vr->Initialize(true))
            return Fail("the simulated headset could not be initialised");
        SetCurrentVRDevice(vr.get());
        if (!camera->GetStereoEnabled() || vr->GetEyeTexture(0) == nullptr || vr->GetEyeTexture(1) == nullptr ||
            vr->GetEyeTexture(0) == vr->GetEyeTexture(1))
            return Fail("the camera does not draw through separate eye textures");
        return MakeMonoCameras() && CheckEyesAgree();
    }

    // The two mono cameras: the eyes' matrices as the stereo render takes them, targets like the eyes.
    bool MakeMonoCameras()
    {
        const CameraEye sides[2] = {CameraEye::kLeft, CameraEye::kRight};
        for (int eye = 0; eye < 2; ++eye)
        {
            const Matrix4x4f view = camera->GetEyeViewMatrix(sides[eye]);
            const Matrix4x4f projection = camera->GetEyeProjectionMatrix(sides[eye]);
            RenderTextureDescriptor d = vr->GetEyeTexture(eye)->GetDescriptor();
            d.flags &= ~uint32_t(kRTFlagEyeTexture);
            d.vrUsage = 0;
            Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                                   kCreateObjectDefault);
            monoTargets[eye] = static_cast<RenderTexture*>(object);
            if (monoTargets[eye] == nullptr)
                return Fail("no mono target");
            monoTargets[eye]->Reset();
            monoTargets[eye]->SetDescriptor(d);
            monoTargets[eye]->SetAutoGenerateMips(false);
            monoTargets[eye]->AwakeFromLoad(kAwakeAfterAddOrClone);
            if (!monoTargets[eye]->Create())
                return Fail("the mono target could not be made");
            GameObject* object2 =
                CreateGameObjectWithComponentsFlags("Mono eye", true, 0, "Transform", "Camera", nullptr);
            if (object2 == nullptr)
                return Fail("no mono camera");
            auto* mono = static_cast<Camera*>(GameObjectQueryComponent(*object2, Camera::GetClassRuntimeType()));
            if (mono == nullptr)
                return Fail("no mono camera");
            // Where the stereo camera stands (its position reaches the shaders as the camera's).
            auto* from = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
            auto* to = static_cast<Transform*>(GameObjectGetTransform(mono->GetGameObject()));
            if (from == nullptr || to == nullptr)
                return Fail("no camera transform");
            to->SetPosition(from->GetPosition());
            to->SetRotation(from->GetRotation());
            mono->SetClearFlags(CameraClearFlags::kSolidColor);
            mono->SetBackgroundColor(camera->GetBackgroundColor());
            mono->SetRenderingPath(1);
            CameraSetTargetTexture(*mono, monoTargets[eye]);
            mono->SetWorldToCameraMatrix(view);
            mono->SetProjectionMatrix(projection);
            monoCameras[eye] = mono;
        }
        return true;
    }

    uint64_t StereoFrame()
    {
        device->ResetFrameStats();
        GetRenderManager().RenderCameras(0);
        vr->ResolveEyeTextures();
        const uint64_t draws = device->GetFrameStats().drawCalls;
        EndFrame();
        return draws;
    }

    uint64_t MonoFrame()
    {
        device->ResetFrameStats();
        GetRenderManager().RenderOffscreenCameras();
        const uint64_t draws = device->GetFrameStats().drawCalls;
        EndFrame();
        return draws;
    }

    void EndFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }

    std::vector<uint8_t> Read(RenderTexture& texture)
    {
        const int w = texture.GetDescriptor().width, h = texture.GetDescriptor().height;
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4u);
        RenderTextureSetActive(&texture);
        if (!device->CaptureScreenshot(0, 0, w, h, pixels.data()))
            pixels.clear();
        RenderTextureSetActive(nullptr);
        return pixels;
    }

    // Each eye of the stereo frame must show the mono camera's pixels.
    bool CheckEyesAgree()
    {
        for (int i = 0; i < kWarmUpFrames; ++i)
        {
            StereoFrame();
            MonoFrame();
        }
        for (int eye = 0; eye < 2; ++eye)
        {
            const std::vector<uint8_t> stereo = Read(*vr->GetEyeTexture(eye));
            const std::vector<uint8_t> mono = Read(*monoTargets[eye]);
            if (stereo.empty() || stereo.size() != mono.size())
                return Fail("the eyes could not be read");
            int worst = 0;
            size_t off = 0;
            for (size_t i = 0; i < stereo.size(); ++i)
            {
                const int d = std::abs(int(stereo[i]) - int(mono[i]));
                worst = std::max(worst, d);
                off += d > 1 ? 1 : 0;
            }
            std::fprintf(stderr, "bench_vr: eye %d: max difference %d from its mono camera, %zu channels above 1\n",
                         eye, worst, off);
            if (worst > 1)
                return false;
        }
        return true;
    }
};

VRFixture* Fixture(benchmark::State& state)
{
    return LazyBenchmarkFixture<VRFixture>(state, "the OpenGL ES device, the headset or the scene could not be made");
}

constexpr int kLayers = 16;

// The plug-in's side of a submit: every record folded into one value.
uint64_t g_LayerChecksum = 0;
void SinkLayers(const void* records, int32_t count)
{
    const auto* r = static_cast<const XRCompositorSubmitRecord*>(records);
    uint64_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &r[i].position[0], 4);
        sum = sum * 31u + r[i].nativeTexture + bits + uint32_t(r[i].passThrough) + r[i].flags;
    }
    g_LayerChecksum += sum;
}

// The pose of layer i in frame n.
XRCompositorLayerUpdate LayerPose(int i, uint64_t n)
{
    XRCompositorLayerUpdate u;
    u.position[0] = float(i) * 0.25f;
    u.position[1] = float(n % 7u) * 0.01f;
    u.position[2] = -1.5f - float(i) * 0.1f;
    u.scale[0] = u.scale[1] = 0.5f;
    u.rotation[1] = 0.0f;
    u.rotation[3] = 1.0f;
    u.passThrough = i;
    u.flags = uint8_t(i & 1);
    return u;
}

struct LayerFixture
{
    VRFixture* gfx = nullptr;
    VRDeviceBlock block{};
    std::unique_ptr<XRCompositorLayerManager> manager;
    // The plain case's own ring state and records.
    XRCompositorSubmitRecord records[kLayers] = {};
    // The poses both cases submit, made before the cases run (the frames alternate between two).
    XRCompositorLayerUpdate poses[2][kLayers];

    bool Start(VRFixture* f)
    {
        gfx = f;
        block.compositorLayerCount = kLayers;
        block.compositorTexturesPerLayer = 2;
        block.compositorSubmit = &SinkLayers;
        for (uint64_t n = 0; n < 2; ++n)
            for (int i = 0; i < kLayers; ++i)
                poses[n][i] = LayerPose(i, n);
        manager = std::make_unique<XRCompositorLayerManager>();
        manager->Reset();
        manager->Configure(block);
        manager->SetFrameBegun(true);
        XRCompositorLayerRequest requests[kLayers];
        for (XRCompositorLayerRequest& r : requests)
            r = XRCompositorLayerRequest{128, 128, 1, 0};
        if (manager->RegisterLayers(requests, kLayers, kLayers, block) != 1)
            return VRFixture::Fail("the layers could not be registered");
        // Each layer's texture for the frames: the next of its ring, named by every update.
        for (int i = 0; i < kLayers; ++i)
        {
            RenderTexture* texture = manager->RequestLayerTexture(i);
            if (texture == nullptr)
                return VRFixture::Fail("no layer texture");
            poses[0][i].target = poses[1][i].target = texture;
        }
        // The same frames through both, checksums compared.
        g_LayerChecksum = 0;
        for (uint64_t n = 0; n < 5; ++n)
            EngineFrame(n);
        const uint64_t engine = g_LayerChecksum;
        g_LayerChecksum = 0;
        for (uint64_t n = 0; n < 5; ++n)
            PlainFrame(n);
        if (engine != g_LayerChecksum || engine == 0)
            return VRFixture::Fail("the layer records of the two cases differ");
        return true;
    }

    void EngineFrame(uint64_t n)
    {
        for (int i = 0; i < kLayers; ++i)
            manager->UpdateLayer(i, poses[n & 1u][i]);
        manager->Submit(block);
    }

    void PlainFrame(uint64_t n)
    {
        // The handles through the engine's device accessor, as any caller would ask for them.
        GfxDevice& device = GetGfxDevice();
        for (int i = 0; i < kLayers; ++i)
        {
            const XRCompositorLayerUpdate& u = poses[n & 1u][i];
            XRCompositorSubmitRecord& r = records[i];
            r.nativeTexture =
                uint32_t(reinterpret_cast<uintptr_t>(device.GetNativeTexturePointer(u.target->GetTextureID())));
            std::memcpy(r.position, u.position, sizeof(r.position));
            std::memcpy(r.scale, u.scale, sizeof(r.scale));
            std::memcpy(r.rotation, u.rotation, sizeof(r.rotation));
            r.passThrough = u.passThrough;
            r.flags = u.flags;
        }
        SinkLayers(records, kLayers);
    }
};

// Made once on the scene's device, kept for the program like the scene's fixture.
LayerFixture* Layers(benchmark::State& state)
{
    VRFixture* f = Fixture(state);
    if (f == nullptr)
        return nullptr;
    static LayerFixture* s_Layers = [f]
    {
        auto* made = new LayerFixture();
        return made->Start(f) ? made : static_cast<LayerFixture*>(nullptr);
    }();
    if (s_Layers == nullptr)
        state.SkipWithError("the compositor layers could not be set up");
    return s_Layers;
}

void BM_StereoFrame_Engine(benchmark::State& state)
{
    VRFixture* f = Fixture(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    uint64_t draws = 0;
    for (auto _ : state)
    {
        draws = f->StereoFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(draws));
}

void BM_StereoFrame_TwoMonoCameras(benchmark::State& state)
{
    VRFixture* f = Fixture(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    uint64_t draws = 0;
    for (auto _ : state)
    {
        draws = f->MonoFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(draws));
}

void BM_LayerSubmit16_Engine(benchmark::State& state)
{
    LayerFixture* f = Layers(state);
    if (f == nullptr)
        return;
    uint64_t n = 0;
    for (auto _ : state)
        f->EngineFrame(n++);
    benchmark::DoNotOptimize(g_LayerChecksum);
    state.SetItemsProcessed(state.iterations() * kLayers);
}

void BM_LayerSubmit16_PlainStructs(benchmark::State& state)
{
    LayerFixture* f = Layers(state);
    if (f == nullptr)
        return;
    uint64_t n = 0;
    for (auto _ : state)
        f->PlainFrame(n++);
    benchmark::DoNotOptimize(g_LayerChecksum);
    state.SetItemsProcessed(state.iterations() * kLayers);
}

// The stand-in SDK's lens: radial about the centre; the green channel is the one inverted.
constexpr float kLensK = 0.25f;
constexpr int kGridSide = 40;
constexpr float kLensTolerance = 0.001f;
constexpr int kNewtonMaxSteps = 64;

void LensChannel(float k, float x, float y, float& outX, float& outY)
{
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float scale = 1.0f + k * (dx * dx + dy * dy);
    outX = 0.5f + dx * scale;
    outY = 0.5f + dy * scale;
}
void StandInDistortedPoint(void*, int32_t, float x, float y, float* out)
{
    LensChannel(kLensK * 1.1f, x, y, out[0], out[1]);
    LensChannel(kLensK, x, y, out[2], out[3]);
    LensChannel(kLensK * 0.9f, x, y, out[4], out[5]);
}
GoogleVRSdkTable LensTable()
{
    GoogleVRSdkTable table{};
    table.distortedPoint = &StandInDistortedPoint;
    return table;
}
float GridCoordinate(int i)
{
    return float(i) / float(kGridSide - 1);
}

// Newton's method on f(p) = t with the lens's Jacobian (1 + k r^2) I + 2 k d d^T (d = p - centre),
// from the target itself, the lens's values through the same table entry.
void NewtonInvert(const GoogleVRSdkTable& table, float x, float y, float& outX, float& outY)
{
    float px = x, py = y;
    for (int step = 0; step < kNewtonMaxSteps; ++step)
    {
        float channels[6];
        table.distortedPoint(nullptr, 0, px, py, channels);
        const float ex = channels[2] - x, ey = channels[3] - y;
        if (!(ex * ex + ey * ey > kLensTolerance * kLensTolerance))
            break;
        const float dx = px - 0.5f, dy = py - 0.5f;
        const float s = 1.0f + kLensK * (dx * dx + dy * dy);
        const float a = s + 2.0f * kLensK * dx * dx, b = 2.0f * kLensK * dx * dy, d = s + 2.0f * kLensK * dy * dy;
        const float determinant = a * d - b * b;
        px -= (d * ex - b * ey) / determinant;
        py -= (a * ey - b * ex) / determinant;
    }
    outX = px;
    outY = py;
}

template <class Invert>
float InvertGrid(const Invert& invert)
{
    float sum = 0.0f;
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c)
        {
            float x = 0.0f, y = 0.0f;
            invert(GridCoordinate(c), GridCoordinate(r), x, y);
            sum += x + y;
        }
    return sum;
}

// Every point of a grid inverted by `invert` lands on its target through the lens.
template <class Invert>
bool LandsOnTheGrid(const Invert& invert)
{
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c)
        {
            float x = 0.0f, y = 0.0f, lx = 0.0f, ly = 0.0f;
            invert(GridCoordinate(c), GridCoordinate(r), x, y);
            LensChannel(kLensK, x, y, lx, ly);
            if (!(std::fabs(lx - GridCoordinate(c)) <= 0.0011f && std::fabs(ly - GridCoordinate(r)) <= 0.0011f))
                return false;
        }
    return true;
}

const GoogleVRSdkTable& CheckedLensTable(benchmark::State& state)
{
    static const GoogleVRSdkTable table = LensTable();
    static const bool landed =
        LandsOnTheGrid([](float u, float v, float& x, float& y) { GoogleVRInvertDistortion(table, nullptr, 0, u, v, x, y); }) &&
        LandsOnTheGrid([](float u, float v, float& x, float& y) { NewtonInvert(table, u, v, x, y); });
    if (!landed)
        state.SkipWithError("an inverted grid point misses its target through the lens");
    return table;
}

// The lens calls a grid's inversion makes, per point (the counters of both cases).
double EngineLensCallsPerPoint(const GoogleVRSdkTable& table)
{
    double calls = 0.0;
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c)
        {
            float x = 0.0f, y = 0.0f;
            int steps = 0;
            GoogleVRInvertDistortion(table, nullptr, 0, GridCoordinate(c), GridCoordinate(r), x, y, &steps);
            calls += 2.0 + double(steps); // the start's two guesses, then one a step
        }
    return calls / double(kGridSide * kGridSide);
}
int g_NewtonCalls = 0;
void CountingDistortedPoint(void* handle, int32_t eye, float x, float y, float* out)
{
    ++g_NewtonCalls;
    StandInDistortedPoint(handle, eye, x, y, out);
}
double NewtonLensCallsPerPoint()
{
    GoogleVRSdkTable counting{};
    counting.distortedPoint = &CountingDistortedPoint;
    g_NewtonCalls = 0;
    InvertGrid([&](float u, float v, float& x, float& y) { NewtonInvert(counting, u, v, x, y); });
    return double(g_NewtonCalls) / double(kGridSide * kGridSide);
}

void BM_Distortion40_Engine(benchmark::State& state)
{
    const GoogleVRSdkTable& table = CheckedLensTable(state);
    state.counters["lens_calls_per_point"] = EngineLensCallsPerPoint(table);
    for (auto _ : state)
    {
        const float sum =
            InvertGrid([&](float u, float v, float& x, float& y) { GoogleVRInvertDistortion(table, nullptr, 0, u, v, x, y); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}

void BM_Distortion40_Newton(benchmark::State& state)
{
    const GoogleVRSdkTable& table = CheckedLensTable(state);
    state.counters["lens_calls_per_point"] = NewtonLensCallsPerPoint();
    for (auto _ : state)
    {
        const float sum = InvertGrid([&](float u, float v, float& x, float& y) { NewtonInvert(table, u, v, x, y); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}
} // namespace

BENCHMARK(BM_Distortion40_Engine)->Name("BM_Distortion40/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Distortion40_Newton)->Name("BM_Distortion40/Newton")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerSubmit16_Engine)->Name("BM_LayerSubmit16/Engine")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LayerSubmit16_PlainStructs)->Name("BM_LayerSubmit16/PlainStructs")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StereoFrame_Engine)->Name("BM_StereoFrame/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StereoFrame_TwoMonoCameras)->Name("BM_StereoFrame/TwoMonoCameras")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
