/*
 * Registers two test components with the engine and implements the fixture that builds renderers
 * for the tests. The fixture makes sure the mesh renderer type has an update-table entry before a
 * test adds a TestBoxRenderer, and takes that entry out again only if it put it in. Renderer
 * messages sent to a RendererMessageListener pass through one callback into a log shared by the
 * whole process.
 */
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(TestBoxRenderer, 9401, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RendererMessageListener, 9404, "", kObjectClassNone)

namespace
{
bool RegisterTestBoxRendererEngineClass()
{
    return TestBoxRenderer::RegisterClass("Core");
}

void LogMessage(Object*, int32_t messageID, MessageData&)
{
    const MessageIdentifier* message = GetMessageIdentifierByID(messageID);
    // An id without a known message is logged as "?", so it still shows up in a comparison of the
    // log.
    RendererMessageListener::Log().push_back(message != nullptr ? message->messageName : "?");
}

void InitializeListenerClass()
{
    for (const MessageIdentifier* message :
         {&kBecameVisibleMessage, &kBecameInvisibleMessage, &kWillRenderObjectMessage})
        RegisterMessageCallback(GetMessageHandler(), RendererMessageListener::GetClassRuntimeType(), *message,
                                &LogMessage, nullptr);
}

bool RegisterListenerEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeListenerClass;
    return RendererMessageListener::RegisterClass("Core", extras);
}
} // namespace

REGISTER_ENGINE_CLASS("RendererMessageListener", kEngineClassOrderBehaviours + 22,
                      &RegisterListenerEngineClass);

uint32_t RendererMessageListener::GetMessageMask()
{
    const int32_t id = kWillRenderObjectMessage.messageID;
    // The range check comes first because shifting by a negative or too large id is undefined; id
    // 5 would give 0x20, an id outside the mask gives no bit.
    return id >= 0 && id < kMessageMaskBitCount ? 1u << uint32_t(id) : 0u;
}

std::vector<std::string>& RendererMessageListener::Log()
{
    // Entries outlive a test, so a fixture that compares the log has to clear it first.
    static std::vector<std::string> log;
    return log;
}

REGISTER_ENGINE_CLASS("TestBoxRenderer", kEngineClassOrderBehaviours + 21,
                      &RegisterTestBoxRendererEngineClass);

TestBoxRenderer::TestBoxRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kMeshRenderer)
{
}

void RendererTestBase::SetUp()
{
    EngineTest::SetUp();
    RendererTypeUpdateTable* table = GetRendererUpdateTable();
    ASSERT_NE(table, nullptr);
    if (!table->IsRegistered(RendererType::kMeshRenderer))
    {
        // A failed assertion leaves SetUp here with registeredKind still false, so TearDown won't
        // unregister anything.
        ASSERT_TRUE(table->RegisterType(RendererType::kMeshRenderer, &RendererDefaultTransformUpdate));
        registeredKind = true;
    }
}

void RendererTestBase::TearDown()
{
    if (registeredKind)
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->UnregisterType(RendererType::kMeshRenderer);
    EngineTest::TearDown();
}

Transform& RendererTestBase::TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

TestBoxRenderer* RendererTestBase::AddBoxRenderer(const char* name, GameObject* parent)
{
    GameObject* gameObject = NewGameObject(name);
    if (gameObject == nullptr)
        return nullptr;
    // Parenting comes before the component is added, so the renderer starts out in its final
    // hierarchy.
    if (parent != nullptr)
        TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent),
                           TransformSetParentMode::kWorldPositionStays);
    core::string error;
    auto* renderer = static_cast<TestBoxRenderer*>(
        AddComponent(*gameObject, TestBoxRenderer::GetClassRuntimeType(), nullptr, &error));
    // ASSERT_NE can't be used in a function returning a value, so a failure is recorded and null
    // still reaches the caller, who must check it.
    EXPECT_NE(renderer, nullptr) << error.c_str();
    return renderer;
}
