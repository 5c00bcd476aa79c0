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
#include "ScriptingRuntime/Registration.h"

REGISTER_MONO_TEST_ASSEMBLY(monoscripttests::kScriptTestAssembly);

namespace monoscripttests
{
ScriptProbeRecord& ScriptProbe()
{
    static ScriptProbeRecord probe;
    return probe;
}

MessageIdentifier kTestPlainMessage("OnTestPlain", kMessageSendToScripts);
MessageIdentifier kTestIntMessage("OnTestInt", kMessageSendToScripts,
                                  GetMessageParameterType(MessageParameterType::kInt));
MessageIdentifier kTestEnabledOnlyMessage("OnTestEnabledOnly", kMessageSendToScripts | kMessageOption4);
MessageIdentifier kTestManagedObjectMessage("OnTestManaged", kMessageSendToScripts | kMessageUseLowestIDs,
                                            GetMessageParameterType(MessageParameterType::kMonoObject));

ScriptingClassPtr ScriptClass(const char* className)
{
    if (std::strchr(className, '/') != nullptr)
        return FindManagedClassSilent(kScriptTestAssembly, kScriptTestNamespace, className);
    return monotests::FixtureClass(kScriptTestAssembly, kScriptTestNamespace, className);
}

namespace
{
void Record(const char* call)
{
    ScriptProbeRecord& probe = ScriptProbe();
    probe.lastCall = call;
    ++probe.calls;
    if (probe.raise)
    {
        probe.raise = false;
        scripting::RaiseArgumentNull("fixture");
    }
}
} // namespace

// Not named Behaviour: inside the classes that name would find RazezAraruz::Behaviour.
using ScriptBase = RazezAraruz::MonoBehaviour;
using scripting::IEnumerator;

struct UpdateCoroutine : ScriptBase
{
    SCRIPTING_OBJECT(UpdateCoroutine, ScriptBase)
    IEnumerator* Update() { return nullptr; }
};
struct StartCoroutine : ScriptBase
{
    SCRIPTING_OBJECT(StartCoroutine, ScriptBase)
    IEnumerator* Start() { return nullptr; }
};
struct PlainStart : ScriptBase
{
    SCRIPTING_OBJECT(PlainStart, ScriptBase)
    void Start() { Record("Start"); }
};
struct BaseUpdate : ScriptBase
{
    SCRIPTING_OBJECT(BaseUpdate, ScriptBase)
    void Update() { Record("BaseUpdate.Update"); }
};
struct InheritsUpdate : BaseUpdate
{
    SCRIPTING_OBJECT(InheritsUpdate, BaseUpdate)
};
struct OverridesUpdate : BaseUpdate
{
    SCRIPTING_OBJECT(OverridesUpdate, BaseUpdate)
    void Update() { Record("OverridesUpdate.Update"); }
};
struct StaticUpdate : ScriptBase
{
    SCRIPTING_OBJECT(StaticUpdate, ScriptBase)
    static void Update() { Record("StaticUpdate.Update"); }
};
struct UpdateWithParameter : ScriptBase
{
    SCRIPTING_OBJECT(UpdateWithParameter, ScriptBase)
    void Update(int32_t) {}
};
struct RenderImageTextures : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageTextures, ScriptBase)
    void OnRenderImage(RazezAraruz::Texture*, RazezAraruz::Texture*) {}
};
struct RenderImageInts : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageInts, ScriptBase)
    void OnRenderImage(int32_t, int32_t) {}
};
struct RenderImageObjects : ScriptBase
{
    SCRIPTING_OBJECT(RenderImageObjects, ScriptBase)
    void OnRenderImage(scripting::Object*, RazezAraruz::RenderTexture*) {}
};
// Declares Update without a body: nothing can call it.
struct UncallableUpdate : ScriptBase
{
    SCRIPTING_OBJECT(UncallableUpdate, ScriptBase)
};
struct AbstractScript : ScriptBase
{
    SCRIPTING_OBJECT(AbstractScript, ScriptBase)
};
struct GenericScript : ScriptBase
{
    SCRIPTING_OBJECT(GenericScript, ScriptBase)
};
struct NotDerived : RazezAraruz::Object
{
    SCRIPTING_OBJECT(NotDerived, RazezAraruz::Object)
};
struct ScriptableFixture : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ScriptableFixture, RazezAraruz::ScriptableObject)
};
struct Outer : ScriptBase
{
    SCRIPTING_OBJECT(Outer, ScriptBase)
};
struct Inner : ScriptBase
{
    SCRIPTING_OBJECT(Inner, ScriptBase)
};

// Message handlers.
struct MessageReceiver : ScriptBase
{
    SCRIPTING_OBJECT(MessageReceiver, ScriptBase)
    void OnTestPlain() { Record("OnTestPlain"); }
    void OnTestInt(int32_t value)
    {
        ScriptProbe().intValue = value;
        Record("OnTestInt");
    }
    void OnTestEnabledOnly() { Record("OnTestEnabledOnly"); }
    void OnTestManaged(RazezAraruz::Texture* texture)
    {
        ScriptProbe().objectClass = texture != nullptr ? texture->m_Class : nullptr;
        Record("OnTestManaged");
    }
};
struct MessageObjectParameter : ScriptBase
{
    SCRIPTING_OBJECT(MessageObjectParameter, ScriptBase)
    void OnTestInt(scripting::Object* value)
    {
        ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
        Record("OnTestInt(object)");
    }
};
struct MessageFloatParameter : ScriptBase
{
    SCRIPTING_OBJECT(MessageFloatParameter, ScriptBase)
    void OnTestInt(float) {}
};
struct MessageTwoParameters : ScriptBase
{
    SCRIPTING_OBJECT(MessageTwoParameters, ScriptBase)
    void OnTestInt(int32_t, int32_t) {}
};
struct PlainWithParameter : ScriptBase
{
    SCRIPTING_OBJECT(PlainWithParameter, ScriptBase)
    void OnTestPlain(int32_t) {}
};

