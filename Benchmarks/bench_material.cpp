// Drawing with materials on the OpenGL ES device (surfaceless EGL, the software rasteriser): per
// frame two materials of one shader alternate, 256 draws each, and one float of the first changes.
// SetPass/Engine: MaterialSetFloatProperty, then per draw MaterialSetPass and DrawBuffers.
// SetPass/DeviceCalls: the float written into a sheet, then per draw the same device state objects,
// program bind (SetShadersThreadable with the variant's layout), value stream
// (ApplyShaderPropertiesCopied) and DrawBuffers, made by hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchGlesMaterialEngine.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Compares the cost of drawing through materials with the cost of the bare device calls beneath
// them. Fixture builds one shader from a description, two materials that differ in colour and
// blend factors, and a small vertex buffer, then records in HandState what each material would
// bind. RunCase fetches the fixture, draws one untimed frame and times the rest, with either
// EngineFrame or DeviceCallsFrame as the frame function. Both frame functions share the fixture's
// geometry, draw order and frame counter, so they differ only in how state reaches the device.
constexpr int kDrawsPerMaterial = 256;

// The blend factors name properties instead of holding numbers, so two materials of this one
// shader can need different blend states. The depth and culling values are literals and come out
// the same for both.
const char kShaderJson[] = R"({
  "name": "Bench/Flat",
  "properties": [ { "name": "_Color", "type": "color", "value": [1, 1, 1, 1] },
                  { "name": "_Fade", "type": "float", "value": 1 },
                  { "name": "_SrcBlend", "type": "float", "value": 1 },
                  { "name": "_DstBlend", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": "_SrcBlend", "destBlend": "_DstBlend" },
    "variants": [ { "channels": [[0, 0]], "vectors": [ { "name": "_Color", "index": 0 } ],
                    "gles20": "flat-es2.glsl", "gles30": "flat-es3.glsl" } ] } ] } ]
})";
const char kEs2[] = "#ifdef VERTEX\n"
                    "attribute vec4 _glesVertex;\n"
                    "void main() { gl_Position = _glesVertex; }\n"
                    "#endif\n"
                    "#ifdef FRAGMENT\n"
                    "uniform lowp vec4 _Color;\n"
                    "uniform lowp float _Fade;\n"
                    "void main() { gl_FragColor = _Color * _Fade; }\n"
                    "#endif\n";
// Each stage block carries its own version directive, because a single source holds both stages
// and only the block selected by VERTEX or FRAGMENT is compiled.
const char kEs3[] = "#ifdef VERTEX\n"
                    "#version 300 es\n"
                    "in highp vec4 in_POSITION0;\n"
                    "void main() { gl_Position = in_POSITION0; }\n"
                    "#endif\n"
                    "#ifdef FRAGMENT\n"
                    "#version 300 es\n"
                    "uniform lowp vec4 _Color;\n"
                    "uniform lowp float _Fade;\n"
                    "layout(location = 0) out mediump vec4 SV_Target0;\n"
                    "void main() { SV_Target0 = _Color * _Fade; }\n"
                    "#endif\n";

// What the hand-made calls of one material bind.
struct HandState
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    // Held by value for each material. DeviceCallsFrame writes the changing float straight into
    // the first of these instead of going through the material's setter.
    ShaderPropertySheet sheet;
};

