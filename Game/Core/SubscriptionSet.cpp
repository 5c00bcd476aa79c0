/*
 * Records which handlers were attached to which events, so that their owner can detach them
 * together. Subscribe and Unsubscribe change the set first and touch the event only when the set
 * really changed, which keeps the two in step. The rest describes the classes to the scripting
 * runtime; describers for typed forms are collected during static initialisation and run when
 * SubscriptionSet is described.
 */
#include "Game/Core/SubscriptionSet.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The describers named before the class is described; filled at static initialisation (one
// thread), read once by the class's description.
struct TypedSubscriptionForms
{
    std::vector<SubscriptionSet::TypedForms> forms;
    bool described = false;
};

TypedSubscriptionForms& NamedTypedForms()
{
    // A function-local static is built on first use, so static initialisers in other units can add
    // describers whatever order the units initialise in.
    static TypedSubscriptionForms forms;
    return forms;
}
} // namespace

bool SubscriptionSet::AddTypedSubscriptions(TypedForms forms)
{
    TypedSubscriptionForms& all = NamedTypedForms();
    if (all.described)
    {
        RazezAraruz::Debug::LogError(scripting::StringNew(
            "SubscriptionSet: typed subscription forms named after the class was described are left out."));
        return false;
    }
    all.forms.push_back(forms);
    return true;
}

void SubscriptionSetBase::Construct()
{
    m_Bindings = scripting::HashSet<ABinding>::New();
}

void SubscriptionSetBase::EnsureSet()
{
    if (m_Bindings == nullptr)
        m_Bindings = scripting::HashSet<ABinding>::New();
}

void SubscriptionSetBase::Subscribe(GameEventBase* event, scripting::Delegate* handler)
{
    if (event == nullptr || handler == nullptr)
        return;
    EnsureSet();
    // Add answers false for a pair already held. Subscribing the same pair twice therefore
    // attaches the handler once, and a single Unsubscribe detaches it.
    if (!m_Bindings->Add(ABinding{event, handler}))
        return;
    event->AddListener(handler);
}

bool SubscriptionSetBase::Unsubscribe(GameEventBase* event, scripting::Delegate* handler)
{
    // A pair this set does not hold is left alone, even if the handler was attached to the event
    // directly.
    if (m_Bindings == nullptr || !m_Bindings->Remove(ABinding{event, handler}))
        return false;
    if (event != nullptr)
        event->RemoveListener(handler);
    return true;
}

void SubscriptionSetBase::UnsubscribeAll()
{
    if (m_Bindings == nullptr || m_Bindings->GetCount() == 0)
        return;
    // A handler's removal may run no managed code, so the set cannot change under the walk; it is
    // cleared after it.
    auto bindings = m_Bindings->GetEnumerator();
    while (bindings.MoveNext())
    {
        const ABinding binding = bindings.Current();
        if (binding.Event != nullptr)
            binding.Event->RemoveListener(binding.Handler);
    }
    // The emptied set object is kept for later subscriptions, and a second call returns early on
    // the zero count.
    m_Bindings->Clear();
}

std::int32_t SubscriptionSetBase::get_Count()
{
    return m_Bindings != nullptr ? m_Bindings->GetCount() : 0;
}

bool SubscriptionSetBase::Contains(GameEventBase* event, scripting::Delegate* handler)
{
    // Handlers compare as delegates, so a newly made one with the same target and method finds the
    // binding.
    return m_Bindings != nullptr && m_Bindings->Contains(ABinding{event, handler});
}

SubscriptionSet* SubscriptionSet::New()
{
    SubscriptionSet* set = NewObject<SubscriptionSet>();
    set->Construct();
    return set;
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ABinding
#include "Game/Core/ABinding.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::ABinding, Game::kGameNamespace, "ABinding", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/ABinding.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SubscriptionSetBase
#include "Game/Core/SubscriptionSetBase.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::SubscriptionSetBase, Game::kGameNamespace, "SubscriptionSetBase", Game::kGameImageName)
{
    using Game::SubscriptionSetBase;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/SubscriptionSetBase.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SubscriptionSet
#include "Game/Core/SubscriptionSet.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::SubscriptionSet, Game::kGameNamespace, "SubscriptionSet", Game::kGameImageName)
{
    using Game::SubscriptionSet;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/SubscriptionSet.members.inc"
    Game::TypedSubscriptionForms& typed = Game::NamedTypedForms();
    // Set before the walk: a describer added from here on is refused, so the vector cannot grow
    // and invalidate the loop's iterators.
    typed.described = true;
    for (Game::SubscriptionSet::TypedForms forms : typed.forms)
        forms(builder);
}

// The payload types of the core's own events.
GAME_TYPED_SUBSCRIPTIONS(std::int32_t);
// Each use defines a static bool whose name is built from __LINE__, so two uses cannot share a
// source line. Its initialiser makes the AddTypedSubscriptions call.
GAME_TYPED_SUBSCRIPTIONS(float);
GAME_TYPED_SUBSCRIPTIONS(scripting::Object*);
