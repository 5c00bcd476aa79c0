#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
class Animal : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Animal, EditorExtension)
public:
    Animal(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
class Dog : public Animal
{
    DECLARE_OBJECT_CLASS(Dog, Animal)
public:
    Dog(MemLabelId label, ObjectCreationMode mode) : Animal(label, mode) {}
};
class Puppy : public Dog
{
    DECLARE_OBJECT_CLASS(Puppy, Dog)
public:
    Puppy(MemLabelId label, ObjectCreationMode mode) : Dog(label, mode) {}
};
class Script : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Script, EditorExtension)
public:
    Script(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(Animal, 9321, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Dog, 9322, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Puppy, 9323, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Script, 9324, "", kObjectClassNone)

std::vector<std::string> gCalls;
void AnimalHandler(Object*, int32_t id, MessageData&)
{
    gCalls.push_back("Animal " + std::to_string(id));
}
void DogHandler(Object*, int32_t id, MessageData&)
{
    gCalls.push_back("Dog " + std::to_string(id));
}
void ScriptDefault(Object*, int32_t id, MessageData&)
{
    gCalls.push_back("Script " + std::to_string(id));
}
bool gAccept = true;
bool ScriptAccepts(Object*, int32_t)
{
    return gAccept;
}

// An identifier that is not listed, for handlers of their own.
void Fill(MessageIdentifier& id, const char* name, uint32_t options, const RuntimeTypeRecord* type = nullptr,
          const char* descriptor = nullptr)
{
    id.messageName = name;
    id.options = options;
    id.parameterType = type;
    id.parameterDescriptor = descriptor;
}

class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Animal::RegisterClass("Core"));
        ASSERT_TRUE(Dog::RegisterClass("Core"));
        ASSERT_TRUE(Puppy::RegisterClass("Core"));
        ASSERT_TRUE(Script::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        gCalls.clear();
        gAccept = true;
    }
    void TearDown() override
    {
        handler.Cleanup();
        DestroyObjectTablesAndTypeRegistry();
        std::vector<std::string>().swap(gCalls); // the records go with the test
    }
    void Number(std::initializer_list<MessageIdentifier*> identifiers)
    {
        for (MessageIdentifier* id : identifiers)
            list.push_back(id);
        handler.Initialize(Object::GetClassRuntimeType(), list);
    }
    static uint32_t Index(const RuntimeTypeRecord* type) { return type->runtimeTypeIndex; }

    MessageHandler handler;
    dynamic_array<MessageIdentifier*> list{kMemTempAlloc};
};

TEST_F(MessageTest, LowestIDsGoToOption8MessagesWhateverTheirNames)
{
    MessageIdentifier zeta, alpha, mid, beta, aardvark;
    Fill(zeta, "Zeta", kMessageUseLowestIDs);
    Fill(alpha, "Alpha", kMessageNoOptions);
    Fill(mid, "Mid", kMessageUseLowestIDs | kMessageSendToScripts);
    Fill(beta, "Beta", kMessageOption4);
    Fill(aardvark, "Aardvark", kMessageNoOptions);
    Number({&zeta, &alpha, &mid, &beta, &aardvark});
    EXPECT_EQ(handler.GetFirstMessageCount(), 2u);
    EXPECT_EQ(mid.messageID, 0);
    EXPECT_EQ(zeta.messageID, 1);
    EXPECT_EQ(aardvark.messageID, 2);
    EXPECT_EQ(alpha.messageID, 3);
    EXPECT_EQ(beta.messageID, 4);
    for (const MessageIdentifier* id : {&zeta, &alpha, &mid, &beta, &aardvark})
        EXPECT_EQ(handler.GetIdentifierByID(id->messageID), id);
    EXPECT_EQ(handler.GetIdentifierByID(5), nullptr);
    EXPECT_EQ(handler.GetIdentifierByID(-1), nullptr);
}

