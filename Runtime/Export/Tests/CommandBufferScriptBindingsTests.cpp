// RazezAraruz.Rendering.CommandBuffer and RenderTargetIdentifier through the managed layer over the
// engine's bindings: what each recording member writes into the native stream (kinds, records,
// lengths), the managed checks and the bindings' refusals (nothing written either way), the two
// receiver-check forms on a released buffer, the handle's one reference, the identifier's
// constructors, equality and hash, and the sample script that records a marker quad and attaches it
// to the main camera.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/SampleMarkerCommandBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using RR::RenderBufferLoadAction;
using RR::RenderBufferStoreAction;
using RR::RenderTargetIdentifier;
using RR::RenderTargetKind;

// One decoded entry of a command stream. The record pointer leads into the buffer's own storage
// and is not a copy, so it must not be used after the buffer is cleared, records more or is
// released.
struct ReadCommand
{
    int32_t kind;
    const unsigned char* record;
    // Counts the variable bytes that follow the fixed record. It is 0 for a compute value recorded
    // from a null array and 12 for one that carries three floats.
    size_t payload;
};

// Copies the bytes out instead of casting the pointer, which avoids any alignment or aliasing
// demand on the stream. The type is not checked against the command's kind, so the caller must
// pick the matching record.
template <class Record>
Record RecordOf(const ReadCommand& command)
{
    Record record;
    std::memcpy(&record, command.record, sizeof(Record));
    return record;
}

// The element class comes from the template argument, so the bindings see a properly typed managed
// array. Its elements start as zero, which the render target tests rely on for the actions they
// don't set.
template <class Element>
scripting::Array* NewArray(size_t count)
{
    scripting::Exception* error = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(scripting::ManagedClassOf<Element>::Get(), std::intptr_t(count), &error);
    EXPECT_EQ(error, nullptr);
    return array;
}

// Tests record through the managed CommandBuffer and then decode the native stream behind its
// handle. Small records sit in the stream itself, while meshes, materials, textures and property
// sheets are reached through indices into tables on the native buffer. A refused call is
// recognised by a stream that has not grown.
class CommandBufferScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        graphics.Install(device);
        // Fixes the limit that the array form of SetRenderTarget is checked against, so 8 targets
        // pass and 9 fail whatever the device would report. It is set again before every test,
        // which keeps a test's own change from reaching the next one.
        GetGraphicsCaps().maxRenderTargets = 8;
    }
    void TearDown() override
    {
        // Dispose does nothing on an already released buffer, so tests are free to dispose theirs
        // early.
        for (RR::CommandBuffer* buffer : buffers)
            buffer->Dispose();
        // The buffers are released first, then the engine objects are torn down, and the graphics
        // state is restored last, so the test device is still installed while both happen.
        EngineTest::TearDown();
        graphics.Restore();
    }

    // Remembers the buffer so that TearDown disposes it even when an assertion ends the test
    // early.
    RR::CommandBuffer* NewBuffer()
    {
        buffers.push_back(RR::CommandBuffer::New());
        return buffers.back();
    }
    // Dereferences the handle, so it is valid only until the buffer is disposed, when m_Ptr
    // becomes null. Tests that look at the native object after that take this reference beforehand
    // and keep the object alive with another owner.
    static RenderingCommandBuffer& Native(RR::CommandBuffer* buffer)
    {
        return *static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
    }
    // Walks the stream from its first byte until the reader has no further command. The result
    // holds pointers into the stream, so callers use it before they touch the buffer again.
    static std::vector<ReadCommand> ReadAll(RR::CommandBuffer* buffer)
    {
        std::vector<ReadCommand> commands;
        const AlignedGrowableBuffer& stream = Native(buffer).GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        int32_t kind = 0;
        const unsigned char* record = nullptr;
        size_t payload = 0;
        while (reader.Next(kind, record, payload))
            commands.push_back({kind, record, payload});
        return commands;
    }
    static std::vector<int32_t> Kinds(RR::CommandBuffer* buffer)
    {
        std::vector<int32_t> kinds;
        for (const ReadCommand& command : ReadAll(buffer))
            kinds.push_back(command.kind);
        return kinds;
    }
    // A size of 0 right after a refused call proves that not even part of a record was written.
    static size_t StreamSize(RR::CommandBuffer* buffer) { return Native(buffer).GetStream().GetSize(); }

    // Registers the instance ID and not the pointer, because some tests destroy the object
    // themselves and an ID can outlive its object. The managed cast is unchecked, so T has to fit
    // the native class.
    template <class T, class Native>
    T* Wrap(Native* object)
    {
        DestroyAtTearDown(object->GetInstanceID());
        return static_cast<T*>(static_cast<scripting::Object*>(ManagedObjectForNative(object)));
    }
    // T may be a base of the exact managed class: the tests wrap both a Texture2D and a
    // RenderTexture as a plain Texture.
    template <class T, class Native>
    T* NewWrapped()
    {
        return Wrap<T>(static_cast<Native*>(NewObjectOfType(Native::GetClassRuntimeType())));
    }
    // Goes through the managed constructor, and the native mesh can be asked for only after
    // Construct has run. The submesh count sets the range that DrawMesh later checks its index
    // against.
    RA::Mesh* NewMesh(int32_t submeshes)
    {
        auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
        mesh->Construct();
        Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(mesh));
        DestroyAtTearDown(native->GetInstanceID());
        mesh->set_subMeshCount(submeshes);
        return mesh;
    }
    // Needs a wrapper whose engine object is still alive, because the native pointer is
    // dereferenced without a check.
    static int32_t InstanceIDOf(void* wrapper)
    {
        return NativePtrFromManagedObject(ScriptingObjectPtr(wrapper))->GetInstanceID();
    }
    static scripting::String* Text(const char* text) { return scripting::StringNew(text); }
    // Overwrites the property ID of the given value so that every element can be told apart: 8
    // elements carry 100 to 107. The structs lie inline in the array, hence the copy to the
    // element's address.
    static scripting::Array* Identifiers(size_t count, RenderTargetIdentifier value)
    {
        scripting::Array* array = NewArray<RenderTargetIdentifier>(count);
        for (size_t i = 0; i < count; ++i)
        {
            value.m_PropertyId = int32_t(100 + i);
            std::memcpy(scripting::ArrayElementAddress(array, i), &value, sizeof(value));
        }
        return array;
    }

    // Declared ahead of the graphics state, so it is destroyed after it, members being destroyed
    // in reverse order.
    GfxDeviceNull device;
    GraphicsTestState graphics;
    std::vector<RR::CommandBuffer*> buffers;
};

