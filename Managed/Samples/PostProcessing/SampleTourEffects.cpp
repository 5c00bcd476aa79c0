// The tour's three custom effects: settings with their parameters, and renderers that draw one pass
// each of the sample program.
#include "Managed/Samples/PostProcessing/SampleTourEffects.h"

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::ColorParam;
using Vantorel::Post::EffectRenderContext;
using Vantorel::Post::EffectSheet;
using Vantorel::Post::EffectUtils;
using Vantorel::Post::FloatParam;

// Shared by the three renderers, so a missing program gives a single error and not one per effect
// and frame.
bool s_MissingLogged = false;

// The sheet of the sample program, or null (logged once) when the data does not carry it.
EffectSheet* TourSheet(EffectRenderContext* context)
{
    // Nothing is kept here between calls: the material is asked for at every render, and the null
    // material is handled before its shader is read.
    RA::Material* material = RA::Resources::Load<RA::Material>(scripting::StringNew(kTourEffectsMaterial));
    RA::Shader* shader = RA::Object::op_Implicit(material) ? material->get_shader() : nullptr;
    if (!RA::Object::op_Implicit(shader))
    {
        if (!s_MissingLogged)
            RA::Debug::LogError(scripting::StringNew("The tour's effects found no program: they copy their source"));
        s_MissingLogged = true;
        return nullptr;
    }
    // All three effects ask for the sheet of the same program. Their property names differ, so the
    // values one effect sets do not replace those of another.
    return context->sheets->GetSheetOf(shader);
}

std::int32_t Id(const char* name)
{
    return RA::Shader::PropertyToID(scripting::StringNew(name));
}

// The effect's pass from the context's source to its destination, or a plain copy without the
// program.
void DrawPass(EffectRenderContext* context, EffectSheet* sheet, std::int32_t pass)
{
    if (sheet == nullptr)
    {
        context->command->Blit(context->source, context->destination);
        return;
    }
    // The pass numbers the renderers hand in (0 tint, 1 bands, 2 frame) must match the order of
    // the passes in the sample program.
    EffectUtils::DrawFullscreenSheet(context->command, context->source, context->destination, sheet, pass, false);
}

// Takes the settings as an untyped pointer because it only tests them for null, so one helper
// serves three settings types. It has to run first in each renderer, since the code after it reads
// both pointers without a test.
void CheckContext(EffectRenderContext* context, void* settings)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    if (settings == nullptr)
        scripting::RaiseNullReference();
}
} // namespace

