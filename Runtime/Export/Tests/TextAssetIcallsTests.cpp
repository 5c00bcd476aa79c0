// RazezAraruz.TextAsset's text and bytes through their managed members: every byte kept (zeros too),
// bytes that are not UTF-8 read as replacement characters, and a wrapper without its asset refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
class TextAssetIcalls : public EngineTest
{
protected:
    RazezAraruz::TextAsset* NewText(const std::string& bytes)
    {
        auto* asset = static_cast<TextAsset*>(NewObjectOfType(TextAsset::GetClassRuntimeType()));
        if (asset == nullptr)
            return nullptr;
        asset->SetScript(bytes.data(), bytes.size());
        return static_cast<RazezAraruz::TextAsset*>(ManagedObjectForNative(asset));
    }
};

TEST_F(TextAssetIcalls, TheTextAndTheBytesKeepEveryByte)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"empty", std::string(), u""},
        {"plain", "key,en\nk,v\n", u"key,en\nk,v\n"},
        {"a zero inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two-byte UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},
        {"not UTF-8",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
    };
    for (const Case& c : cases)
    {
        RazezAraruz::TextAsset* asset = NewText(c.bytes);
        ASSERT_NE(asset, nullptr) << c.what;
        scripting::String* text = asset->get_text();
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(std::u16string(scripting::StringChars(text), scripting::StringLength(text)), c.text)
            << c.what;
        scripting::Array* bytes = asset->get_bytes();
        ASSERT_EQ(scripting::ArrayLength(bytes), c.bytes.size()) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(scripting::ArrayData<std::uint8_t>(bytes)),
                              c.bytes.size()),
                  c.bytes)
            << c.what;
    }
}

TEST_F(TextAssetIcalls, AWrapperWithoutItsAssetIsANullReference)
{
    auto* unbound =
        static_cast<RazezAraruz::TextAsset*>(scripting::ObjectNew(RazezAraruz::TextAsset::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_text(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_bytes(); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
