#pragma once
// SerializedShader: the parsed form of a shader as its stored data carries it (the "m_ParsedForm" of
// a Shader): the material properties it declares, its sub-shaders with their passes, each pass's
// fixed-function state and its five stage programs, whose variants are SerializedSubPrograms.
//
// Stored layout (the streamed transfers): fields in the order of the Transfer routines; strings are
// an int32 count, the bytes and a pad to 4; every array is followed by a pad, maps are not (their
// entries end aligned). SerializedShaderState and SerializedSubProgram are at version 2 (a checked
// read of a version-1 state moves its one blend state into render target 0), every other record at
// version 1.
//
// In memory, property names of the state values are FastPropertyNames: the reads register the texts,
// the writes turn the names back into their texts. A pass's
// parameter records carry their names: after a pass is read its name table (m_NameIndices) gives
// each record its name and each variant its keyword set; before it is written the table is rebuilt
// from the names (SerializedPassPostRead, SerializedPassPreWrite).
//
// The reads are bounded by the bytes left (counts are checked before anything is allocated); a map
// with a repeated key keeps the first entry read.
//
// Threads: one thread per record at a time; the registrations go through the registries' own locks.

#include <cstdint>
#include <map>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedNameIndexMap.h"
#include "Runtime/Shaders/SerializedProgramTransfer.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/SerializedSubProgramList.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Shader stages, the slots of a pass's programs (slot 0 holds none).
enum ShaderStage : int32_t
{
    kShaderStageNone = 0,
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
};
inline constexpr int32_t kShaderStageCount = 6;
inline constexpr int32_t kShaderRenderTargetCount = 8;

// A number of the fixed-function state, optionally taken from a material property.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Tag name to tag value, as stored. The shader tag ids stand for these texts once the runtime form
// is built.
struct SerializedTagMap
{
    std::map<core::string, core::string> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderState
{
    core::string m_Name{kMemShader};
    SerializedShaderRTBlendState rtBlend[kShaderRenderTargetCount];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One stage's variants (a streamed read keeps them as bytes until asked for, SerializedSubProgramList).
struct SerializedProgram
{
    SerializedSubProgramList m_SubPrograms{kMemShader};

    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedPass
{
    SerializedNameIndexMap m_NameIndices;
    int32_t m_Type = 0;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kShaderStageCount]; // by ShaderStage
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName{kMemShader};
    core::string m_Name{kMemShader};
    core::string m_TextureName{kMemShader};
    SerializedTagMap m_Tags;

    bool HasProgram(int32_t stage) const { return (m_ProgramMask & (1u << stage)) != 0; }

    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedSubShader
{
    dynamic_array<SerializedPass> m_Passes{kMemShader};
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedTextureProperty
{
    core::string m_DefaultName{kMemShader};
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The stored property kinds (m_Type).
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

// SerializedProperty::m_Flags bits the default values read.
inline constexpr uint32_t kSerializedPropertyFlagUnconverted = 0x10; // a colour given as it is drawn
inline constexpr uint32_t kSerializedPropertyFlagGamma = 0x20;       // a value given in gamma space

struct SerializedProperty
{
    core::string m_Name{kMemShader};
    core::string m_Description{kMemShader};
    dynamic_array<core::string> m_Attributes{kMemShader};
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    dynamic_array<SerializedProperty> m_Props{kMemShader};

    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderDependency
{
    core::string from{kMemShader};
    core::string to{kMemShader};

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders{kMemShader};
    core::string m_Name{kMemShader};
    core::string m_CustomEditorName{kMemShader};
    core::string m_FallbackName{kMemShader};
    dynamic_array<SerializedShaderDependency> m_Dependencies{kMemShader};
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Names to indices: rebuilds m_NameIndices from the parameter names of every present stage's
// variants (first seen, first numbered) and each variant's m_KeywordIndices from its keyword set.
void SerializedPassPreWrite(SerializedPass& pass);
// Indices to names: each parameter whose index is in m_NameIndices takes that name (others keep
// theirs) and each variant's keyword set becomes the keywords its m_KeywordIndices name.
void SerializedPassPostRead(SerializedPass& pass);
