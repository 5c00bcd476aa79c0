// The full-screen draws as command lists: every recording form of the utilities against the list it
// must record (the source bound as the main texture, set-targets that never carry load action 1,
// explicit clears, the triangle drawn with the sheet's material, pass and block), the engine blits,
// and CopyOrDraw on devices with and without texture copies.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace posttests
{
namespace
{
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::EffectSheet;
using Vantorel::Post::EffectUtils;
using Load = RR::RenderBufferLoadAction;
using Store = RR::RenderBufferStoreAction;

// Gives a target a readable name, so expected lists can be written as text. Types that stand for a
// property id become "temp" plus the id, such as "temp 1001"; for the others the id is dropped and
// the type is printed, such as "builtin 1".
std::string Target(int type, int nameID)
{
    // A temporary by property id, as the managed identifier or the native one.
    const bool temporary =
        type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName);
    return temporary ? "temp " + std::to_string(nameID) : "builtin " + std::to_string(type);
}

// Each test records into m_Buffer through the utilities and compares the text from Recorded with a
// list of expected lines. The device limits it changes belong to the shared caps, hence the save
// and restore.
class FullscreenDrawTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedTargets = GetGraphicsCaps().maxRenderTargets;
        m_SavedCopy = GetGraphicsCaps().copyTextureSupport;
        // A fixed limit keeps the recorded lists independent of the device the tests run on; the
        // two-colour draw needs room for more than one target.
        GetGraphicsCaps().maxRenderTargets = 8;
        // Made before the first use of the triangle copy material, which the tests reach through
        // get_triangleCopyMaterial.
        NewShader(Vantorel::Post::kTriangleCopyShaderName);
        m_Cache = Vantorel::Post::EffectSheetCache::New();
        m_Sheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Draws"));
        m_Buffer = RR::CommandBuffer::New();
    }
    void TearDown() override
    {
        // SetUp may have stopped before making the buffer or the cache, so both are checked.
        if (m_Buffer != nullptr)
            m_Buffer->Dispose();
        if (m_Cache != nullptr)
            m_Cache->ReleaseAll();
        GetGraphicsCaps().maxRenderTargets = m_SavedTargets;
        GetGraphicsCaps().copyTextureSupport = m_SavedCopy;
        PostObjectsTest::TearDown();
    }

    // The buffer's commands as text, the buffer then cleared.
    std::vector<std::string> Recorded()
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        // The reader and the record pointers refer into the buffer's own stream, so nothing may be
        // recorded or cleared until the loop is done.
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    lines.push_back("global texture " + std::to_string(r.nameID) +
                                    " := " + Target(r.identifierType, r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetGlobalFloat:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalFloat>(record);
                    // The cast cuts off the fraction: a slice index of 2.0 reads as 2 and matches
                    // the expected text, but a fractional global would lose its digits.
                    lines.push_back("global " + std::to_string(r.nameID) +
                                    " := " + std::to_string(int(r.value)));
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    // Load and store actions are printed as numbers with the load first: "colour
                    // 2/0" is load action 2 and store action 0.
                    lines.push_back(
                        "target " + Target(r.identifierType, r.identifierNameID) + " mip " +
                        std::to_string(r.mipLevel) + " face " + std::to_string(r.cubeFace) + " slice " +
                        std::to_string(r.depthSlice) + " colour " + std::to_string(r.colorLoadAction) + "/" +
                        std::to_string(r.colorStoreAction) + " depth " + std::to_string(r.depthLoadAction) +
                        "/" + std::to_string(r.depthStoreAction));
                    break;
                }
                case RenderCommandType::kSetRenderTargetMulti:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTargetMulti>(record);
                    std::string line = "targets";
                    for (int i = 0; i < r.colorCount; ++i)
                        line += " " + Target(r.colorTypes[i], r.colorNameIDs[i]) + " " +
                                std::to_string(r.colorLoadActions[i]) + "/" +
                                std::to_string(r.colorStoreActions[i]);
                    lines.push_back(line + " depth " + Target(r.depthType, r.depthNameID) + " " +
                                    std::to_string(r.depthLoadAction) + "/" +
                                    std::to_string(r.depthStoreAction));
                    break;
                }
                case RenderCommandType::kClearRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandClearRenderTarget>(record);
                    // The flags are masked to the colour and depth bits, and the four colour
                    // channels follow as whole digits without separators, so clearing both to
                    // transparent black reads "clear 3 to 0000".
                    lines.push_back(
                        "clear " +
                        std::to_string(r.clearFlags & (kRenderCommandClearColor | kRenderCommandClearDepth)) +
                        " to " + std::to_string(int(r.color[0])) + std::to_string(int(r.color[1])) +
                        std::to_string(int(r.color[2])) + std::to_string(int(r.color[3])));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // Looks at the diagonal and at elements 1 and 12; the other elements aren't
                    // compared. A draw that passes prints "identity", which the expected lines
                    // require.
                    const bool identity = r.matrix[0] == 1 && r.matrix[5] == 1 && r.matrix[10] == 1 &&
                                          r.matrix[15] == 1 && r.matrix[1] == 0 && r.matrix[12] == 0;
                    // The record holds an index into the buffer's material list, whose entries are
                    // matched against GetInstanceID, so the text names the material itself and not
                    // its place in the list.
                    lines.push_back("draw material " +
                                    std::to_string(native.GetMaterials()[r.materialIndex]) + " sub " +
                                    std::to_string(r.subMeshIndex) + " pass " + std::to_string(r.shaderPass) +
                                    (identity ? " identity" : " moved"));
                    break;
                }
                case RenderCommandType::kBlit:
                {
                    const auto r = RecordOf<RenderCommandBlit>(record);
                    // A negative index means the blit has no material. It is printed as 0 and must
                    // not be used to index the list.
                    lines.push_back(
                        "blit " + Target(r.sourceType, r.sourceNameID) + " -> " +
                        Target(r.destinationType, r.destinationNameID) + " material " +
                        std::to_string(r.materialIndex < 0 ? 0 : native.GetMaterials()[r.materialIndex]) +
                        " pass " + std::to_string(r.shaderPass));
                    break;
                }
                case RenderCommandType::kCopyTexture:
                {
                    const auto r = RecordOf<RenderCommandCopyTexture>(record);
                    lines.push_back("copy " + Target(r.sourceType, r.sourceNameID) + " -> " +
                                    Target(r.destinationType, r.destinationNameID));
                    break;
                }
                default:
                    // A command without a case still yields a line, so an unexpected one makes the
                    // comparison fail instead of going unnoticed.
                    lines.push_back("kind " + std::to_string(kind));
            }
        }
        // Emptied so that the next recording in the same test starts from nothing; the lines are
        // copies and outlive it.
        m_Buffer->Clear();
        return lines;
    }
    static RR::RenderTargetIdentifier Temp(std::int32_t id) { return RR::RenderTargetIdentifier::Of(id); }
    // The line a correct sheet draw must give: the sheet's own material, submesh 0, the pass asked
    // for and an untransformed triangle.
    std::string Sheet(std::int32_t pass) const
    {
        return "draw material " + std::to_string(m_Sheet->get_sheetMaterial()->GetInstanceID()) +
               " sub 0 pass " + std::to_string(pass) + " identity";
    }
    static std::string Main(std::int32_t source)
    {
        // Takes the main texture's id from ShaderPropertyIds, so no number has to be written into
        // the tests.
        return "global texture " + std::to_string(Vantorel::Post::ShaderPropertyIds::Ids()->mainTextureId) +
               " := temp " + std::to_string(source);
    }

    int m_SavedTargets = 0;
    int m_SavedCopy = 0;
    Vantorel::Post::EffectSheetCache* m_Cache = nullptr;
    EffectSheet* m_Sheet = nullptr;
    RR::CommandBuffer* m_Buffer = nullptr;
};

