// Destroying engine objects (ObjectDestroyer.h).

#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::UI
{
// Chooses between immediate and deferred destruction by play state; the guard lets callers pass a
// null or already destroyed target.
void ObjectDestroyer::Destroy(RazezAraruz::Object* target)
{
    if (!RazezAraruz::Object::op_Implicit(target))
        return;
    if (!Application::get_isPlaying())
    {
        RazezAraruz::Object::DestroyImmediate(target);
        return;
    }
    // The deferred destroy leaves the object in place until the frame ends, so without detaching
    // it would still count among its parent's children. The class test must precede the cast,
    // since a target can be a component or asset, which has no parent to leave.
    if (scripting::ClassHasParent(target->m_Class, GameObject::ManagedClass()))
        static_cast<GameObject*>(target)->get_transform()->set_parent(nullptr);
    RazezAraruz::Object::Destroy(target);
}

// Unlike Destroy, this asks whether it runs in the editor, not whether it is playing, and it never
// detaches the target from its parent.
void ObjectDestroyer::DestroyNow(RazezAraruz::Object* target)
{
    if (!RazezAraruz::Object::op_Implicit(target))
        return;
    if (Application::get_isEditor())
        RazezAraruz::Object::DestroyImmediate(target);
    else
        RazezAraruz::Object::Destroy(target);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE ObjectDestroyer
#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(UI::ObjectDestroyer, kUINamespace, "ObjectDestroyer", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.members.inc"
}