TEST_F(CommandBufferScriptBindings, TheHandleHoldsOneReferenceUntilDisposedAndDisposeRepeats)
{
    RR::CommandBuffer* buffer = NewBuffer();
    ASSERT_NE(buffer->m_Ptr, nullptr);
    RenderingCommandBuffer& native = Native(buffer);
    EXPECT_EQ(native.GetRefCount(), 1);
    buffer->set_name(Text("Marker"));
    EXPECT_EQ(native.GetName(), "Marker");
    EXPECT_TRUE(Kinds(buffer).empty());

    // A camera's event list holds its own reference: the list outlives the handle's release.
    {
        // The list lives in an inner block, and its reference is what keeps the native buffer
        // readable once the handle has let go.
        CommandBufferEventList events(12);
        ASSERT_TRUE(events.Add(11, &native, ~0u));
        // One reference for the managed handle and one for the list's entry.
        EXPECT_EQ(native.GetRefCount(), 2);
        EXPECT_EQ(CatchManaged([&] { buffer->Dispose(); }), nullptr);
        EXPECT_EQ(buffer->m_Ptr, nullptr);
        EXPECT_EQ(native.GetRefCount(), 1);
        EXPECT_EQ(native.GetName(), "Marker");
        // The second Dispose finds a null m_Ptr and releases nothing. Had it released again, the
        // count would fall from 1 to 0 and the list would be left with a dead buffer.
        EXPECT_EQ(CatchManaged([&] { buffer->Dispose(); }), nullptr);
        EXPECT_EQ(native.GetRefCount(), 1);
    }
}

TEST_F(CommandBufferScriptBindings, TheFinaliserDropsTheHandlesReferenceOnce)
{
    // Left out of the fixture's list, as this test runs both the finaliser and Dispose by hand.
    auto* buffer = RR::CommandBuffer::New();
    RenderingCommandBuffer& native = Native(buffer);
    CommandBufferEventList events(12);
    // This second reference lets the count be read after the finaliser has run. Without it the
    // native buffer would have lost its last owner.
    ASSERT_TRUE(events.Add(11, &native, ~0u));
    buffer->Finalize();
    EXPECT_EQ(buffer->m_Ptr, nullptr);
    EXPECT_EQ(native.GetRefCount(), 1);
    // A later Dispose (or a second finalisation) finds nothing to release.
    buffer->Dispose();
    EXPECT_EQ(native.GetRefCount(), 1);
}

TEST_F(CommandBufferScriptBindings, AReleasedBufferRaisesInTheEngineInEitherForm)
{
    RR::CommandBuffer* buffer = NewBuffer();
    buffer->Dispose();
    // The target is valid, so the released receiver is the only thing that can make the calls
    // below raise.
    const RenderTargetIdentifier target = RenderTargetIdentifier::Of(RenderTargetKind::CameraTarget);

    // These members turn the handle into a native reference, and a null handle raises a
    // NullReferenceException whose message is GetRef.
    const std::function<void()> referenceForm[] = {
        [&] { buffer->Clear(); },
        [&] { buffer->set_name(Text("x")); },
        [&] { buffer->SetGlobalInt(1, 2); },
        [&] { buffer->ReleaseTemporaryRT(3); },
        [&] {
            buffer->ClearRenderTarget(true, true, RA::Color{0, 0, 0, 1});
        },
        [&] { buffer->Blit(target, target); },
        [&] { buffer->CopyTexture(target, target); },
        [&] { buffer->SetGlobalTexture(5, target); },
    };
    for (size_t i = 0; i < std::size(referenceForm); ++i)
    {
        SCOPED_TRACE(i);
        ScriptingExceptionPtr raised = CatchManaged(referenceForm[i]);
        EXPECT_EQ(ExceptionClassName(raised), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(raised), "GetRef");
    }
    // These members check the receiver as an argument instead, so the same released buffer raises
    // an ArgumentNullException that names its parameter.
    const std::function<void()> ownerForm[] = {
        [&]
        { buffer->SetRenderTarget(target, RenderBufferLoadAction::Load, RenderBufferStoreAction::Store); },
        [&] { buffer->SetRenderTarget(target, 0, RA::CubemapFace::Unknown, 0); },
        [&] { buffer->SetRenderTarget(Identifiers(2, target), target); },
    };
    for (size_t i = 0; i < std::size(ownerForm); ++i)
    {
        SCOPED_TRACE(i);
        ScriptingExceptionPtr raised = CatchManaged(ownerForm[i]);
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(raised), "_durez_self");
    }
}