// Three different ids, so that swapped source, destination or depth arguments change the text.
constexpr std::int32_t kSource = 1001;
constexpr std::int32_t kDestination = 1002;
constexpr std::int32_t kDepth = 1003;
const std::string kClearAll = "clear 3 to 0000";

// Every form recorded once before the first test: the buffers' and the bindings' first-use state
// (identifier arrays, blit and copy records) is then in every test's baseline.
class FullscreenDrawWarmUp : public enginetests::WarmUpRun<FullscreenDrawTest>
{
protected:
    void Exercise() override
    {
        // The elements stay at their default values, as the warm-up needs the array to be recorded
        // and checks nothing about it.
        scripting::Array* targets =
            scripting::ArrayNew(scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get(), 2, nullptr);
        EffectUtils::DrawFullscreenCopy(m_Buffer, Temp(1), Temp(2), true);
        EffectUtils::DrawFullscreenWithDepth(m_Buffer, Temp(1), Temp(2), Temp(3), m_Sheet, 0, true);
        EffectUtils::DrawFullscreenMulti(m_Buffer, Temp(1), targets, Temp(3), m_Sheet, 0, true);
        EffectUtils::DrawFullscreenFromSlice(m_Buffer, Temp(1), Temp(2), m_Sheet, 0, true, 1);
        EffectUtils::DrawFullscreenToSlice(m_Buffer, Temp(1), Temp(2), m_Sheet, 0, true, 1);
        EffectUtils::EngineBlit(m_Buffer, Temp(1), Temp(2));
        EffectUtils::EngineBlitThrough(m_Buffer, Temp(1), Temp(2), m_Sheet->get_sheetMaterial(), 0);
        // Makes CopyOrDraw take the copy path; the draw it would otherwise fall back to is already
        // covered by DrawFullscreenCopy above.
        GetGraphicsCaps().copyTextureSupport = 1;
        EffectUtils::CopyOrDraw(m_Buffer, Temp(1), Temp(2));
        Recorded();
    }
};
[[maybe_unused]] const bool g_FullscreenDrawWarmUp = enginetests::AddTestWarmUp(
    []
    {
        FullscreenDrawWarmUp warm;
        warm.Run();
    });