// Start must have returned true before anything else here is used: Draw, EngineFrame and
// DeviceCallsFrame test none of the pointers. The device is owned through its smart pointer, the
// others are plain pointers that this struct does not release.
struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Material* materials[2] = {};
    // Points into the shader's compiled form, so it is usable only as long as the shader keeps
    // that form.
    ShaderScript::Pass* pass = nullptr;
    // Entry 0 comes from program slot 1 and entry 1 from slot 2; binds uses the same numbering.
    const GpuProgram* programs[2] = {};
    GfxShaderStageBind binds[2];
    HandState hand[2];
    GfxBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    int32_t fadeID = -1;
    // Shared by both cases, so the second one to run carries on from the count where the first
    // stopped.
    int frame = 0;

    // The order matters: every later step needs the device, and MakeMaterials reads the shader and
    // pass that MakeShader sets. The first failure stops the chain and the remaining steps do not
    // run.
    bool Start()
    {
        if (!StartGlesMaterialEngine(device))
            return false;
        return MakeShader() && MakeMaterials() && MakeGeometry();
    }

    // Sends the description through a full save and load: a first shader receives the parsed form
    // and is written to bytes, then a second one is read back from them. The benchmark therefore
    // draws with a shader that went through deserialisation and AwakeFromLoad, not one filled in
    // by hand.
    bool MakeShader()
    {
        // Supplies the sources from memory. Any name other than the ES2 one yields the ES3 text,
        // so a further file named in the description would need its own branch here.
        const ShaderFileLoader load = [](const std::string& name, std::string& bytes, std::string&) {
            bytes = name == "flat-es2.glsl" ? kEs2 : kEs3;
            return true;
        };
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!ParseShaderDescription(kShaderJson, load, asset, error) || !BuildShaderBlobTable(asset.programs, table))
            return false;
        Shader* written = NewShader();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        // The bytes are complete at this point, so the shader that produced them is no longer
        // needed.
        DeleteObjectInternal(written);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        shader = NewShader();
        ReadObjectFromMemory(*shader, stored, 0);
        shader->AwakeFromLoad(kAwakeFromCode);
        if (!shader->IsSupported())
            return false;
        // Index 0 is valid for both lookups because the description has one subshader with one
        // pass.
        pass = shader->GetCompiledForm()->subShaders[0]->passes[0];
        return true;
    }

    bool MakeMaterials()
    {
        fadeID = FastPropertyNameFromString("_Fade");
        // Source and destination factor per material. The first row equals the shader's defaults,
        // the second differs, so alternating the materials also alternates the blend state.
        const float factors[2][2] = {{1, 0}, {5, 10}};
        for (int i = 0; i < 2; ++i)
        {
            materials[i] = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
            MaterialSetColor(*materials[i], FastPropertyNameFromString("_Color"),
                             ColorRGBAf(i == 0 ? 1.0f : 0.0f, 0.5f, i == 0 ? 0.0f : 1.0f, 0.5f));
            MaterialSetFloatProperty(*materials[i], FastPropertyNameFromString("_SrcBlend"), factors[i][0]);
            MaterialSetFloatProperty(*materials[i], FastPropertyNameFromString("_DstBlend"), factors[i][1]);
            MaterialEnsureBuilt(*materials[i]);
            MaterialUpdateShaderState(*materials[i], false);
            HandState& h = hand[i];
            // Taken after the colour and both factors are set, so the hand-made path starts with
            // the same values. The state descriptions below resolve their property references
            // against this sheet.
            h.sheet = materials[i]->sharedData->properties;
            h.blend = device->CreateBlendState(PassStateBlendDesc(PassStateOf(), &h.sheet, nullptr));
            h.depth = device->CreateDepthState(PassStateDepthDesc(PassStateOf(), &h.sheet, nullptr));
            h.raster = device->CreateRasterState(PassStateRasterDesc(PassStateOf(), &h.sheet, nullptr));
            h.stencil = device->CreateStencilState(GfxStencilState());
        }
        ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
        // The empty keyword set matches the one EngineFrame passes, so both paths ask for the same
        // variant.
        PassFindSubPrograms(pass->programs, shader->GetInstanceID(), ShaderKeywordSet(), chosen);
        // Slots 1 and 2 move down to indices 0 and 1, the packed arrays that SetShadersThreadable
        // receives with a count of 2. A missing program fails Start instead of leaving a null
        // entry for the draw loop.
        for (int stage = 1; stage <= 2; ++stage)
        {
            if (chosen[stage] == nullptr || chosen[stage]->GetGpuProgram() == nullptr)
                return false;
            programs[stage - 1] = chosen[stage]->GetGpuProgram();
            binds[stage - 1].parameters = &chosen[stage]->parameters;
        }
        return true;
    }

    const PassState& PassStateOf() const { return pass->state; }

    bool MakeGeometry()
    {
        // A tiny triangle in the corner: the rasteriser's work stays small.
        const float v[3][2] = {{-1, -1}, {-1, -0.9f}, {-0.9f, -1}};
        GfxBufferDesc desc;
        desc.target = kGfxBufferTargetVertex;
        desc.size = sizeof(v);
        // Two 4-byte floats per vertex, so three vertices fill the 24 bytes of v. Draw passes the
        // same stride and must change with it.
        desc.stride = 8;
        vertices = device->CreateBuffer(desc);
        device->InitializeBuffer(vertices, v, 0);
        VertexChannelsInfo layout;
        layout.channels[0][3] = 2;
        declaration = device->GetVertexDeclaration(layout);
        device->BeginFrame();
        return vertices != nullptr && declaration != nullptr;
    }

    // Issues one draw of three vertices without an index buffer. It binds no programs or state, so
    // the caller has to do that first.
    void Draw()
    {
        VertexStreamSource stream{vertices, 8};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
    }

    static Shader* NewShader()
    {
        return static_cast<Shader*>(
            ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
    }
};

