#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
namespace
{
// The fields in position order, beside the names of ShaderPropertyNames.h.
constexpr std::int32_t ShaderPropertyIdsStatics::*kFields[] = {
    &ShaderPropertyIdsStatics::mainTextureId,
    &ShaderPropertyIdsStatics::taaJitterId,
    &ShaderPropertyIdsStatics::taaSharpnessId,
    &ShaderPropertyIdsStatics::taaBlendId,
    &ShaderPropertyIdsStatics::taaHistoryId,
    &ShaderPropertyIdsStatics::smaaEdgesId,
    &ShaderPropertyIdsStatics::smaaWeightsId,
    &ShaderPropertyIdsStatics::aoParamsId,
    &ShaderPropertyIdsStatics::aoColorId,
    &ShaderPropertyIdsStatics::aoTempId1,
    &ShaderPropertyIdsStatics::aoTempId2,
    &ShaderPropertyIdsStatics::aoResultId,
    &ShaderPropertyIdsStatics::msvoResultId,
    &ShaderPropertyIdsStatics::msvoDepthCopyId,
    &ShaderPropertyIdsStatics::msvoLinearDepthId,
    &ShaderPropertyIdsStatics::msvoLowDepth1Id,
    &ShaderPropertyIdsStatics::msvoLowDepth2Id,
    &ShaderPropertyIdsStatics::msvoLowDepth3Id,
    &ShaderPropertyIdsStatics::msvoLowDepth4Id,
    &ShaderPropertyIdsStatics::msvoTiledDepth1Id,
    &ShaderPropertyIdsStatics::msvoTiledDepth2Id,
    &ShaderPropertyIdsStatics::msvoTiledDepth3Id,
    &ShaderPropertyIdsStatics::msvoTiledDepth4Id,
    &ShaderPropertyIdsStatics::msvoOcclusion1Id,
    &ShaderPropertyIdsStatics::msvoOcclusion2Id,
    &ShaderPropertyIdsStatics::msvoOcclusion3Id,
    &ShaderPropertyIdsStatics::msvoOcclusion4Id,
    &ShaderPropertyIdsStatics::msvoCombined1Id,
    &ShaderPropertyIdsStatics::msvoCombined2Id,
    &ShaderPropertyIdsStatics::msvoCombined3Id,
    &ShaderPropertyIdsStatics::ssrResolveTempId,
    &ShaderPropertyIdsStatics::ssrNoiseId,
    &ShaderPropertyIdsStatics::ssrTestId,
    &ShaderPropertyIdsStatics::ssrResolveId,
    &ShaderPropertyIdsStatics::ssrHistoryId,
    &ShaderPropertyIdsStatics::ssrViewMatrixId,
    &ShaderPropertyIdsStatics::ssrInverseViewMatrixId,
    &ShaderPropertyIdsStatics::ssrInverseProjectionId,
    &ShaderPropertyIdsStatics::ssrScreenProjectionId,
    &ShaderPropertyIdsStatics::ssrParams2Id,
    &ShaderPropertyIdsStatics::fogColorId,
    &ShaderPropertyIdsStatics::fogParamsId,
    &ShaderPropertyIdsStatics::velocityScaleId,
    &ShaderPropertyIdsStatics::maxBlurRadiusId,
    &ShaderPropertyIdsStatics::maxBlurRadiusReciprocalId,
    &ShaderPropertyIdsStatics::motionVelocityId,
    &ShaderPropertyIdsStatics::motionTile2Id,
    &ShaderPropertyIdsStatics::motionTile4Id,
    &ShaderPropertyIdsStatics::motionTile8Id,
    &ShaderPropertyIdsStatics::tileMaxOffsetId,
    &ShaderPropertyIdsStatics::tileMaxLoopId,
    &ShaderPropertyIdsStatics::motionTileId,
    &ShaderPropertyIdsStatics::motionNeighborMaxId,
    &ShaderPropertyIdsStatics::loopCountId,
    &ShaderPropertyIdsStatics::dofHalfTempId,
    &ShaderPropertyIdsStatics::dofHalfTextureId,
    &ShaderPropertyIdsStatics::dofFocusDistanceId,
    &ShaderPropertyIdsStatics::dofLensCoefficientId,
    &ShaderPropertyIdsStatics::dofMaxCocId,
    &ShaderPropertyIdsStatics::dofMaxCocReciprocalId,
    &ShaderPropertyIdsStatics::dofAspectReciprocalId,
    &ShaderPropertyIdsStatics::dofCocTextureId,
    &ShaderPropertyIdsStatics::dofTemporalParamsId,
    &ShaderPropertyIdsStatics::autoExposureTextureId,
    &ShaderPropertyIdsStatics::histogramBufferId,
    &ShaderPropertyIdsStatics::paramsId,
    &ShaderPropertyIdsStatics::scaleOffsetResId,
    &ShaderPropertyIdsStatics::bloomTextureId,
    &ShaderPropertyIdsStatics::sampleScaleId,
    &ShaderPropertyIdsStatics::bloomThresholdId,
    &ShaderPropertyIdsStatics::colorIntensityId,
    &ShaderPropertyIdsStatics::dirtTextureId,
    &ShaderPropertyIdsStatics::bloomSettingsId,
    &ShaderPropertyIdsStatics::bloomColorId,
    &ShaderPropertyIdsStatics::dirtTileOffsetId,
    &ShaderPropertyIdsStatics::aberrationAmountId,
    &ShaderPropertyIdsStatics::spectralLutId,
    &ShaderPropertyIdsStatics::distortionCenterScaleId,
    &ShaderPropertyIdsStatics::distortionAmountId,
    &ShaderPropertyIdsStatics::lut2DId,
    &ShaderPropertyIdsStatics::gradingLut3dId,
    &ShaderPropertyIdsStatics::lut3DParamsId,
    &ShaderPropertyIdsStatics::lut2DParamsId,
    &ShaderPropertyIdsStatics::userLut2DParamsId,
    &ShaderPropertyIdsStatics::postExposureId,
    &ShaderPropertyIdsStatics::colorBalanceId,
    &ShaderPropertyIdsStatics::colorFilterId,
    &ShaderPropertyIdsStatics::hueSatConId,
    &ShaderPropertyIdsStatics::brightnessId,
    &ShaderPropertyIdsStatics::mixerRedId,
    &ShaderPropertyIdsStatics::mixerGreenId,
    &ShaderPropertyIdsStatics::mixerBlueId,
    &ShaderPropertyIdsStatics::liftId,
    &ShaderPropertyIdsStatics::invGammaId,
    &ShaderPropertyIdsStatics::gainId,
    &ShaderPropertyIdsStatics::curvesId,
    &ShaderPropertyIdsStatics::toneCurveId,
    &ShaderPropertyIdsStatics::toeSegmentAId,
    &ShaderPropertyIdsStatics::toeSegmentBId,
    &ShaderPropertyIdsStatics::midSegmentAId,
    &ShaderPropertyIdsStatics::midSegmentBId,
    &ShaderPropertyIdsStatics::shoulderSegmentAId,
    &ShaderPropertyIdsStatics::shoulderSegmentBId,
    &ShaderPropertyIdsStatics::vignetteColorId,
    &ShaderPropertyIdsStatics::vignetteCenterId,
    &ShaderPropertyIdsStatics::vignetteParamsId,
    &ShaderPropertyIdsStatics::vignetteMaskId,
    &ShaderPropertyIdsStatics::vignetteOpacityId,
    &ShaderPropertyIdsStatics::vignetteModeId,
    &ShaderPropertyIdsStatics::grainParams1Id,
    &ShaderPropertyIdsStatics::grainParams2Id,
    &ShaderPropertyIdsStatics::grainTextureId,
    &ShaderPropertyIdsStatics::grainPhaseId,
    &ShaderPropertyIdsStatics::grainNoiseParamsId,
    &ShaderPropertyIdsStatics::lumaInAlphaId,
    &ShaderPropertyIdsStatics::ditherTextureId,
    &ShaderPropertyIdsStatics::ditherCoordsId,
    &ShaderPropertyIdsStatics::reservedId,
    &ShaderPropertyIdsStatics::blendTargetTextureId,
    &ShaderPropertyIdsStatics::blendAmountId,
    &ShaderPropertyIdsStatics::blendTargetColorId,
    &ShaderPropertyIdsStatics::monitorHalfCopyId,
    &ShaderPropertyIdsStatics::waveformSourceId,
    &ShaderPropertyIdsStatics::waveformBufferId,
    &ShaderPropertyIdsStatics::vectorscopeBufferId,
    &ShaderPropertyIdsStatics::viewportScaleId,
    &ShaderPropertyIdsStatics::uvTransformId,
    &ShaderPropertyIdsStatics::depthSliceId,
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kShaderPropertyCount);
} // namespace

ShaderPropertyIdsStatics* ShaderPropertyIds::Ids()
{
    return scripting::StaticsOf<ShaderPropertyIds, ShaderPropertyIdsStatics>();
}

void ShaderPropertyIds::StaticConstructor()
{
    Fill();
}

void ShaderPropertyIds::Fill()
{
    // The initialiser may use its own class's statics while it runs.
    auto* statics = scripting::StaticsOf<ShaderPropertyIds, ShaderPropertyIdsStatics>();
    if (statics == nullptr)
        return;
    for (std::size_t i = 0; i < kShaderPropertyCount; ++i)
        statics->*kFields[i] =
            RazezAraruz::Shader::PropertyToID(scripting::StringNew(kShaderPropertyNames[i].name));
}

#define SCRIPTING_MEMBERS_DEFINE ShaderPropertyIds
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::ShaderPropertyIds, Vantorel::Post::kPostProcessingNamespace,
                "ShaderPropertyIds", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.members.inc"
}
