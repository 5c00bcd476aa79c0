// The interface's user types in binary saves: the canvas renderer's hide flags, the UI text's
// alignment, overflows and style (enumerations as int32) before its hide flags, each read back into
// a new object and into an existing one, and both inside a game object's record.

#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"

#include <cstring>

namespace
{
namespace RA = RazezAraruz;
using RA::UI::UIText;

// Both assemblies are added during static initialisation, the module before the interface classes.
// The && skips the second when the first reports failure.
[[maybe_unused]] const bool g_UILoaded =
    enginetests::AddTestAssembly(RA::kUIModuleFileName) && enginetests::AddTestAssembly(RA::kUIFileName);

class SaveKit2UIUserTypeTest : public SaveKit2EngineObjectTest
{
protected:
    // The script object goes before the base fixture is torn down. The lookup may find none, for
    // instance when a test failed before it added a text, so the result is tested first.
    void TearDown() override
    {
        // Adding the managed text made the script object of its class.
        if (MonoScript* script = FindMonoScriptByClass(UIText::ManagedClass()))
            DestroyObjectImmediately(script, true);
        SaveKit2EngineObjectTest::TearDown();
    }
    template <typename T>
    T* AddTo(ManagedGameObject* object)
    {
        return static_cast<T*>(object->AddComponent(RA::Object::TypeOf(T::ManagedClass())));
    }
    // Builds the expected bytes of a record made of int32 values alone. Each value is copied in
    // the machine's own byte order, so on a little-endian machine 5 becomes 05 00 00 00, and five
    // values give 20 bytes.
    static Bytes Int32s(std::initializer_list<std::int32_t> values)
    {
        Bytes out;
        for (std::int32_t value : values)
        {
            const std::size_t at = out.size();
            out.resize(at + 4);
            std::memcpy(out.data() + at, &value, 4);
        }
        return out;
    }
    // Sets the five recorded properties to the values that ExpectTextValues looks for, so the two
    // must change together. Returns null when the component could not be added, which callers
    // assert on.
    UIText* NewText(ManagedGameObject* object)
    {
        UIText* text = AddTo<UIText>(object);
        if (text == nullptr)
            return nullptr;
        text->set_alignment(RA::TextAnchor::MiddleRight);
        text->set_horizontalOverflow(RA::HorizontalWrapMode::Overflow);
        text->set_verticalOverflow(RA::VerticalWrapMode::Overflow);
        text->set_fontStyle(RA::FontStyle::Italic);
        text->set_hideFlags(RA::HideFlags::HideInHierarchy);
        return text;
    }
    // The assertion on null leaves this helper alone; the calling test goes on, with the failure
    // recorded.
    static void ExpectTextValues(UIText* text)
    {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->get_alignment(), RA::TextAnchor::MiddleRight);
        EXPECT_EQ(text->get_horizontalOverflow(), RA::HorizontalWrapMode::Overflow);
        EXPECT_EQ(text->get_verticalOverflow(), RA::VerticalWrapMode::Overflow);
        EXPECT_EQ(text->get_fontStyle(), RA::FontStyle::Italic);
        EXPECT_EQ(text->get_hideFlags(), RA::HideFlags::HideInHierarchy);
    }
};

TEST_F(SaveKit2UIUserTypeTest, ATextWritesItsFourSettingsThenItsHideFlags)
{
    UIText* text = NewText(NewObject("label"));
    ASSERT_NE(text, nullptr);
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(text); });
    // Alignment 5, both overflows 1, style 2, then hide flags 1. No type hash or count precedes
    // them when a text is written by itself.
    EXPECT_EQ(bytes, Int32s({5, 1, 1, 2, 1}));

    UIText* made = Read<UIText*>(bytes);
    ASSERT_NE(made, nullptr);
    Made(made->get_gameObject());
    EXPECT_EQ(Utf8Of(made->get_gameObject()->get_name()), kSaveKit2LoadedObjectName);
    ExpectTextValues(made);

    // Into an existing text: its other settings stay.
    UIText* existing = AddTo<UIText>(NewObject("existing"));
    ASSERT_NE(existing, nullptr);
    // The font size is not part of the record, so 31 can survive the fill only if Fill leaves
    // unrecorded properties alone.
    existing->set_fontSize(31);
    SaveKit2Reader reader(bytes, MemorySettings());
    // The target is wrapped as exactly UIText*, since std::any gives a value back only under the
    // type it was stored with.
    std::any target(existing);
    SaveKit2Type::TypeFor<UIText*>()->Fill(reader, target);
    ExpectTextValues(existing);
    EXPECT_EQ(existing->get_fontSize(), 31);
}

TEST_F(SaveKit2UIUserTypeTest, ACanvasRendererWritesItsHideFlagsAndAGameObjectCarriesBoth)
{
    ManagedGameObject* object = NewObject("panel");
    auto* renderer = AddTo<RA::CanvasRenderer>(object);
    ASSERT_NE(renderer, nullptr);
    renderer->set_hideFlags(RA::HideFlags::DontSave);
    const Bytes alone = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(renderer); });
    EXPECT_EQ(alone, Int32s({std::int32_t(RA::HideFlags::DontSave)}));
    auto* back = Read<RA::CanvasRenderer*>(alone);
    ASSERT_NE(back, nullptr);
    Made(back->get_gameObject());
    EXPECT_EQ(back->get_hideFlags(), RA::HideFlags::DontSave);

    ASSERT_NE(NewText(object), nullptr);
    const Bytes record = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(object); });
    const std::int32_t rendererHash = SaveKit2Type::TypeFor<RA::CanvasRenderer*>()->Hash();
    const std::int32_t textHash = SaveKit2Type::TypeFor<UIText*>()->Hash();
    // The object's record is a component count of 2, then for each component its type hash
    // followed by the same values it writes alone. That is nine int32 values, 36 bytes, with the
    // renderer before the text, as they were added.
    Bytes expected =
        Int32s({2, rendererHash, std::int32_t(RA::HideFlags::DontSave), textHash, 5, 1, 1, 2, 1});
    EXPECT_EQ(record, expected);
    ManagedGameObject* loaded = Made(Read<ManagedGameObject*>(record));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetComponent(RA::Object::TypeOf(RA::CanvasRenderer::ManagedClass())), nullptr);
    ExpectTextValues(static_cast<UIText*>(loaded->GetComponent(RA::Object::TypeOf(UIText::ManagedClass()))));
}
} // namespace
