/*
 * Counts its own updates and, once the count has passed `frames`, copies its four monitor flags
 * onto the debug component in every later update. The registration at the end exposes the fields
 * by name and keeps the counter private and out of the serialized data.
 */
#include "Managed/Samples/PostProcessing/SampleMonitorsAfter.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
void MonitorsAfter::Update()
{
    // Counted up to the turn only, so a long run cannot overflow the counter.
    if (m_Updates <= frames)
        ++m_Updates;
    // With `frames` at 3, updates 1 to 3 return here and the fourth is the first to copy; the
    // counter then stays at 4.
    if (m_Updates <= frames || debug == nullptr || !RazezAraruz::Object::op_Implicit(debug))
        return;
    // Plain copies, repeated each update: a flag that is false here also switches its monitor off.
    debug->lightMeter = lightMeter;
    debug->histogram = histogram;
    debug->waveform = waveform;
    debug->vectorscope = vectorscope;
}
} // namespace Samples

SCRIPTING_CLASS(Samples::MonitorsAfter, Samples::kSamplesNamespace, Samples::kMonitorsAfterClassName,
                Samples::kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&Samples::MonitorsAfter::debug>("debug");
    builder.Field<&Samples::MonitorsAfter::frames>("frames");
    builder.Field<&Samples::MonitorsAfter::lightMeter>("lightMeter");
    builder.Field<&Samples::MonitorsAfter::histogram>("histogram");
    builder.Field<&Samples::MonitorsAfter::waveform>("waveform");
    builder.Field<&Samples::MonitorsAfter::vectorscope>("vectorscope");
    builder.Field<&Samples::MonitorsAfter::m_Updates>("m_Updates",
                                                      scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Method<&Samples::MonitorsAfter::Update>("Update", scripting::kMethodPrivate);
}
