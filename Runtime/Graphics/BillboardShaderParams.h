#pragma once
// Billboard shader parameters: the global values billboard shaders (vegetation and other
// camera-facing geometry) read to orient themselves to the current camera: a tangent and a normal,
// the camera position with its yaw, and the "BILLBOARD_FACE_CAMERA_POS" keyword that chooses between
// facing the camera position and facing the camera plane.
//
// Render loops set them per camera through a ScopedBillboardState on their stack: it saves the
// values and the keyword when it begins, writes new ones when applied, and puts the saved ones back
// when it ends (only if it was applied). SetBillboardShaderParams writes without saving.
//
// Start-up (a runtime static after the property-name and keyword registries) registers the six
// billboard property names, creates the keyword and keeps its index, builds the billboard vertex
// layout (position and two texture coordinates in their default formats) and makes a one-byte
// marker under the terrain label; shutdown releases them. The vertex declaration for the layout is
// the device's, from its own cache (it lives and goes with the device). The values themselves live in the
// device's built-in parameter block; writing them marks the block changed.
//
// Threads: the main thread (or the thread that owns the keyword set and block it is given).

#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
struct BuiltinShaderParamValues;
struct ShaderKeywordSet;
struct VertexDeclaration;

// The three billboard vectors of the built-in parameter block.
inline constexpr int kBuiltinVectorBillboardNormal = 107;
inline constexpr int kBuiltinVectorBillboardTangent = 108;
inline constexpr int kBuiltinVectorBillboardCameraParams = 109;

inline constexpr char kBillboardFaceCameraPosKeyword[] = "BILLBOARD_FACE_CAMERA_POS";

enum class BillboardProperty : int32_t
{
    kTangent = 0,    // "durez_BillboardTangent"
    kNormal,         // "durez_BillboardNormal"
    kCameraParams,   // "durez_BillboardCameraParams"
    kInfo,           // "durez_BillboardInfo" (set by the billboard renderer)
    kSize,           // "durez_BillboardSize" (set by the billboard renderer)
    kImageTexCoords, // "durez_BillboardImageTexCoords" (set by the billboard renderer)
};
inline constexpr int32_t kBillboardPropertyCount = 6;

// The registered ID of a billboard property name (invalid before start-up or for an unknown value).
FastPropertyName GetBillboardPropertyName(BillboardProperty property);
const char* GetBillboardPropertyNameString(BillboardProperty property);
// The keyword's index, -1 before start-up (a set then ignores it).
int32_t GetBillboardFaceCameraPosKeyword();

// Position, texture coordinates 0 and 1.
inline constexpr uint32_t kBillboardVertexChannelMask = 49;
// The billboard layout: the mask's channels in stream 0 in their default formats (all zero before
// start-up).
const VertexChannelsInfo& GetBillboardVertexChannels();
// The device's declaration for that layout; null before start-up.
VertexDeclaration* GetBillboardVertexDeclaration(GfxDevice& device);

// Run by the runtime-static walk; callable again after a destroy. A second create does nothing.
void CreateBillboardStatics();
void DestroyBillboardStatics();
bool AreBillboardStaticsCreated();

// The orientation for a camera matrix m (world to camera): with Z the third row of m, the tangent is
// Z x up normalised (the first row of m when Z is nearly parallel to up), the normal up x tangent
// normalised, and the yaw atan2(-tangent.x, tangent.z) in [0, 2 pi).
struct BillboardVectors
{
    Vector3f tangent;
    Vector3f normal;
    float yaw = 0.0f;
};
BillboardVectors CalculateBillboardVectors(const Matrix4x4f& cameraMatrix);

// Sets the keyword on or off and writes (tangent, 0), (normal, 0) and (camera position, yaw).
void SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params,
                              bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                              const Vector3f& cameraPosition);

class ScopedBillboardState
{
public:
    // Saves the three billboard vectors and whether the keyword is on.
    ScopedBillboardState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params);
    // Restores what was saved when Apply ran at least once; otherwise changes nothing.
    ~ScopedBillboardState();
    ScopedBillboardState(const ScopedBillboardState&) = delete;
    ScopedBillboardState& operator=(const ScopedBillboardState&) = delete;

    void Apply(bool faceCameraPosition, const Matrix4x4f& cameraMatrix, const Vector3f& cameraPosition);
    bool IsApplied() const { return m_Applied; }

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Params;
    Vector4f m_SavedNormal;
    Vector4f m_SavedTangent;
    Vector4f m_SavedCameraParams;
    bool m_SavedFaceCameraPosition = false;
    bool m_Applied = false;
};
