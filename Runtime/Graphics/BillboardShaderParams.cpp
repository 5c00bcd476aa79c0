/*
 * Turns a camera matrix into the tangent, normal and yaw that camera-facing geometry needs, then
 * writes them with the camera position into the built-in parameter block and switches one shader
 * keyword. CalculateBillboardVectors does the maths, SetBillboardShaderParams stores the result,
 * and ScopedBillboardState brackets that store with a saved copy. Names, keyword index and vertex
 * layout are file-level state that CreateBillboardStatics fills and DestroyBillboardStatics
 * resets, so the keyword and the declaration are usable only between the two.
 */
#include "Runtime/Graphics/BillboardShaderParams.h"

#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/GlobalUpAxis.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Indexed by the BillboardProperty value, so the order has to follow that enum.
const char* const kPropertyNames[kBillboardPropertyCount] = {
    "durez_BillboardTangent", "durez_BillboardNormal", "durez_BillboardCameraParams",
    "durez_BillboardInfo",    "durez_BillboardSize",   "durez_BillboardImageTexCoords",
};

constexpr float kTwoPi = 6.2831855f;

FastPropertyName g_PropertyIDs[kBillboardPropertyCount];
int32_t g_FaceCameraPosKeyword = -1;
// Four bytes per channel: stream, offset, format and dimension; a channel outside the billboard
// mask stays zero.
VertexChannelsInfo g_VertexChannels;
void* g_Marker = nullptr;
bool g_Created = false;

// Guards both array lookups below; a value cast from -1 or 6 is refused.
bool ValidProperty(BillboardProperty property)
{
    return int32_t(property) >= 0 && int32_t(property) < kBillboardPropertyCount;
}

// Shared by the set and the restore, so that both mark the block dirty; a write without the mark
// could go unnoticed by whoever uploads the block.
void WriteVectors(BuiltinShaderParamValues& params, const Vector4f& tangent, const Vector4f& normal,
                  const Vector4f& cameraParams)
{
    params.vectors[kBuiltinVectorBillboardTangent] = tangent;
    params.vectors[kBuiltinVectorBillboardNormal] = normal;
    params.vectors[kBuiltinVectorBillboardCameraParams] = cameraParams;
    params.dirty = 1;
}

struct BillboardStaticsRegistration
{
    // After the keyword registry (order -1) and the property-name registry (order 0).
    BillboardStaticsRegistration()
    {
        RegisterRuntimeStatic(
            &record, [](void*) { CreateBillboardStatics(); }, [](void*) { DestroyBillboardStatics(); }, 1,
            nullptr);
    }
    ~BillboardStaticsRegistration() { UnregisterRuntimeStatic(&record); }
    // The registry is given this record's address, so it has to live until the destructor
    // unregisters it.
    RuntimeStaticRecord record;
};
BillboardStaticsRegistration g_Registration;
} // namespace

FastPropertyName GetBillboardPropertyName(BillboardProperty property)
{
    return ValidProperty(property) ? g_PropertyIDs[int32_t(property)] : FastPropertyName();
}

const char* GetBillboardPropertyNameString(BillboardProperty property)
{
    return ValidProperty(property) ? kPropertyNames[int32_t(property)] : nullptr;
}

int32_t GetBillboardFaceCameraPosKeyword()
{
    return g_FaceCameraPosKeyword;
}

void CreateBillboardStatics()
{
    // A second run would overwrite g_Marker and lose the first allocation.
    if (g_Created)
        return;
    g_Created = true;
    for (int32_t i = 0; i < kBillboardPropertyCount; ++i)
        FastPropertyNameInit(&g_PropertyIDs[i], kPropertyNames[i]);
    g_FaceCameraPosKeyword = ShaderKeywordGetOrCreate(kBillboardFaceCameraPosKeyword);
    // The mask 49 is 1 + 16 + 32, so channels 0, 4 and 5 come out valid and the loop skips the
    // others.
    ChannelInfo layout[kVertexChannelCount];
    BuildVertexChannelsInfo(layout, kBillboardVertexChannelMask, 0);
    g_VertexChannels = VertexChannelsInfo();
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if (!layout[i].IsValid())
            continue;
        g_VertexChannels.channels[i][0] = layout[i].stream;
        g_VertexChannels.channels[i][1] = layout[i].offset;
        g_VertexChannels.channels[i][2] = uint8_t(layout[i].format);
        g_VertexChannels.channels[i][3] = layout[i].dimension;
    }
    g_Marker = MALLOC_WITH_LABEL(kMemTerrain, 1);
}

