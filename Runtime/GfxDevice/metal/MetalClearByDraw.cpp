// The Metal device's clear inside an open pass: a full-screen quad on the far plane drawn with the
// internal clear programs, the device's state saved around it and restored after (a clear outside
// a pass becomes the next pass's load actions instead).

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/Math/Matrix4x4.h"

// Position is multiplied by the world matrix and then by the view-projection matrix, column by
// column. The constant buffer at buffer(0) must keep the layout that ClearLayout describes, and
// attributes 0 and 3 must stay the channels that the immediate draw supplies.
const char kMetalInternalClearSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VGlobals_Type { float4 hlslcc_mtx4x4durez_ObjectToWorld[4]; float4 "
    "hlslcc_mtx4x4durez_MatrixVP[4]; };\n"
    "struct Mtl_VertexIn { float4 POSITION0 [[ attribute(0) ]]; half4 COLOR0 [[ attribute(3) ]]; };\n"
    "struct Mtl_VertexOut { float4 mtl_Position [[ position ]]; half4 COLOR0 [[ user(COLOR0) ]]; };\n"
    "vertex Mtl_VertexOut mtlClearVertexShader(constant VGlobals_Type& VGlobals [[ buffer(0) ]],\n"
    "                                          Mtl_VertexIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_VertexOut output;\n"
    "    float4 u_xlat0 = input.POSITION0.yyyy * VGlobals.hlslcc_mtx4x4durez_ObjectToWorld[1];\n"
    "    u_xlat0 = VGlobals.hlslcc_mtx4x4durez_ObjectToWorld[0] * input.POSITION0.xxxx + u_xlat0;\n"
    "    u_xlat0 = VGlobals.hlslcc_mtx4x4durez_ObjectToWorld[2] * input.POSITION0.zzzz + u_xlat0;\n"
    "    u_xlat0 = u_xlat0 + VGlobals.hlslcc_mtx4x4durez_ObjectToWorld[3];\n"
    "    float4 u_xlat1 = u_xlat0.yyyy * VGlobals.hlslcc_mtx4x4durez_MatrixVP[1];\n"
    "    u_xlat1 = VGlobals.hlslcc_mtx4x4durez_MatrixVP[0] * u_xlat0.xxxx + u_xlat1;\n"
    "    u_xlat1 = VGlobals.hlslcc_mtx4x4durez_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;\n"
    "    output.mtl_Position = VGlobals.hlslcc_mtx4x4durez_MatrixVP[3] * u_xlat0.wwww + u_xlat1;\n"
    "    output.COLOR0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n"
    "struct Mtl_FragmentOut { half4 SV_Target0 [[ color(0) ]]; };\n"
    "fragment Mtl_FragmentOut mtlClearFragmentShader(Mtl_VertexOut input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_FragmentOut output;\n"
    "    output.SV_Target0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n";

namespace
{
// The name id of the clear programs' constant buffer; engine property ids are never negative.
constexpr int32_t kClearGlobalsNameId = -1000;

// Describes VGlobals_Type to the constant-buffer code. Each matrix is four float4 columns, 4 * 16
// = 64 bytes, so the second starts at 64 and the whole buffer takes 128.
void ClearLayout(GpuParameterLayout& layout)
{
    ConstantBufferLayout cb;
    cb.nameId = kClearGlobalsNameId;
    cb.size = 128;
    cb.bindIndex = 0;
    layout.constantBuffers.push_back(cb);
    // The world matrix at 0 and the view-projection matrix at 64, as built-ins of that buffer.
    layout.builtinMatrices[0].index = 0;
    layout.builtinMatrices[5].index = 64;
    for (int b : {0, 5})
    {
        layout.builtinMatrices[b].rowCount = layout.builtinMatrices[b].columnCount = 4;
        // Name id and size together identify a constant buffer's record, so both have to equal the
        // values pushed above.
        layout.builtinMatrices[b].constantBufferNameId = kClearGlobalsNameId;
        layout.builtinMatrices[b].constantBufferSize = 128;
    }
}
} // namespace

namespace
{
// A copy of one record's bytes with the name id and size that find it again. The record's index is
// not kept, because the records are dropped and made anew between saving and restoring.
struct SavedConstantBuffer
{
    int32_t nameId;
    int32_t size;
    std::vector<uint8_t> bytes;
};
} // namespace

// Built by the first clear that draws and kept until DestroyInternalClearPrograms. The layouts
// live beside the programs because the shader binds take their addresses. When either function
// fails to build, ok stays false and later clears return at once without compiling again.
struct GfxDeviceMetal::InternalClearPrograms
{
    GpuProgramMetal vertex;
    GpuProgramMetal fragment;
    GpuParameterLayout vertexLayout;
    GpuParameterLayout fragmentLayout;
    bool ok = false;
};

// Resetting the pointer lets a later clear build the programs again. Deleting null does nothing,
// so this may run before any clear or twice in a row.
void GfxDeviceMetal::DestroyInternalClearPrograms()
{
    delete m_ClearPrograms;
    m_ClearPrograms = nullptr;
}

// Bit 0 of clearFlags clears colour, bit 1 depth and bit 2 stencil; 5, for example, clears colour
// and stencil and leaves depth alone. The quad goes through the device's ordinary setters and
// immediate drawing, so all the state they overwrite is saved first and put back last.
void GfxDeviceMetal::MetalClearByDraw(uint32_t clearFlags, const ColorRGBAf& color)
{
    if (m_ClearPrograms == nullptr)
    {
        m_ClearPrograms = new InternalClearPrograms();
        InternalClearPrograms& p = *m_ClearPrograms;
        p.vertex.name = p.fragment.name = "Hidden/InternalClearMetal";
        // The array's size counts the terminating zero, which is not part of the source.
        const size_t length = sizeof(kMetalInternalClearSource) - 1;
        p.ok = p.vertex.CreateFromSource(1, kMetalInternalClearSource, length, "mtlClearVertexShader") &&
               p.fragment.CreateFromSource(2, kMetalInternalClearSource, length, "mtlClearFragmentShader");
        // The index is the shader's attribute number. The same two channels make up the mask given
        // to ImmediateBegin below: (1 << 0) | (1 << 3) = 9.
        p.vertex.slotIndices[0] = 0; // position
        p.vertex.slotIndices[3] = 3; // colour
        ClearLayout(p.vertexLayout);
        ClearLayout(p.fragmentLayout);
    }
    InternalClearPrograms& p = *m_ClearPrograms;
    // Leaves before anything is saved or changed, so the device's state stays as the caller had
    // it.
    if (!p.ok)
        return;

    // Save what the clear changes.
    const DeviceBlendState* blend = m_Blend;
    const DeviceRasterState* raster = m_Raster;
    const DeviceDepthState* depth = m_Depth;
    const DeviceStencilState* stencil = m_Stencil;
    const int stencilRef = m_StencilRef;
    const bool wireframe = m_Wireframe;
    GpuProgramMetal* programs[kMetalProgramStages];
    const GpuParameterLayout* layouts[kMetalProgramStages];
    std::memcpy(programs, m_Programs, sizeof(programs));
    std::memcpy(layouts, m_Layouts, sizeof(layouts));
    const Matrix4x4f world = m_State.world;
    const Matrix4x4f view = m_State.builtins.matrices[kBuiltinMatrixView];
    // The projection is kept in the form the caller gave it, because it goes back through
    // SetProjectionMatrix, which takes that form.
    const Matrix4x4f projection = m_State.projectionAsSet;
    // Binding the clear programs drops the constant-buffer records; their values are kept to be
    // written again once the programs are back (the old regions stay intact: writes copy on write).
    std::vector<SavedConstantBuffer> savedBuffers;
    for (size_t i = 0; i < m_ConstantBuffers->Records().size(); ++i)
    {
        const MetalCBRecord& record = m_ConstantBuffers->Records()[i];
        const MetalCBBlockState state = m_ConstantBuffers->Block(record.block).state;
        if (state == MetalCBBlockState::Idle || state == MetalCBBlockState::LayoutNeeded)
            continue; // laid out but never written: nothing to keep
        if (const uint8_t* bytes = m_ConstantBuffers->RecordBytes(int(i));
            bytes != nullptr && record.size > 0)
            savedBuffers.push_back(
                {record.nameId, record.size, std::vector<uint8_t>(bytes, bytes + record.size)});
    }

    const GpuProgram* clearPrograms[2] = {&p.vertex, &p.fragment};
    MetalShaderBind binds[2];
    binds[0].parameters = &p.vertexLayout;
    binds[1].parameters = &p.fragmentLayout;
    SetShadersThreadable(clearPrograms, binds, 2);
    GfxBlendState b; // opaque, writing colour only when it is cleared
    // 15 has all four channel bits set. With 0 the quad still runs through the depth and stencil
    // stages but leaves the colour targets as they are.
    for (uint8_t& mask : b.writeMask)
        mask = (clearFlags & 1) ? 15 : 0;
    SetBlendState(CreateBlendState(b));
    GfxDepthState d;
    d.depthWrite = (clearFlags & 2) != 0;
    d.depthFunc = 8;
    SetDepthState(CreateDepthState(d));
    // Both masks cover all eight stencil bits, and front and back faces get the same settings, so
    // the quad's winding makes no difference to the stencil result. Without bit 2 the stencil
    // state is disabled and its pass operation is 0.
    GfxStencilState s;
    s.enabled = (clearFlags & 4) != 0;
    s.readMask = s.writeMask = 0xFF;
    s.func = s.backFunc = 8;
    s.passOp = s.backPassOp = s.enabled ? 1 : 0;
    SetStencilState(CreateStencilState(s), 0);
    SetRasterState(CreateRasterState(GfxRasterState()));
    // In wireframe only the edges of the two triangles would be drawn and the inside would stay
    // uncleared.
    m_Wireframe = false;

    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    // With identity world and view matrices, x and y from 0 to 1 fill the current viewport. The
    // view looks along negative z, so the vertices' z of -100 meets the far distance of 100 and
    // lands on the far plane.
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    SetProjectionMatrix(ortho);
    ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3));
    ImmediateColor(color.r, color.g, color.b, color.a);
    // Two triangles that share the diagonal from (0,0) to (1,1); its end points are repeated
    // because the primitive type is a plain triangle list.
    const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const auto& c : corners)
        ImmediateVertex(c[0], c[1], -100.0f);
    ImmediateEnd();

    // Restore.
    SetWorldMatrix(world);
    SetViewMatrix(view);
    SetProjectionMatrix(projection);
    m_Wireframe = wireframe;
    m_Blend = blend;
    m_Raster = raster;
    m_Depth = depth;
    m_Stencil = stencil;
    m_StencilRef = stencilRef;
    // The states above went into the fields without their setters, so the flags are raised by
    // hand. Otherwise the next draw could go on with the clear's raster and depth-stencil state on
    // the encoder.
    m_RasterDirty = m_DepthStencilDirty = true;
    MetalShaderBind saved[kMetalProgramStages];
    for (int i = 0; i < kMetalProgramStages; ++i)
        saved[i].parameters = layouts[i];
    // An array of GpuProgramMetal pointers does not convert to an array of const GpuProgram
    // pointers, so each element is converted on its own.
    const GpuProgram* restored[kMetalProgramStages];
    for (int i = 0; i < kMetalProgramStages; ++i)
        restored[i] = programs[i];
    // Has to come before the writes below: the saved values can only be found a place once the
    // restored programs have their records back.
    SetShadersThreadable(restored, saved, kMetalProgramStages);
    for (const SavedConstantBuffer& buffer : savedBuffers)
    {
        // A negative index means that the restored programs have no such buffer; its saved bytes
        // are then dropped.
        const int record = m_ConstantBuffers->Find(buffer.nameId, buffer.size);
        if (record >= 0)
            m_ConstantBuffers->Write(record, 0, buffer.bytes.data(), uint32_t(buffer.bytes.size()));
    }
}