TEST_F(MessageTest, ConflictingDefinitionsAreReportedPerLaterDefinition)
{
    static const char kFlags[] = "TerrainChangedFlags";
    MessageIdentifier first, otherType, otherDescriptor, otherOptions, same;
    Fill(first, "OnChanged", kMessageNoOptions);
    Fill(otherType, "OnChanged", kMessageNoOptions, Component::GetClassRuntimeType());
    Fill(otherDescriptor, "OnChanged", kMessageNoOptions, nullptr, kFlags);
    Fill(otherOptions, "OnChanged", kMessageSendToScripts);
    Fill(same, "OnChanged", kMessageNoOptions);
    LogCapture capture;
    Number({&first, &otherType, &otherDescriptor, &otherOptions, &same});
    EXPECT_EQ(
        capture.Count("There are conflicting definitions of the message: OnChanged. The parameter of one "
                      "message has to be the same across all definitions of that message."),
        2u);
    EXPECT_EQ(capture.Count("There are conflicting options of the message: OnChanged"), 1u);
    EXPECT_EQ(capture.entries().size(), 3u);
    std::vector<int32_t> ids;
    for (const MessageIdentifier* id : {&first, &otherType, &otherDescriptor, &otherOptions, &same})
        ids.push_back(id->messageID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(MessageTest, DerivedClassesInheritTheNearestHandler)
{
    MessageIdentifier bark, eat;
    Fill(bark, "Bark", kMessageNoOptions);
    Fill(eat, "Eat", kMessageNoOptions);
    Number({&bark, &eat});
    ASSERT_TRUE(handler.RegisterCallback(Animal::GetClassRuntimeType(), bark, &AnimalHandler, nullptr));
    ASSERT_TRUE(handler.RegisterCallback(Animal::GetClassRuntimeType(), eat, &AnimalHandler, nullptr));
    ASSERT_TRUE(handler.RegisterCallback(Dog::GetClassRuntimeType(), bark, &DogHandler, nullptr));
    handler.Resolve();

    const uint32_t puppy = Index(Puppy::GetClassRuntimeType());
    EXPECT_TRUE(handler.HasBit(puppy, bark.messageID));
    EXPECT_TRUE(handler.HasBit(puppy, eat.messageID));
    EXPECT_FALSE(handler.HasBit(Index(Script::GetClassRuntimeType()), bark.messageID));
    EXPECT_FALSE(handler.HasBit(Index(EditorExtension::GetClassRuntimeType()), bark.messageID));
    MessageData data;
    handler.Call(nullptr, puppy, bark.messageID, data);
    handler.Call(nullptr, puppy, eat.messageID, data);
    const std::vector<std::string> expected = {"Dog " + std::to_string(bark.messageID),
                                               "Animal " + std::to_string(eat.messageID)};
    EXPECT_EQ(gCalls, expected);
}

TEST_F(MessageTest, ParameterMismatchIsLoggedAndNeverDelivered)
{
    MessageIdentifier added;
    Fill(added, "OnAdded", kMessageNoOptions, Component::GetClassRuntimeType());
    Number({&added});
    ASSERT_TRUE(handler.RegisterCallback(Dog::GetClassRuntimeType(), added, &DogHandler,
                                         Animal::GetClassRuntimeType()));
    ASSERT_TRUE(handler.RegisterCallback(Animal::GetClassRuntimeType(), added, &AnimalHandler,
                                         Component::GetClassRuntimeType()));
    LogCapture capture;
    handler.Resolve();
    const std::string expected =
        "The message: OnAdded in the class with type index: " +
        std::to_string(Index(Dog::GetClassRuntimeType())) +
        " uses a parameter type that is different from the message's parameter type: "
        "Animal != Component.";
    // Dog and, through inheritance, Puppy declare the wrong type.
    EXPECT_EQ(capture.Count(expected.c_str()), 1u);
    EXPECT_EQ(capture.Count("uses a parameter type that is different"), 2u);
    EXPECT_FALSE(handler.HasBit(Index(Dog::GetClassRuntimeType()), added.messageID));
    EXPECT_FALSE(handler.HasBit(Index(Puppy::GetClassRuntimeType()), added.messageID));
    EXPECT_TRUE(handler.HasBit(Index(Animal::GetClassRuntimeType()), added.messageID));
}

TEST_F(MessageTest, DefaultHandlersReceiveOnlyScriptMessages)
{
    MessageIdentifier forScripts, native;
    Fill(forScripts, "OnScript", kMessageSendToScripts);
    Fill(native, "OnNative", kMessageNoOptions);
    Number({&forScripts, &native});
    ASSERT_TRUE(handler.RegisterDefault(Script::GetClassRuntimeType(), &ScriptDefault, &ScriptAccepts));
    handler.Resolve();
    const uint32_t script = Index(Script::GetClassRuntimeType());
    EXPECT_TRUE(handler.HasBit(script, forScripts.messageID));
    EXPECT_FALSE(handler.HasBit(script, native.messageID));
    EXPECT_TRUE(handler.CanBeHandled(script, nullptr, forScripts.messageID));
    gAccept = false;
    EXPECT_FALSE(handler.CanBeHandled(script, nullptr, forScripts.messageID));
    EXPECT_FALSE(handler.CanBeHandled(script, nullptr, native.messageID));
    MessageData data;
    EXPECT_TRUE(handler.Call(nullptr, script, forScripts.messageID, data));
    EXPECT_EQ(gCalls, std::vector<std::string>{"Script " + std::to_string(forScripts.messageID)});
}

TEST_F(MessageTest, RegistrationNeedsANumberedMessageAndAKnownClass)
{
    MessageIdentifier late;
    Fill(late, "OnLate", kMessageNoOptions);
    LogCapture capture;
    EXPECT_FALSE(handler.RegisterCallback(Dog::GetClassRuntimeType(), late, &DogHandler, nullptr));
    Number({&late});
    EXPECT_FALSE(handler.RegisterCallback(nullptr, late, &DogHandler, nullptr));
    EXPECT_EQ(capture.Count("cannot be registered"), 2u);
    // Before resolution nothing is delivered; out-of-range lookups answer no.
    EXPECT_FALSE(handler.HasBit(Index(Dog::GetClassRuntimeType()), late.messageID));
    EXPECT_FALSE(handler.HasBit(100000, late.messageID));
    EXPECT_FALSE(handler.HasBit(0, -1));
}

TEST_F(MessageTest, ObjectModelMessagesAreListedByTheRuntimeStatics)
{
    InitializeRuntimeStatics();
    const dynamic_array<MessageIdentifier*>& listed = GetMessageIdentifierList();
    for (const MessageIdentifier* id :
         {&kLayersChanged, &kCullSceneChanged, &kDidAddComponent, &kDidRemoveComponent})
        EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id->messageName;
    EXPECT_EQ(kDidRemoveComponent.parameterType, Component::GetClassRuntimeType());
    EXPECT_EQ(kLayersChanged.parameterType, nullptr);

    MessageHandler& global = GetMessageHandler();
    InitializeMessageHandler(global, Object::GetClassRuntimeType());
    EXPECT_GE(kDidRemoveComponent.messageID, 0);
    EXPECT_EQ(GetMessageIdentifierByID(kDidRemoveComponent.messageID), &kDidRemoveComponent);
    CleanupMessageHandler(global);
    ReleaseRuntimeStatics();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), &kLayersChanged), listed.end());
    EXPECT_EQ(kLayersChanged.messageID, kMessageIDNotNumbered);
}
} // namespace
