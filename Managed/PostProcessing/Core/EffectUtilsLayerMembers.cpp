// EffectUtils' members that take the layer's own types: JitterProjection's render-context form,
// LayerRunning and TemporalAaRunning. EffectUtils registers in the utilities below the layer, so
// this library hands it their registration through SetEffectUtilsLayerMembers while it starts.
#include "Managed/PostProcessing/Core/EffectUtilsLayerMembers.h"

#include <string>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
RazezAraruz::Matrix4x4 JitterProjectionOfContext(EffectRenderContext* context,
                                                 RazezAraruz::Matrix4x4 projection,
                                                 RazezAraruz::Vector2 offset)
{
    if (context == nullptr)
        scripting::RaiseNullReference();
    // A screen without pixels has no pixel to move by: the offset would divide by zero and fill the
    // matrix with infinities, so the projection is returned as it is.
    if (context->screenWidth <= 0 || context->screenHeight <= 0)
    {
        const std::string message = "Cannot jitter a projection for a screen of " +
                                    std::to_string(context->screenWidth) + " x " +
                                    std::to_string(context->screenHeight) + " pixels.";
        RazezAraruz::Debug::LogError(
            reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str())));
        return projection;
    }
    return EffectUtils::JitterProjectionForScreen(projection, offset, context->screenWidth,
                                                  context->screenHeight);
}

void DescribeEffectUtilsLayerMembers(scripting::ClassBuilder<EffectUtils>& builder)
{
    builder.Method<&JitterProjectionOfContext>("JitterProjection");
    builder.Method<&LayerRunning>("LayerRunning");
    builder.Method<&TemporalAaRunning>("TemporalAaRunning");
}

namespace
{
[[maybe_unused]] const bool g_LayerMembersInstalled =
    (SetEffectUtilsLayerMembers(&DescribeEffectUtilsLayerMembers), true);
} // namespace
} // namespace Vantorel::Post
