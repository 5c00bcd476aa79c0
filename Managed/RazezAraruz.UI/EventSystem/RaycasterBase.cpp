// The raycaster base and the registry of enabled raycasters (RaycasterBase.h).

#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"

#include <sstream>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// The one storage block behind the registry. Register and Unregister reach it through All(), which
// makes sure the list in it exists.
RaycasterRegistryStatics* Statics()
{
    return scripting::StaticsOf<RaycasterRegistry, RaycasterRegistryStatics>();
}

// Text of one object for Describe: "Null" when the object test fails, otherwise what its own
// ToString gives. A null string from ToString leaves the text empty, so the label stands alone.
std::string TextOf(Object* object)
{
    if (!Object::op_Implicit(object))
        return "Null";
    std::string text;
    if (scripting::String* string = scripting::ObjectToString(object))
        scripting::StringToUtf8(string, text);
    return text;
}
} // namespace

void RaycasterBase::OnEnableBody()
{
    RaycasterRegistry::Register(this);
}

void RaycasterBase::OnDisableBody()
{
    RaycasterRegistry::Unregister(this);
}

// Adds nothing to the hit list. A raycaster that runs this body therefore contributes no hits.
void RaycasterBase::CastPointerBody(PointerEventRecord*, scripting::List<RaycastResult>*) {}

Camera* RaycasterBase::get_viewCameraBody()
{
    return nullptr;
}

// The camera and both priorities are read through the virtual table, so a derived raycaster's own
// answers are shown. With the default bodies the camera reads "Null" and each priority reads
// -2147483648. The last line has no line break.
std::string RaycasterBase::Describe()
{
    std::ostringstream out;
    out << "Name: " << TextOf(get_gameObject()) << "\n"
        << "eventCamera: " << TextOf(get_viewCamera()) << "\n"
        << "sortOrderPriority: " << get_sortOrderPriority() << "\n"
        << "renderOrderPriority: " << get_renderOrderPriority();
    return out.str();
}

// Returns the live list and not a copy, so enabling or disabling a raycaster during a walk over it
// changes the list being walked.
scripting::List<RaycasterBase*>* RaycasterRegistry::All()
{
    RaycasterRegistryStatics* statics = Statics();
    if (statics->s_Raycasters == nullptr)
        statics->s_Raycasters = scripting::List<RaycasterBase*>::New();
    return statics->s_Raycasters;
}

// Keeps each raycaster in the list at most once: registering A, B and A again leaves A, B, with A
// still in first place. A second entry for A would outlive the single Remove in Unregister.
void RaycasterRegistry::Register(RaycasterBase* raycaster)
{
    scripting::List<RaycasterBase*>* raycasters = All();
    if (!raycasters->Contains(raycaster))
        raycasters->Add(raycaster);
}

// Disabling and enabling A again turns A, B into B, A, because Register appends at the end.
void RaycasterRegistry::Unregister(RaycasterBase* raycaster)
{
    All()->Remove(raycaster);
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
std::int32_t RaycasterBase::get_priorityBody()
{
    return 0;
}

std::int32_t RaycasterBase::get_sortOrderPriorityBody()
{
    return kLowestRaycasterPriority;
}

std::int32_t RaycasterBase::get_renderOrderPriorityBody()
{
    return kLowestRaycasterPriority;
}

// The same member table is expanded with a different macro for the declarations in the header, the
// definitions here and the registration below, so a change to the table reaches all three.
#define SCRIPTING_MEMBERS_DEFINE RaycasterBase
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(RaycasterBase, kEventSystemsNamespace, "RaycasterBase", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE RaycasterRegistry
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterRegistry.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(RaycasterRegistry, kEventSystemsNamespace, "RaycasterRegistry", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterRegistry.members.inc"
}