TEST_F(CommandBufferScriptBindings, RecordingMembersWriteTheirKindsInOrderAndClearKeepsTheName)
{
    RR::CommandBuffer* buffer = NewBuffer();
    buffer->set_name(Text("Steps"));
    // Mesh, material and texture are real engine objects because the recorded commands are traced
    // back to their instance IDs below.
    RA::Mesh* mesh = NewMesh(1);
    auto* material = NewWrapped<RA::Material, ::Material>();
    auto* texture = NewWrapped<RA::Texture, ::Texture2D>();
    const RenderTargetIdentifier camera = RenderTargetIdentifier::Of(RenderTargetKind::CameraTarget);
    const RenderTargetIdentifier temp = RenderTargetIdentifier::Of(7);

    buffer->GetTemporaryRT(7, 64, 32, 24, RA::FilterMode::Bilinear, RA::RenderTextureFormat(0));
    buffer->SetRenderTarget(temp, RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store);
    buffer->ClearRenderTarget(true, true, RA::Color{0.25f, 0.5f, 0.75f, 1});
    buffer->DrawMesh(mesh, RA::Matrix4x4::get_identity(), material, 0, 0);
    buffer->Blit(texture, camera);
    buffer->Blit(temp, camera, material, 2);
    // There is no integer command of its own: the value 3 is recorded as a float global and read
    // back as 3.0.
    buffer->SetGlobalInt(11, 3);
    buffer->SetGlobalTexture(Text("_Marker"), temp);
    buffer->CopyTexture(temp, camera);
    buffer->ReleaseTemporaryRT(7);
    // The two sample calls leave no trace in the stream, so the twelve calls from GetTemporaryRT
    // down to here yield ten commands.
    buffer->BeginSample(Text("ignored"));
    buffer->EndSample(Text("ignored"));

    using K = RenderCommandType;
    const std::vector<int32_t> expected = {int32_t(K::kGetTemporaryRT),
                                           int32_t(K::kSetRenderTarget),
                                           int32_t(K::kClearRenderTarget),
                                           int32_t(K::kDrawMesh),
                                           int32_t(K::kBlit),
                                           int32_t(K::kBlit),
                                           int32_t(K::kSetGlobalFloat),
                                           int32_t(K::kSetGlobalTexture),
                                           int32_t(K::kCopyTexture),
                                           int32_t(K::kReleaseTemporaryRT)};
    EXPECT_EQ(Kinds(buffer), expected);
    // Every record is its fixed size: the stream ends where the last one does.
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    size_t end = 0;
    for (const ReadCommand& command : commands)
        end = size_t(command.record - Native(buffer).GetStream().GetData()) +
              size_t(RenderCommandRecordSize(command.kind)) + command.payload;
    EXPECT_EQ(end, StreamSize(buffer));

    const auto draw = RecordOf<RenderCommandDrawMesh>(commands[3]);
    // The stream carries no mesh ID. The mesh is kept in the buffer's draw records, and the
    // material is reached through the index in the command.
    ASSERT_EQ(Native(buffer).GetDrawRecords().size(), 1u);
    EXPECT_EQ(Native(buffer).GetDrawRecords()[0].meshInstanceID, InstanceIDOf(mesh));
    EXPECT_EQ(Native(buffer).GetMaterials()[size_t(draw.materialIndex)], InstanceIDOf(material));
    // A draw without a property block has no sheet, which is recorded as -1 because 0 is a valid
    // sheet index.
    EXPECT_EQ(draw.sheetIndex, -1);
    EXPECT_EQ(draw.matrix[0], 1.0f);
    EXPECT_EQ(draw.matrix[1], 0.0f);

    // A source given as a texture is stored through the texture table, with -1 as its name. The
    // later blit from an identifier carries the property ID 7 instead.
    const auto textureBlit = RecordOf<RenderCommandBlit>(commands[4]);
    EXPECT_EQ(textureBlit.sourceType, kBuiltinRTBindableTexture);
    EXPECT_EQ(textureBlit.sourceNameID, -1);
    EXPECT_EQ(Native(buffer).GetTextures()[size_t(textureBlit.sourceIndex)], InstanceIDOf(texture));
    EXPECT_EQ(textureBlit.destinationType, kBuiltinRTCameraTarget);
    // Without a material there is no pass to choose, so the pass is recorded as -1. The blit with
    // a material keeps the pass it was given, 2.
    EXPECT_EQ(textureBlit.shaderPass, -1);
    // The overload takes no scale or offset and fills in the neutral pair: a scale of 1 and an
    // offset of 0.
    EXPECT_EQ(textureBlit.scale[0], 1.0f);
    EXPECT_EQ(textureBlit.offset[1], 0.0f);
    const auto identifierBlit = RecordOf<RenderCommandBlit>(commands[5]);
    EXPECT_EQ(identifierBlit.sourceType, int32_t(RenderTargetKind::PropertyName));
    EXPECT_EQ(identifierBlit.sourceNameID, 7);
    EXPECT_EQ(identifierBlit.shaderPass, 2);

    const auto global = RecordOf<RenderCommandSetGlobalFloat>(commands[6]);
    EXPECT_EQ(global.nameID, 11);
    EXPECT_EQ(global.value, 3.0f);
    // The overload that takes text resolves the name to its property ID while recording, so only
    // the number is kept in the command.
    EXPECT_EQ(RecordOf<RenderCommandSetGlobalTexture>(commands[7]).nameID,
              FastPropertyNameFromString("_Marker"));

    const auto copy = RecordOf<RenderCommandCopyTexture>(commands[8]);
    EXPECT_EQ(copy.mode, CopyTextureMode::kWhole);
    // A whole-texture copy names no element, mip or region, and all ten of these fields have to
    // say so with -1, since 0 would mean a real element, mip or position.
    const int32_t minusOnes[] = {copy.sourceElement,
                                 copy.sourceMip,
                                 copy.sourceX,
                                 copy.sourceY,
                                 copy.sourceWidth,
                                 copy.sourceHeight,
                                 copy.destinationElement,
                                 copy.destinationMip,
                                 copy.destinationX,
                                 copy.destinationY};
    for (int32_t value : minusOnes)
        EXPECT_EQ(value, -1);

    // Clear removes what was recorded but keeps the native buffer itself, so the name set at the
    // start is still there.
    buffer->Clear();
    EXPECT_EQ(StreamSize(buffer), 0u);
    EXPECT_EQ(Native(buffer).GetName(), "Steps");
}

TEST_F(CommandBufferScriptBindings, ABlitFromAMissingTextureNamesInstanceZero)
{
    RR::CommandBuffer* buffer = NewBuffer();
    auto* destroyed = NewWrapped<RA::Texture, ::Texture2D>();
    // Destroying the engine object leaves a wrapper that is not null in C++ but has nothing behind
    // it, a different input from the plain null below.
    DestroyObjectImmediately(NativePtrFromManagedObject(ScriptingObjectPtr(destroyed)));
    const RenderTargetIdentifier camera = RenderTargetIdentifier::Of(RenderTargetKind::CameraTarget);
    // The cast selects the texture overload, as a bare nullptr names no particular type.
    buffer->Blit(static_cast<RA::Texture*>(nullptr), camera);
    buffer->Blit(destroyed, camera);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 2u);
    for (const ReadCommand& command : commands)
    {
        const auto blit = RecordOf<RenderCommandBlit>(command);
        EXPECT_EQ(blit.sourceType, kBuiltinRTBindableTexture);
        EXPECT_EQ(blit.sourceNameID, -1);
        // Neither input raises. Each blit is recorded with its own entry in the texture table, and
        // that entry is instance ID 0, which names no object.
        EXPECT_EQ(Native(buffer).GetTextures()[size_t(blit.sourceIndex)], 0);
    }
}

TEST_F(CommandBufferScriptBindings, ClearsRecordTheirFlagsWithDepthOne)
{
    struct Case
    {
        bool depth, color;
        uint32_t flags;
    };
    // Colour contributes 1 and depth contributes 6, so asking for both gives 7. A clear that asks
    // for neither is still recorded, with flags of 0.
    const Case cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 6}, {true, true, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // A fresh buffer for each case keeps the clear under test the only command in its stream.
        RR::CommandBuffer* buffer = NewBuffer();
        buffer->ClearRenderTarget(c.depth, c.color, RA::Color{0.5f, 0.25f, 0, 1});
        const std::vector<ReadCommand> commands = ReadAll(buffer);
        ASSERT_EQ(commands.size(), 1u);
        const auto clear = RecordOf<RenderCommandClearRenderTarget>(commands[0]);
        EXPECT_EQ(clear.clearFlags, c.flags);
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(clear.stencil, 0u);
        EXPECT_EQ(clear.color[0], 0.5f);
        EXPECT_EQ(clear.color[1], 0.25f);
    }
}