Fixture* GetFixture()
{
    return LazyBenchmarkFixture<Fixture>();
}

// Steps the shared counter and maps its low eight bits to 0..1: count 1 gives 1/255, 255 gives 1,
// and 256 wraps to 0. Successive frames therefore never write the same value, and the update is
// always a real change.
float NextFade(Fixture& f)
{
    return float((++f.frame) & 255) / 255.0f;
}

void EngineFrame(Fixture& f)
{
    MaterialSetFloatProperty(*f.materials[0], f.fadeID, NextFade(f));
    ShaderKeywordSet keywords;
    // The materials alternate inside the loop, so no two consecutive draws use the same one and
    // each draw has to switch, 512 times a frame.
    for (int i = 0; i < kDrawsPerMaterial; ++i)
        for (Material* material : f.materials)
        {
            MaterialSetPass(*f.device, *material, 0, keywords, 0);
            f.Draw();
        }
}

void DeviceCallsFrame(Fixture& f)
{
    f.hand[0].sheet.SetFloat(f.fadeID, NextFade(f));
    for (int i = 0; i < kDrawsPerMaterial; ++i)
        for (HandState& h : f.hand)
        {
            // Programs and binds are the same for both materials but are still set before every
            // draw, mirroring the per-draw MaterialSetPass of EngineFrame.
            f.device->SetShadersThreadable(f.programs, f.binds, 2);
            f.device->SetBlendState(h.blend);
            f.device->SetDepthState(h.depth);
            f.device->SetRasterState(h.raster);
            f.device->SetStencilState(h.stencil, 0);
            f.device->ApplyShaderPropertiesCopied(h.sheet);
            f.Draw();
        }
}

// Runs one case with the given frame function. A null fixture is reported as a skipped benchmark
// before the timing loop starts.
void RunCase(benchmark::State& state, void (*frame)(Fixture&))
{
    Fixture* f = GetFixture();
    if (f == nullptr)
    {
        state.SkipWithError("no OpenGL ES device or shader");
        return;
    }
    const GLEntryPoints& gl = f->device->Api().GL();
    // An untimed frame takes first-use work out of the measurement, and the glFinish after it
    // keeps its rendering from running into the first timed iteration.
    frame(*f);
    gl.glFinish();
    for (auto _ : state)
    {
        frame(*f);
        // GL may queue commands, so waiting here makes each iteration include the rendering it
        // caused.
        gl.glFinish();
    }
    // One item is one draw: 2 materials x 256 draws gives 512 per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kDrawsPerMaterial);
}

void BM_SetPass_Engine(benchmark::State& state)
{
    RunCase(state, &EngineFrame);
}
void BM_SetPass_DeviceCalls(benchmark::State& state)
{
    RunCase(state, &DeviceCallsFrame);
}
} // namespace

BENCHMARK(BM_SetPass_Engine)->Name("BM_SetPass/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetPass_DeviceCalls)->Name("BM_SetPass/DeviceCalls")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
