/*
 * Logs one line after each render, naming the noise texture that the layer's dithering index
 * selects. OnPostRender counts the render, follows the references from the layer to the texture
 * list and the index, and logs either the texture or "no noise". It only reads the layer's state,
 * and the render count is the one value it keeps between calls.
 */
#include "Managed/Samples/PostProcessing/SampleDitherProbe.h"

#include <cstddef>
#include <limits>
#include <string>

#include "Managed/PostProcessing/Core/BuiltinOptions.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace RA = RazezAraruz;

void DitherProbe::OnPostRender()
{
    // The count stops at the largest int, because going past it would be signed overflow. From
    // then on the lines repeat that number.
    if (m_Renders < std::numeric_limits<std::int32_t>::max())
        ++m_Renders;
    std::string line = "dither frame " + std::to_string(m_Renders) + ": ";
    Vantorel::Post::EffectResources* resources =
        RA::Object::op_Implicit(layer) ? layer->resources : nullptr;
    scripting::Array* list = resources != nullptr ? resources->noiseTextures : nullptr;
    const std::size_t count = list != nullptr ? scripting::ArrayLength(list) : 0;
    // A missing layer or dithering object gives -1, which the range test below turns into "no
    // noise".
    const std::int32_t index = layer != nullptr && layer->dithering != nullptr ? layer->dithering->textureIndex : -1;
    // An index outside the list ends here too: with 8 textures, both -1 and 8 log "no noise". The
    // array read below relies on this test.
    if (count == 0 || index < 0 || static_cast<std::size_t>(index) >= count)
    {
        RA::Debug::Log(scripting::StringNew((line + "no noise").c_str()));
        return;
    }
    auto* texture = static_cast<RA::Texture2D*>(scripting::ArrayGetReference(list, static_cast<std::size_t>(index)));
    std::string name;
    // An empty slot, a destroyed texture or a name that cannot be converted is logged as "(none)",
    // still with its index and the list's length. The object test comes first so that get_name is
    // not called on a null texture.
    if (!RA::Object::op_Implicit(texture) || !scripting::StringToUtf8(texture->get_name(), name))
        name = "(none)";
    RA::Debug::Log(scripting::StringNew((line + name + " (index " + std::to_string(index) + " of " +
                                         std::to_string(count) + ")")
                                            .c_str()));
}
} // namespace Samples

SCRIPTING_CLASS(Samples::DitherProbe, Samples::kSamplesNamespace, Samples::kDitherProbeClassName,
                Samples::kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&Samples::DitherProbe::layer>("layer");
    // Left out of serialization, so the count is not part of the scene's data.
    builder.Field<&Samples::DitherProbe::m_Renders>("m_Renders",
                                                    scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Method<&Samples::DitherProbe::OnPostRender>("OnPostRender", scripting::kMethodPrivate);
}
