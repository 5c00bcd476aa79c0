/*
 * Reads and writes the stored entity type and turns the renderer off at start-up for the types in
 * the hidden range. Start does nothing but call ApplyPlayVisibility, which can also be called on
 * its own and acts on the type held at that moment. Nothing here turns a renderer back on, so
 * changing the type afterwards does not show the object again.
 */
#include "Managed/ZuvEvovado/Behaviours/LegacyEntityMarker.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
void LegacyEntityMarker::Construct()
{
    m_EntityType = 0;
}

std::int32_t LegacyEntityMarker::get_EntityType()
{
    return m_EntityType;
}

void LegacyEntityMarker::set_EntityType(std::int32_t type)
{
    m_EntityType = type;
}

void LegacyEntityMarker::ApplyPlayVisibility()
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (!RazezAraruz::Object::op_Implicit(object))
        RaiseMissingObject();
    // Both ends count as hidden: types 1 and 4 return here, while 2 and 3 go on to the renderer.
    if (m_EntityType < kHiddenEntityTypeFirst || m_EntityType > kHiddenEntityTypeLast)
        return;
    auto* renderer = object->GetComponent<RazezAraruz::Renderer>();
    // An object with no renderer, or a destroyed one, is left as it is without an error.
    if (RazezAraruz::Object::op_Implicit(renderer))
        renderer->set_enabled(false);
}

void LegacyEntityMarker::Start()
{
    ApplyPlayVisibility();
}

#define SCRIPTING_MEMBERS_DEFINE LegacyEntityMarker
#include "Managed/ZuvEvovado/Behaviours/LegacyEntityMarker.members.inc"

namespace
{
scripting::FieldRecord& StoredMarkerField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::LegacyEntityMarker;

SCRIPTING_CLASS(LegacyEntityMarker, ZuvEvovado::kZuvEvovadoNamespace, "LegacyEntityMarker",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/LegacyEntityMarker.members.inc"
}
