// Records command buffers from arbitrary bytes and replays them on the null device with the
// render-texture pool. Each step takes one byte for the recording call (any of the 49 kinds, the
// script-facing refusals included) and the following bytes for its arguments (counts, indices, name
// IDs, identifier types, flags, all unchecked), so refused input, unresolved identifiers, unknown
// kinds and odd temporaries all reach execution. The draw calls name a real mesh and two materials
// (a two-pass shader; one material enables instancing) most of the time, so the draws prepare and
// run their passes; a raw step writes a record of any kind with arbitrary fields (list indices
// pointing nowhere). The first byte picks replay mode: bit 0 keeps the
// device state, bit 1 runs on another queue, bit 2 passes a caller temporary list. A second walk
// reads the raw input as a stream. Any crash, sanitizer report or timeout is a finding.
//
// COMMAND_BUFFER_SEED_DIR=DIR writes the seed corpus (one buffer per recorded kind and a mixed one)
// into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
RenderTextureCaps g_Caps;
int32_t g_Names[4] = {};
// The mesh, the instancing material, the plain material; the fourth entry names nothing.
int32_t g_Objects[4] = {};

class ByteSource
{
public:
    ByteSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_Position >= m_Size; }
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    int32_t Int()
    {
        int32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= int32_t(uint32_t(Byte()) << (8 * i));
        return value;
    }
    // A small value most of the time, any value sometimes.
    int32_t Small()
    {
        const uint8_t b = Byte();
        return (b & 0x80) != 0 ? Int() : int32_t(b & 0x3F) - 8;
    }
    float Float()
    {
        const uint8_t b = Byte();
        return float(int(b) - 128) / 16.0f;
    }
    RenderTargetIdentifier Identifier()
    {
        RenderTargetIdentifier id;
        const uint8_t b = Byte();
        id.type = (b & 0x80) != 0 ? Small() : int32_t(b % 24) - 1;
        id.nameID = (b & 0x40) != 0 ? Int() : g_Names[b % 4];
        id.instanceID = (Byte() & 0x3) == 0 ? Small() : 0;
        id.mipLevel = Small();
        id.cubeFace = Small();
        id.depthSlice = Small();
        return id;
    }
    // One of the real objects most of the time, any value sometimes.
    int32_t Object()
    {
        const uint8_t b = Byte();
        return (b & 0x80) != 0 ? Small() : g_Objects[b % 4];
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// The kinds whose record holds a function pointer execution calls.
bool CarriesCallback(int32_t kind)
{
    switch (RenderCommandType(kind))
    {
        case RenderCommandType::kPluginEvent:
        case RenderCommandType::kPluginEventWithData:
        case RenderCommandType::kPluginCustomBlit:
        case RenderCommandType::kPluginTextureUpdate:
        case RenderCommandType::kReadbackBuffer:
        case RenderCommandType::kReadbackTexture:
            return true;
        default:
            return false;
    }
}

// The kinds whose record gives the length of a payload after it (a raw one would let the walk
// read later kinds out of field values).
bool HasPayload(int32_t kind)
{
    return kind == int32_t(RenderCommandType::kSetComputeValueParam) ||
           (kind >= int32_t(RenderCommandType::kSetGlobalFloatArray) &&
            kind <= int32_t(RenderCommandType::kSetGlobalMatrixArray));
}

void RecordOne(RenderingCommandBuffer& buffer, ByteSource& in, ShaderPropertySheet& block)
{
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    matrix.m_Data[12] = in.Float();
    float v4[4] = {in.Float(), in.Float(), in.Float(), in.Float()};
    float v2[2] = {in.Float(), in.Float()};
    const uint8_t op = in.Byte();
    const ShaderPropertySheet* sheet = (op & 0x80) != 0 ? &block : nullptr;
    switch (op % 52)
    {
        case 0:
            buffer.DrawRenderer(in.Object(), in.Object(), in.Small(), in.Small());
            break;
        case 1:
            buffer.DrawMesh(in.Object(), matrix, in.Object(), in.Small(), in.Small(), sheet);
            break;
        case 2:
            buffer.DrawProcedural(matrix, in.Object(), in.Small(), in.Small(), in.Small(), in.Small(), sheet);
            break;
        case 3:
            buffer.DrawProceduralIndirect(matrix, in.Object(), in.Small(), in.Small(), 1, in.Small(), sheet);
            break;
        case 4:
            buffer.DrawMeshInstanced(in.Object(), in.Small(), in.Object(), in.Small(), sheet);
            break;
        case 5:
            buffer.DrawMeshInstancedIndirect(in.Object(), in.Small(), in.Object(), in.Small(), 1, in.Small(),
                                             sheet);
            break;
        case 6:
        {
            uint8_t raw[64];
            for (uint8_t& b : raw)
                b = in.Byte();
            const int32_t count = in.Small();
            buffer.SetComputeValueParam(in.Small(), in.Small(), raw, count < 0 ? count : count % 65);
            break;
        }
        case 7:
            buffer.SetComputeTextureParam(in.Small(), in.Small(), in.Small(), in.Identifier());
            break;
        case 8:
            buffer.SetComputeBufferParam(in.Small(), in.Small(), in.Small(), uint64_t(in.Small()));
            break;
        case 9:
            buffer.DispatchCompute(in.Small(), in.Small(), in.Small(), in.Small(), in.Small());
            break;
        case 10:
            buffer.CopyBufferCounter(1, 2, in.Small());
            break;
        case 11:
            buffer.SetRenderTarget(in.Identifier(), in.Byte(), in.Byte(), in.Byte(), in.Byte());
            break;
        case 12:
        {
            RenderTargetIdentifier colors[12];
            for (RenderTargetIdentifier& id : colors)
                id = in.Identifier();
            uint8_t loads[12], stores[12];
            for (int i = 0; i < 12; ++i)
            {
                loads[i] = in.Byte();
                stores[i] = in.Byte();
            }
            const int count = int(in.Byte() % 13);
            buffer.SetRenderTargetMulti(colors, count, in.Identifier(), (op & 1) != 0 ? loads : nullptr,
                                        (op & 2) != 0 ? stores : nullptr, in.Byte(), in.Byte());
            break;
        }
        case 13:
            buffer.SetRandomWriteTarget(in.Small(), in.Identifier());
            break;
        case 14:
            buffer.SetRandomWriteBuffer(in.Small(), uint64_t(in.Small()), (op & 1) != 0);
            break;
        case 15:
            buffer.ResetRandomWriteTargets();
            break;
        case 16:
            buffer.SetViewport({in.Small(), in.Small(), in.Small(), in.Small()});
            break;
        case 17:
            buffer.SetScissor({in.Small(), in.Small(), in.Small(), in.Small()});
            break;
        case 18:
            buffer.ClearScissor();
            break;
        case 19:
            buffer.CopyTexture(in.Identifier(), in.Small(), in.Small(), in.Small(), in.Small(), in.Small(),
                               in.Small(), in.Identifier(), in.Small(), in.Small(), in.Small(), in.Small(),
                               CopyTextureMode(in.Small()));
            break;
        case 20:
            buffer.ConvertTexture(in.Small(), in.Small(), in.Small(), in.Small());
            break;
        case 21:
            buffer.Blit(in.Identifier(), in.Identifier(), in.Small(), in.Small(), v2, v2);
            break;
        case 22:
            buffer.ClearRenderTargetFlags(uint32_t(in.Small()), v4, in.Float(), uint32_t(in.Small()));
            break;
        case 23:
            buffer.GetTemporaryRT(g_Names[op % 4], in.Small(), in.Small(), in.Small(), in.Small(), in.Small(),
                                  in.Small(), in.Small(), (op & 1) != 0, uint32_t(in.Small()), (op & 2) != 0);
            break;
        case 24:
            buffer.ReleaseTemporaryRT(g_Names[op % 4]);
            break;
        case 25:
            buffer.SetGlobalFloat(in.Small(), in.Float());
            break;
        case 26:
            buffer.SetGlobalVector((op & 1) != 0 ? in.Int() : in.Small(), v4);
            break;
        case 27:
            buffer.SetGlobalMatrix((op & 1) != 0 ? in.Int() : in.Small(), matrix);
            break;
        case 28:
            buffer.SetGlobalTexture(in.Small(), in.Identifier());
            break;
        case 29:
            buffer.SetGlobalBuffer(in.Small(), uint64_t(in.Small()));
            break;
        case 30:
        case 31:
        case 32:
        {
            static Matrix4x4f matrices[8];
            static float floats[8 * 16];
            const int32_t count = (op & 0x40) != 0 ? in.Small() : int32_t(in.Byte() % 9);
            const int32_t safe = count >= 0 && count <= 8 ? count
                                 : count > 0              ? kCommandBufferMaxArrayLength + 1
                                                          : count;
            if (op % 52 == 30)
                buffer.SetGlobalFloatArray(in.Small(), safe <= 8 ? floats : nullptr, safe);
            else if (op % 52 == 31)
                buffer.SetGlobalVectorArray(
                    in.Small(), safe <= 8 ? reinterpret_cast<const float(*)[4]>(floats) : nullptr, safe);
            else
                buffer.SetGlobalMatrixArray(in.Small(), safe <= 8 ? matrices : nullptr, safe);
            break;
        }
        case 33:
            buffer.SetShaderKeyword(in.Small(), (op & 1) != 0);
            break;
        case 34:
            buffer.SetViewAndProjection((op & 1) != 0 ? &matrix : nullptr, (op & 2) != 0 ? &matrix : nullptr);
            break;
        case 35:
            buffer.SetDepthBias(in.Float(), in.Float());
            break;
        case 36:
            buffer.SetShadowSampling(in.Identifier(), in.Small());
            break;
        case 37:
            buffer.PluginEvent(nullptr, in.Small());
            break;
        case 38:
            buffer.RecordSkipped(RenderCommandType::kReserved38, in.Small());
            break;
        case 39:
            buffer.RecordSkipped(RenderCommandType::kReserved39, in.Small());
            break;
        case 40:
            buffer.GPUFenceUpdate(nullptr, in.Small());
            break;
        case 41:
            buffer.GPUFenceWait(nullptr, in.Small());
            break;
        case 42:
            buffer.GenerateMips(in.Small());
            break;
        case 43:
            buffer.PluginEventWithData(nullptr, in.Small(), nullptr);
            break;
        case 44:
            buffer.PluginCustomBlit(nullptr, 1, in.Identifier(), in.Identifier(), 0, 0);
            break;
        case 45:
            buffer.PluginTextureUpdate(nullptr, 0, 0);
            break;
        case 46:
            buffer.SetInvertedCulling((op & 1) != 0);
            break;
        case 47:
            buffer.ReadbackBuffer(1, in.Small(), in.Small(), nullptr);
            break;
        case 48:
        {
            const int32_t request[7] = {in.Small(), in.Small(), in.Small(), in.Small(),
                                        in.Small(), in.Small(), in.Small()};
            buffer.ReadbackTexture(in.Small(), in.Small(), request, nullptr);
            break;
        }
        case 49:
            buffer.Clear();
            break;
        case 50:
        {
            // A record of any fixed-size kind with arbitrary fields; not the kinds that carry a
            // callback or fence pointer, which only a plug-in or the engine gives.
            int32_t kind = int32_t(in.Byte() % kRenderCommandTypeCount);
            if (CarriesCallback(kind) || HasPayload(kind) || kind == 40 || kind == 41)
                kind = int32_t(RenderCommandType::kDrawMesh);
            const int32_t size = RenderCommandRecordSize(kind);
            uint8_t raw[512] = {};
            const size_t length = size > 0 && size_t(size) <= sizeof(raw) ? size_t(size) : 0;
            for (size_t i = 0; i < length; ++i)
                raw[i] = (i % 4 == 0 || (op & 0x40) != 0) ? in.Byte() : 0;
            if (length != 0)
                buffer.RecordRawRecord(kind, raw, length);
            break;
        }
        default:
        {
            // A bare kind outside the set, which ends the stream. (A known kind without its record
            // would have the records after it read as its own, so that the stream's later kinds come
            // from field values; only recording writes streams, and it never does that.)
            int32_t kind = in.Small();
            if (kind >= 0 && kind < kRenderCommandTypeCount)
                kind += kRenderCommandTypeCount;
            buffer.RecordRawKind(kind);
            break;
        }
    }
}

void WriteSeeds(const char* folder)
{
    // One seed per call: the seven value bytes every step reads first, the call byte, its arguments.
    for (int op = 0; op < 52; ++op)
    {
        std::vector<uint8_t> bytes = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, uint8_t(op)};
        bytes.resize(bytes.size() + 96, 0x01);
        FuzzWriteSeed(folder, op, uint8_t(op % 8), bytes.data(), bytes.size());
    }
    // Draws of the real objects: every draw kind with small pass indices (-1 every pass, 5 out of
    // range), the object bytes choosing the mesh and both materials.
    std::vector<uint8_t> draws;
    struct DrawCall
    {
        uint8_t op;
        std::vector<uint8_t> arguments; // with P where the pass goes
    };
    constexpr uint8_t P = 0xFF;
    // Object bytes: 0 the mesh, 1 the instancing material, 2 the plain one. Small bytes: value - 8.
    const DrawCall calls[] = {
        {1, {0x00, 0x01, 0x09, P}}, {1, {0x00, 0x02, 0x08, P}}, {2, {0x02, P, 0x08, 0x0B, 0x09}},
        {4, {0x00, 0x08, 0x01, P}}, {4, {0x00, 0x08, 0x02, P}}, {5, {0x00, 0x09, 0x01, P, 0x08}},
        {0, {0x00, 0x01, 0x08, P}}, {3, {0x01, P, 0x08, 0x08}},
    };
    for (const DrawCall& call : calls)
    {
        for (uint8_t pass : {0x07, 0x08, 0x0D})
        {
            const uint8_t values[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, call.op};
            draws.insert(draws.end(), values, values + sizeof(values));
            for (uint8_t argument : call.arguments)
                draws.push_back(argument == P ? pass : argument);
        }
    }
    FuzzWriteSeed(folder, 101, 0, draws.data(), draws.size());
    // Raw draw records whose indices point past the lists.
    std::vector<uint8_t> raw = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40 | 50, 1};
    raw.resize(raw.size() + 96, 0x7F);
    for (uint8_t kind : {0, 4, 5})
    {
        const uint8_t call[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40 | 50, kind};
        raw.insert(raw.end(), call, call + sizeof(call));
        raw.resize(raw.size() + 96, 0x05);
    }
    FuzzWriteSeed(folder, 102, 0, raw.data(), raw.size());
    // The camera's typical buffer: a temporary, a target, a clear, globals, a blit, a release.
    std::vector<uint8_t> mixed;
    for (uint8_t op : {23, 11, 22, 25, 26, 33, 21, 24})
    {
        const uint8_t call[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                op,   0x10, 0x10, 0x02, 0x00, 0x01, 0x01};
        mixed.insert(mixed.end(), call, call + sizeof(call));
    }
    FuzzWriteSeed(folder, 100, 0, mixed.data(), mixed.size());
}