TEST_F(FullscreenDrawTest, SheetDrawsNeverPassAClearToTheSetTarget)
{
    struct Case
    {
        const char* name;
        Load load;
        std::string target;
        bool clears;
    };
    // Load is recorded as action 0 and DontCare as 2. A Clear request is recorded as 2 as well and
    // followed by a clear command of its own, so its set-target line equals the do-not-care one.
    const Case cases[] = {
        {"load", Load::Load, "target temp 1002 mip 0 face -1 slice 0 colour 0/0 depth 0/0", false},
        {"clear becomes do-not-care and a clear", Load::Clear,
         "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0", true},
        {"do not care", Load::DontCare, "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectUtils::DrawFullscreenWithLoad(m_Buffer, Temp(kSource), Temp(kDestination), m_Sheet, 3, c.load);
        // The order matters as well as the content: source, target, clear if there is one, then
        // the draw. A clear after the draw would wipe the result.
        std::vector<std::string> expected = {Main(kSource), c.target};
        if (c.clears)
            expected.push_back(kClearAll);
        expected.push_back(Sheet(3));
        EXPECT_EQ(Recorded(), expected);
    }
    // The clear flag chooses between the same two lists.
    EffectUtils::DrawFullscreenSheet(m_Buffer, Temp(kSource), Temp(kDestination), m_Sheet, 1, true);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              Main(kSource), "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0",
                              kClearAll, Sheet(1)}));
    // Without the clear flag the old contents are still given up: the load action is 2, not 0.
    EffectUtils::DrawFullscreenSheet(m_Buffer, Temp(kSource), Temp(kDestination), m_Sheet, 1, false);
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{
                  Main(kSource), "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0", Sheet(1)}));
}

