/*
 * Builds the managed classes that the script tests look up, instantiate and send messages to,
 * together with the messages themselves. Each fixture struct takes its members from a .members.inc
 * list, gets its method bodies here, and is then registered under the test assembly and namespace.
 * The bodies that do anything write their argument to the shared ScriptProbe() record and then
 * call Record, which notes the call and may raise. Others are left empty because only their
 * signature matters. ScriptClass turns a fixture's name into its class, so a class must be
 * registered here before a test can name it.
 */
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"

#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

// The same constant names the assembly here, in the class registrations below and in the lookups
// of ScriptClass, so the three cannot drift apart.
REGISTER_MONO_TEST_ASSEMBLY(monoscripttests::kScriptTestAssembly);

namespace monoscripttests
{
// Hands out one record for the whole process, created on the first call. State carries over from
// one call to the next until someone resets it, so a test that reads counts depends on starting
// from a fresh record.
ScriptProbeRecord& ScriptProbe()
{
    static ScriptProbeRecord probe;
    return probe;
}

// Carries no parameter, so OnTestPlain() is the plain match and PlainWithParameter, which asks for
// an int, is the mismatch.
MessageIdentifier kTestPlainMessage("OnTestPlain", kMessageSendToScripts);
// Carries an int. MessageReceiver takes it as such, while three other fixtures declare OnTestInt
// with an object, a float or two ints.
MessageIdentifier kTestIntMessage("OnTestInt", kMessageSendToScripts,
                                  GetMessageParameterType(MessageParameterType::kInt));
// The extra option bit is the only difference from the plain message, so a difference in delivery
// between the two comes from that bit.
MessageIdentifier kTestEnabledOnlyMessage("OnTestEnabledOnly", kMessageSendToScripts | kMessageOption4);
// The parameter is a managed object. MessageReceiver declares the narrower type Texture for it,
// not the general object type.
MessageIdentifier kTestManagedObjectMessage("OnTestManaged", kMessageSendToScripts | kMessageUseLowestIDs,
                                            GetMessageParameterType(MessageParameterType::kMonoObject));

// Finds a fixture class by name. A name with a slash, such as "Outer/Inner", means a nested class
// and goes to the silent lookup, while a plain name such as "PlainStart" goes through
// FixtureClass. The name must not be null, since strchr reads it at once; callers with an optional
// name have to test it first.
ScriptingClassPtr ScriptClass(const char* className)
{
    if (std::strchr(className, '/') != nullptr)
        return FindManagedClassSilent(kScriptTestAssembly, kScriptTestNamespace, className);
    return monotests::FixtureClass(kScriptTestAssembly, kScriptTestNamespace, className);
}

namespace
{
// Common last step of the fixture bodies. It overwrites lastCall, so only the latest call is known
// by name, while calls keeps the running total. The text must be a literal or live as long as the
// probe, because lastCall is a view and does not own its characters.
void Record(const char* call)
{
    ScriptProbeRecord& probe = ScriptProbe();
    // Name and count are written before the raise check, so a call that raises is still counted.
    // With calls at 0 and raise set, one call leaves calls at 1 and raise cleared.
    probe.lastCall = call;
    ++probe.calls;
    if (probe.raise)
    {
        // Cleared before raising, because control does not come back here afterwards. This makes
        // the request good for one call: the next one records normally.
        probe.raise = false;
        scripting::RaiseArgumentNull("fixture");
    }
}
} // namespace

// Not named Behaviour: inside the classes that name would find RazezAraruz::Behaviour.
using ScriptBase = RazezAraruz::MonoBehaviour;
using scripting::IEnumerator;

// Update here returns an enumerator instead of void, which is the trait this fixture exists for.
struct UpdateCoroutine : ScriptBase
{
    SCRIPTING_OBJECT(UpdateCoroutine, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/UpdateCoroutine.members.inc"
};

// Returns null, so there is no sequence to step through, and it leaves the probe untouched: a call
// to it cannot be seen in calls or lastCall.
inline IEnumerator* UpdateCoroutine::Update()
{
    return nullptr;
}
// The same shape for Start: the return type sets it apart from PlainStart, whose Start returns
// void.
struct StartCoroutine : ScriptBase
{
    SCRIPTING_OBJECT(StartCoroutine, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/StartCoroutine.members.inc"
};

inline IEnumerator* StartCoroutine::Start()
{
    return nullptr;
}
// The ordinary behaviour of the set, with a void Start that takes nothing. Several tests use it as
// the class that simply resolves, so renaming it breaks the names stored in their data.
struct PlainStart : ScriptBase
{
    SCRIPTING_OBJECT(PlainStart, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/PlainStart.members.inc"
};

inline void PlainStart::Start()
{
    Record("Start");
}
// Root of a small hierarchy. Its method records the class name as well as the method name, so a
// test can tell which body ran.
struct BaseUpdate : ScriptBase
{
    SCRIPTING_OBJECT(BaseUpdate, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/BaseUpdate.members.inc"
};

inline void BaseUpdate::Update()
{
    Record("BaseUpdate.Update");
}
// Adds no members of its own. An Update call on it ends in the inherited body and is recorded as
// "BaseUpdate.Update".
struct InheritsUpdate : BaseUpdate
{
    SCRIPTING_OBJECT(InheritsUpdate, BaseUpdate)
};
// Supplies its own Update, recorded as "OverridesUpdate.Update". Compared with InheritsUpdate it
// shows whether a lookup stops at the most derived method.
struct OverridesUpdate : BaseUpdate
{
    SCRIPTING_OBJECT(OverridesUpdate, BaseUpdate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/OverridesUpdate.members.inc"
};

inline void OverridesUpdate::Update()
{
    Record("OverridesUpdate.Update");
}
struct StaticUpdate : ScriptBase
{
    SCRIPTING_OBJECT(StaticUpdate, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/StaticUpdate.members.inc"
};

inline void StaticUpdate::Update()
{
    // Recorded with the class name, so this call cannot be mistaken for BaseUpdate's or
    // OverridesUpdate's.
    Record("StaticUpdate.Update");
}
// Update with an int parameter, where the other Update fixtures take none.
struct UpdateWithParameter : ScriptBase
{
    SCRIPTING_OBJECT(UpdateWithParameter, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/UpdateWithParameter.members.inc"
};

// Left empty because the signature is the point; a call would leave no trace in the probe.
inline void UpdateWithParameter::Update(int32_t) {}
// First of three fixtures that share the name OnRenderImage and a count of two parameters, and
// differ only in the parameter types. A check of name and count alone could not tell them apart.
struct RenderImageTextures : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageTextures, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RenderImageTextures.members.inc"
};

inline void RenderImageTextures::OnRenderImage(RazezAraruz::Texture*, RazezAraruz::Texture*) {}
// Right name and count, but ints where the first variant has textures.
struct RenderImageInts : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageInts, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RenderImageInts.members.inc"
};

inline void RenderImageInts::OnRenderImage(int32_t, int32_t) {}
// Mixes the types: the first parameter is the general object type and the second is RenderTexture,
// so neither is exactly Texture.
struct RenderImageObjects : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageObjects, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RenderImageObjects.members.inc"
};

inline void RenderImageObjects::OnRenderImage(scripting::Object*, RazezAraruz::RenderTexture*) {}
// Declares Update without a body: nothing can call it.
struct UncallableUpdate : ScriptBase
{
    SCRIPTING_OBJECT(UncallableUpdate, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/UncallableUpdate.members.inc"
};
// An ordinary struct as far as C++ goes; it is abstract only through the flags given at its
// registration below.
struct AbstractScript : ScriptBase
{
    SCRIPTING_OBJECT(AbstractScript, ScriptBase)
};
// Not a C++ template. Being generic is purely a property of its registration below.
struct GenericScript : ScriptBase
{
    SCRIPTING_OBJECT(GenericScript, ScriptBase)
};
// Derives straight from Object, so it is neither a behaviour nor a scriptable object. The
// instantiation test uses it to provoke the message about the required base class.
struct NotDerived : RazezAraruz::Object
{
    SCRIPTING_OBJECT(NotDerived, RazezAraruz::Object)
};
// The one fixture built on ScriptableObject. It can be instantiated as such, but ends up as a
// missing script when added to a game object.
struct ScriptableFixture : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ScriptableFixture, RazezAraruz::ScriptableObject)
};
struct Outer : ScriptBase
{
    SCRIPTING_OBJECT(Outer, ScriptBase)
};
// Written beside Outer, not inside it. The nesting comes from its registration, and lookups must
// therefore ask for "Outer/Inner", although the class itself is named just "Inner".
struct Inner : ScriptBase
{
    SCRIPTING_OBJECT(Inner, ScriptBase)
};

// Message handlers.
struct MessageReceiver : ScriptBase
{
    SCRIPTING_OBJECT(MessageReceiver, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/MessageReceiver.members.inc"
};

// The methods of this class are named after the test messages and take the parameter each message
// carries, so this is the receiver on which delivery should succeed.
inline void MessageReceiver::OnTestPlain()
{
    Record("OnTestPlain");
}
inline void MessageReceiver::OnTestInt(int32_t value)
{
    // The argument is stored before Record, because Record may raise and would then skip anything
    // after it. The other bodies that keep an argument follow the same order.
    ScriptProbe().intValue = value;
    Record("OnTestInt");
}
inline void MessageReceiver::OnTestEnabledOnly()
{
    Record("OnTestEnabledOnly");
}
inline void MessageReceiver::OnTestManaged(RazezAraruz::Texture* texture)
{
    // Keeps the class and not the object, so the probe never holds on to a managed object. A null
    // argument gives a null class, which is also the starting value; lastCall tells a null
    // argument from no call at all.
    ScriptProbe().objectClass = texture != nullptr ? texture->m_Class : nullptr;
    Record("OnTestManaged");
}
// Answers the int message with an object parameter, so the int has to arrive as an object for the
// body to run.
struct MessageObjectParameter : ScriptBase
{
    SCRIPTING_OBJECT(MessageObjectParameter, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/MessageObjectParameter.members.inc"
};

inline void MessageObjectParameter::OnTestInt(scripting::Object* value)
{
    ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
    // The suffix keeps this apart from MessageReceiver, which records the same message as
    // "OnTestInt".
    Record("OnTestInt(object)");
}
// Takes a float where the message carries an int. The body is empty, so a delivery would not show
// in the probe.
struct MessageFloatParameter : ScriptBase
{
    SCRIPTING_OBJECT(MessageFloatParameter, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/MessageFloatParameter.members.inc"
};

inline void MessageFloatParameter::OnTestInt(float) {}
// Asks for two ints where the message carries only one.
struct MessageTwoParameters : ScriptBase
{
    SCRIPTING_OBJECT(MessageTwoParameters, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/MessageTwoParameters.members.inc"
};

inline void MessageTwoParameters::OnTestInt(int32_t, int32_t) {}
// The reverse mismatch: the handler wants an int, but the plain message has nothing to pass.
struct PlainWithParameter : ScriptBase
{
    SCRIPTING_OBJECT(PlainWithParameter, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/PlainWithParameter.members.inc"
};

inline void PlainWithParameter::OnTestPlain(int32_t) {}

// One-argument calls.
struct ArgumentProbe : ScriptBase
{
    SCRIPTING_OBJECT(ArgumentProbe, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ArgumentProbe.members.inc"
};

// Float, double and int each go to a probe field of their own, so a value that was converted on
// the way shows up under the method that really took it.
inline void ArgumentProbe::TakeFloat(float value)
{
    ScriptProbe().floatValue = value;
    Record("TakeFloat");
}
inline void ArgumentProbe::TakeDouble(double value)
{
    ScriptProbe().doubleValue = value;
    Record("TakeDouble");
}
inline void ArgumentProbe::TakeInt(int32_t value)
{
    ScriptProbe().intValue = value;
    Record("TakeInt");
}
// Both values are dropped. Only the fact of the call is recorded, since the parameter count is
// what matters.
inline void ArgumentProbe::TakeTwo(int32_t, int32_t)
{
    Record("TakeTwo");
}
inline void ArgumentProbe::TakeNothing()
{
    Record("TakeNothing");
}
// Accepts any managed object, while TakeTexture below accepts only textures. Both store the class
// in the same field, so lastCall is needed to know which one wrote it.
inline void ArgumentProbe::TakeObject(scripting::Object* value)
{
    ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
    Record("TakeObject");
}
inline void ArgumentProbe::TakeTexture(RazezAraruz::Texture* value)
{
    ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
    Record("TakeTexture");
}
// Does not raise by itself. The caller must set the probe's raise flag first; otherwise this is
// just another recorded call.
inline void ArgumentProbe::Raise()
{
    Record("Raise");
}

// An interface whose method the implementing class declares without a body.
struct IPing : scripting::Object
{
    SCRIPTING_OBJECT(IPing, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/IPing.members.inc"
};
// The struct has only ScriptBase as its C++ base. Its tie to IPing is made at registration, and
// Ping gets no body here, unlike in PingWithBody.
struct PingWithoutBody : ScriptBase
{
    SCRIPTING_OBJECT(PingWithoutBody, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/PingWithoutBody.members.inc"
};
// Counterpart of PingWithoutBody with a real Ping, so the two differ in the body and not in the
// interface.
struct PingWithBody : ScriptBase
{
    SCRIPTING_OBJECT(PingWithBody, ScriptBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/PingWithBody.members.inc"
};

inline void PingWithBody::Ping()
{
    Record("Ping");
}
} // namespace monoscripttests

using namespace monoscripttests;

namespace monoscripttests
{
// Each member list is included three times, and the macro set just before the include picks the
// pass: declare inside the struct, define here, register in the block below. This pass stands
// outside the struct, so it has to be given the class name. A new fixture with members needs all
// three, and a changed method is edited in its list and in its body above.
#define SCRIPTING_MEMBERS_DEFINE UpdateCoroutine
#include "Runtime/Mono/Tests/UpdateCoroutine.members.inc"
} // namespace monoscripttests

// Registration blocks sit at global scope, so the struct is written with its namespace, while the
// two constants are found through the using directive above. The string is the name that
// ScriptClass and stored scripts look for.
SCRIPTING_CLASS(monoscripttests::UpdateCoroutine, kScriptTestNamespace, "UpdateCoroutine",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/UpdateCoroutine.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE StartCoroutine
#include "Runtime/Mono/Tests/StartCoroutine.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::StartCoroutine, kScriptTestNamespace, "StartCoroutine", kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/StartCoroutine.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE PlainStart
#include "Runtime/Mono/Tests/PlainStart.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::PlainStart, kScriptTestNamespace, "PlainStart", kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/PlainStart.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE BaseUpdate
#include "Runtime/Mono/Tests/BaseUpdate.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::BaseUpdate, kScriptTestNamespace, "BaseUpdate", kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/BaseUpdate.members.inc"
}
// Empty on purpose: the class has nothing of its own to register, and Update belongs to
// BaseUpdate.
SCRIPTING_CLASS(monoscripttests::InheritsUpdate, kScriptTestNamespace, "InheritsUpdate", kScriptTestAssembly)
{
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE OverridesUpdate
#include "Runtime/Mono/Tests/OverridesUpdate.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::OverridesUpdate, kScriptTestNamespace, "OverridesUpdate",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/OverridesUpdate.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE StaticUpdate
#include "Runtime/Mono/Tests/StaticUpdate.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::StaticUpdate, kScriptTestNamespace, "StaticUpdate", kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/StaticUpdate.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE UpdateWithParameter
#include "Runtime/Mono/Tests/UpdateWithParameter.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::UpdateWithParameter, kScriptTestNamespace, "UpdateWithParameter",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/UpdateWithParameter.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE RenderImageTextures
#include "Runtime/Mono/Tests/RenderImageTextures.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::RenderImageTextures, kScriptTestNamespace, "RenderImageTextures",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RenderImageTextures.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE RenderImageInts
#include "Runtime/Mono/Tests/RenderImageInts.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::RenderImageInts, kScriptTestNamespace, "RenderImageInts",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RenderImageInts.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE RenderImageObjects
#include "Runtime/Mono/Tests/RenderImageObjects.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::RenderImageObjects, kScriptTestNamespace, "RenderImageObjects",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RenderImageObjects.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE UncallableUpdate
#include "Runtime/Mono/Tests/UncallableUpdate.members.inc"
} // namespace monoscripttests
// Registers its member list like the other fixtures, though no body for Update is written above.
SCRIPTING_CLASS(monoscripttests::UncallableUpdate, kScriptTestNamespace, "UncallableUpdate",
                kScriptTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/UncallableUpdate.members.inc"
} SCRIPTING_CLASS(monoscripttests::AbstractScript, kScriptTestNamespace, "AbstractScript",
                  kScriptTestAssembly)
{
    // Abstract is set here and nowhere else. Without this line the class would be an ordinary
    // behaviour, and the instantiation test would not get its message about abstract classes.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}
SCRIPTING_CLASS(monoscripttests::GenericScript, kScriptTestNamespace, "GenericScript", kScriptTestAssembly)
{
    // Marks the class as an open generic definition; the struct itself gives no hint of it.
    builder.GenericDefinition();
}
SCRIPTING_CLASS(monoscripttests::NotDerived, kScriptTestNamespace, "NotDerived", kScriptTestAssembly) {}
SCRIPTING_CLASS(monoscripttests::ScriptableFixture, kScriptTestNamespace, "ScriptableFixture",
                kScriptTestAssembly)
{
}
SCRIPTING_CLASS(monoscripttests::Outer, kScriptTestNamespace, "Outer", kScriptTestAssembly) {}
// Takes the enclosing class in place of a namespace and an assembly, which is what makes
// "Outer/Inner" a valid name.
SCRIPTING_NESTED_CLASS(monoscripttests::Inner, monoscripttests::Outer, "Inner") {}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE MessageReceiver
#include "Runtime/Mono/Tests/MessageReceiver.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::MessageReceiver, kScriptTestNamespace, "MessageReceiver",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/MessageReceiver.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE MessageObjectParameter
#include "Runtime/Mono/Tests/MessageObjectParameter.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::MessageObjectParameter, kScriptTestNamespace, "MessageObjectParameter",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/MessageObjectParameter.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE MessageFloatParameter
#include "Runtime/Mono/Tests/MessageFloatParameter.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::MessageFloatParameter, kScriptTestNamespace, "MessageFloatParameter",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/MessageFloatParameter.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE MessageTwoParameters
#include "Runtime/Mono/Tests/MessageTwoParameters.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::MessageTwoParameters, kScriptTestNamespace, "MessageTwoParameters",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/MessageTwoParameters.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE PlainWithParameter
#include "Runtime/Mono/Tests/PlainWithParameter.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::PlainWithParameter, kScriptTestNamespace, "PlainWithParameter",
                kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/PlainWithParameter.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE ArgumentProbe
#include "Runtime/Mono/Tests/ArgumentProbe.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::ArgumentProbe, kScriptTestNamespace, "ArgumentProbe", kScriptTestAssembly)
{
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ArgumentProbe.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE IPing
#include "Runtime/Mono/Tests/IPing.members.inc"
} // namespace monoscripttests

// Registered as an interface, unlike everything else here. The two classes below refer to it by
// type.
SCRIPTING_INTERFACE(monoscripttests::IPing, kScriptTestNamespace, "IPing", kScriptTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/IPing.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE PingWithoutBody
#include "Runtime/Mono/Tests/PingWithoutBody.members.inc"
} // namespace monoscripttests
SCRIPTING_CLASS(monoscripttests::PingWithoutBody, kScriptTestNamespace, "PingWithoutBody",
                kScriptTestAssembly)
{
    // The only link between this class and IPing. Without it Ping would be an unrelated method
    // that merely shares the name.
    builder.Implements<IPing>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/PingWithoutBody.members.inc"
}
namespace monoscripttests
{
#define SCRIPTING_MEMBERS_DEFINE PingWithBody
#include "Runtime/Mono/Tests/PingWithBody.members.inc"
} // namespace monoscripttests

SCRIPTING_CLASS(monoscripttests::PingWithBody, kScriptTestNamespace, "PingWithBody", kScriptTestAssembly)
{
    // Same link as for PingWithoutBody, so that calls through the interface can be compared
    // between a class with a body and one without.
    builder.Implements<IPing>();
    using namespace monoscripttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/PingWithBody.members.inc"
}