TEST_F(CommandBufferScriptBindings, TemporaryDepthBitsMapOntoDepthCodes)
{
    // Zero and negative bits mean no depth and give code 0, 1 to 16 give code 1, and anything
    // above gives code 2. The pair 16 and 17 pins the boundary between the last two.
    const int32_t cases[][2] = {{0, 0}, {-3, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        RR::CommandBuffer* buffer = NewBuffer();
        buffer->GetTemporaryRT(3, 16, 8, c[0], RA::FilterMode::Point, RA::RenderTextureFormat(0),
                               RA::RenderTextureReadWrite::Default, 4, true);
        const std::vector<ReadCommand> commands = ReadAll(buffer);
        ASSERT_EQ(commands.size(), 1u);
        const auto temporary = RecordOf<RenderCommandGetTemporaryRT>(commands[0]);
        EXPECT_EQ(temporary.nameID, 3);
        EXPECT_EQ(temporary.descriptor.width, 16);
        EXPECT_EQ(temporary.descriptor.height, 8);
        EXPECT_EQ(temporary.descriptor.depthFormat, c[1]);
        EXPECT_EQ(temporary.descriptor.antiAliasing, 4);
    }
}

TEST_F(CommandBufferScriptBindings, TemporaryOverloadsFillInTheirDefaults)
{
    using RW = RA::RenderTextureReadWrite;
    using F = RA::FilterMode;
    const auto format = RA::RenderTextureFormat(2);
    struct Case
    {
        const char* name;
        std::function<void(RR::CommandBuffer*)> record;
        int32_t antiAliasing;
        // Two masks are needed because a case states which bits must be on and which must be off.
        // Bits named in neither mask are left unchecked.
        uint32_t flagsSet, flagsClear, memoryless;
        int32_t filter;
    };
    // Compared with one another, the cases show what each bit follows: 0x4 is on for the default
    // and sRGB modes and off for linear, 0x10 follows the ninth argument and 0x400 the eleventh.
    // The shortest overload ends up with one sample, the default colour mode and both switches
    // off.
    const Case cases[] = {
        {"six", [&](RR::CommandBuffer* b) { b->GetTemporaryRT(5, 8, 8, 0, F::Bilinear, format); }, 1, 0x4,
         0x10 | 0x400, 0, 1},
        {"seven, linear",
         [&](RR::CommandBuffer* b) { b->GetTemporaryRT(5, 8, 8, 0, F::Point, format, RW::Linear); }, 1, 0,
         0x4 | 0x10 | 0x400, 0, 0},
        {"nine",
         [&](RR::CommandBuffer* b)
         { b->GetTemporaryRT(5, 8, 8, 0, F::Trilinear, format, RW::sRGB, 2, true); },
         2, 0x4 | 0x10, 0x400, 0, 2},
        {"eleven",
         [&](RR::CommandBuffer* b)
         {
             b->GetTemporaryRT(5, 8, 8, 0, F::Point, format, RW::Default, 8, false,
                               RA::RenderTextureMemoryless::Depth, true);
         },
         8, 0x4 | 0x400, 0x10, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RR::CommandBuffer* buffer = NewBuffer();
        c.record(buffer);
        const std::vector<ReadCommand> commands = ReadAll(buffer);
        ASSERT_EQ(commands.size(), 1u);
        const auto temporary = RecordOf<RenderCommandGetTemporaryRT>(commands[0]);
        EXPECT_EQ(temporary.descriptor.antiAliasing, c.antiAliasing);
        EXPECT_EQ(temporary.descriptor.colorFormat, 2);
        // Comparing with the mask itself demands every bit in it. A mere non-zero test would pass
        // if just one of them were set.
        EXPECT_EQ(temporary.descriptor.flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(temporary.descriptor.flags & c.flagsClear, 0u);
        EXPECT_EQ(temporary.descriptor.memoryless, c.memoryless);
        EXPECT_EQ(temporary.filterMode, c.filter);
        // Overloads that spell out the size and format mark the record with 1, while the
        // descriptor overload further down records 0.
        EXPECT_EQ(temporary.explicitParameters, 1);
    }

    RR::CommandBuffer* buffer = NewBuffer();
    RA::RenderTextureDescriptor desc{};
    desc.ConstructWithFormat(96, 48, format, 16);
    buffer->GetTemporaryRT(6, desc, F::Bilinear);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 1u);
    const auto temporary = RecordOf<RenderCommandGetTemporaryRT>(commands[0]);
    EXPECT_EQ(temporary.nameID, 6);
    EXPECT_EQ(temporary.descriptor.width, 96);
    EXPECT_EQ(temporary.descriptor.height, 48);
    // Compared with the descriptor's own field and not with the 16 passed to its constructor,
    // because the record carries over what the descriptor holds.
    EXPECT_EQ(temporary.descriptor.depthFormat, desc.depthBufferBits);
    EXPECT_EQ(temporary.filterMode, 1);
    EXPECT_EQ(temporary.explicitParameters, 0);
}

TEST_F(CommandBufferScriptBindings, AnElementCopyPassesItsElementsAndMipsWithModeThree)
{
    RR::CommandBuffer* buffer = NewBuffer();
    // The element and mip numbers differ between the two sides, so a swapped source and
    // destination or a swapped pair of arguments would show in the checks below.
    buffer->CopyTexture(RenderTargetIdentifier::Of(3), 2, 1, RenderTargetIdentifier::Of(4), 5, 0);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 1u);
    const auto copy = RecordOf<RenderCommandCopyTexture>(commands[0]);
    EXPECT_EQ(copy.mode, CopyTextureMode::kElementAndMip);
    EXPECT_EQ(copy.sourceNameID, 3);
    EXPECT_EQ(copy.sourceElement, 2);
    EXPECT_EQ(copy.sourceMip, 1);
    EXPECT_EQ(copy.destinationNameID, 4);
    EXPECT_EQ(copy.destinationElement, 5);
    EXPECT_EQ(copy.destinationMip, 0);
    // The region fields stay at -1, so the copy covers the chosen element and mip without limiting
    // it to a rectangle.
    for (int32_t value : {copy.sourceX, copy.sourceY, copy.sourceWidth, copy.sourceHeight, copy.destinationX,
                          copy.destinationY})
        EXPECT_EQ(value, -1);
}

TEST_F(CommandBufferScriptBindings, DrawMeshRefusesMissingObjectsAndClampsTheSubmesh)
{
    RR::CommandBuffer* buffer = NewBuffer();
    // Two submeshes make 0 and 1 the only valid indices for the clamping cases below.
    RA::Mesh* mesh = NewMesh(2);
    auto* material = NewWrapped<RA::Material, ::Material>();
    RA::Mesh* destroyed = NewMesh(1);
    DestroyObjectImmediately(NativePtrFromManagedObject(ScriptingObjectPtr(destroyed)));
    const RA::Matrix4x4 identity = RA::Matrix4x4::get_identity();

    struct Refusal
    {
        RA::Mesh* mesh;
        RA::Material* material;
        const char* parameter;
    };
    // A destroyed mesh is refused exactly like a null one, under the same parameter name. The
    // indices are valid, so the missing object is the only reason to raise.
    for (const Refusal& r : {Refusal{nullptr, material, "mesh"}, Refusal{destroyed, material, "mesh"},
                             Refusal{mesh, nullptr, "material"}})
    {
        SCOPED_TRACE(r.parameter);
        ScriptingExceptionPtr raised =
            CatchManaged([&] { buffer->DrawMesh(r.mesh, identity, r.material, 0, 0); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(raised), r.parameter);
        EXPECT_EQ(StreamSize(buffer), 0u);
    }

    struct Clamp
    {
        int32_t given, recorded;
        size_t warnings;
    };
    // With two submeshes, 5 and 2 are pulled down to 1 and -3 is pulled up to 0, each with one
    // warning, while 1 passes in silence. The value 2 is the first index past the end and catches
    // a check that is off by one.
    for (const Clamp& c : {Clamp{1, 1, 0}, Clamp{5, 1, 1}, Clamp{-3, 0, 1}, Clamp{2, 1, 1}})
    {
        SCOPED_TRACE(c.given);
        // Clearing in every round leaves exactly one command to read, and the new log capture
        // starts its count from zero.
        buffer->Clear();
        LogCapture log;
        buffer->DrawMesh(mesh, identity, material, c.given, 4);
        EXPECT_EQ(log.Count("the submesh index is out of range"), c.warnings);
        const std::vector<ReadCommand> commands = ReadAll(buffer);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(RecordOf<RenderCommandDrawMesh>(commands[0]).subMeshIndex, c.recorded);
        // The shader pass is recorded as given, even though the submesh index beside it was
        // adjusted.
        EXPECT_EQ(RecordOf<RenderCommandDrawMesh>(commands[0]).shaderPass, 4);
    }
    // A bad index with no material warns first, then raises.
    {
        buffer->Clear();
        LogCapture log;
        EXPECT_EQ(ExceptionParamName(CatchManaged([&] { buffer->DrawMesh(mesh, identity, nullptr, 9, 0); })),
                  "material");
        // Index 9 was already clamped to 1 when the warning was written, so the message names the
        // submesh that would have been drawn, although the missing material then stops the call.
        EXPECT_EQ(log.Count("submesh 1 is drawn"), 1u);
        EXPECT_EQ(StreamSize(buffer), 0u);
    }
}

TEST_F(CommandBufferScriptBindings, TheDrawBindingRefusesADestroyedMeshAndTakesTheBlocksSheet)
{
    using DrawFn = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, const Matrix4x4f*, ScriptingObjectPtr,
                            int32_t, int32_t, ScriptingObjectPtr);
    // Fetches the native entry point by its registered name and calls it without the managed
    // DrawMesh in front. The function type has to match the binding's real signature, since the
    // cast cannot check it.
    auto draw = reinterpret_cast<DrawFn>(const_cast<void*>(
        FindIcallFunction("RazezAraruz.Rendering.CommandBuffer::INTERNAL_CALL_Internal_DrawMesh")));
    ASSERT_NE(draw, nullptr);
    RR::CommandBuffer* buffer = NewBuffer();
    RA::Mesh* destroyed = NewMesh(1);
    DestroyObjectImmediately(NativePtrFromManagedObject(ScriptingObjectPtr(destroyed)));
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);

    // The cast gives both list entries one type, without which the loop's list could not be
    // deduced.
    for (RA::Mesh* refused : {static_cast<RA::Mesh*>(nullptr), destroyed})
    {
        ScriptingExceptionPtr raised =
            CatchManaged([&] { draw(buffer, refused, &identity, nullptr, 0, 0, nullptr); });
        // The managed member reports a missing mesh as an ArgumentNullException. The binding has
        // its own check and raises a different class with a fixed message.
        EXPECT_EQ(ExceptionClassName(raised), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(raised), "mesh is null");
    }
    EXPECT_EQ(StreamSize(buffer), 0u);

    RA::MaterialPropertyBlock* block = RA::MaterialPropertyBlock::New();
    block->SetFloat(FastPropertyNameFromString("_Glow"), 2.0f);
    RA::Mesh* mesh = NewMesh(1);
    buffer->DrawMesh(mesh, RA::Matrix4x4::get_identity(), NewWrapped<RA::Material, ::Material>(), 0, 0,
                     block);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 1u);
    // The block becomes the buffer's first property sheet, index 0, where the draws without a
    // block recorded -1.
    EXPECT_EQ(RecordOf<RenderCommandDrawMesh>(commands[0]).sheetIndex, 0);
    EXPECT_EQ(Native(buffer).GetPropertySheets().size(), 1u);
    block->Dispose();
}

