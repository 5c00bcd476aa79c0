// ScreenTextLayout (see ScreenTextLayout.h).

#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vevazuraduz
{
using RazezAraruz::Rect;

namespace
{
// Keeps the shared state of status text drawn in GUI passes: clients whose order gives line
// positions, a pool of string builders, and draw callbacks with the host that runs them. All of it
// sits in one statics record, whose lists are created on first use. Adding the first handler
// creates the host; its OnGUI calls DrawScreenTexts, which invokes the handlers. A handler can
// take a builder, ask GetScreenRect for its place and give the builder back. Removing the last
// handler destroys the host.
ScreenTextLayoutStatics* Statics()
{
    return scripting::StaticsOf<ScreenTextLayout, ScreenTextLayoutStatics>();
}

// Creates the set on demand. ReleaseScreenRect and ClientCount read the field directly, so
// releasing or counting does not create it.
ScreenTextClientSet* Clients()
{
    ScreenTextLayoutStatics* statics = Statics();
    if (statics->s_Clients == nullptr)
        statics->s_Clients = ScreenTextClientSet::New();
    return statics->s_Clients;
}

Rect EmptyRect(const char* why)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(why));
    Rect rect{};
    rect.Construct(0.0f, 0.0f, 0.0f, 0.0f);
    return rect;
}
} // namespace

Rect ScreenTextLayout::GetScreenRect(RazezAraruz::Object* client, scripting::String* text,
                                     RazezAraruz::GUIStyle* style)
{
    if (client == nullptr)
        return EmptyRect("ScreenTextLayout.GetScreenRect: no client object");
    if (style == nullptr)
        return EmptyRect("ScreenTextLayout.GetScreenRect: no style");
    ScreenTextClientSet* clients = Clients();
    // The list itself would accept duplicates, so membership is checked first. The client takes
    // its line before the text is measured and keeps it even if measuring fails, until it is
    // released.
    if (clients->IndexOf(client) < 0)
        clients->Add(client);
    RazezAraruz::Vector2 size{};
    // The catch block just records the exception; logging and the empty result follow after it has
    // ended.
    scripting::Exception* failure = nullptr;
    try
    {
        size = style->CalcSize(RazezAraruz::GUIContent::New(text));
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        failure = carrier.Get();
    }
    if (failure != nullptr)
        return EmptyRect("ScreenTextLayout.GetScreenRect: the text cannot be measured outside a GUI pass");
    float y = 0.0f;
    // Counts the clients ahead of this one: the third client with a text 18 high starts at y = 36.
    // The set is searched linearly on each call.
    for (std::int32_t i = 0; i < clients->GetCount() && clients->GetItem(i) != client; ++i)
        y += size.y;
    Rect rect{};
    rect.Construct(0.0f, y, size.x, size.y);
    return rect;
}

void ScreenTextLayout::ReleaseScreenRect(RazezAraruz::Object* client)
{
    ScreenTextClientSet* clients = Statics()->s_Clients;
    if (clients != nullptr)
        clients->Remove(client);
}

std::int32_t ScreenTextLayout::ClientCount()
{
    ScreenTextClientSet* clients = Statics()->s_Clients;
    return clients != nullptr ? clients->GetCount() : 0;
}

scripting::StringBuilder* ScreenTextLayout::TakeTextBuilder()
{
    TextBuilderPool* pool = Statics()->s_BuilderPool;
    if (pool == nullptr || pool->GetCount() == 0)
        return scripting::StringBuilderNew();
    // Taking from the end leaves the other entries in place. The text is cleared here, not on
    // return, so a pooled builder still holds its old content.
    scripting::StringBuilder* builder = pool->GetItem(pool->GetCount() - 1);
    pool->RemoveAt(pool->GetCount() - 1);
    builder->Clear();
    return builder;
}

// The caller must return a builder once and then stop using it. The pool does not look for
// duplicates, so a second return would let two takers share one builder.
void ScreenTextLayout::ReturnTextBuilder(scripting::StringBuilder* builder)
{
    if (builder == nullptr)
        return;
    ScreenTextLayoutStatics* statics = Statics();
    if (statics->s_BuilderPool == nullptr)
        statics->s_BuilderPool = TextBuilderPool::New();
    statics->s_BuilderPool->Add(builder);
}

