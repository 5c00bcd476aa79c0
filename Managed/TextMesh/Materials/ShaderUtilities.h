#pragma once
// TMP_ShaderUtilities: how the package talks to its distance-field materials. It holds the shader
// property identifiers (computed once per process from the names in TextMeshMaterialNames.h), writes
// the three scale ratios a material needs, computes how far a text's quads must reach beyond the
// glyph boxes for a material's dilation, outline, glow and underlay (its padding, in atlas units),
// and tells whether a material is set up for masking.
//
// Absent properties read 0. Non-finite property values give a non-finite ratio or padding (every
// minimum and maximum keeps NaN), never a failure. UpdateScaleRatios and both GetMaterialPadding
// forms write the ratios into the material they are given: the padding includes them.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_ShaderUtilities
{
    static inline std::int32_t MainTextureId;
    static inline std::int32_t FaceColorId;
    static inline std::int32_t FaceDilateId;
    static inline std::int32_t UnderlayOffsetXId;
    static inline std::int32_t UnderlayOffsetYId;
    static inline std::int32_t UnderlayDilateId;
    static inline std::int32_t UnderlaySoftnessId;
    static inline std::int32_t WeightNormalId;
    static inline std::int32_t WeightBoldId;
    static inline std::int32_t OutlineWidthId;
    static inline std::int32_t OutlineSoftnessId;
    static inline std::int32_t OutlineColorId;
    static inline std::int32_t PaddingId;
    static inline std::int32_t GradientScaleId;
    static inline std::int32_t PerspectiveFilterId;
    static inline std::int32_t TextureWidthId;
    static inline std::int32_t TextureHeightId;
    static inline std::int32_t GlowOffsetId;
    static inline std::int32_t GlowOuterId;
    static inline std::int32_t EnvironmentMapId;
    static inline std::int32_t EnvironmentMatrixId;
    static inline std::int32_t EnvironmentRotationId;
    static inline std::int32_t ClipRectId;
    static inline std::int32_t MaskSoftnessXId;
    static inline std::int32_t MaskSoftnessYId;
    static inline std::int32_t StencilIdId;
    static inline std::int32_t StencilCompId;
    static inline std::int32_t ScaleRatioAId;
    static inline std::int32_t ScaleRatioBId;
    static inline std::int32_t ScaleRatioCId;

    // Subtracted from the gradient scale in every ratio.
    static constexpr float RatioClamp = 1.0f;
    // The identifiers belong to the engine's property-name registry, which lives for the run; a
    // program that starts a new registry (the tests do, per test) clears this first.
    static inline bool IsInitialized = false;

    static void InitializePropertyIds();
    static void UpdateScaleRatios(RazezAraruz::Material* material);
    // bold is accepted and does not change the result.
    static float GetMaterialPadding(RazezAraruz::Material* material, bool enableExtraPadding, bool bold);
    // materials: Material[] drawn by one text; null entries are skipped, a missing first one gives 0.
    static float GetMaterialPadding(scripting::Array* materials, bool enableExtraPadding, bool bold);
    static bool IsMaskingEnabled(RazezAraruz::Material* material);
    static RazezAraruz::Vector4 GetFontExtent(RazezAraruz::Material* material);
};
} // namespace TextMesh