TEST_F(CommandBufferScriptBindings, SetRenderTargetChecksItsArgumentsBeforeRecording)
{
    RR::CommandBuffer* buffer = NewBuffer();
    const RenderTargetIdentifier temp = RenderTargetIdentifier::Of(9);
    const RenderTargetIdentifier depth = RenderTargetIdentifier::Of(RenderTargetKind::Depth);
    using L = RenderBufferLoadAction;
    using S = RenderBufferStoreAction;

    // Clear is refused as a load action for the colour and for the depth target. A mip level below
    // 0 is refused, and so is a depth slice of -2, although -1 is accepted further down. Arrays
    // must hold between 1 and 8 targets, so both 0 and 9 fail.
    const std::function<void()> refused[] = {
        [&] { buffer->SetRenderTarget(temp, L::Clear, S::Store); },
        [&] { buffer->SetRenderTarget(temp, L::Clear, S::Store, depth, L::Load, S::Store); },
        [&] { buffer->SetRenderTarget(temp, L::Load, S::Store, depth, L::Clear, S::Store); },
        [&] { buffer->SetRenderTarget(temp, 0, RA::CubemapFace::Unknown, -2); },
        [&] { buffer->SetRenderTarget(temp, -1, RA::CubemapFace::Unknown, 0); },
        [&] { buffer->SetRenderTarget(Identifiers(0, temp), depth); },
        [&] { buffer->SetRenderTarget(Identifiers(9, temp), depth); },
    };
    for (size_t i = 0; i < std::size(refused); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(ExceptionClassName(CatchManaged(refused[i])), "System.ArgumentException");
        EXPECT_EQ(StreamSize(buffer), 0u);
    }
    // A null array is no argument error like the empty one: it raises a NullReferenceException.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { buffer->SetRenderTarget(nullptr, depth); })),
              "System.NullReferenceException");

    // Lowest accepted depth slice: -1 is kept in the record as it is.
    buffer->SetRenderTarget(temp, 2, RA::CubemapFace::NegativeY, -1);
    buffer->SetRenderTarget(temp, L::DontCare, S::DontCare, depth, L::Load, S::Resolve);
    buffer->SetRenderTarget(Identifiers(8, temp), depth);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 3u);
    const auto single = RecordOf<RenderCommandSetRenderTarget>(commands[0]);
    EXPECT_EQ(single.identifierType, int32_t(RenderTargetKind::PropertyName));
    EXPECT_EQ(single.identifierNameID, 9);
    EXPECT_EQ(single.mipLevel, 2);
    EXPECT_EQ(single.cubeFace, int32_t(RA::CubemapFace::NegativeY));
    EXPECT_EQ(single.depthSlice, -1);
    // One colour with its own depth target uses the multi-target record with a count of 1. Only
    // the form that names a mip, face and slice is read back as the single-target record here.
    const auto colorDepth = RecordOf<RenderCommandSetRenderTargetMulti>(commands[1]);
    EXPECT_EQ(colorDepth.colorCount, 1);
    // The actions are stored as their plain numbers: DontCare is 2 as a load action and 3 as a
    // store action, and Resolve is 1.
    EXPECT_EQ(colorDepth.colorLoadActions[0], 2);
    EXPECT_EQ(colorDepth.colorStoreActions[0], 3);
    EXPECT_EQ(colorDepth.depthType, kBuiltinRTDepth);
    EXPECT_EQ(colorDepth.depthStoreAction, 1);
    const auto multi = RecordOf<RenderCommandSetRenderTargetMulti>(commands[2]);
    EXPECT_EQ(multi.colorCount, 8);
    // First and last element of the 100 to 107 run, which shows that all eight kept their order.
    EXPECT_EQ(multi.colorNameIDs[0], 100);
    EXPECT_EQ(multi.colorNameIDs[7], 107);
}