// The base part is constructed first, then the parameter object is made. The renderer reads
// `tint->value` without a null test, so a parameter added to any of these settings must also be
// created in its Construct.
void TourTint::Construct()
{
    EffectSettings::Construct();
    tint = ColorParam::New();
    // White is the neutral tint: multiplying the frame by 1 leaves it unchanged until a volume
    // sets another colour.
    tint->value = RA::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void TourBands::Construct()
{
    EffectSettings::Construct();
    steps = FloatParam::New();
    steps->value = 8.0f;
    amount = FloatParam::New();
    // At amount 0 the bands have no shade, so the default of 8 steps shows nothing until the
    // amount is raised.
    amount->value = 0.0f;
}

void TourFrame::Construct()
{
    EffectSettings::Construct();
    width = FloatParam::New();
    // A width of 0 makes the border 0 on both axes, so the default settings draw no frame.
    width->value = 0.0f;
    color = ColorParam::New();
    color->value = RA::Color{0.0f, 0.0f, 0.0f, 1.0f};
}

void TourTintRenderer::RenderTint(EffectRenderContext* context)
{
    CheckContext(context, settings);
    EffectSheet* sheet = TourSheet(context);
    // Without a sheet there is no property block to fill, and DrawPass falls back to the copy.
    // With one, the colour is set before the pass is drawn with it.
    if (sheet != nullptr)
        sheet->get_propertyBlock()->SetColor(Id(kTourTintName), settings->tint->value);
    DrawPass(context, sheet, 0);
}

void TourBandsRenderer::RenderBands(EffectRenderContext* context)
{
    CheckContext(context, settings);
    EffectSheet* sheet = TourSheet(context);
    // Two bands at least, as the settings' description gives.
    const float steps = settings->steps->value >= 2.0f ? settings->steps->value : 2.0f;
    // The lower bound applies to the local value only and leaves the parameter as it was: 1.5 is
    // drawn as 2 and 8 stays 8. NaN also becomes 2, because its comparison is false. The program
    // gets the step count in x and the amount in y.
    if (sheet != nullptr)
        sheet->get_propertyBlock()->SetVector(Id(kTourBandsName),
                                              RA::Vector4{steps, settings->amount->value, 0.0f, 0.0f});
    DrawPass(context, sheet, 1);
}

void TourFrameRenderer::RenderFrame(EffectRenderContext* context)
{
    CheckContext(context, settings);
    EffectSheet* sheet = TourSheet(context);
    if (sheet != nullptr)
    {
        const float w = static_cast<float>(context->width);
        const float h = static_cast<float>(context->height);
        // Measuring against the shorter side gives the border the same thickness in pixels on all
        // four sides. At 1920x1080 with a width of 0.05, the border is 0.05 * 1080 = 54 pixels,
        // passed on as 54 / 1920 = 0.028125 in x and 54 / 1080 = 0.05 in y.
        const float shorter = w < h ? w : h;
        // The border's width in each axis's texture coordinates.
        const float border = settings->width->value * shorter;
        RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
        // An empty context size yields 0 here in place of a division by zero.
        block->SetVector(Id(kTourFrameName), RA::Vector4{w > 0.0f ? border / w : 0.0f, h > 0.0f ? border / h : 0.0f,
                                                         0.0f, 0.0f});
        block->SetColor(Id(kTourFrameColorName), settings->color->value);
    }
    DrawPass(context, sheet, 2);
}
} // namespace Samples

using namespace Samples;
using Vantorel::Post::EffectAttribute;
using Vantorel::Post::EffectRendererVirtuals;
using Vantorel::Post::InjectionPoint;

// The attribute ties the settings to the renderer class that draws them and to the injection point
// where it runs. The settings are marked serializable; the renderers registered further down are
// not, as they hold no stored values of their own.
SCRIPTING_CLASS(TourTint, kSamplesNamespace, "TourTint", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(TourTintRenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Samples/Tour Tint", true);
    builder.Field<&TourTint::tint>("tint");
    builder.Constructor<&TourTint::Construct>();
}

SCRIPTING_CLASS(TourBands, kSamplesNamespace, "TourBands", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(TourBandsRenderer::ManagedClass(), InjectionPoint::BeforeBuiltins,
                                       "Samples/Tour Bands", true);
    builder.Field<&TourBands::steps>("steps");
    builder.Field<&TourBands::amount>("amount");
    builder.Constructor<&TourBands::Construct>();
}

SCRIPTING_CLASS(TourFrame, kSamplesNamespace, "TourFrame", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(TourFrameRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Samples/Tour Frame", true);
    builder.Field<&TourFrame::width>("width");
    builder.Field<&TourFrame::color>("color");
    builder.Constructor<&TourFrame::Construct>();
}

// RenderTint is an ordinary C++ method. This entry puts it in the Render slot of the renderer's
// virtual table, which is how a call through the base type reaches it; the other two renderers are
// connected the same way.
SCRIPTING_CLASS(TourTintRenderer, kSamplesNamespace, "TourTintRenderer", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderTint);
}

SCRIPTING_CLASS(TourBandsRenderer, kSamplesNamespace, "TourBandsRenderer", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderBands);
}

SCRIPTING_CLASS(TourFrameRenderer, kSamplesNamespace, "TourFrameRenderer", kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderFrame);
}