// One-argument calls.
struct ArgumentProbe : ScriptBase
{
    SCRIPTING_OBJECT(ArgumentProbe, ScriptBase)
    void TakeFloat(float value)
    {
        ScriptProbe().floatValue = value;
        Record("TakeFloat");
    }
    void TakeDouble(double value)
    {
        ScriptProbe().doubleValue = value;
        Record("TakeDouble");
    }
    void TakeInt(int32_t value)
    {
        ScriptProbe().intValue = value;
        Record("TakeInt");
    }
    void TakeTwo(int32_t, int32_t) { Record("TakeTwo"); }
    void TakeNothing() { Record("TakeNothing"); }
    void TakeObject(scripting::Object* value)
    {
        ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
        Record("TakeObject");
    }
    void TakeTexture(RazezAraruz::Texture* value)
    {
        ScriptProbe().objectClass = value != nullptr ? value->m_Class : nullptr;
        Record("TakeTexture");
    }
    void Raise() { Record("Raise"); }
};

// An interface whose method the implementing class declares without a body.
struct IPing : scripting::Object
{
    SCRIPTING_OBJECT(IPing, scripting::Object)
};
struct PingWithoutBody : ScriptBase
{
    SCRIPTING_OBJECT(PingWithoutBody, ScriptBase)
};
struct PingWithBody : ScriptBase
{
    SCRIPTING_OBJECT(PingWithBody, ScriptBase)
    void Ping() { Record("Ping"); }
};
} // namespace monoscripttests

using namespace monoscripttests;
#define FIXTURE_CLASS(Type)                                                                                  \
    SCRIPTING_CLASS(monoscripttests::Type, kScriptTestNamespace, #Type, kScriptTestAssembly)

FIXTURE_CLASS(UpdateCoroutine)
{
    SCRIPTING_METHOD(Update);
}
FIXTURE_CLASS(StartCoroutine)
{
    SCRIPTING_METHOD(Start);
}
FIXTURE_CLASS(PlainStart)
{
    SCRIPTING_METHOD(Start);
}
FIXTURE_CLASS(BaseUpdate)
{
    SCRIPTING_METHOD(Update);
}
FIXTURE_CLASS(InheritsUpdate) {}
FIXTURE_CLASS(OverridesUpdate)
{
    SCRIPTING_METHOD(Update);
}
FIXTURE_CLASS(StaticUpdate)
{
    SCRIPTING_METHOD(Update);
}
FIXTURE_CLASS(UpdateWithParameter)
{
    SCRIPTING_METHOD(Update);
}
FIXTURE_CLASS(RenderImageTextures)
{
    SCRIPTING_METHOD(OnRenderImage);
}
FIXTURE_CLASS(RenderImageInts)
{
    SCRIPTING_METHOD(OnRenderImage);
}
FIXTURE_CLASS(RenderImageObjects)
{
    SCRIPTING_METHOD(OnRenderImage);
}
FIXTURE_CLASS(UncallableUpdate)
{
    builder.AbstractMethod<void()>("Update");
}
FIXTURE_CLASS(AbstractScript)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}
FIXTURE_CLASS(GenericScript)
{
    builder.GenericDefinition();
}
FIXTURE_CLASS(NotDerived) {}
FIXTURE_CLASS(ScriptableFixture) {}
FIXTURE_CLASS(Outer) {}
SCRIPTING_NESTED_CLASS(monoscripttests::Inner, monoscripttests::Outer, "Inner") {}
FIXTURE_CLASS(MessageReceiver)
{
    SCRIPTING_METHOD(OnTestPlain);
    SCRIPTING_METHOD(OnTestInt);
    SCRIPTING_METHOD(OnTestEnabledOnly);
    SCRIPTING_METHOD(OnTestManaged);
}
FIXTURE_CLASS(MessageObjectParameter)
{
    SCRIPTING_METHOD(OnTestInt);
}
FIXTURE_CLASS(MessageFloatParameter)
{
    SCRIPTING_METHOD(OnTestInt);
}
FIXTURE_CLASS(MessageTwoParameters)
{
    SCRIPTING_METHOD(OnTestInt);
}
FIXTURE_CLASS(PlainWithParameter)
{
    SCRIPTING_METHOD(OnTestPlain);
}
FIXTURE_CLASS(ArgumentProbe)
{
    SCRIPTING_METHOD(TakeFloat);
    SCRIPTING_METHOD(TakeDouble);
    SCRIPTING_METHOD(TakeInt);
    SCRIPTING_METHOD(TakeTwo);
    SCRIPTING_METHOD(TakeNothing);
    SCRIPTING_METHOD(TakeObject);
    SCRIPTING_METHOD(TakeTexture);
    SCRIPTING_METHOD(Raise);
}
SCRIPTING_INTERFACE(monoscripttests::IPing, kScriptTestNamespace, "IPing", kScriptTestAssembly)
{
    builder.AbstractMethod<void()>("Ping");
}
FIXTURE_CLASS(PingWithoutBody)
{
    builder.Implements<IPing>();
    builder.AbstractMethod<void()>("Ping");
}
FIXTURE_CLASS(PingWithBody)
{
    builder.Implements<IPing>();
    SCRIPTING_METHOD(Ping);
}
