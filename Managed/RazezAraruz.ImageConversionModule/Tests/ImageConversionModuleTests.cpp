// ImageConversion over its internal calls: each is a declared slot with a row record that the
// bindings' row test checks against its native (the image codecs' bindings); in a program without
// the natives a member raises MissingMethodException naming its text; once registered, each member
// is one call with its arguments unchanged and the short forms pass the defaults (quality 75, not
// marked non-readable).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
using RazezAraruz::ImageConversion;
using RazezAraruz::Texture2D;

// These texts are the keys for both lookup and registration, so they must match the declared
// signatures character for character: full type names, no return type, no parameter names.
constexpr const char* kEncodeToPNG = "RazezAraruz.ImageConversion::EncodeToPNG(RazezAraruz.Texture2D)";
constexpr const char* kEncodeToJPG =
    "RazezAraruz.ImageConversion::EncodeToJPG(RazezAraruz.Texture2D,System.Int32)";
constexpr const char* kLoadImage =
    "RazezAraruz.ImageConversion::LoadImage(RazezAraruz.Texture2D,System.Byte[],System.Boolean)";

// GoogleTest runs an environment's SetUp before the first test, so the runtime is up before any
// test makes an object or asks for a class.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { scripting::RuntimeInitialize(scripting::RuntimeOptions{}); }
};
// GoogleTest takes ownership of the environment and deletes it. The variable exists only so that
// its initialiser registers the environment before the tests run.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// What the recording natives below were given. The pointers hold only the latest call's arguments,
// while the list of calls grows until a test assigns a new Recorder.
struct Recorder
{
    Texture2D* texture = nullptr;
    scripting::Array* data = nullptr;
    std::vector<std::string> calls;
};
// Returns a reference to the one process-wide record, so a test can reset it by assignment.
Recorder& Recorded()
{
    static Recorder recorder;
    return recorder;
}

// Answers null because the tests look at the recorded call and not at the result.
scripting::Array* RecordPNG(Texture2D* texture)
{
    Recorded().texture = texture;
    Recorded().calls.push_back("EncodeToPNG");
    return nullptr;
}
// The quality goes into the text, so a default filled in by the short form shows up as
// "EncodeToJPG 75".
scripting::Array* RecordJPG(Texture2D* texture, std::int32_t quality)
{
    Recorded().texture = texture;
    Recorded().calls.push_back("EncodeToJPG " + std::to_string(quality));
    return nullptr;
}
// Answers true so that the test can see the native's result come back through the managed member.
bool RecordLoad(Texture2D* texture, scripting::Array* data, bool markNonReadable)
{
    Recorded().texture = texture;
    Recorded().data = data;
    Recorded().calls.push_back(std::string("LoadImage ") + (markNonReadable ? "true" : "false"));
    return true;
}

