// Feeds arbitrary bytes to the serialized-file reader as a file held in 256-byte memory blocks:
// header and metadata are parsed, then every listed object is read (the fast path and the
// type-checked path) into one object whose class has fixed fields, an array and a string, except
// that an object stored as a ScriptMapper is read into a fresh ScriptMapper (its shader name
// registry) and looked up by name. Any crash, sanitizer report or hang is a finding; a rejected
// file is the normal outcome.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/CoreString.h"

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class FuzzThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(FuzzThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(FuzzThing)
public:
    FuzzThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    float m_Scale = 0;
    dynamic_array<int32_t> m_List;
    core::string m_Name;
};

template <class TransferFunction>
void FuzzThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_List, "m_List");
    transfer.Transfer(m_Name, "m_Name");
}

IMPLEMENT_OBJECT_CLASS(FuzzThing, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(FuzzThing)

namespace
{
constexpr size_t kBlockSize = 256;

FuzzThing* SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    FuzzThing::RegisterClass("Core");
    RegisterGameManagerClasses();
    ScriptMapper::RegisterScriptMapperClass("Core");
    InitializeAllRuntimeTypes();
    BuildClassIDRemapTable();
    return static_cast<FuzzThing*>(ProduceObjectFromType(nullptr, FuzzThing::GetClassRuntimeType(), 0,
                                                         kMemDefault, kCreateObjectDefault));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzThing* target = SetUp();
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < size; at += kBlockSize)
        blocks.push_back(data + at);
    MemoryCacherReadBlocks stream(blocks.data(), size, kBlockSize);
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    if (SerializedFileInitializeReadFromStream(*reader, &stream, false, ResourceImageGroup(), 0) ==
        kSerializedFileOK)
    {
        dynamic_array<int64_t> ids;
        for (const ObjectTableEntry& object : reader->GetObjects())
            ids.push_back(object.pathID);
        for (int64_t id : ids)
        {
            bool checked = false;
            if (SerializedFileGetObjectType(*reader, id) != ScriptMapper::GetClassRuntimeType())
            {
                SerializedFileReadObject(*reader, id, ReadProduceMode::kProduceUnread, false, nullptr, &checked,
                                         *target);
                continue;
            }
            Object* mapper = ProduceObjectFromType(nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemDefault,
                                                   kCreateObjectDefault);
            if (mapper == nullptr)
                continue;
            SerializedFileReadObject(*reader, id, ReadProduceMode::kProduceUnread, false, nullptr, &checked,
                                     *mapper);
            ScriptMapperFindShader(static_cast<ScriptMapper*>(mapper), core::string("Vantorel/Sample Flat"));
            DeleteObjectInternal(mapper);
        }
    }
    SerializedFileRelease(reader);
    return 0;
}