ScreenTextHandlerList* ScreenTextLayout::get_ScreenTextHandlers()
{
    ScreenTextLayoutStatics* statics = Statics();
    if (statics->s_ScreenTextHandlers == nullptr)
        statics->s_ScreenTextHandlers = ScreenTextHandlerList::New();
    return statics->s_ScreenTextHandlers;
}

ScreenTextHost* ScreenTextLayout::Host()
{
    ScreenTextHost* host = Statics()->s_Host;
    // The field may still point to a managed object whose engine side is destroyed. The conversion
    // detects that, where a plain null check would not.
    return RazezAraruz::Object::op_Implicit(host) ? host : nullptr;
}

void ScreenTextLayout::AddScreenTextHandler(scripting::Action* handler)
{
    if (handler == nullptr)
        return;
    ScreenTextHandlerList* handlers = get_ScreenTextHandlers();
    // Adding a handler that is already listed moves it to the end of the drawing order.
    handlers->Remove(handler);
    handlers->Add(handler);
    // A live host is reused. If the host was destroyed from elsewhere, Host answers null and this
    // call builds a new one.
    if (Host() != nullptr)
        return;
    auto* hostObject =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    hostObject->ConstructWithName(scripting::StringNew(kScreenTextHostName));
    hostObject->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kScreenTextHostHideFlags));
    Statics()->s_Host =
        static_cast<ScreenTextHost*>(hostObject->AddComponentOf(ScreenTextHost::ManagedClass()));
    // The handler stays listed after this failure, and the next add tries again because Host still
    // answers null.
    if (Statics()->s_Host == nullptr)
        RazezAraruz::Debug::LogError(
            scripting::StringNew("ScreenTextLayout: the status text host could not be made"));
}

void ScreenTextLayout::RemoveScreenTextHandler(scripting::Action* handler)
{
    ScreenTextHandlerList* handlers = Statics()->s_ScreenTextHandlers;
    if (handlers == nullptr || handler == nullptr)
        return;
    handlers->Remove(handler);
    if (handlers->GetCount() > 0)
        return;
    // The whole game object goes, not just the behaviour, and it goes at once, so Host answers
    // null as soon as this method returns.
    if (ScreenTextHost* host = Host())
        RazezAraruz::Object::DestroyImmediate(host->get_gameObject(), false);
    // Also drops a stale pointer when the host was already destroyed and the branch above was
    // skipped.
    Statics()->s_Host = nullptr;
}

// The engine can call this several times in one frame, for layout, repaint and input events, so
// handlers must tolerate repeated calls.
void ScreenTextHost::OnGUI()
{
    ScreenTextLayout::DrawScreenTexts();
}

void ScreenTextLayout::DrawScreenTexts()
{
    ScreenTextHandlerList* handlers = Statics()->s_ScreenTextHandlers;
    if (handlers == nullptr)
        return;
    // A handler may remove itself or others while drawing: walk a snapshot of the count and stop at
    // the list's end.
    const std::int32_t count = handlers->GetCount();
    // The starting count keeps handlers appended during the pass from extending the loop; the live
    // count keeps the index valid after removals.
    for (std::int32_t i = 0; i < count && i < handlers->GetCount(); ++i)
        if (scripting::Action* handler = handlers->GetItem(i))
            handler->Invoke();
}

// One member list per class is expanded in three modes: declared in the header, defined here and
// registered below. A change to the list therefore reaches all three.
#define SCRIPTING_MEMBERS_DEFINE ScreenTextHost
#include "Managed/Vevazuraduz/Utilities/ScreenTextHost.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ScreenTextLayout
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::ScreenTextHost, Vevazuraduz::kVevazuraduzNamespace, "ScreenTextHost",
                Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Utilities/ScreenTextHost.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::ScreenTextLayout, Vevazuraduz::kVevazuraduzNamespace, "ScreenTextLayout",
                Vevazuraduz::kVevazuraduzFileName)
{
    // Abstract and sealed together are how the type metadata marks a static class, one that can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.members.inc"
}
