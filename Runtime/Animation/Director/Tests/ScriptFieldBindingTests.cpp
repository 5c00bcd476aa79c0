// Curves bound to script behaviour fields: float, bool and int fields of the managed instance, an int
// field declared as an enumeration rounded as one, object-reference fields for object curves (only
// objects of the field's class stored), the behaviour chosen by its script, one table per script class,
// and the tables dropped when the script domain unloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace bindingfixture
{
enum class Mode : std::int32_t
{
    kWalk = 0,
    kRun = 1,
    kJump = 2,
};
struct AnimatedScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AnimatedScript, RazezAraruz::MonoBehaviour)
    float speed;
    std::int32_t count;
    Mode mode;
    bool flag;
    RazezAraruz::GameObject* target;
};
struct OtherScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(OtherScript, RazezAraruz::MonoBehaviour)
    float speed;
};
} // namespace bindingfixture

SCRIPTING_DECLARE_VALUE_TYPE(bindingfixture::Mode)
SCRIPTING_VALUE_TYPE(bindingfixture::Mode, "BindingFixture", "Mode", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(bindingfixture::AnimatedScript, "BindingFixture", "AnimatedScript",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_FIELD(speed);
    SCRIPTING_FIELD(count);
    SCRIPTING_FIELD(mode);
    SCRIPTING_FIELD(flag);
    SCRIPTING_FIELD(target);
}
SCRIPTING_CLASS(bindingfixture::OtherScript, "BindingFixture", "OtherScript",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_FIELD(speed);
}

namespace
{
using bindingfixture::AnimatedScript;
using bindingfixture::OtherScript;

constexpr int32_t kScriptClassID = 114;

uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

class ScriptFieldBindingTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemTypeTree);
    }
    template <class T>
    MonoBehaviour* Add(GameObject& object)
    {
        return AddScript(object, scripting::ManagedClassOf<T>::Get());
    }
    static GenericBinding Binding(const MonoBehaviour& behaviour, const char* field, bool objectCurve = false)
    {
        GenericBinding binding;
        binding.path = 1;
        binding.attribute = Hash(field);
        binding.typeID = kScriptClassID;
        binding.script.SetInstanceID(behaviour.GetScriptPPtr().GetInstanceID());
        binding.isPPtrCurve = objectCurve ? 1 : 0;
        return binding;
    }
    static AnimatedScript& Managed(MonoBehaviour& behaviour)
    {
        return *static_cast<AnimatedScript*>(static_cast<void*>(behaviour.GetInstance()));
    }
};

TEST_F(ScriptFieldBindingTest, FieldsOfTheInstanceBindByKind)
{
    GameObject* object = NewGameObject("Scripted");
    MonoBehaviour* behaviour = Add<AnimatedScript>(*object);
    ASSERT_NE(behaviour, nullptr);
    GenericBindingRegistry& registry = *GetGenericBindingRegistry();
    struct Case
    {
        const char* field;
        BoundValueType type;
        float value;
        float readBack;
    };
    const Case cases[] = {
        {"speed", BoundValueType::kFloat, 2.25f, 2.25f},
        {"count", BoundValueType::kInt, 2.5f, 3.0f},
        {"mode", BoundValueType::kEnum, 1.4f, 1.0f},
        {"flag", BoundValueType::kBool, -0.002f, 1.0f},
    };
    for (const Case& c : cases)
    {
        BoundProperty bound;
        ASSERT_TRUE(BindGenericProperty(registry, Binding(*behaviour, c.field), *object, bound)) << c.field;
        EXPECT_EQ(bound.valueType, c.type) << c.field;
        EXPECT_EQ(bound.targetObject, behaviour);
        EXPECT_TRUE(SetBoundFloatValue(bound, c.value)) << c.field;
        EXPECT_EQ(GetBoundFloatValue(bound), c.readBack) << c.field;
    }
    AnimatedScript& managed = Managed(*behaviour);
    EXPECT_EQ(managed.speed, 2.25f);
    EXPECT_EQ(managed.count, 3);
    EXPECT_EQ(managed.mode, bindingfixture::Mode::kRun);
    EXPECT_TRUE(managed.flag);

    BoundProperty none;
    EXPECT_FALSE(BindGenericProperty(registry, Binding(*behaviour, "missing"), *object, none));
    EXPECT_FALSE(BindGenericProperty(registry, Binding(*behaviour, "target"), *object, none))
        << "a reference field takes object curves only";
    EXPECT_FALSE(BindObjectReferenceProperty(registry, Binding(*behaviour, "speed", true), *object, none));
}

TEST_F(ScriptFieldBindingTest, ObjectReferenceFieldsHoldOnlyObjectsOfTheirClass)
{
    GameObject* object = NewGameObject("Scripted");
    GameObject* other = NewGameObject("Target");
    MonoBehaviour* behaviour = Add<AnimatedScript>(*object);
    ASSERT_NE(behaviour, nullptr);
    BoundProperty bound;
    ASSERT_TRUE(BindObjectReferenceProperty(*GetGenericBindingRegistry(), Binding(*behaviour, "target", true),
                                            *object, bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kObjectReference);
    EXPECT_EQ(GetBoundObjectReference(bound), 0);
    EXPECT_TRUE(SetBoundObjectReference(bound, other->GetInstanceID()));
    EXPECT_EQ(GetBoundObjectReference(bound), other->GetInstanceID());
    EXPECT_EQ(ScriptingObjectPtr(Managed(*behaviour).target), ManagedObjectForNative(other));
    EXPECT_FALSE(SetBoundObjectReference(bound, other->GetInstanceID())) << "the same object again";
    EXPECT_TRUE(SetBoundObjectReference(bound, behaviour->GetInstanceID()))
        << "a behaviour is no game object";
    EXPECT_EQ(GetBoundObjectReference(bound), 0);
}

TEST_F(ScriptFieldBindingTest, TablesAreSharedPerClassAndDroppedWithTheDomain)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* third = NewGameObject("Third");
    MonoBehaviour* a = Add<AnimatedScript>(*first);
    MonoBehaviour* b = Add<AnimatedScript>(*second);
    MonoBehaviour* other = Add<OtherScript>(*third);
    ASSERT_TRUE(other != nullptr && a != nullptr && b != nullptr);
    GenericBindingRegistry& registry = *GetGenericBindingRegistry();
    registry.ClearScriptTables();
    BoundProperty bound;
    ASSERT_TRUE(BindGenericProperty(registry, Binding(*a, "speed"), *first, bound));
    EXPECT_EQ(bound.targetObject, a);
    ASSERT_TRUE(BindGenericProperty(registry, Binding(*b, "speed"), *second, bound));
    EXPECT_EQ(bound.targetObject, b);
    EXPECT_EQ(registry.GetScriptTableCount(), 1u) << "two behaviours of one class, one table";
    ASSERT_TRUE(BindGenericProperty(registry, Binding(*other, "speed"), *third, bound));
    EXPECT_EQ(bound.targetObject, other);
    EXPECT_EQ(registry.GetScriptTableCount(), 2u);
    SetBoundFloatValue(bound, 4.0f);
    EXPECT_EQ(static_cast<OtherScript*>(static_cast<void*>(other->GetInstance()))->speed, 4.0f);

    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].InvokeAll();
    EXPECT_EQ(registry.GetScriptTableCount(), 0u) << "the domain unload drops the script tables";
}
} // namespace
