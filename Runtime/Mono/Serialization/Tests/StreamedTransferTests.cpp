// The streamed write and read of script instances: the exact bytes of each stored form, write→read
// round trips, and the reader's answers to bad data (truncated streams, corrupt counts, Booleans
// stored as other bytes, references to wrappers of another class, a throwing OnAfterDeserialize).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Serialization/StreamedWriteConverters.h"
#include "Runtime/Mono/Serialization/Tests/SerializationTestEnvironment.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace streamfixture
{
// One name ties together the registration of the fixture classes below, the warm-up list and the
// assembly that StreamedTransferTest::SetUp adds. A fixture class registered under a different
// name would be missed by the last two.
inline constexpr const char* kAssembly = "StreamedTransferTests.dll";
inline constexpr const char* kNamespace = "StreamedFixture";

using RazezAraruz::MonoBehaviour;

// The smallest layout that shows padding: a Boolean followed by an int, stored as eight bytes
// because the Boolean is padded to four.
struct BoolInt : MonoBehaviour
{
    SCRIPTING_OBJECT(BoolInt, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/BoolInt.members.inc"
};
// A single string field and nothing behind it, so the stream is just one length, the text and its
// padding. The string form, the kept-string cases and the corrupt string length all use it.
struct Text : MonoBehaviour
{
    SCRIPTING_OBJECT(Text, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Text.members.inc"
};
// Two arrays stored one after the other, the ints first and the bytes second. The bad-count tests
// rely on that order: a refused count in the first shows what the second then reads.
struct Arrays : MonoBehaviour
{
    SCRIPTING_OBJECT(Arrays, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Arrays.members.inc"
};
// A list of 16-bit values, which tests both the difference between count and capacity and a stored
// element narrower than the four-byte alignment.
struct ShortList : MonoBehaviour
{
    SCRIPTING_OBJECT(ShortList, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ShortList.members.inc"
};
// The matrix is stored first and the four-byte colour directly behind it, at byte 64.
struct Values : MonoBehaviour
{
    SCRIPTING_OBJECT(Values, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Values.members.inc"
};
// The int behind the gradient shows that writer and reader both move past exactly the gradient's
// bytes; a size off by a few would change what the int receives.
struct GradientHolder : MonoBehaviour
{
    SCRIPTING_OBJECT(GradientHolder, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/GradientHolder.members.inc"
};
// Holds an array of StreamFixtureFlagItem, whose Boolean keeps the array from being stored as a
// plain copy of its memory.
struct Items : MonoBehaviour
{
    SCRIPTING_OBJECT(Items, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Items.members.inc"
};
// Every value row, arrays of several element kinds, a nested struct, a wrapped value and a reference.
struct Everything : MonoBehaviour
{
    // The order of the members matters to the tests. The round trip compares the memory from the
    // first vector up to ints in one go, the truncation test counts on an int and a float in the
    // first eight bytes, and StreamedCorruptCount needs strings to follow ints directly.
    SCRIPTING_OBJECT(Everything, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Everything.members.inc"
};
// Stored as a curve, then an array of curves, then a gradient. The gradient must stay last, since
// a test below takes it from the final 168 bytes of a written stream.
struct Curves : MonoBehaviour
{
    SCRIPTING_OBJECT(Curves, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Curves.members.inc"
};
// One reference and one array of references. A stored reference takes twelve bytes, so an empty
// array behind a single reference makes a stream of sixteen.
struct References : MonoBehaviour
{
    SCRIPTING_OBJECT(References, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/References.members.inc"
};
// ISerializationCallbackReceiver: OnAfterDeserialize throws after recording that it ran.
struct Throwing : MonoBehaviour
{
    SCRIPTING_OBJECT(Throwing, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Throwing.members.inc"
};

inline void Throwing::OnBeforeSerialize() {}
inline void Throwing::OnAfterDeserialize()
{
    // Counted before the throw, so a test can tell a callback that ran and threw from one that was
    // not called at all.
    ++afterCalls;
    scripting::Raise(scripting::ExceptionNewArgument("refused", "value"));
}
// A serializable class that stores no field (its one field is not serialized), and a script holding
// an array of it.
struct Hollow : scripting::Object
{
    SCRIPTING_OBJECT(Hollow, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsHollow.members.inc"
};
// The int stored after the array tells whether the reader went on behind it or refused the rest of
// the object.
struct Hollows : MonoBehaviour
{
    SCRIPTING_OBJECT(Hollows, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Hollows.members.inc"
};
// Two arrays of the empty class in one object, followed by an int, to show that both draw on one
// shared limit.
struct HollowPair : MonoBehaviour
{
    SCRIPTING_OBJECT(HollowPair, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/HollowPair.members.inc"
};
} // namespace streamfixture

// A Boolean and an int. In memory three unused bytes lie between them, and in the stream three
// zero bytes take that place, so an element is stored in eight bytes.
struct StreamFixtureFlagItem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamFixtureFlagItem.members.inc"
};
struct StreamFixtureShortBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamFixtureShortBuffer.members.inc"
    // Together with the one element that the member table declares, these two make a buffer of
    // three 16-bit values. The registered type names just the first element, so the remaining
    // capacity has to be given here as plain storage.
    int16_t rest[2];
};
// Puts an int behind the fixed buffer, which shows whether the reader stood at the right byte
// after skipping or padding the stored elements.
struct StreamFixtureBufferHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamFixtureBufferHolder.members.inc"
};
// Plain values from end to end: an array of it is stored as its memory.
struct StreamFixturePoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamFixturePoint.members.inc"
};
SCRIPTING_DECLARE_VALUE_TYPE(StreamFixturePoint)
SCRIPTING_DECLARE_VALUE_TYPE(StreamFixtureFlagItem)
SCRIPTING_DECLARE_VALUE_TYPE(StreamFixtureShortBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(StreamFixtureBufferHolder)

namespace streamfixture
{
// An array of plain structs with an int behind it; the int must still be found after the array was
// read in one copy.
struct Points : MonoBehaviour
{
    SCRIPTING_OBJECT(Points, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Points.members.inc"
};
struct BufferScript : MonoBehaviour
{
    SCRIPTING_OBJECT(BufferScript, MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsBufferScript.members.inc"
};
} // namespace streamfixture

namespace
{
using namespace streamfixture;

// Runs while static objects are initialised, ahead of the environment that reads the list. A call
// from inside a test would come too late to put these classes into the memory baseline.
[[maybe_unused]] const bool s_WarmedUp = serializationtests::RegisterWarmUpAssembly(streamfixture::kAssembly);

// Finds a core module class by its managed name and passes the lookup's result on unchecked, so a
// caller that is not sure of the name has to test for null.
scripting::ClassRecord* CoreClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}
// The returned type record is part of the array class record, so it lives as long as that class
// does. Asking for it also makes the array class, and ShortList's registration calls it for that
// effect alone.
const scripting::TypeRecord* ArrayTypeOf(scripting::ClassRecord* element)
{
    return &scripting::ArrayClassOf(element, 1)->m_Type;
}
} // namespace

using streamfixture::kAssembly;
using streamfixture::kNamespace;

// The member list of a class is included three times: inside the struct, at namespace scope and
// inside the registration body. The macro defined just before the include picks the part. This
// middle use names the class and has to sit in the namespace of that class, which is why the
// fixtures in streamfixture reopen it below.
#define SCRIPTING_MEMBERS_DEFINE StreamFixtureFlagItem
#include "Runtime/Mono/Serialization/Tests/StreamFixtureFlagItem.members.inc"

// The managed name differs from the C++ name, and the managed one is what lookups by name have to
// use. The serializable flag marks the struct as one whose fields may be stored, which the Items
// tests depend on.
SCRIPTING_VALUE_TYPE(StreamFixtureFlagItem, streamfixture::kNamespace, "FlagItem", streamfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamFixtureFlagItem.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE StreamFixturePoint
#include "Runtime/Mono/Serialization/Tests/StreamFixturePoint.members.inc"

SCRIPTING_VALUE_TYPE(StreamFixturePoint, streamfixture::kNamespace, "Point", streamfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamFixturePoint.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Points
#include "Runtime/Mono/Serialization/Tests/Points.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Points, streamfixture::kNamespace, "Points", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Points.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE StreamFixtureShortBuffer
#include "Runtime/Mono/Serialization/Tests/StreamFixtureShortBuffer.members.inc"

SCRIPTING_VALUE_TYPE(StreamFixtureShortBuffer, streamfixture::kNamespace, "<buffer>e__FixedBuffer",
                     streamfixture::kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamFixtureShortBuffer.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE StreamFixtureBufferHolder
#include "Runtime/Mono/Serialization/Tests/StreamFixtureBufferHolder.members.inc"

SCRIPTING_VALUE_TYPE(StreamFixtureBufferHolder, streamfixture::kNamespace, "BufferHolder",
                     streamfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamFixtureBufferHolder.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE BoolInt
#include "Runtime/Mono/Serialization/Tests/BoolInt.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::BoolInt, streamfixture::kNamespace, "BoolInt", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/BoolInt.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Text
#include "Runtime/Mono/Serialization/Tests/Text.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Text, streamfixture::kNamespace, "Text", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Text.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Arrays
#include "Runtime/Mono/Serialization/Tests/Arrays.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Arrays, streamfixture::kNamespace, "Arrays", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Arrays.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE ShortList
#include "Runtime/Mono/Serialization/Tests/ShortList.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::ShortList, streamfixture::kNamespace, "ShortList", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ShortList.members.inc"
    // The item array class of the list, made with the fixture (before any test's memory baseline).
    ArrayTypeOf(scripting::Int16Class());
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Values
#include "Runtime/Mono/Serialization/Tests/Values.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Values, streamfixture::kNamespace, "Values", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Values.members.inc"
}
namespace streamfixture
{
// Takes the address of a member of the class record straight away, so Gradient must already be
// registered in the core module when this is called.
const scripting::TypeRecord* GradientFieldType()
{
    return &CoreClass("Gradient")->m_Type;
}

#define SCRIPTING_MEMBERS_DEFINE GradientHolder
#include "Runtime/Mono/Serialization/Tests/GradientHolder.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::GradientHolder, streamfixture::kNamespace, "GradientHolder",
                streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/GradientHolder.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Items
#include "Runtime/Mono/Serialization/Tests/Items.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Items, streamfixture::kNamespace, "Items", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Items.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE BufferScript
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsBufferScript.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::BufferScript, streamfixture::kNamespace, "BufferScript",
                streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsBufferScript.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Everything
#include "Runtime/Mono/Serialization/Tests/Everything.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Everything, streamfixture::kNamespace, "Everything", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Everything.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Curves
#include "Runtime/Mono/Serialization/Tests/Curves.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Curves, streamfixture::kNamespace, "Curves", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Curves.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE References
#include "Runtime/Mono/Serialization/Tests/References.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::References, streamfixture::kNamespace, "References", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/References.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Hollow
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsHollow.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Hollow, streamfixture::kNamespace, "Hollow", streamfixture::kAssembly)
{
    // Marks the class itself as serializable, although none of its fields is stored. This is what
    // makes an array of it a stored field whose elements take up no bytes.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StreamedTransferTestsHollow.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Hollows
#include "Runtime/Mono/Serialization/Tests/Hollows.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Hollows, streamfixture::kNamespace, "Hollows", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Hollows.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE HollowPair
#include "Runtime/Mono/Serialization/Tests/HollowPair.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::HollowPair, streamfixture::kNamespace, "HollowPair", streamfixture::kAssembly)
{
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/HollowPair.members.inc"
}
namespace streamfixture
{
#define SCRIPTING_MEMBERS_DEFINE Throwing
#include "Runtime/Mono/Serialization/Tests/Throwing.members.inc"
} // namespace streamfixture

SCRIPTING_CLASS(streamfixture::Throwing, streamfixture::kNamespace, "Throwing", streamfixture::kAssembly)
{
    // The interface is what the transfer goes by when it calls the two callback methods; the
    // methods alone, without this line, would not mark the class as a receiver.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    using namespace streamfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Throwing.members.inc"
}

// A native engine object for reference fields (its wrapper's class is chosen by the test).
class StreamedReferenceNode : public EditorExtension
{
    DECLARE_OBJECT_CLASS(StreamedReferenceNode, EditorExtension)
public:
    StreamedReferenceNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// The type number is repeated in StreamedReferenceTest::SetUp, which uses it to see whether the
// type is registered. Both places must hold the same number.
IMPLEMENT_OBJECT_CLASS(StreamedReferenceNode, 9391, "", kObjectClassNone)

namespace
{
using Bytes = std::vector<uint8_t>;

// Write and Read run the real transfer functions over streams in memory, so a test can compare
// exact bytes or feed in bytes made by hand. The fixtures for curves, references and bad counts
// build on it.
class StreamedTransferTest : public serializationtests::ManagedSerializationTest
{
protected:
    void SetUp() override
    {
        ManagedSerializationTest::SetUp();
        // Added again for every test, because the base TearDown drops the assemblies treated as
        // loaded.
        AddSerializableAssembly(kAssembly);
    }

    template <class T>
    static T* New()
    {
        // No managed constructor runs, so reference fields start out null and numbers start at
        // zero. Whatever a test finds there after a read was made by the reader.
        return static_cast<T*>(ObjectNewApiStub(T::ManagedClass()));
    }

    static Bytes Write(ScriptingObjectPtr instance, uint32_t options = 0)
    {
        // A temporary buffer that takes the stream while it is written; the caller gets a copy, so
        // this memory is released before the test goes on.
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter backend(data);
            StreamedBinaryWrite writer(options);
            writer.GetCachedWriter().Init(&backend);
            TransferManagedObjectStreamedWrite(writer, instance, ScriptingObjectGetClass(instance), nullptr);
            // The writer gathers bytes in a cache, and End passes the last of them on. The buffer
            // is complete only after this call, which is why the copy below is made outside the
            // scope.
            EXPECT_TRUE(writer.GetCachedWriter().End());
        }
        return Bytes(data.begin(), data.end());
    }

    // Reads the bytes into the instance; the answer is whether the reader ended without a failure.
    // bytesLeft, when given, receives what the read left unread of the range.
    static bool Read(ScriptingObjectPtr instance, const Bytes& bytes, uint32_t options = 0,
                     size_t* bytesLeft = nullptr)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader backend(data);
        StreamedBinaryRead reader(options);
        // The range is exactly the given bytes. A read beyond it does not reach other memory but
        // puts the reader into its failed state, on which the truncation tests depend.
        reader.GetCachedReader().InitAt(&backend, 0, data.size());
        TransferManagedObjectStreamedRead(reader, instance, ScriptingObjectGetClass(instance), nullptr);
        // Failure and the bytes left are asked for while the reader is still set up; End comes
        // after both.
        const bool failed = reader.GetCachedReader().IsFailed();
        if (bytesLeft != nullptr)
            *bytesLeft = reader.GetCachedReader().GetBytesLeft();
        reader.GetCachedReader().End();
        return !failed;
    }

    // Copying raw memory is enough for ints. The tests that fill arrays with references go through
    // ArraySetReference instead.
    static scripting::Array* IntArray(std::initializer_list<int32_t> values)
    {
        scripting::Exception* exception = nullptr;
        scripting::Array* array =
            scripting::ArrayNew(scripting::Int32Class(), static_cast<intptr_t>(values.size()), &exception);
        std::memcpy(scripting::ArrayData<int32_t>(array), values.begin(), values.size() * sizeof(int32_t));
        return array;
    }
};

// Builds a stream from 32-bit words, low byte first on any host, since it shifts instead of
// copying memory. The word 0x12345678 becomes 78 56 34 12.
Bytes Le32(std::initializer_list<uint32_t> words)
{
    Bytes out;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return out;
}

// ---- Stored forms ----

TEST_F(StreamedTransferTest, BoolThenIntStreamsOnePaddedByteThenTheInt)
{
    auto* script = New<BoolInt>();
    script->a = true;
    script->b = 7;
    // The Boolean is one byte with three zeros behind it, so the int starts at offset 4.
    EXPECT_EQ(Write(script), (Bytes{0x01, 0, 0, 0, 0x07, 0, 0, 0}));
}

// A string is stored as a 32-bit length, its UTF-8 bytes and zeros up to the next multiple of
// four. The length counts bytes, not UTF-16 units, and leaves out the padding.
TEST_F(StreamedTransferTest, StringsStreamTheirUtf8LengthAndPadAndNullIsEmpty)
{
    auto* script = New<Text>();
    script->s = scripting::StringNew("abc");
    EXPECT_EQ(Write(script), (Bytes{0x03, 0, 0, 0, 'a', 'b', 'c', 0}));
    script->s = nullptr;
    // A null string is stored just like an empty one: a length of 0 with no text and no padding
    // behind it.
    EXPECT_EQ(Write(script), (Bytes{0, 0, 0, 0}));
    // Text after an embedded NUL is not stored.
    const char16_t units[] = {u'a', u'\0', u'b'};
    script->s = scripting::StringNewUtf16(units, 3);
    EXPECT_EQ(Write(script), (Bytes{0x01, 0, 0, 0, 'a', 0, 0, 0}));
    // The same for a text that is not plain ASCII (converted to UTF-8 first), and for one too long for
    // the stack.
    const char16_t accented[] = {u'\u00e9', u'\0', u'b'};
    script->s = scripting::StringNewUtf16(accented, 3);
    // The one UTF-16 unit before the NUL turns into two UTF-8 bytes, so the length is 2 and two
    // zeros pad it. Were units counted, the length would be 1.
    EXPECT_EQ(Write(script), (Bytes{0x02, 0, 0, 0, 0xC3, 0xA9, 0, 0}));
    std::u16string longText(4096, u'x');
    longText[4000] = u'\0';
    script->s = scripting::StringNewUtf16(longText.data(), longText.size());
    const Bytes longBytes = Write(script);
    // The NUL at index 4000 cuts the 4096 units down to 4000 bytes. That is already a multiple of
    // four, so no padding follows and the stream is 4004 bytes long.
    ASSERT_EQ(longBytes.size(), 4u + 4000u);
    EXPECT_EQ(Bytes(longBytes.begin(), longBytes.begin() + 4), Le32({4000}));
}

TEST_F(StreamedTransferTest, IntAndByteArraysStreamCountElementsAndPad)
{
    auto* script = New<Arrays>();
    script->ints = IntArray({1, 2});
    scripting::Exception* exception = nullptr;
    script->bytes = scripting::ArrayNew(scripting::ByteClass(), 3, &exception);
    const uint8_t bytes[] = {5, 6, 7};
    std::memcpy(scripting::ArrayData<uint8_t>(script->bytes), bytes, 3);
    // The ints need no padding: a count of 2 and two words. The byte array after them has a count
    // of 3, three bytes and one zero to reach a multiple of four.
    Bytes expected = Le32({2, 1, 2});
    const Bytes tail{0x03, 0, 0, 0, 5, 6, 7, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Write(script), expected);

    // Null arrays are written empty and stay null.
    script->ints = nullptr;
    script->bytes = nullptr;
    // Each null array turns into one word, a count of 0. The check below makes sure that writing
    // does not leave an empty array behind in the field.
    EXPECT_EQ(Write(script), Le32({0, 0}));
    EXPECT_EQ(script->ints, nullptr);
}

TEST_F(StreamedTransferTest, AListStreamsItsCountNotItsCapacity)
{
    auto* script = New<ShortList>();
    // The list is given room for eight items but holds two. If the writer took the length of the
    // item array, the stream would have a count of 8 and six extra zeros.
    script->items = scripting::List<int16_t>::New(8);
    script->items->Add(int16_t(0x1234));
    script->items->Add(int16_t(-2));
    // The two 16-bit values fill four bytes, so there is no padding. They are stored low byte
    // first: 0x1234 as 34 12, and -2, which is 0xFFFE, as FE FF.
    EXPECT_EQ(Write(script), (Bytes{0x02, 0, 0, 0, 0x34, 0x12, 0xFE, 0xFF}));
}

TEST_F(StreamedTransferTest, MatrixStreamsRowByRowAndColor32AsItsBytes)
{
    auto* script = New<Values>();
    script->matrix = {};
    script->matrix.m01 = 2.0f; // row 0, column 1: e01
    script->color = {1, 2, 3, 4};
    const Bytes bytes = Write(script);
    // Sixteen floats make 64 bytes, and the colour adds its four single bytes without a count or
    // padding.
    ASSERT_EQ(bytes.size(), 64u + 4u);
    float stored[16];
    std::memcpy(stored, bytes.data(), sizeof(stored));
    // Row 0, column 1 has the stored index 0 * 4 + 1 = 1. In memory the matrix lies column by
    // column, where the same element has index 4, so a plain copy of the memory would fail here.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], i == 1 ? 2.0f : 0.0f) << "e" << i / 4 << i % 4;
    EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.end()), (Bytes{1, 2, 3, 4}));

    // Read back, the value lands column by column again.
    auto* copy = New<Values>();
    ASSERT_TRUE(Read(copy, bytes));
    EXPECT_EQ(copy->matrix.m01, 2.0f);
    // The mirrored element has to stay zero; a reader that forgot to swap rows and columns would
    // put the 2 here.
    EXPECT_EQ(copy->matrix.m10, 0.0f);
    EXPECT_EQ(copy->color.a, 4);
}

TEST_F(StreamedTransferTest, AGradientStreams168BytesAndReadsIntoItsWrapper)
{
    ScriptingClassPtr gradientClass = CoreClass("Gradient");
    ASSERT_NE(gradientClass, nullptr);
    // The native value lives on the stack of the test and the wrapper merely points at it, so it
    // must outlive every transfer that uses the wrapper.
    Gradient native;
    native.m_Keys[0] = {};
    native.m_Keys[0].r = 0.5f;
    native.m_ColorTimes[1] = 1234;
    native.m_Mode = kGradientModeFixed;
    // A wrapper made without its constructor, pointing at a native gradient of the test's own.
    ScriptingObjectPtr wrapper = ObjectNewApiStub(gradientClass);
    void* nativePtr = &native;
    // The first field behind the object header holds the native pointer. The pointer value itself
    // is copied there, not the gradient, which is why the address of nativePtr is passed.
    std::memcpy(reinterpret_cast<uint8_t*>(wrapper) + kScriptingFirstFieldOffset, &nativePtr,
                sizeof(nativePtr));

    auto* script = New<GradientHolder>();
    script->gradient = wrapper;
    script->after = 9;
    const Bytes bytes = Write(script);
    ASSERT_EQ(bytes.size(), 168u + 4u);
    float red = 0;
    std::memcpy(&red, bytes.data(), sizeof(red));
    EXPECT_EQ(red, 0.5f);
    uint16_t time1 = 0;
    // The colour times begin at byte 128 and take two bytes each, so the entry with index 1 is at
    // 130. The mode follows at 160 as a four-byte value.
    std::memcpy(&time1, bytes.data() + 128 + 2, sizeof(time1));
    EXPECT_EQ(time1, 1234);
    int32_t mode = 0;
    std::memcpy(&mode, bytes.data() + 160, sizeof(mode));
    EXPECT_EQ(mode, kGradientModeFixed);
    // The test did not set these two bytes, so they show values that a newly made Gradient already
    // has. Two more bytes bring the block from 166 to 168.
    EXPECT_EQ(bytes[164], 2);
    EXPECT_EQ(bytes[165], 2);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), Le32({9}));

    // Reading into an instance whose field holds a wrapper copies into that wrapper's native value.
    Gradient target;
    void* targetPtr = &target;
    ScriptingObjectPtr targetWrapper = ObjectNewApiStub(gradientClass);
    std::memcpy(reinterpret_cast<uint8_t*>(targetWrapper) + kScriptingFirstFieldOffset, &targetPtr,
                sizeof(targetPtr));
    // The wrapper is put into the field before the read. The checks then prove that the reader
    // keeps this object and fills the native value behind it, instead of making a new wrapper.
    auto* copy = New<GradientHolder>();
    copy->gradient = targetWrapper;
    ASSERT_TRUE(Read(copy, bytes));
    EXPECT_EQ(copy->gradient, targetWrapper);
    EXPECT_EQ(target.m_Keys[0].r, 0.5f);
    EXPECT_EQ(target.m_ColorTimes[1], 1234);
    EXPECT_EQ(target.m_Mode, kGradientModeFixed);
    EXPECT_EQ(copy->after, 9);
}

TEST_F(StreamedTransferTest, AStructArrayStreamsEachElementsFieldsWithTheBoolPadded)
{
    auto* script = New<Items>();
    scripting::Exception* exception = nullptr;
    script->items =
        scripting::ArrayNew(scripting::ManagedClassOf<StreamFixtureFlagItem>::Get(), 2, &exception);
    auto* items = scripting::ArrayData<StreamFixtureFlagItem>(script->items);
    items[0] = {true, 5};
    items[1] = {false, 6};
    // A count of 2, then eight bytes for each element: the flag, three zeros and the int, which is
    // 4 + 2 * 8 = 20 bytes. The zeros are written as padding rather than taken from the unused
    // bytes of the struct.
    EXPECT_EQ(Write(script), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}));

    auto* copy = New<Items>();
    ASSERT_TRUE(Read(copy, Write(script)));
    ASSERT_NE(copy->items, nullptr);
    ASSERT_EQ(scripting::ArrayLength(copy->items), 2u);
    EXPECT_TRUE(scripting::ArrayData<StreamFixtureFlagItem>(copy->items)[0].flag);
    EXPECT_EQ(scripting::ArrayData<StreamFixtureFlagItem>(copy->items)[1].value, 6);
}

TEST_F(StreamedTransferTest, A16BitFixedBufferStreamsItsWholeCapacity)
{
    auto* script = New<BufferScript>();
    script->holder.buffer = {1, {2, 3}};
    script->holder.tail = 4;
    const Bytes bytes = Write(script);
    // The count is the buffer's capacity of 3, whatever values it holds. Three 16-bit values take
    // six bytes and two zeros of padding, so the tail starts at byte 12.
    EXPECT_EQ(bytes, (Bytes{3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

    // Stored with more elements than the buffer holds: the first three land, the rest are skipped.
    auto* copy = New<BufferScript>();
    // Four stored values fill eight bytes exactly. The reader has to step over the surplus fourth
    // one, the 6, or the tail would not come out as 5.
    const Bytes longer{4, 0, 0, 0, 9, 0, 8, 0, 7, 0, 6, 0, 5, 0, 0, 0};
    ASSERT_TRUE(Read(copy, longer));
    EXPECT_EQ(copy->holder.buffer.FixedElementField, 9);
    EXPECT_EQ(copy->holder.buffer.rest[1], 7);
    EXPECT_EQ(copy->holder.tail, 5);
    // Stored with fewer: the remaining elements keep their values.
    copy->holder.buffer.rest[0] = 55;
    // Set by hand so that elements left alone can be told from elements cleared. A fixed buffer
    // cannot change its size the way an array does, so a shorter stream touches just the front of
    // it.
    copy->holder.buffer.rest[1] = 66;
    ASSERT_TRUE(Read(copy, Bytes{1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(copy->holder.buffer.FixedElementField, 4);
    EXPECT_EQ(copy->holder.buffer.rest[0], 55);
    EXPECT_EQ(copy->holder.buffer.rest[1], 66);
    EXPECT_EQ(copy->holder.tail, 1);
}

// ---- Round trips ----

void FillEverything(Everything* e)
{
    // The values are picked to use the sign and the full width of their types, so that a field
    // read with the wrong size or sign shows. For example, the negative 64-bit value below does
    // not fit in 32 bits.
    e->i32 = -12345;
    e->f32 = 1.5f;
    e->flag = true;
    e->u8 = 200;
    e->i16 = -300;
    e->i64 = -(int64_t(1) << 40);
    e->ch = u'Z';
    e->f64 = 2.25;
    e->i8 = -5;
    e->u16 = 65535;
    e->u32 = 0xDEADBEEF;
    e->u64 = 0x0123456789ABCDEFull;
    e->text = scripting::StringNew("h\xC3\xA9llo");
    e->v2 = {1, 2};
    e->v3 = {3, 4, 5};
    e->v4 = {6, 7, 8, 9};
    e->v2i = {-1, -2};
    e->v3i = {10, 20, 30};
    e->q = {0, 0, 0, 1};
    e->color = {0.1f, 0.2f, 0.3f, 0.4f};
    e->color32 = {9, 8, 7, 6};
    e->rect = {1, 2, 3, 4};
    e->rectInt = {5, 6, 7, 8};
    e->bounds = {{1, 1, 1}, {2, 2, 2}};
    e->boundsInt = {{3, 3, 3}, {4, 4, 4}};
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    // Fills the matrix by memory with 1 to 16. All elements differ, so two swapped ones cannot go
    // unnoticed.
    std::memcpy(&e->matrix, m, sizeof(m));
    e->mask = {0x55};
    e->name = {77};
    scripting::Exception* exception = nullptr;
    e->ints = scripting::ArrayNew(scripting::Int32Class(), 3, &exception);
    // StreamedCorruptCount searches the written stream for the count 3 followed by 100, 101 and
    // 102 to find where the string array starts. Change the values in both places or in neither.
    for (int i = 0; i < 3; ++i)
        scripting::ArrayData<int32_t>(e->ints)[i] = 100 + i;
    e->strings = scripting::ArrayNew(scripting::StringClass(), 3, &exception);
    // Slot 1 is left null on purpose, and the round trip checks that it comes back as an empty
    // string.
    scripting::ArraySetReference(e->strings, 0, scripting::StringNew("one"));
    scripting::ArraySetReference(e->strings, 2, scripting::StringNew("three"));
    e->flags = scripting::ArrayNew(scripting::BooleanClass(), 2, &exception);
    // Gives {false, true}. BooleansStoredAsOtherBytesReadAsOne looks for exactly these bytes
    // behind a count of 2.
    scripting::ArrayData<bool>(e->flags)[1] = true;
    e->vectors = scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), 1, &exception);
    scripting::ArrayData<RazezAraruz::Vector3>(e->vectors)[0] = {7, 8, 9};
    e->shorts = scripting::List<int16_t>::New(4);
    e->shorts->Add(int16_t(11));
    e->items = scripting::ArrayNew(scripting::ManagedClassOf<StreamFixtureFlagItem>::Get(), 1, &exception);
    scripting::ArrayData<StreamFixtureFlagItem>(e->items)[0] = {true, 42};
    // Unlike New, this runs the constructor, because that is what provides the native value which
    // the next statement fills in through m_Ptr.
    e->offset = static_cast<RazezAraruz::RectOffset*>(
        scripting::ObjectNewConstructed(RazezAraruz::RectOffset::ManagedClass(), &exception));
    *e->offset->m_Ptr = {1, 2, 3, 4};
    e->target = nullptr;
    e->last = 0x7EADBEEF;
}

TEST_F(StreamedTransferTest, WriteThenReadRestoresEveryFieldAndWritesTheSameBytes)
{
    auto* original = New<Everything>();
    FillEverything(original);
    const Bytes bytes = Write(original);

    auto* copy = New<Everything>();
    ASSERT_TRUE(Read(copy, bytes));
    EXPECT_EQ(copy->i32, -12345);
    EXPECT_EQ(copy->f32, 1.5f);
    EXPECT_TRUE(copy->flag);
    EXPECT_EQ(copy->u8, 200);
    EXPECT_EQ(copy->i16, -300);
    EXPECT_EQ(copy->i64, -(int64_t(1) << 40));
    EXPECT_EQ(copy->ch, u'Z');
    EXPECT_EQ(copy->f64, 2.25);
    EXPECT_EQ(copy->i8, -5);
    EXPECT_EQ(copy->u16, 65535);
    EXPECT_EQ(copy->u32, 0xDEADBEEFu);
    EXPECT_EQ(copy->u64, 0x0123456789ABCDEFull);
    core::string text;
    ManagedStringToUtf8(text, copy->text);
    EXPECT_STREQ(text.c_str(), "h\xC3\xA9llo");
    // The span from the first vector up to ints is compared as raw memory, including any gaps in
    // it. This works because no reference field lies in between; one added there would compare
    // object addresses, which differ between the two instances.
    const size_t valueBytes = static_cast<size_t>(reinterpret_cast<const char*>(&copy->ints) -
                                                  reinterpret_cast<const char*>(&copy->v2));
    EXPECT_EQ(std::memcmp(&copy->v2, &original->v2, valueBytes), 0)
        << "the value types from Vector2 to PropertyName";
    ASSERT_NE(copy->ints, nullptr);
    ASSERT_EQ(scripting::ArrayLength(copy->ints), 3u);
    EXPECT_EQ(scripting::ArrayData<int32_t>(copy->ints)[2], 102);
    ASSERT_EQ(scripting::ArrayLength(copy->strings), 3u);
    ManagedStringToUtf8(text,
                        static_cast<scripting::String*>(scripting::ArrayGetReference(copy->strings, 1)));
    EXPECT_STREQ(text.c_str(), "") << "a null element reads back as the empty string";
    ManagedStringToUtf8(text,
                        static_cast<scripting::String*>(scripting::ArrayGetReference(copy->strings, 2)));
    EXPECT_STREQ(text.c_str(), "three");
    EXPECT_TRUE(scripting::ArrayData<bool>(copy->flags)[1]);
    EXPECT_EQ(scripting::ArrayData<RazezAraruz::Vector3>(copy->vectors)[0].z, 9.0f);
    ASSERT_NE(copy->shorts, nullptr);
    EXPECT_EQ(copy->shorts->GetCount(), 1);
    EXPECT_EQ(scripting::ArrayData<StreamFixtureFlagItem>(copy->items)[0].value, 42);
    ASSERT_NE(copy->offset, nullptr) << "a null wrapped field receives a new wrapper";
    // The four numbers were assigned in order and the third of them is the top, so 3 shows that
    // the native value was filled and not just created.
    EXPECT_EQ(copy->offset->m_Ptr->m_Top, 3);
    EXPECT_EQ(copy->target, nullptr);
    EXPECT_EQ(copy->last, 0x7EADBEEF);

    // Writing the copy again covers the contents that the checks above do not look at one by one,
    // such as the remaining array elements.
    EXPECT_EQ(Write(copy), bytes) << "the copy writes the same bytes";
}

TEST_F(StreamedTransferTest, AnArrayOfTheStoredLengthIsKeptAndAnotherLengthReplacesIt)
{
    auto* script = New<Arrays>();
    script->ints = IntArray({1, 2, 3});
    scripting::Array* kept = script->ints;
    // The last word is the count of the byte array, which is empty. The stored length 3 equals the
    // length of the array in the field, so the elements are overwritten in place and the array
    // object stays.
    ASSERT_TRUE(Read(script, Le32({3, 7, 8, 9, 0})));
    EXPECT_EQ(script->ints, kept);
    EXPECT_EQ(scripting::ArrayData<int32_t>(kept)[0], 7);
    // An array cannot grow, so four stored values need a new array. Code that held on to the
    // earlier one no longer sees the field's values.
    ASSERT_TRUE(Read(script, Le32({4, 1, 2, 3, 4, 0})));
    EXPECT_NE(script->ints, kept);
    EXPECT_EQ(scripting::ArrayLength(script->ints), 4u);
}

// ---- Bad data ----

TEST_F(StreamedTransferTest, BooleansStoredAsOtherBytesReadAsOne)
{
    auto* script = New<BoolInt>();
    ASSERT_TRUE(Read(script, Bytes{0x02, 0, 0, 0, 7, 0, 0, 0}));
    // The byte is copied out instead of being compared as a bool, because C++ leaves it undefined
    // what a bool with any other content than 0 or 1 does. The start value 0xFF cannot pass for
    // the expected result.
    uint8_t stored = 0xFF;
    std::memcpy(&stored, &script->a, 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(script->b, 7);

    auto* all = New<Everything>();
    FillEverything(all);
    Bytes bytes = Write(all);
    // The flags array {false, true} follows the ints and strings: find its count and bytes.
    const Bytes flagRun{2, 0, 0, 0, 0, 1, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), flagRun.begin(), flagRun.end());
    ASSERT_NE(at, bytes.end());
    // Positions 4 and 5 are the two elements behind the four-byte count. The value 0x80 has its
    // lowest bit clear, so a reader that kept just that bit would give 0 instead of 1.
    at[4] = 0x80;
    at[5] = 0x03;
    auto* copy = New<Everything>();
    ASSERT_TRUE(Read(copy, bytes));
    uint8_t elements[2];
    std::memcpy(elements, scripting::ArrayData<uint8_t>(copy->flags), 2);
    EXPECT_EQ(elements[0], 1);
    EXPECT_EQ(elements[1], 1);
}

TEST_F(StreamedTransferTest, ATruncatedStreamReadsZerosForTheMissingFields)
{
    auto* original = New<Everything>();
    FillEverything(original);
    const Bytes bytes = Write(original);
    auto* copy = New<Everything>();
    // Set beforehand so that the check for zero proves that the reader wrote to the field; an
    // untouched field would still hold 99.
    copy->last = 99;
    LogCapture capture;
    // Eight bytes hold the first int and the float completely and nothing else, so the next field
    // is the first to run out of data.
    EXPECT_FALSE(Read(copy, Bytes(bytes.begin(), bytes.begin() + 8)));
    EXPECT_EQ(copy->i32, -12345);
    EXPECT_EQ(copy->f32, 1.5f);
    EXPECT_FALSE(copy->flag);
    EXPECT_EQ(copy->u64, 0u);
    EXPECT_EQ(copy->last, 0);
    // The missing count reads as 0: an empty array.
    ASSERT_NE(copy->ints, nullptr);
    EXPECT_EQ(scripting::ArrayLength(copy->ints), 0u);
    EXPECT_TRUE(capture.Contains("corrupt"));
}

// ---- Packed runs of plain values ----

// Reads the bytes into the instance by running the given list (not the class's own).
bool ReadWithList(ScriptingObjectPtr instance, const Bytes& bytes, const SerializationCommandList& list)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(0);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    // Takes the same steps as Read, except that the given list is run directly from a start
    // context. Read goes through the transfer function, which chooses the commands for the class
    // itself.
    CommandExecContext start = MakeStartContext(&reader, instance, ScriptingObjectGetClass(instance));
    RunCommandList(list, start);
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The class's streamed-read list with no packed runs or plain values marked: every value is read by
// its own command and every array element by its own commands.
SerializationCommandList OneByOneList(ScriptingClassPtr klass)
{
    SerializationCommandList list;
    // Builds a separate list for the streamed read, so that clearing the marks below changes this
    // copy and leaves the commands used by Read alone.
    BuildClassCommands(MakeCommandBuildContext(klass, kStreamedReadKey), list, ClassCommandsMode::kClass,
                       nullptr);
    for (SerializationCommand& command : list.commands)
    {
        // A count of 0 means that no run starts at this command. With the plain value size cleared
        // as well, neither fields nor array elements are copied in bulk, which gives the slow path
        // to compare against.
        command.body.packedRunCommands = 0;
        command.body.packedRunBytes = 0;
        command.body.plainValueSize = 0;
    }
    return list;
}

// Values of a multiple of 4 bytes stored as their plain bytes form a run while they lie back to back;
// a Boolean, a 1- or 2-byte value, a string, a matrix, a property name or a gap ends it.
TEST_F(StreamedTransferTest, PlainValuesLyingBackToBackFormPackedRunsThatOtherFieldsEnd)
{
    auto* probe = New<Everything>();
    // Whether there is a gap before an 8-byte value depends on where the first field lies. On
    // another boundary, the runs listed below would come out differently.
    ASSERT_EQ((reinterpret_cast<uintptr_t>(&probe->i32) - reinterpret_cast<uintptr_t>(probe)) % 8, 0u)
        << "the expected runs assume i32 on an 8-byte boundary";
    SerializationCommandList list;
    BuildClassCommands(MakeCommandBuildContext(Everything::ManagedClass(), kStreamedReadKey), list,
                       ClassCommandsMode::kClass, nullptr);
    std::vector<std::string> runs;
    // A value without a neighbour to join carries no run count, so i64 and f64 do not show up in
    // the collected list.
    for (const SerializationCommand& command : list.commands)
        if (command.body.packedRunCommands != 0)
            runs.push_back(std::string(command.body.fieldName) + " " +
                           std::to_string(command.body.packedRunCommands) + " " +
                           std::to_string(command.body.packedRunBytes));
    // i32 f32 | i64 alone (after the 2-byte i16) | f64 alone (a gap after the char) | u32 u64 (u32 ends
    // on u64's 8-byte boundary) | the twelve vector-like values from v2 to boundsInt.
    EXPECT_EQ(runs, (std::vector<std::string>{"i32 2 8", "u32 2 12", "v2 12 172"}));
}

// The run's single copy gives exactly what reading its values one by one gives, wherever the stream
// ends (inside a run too: the values before the end keep what was stored, the rest read zeros).
TEST_F(StreamedTransferTest, APackedRunReadsWhatItsValuesReadOneByOneWhereverTheStreamEnds)
{
    auto* original = New<Everything>();
    FillEverything(original);
    const Bytes bytes = Write(original);
    const SerializationCommandList oneByOne = OneByOneList(Everything::ManagedClass());
    LogCapture capture;
    // Tries every possible end, from an empty stream to the complete one, so cuts between fields,
    // inside a run, inside a count and inside padding are all included.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        auto* packed = New<Everything>();
        auto* single = New<Everything>();
        const bool packedRead = Read(packed, prefix);
        EXPECT_EQ(packedRead, ReadWithList(single, prefix, oneByOne)) << "cut at " << cut;
        // The final field is an int without padding behind it, so even a stream one byte short has
        // to fail.
        EXPECT_EQ(packedRead, cut == bytes.size()) << "cut at " << cut;
        // Compares the written bytes rather than the memory of the instances, since their strings
        // and arrays are different objects with the same contents. The assertion stops at the
        // first cut that differs.
        ASSERT_EQ(Write(packed), Write(single)) << "cut at " << cut;
    }
    // Cut inside the first run: i32 is whole, f32 is not.
    auto* cutInRun = New<Everything>();
    cutInRun->f32 = 9.0f;
    // Six bytes hold the whole int and half of the float. The float was set to 9 before, so the 0
    // shows that a partly stored value is cleared and not left as it was.
    EXPECT_FALSE(Read(cutInRun, Bytes(bytes.begin(), bytes.begin() + 6)));
    EXPECT_EQ(cutInRun->i32, -12345);
    EXPECT_EQ(cutInRun->f32, 0.0f);
}

// An array of a struct of plain values from end to end is stored as its memory and read back in
// one copy; a stream that ends inside it reads element by element, value by value, as before.
TEST_F(StreamedTransferTest, AnArrayOfPlainStructsStoresItsMemoryAndReadsWhatElementsReadOneByOne)
{
    scripting::Exception* exception = nullptr;
    auto* script = New<Points>();
    script->points = scripting::ArrayNew(scripting::ManagedClassOf<StreamFixturePoint>::Get(), 2, &exception);
    // An element is an int, a float and three more floats, 20 bytes with no gap between them,
    // which is what lets the array be stored as one block.
    scripting::ArrayData<StreamFixturePoint>(script->points)[0] = {1, 2.0f, {3.0f, 4.0f, 5.0f}};
    scripting::ArrayData<StreamFixturePoint>(script->points)[1] = {-6, 0.5f, {7.0f, 8.0f, 9.0f}};
    script->after = 10;
    const Bytes bytes = Write(script);
    // The count 2, five words per element and the final int make twelve words. The floats appear
    // as their bit patterns, such as 0x40000000 for 2.0 and 0x3F000000 for 0.5, and -6 appears as
    // 0xFFFFFFFA.
    EXPECT_EQ(bytes, Le32({2, 1, 0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0xFFFFFFFAu, 0x3F000000,
                           0x40E00000, 0x41000000, 0x41100000, 10}));
    const SerializationCommandList oneByOne = OneByOneList(Points::ManagedClass());
    LogCapture capture;
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        auto* whole = New<Points>();
        auto* single = New<Points>();
        const bool wholeRead = Read(whole, prefix);
        // Both ways of reading must agree on success as well as on contents. One that accepted a
        // short stream which the other refuses would go unseen if just the written bytes were
        // compared.
        EXPECT_EQ(wholeRead, ReadWithList(single, prefix, oneByOne)) << "cut at " << cut;
        ASSERT_EQ(Write(whole), Write(single)) << "cut at " << cut;
    }
    auto* copy = New<Points>();
    ASSERT_TRUE(Read(copy, bytes));
    ASSERT_EQ(scripting::ArrayLength(copy->points), 2u);
    EXPECT_EQ(scripting::ArrayData<StreamFixturePoint>(copy->points)[1].x, -6);
    EXPECT_EQ(scripting::ArrayData<StreamFixturePoint>(copy->points)[1].v.z, 9.0f);
    EXPECT_EQ(copy->after, 10);
}

// ---- Arrays of a class that stores nothing ----

// Such an array stores only its count, so the count cannot be checked against the bytes left; it is
// read back (each element a new instance) up to kMaxStoredEmptyElementCount, and refused past it.
TEST_F(StreamedTransferTest, AnArrayOfAClassThatStoresNothingReadsBackItsCount)
{
    scripting::Exception* exception = nullptr;
    auto* script = New<Hollows>();
    script->items = scripting::ArrayNew(Hollow::ManagedClass(), 3, &exception);
    script->after = 17;
    const Bytes bytes = Write(script);
    // The three slots are still null, yet the count of 3 is stored. The elements add no bytes, so
    // the following int stands right behind the count.
    EXPECT_EQ(bytes, Le32({3, 17}));
    auto* copy = New<Hollows>();
    ASSERT_TRUE(Read(copy, bytes));
    ASSERT_NE(copy->items, nullptr);
    ASSERT_EQ(scripting::ArrayLength(copy->items), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(scripting::ArrayGetReference(copy->items, i), nullptr) << i;
    EXPECT_EQ(copy->after, 17);
    // Exactly the limit still has to be accepted; StreamedHollowCount tries one more. The second
    // read goes into the same instance, whose array of 3 is replaced.
    ASSERT_TRUE(Read(copy, Le32({static_cast<uint32_t>(kMaxStoredEmptyElementCount), 5})));
    EXPECT_EQ(scripting::ArrayLength(copy->items), kMaxStoredEmptyElementCount);
}

// One refused count with the part of the error message that identifies the reason for the refusal.
struct HollowCountCase
{
    // Becomes the last part of the test's name, so it may hold just letters and digits.
    const char* name;
    uint32_t count;
    const char* message;
};

// Google Test finds this function through the namespace of the struct. Without it, a failing case
// would be shown as a dump of its raw bytes, including pointer values.
void PrintTo(const HollowCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedHollowCount : public StreamedTransferTest, public ::testing::WithParamInterface<HollowCountCase>
{
};

// A count past the limit, or a negative one, makes nothing: the field keeps its array, one error is
// logged and the rest of the object reads as zeros.
TEST_P(StreamedHollowCount, IsRefusedAndTheFieldIsKept)
{
    const HollowCountCase& c = GetParam();
    scripting::Exception* exception = nullptr;
    auto* script = New<Hollows>();
    // The field gets an array of one element and the int gets a 9, so that a kept array and a
    // cleared int can each be told from a field nobody touched.
    script->items = scripting::ArrayNew(Hollow::ManagedClass(), 1, &exception);
    scripting::Array* kept = script->items;
    script->after = 9;
    LogCapture capture;
    // The 5 is stored for the int but must not arrive there: after the refusal the reader stands
    // at the end, and the int reads as 0.
    EXPECT_FALSE(Read(script, Le32({c.count, 5})));
    EXPECT_EQ(script->items, kept);
    EXPECT_EQ(script->after, 0);
    EXPECT_EQ(capture.Count(c.message), 1u);
}

// The highest positive count meets the limit check. The word 0x80000000 is negative as a signed
// 32-bit count and gets the message that also answers counts too large for the stream.
INSTANTIATE_TEST_SUITE_P(
    Streamed, StreamedHollowCount,
    ::testing::Values(HollowCountCase{"OnePastTheLimit",
                                      static_cast<uint32_t>(kMaxStoredEmptyElementCount) + 1,
                                      "exceed the limit"},
                      HollowCountCase{"Huge", 0x7FFFFFFF, "exceed the limit"},
                      HollowCountCase{"Negative", 0x80000000u, "does not fit"}),
    [](const ::testing::TestParamInfo<HollowCountCase>& info) { return info.param.name; });

// All such arrays of one object share the limit: a class of many of them cannot multiply it.
TEST_F(StreamedTransferTest, ArraysOfAClassThatStoresNothingShareTheLimitOfTheObject)
{
    const uint32_t limit = static_cast<uint32_t>(kMaxStoredEmptyElementCount);
    struct Case
    {
        const char* name;
        uint32_t items, more;
        bool read;
    };
    // The first row uses limit - limit / 2, so that it adds up to the limit even when halving
    // rounds down. With a limit of 10, the rows ask for 5 + 5, which fits, 5 + 6, which is one too
    // many, and 10 + 0. The second row depends on an even limit.
    const Case cases[] = {
        {"BothFit", limit / 2, limit - limit / 2, true},
        {"TheSecondPastWhatIsLeft", limit / 2, limit / 2 + 1, false},
        {"TheFirstTakesAllTheSecondEmpty", limit, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* script = New<HollowPair>();
        LogCapture capture;
        // Read twice into one instance: each read starts with the whole limit.
        for (int pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ(Read(script, Le32({c.items, c.more, 5})), c.read);
            // Holds for the refused row too: its first array is within the limit and is read
            // before the second one is turned down.
            EXPECT_EQ(scripting::ArrayLength(script->items), c.items);
            EXPECT_EQ(script->after, c.read ? 5 : 0);
            if (c.read)
            {
                // In the refused row this is left out. When the row succeeds, a null field counts
                // as length 0.
                EXPECT_EQ(script->more != nullptr ? scripting::ArrayLength(script->more) : 0u, c.more);
            }
        }
        // A refused row logs one error in each of the two passes, so 2 also shows that the second
        // pass was judged afresh.
        EXPECT_EQ(capture.Count("for the object"), c.read ? 0u : 2u);
    }
}

// ---- Strings kept across reloads ----

// The reader keeps a field's string when it already holds the stored text. The compare takes sixteen
// bytes at a time with an overlapping last step, eight at a time below sixteen: every length around those
// steps, with a difference, a NUL or a byte of 0x80 and above at each position, must be told apart.
TEST_F(StreamedTransferTest, AHeldTextIsRecognisedOnlyWhenEveryUnitMatchesPlainAscii)
{
    // The lengths sit on and next to the multiples of 8 and 16, where the compare changes its
    // step. For example, 17 needs a second sixteen-byte step that overlaps the first by fifteen.
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 21u, 31u, 32u, 33u, 47u})
    {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        std::u16string units(text.begin(), text.end());
        scripting::String* held = scripting::StringNewUtf16(units.data(), units.size());
        EXPECT_TRUE(ManagedStringHoldsPlainAscii(held, text.data(), length)) << length;
        // The first units are all equal here, so it is the length alone that must make the answer
        // false.
        EXPECT_FALSE(ManagedStringHoldsPlainAscii(held, (text + "x").data(), length + 1)) << length;
        // A null string does not match even a text of length 0, so a null field is not mistaken
        // for one that already holds the empty string.
        EXPECT_FALSE(ManagedStringHoldsPlainAscii(nullptr, text.data(), length)) << length;
        for (size_t at = 0; at < length; ++at)
        {
            std::string changed = text;
            // Adding one keeps the character within ASCII, since z becomes an opening brace. The
            // answer is therefore false because of the difference and not because of the
            // plain-text rule.
            changed[at] = static_cast<char>(changed[at] + 1);
            EXPECT_FALSE(ManagedStringHoldsPlainAscii(held, changed.data(), length))
                << length << " at " << at;
            // A NUL or a non-ASCII byte is never plain, even where the string holds the same unit.
            for (unsigned char hazard : {0x00, 0x80, 0xFF})
            {
                std::string marked = text;
                marked[at] = static_cast<char>(hazard);
                std::u16string markedUnits = units;
                // The held string receives the same number as the byte, so the two look equal unit
                // by unit. They are still different texts: the unit 0xFF is stored in UTF-8 as the
                // two bytes C3 BF, not as a single FF.
                markedUnits[at] = hazard;
                scripting::String* same = scripting::StringNewUtf16(markedUnits.data(), markedUnits.size());
                EXPECT_FALSE(ManagedStringHoldsPlainAscii(same, marked.data(), length))
                    << length << " at " << at << " byte " << unsigned(hazard);
            }
        }
    }
}

enum class StringOutcome
{
    kKept,        // the field's string object stays
    kReplaced,    // a new string object
    kContentOnly, // either, as long as the text is right
};

// One stored text, what the field holds before the read, and what must have become of the string
// object and its text afterwards.
struct KeptStringCase
{
    const char* name;
    // A std::string, because two of the cases have a NUL in the middle that would end a C string.
    // Its size is used as the stored length.
    std::string stored;
    const char* current; // the field's UTF-8 text before the read; null for a null field
    StringOutcome outcome;
    std::u16string expected;
};

void PrintTo(const KeptStringCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedKeptString : public StreamedTransferTest, public ::testing::WithParamInterface<KeptStringCase>
{
};

// Strings are immutable, so a field that already holds the stored text keeps its string: a reload of
// unchanged text allocates nothing. Anything else gets the stored text (cut at its first NUL).
TEST_P(StreamedKeptString, AFieldHoldingTheStoredTextKeepsItsString)
{
    const KeptStringCase& c = GetParam();
    auto* script = New<Text>();
    script->s = c.current != nullptr ? scripting::StringNew(c.current) : nullptr;
    // The address is kept to compare objects later. Equal text alone cannot show whether the
    // reader kept the string or made another one.
    scripting::String* before = script->s;
    // The stream is put together by hand because Write ends a text at its first NUL and so could
    // not produce the two cases that store one.
    Bytes stream = Le32({static_cast<uint32_t>(c.stored.size())});
    stream.insert(stream.end(), c.stored.begin(), c.stored.end());
    // The length in front takes four bytes, so padding the whole stream also pads the text. Five
    // text bytes give nine in all, and three zeros bring them to twelve.
    while (stream.size() % 4 != 0)
        stream.push_back(0);
    ASSERT_TRUE(Read(script, stream));
    // Comes before the text is looked at, and also makes sure that a null field has received a
    // string object.
    ASSERT_NE(script->s, nullptr);
    EXPECT_EQ(std::u16string(scripting::StringChars(script->s), scripting::StringLength(script->s)),
              c.expected);
    if (c.outcome == StringOutcome::kKept)
    {
        EXPECT_EQ(script->s, before);
    }
    else if (c.outcome == StringOutcome::kReplaced)
    {
        EXPECT_NE(script->s, before);
    }
}

// The long text and the one that differs in its last unit pass through more than one step of the
// compare. For accented text either outcome is accepted, since the plain ASCII compare does not
// recognise it. For the stored five bytes with a NUL at index 2, the text is the first two, so a
// field holding those keeps its string.
INSTANTIATE_TEST_SUITE_P(
    Streamed, StreamedKeptString,
    ::testing::Values(KeptStringCase{"SameShortText", "abc", "abc", StringOutcome::kKept, u"abc"},
                      KeptStringCase{"SameLongText", "abcdefghijklmnopqrstuvwxyz0123",
                                     "abcdefghijklmnopqrstuvwxyz0123", StringOutcome::kKept,
                                     u"abcdefghijklmnopqrstuvwxyz0123"},
                      KeptStringCase{"Empty", "", "", StringOutcome::kContentOnly, u""},
                      KeptStringCase{"DifferentInTheFirstWord", "abcdefghij", "abXdefghij",
                                     StringOutcome::kReplaced, u"abcdefghij"},
                      KeptStringCase{"DifferentInTheLastUnit", "abcdefghijk", "abcdefghijK",
                                     StringOutcome::kReplaced, u"abcdefghijk"},
                      KeptStringCase{"Shorter", "ab", "abc", StringOutcome::kReplaced, u"ab"},
                      KeptStringCase{"NullField", "abc", nullptr, StringOutcome::kReplaced, u"abc"},
                      KeptStringCase{"NonAscii", "h\xC3\xA9llo", "h\xC3\xA9llo", StringOutcome::kContentOnly,
                                     u"h\u00e9llo"},
                      KeptStringCase{"AsciiFieldNonAsciiStored", "h\xC3\xA9llo", "hello",
                                     StringOutcome::kReplaced, u"h\u00e9llo"},
                      KeptStringCase{"TextBeforeANulIsTheText", std::string("ab\0cd", 5), "ab",
                                     StringOutcome::kKept, u"ab"},
                      KeptStringCase{"NulInsideAWord", std::string("abcdefg\0hij", 11), "abcdefghij",
                                     StringOutcome::kReplaced, u"abcdefg"}),
    [](const ::testing::TestParamInfo<KeptStringCase>& info) { return info.param.name; });

// Which field of which fixture the corrupt count is read into.
enum class CountedField
{
    kIntArray,    // Arrays.ints
    kString,      // Text.s
    kStructArray, // Items.items
    kList,        // ShortList.items
    kStringArray, // Everything.strings, after the fields before it
};

// A stream with one bad count or length, and the fixture field that the count is read into.
struct CorruptCountCase
{
    const char* name;
    CountedField field;
    // The complete stream of the instance, apart from the string array case: there it starts at
    // the count of that array, and the test puts the preceding fields in front.
    Bytes stream;
};

void PrintTo(const CorruptCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedCorruptCount : public StreamedTransferTest,
                             public ::testing::WithParamInterface<CorruptCountCase>
{
};

// A count larger than the bytes left, or negative, makes no array or string: the field keeps its
// value, one error is logged and the rest of the object is refused (the reader moves to its end, so
// any later field reads as zeros and makes the reader fail).
TEST_P(StreamedCorruptCount, IsRefusedBeforeAnythingIsMadeAndTheFieldIsKept)
{
    const CorruptCountCase& c = GetParam();
    scripting::Exception* exception = nullptr;
    ScriptingObjectPtr instance = nullptr;
    void* kept = nullptr;
    // Points at the slot in the object and not at the array or string, so that the value can be
    // read again after the transfer and compared.
    void** field = nullptr;
    Bytes stream = c.stream;
    switch (c.field)
    {
        case CountedField::kIntArray:
        {
            auto* script = New<Arrays>();
            script->ints = IntArray({5});
            field = reinterpret_cast<void**>(&script->ints);
            instance = script;
            break;
        }
        case CountedField::kString:
        {
            auto* script = New<Text>();
            script->s = scripting::StringNew("kept");
            field = reinterpret_cast<void**>(&script->s);
            instance = script;
            break;
        }
        case CountedField::kStructArray:
        {
            auto* script = New<Items>();
            script->items =
                scripting::ArrayNew(scripting::ManagedClassOf<StreamFixtureFlagItem>::Get(), 1, &exception);
            field = reinterpret_cast<void**>(&script->items);
            instance = script;
            break;
        }
        case CountedField::kList:
        {
            auto* script = New<ShortList>();
            script->items = scripting::List<int16_t>::New(2);
            script->items->Add(int16_t(3));
            // Watches the item array inside the list. The list object could stay the same while
            // its items were replaced, so comparing the list would prove too little.
            field = reinterpret_cast<void**>(&script->items->m_Items);
            instance = script;
            break;
        }
        case CountedField::kStringArray:
        {
            auto* script = New<Everything>();
            FillEverything(script);
            // Everything's stream up to its string array, then the case's bytes.
            const Bytes whole = Write(script);
            const Bytes ints = Le32({3, 100, 101, 102});
            // Looks for the ints written by FillEverything, count included. The string array
            // begins directly behind them, so everything up to the end of this match is a valid
            // start of the stream.
            auto at = std::search(whole.begin(), whole.end(), ints.begin(), ints.end());
            ASSERT_NE(at, whole.end());
            stream.insert(stream.begin(), whole.begin(), at + static_cast<std::ptrdiff_t>(ints.size()));
            field = reinterpret_cast<void**>(&script->strings);
            instance = script;
            break;
        }
    }
    // Taken after the switch, when the chosen branch has filled the field and set the slot
    // pointer.
    kept = *field;
    LogCapture capture;
    // Starts at 1 so that the 0 checked below has to come from the reader.
    size_t bytesLeft = 1;
    // The result is not checked, because it depends on the fixture: a field after the refused one
    // makes the reader fail, and a fixture with a single field has none.
    Read(instance, stream, 0, &bytesLeft);
    EXPECT_EQ(bytesLeft, 0u) << "the rest of the object is not read as data";
    EXPECT_EQ(*field, kept);
    EXPECT_EQ(capture.Count("does not fit"), 1u);
}

TEST_F(StreamedTransferTest, AFieldAfterARefusedCountReadsZeroAndTheReaderFails)
{
    auto* script = New<Arrays>();
    script->ints = IntArray({5});
    scripting::Exception* exception = nullptr;
    script->bytes = scripting::ArrayNew(scripting::ByteClass(), 2, &exception);
    LogCapture capture;
    // The count claims far more than the eight bytes behind it. Those bytes, 1 and 2, must not be
    // taken for the count of the byte array.
    EXPECT_FALSE(Read(script, Le32({0x7FFFFFFF, 1, 2})));
    EXPECT_EQ(scripting::ArrayLength(script->ints), 1u);
    ASSERT_NE(script->bytes, nullptr);
    // The byte array had two elements before. A count of 0 from the exhausted stream is accepted
    // as a valid length, so this field is emptied while the refused one is kept, and no second
    // error of this kind is logged.
    EXPECT_EQ(scripting::ArrayLength(script->bytes), 0u) << "the count after the refused one reads as 0";
    EXPECT_EQ(capture.Count("does not fit"), 1u);
}

// The sizes also catch arithmetic in too few bits: 0x10000000 elements of eight bytes are 2 to the
// power of 31, past a signed 32-bit value. At the other end, three ints need twelve bytes where
// eight are left. In the last case the first string is good and the second is not, so the array
// begun for them must not reach the field.
INSTANTIATE_TEST_SUITE_P(
    Streamed, StreamedCorruptCount,
    ::testing::Values(
        CorruptCountCase{"HugeIntArray", CountedField::kIntArray, Le32({0x7FFFFFFF, 1, 2, 0})},
        CorruptCountCase{"NegativeIntArray", CountedField::kIntArray, Le32({0x80000000u, 1, 2})},
        CorruptCountCase{"OneIntTooMany", CountedField::kIntArray, Le32({3, 1, 2})},
        CorruptCountCase{"HugeString", CountedField::kString, Le32({0x40000000, 0x61616161})},
        CorruptCountCase{"HugeStructArray", CountedField::kStructArray, Le32({0x10000000, 1, 2})},
        CorruptCountCase{"HugeList", CountedField::kList, Le32({0x7FFFFFF0, 7})},
        // Two strings stored, the second's length past the end.
        CorruptCountCase{"StringInAnArray", CountedField::kStringArray,
                         Le32({2, 1, 0x78, 0x7FFF0000, 0x61})}),
    [](const ::testing::TestParamInfo<CorruptCountCase>& info) { return info.param.name; });

TEST_F(StreamedTransferTest, AThrowingOnAfterDeserializeIsLoggedAndTheReadGoesOn)
{
    auto* script = New<Throwing>();
    LogCapture capture;
    // The exception stays inside the transfer: the reader reports success, and both ints keep what
    // was stored.
    ASSERT_TRUE(Read(script, Le32({3, 4})));
    EXPECT_EQ(script->first, 3);
    EXPECT_EQ(script->second, 4);
    EXPECT_EQ(script->afterCalls, 1);
    // The text searched for is the one that OnAfterDeserialize raises, so this shows that the
    // exception itself was logged.
    EXPECT_EQ(capture.Count("refused"), 1u);

    // With the transfer flag that turns callbacks off, it does not run.
    ASSERT_TRUE(Read(script, Le32({5, 6}), kTransferDontInvokeSerializationCallbacks));
    EXPECT_EQ(script->afterCalls, 1);
    // The stored values still arrive with the flag set; it turns off the callbacks and not the
    // reading of fields.
    EXPECT_EQ(script->second, 6);
    // A write never runs OnAfterDeserialize.
    EXPECT_EQ(Write(script), Le32({5, 6}));
    EXPECT_EQ(script->afterCalls, 1);
}

// Adds what references need on top of the streamed fixture: object tables, a registered native
// type and the links between native objects and wrappers. It also owns the native objects a test
// makes.
class StreamedReferenceTest : public StreamedTransferTest
{
protected:
    void SetUp() override
    {
        StreamedTransferTest::SetUp();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // The registered type outlasts a single test, so just the first one to get here registers
        // it. The base class goes first, then the derived one, and the types are initialised once
        // both are known.
        if (FindRuntimeTypeByID(9391) == nullptr)
        {
            EditorExtension::RegisterClass("Core");
            ASSERT_TRUE(StreamedReferenceNode::RegisterClass("Core"));
            InitializeAllRuntimeTypes();
        }
        InstallScriptingObjectLinks();
    }
    void TearDown() override
    {
        // The native objects go before the base TearDown clears the classes their wrappers belong
        // to.
        for (Object* object : m_Created)
            DeleteObjectInternal(object);
        m_Created.clear();
        StreamedTransferTest::TearDown();
    }
    // A native object bound to a new wrapper of the class; returns the wrapper.
    ScriptingObjectPtr MakeWrapped(ScriptingClassPtr wrapperClass)
    {
        Object* object =
            ProduceObjectFromType(Object::GetClassRuntimeType(), StreamedReferenceNode::GetClassRuntimeType(),
                                  0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        // Recorded before the wrapper is made, so TearDown deletes the native object whatever
        // comes of the next step.
        m_Created.push_back(object);
        return NewManagedWrapperObject(wrapperClass, object);
    }

private:
    std::vector<Object*> m_Created;
};

TEST_F(StreamedReferenceTest, AReferenceStreamsItsInstanceIDAndReadsBackTheWrapper)
{
    ScriptingObjectPtr wrapper = MakeWrapped(RazezAraruz::GameObject::ManagedClass());
    ASSERT_NE(wrapper, nullptr);
    const uint32_t id = static_cast<uint32_t>(ScriptingObjectGetInstanceID(wrapper));
    ASSERT_NE(id, 0u);
    auto* script = New<References>();
    script->target = static_cast<RazezAraruz::GameObject*>(wrapper);
    scripting::Exception* exception = nullptr;
    script->targets = scripting::ArrayNew(RazezAraruz::GameObject::ManagedClass(), 2, &exception);
    scripting::ArraySetReference(script->targets, 1, wrapper);
    const Bytes bytes = Write(script);
    // A reference is its instance ID and eight more bytes, here zero. The field takes three words,
    // the count one and the two slots three each, ten in all; the null slot is stored as zeros.
    EXPECT_EQ(bytes, Le32({id, 0, 0, 2, 0, 0, 0, id, 0, 0}));

    auto* copy = New<References>();
    ASSERT_TRUE(Read(copy, bytes));
    // Compares addresses: the reader finds the wrapper that already belongs to the object and does
    // not make a second one.
    EXPECT_EQ(copy->target, wrapper);
    ASSERT_NE(copy->targets, nullptr);
    EXPECT_EQ(scripting::ArrayGetReference(copy->targets, 0), nullptr);
    EXPECT_EQ(scripting::ArrayGetReference(copy->targets, 1), wrapper);

    // A wrapper bound to no native object is stored as instance ID 0.
    script->target =
        static_cast<RazezAraruz::GameObject*>(ObjectNewApiStub(RazezAraruz::GameObject::ManagedClass()));
    script->targets = nullptr;
    // Three zero words for the reference to no object, and a fourth for the count of the null
    // array.
    EXPECT_EQ(Write(script), Le32({0, 0, 0, 0}));
}

TEST_F(StreamedReferenceTest, AStoredReferenceToAWrapperOfAnotherClassReadsAsNull)
{
    ScriptingObjectPtr other = MakeWrapped(RazezAraruz::Transform::ManagedClass());
    ASSERT_NE(other, nullptr);
    const uint32_t id = static_cast<uint32_t>(ScriptingObjectGetInstanceID(other));
    auto* copy = New<References>();
    // The field starts with a wrapper of the right class, so the null afterwards must have been
    // written by the read.
    copy->target =
        static_cast<RazezAraruz::GameObject*>(MakeWrapped(RazezAraruz::GameObject::ManagedClass()));
    // The read succeeds although the object has another class. The mismatch clears the reference
    // and does not count as damage to the stream, so the array behind it is still read.
    ASSERT_TRUE(Read(copy, Le32({id, 0, 0, 1, id, 0, 0})));
    EXPECT_EQ(copy->target, nullptr);
    ASSERT_NE(copy->targets, nullptr);
    EXPECT_EQ(scripting::ArrayGetReference(copy->targets, 0), nullptr);
    // An instance ID no object has reads as null too.
    copy->target = nullptr;
    // Relies on no object of the test having an ID a thousand above this one.
    ASSERT_TRUE(Read(copy, Le32({id + 1000, 0, 0, 0})));
    EXPECT_EQ(copy->target, nullptr);
}

// The wrappers' constructors reach their native values through internal calls, bound by the export
// layer in a player; here they are bound to natives the test owns and frees.
class StreamedCurveTest : public StreamedTransferTest
{
protected:
    void SetUp() override
    {
        StreamedTransferTest::SetUp();
        // The internal-call registry keeps the entries made below for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        using CreateCurve = void*(scripting::Array*);
        using InitGradient = void*();
        // The cast to the general function type drops the parameters, so the signature is handed
        // over separately as text made from the alias above. Alias and function have to be kept in
        // step.
        scripting::InternalCallRegisterTyped("RazezAraruz.AnimationCurve::Internal_Create",
                                             reinterpret_cast<scripting::InternalCallFunction>(&NewCurve),
                                             scripting::InternalCallTypeText<CreateCurve>());
        scripting::InternalCallRegisterTyped("RazezAraruz.Gradient::Init",
                                             reinterpret_cast<scripting::InternalCallFunction>(&NewGradient),
                                             scripting::InternalCallTypeText<InitGradient>());
    }
    void TearDown() override
    {
        // Frees the natives while the test is still being taken down, so they do not remain for
        // the next one. The wrappers made by the test must not be used after this.
        s_Curves.clear();
        s_Gradients.clear();
        StreamedTransferTest::TearDown();
    }

    static void* NewCurve(scripting::Array*)
    {
        // Wrappers keep the returned address, so earlier elements must stay where they are when
        // another is added. A deque guarantees that for insertion at the end; a vector could move
        // them.
        s_Curves.emplace_back(kMemTempAlloc);
        ResetAnimationCurve(s_Curves.back());
        return &s_Curves.back();
    }
    static void* NewGradient()
    {
        s_Gradients.emplace_back();
        return &s_Gradients.back();
    }
    // Reads the native pointer out of the wrapper and dereferences it at once, so the wrapper must
    // already have a curve.
    static ::AnimationCurve& NativeCurveOf(scripting::Object* wrapper)
    {
        return *static_cast<::AnimationCurve*>(ManagedWrapperNativePtr(wrapper));
    }

    static std::deque<::AnimationCurve> s_Curves;
    static std::deque<Gradient> s_Gradients;
};
std::deque<::AnimationCurve> StreamedCurveTest::s_Curves;
std::deque<Gradient> StreamedCurveTest::s_Gradients;

TEST_F(StreamedCurveTest, NullWrappedFieldsWriteAFreshInstancesValueAndStayNull)
{
    auto* script = New<Curves>();
    scripting::Exception* exception = nullptr;
    script->curves = scripting::ArrayNew(RazezAraruz::AnimationCurve::ManagedClass(), 1, &exception);
    const Bytes bytes = Write(script);
    // A curve of no keys with infinity modes 2 and rotation order 4, once for the field and once for
    // the array's null slot; then the default gradient's 168 bytes.
    Bytes expected = Le32({0, 2, 2, 4, 1, 0, 2, 2, 4});
    // Nine words and the gradient make 36 + 168 = 204 bytes. The words are four for the field's
    // curve, one for the count and four for the curve of the null slot.
    ASSERT_EQ(bytes.size(), expected.size() + 168u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // The values of the fresh instances go to the stream alone; neither the fields nor the array
    // slot may receive an object from a write.
    EXPECT_EQ(script->curve, nullptr);
    EXPECT_EQ(script->gradient, nullptr);
    EXPECT_EQ(scripting::ArrayGetReference(script->curves, 0), nullptr);
}

TEST_F(StreamedCurveTest, ANullCurveFieldReceivesANewCurveHoldingTheStoredKeys)
{
    Bytes stream = Le32({2});
    // Seven floats per key, beginning with the time, the value and the incoming slope. The checks
    // below look for the second key's value of 3 and the first key's slope of 0.5.
    const float keyA[7] = {0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.25f, 0.25f};
    const float keyB[7] = {1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.25f};
    for (const float* key : {keyA, keyB})
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(key);
        // Seven floats of four bytes are 28.
        stream.insert(stream.end(), raw, raw + 28);
    }
    const Bytes modes = Le32({1, 0, 4, 0}); // pre 1, post 0, rotation 4; then an empty curve array
    stream.insert(stream.end(), modes.begin(), modes.end());
    Gradient stored;
    stored.m_Mode = kGradientModeFixed;
    // Gets the gradient's stored form from the writer instead of spelling it out: an instance with
    // just the gradient set is written, and its last 168 bytes are cut off. This holds as long as
    // the gradient is the last stored field.
    const Bytes gradient = [&]
    {
        auto* source = New<Curves>();
        source->gradient = static_cast<RazezAraruz::Gradient*>(ObjectNewApiStub(CoreClass("Gradient")));
        void* nativePtr = &stored;
        std::memcpy(reinterpret_cast<uint8_t*>(source->gradient) + kScriptingFirstFieldOffset, &nativePtr,
                    sizeof(nativePtr));
        const Bytes all = Write(source);
        return Bytes(all.end() - 168, all.end());
    }();
    stream.insert(stream.end(), gradient.begin(), gradient.end());

    // All three fields are null here, so the reader has to make the curve, the empty array and the
    // gradient itself. The wrappers' constructors then obtain their natives from NewCurve and
    // NewGradient.
    auto* script = New<Curves>();
    ASSERT_TRUE(Read(script, stream));
    ASSERT_NE(script->curve, nullptr);
    const ::AnimationCurve& curve = NativeCurveOf(script->curve);
    ASSERT_EQ(curve.m_Curve.size(), 2u);
    EXPECT_EQ(curve.m_Curve[1].value, 3.0f);
    EXPECT_EQ(curve.m_Curve[0].inSlope, 0.5f);
    EXPECT_EQ(curve.m_PreInfinity, 1);
    EXPECT_EQ(curve.m_PostInfinity, 0);
    ASSERT_NE(script->curves, nullptr);
    // A stored count of 0 turns a null field into an empty array, not back into null.
    EXPECT_EQ(scripting::ArrayLength(script->curves), 0u);
    ASSERT_NE(script->gradient, nullptr);
    EXPECT_EQ(static_cast<Gradient*>(ManagedWrapperNativePtr(script->gradient))->m_Mode, kGradientModeFixed);

    // Written again, the curve gives the stored bytes back.
    const Bytes again = Write(script);
    // Compares the curve's part of the stream: four bytes of count, two keys of 28 and three mode
    // words, 4 + 56 + 12 = 72.
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 4 + 56 + 12), Bytes(stream.begin(), stream.begin() + 72));
}
} // namespace