// A two-pass shader, a material of it with instancing and one without, and a two-sub-mesh mesh.
void MakeDrawObjects()
{
    auto* shader = static_cast<Shader*>(ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr)
        return;
    shader->SetName("Fuzz/TwoPasses");
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Fuzz/TwoPasses";
    SerializedSubShader subShader;
    for (int i = 0; i < 2; ++i)
    {
        SerializedPass pass;
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
        subShader.m_Passes.push_back(pass);
    }
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    Material* instancing = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    Material* plain = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    if (instancing == nullptr || plain == nullptr)
        return;
    instancing->m_EnableInstancingVariants = true;
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return;
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                   Vector3f(1, 1, 0)};
    MeshSetVertices(*mesh, positions, 4);
    MeshSetSubMeshCount(*mesh, 2, false);
    const uint32_t first[3] = {0, 1, 2};
    const uint32_t second[3] = {1, 3, 2};
    MeshSetTriangles(*mesh, first, 3, 0, MeshTopology::kTriangles, 0, 0);
    MeshSetTriangles(*mesh, second, 3, 1, MeshTopology::kTriangles, 0, 0);
    g_Objects[0] = mesh->GetInstanceID();
    g_Objects[1] = instancing->GetInstanceID();
    g_Objects[2] = plain->GetInstanceID();
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    CreatePropertyNameRegistry();
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    RegisterRenderTextureClass("Core");
    Shader::RegisterShaderClass("Core");
    Material::RegisterMaterialClass("Core");
    RegisterMeshClass("Core");
    InitializeAllRuntimeTypes();
    RegisterBuiltinShaderKeywords();
    CreateShaderTagRegistry();
    static GraphicsCaps formats;
    for (uint32_t& bits : formats.formatCaps)
        bits = 0xFFFFFFFFu;
    g_Caps.maxRenderTextureSize = 64;
    g_Caps.npotRT = 2;
    g_Caps.hasDepthRenderTexture = true;
    g_Caps.formats = &formats;
    RenderTexture::SetCapsOverride(&g_Caps);
    SetGfxDevice(new GfxDeviceNull());
    InitRenderBufferManager();
    const char* names[4] = {"_FuzzA", "_FuzzB", "_FuzzC", "_FuzzD"};
    for (int i = 0; i < 4; ++i)
        g_Names[i] = FastPropertyNameFromString(names[i]);
    MakeDrawObjects();
    FuzzWriteSeedsIfAsked("COMMAND_BUFFER_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ByteSource in(data + 1, size - 1);
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(g_Names[0], 1.0f);
    for (int steps = 0; !in.Empty() && steps < 256; ++steps)
        RecordOne(*buffer, in, block);

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties(kMemShader);
    CommandBufferPassContext context;
    context.keywords = &keywords;
    context.properties = &properties;
    TempRTPairList temporaries(kMemRenderer);
    ExecuteCommandBuffer(*buffer, context, (mode & 1) != 0, (mode & 4) != 0 ? &temporaries : nullptr,
                         (mode & 2) != 0 ? 1 : kCommandBufferDefaultQueue, nullptr);
    ReleaseTempRTPairs(temporaries);
    RenderTextureSetActive(nullptr);
    buffer->Release();

    // The raw input as a stream: the walk must stay inside it and end.
    RenderCommandStreamReader reader(data, size);
    int32_t kind = 0;
    const unsigned char* record = nullptr;
    size_t payload = 0;
    size_t steps = 0;
    while (reader.Next(kind, record, payload))
    {
        FuzzRequire(record == nullptr || (record >= data && record <= data + size));
        FuzzRequire(reader.GetPosition() <= size);
        FuzzRequire(++steps <= size);
        if (record == nullptr)
            break;
    }
    // Every run starts with an empty pool (and none is left for the process's exit).
    GetRenderBufferManager().ReleaseEverything();
    return 0;
}
