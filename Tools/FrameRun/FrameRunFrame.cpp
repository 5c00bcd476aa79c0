/*
 * Draws two overlapping squares on a cleared frame with the shader and materials of a player data
 * folder, and defines the pixels at which the result is probed. DrawFrameOfDataFolder works in a
 * fixed order: engine, default shaders, sample shader, both materials, float overrides, then the
 * clear and the draws. Data and overrides are checked before the clear, so a failure there leaves
 * nothing drawn. The materials belong to the started engine and stay loaded on return, while the
 * vertex buffers live for one draw each.
 */
#include "Tools/FrameRun/FrameRunFrame.h"

#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/FrameRun/FrameRunShaders.h"
#include "Tools/FrameRun/MaterialFrame.h"

// Each probe lies well inside its region: 8 is below both squares, 32 is only in 16 to 79, 96 only
// in 48 to 111, and 64 in both. Moving a square in kQuads means checking these again.
const FrameProbe kFrameProbes[4] = {
    {"background", 8, 8}, {"Orange alone", 32, 32}, {"Glass alone", 96, 96}, {"overlap", 64, 64}};

namespace
{
constexpr char kSampleShaderName[] = "Vantorel/Sample Flat";
// The index ties a name to its square in kQuads and its slot in the materials array, and it is
// also the draw order.
constexpr const char* kMaterialNames[2] = {"Orange", "Glass"};
// The quads' pixel ranges [first, last + 1), in x and y alike.
constexpr float kQuads[2][2] = {{16.0f, 80.0f}, {48.0f, 112.0f}};

template <class T>
T* FindNamed(const std::string& path, const char* name)
{
    // The cast holds because FindDataFolderObject returns only objects derived from the type it
    // was given; null passes through as null.
    return static_cast<T*>(FindDataFolderObject(path, T::GetClassRuntimeType(), name));
}

// Draws the square [low, high) in pixels as two triangles through a vertex buffer made for it.
void DrawSquare(GfxDevice& device, float low, float high)
{
    // Both triangles share the diagonal from (low, low) to (high, high) and wind the same way
    // round, so culling treats them alike.
    const float positions[6][3] = {{low, low, 0}, {low, high, 0},  {high, high, 0},
                                   {low, low, 0}, {high, high, 0}, {high, low, 0}};
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    // Six vertices of three floats: 72 bytes at a stride of 12, which the stream source below
    // repeats.
    desc.size = uint32_t(sizeof(positions));
    desc.stride = 12;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    if (vertices == nullptr)
        return;
    device.InitializeBuffer(vertices, positions, 0);
    VertexChannelsInfo layout;
    layout.channels[0][3] = 3; // position: stream 0, offset 0, float, three components
    VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 6;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout));
    device.DeleteBuffer(vertices);
}

// False (printed) for a float that names neither material or a property its material does not have:
// bad usage, nothing is set.
bool ApplyFloats(Material* const (&materials)[2], const std::vector<FrameMaterialFloat>& floats)
{
    // This pass only checks. Setting starts once the whole list has passed, so a bad third entry
    // leaves the first two unset as well.
    for (const FrameMaterialFloat& f : floats)
    {
        Material* target = nullptr;
        for (int i = 0; i < 2; ++i)
            if (f.material == kMaterialNames[i])
                target = materials[i];
        if (target == nullptr)
        {
            std::fprintf(stderr, "frame-run: --set-float names '%s', not Orange or Glass\n",
                         f.material.c_str());
            return false;
        }
        const int32_t property = FastPropertyNameFromString(f.property.c_str());
        if (!MaterialHasProperty(*target, property))
        {
            std::fprintf(
                stderr,
                "frame-run: --set-float names the property '%s', which the material '%s' does not have\n",
                f.property.c_str(), f.material.c_str());
            return false;
        }
    }
    // Values are applied in list order, so when a property is given twice the later value stays.
    // An empty list changes nothing and succeeds.
    for (const FrameMaterialFloat& f : floats)
    {
        for (int i = 0; i < 2; ++i)
            if (f.material == kMaterialNames[i])
                MaterialSetFloatProperty(*materials[i], FastPropertyNameFromString(f.property.c_str()),
                                         f.value);
    }
    return true;
}
} // namespace

bool DrawFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder,
                           const std::vector<FrameMaterialFloat>& floats, bool* badUsage)
{
    // Cleared before the first early return, so that true can only mean a rejected float and not a
    // fault in the data.
    if (badUsage != nullptr)
        *badUsage = false;
    if (!StartDataFolderEngine())
        return false;
    if (LoadDefaultResourceShaders(dataFolder).empty())
        return false;
    const std::string resources = dataFolder + "/resources.assets";
    Shader* shader = FindNamed<Shader>(resources, kSampleShaderName);
    if (shader == nullptr || !shader->IsSupported())
    {
        std::fprintf(stderr, "frame-run: '%s' holds no usable shader '%s'\n", resources.c_str(),
                     kSampleShaderName);
        return false;
    }
    Material* materials[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        materials[i] = FindNamed<Material>(resources, kMaterialNames[i]);
        // Compared by pointer: the material has to refer to the very shader object found above,
        // not merely to one of the same name.
        if (materials[i] == nullptr || static_cast<Shader*>(materials[i]->m_Shader) != shader)
        {
            std::fprintf(stderr, "frame-run: '%s' holds no material '%s' of '%s'\n", resources.c_str(),
                         kMaterialNames[i], kSampleShaderName);
            return false;
        }
    }
    if (!ApplyFloats(materials, floats))
    {
        if (badUsage != nullptr)
            *badUsage = true;
        return false;
    }

    device.Clear(kGfxClearColorAndDepth, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
    // With the projection set to the frame's side, the numbers in kQuads can be used directly as
    // pixel positions.
    SetPixelMatrices(device, kFrameRunFrameSide, kFrameRunFrameSide);
    ShaderKeywordSet keywords;
    // Both squares lie at z 0, so the loop order alone puts Glass second on the shared pixels 48
    // to 79.
    for (int i = 0; i < 2; ++i)
    {
        if (!MaterialSetPass(device, *materials[i], 0, keywords, 0))
        {
            std::fprintf(stderr, "frame-run: the pass of '%s' could not be set up\n", kMaterialNames[i]);
            return false;
        }
        DrawSquare(device, kQuads[i][0], kQuads[i][1]);
    }
    return true;
}
