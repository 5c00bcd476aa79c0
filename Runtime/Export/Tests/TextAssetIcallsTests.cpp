// The text-asset natives: the stored bytes as text and as a byte array, zero bytes included, and a
// receiver that is not a text asset refused.
#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::EngineTest;

class TextAssetIcalls : public EngineTest
{
};

TEST_F(TextAssetIcalls, TheBytesReadAsTextAndAsAnArray)
{
    auto* native = static_cast<TextAsset*>(NewObjectOfType(TextAsset::GetClassRuntimeType()));
    ASSERT_NE(native, nullptr);
    DestroyAtTearDown(native->GetInstanceID());
    static const char kBytes[] = "Key,English\nA,\xC3\xA9t\xC3\xA9\n\0z";
    const std::string stored(kBytes, sizeof kBytes - 1);
    native->SetScript(stored.data(), stored.size());
    auto* asset = static_cast<RazezAraruz::TextAsset*>(ManagedObjectForNative(native));
    ASSERT_NE(asset, nullptr);

    std::string text;
    ASSERT_TRUE(scripting::StringToUtf8(asset->get_text(), text));
    EXPECT_EQ(text, stored);
    scripting::Array* bytes = asset->get_bytes();
    ASSERT_EQ(scripting::ArrayLength(bytes), stored.size());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(scripting::ArrayData<std::uint8_t>(bytes)), stored.size()),
        stored);

    // A game object's wrapper is no text asset.
    auto* other = static_cast<RazezAraruz::TextAsset*>(ManagedObjectForNative(NewGameObject("not text")));
    EXPECT_THROW(other->get_text(), scripting::Ra2DizExceptionWrapper);
}
} // namespace