void DestroyBillboardStatics()
{
    if (!g_Created)
        return;
    g_Created = false;
    // Freed under the label it was allocated with, as the allocator macros pair by label.
    FREE_WITH_LABEL(kMemTerrain, g_Marker);
    g_Marker = nullptr;
    g_FaceCameraPosKeyword = -1;
    g_VertexChannels = VertexChannelsInfo();
    for (FastPropertyName& id : g_PropertyIDs)
        id = FastPropertyName();
}

const VertexChannelsInfo& GetBillboardVertexChannels()
{
    return g_VertexChannels;
}

VertexDeclaration* GetBillboardVertexDeclaration(GfxDevice& device)
{
    return g_Created ? device.GetVertexDeclaration(g_VertexChannels) : nullptr;
}

bool AreBillboardStaticsCreated()
{
    return g_Created;
}

// Example with an up axis of (0, 1, 0): an identity matrix gives Z = (0, 0, 1), tangent (-1, 0,
// 0), normal (0, 0, 1) and yaw atan2(1, 0), a quarter turn.
BillboardVectors CalculateBillboardVectors(const Matrix4x4f& m)
{
    // The transposed matrix's third column is m's third row, its first column m's first row.
    const Vector3f z(m.Get(2, 0), m.Get(2, 1), m.Get(2, 2));
    BillboardVectors out;
    Vector3f tangent = Cross(z, GlobalUpAxis);
    const float lengthSquared = SqrMagnitude(tangent);
    // Compared squared, so the limit is a cross product length of 0.001; below it the direction is
    // mostly rounding error, and dividing by a zero length would give NaN.
    if (lengthSquared <= 0.000001f)
        tangent = Vector3f(m.Get(0, 0), m.Get(0, 1), m.Get(0, 2));
    else
        tangent = tangent / std::sqrt(lengthSquared);
    out.tangent = tangent;
    const Vector3f normal = Cross(GlobalUpAxis, tangent);
    const float normalLength = Magnitude(normal);
    // A tangent along the up axis (a degenerate matrix) leaves no normal: zero rather than NaN.
    out.normal = normalLength > 0.0f ? normal / normalLength : Vector3f::zero();
    // atan2 answers from -pi to pi; a negative angle is moved up one turn, so -pi/2 becomes 3
    // pi/2.
    float yaw = std::atan2(-tangent.x, tangent.z);
    if (yaw < 0.0f)
        yaw += kTwoPi;
    out.yaw = yaw;
    return out;
}

void SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params,
                              bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                              const Vector3f& cameraPosition)
{
    // The yaw travels in the w component of the camera position vector; the other two vectors
    // carry 0 there.
    ShaderKeywordSetSet(keywords, g_FaceCameraPosKeyword, faceCameraPosition);
    const BillboardVectors v = CalculateBillboardVectors(cameraMatrix);
    WriteVectors(params, Vector4f(v.tangent.x, v.tangent.y, v.tangent.z, 0.0f),
                 Vector4f(v.normal.x, v.normal.y, v.normal.z, 0.0f),
                 Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, v.yaw));
}

// Holds references to the keyword set and the block, so both must outlive this object.
ScopedBillboardState::ScopedBillboardState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params)
    : m_Keywords(keywords), m_Params(params), m_SavedNormal(params.vectors[kBuiltinVectorBillboardNormal]),
      m_SavedTangent(params.vectors[kBuiltinVectorBillboardTangent]),
      m_SavedCameraParams(params.vectors[kBuiltinVectorBillboardCameraParams]),
      m_SavedFaceCameraPosition(ShaderKeywordSetIsEnabled(keywords, g_FaceCameraPosKeyword))
{
}

// Goes back to the values from construction however many times Apply ran; nested scopes therefore
// unwind correctly when they end in reverse order.
ScopedBillboardState::~ScopedBillboardState()
{
    if (!m_Applied)
        return;
    ShaderKeywordSetSet(m_Keywords, g_FaceCameraPosKeyword, m_SavedFaceCameraPosition);
    WriteVectors(m_Params, m_SavedTangent, m_SavedNormal, m_SavedCameraParams);
}

void ScopedBillboardState::Apply(bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                                 const Vector3f& cameraPosition)
{
    SetBillboardShaderParams(m_Keywords, m_Params, faceCameraPosition, cameraMatrix, cameraPosition);
    m_Applied = true;
}
