#pragma once
// Vantorel.Post.ShaderPropertyIds ("PostProcessing.dll"): the engine's shader property identifier
// of every property name the stack's passes use (ShaderPropertyNames.h), 128 static fields filled
// in position order by the class initialiser, one Shader.PropertyToID each, so no pass converts a
// name while a frame is recorded. The identifiers stay valid while the engine's property-name
// registry lives (the process; a test's registry, for that test).
//
// Threads: main thread; the initialiser runs once under the runtime's class-initialisation rule.

#include <cstdint>

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct ShaderPropertyIdsStatics
{
    std::int32_t mainTextureId;
    std::int32_t taaJitterId;
    std::int32_t taaSharpnessId;
    std::int32_t taaBlendId;
    std::int32_t taaHistoryId;
    std::int32_t smaaEdgesId;
    std::int32_t smaaWeightsId;
    std::int32_t aoParamsId;
    std::int32_t aoColorId;
    std::int32_t aoTempId1;
    std::int32_t aoTempId2;
    std::int32_t aoResultId;
    std::int32_t msvoResultId;
    std::int32_t msvoDepthCopyId;
    std::int32_t msvoLinearDepthId;
    std::int32_t msvoLowDepth1Id;
    std::int32_t msvoLowDepth2Id;
    std::int32_t msvoLowDepth3Id;
    std::int32_t msvoLowDepth4Id;
    std::int32_t msvoTiledDepth1Id;
    std::int32_t msvoTiledDepth2Id;
    std::int32_t msvoTiledDepth3Id;
    std::int32_t msvoTiledDepth4Id;
    std::int32_t msvoOcclusion1Id;
    std::int32_t msvoOcclusion2Id;
    std::int32_t msvoOcclusion3Id;
    std::int32_t msvoOcclusion4Id;
    std::int32_t msvoCombined1Id;
    std::int32_t msvoCombined2Id;
    std::int32_t msvoCombined3Id;
    std::int32_t ssrResolveTempId;
    std::int32_t ssrNoiseId;
    std::int32_t ssrTestId;
    std::int32_t ssrResolveId;
    std::int32_t ssrHistoryId;
    std::int32_t ssrViewMatrixId;
    std::int32_t ssrInverseViewMatrixId;
    std::int32_t ssrInverseProjectionId;
    std::int32_t ssrScreenProjectionId;
    std::int32_t ssrParams2Id;
    std::int32_t fogColorId;
    std::int32_t fogParamsId;
    std::int32_t velocityScaleId;
    std::int32_t maxBlurRadiusId;
    std::int32_t maxBlurRadiusReciprocalId;
    std::int32_t motionVelocityId;
    std::int32_t motionTile2Id;
    std::int32_t motionTile4Id;
    std::int32_t motionTile8Id;
    std::int32_t tileMaxOffsetId;
    std::int32_t tileMaxLoopId;
    std::int32_t motionTileId;
    std::int32_t motionNeighborMaxId;
    std::int32_t loopCountId;
    std::int32_t dofHalfTempId;
    std::int32_t dofHalfTextureId;
    std::int32_t dofFocusDistanceId;
    std::int32_t dofLensCoefficientId;
    std::int32_t dofMaxCocId;
    std::int32_t dofMaxCocReciprocalId;
    std::int32_t dofAspectReciprocalId;
    std::int32_t dofCocTextureId;
    std::int32_t dofTemporalParamsId;
    std::int32_t autoExposureTextureId;
    std::int32_t histogramBufferId;
    std::int32_t paramsId;
    std::int32_t scaleOffsetResId;
    std::int32_t bloomTextureId;
    std::int32_t sampleScaleId;
    std::int32_t bloomThresholdId;
    std::int32_t colorIntensityId;
    std::int32_t dirtTextureId;
    std::int32_t bloomSettingsId;
    std::int32_t bloomColorId;
    std::int32_t dirtTileOffsetId;
    std::int32_t aberrationAmountId;
    std::int32_t spectralLutId;
    std::int32_t distortionCenterScaleId;
    std::int32_t distortionAmountId;
    std::int32_t lut2DId;
    std::int32_t gradingLut3dId;
    std::int32_t lut3DParamsId;
    std::int32_t lut2DParamsId;
    std::int32_t userLut2DParamsId;
    std::int32_t postExposureId;
    std::int32_t colorBalanceId;
    std::int32_t colorFilterId;
    std::int32_t hueSatConId;
    std::int32_t brightnessId;
    std::int32_t mixerRedId;
    std::int32_t mixerGreenId;
    std::int32_t mixerBlueId;
    std::int32_t liftId;
    std::int32_t invGammaId;
    std::int32_t gainId;
    std::int32_t curvesId;
    std::int32_t toneCurveId;
    std::int32_t toeSegmentAId;
    std::int32_t toeSegmentBId;
    std::int32_t midSegmentAId;
    std::int32_t midSegmentBId;
    std::int32_t shoulderSegmentAId;
    std::int32_t shoulderSegmentBId;
    std::int32_t vignetteColorId;
    std::int32_t vignetteCenterId;
    std::int32_t vignetteParamsId;
    std::int32_t vignetteMaskId;
    std::int32_t vignetteOpacityId;
    std::int32_t vignetteModeId;
    std::int32_t grainParams1Id;
    std::int32_t grainParams2Id;
    std::int32_t grainTextureId;
    std::int32_t grainPhaseId;
    std::int32_t grainNoiseParamsId;
    std::int32_t lumaInAlphaId;
    std::int32_t ditherTextureId;
    std::int32_t ditherCoordsId;
    std::int32_t reservedId;
    std::int32_t blendTargetTextureId;
    std::int32_t blendAmountId;
    std::int32_t blendTargetColorId;
    std::int32_t monitorHalfCopyId;
    std::int32_t waveformSourceId;
    std::int32_t waveformBufferId;
    std::int32_t vectorscopeBufferId;
    std::int32_t viewportScaleId;
    std::int32_t uvTransformId;
    std::int32_t depthSliceId;
};

struct ShaderPropertyIds : scripting::Object
{
    SCRIPTING_OBJECT(ShaderPropertyIds, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.members.inc"

    // The identifiers (the class initialiser runs on the first call); never null unless the
    // initialiser failed, which raises TypeInitializationException.
    static ShaderPropertyIdsStatics* Ids();
    // Native only: converts the 128 names again, in position order. The class initialiser runs it;
    // a program that starts a new property-name registry (the tests do, per test) runs it after.
    static void Fill();
};
} // namespace Vantorel::Post