TEST_F(FullscreenDrawTest, EveryOtherFormRecordsItsList)
{
    const std::string copyDraw = "draw material " +
                                 std::to_string(EffectUtils::get_triangleCopyMaterial()->GetInstanceID()) +
                                 " sub 0 pass 0 identity";
    // The slice number travels as a global float, which Recorded prints as a whole number.
    const std::string slice =
        "global " + std::to_string(Vantorel::Post::ShaderPropertyIds::Ids()->depthSliceId) + " := 2";
    const std::string plainTarget = "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0";

    EffectUtils::DrawFullscreenCopy(m_Buffer, Temp(kSource), Temp(kDestination), true);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{Main(kSource), plainTarget, kClearAll, copyDraw}));

    // The flag changes the depth action here, not the colour one: without a clear, depth is loaded
    // (0) while colour is not (2); with one, both are 2 and the clear command follows.
    EffectUtils::DrawFullscreenWithDepth(m_Buffer, Temp(kSource), Temp(kDestination), Temp(kDepth), m_Sheet,
                                         2, false);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{Main(kSource),
                                                    "targets temp 1002 2/0 depth temp 1003 0/0", Sheet(2)}));
    EffectUtils::DrawFullscreenWithDepth(m_Buffer, Temp(kSource), Temp(kDestination), Temp(kDepth), m_Sheet,
                                         2, true);
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{Main(kSource), "targets temp 1002 2/0 depth temp 1003 2/0", kClearAll,
                                        Sheet(2)}));

    scripting::Array* targets =
        scripting::ArrayNew(scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get(), 2, nullptr);
    // Ids 1002 and 1012, so the expected line also proves the order of the colour targets.
    scripting::ArrayData<RR::RenderTargetIdentifier>(targets)[0] = Temp(kDestination);
    scripting::ArrayData<RR::RenderTargetIdentifier>(targets)[1] = Temp(kDestination + 10);
    // Unlike the depth form above, this one records load action 0 for the colours and the depth
    // even with the clear flag set, and leaves the clearing to the command that follows.
    EffectUtils::DrawFullscreenMulti(m_Buffer, Temp(kSource), targets, Temp(kDepth), m_Sheet, 4, true);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{Main(kSource),
                                                    "targets temp 1002 0/0 temp 1012 0/0 depth temp 1003 0/0",
                                                    kClearAll, Sheet(4)}));

    EffectUtils::DrawFullscreenFromSlice(m_Buffer, Temp(kSource), Temp(kDestination), m_Sheet, 5, false, 2);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{Main(kSource), slice, plainTarget, Sheet(5)}));

    // Writing to a slice sets the same global as reading from one, but binds the target with slice
    // -1 and load action 0; the slice asked for appears only in the global.
    EffectUtils::DrawFullscreenToSlice(m_Buffer, Temp(kSource), Temp(kDestination), m_Sheet, 6, true, 2);
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{Main(kSource), slice,
                                        "target temp 1002 mip 0 face -1 slice -1 colour 0/0 depth 0/0",
                                        kClearAll, Sheet(6)}));

    // The destination is bound by a set-target first, and the blit then goes to builtin 1 and
    // doesn't name temp 1002. With no material given, the line shows material 0 and pass -1.
    EffectUtils::EngineBlit(m_Buffer, Temp(kSource), Temp(kDestination));
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{plainTarget, "blit temp 1001 -> builtin 1 material 0 pass -1"}));
    RazezAraruz::Material* through = m_Sheet->get_sheetMaterial();
    EffectUtils::EngineBlitThrough(m_Buffer, Temp(kSource), Temp(kDestination), through, 1);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              plainTarget, "blit temp 1001 -> builtin 1 material " +
                                               std::to_string(through->GetInstanceID()) + " pass 1"}));
}

TEST_F(FullscreenDrawTest, CopyOrDrawCopiesOnlyWhereTheDeviceCopiesTextures)
{
    const std::string copyDraw = "draw material " +
                                 std::to_string(EffectUtils::get_triangleCopyMaterial()->GetInstanceID()) +
                                 " sub 0 pass 0 identity";
    GetGraphicsCaps().copyTextureSupport = 0;
    // The fallback equals DrawFullscreenCopy without a clear: bind the source, set the target,
    // draw with the copy material.
    EffectUtils::CopyOrDraw(m_Buffer, Temp(kSource), Temp(kDestination));
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{
                  Main(kSource), "target temp 1002 mip 0 face -1 slice 0 colour 2/0 depth 2/0", copyDraw}));
    GetGraphicsCaps().copyTextureSupport = 1;
    EffectUtils::CopyOrDraw(m_Buffer, Temp(kSource), Temp(kDestination));
    // A single command: on this path no main texture is bound and no render target is set.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"copy temp 1001 -> temp 1002"}));
}

TEST_F(FullscreenDrawTest, ANullBufferOrSheetRaisesNullReference)
{
    // Each call has exactly one null, so the exception can be put down to that argument.
    const std::function<void()> calls[] = {
        [&] { EffectUtils::DrawFullscreenSheet(nullptr, Temp(1), Temp(2), m_Sheet, 0, false); },
        [&] { EffectUtils::DrawFullscreenSheet(m_Buffer, Temp(1), Temp(2), nullptr, 0, false); },
        [&] { EffectUtils::CopyOrDraw(nullptr, Temp(1), Temp(2)); }};
    for (const auto& call : calls)
    {
        scripting::Exception* raised = Raised(call);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    }
    // The call with the null sheet had a valid buffer, so an empty list shows that it raised
    // before its first command was recorded.
    EXPECT_TRUE(Recorded().empty()) << "nothing was recorded";
}
} // namespace
} // namespace posttests