// Registrations hold for the process: this runs in a fresh run of the program, where nothing has
// registered the calls yet.
TEST(ImageConversionModule, EveryCallIsADeclaredSlotWithARowAndRaisesMissingMethodWithoutItsNative)
{
    EXPECT_IN_FRESH_PROCESS({
        // Class records, System.Type objects and internal-call registrations made on first use stay for
        // the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        struct Case
        {
            const char* text;
            // A plain function pointer suffices because the lambdas capture nothing. The JPG and
            // LoadImage rows call the short forms, so they also show that those end in the slot
            // with the full signature.
            void (*act)();
        };
        const Case cases[] = {
            {kEncodeToPNG, [] { ImageConversion::EncodeToPNG(nullptr); }},
            {kEncodeToJPG, [] { ImageConversion::EncodeToJPG(nullptr); }},
            {kLoadImage, [] { ImageConversion::LoadImage(nullptr, nullptr); }},
        };
        auto declaredLater = [](std::string_view text)
        {
            // The comparison is by content: text is a string_view, so a signature stored at
            // another address still matches.
            for (std::size_t i = 0; i < scripting::InternalCallLaterDeclarationCount(); ++i)
                if (text == scripting::InternalCallLaterDeclarationAt(i).signature)
                    return true;
            return false;
        };
        auto declared = [](std::string_view text)
        {
            for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
                if (text == scripting::InternalCallDeclarationAt(i).signature)
                    return true;
            return false;
        };
        auto slotRow = [](std::string_view text) -> const scripting::MemberRow*
        {
            for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
            {
                const scripting::MemberRow* row = scripting::MemberRowAt(i);
                // Rows may have no signature, and comparing a string_view with a null pointer is
                // undefined, so the null test has to come first.
                if (row->signature != nullptr && text == row->signature)
                    return row;
            }
            return nullptr;
        };
        for (const Case& c : cases)
        {
            // There are two separate lists: slots whose natives are still to come, and slots that
            // are checked against a native. Each text must be absent from the first and present in
            // the second.
            EXPECT_FALSE(declaredLater(c.text))
                << c.text << " is still among the slots whose natives come later";
            EXPECT_TRUE(declared(c.text)) << c.text << " is not among the slots the bindings check";
            const scripting::MemberRow* row = slotRow(c.text);
            // A fatal check, because the lines below read through the row.
            ASSERT_NE(row, nullptr) << c.text;
            EXPECT_EQ(row->kind, scripting::MemberRowKind::kSlot);
            EXPECT_TRUE(row->isStatic);
            EXPECT_STREQ(row->className, "RazezAraruz.ImageConversion");
            // Shows that no native is registered, so the exception below can only come from its
            // absence. It is fatal because a registered native would otherwise be called with null
            // arguments.
            ASSERT_EQ(scripting::InternalCallLookup(c.text), nullptr) << c.text;
            // Stays null if the member returns normally, which the fatal check after the try block
            // reports.
            scripting::Exception* raised = nullptr;
            try
            {
                c.act();
            }
            catch (const scripting::Ra2DizExceptionWrapper& carrier)
            {
                // Managed exceptions travel as a C++ wrapper. Get hands out the managed object,
                // whose class and message are examined below.
                raised = carrier.Get();
            }
            ASSERT_NE(raised, nullptr) << c.text;
            // Compares the exact class, so an exception of a derived class would fail here too.
            EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::MissingMethodException::ManagedClass());
            std::string message;
            scripting::StringToUtf8(raised->m_Message, message);
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
        }
    });
}

// Covers the other half of the contract: with natives present, each member forwards once and
// returns the native's answer.
TEST(ImageConversionModule, EachMemberIsOneCallAndTheShortFormsPassTheDefaults)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The natives are registered before any member is called in this test, because a slot is
    // resolved on its first use.
    scripting::InternalCallRegisterFunction(kEncodeToPNG, &RecordPNG);
    scripting::InternalCallRegisterFunction(kEncodeToJPG, &RecordJPG);
    scripting::InternalCallRegisterFunction(kLoadImage, &RecordLoad);
    auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
    // The content of the four bytes does not matter. Only the identity of the array is compared
    // later.
    scripting::Array* bytes = scripting::ArrayNew(scripting::ByteClass(), 4, nullptr);

    // Drops whatever was recorded earlier, so the list below holds exactly the calls of this test.
    Recorded() = Recorder{};
    ImageConversion::EncodeToPNG(texture);
    ImageConversion::EncodeToJPG(texture);
    ImageConversion::EncodeToJPG(texture, 30);
    EXPECT_TRUE(ImageConversion::LoadImage(texture, bytes));
    EXPECT_TRUE(ImageConversion::LoadImage(texture, bytes, true));
    // Five member calls give five entries in order, so no short form calls its native twice. The
    // second entry gets its 75 and the fourth its false from the defaults, while 30 and true are
    // the arguments passed explicitly.
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"EncodeToPNG", "EncodeToJPG 75", "EncodeToJPG 30",
                                                          "LoadImage false", "LoadImage true"}));
    // Every call overwrites the texture, so this checks the argument of the last one, the
    // LoadImage with true.
    EXPECT_EQ(Recorded().texture, texture);
    EXPECT_EQ(Recorded().data, bytes);

    scripting::ClassRecord* klass = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kImageConversionModuleFileName), "RazezAraruz", "ImageConversion");
    // The lookup by image, namespace and name must give the same record as the static accessor. It
    // is fatal because the method lookups below use that record.
    ASSERT_EQ(klass, ImageConversion::ManagedClass());
    // The last argument is the parameter count, which tells the overloads apart: 1 finds the short
    // EncodeToJPG and 3 the full LoadImage.
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "EncodeToJPG", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "LoadImage", 3), nullptr);
}
} // namespace
