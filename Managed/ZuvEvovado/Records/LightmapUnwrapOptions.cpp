/*
 * Creates lightmap unwrap settings with their default values and registers their managed class.
 * New allocates the object and runs Construct on it, and Reset runs the same Construct, so a reset
 * record and a new one hold equal settings. The member list is included once to define the members
 * and again inside the registration block to register them.
 */
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
void LightmapUnwrapOptions::Construct()
{
    m_SeamAngle = kDefaultSeamAngle;
    m_PackingMargin = kDefaultPackingMargin;
    m_AngleError = kDefaultAngleError;
    m_AreaError = kDefaultAreaError;
}

void LightmapUnwrapOptions::Reset()
{
    Construct();
}

LightmapUnwrapOptions* LightmapUnwrapOptions::New()
{
    auto* options = static_cast<LightmapUnwrapOptions*>(scripting::ObjectNew(ManagedClass()));
    // Raised before Construct, which would otherwise write its four fields through a null pointer.
    if (options == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    options->Construct();
    return options;
}

#define SCRIPTING_MEMBERS_DEFINE LightmapUnwrapOptions
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.members.inc"

namespace
{
// A stored private field with its inspector range and help text.
scripting::FieldRecord& StoredWithRangeAndHelp(scripting::FieldRecord& field, float min, float max,
                                               const char* help)
{
    // The field is private, so it needs this attribute for the serializer to store it.
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, min, max);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::LightmapUnwrapOptions;

SCRIPTING_CLASS(LightmapUnwrapOptions, ZuvEvovado::kZuvEvovadoNamespace, "LightmapUnwrapOptions",
                ZuvEvovado::kZuvEvovadoFileName)
{
    // The serializable flag lets a component that has a field of this class store the settings
    // along with its own data.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.members.inc"
}