TEST_F(CommandBufferScriptBindings, TheMultiTargetBindingRefusesMoreThanEightAndShortActionArrays)
{
    // A device that reports more targets than a buffer records: the engine's limit holds.
    GetGraphicsCaps().maxRenderTargets = 16;
    RR::CommandBuffer* buffer = NewBuffer();
    const RenderTargetIdentifier temp = RenderTargetIdentifier::Of(9);
    const RenderTargetIdentifier depth = RenderTargetIdentifier::Of(RenderTargetKind::Depth);
    // Nine targets are within the 16 that the device reports, so the earlier device check lets
    // them through and the fixed limit of 8 is what refuses them.
    ScriptingExceptionPtr tooMany =
        CatchManaged([&] { buffer->SetRenderTarget(Identifiers(9, temp), depth); });
    EXPECT_EQ(ExceptionClassName(tooMany), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(tooMany), "colors.Length must not be greater than 8");
    EXPECT_EQ(StreamSize(buffer), 0u);

    // Three colours but only two load actions: reading an action for the third colour would run
    // past the array, so the call has to be refused first.
    scripting::Array* shortLoads = NewArray<RenderBufferLoadAction>(2);
    scripting::Array* stores = NewArray<RenderBufferStoreAction>(3);
    ScriptingExceptionPtr shortArray = CatchManaged(
        [&]
        {
            buffer->SetRenderTargetMulti_Internal(Identifiers(3, temp), depth, shortLoads, stores,
                                                  RenderBufferLoadAction::Load,
                                                  RenderBufferStoreAction::Store);
        });
    EXPECT_EQ(ExceptionClassName(shortArray), "System.ArgumentException");
    EXPECT_EQ(StreamSize(buffer), 0u);

    // Only the last store action is set. The other two keep the zero that a new array starts with.
    static_cast<int32_t*>(scripting::ArrayElementAddress(stores, 2))[0] = 3;
    // A null action array is allowed, unlike a short one, and its actions are recorded as 0.
    buffer->SetRenderTargetMulti_Internal(Identifiers(3, temp), depth, nullptr, stores,
                                          RenderBufferLoadAction::Load, RenderBufferStoreAction::Store);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 1u);
    const auto multi = RecordOf<RenderCommandSetRenderTargetMulti>(commands[0]);
    EXPECT_EQ(multi.colorCount, 3);
    EXPECT_EQ(multi.colorStoreActions[2], 3);
    EXPECT_EQ(multi.colorLoadActions[2], 0);
}

TEST_F(CommandBufferScriptBindings, ComputeCallsCheckTheShaderFirstThenTheKernelThenTheReceiver)
{
    RR::CommandBuffer* buffer = NewBuffer();
    auto* shader = NewWrapped<RA::ComputeShader, ::ComputeShader>();
    RR::CommandBuffer* released = NewBuffer();
    released->Dispose();

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* exceptionClass;
        const char* message;
    };
    // Several cases carry two faults at once, and the one that gets reported reveals the order. A
    // null shader wins over a bad kernel and over a released buffer, a negative kernel wins over a
    // released buffer, and the receiver is reported only when both of those are fine.
    const Case cases[] = {
        {"null shader, bad kernel", [&] { buffer->DispatchCompute(nullptr, -1, 1, 1, 1); },
         "System.NullReferenceException", "computeShader is null"},
        {"null shader on a released buffer", [&] { released->DispatchCompute(nullptr, 0, 1, 1, 1); },
         "System.NullReferenceException", "computeShader is null"},
        {"kernel -1", [&] { buffer->DispatchCompute(shader, -1, 1, 1, 1); }, "System.ArgumentException",
         "kernelIndex is negative"},
        {"kernel -1 on a released buffer", [&] { released->DispatchCompute(shader, -1, 1, 1, 1); },
         "System.ArgumentException", "kernelIndex is negative"},
        {"released buffer", [&] { released->DispatchCompute(shader, 0, 1, 1, 1); },
         "System.NullReferenceException", "GetRef"},
        {"vector, null shader",
         [&] {
             buffer->SetComputeVectorParam(nullptr, 1, RA::Vector4{1, 2, 3, 4});
         },
         "System.NullReferenceException", "computeShader is null"},
        {"texture, negative kernel",
         [&] { buffer->SetComputeTextureParam(shader, -2, Text("_T"), RenderTargetIdentifier::Of(4)); },
         "System.ArgumentException", "kernelIndex is negative"},
        {"buffer, null compute buffer",
         [&] { buffer->SetComputeBufferParam(shader, 0, Text("_B"), nullptr); },
         "System.NullReferenceException", "GetRef"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingExceptionPtr raised = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(raised), c.exceptionClass);
        EXPECT_EQ(ExceptionMessage(raised), c.message);
        // Only the live buffer can be measured, since the released one has no stream left to look
        // at.
        EXPECT_EQ(StreamSize(buffer), 0u);
    }

    scripting::Array* floats = NewArray<float>(3);
    // Takes the address of element 0 and steps on to the third float, which is the one checked in
    // the payload later.
    static_cast<float*>(scripting::ArrayElementAddress(floats, 0))[2] = 2.5f;
    buffer->SetComputeFloatParams(shader, Text("_F"), floats);
    // A null array is not refused: the command is recorded with no bytes behind it.
    buffer->SetComputeFloatParams(shader, Text("_None"), nullptr);
    buffer->SetComputeVectorParam(shader, Text("_V"), RA::Vector4{1, 2, 3, 4});
    buffer->DispatchCompute(shader, 1, 4, 2, 1);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 4u);
    const int32_t shaderID = InstanceIDOf(shader);
    struct Value
    {
        const char* name;
        int32_t bytes;
    };
    // Three floats take 12 bytes, a null array none and a vector of four floats 16. The same
    // number must appear in the record and as the payload length seen by the reader.
    const Value values[] = {{"_F", 12}, {"_None", 0}, {"_V", 16}};
    for (size_t i = 0; i < std::size(values); ++i)
    {
        SCOPED_TRACE(values[i].name);
        const auto value = RecordOf<RenderCommandSetComputeValueParam>(commands[i]);
        EXPECT_EQ(value.computeShaderInstanceID, shaderID);
        EXPECT_EQ(value.nameID, FastPropertyNameFromString(values[i].name));
        EXPECT_EQ(value.byteCount, values[i].bytes);
        EXPECT_EQ(commands[i].payload, size_t(values[i].bytes));
    }
    float third = 0;
    // The payload starts right after the fixed record, and the third float lies 8 bytes into it.
    // The bytes are copied because nothing promises float alignment there.
    std::memcpy(&third, commands[0].record + sizeof(RenderCommandSetComputeValueParam) + 8, 4);
    EXPECT_EQ(third, 2.5f);
    const auto dispatch = RecordOf<RenderCommandDispatchCompute>(commands[3]);
    EXPECT_EQ(dispatch.kernelIndex, 1);
    EXPECT_EQ(dispatch.threadGroupsX, 4);
    EXPECT_EQ(dispatch.threadGroupsY, 2);
}

TEST_F(CommandBufferScriptBindings, AComputeBufferWhoseHandleIsClearedRaisesGetRef)
{
    RA::ComputeBuffer* computeBuffer = RA::ComputeBuffer::New(4, 16);
    EXPECT_EQ(computeBuffer->get_count(), 4);
    // The handle is set aside and put back before Release. Otherwise Release would find a null
    // handle and the native block would have no owner left to free it.
    void* block = computeBuffer->m_Ptr;
    computeBuffer->m_Ptr = nullptr;
    ScriptingExceptionPtr raised = CatchManaged([&] { computeBuffer->get_count(); });
    EXPECT_EQ(ExceptionClassName(raised), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(raised), "GetRef");
    computeBuffer->m_Ptr = block;
    computeBuffer->Release();
}

TEST_F(CommandBufferScriptBindings, IdentifierConstructorsNameTheirKinds)
{
    auto* plain = NewWrapped<RA::Texture, ::Texture2D>();
    auto* renderTexture = NewWrapped<RA::Texture, ::RenderTexture>();
    auto* destroyed = NewWrapped<RA::Texture, ::Texture2D>();
    DestroyObjectImmediately(NativePtrFromManagedObject(ScriptingObjectPtr(destroyed)));

    struct Case
    {
        const char* name;
        RenderTargetIdentifier identifier;
        RenderTargetKind kind;
        int32_t propertyId, instanceId;
    };
    // An identifier uses at most one of its two IDs: the property ID is -1 when no name is meant,
    // and the instance ID is 0 when no texture is. Both textures are passed as plain Texture
    // wrappers, so the kind has to come from the engine object. A destroyed texture ends up like a
    // null one, as None.
    const Case cases[] = {
        {"kind", RenderTargetIdentifier::op_Implicit(RenderTargetKind::CameraTarget),
         RenderTargetKind::CameraTarget, -1, 0},
        {"engine kind without a name", RenderTargetIdentifier::Of(RenderTargetKind(12)), RenderTargetKind(12),
         -1, 0},
        {"property id", RenderTargetIdentifier::op_Implicit(7), RenderTargetKind::PropertyName, 7, 0},
        {"plain texture", RenderTargetIdentifier::op_Implicit(plain), RenderTargetKind::BindableTexture, -1,
         InstanceIDOf(plain)},
        {"render texture", RenderTargetIdentifier::Of(renderTexture), RenderTargetKind::RenderTexture, -1,
         InstanceIDOf(renderTexture)},
        {"destroyed texture", RenderTargetIdentifier::Of(destroyed), RenderTargetKind::None, -1, 0},
        {"null texture", RenderTargetIdentifier::Of(static_cast<RA::Texture*>(nullptr)),
         RenderTargetKind::None, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.identifier.m_Kind, c.kind);
        EXPECT_EQ(c.identifier.m_PropertyId, c.propertyId);
        EXPECT_EQ(c.identifier.m_InstanceId, c.instanceId);
        EXPECT_EQ(c.identifier.m_BufferPointer, nullptr);
        EXPECT_EQ(c.identifier.m_MipLevel, 0);
        EXPECT_EQ(c.identifier.m_CubeFace, RA::CubemapFace::Unknown);
        EXPECT_EQ(c.identifier.m_DepthSlice, 0);
    }
    // Wrapping an existing identifier keeps what it names and replaces only the mip, face and
    // slice.
    const RenderTargetIdentifier narrowed =
        RenderTargetIdentifier::Of(RenderTargetIdentifier::Of(plain), 3, RA::CubemapFace::PositiveZ, 2);
    EXPECT_EQ(narrowed.m_Kind, RenderTargetKind::BindableTexture);
    EXPECT_EQ(narrowed.m_InstanceId, InstanceIDOf(plain));
    EXPECT_EQ(narrowed.m_MipLevel, 3);
    EXPECT_EQ(narrowed.m_CubeFace, RA::CubemapFace::PositiveZ);
    EXPECT_EQ(narrowed.m_DepthSlice, 2);
}

TEST_F(CommandBufferScriptBindings, IdentifierEqualityHashAndText)
{
    const RenderTargetIdentifier seven = RenderTargetIdentifier::Of(7);
    // The kind of a property name is -4 and the multiplier is 23, applied twice to the kind and
    // once to the property ID: -4 * 529 is -2116, plus 7 * 23 = 161, gives -1955. The instance ID
    // adds 0.
    EXPECT_EQ(seven.GetHashCode(), -4 * 529 + 7 * 23);
    EXPECT_EQ(seven.GetHashCode(), -1955);
    // Differs from the first identifier in its slice alone. Equality looks at the slice but the
    // hash does not, which is allowed, as unequal values may share a hash.
    const RenderTargetIdentifier otherSlice =
        RenderTargetIdentifier::Of(seven, 0, RA::CubemapFace::Unknown, 1);
    EXPECT_FALSE(seven.Equals(otherSlice));
    EXPECT_EQ(seven.GetHashCode(), otherSlice.GetHashCode());
    EXPECT_TRUE(seven.Equals(RenderTargetIdentifier::Of(7)));
    // Wraps around rather than overflowing.
    RenderTargetIdentifier large = RenderTargetIdentifier::Of(0x7fffffff);
    // The expected value is computed unsigned because signed overflow is undefined in C++. The sum
    // wraps to 2147481509, which fits a signed 32-bit integer again.
    EXPECT_EQ(large.GetHashCode(), int32_t(uint32_t(-4) * 529u + 0x7fffffffu * 23u));

    scripting::ClassRecord* klass = scripting::ManagedClassOf<RenderTargetIdentifier>::Get();
    RenderTargetIdentifier copy = seven;
    // Goes through the overload that takes any object, where the boxed value must have the
    // identifier's class before its fields are compared.
    EXPECT_TRUE(seven.Equals(scripting::ValueBox(klass, &copy)));
    EXPECT_FALSE(seven.Equals(scripting::ValueBox(klass, &otherSlice)));
    // An object of another class and a null both answer false and do not raise.
    EXPECT_FALSE(seven.Equals(static_cast<scripting::Object*>(Text("7"))));
    EXPECT_FALSE(seven.Equals(static_cast<scripting::Object*>(nullptr)));

    std::string text;
    scripting::StringToUtf8(seven.ToString(), text);
    // The text is the kind's name, the property ID and the instance ID, separated by spaces.
    EXPECT_EQ(text, "PropertyName 7 0");
}
TEST_F(CommandBufferScriptBindings, TheMarkerSampleRecordsOneFlatQuadWhileEnabled)
{
    auto* object = static_cast<RA::GameObject*>(scripting::ObjectNew(RA::GameObject::ManagedClass()));
    object->ConstructWithName(Text("marker"));
    DestroyAtTearDown(InstanceIDOf(object));
    object->get_transform()->set_position(RA::Vector3{1, 2, 3});
    // Has to exist before AddComponent, because the component is enabled during that call and
    // writes its messages then.
    LogCapture log;
    auto* marker = static_cast<Samples::MarkerCommandBuffer*>(
        object->AddComponent(scripting::ClassGetSystemType(Samples::MarkerCommandBuffer::ManagedClass())));
    ASSERT_NE(marker, nullptr);

    // Enabled without a material: a named, empty buffer; without a main camera it is not attached.
    EXPECT_EQ(log.Count(Samples::kMarkerNoMaterialText), 1u);
    EXPECT_EQ(log.Count(Samples::kMarkerNoCameraText), 1u);
    EXPECT_EQ(marker->get_attachedCamera(), nullptr);
    ASSERT_NE(marker->get_buffer(), nullptr);
    EXPECT_EQ(Native(marker->get_buffer()).GetName(), Samples::kMarkerBufferName);
    EXPECT_EQ(StreamSize(marker->get_buffer()), 0u);

    // The recording is made on enabling, so the material and size set below take effect only after
    // this off and on.
    marker->set_enabled(false);
    EXPECT_EQ(marker->get_buffer(), nullptr);
    auto* material = NewWrapped<RA::Material, ::Material>();
    marker->material = material;
    marker->size = 2.0f;
    marker->set_enabled(true);

    RR::CommandBuffer* buffer = marker->get_buffer();
    ASSERT_NE(buffer, nullptr);
    // With no main camera to attach to, the script's handle is the only owner.
    EXPECT_EQ(Native(buffer).GetRefCount(), 1);
    const std::vector<ReadCommand> commands = ReadAll(buffer);
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].kind, int32_t(RenderCommandType::kDrawMesh));
    const auto draw = RecordOf<RenderCommandDrawMesh>(commands[0]);
    EXPECT_EQ(Native(buffer).GetMaterials()[size_t(draw.materialIndex)], InstanceIDOf(material));
    EXPECT_EQ(draw.subMeshIndex, 0);
    EXPECT_EQ(draw.shaderPass, 0);
    // The transform's matrix: its translation in the last column.
    EXPECT_EQ(draw.matrix[12], 1.0f);
    EXPECT_EQ(draw.matrix[13], 2.0f);
    EXPECT_EQ(draw.matrix[14], 3.0f);

    // Saved now because the buffer that knows the mesh is released on disabling, and the ID is
    // needed afterwards to show that the quad is gone.
    const int32_t quadID = Native(buffer).GetDrawRecords()[0].meshInstanceID;
    Object* quadObject = InstanceIDMapFind(quadID);
    ASSERT_NE(quadObject, nullptr);
    ASSERT_TRUE(quadObject->Is<::Mesh>());
    const ::Mesh& quad = *static_cast<::Mesh*>(quadObject);
    EXPECT_EQ(quad.GetVertexCount(), 4u);
    EXPECT_EQ(MeshGetSubMeshCount(quad), 1u);
    RA::Mesh* managedQuad = marker->m_Quad;
    ASSERT_NE(managedQuad, nullptr);
    // Six indices make two triangles over the four shared corners.
    EXPECT_EQ(scripting::ArrayLength(managedQuad->get_triangles()), 6u);
    const RA::Bounds bounds = managedQuad->get_bounds();
    // Extents are half sizes, so a quad of size 2 reaches 1 in x and y and has no depth.
    EXPECT_EQ(bounds.m_Extents.x, 1.0f);
    EXPECT_EQ(bounds.m_Extents.y, 1.0f);
    EXPECT_EQ(bounds.m_Extents.z, 0.0f);
    EXPECT_EQ(log.Count("MarkerCommandBuffer recorded a 2.000 quad into 'Marker'"), 1u);

    // Disabled: the buffer is released and the quad destroyed.
    marker->set_enabled(false);
    EXPECT_EQ(marker->get_buffer(), nullptr);
    EXPECT_EQ(InstanceIDMapFind(quadID), nullptr);
    // Adding the component may have produced a script object for its class. It is not tied to the
    // marker, so it is handed to the fixture for destruction if there is one.
    if (MonoScript* script = FindMonoScriptByClass(Samples::MarkerCommandBuffer::ManagedClass()))
        DestroyAtTearDown(script->GetInstanceID());
}

TEST_F(CommandBufferScriptBindings, TheMarkerSampleAttachesItsBufferToTheMainCameraWhileEnabled)
{
    GameObject* cameraObject = NewGameObject("Camera");
    // The tag is what makes this the main camera, and it is set before the marker is added, since
    // the marker looks for its camera while being enabled.
    GameObjectSetTag(*cameraObject, kMainCameraTag);
    core::string error(kMemString);
    auto* camera =
        static_cast<::Camera*>(AddComponent(*cameraObject, ::Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr) << error.c_str();

    auto* object = static_cast<RA::GameObject*>(scripting::ObjectNew(RA::GameObject::ManagedClass()));
    object->ConstructWithName(Text("marker"));
    DestroyAtTearDown(InstanceIDOf(object));
    LogCapture log;
    auto* marker = static_cast<Samples::MarkerCommandBuffer*>(
        object->AddComponent(scripting::ClassGetSystemType(Samples::MarkerCommandBuffer::ManagedClass())));
    ASSERT_NE(marker, nullptr);
    // Zero here, where the test without a camera counted one, shows that the lookup found the
    // tagged camera.
    EXPECT_EQ(log.Count(Samples::kMarkerNoCameraText), 0u);

    RR::CommandBuffer* buffer = marker->get_buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(marker->get_attachedCamera(), static_cast<RA::Camera*>(ManagedObjectForNative(camera)));
    EXPECT_EQ(camera->GetCommandBufferCount(), 1u);
    const dynamic_array<RenderingCommandBuffer*>& attached =
        camera->GetCommandBuffers(Samples::kMarkerCameraEvent);
    ASSERT_EQ(attached.size(), 1u);
    // The camera holds the very native buffer behind the script's handle, not a copy of it.
    EXPECT_EQ(attached[0], &Native(buffer));
    EXPECT_EQ(Native(buffer).GetRefCount(), 2) << "the script's handle and the camera's entry";

    // Disabled: detached before the handle is disposed, so nothing is left on the camera.
    marker->set_enabled(false);
    EXPECT_EQ(camera->GetCommandBufferCount(), 0u);
    EXPECT_EQ(marker->get_attachedCamera(), nullptr);

    // Enabled again with a material: the new recording is attached in its place.
    marker->material = NewWrapped<RA::Material, ::Material>();
    marker->set_enabled(true);
    ASSERT_NE(marker->get_buffer(), nullptr);
    ASSERT_EQ(camera->GetCommandBuffers(Samples::kMarkerCameraEvent).size(), 1u);
    // Enabling made a new buffer, so the entry is compared with the marker's current one and not
    // with the pointer taken earlier, whose handle was disposed.
    EXPECT_EQ(camera->GetCommandBuffers(Samples::kMarkerCameraEvent)[0], &Native(marker->get_buffer()));
    EXPECT_EQ(Kinds(marker->get_buffer()), (std::vector<int32_t>{int32_t(RenderCommandType::kDrawMesh)}));

    // A camera destroyed while the marker is enabled: disabling then only releases the buffer.
    DestroyObjectImmediately(camera);
    marker->set_enabled(false);
    EXPECT_EQ(marker->get_buffer(), nullptr);
    if (MonoScript* script = FindMonoScriptByClass(Samples::MarkerCommandBuffer::ManagedClass()))
        DestroyAtTearDown(script->GetInstanceID());
}
} // namespace
} // namespace enginetests
