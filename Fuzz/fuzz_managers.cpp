// Feeds arbitrary bytes to the stored form of each global game manager: the first byte picks the
// manager class (every concrete class derived from GlobalGameManager in the engine class list, so a
// new manager is covered once it is listed), the rest is read as the object's streamed data into a
// fresh object, which is then awoken and checked as a load does. Any crash, sanitizer report, hang
// or unbounded allocation is a finding; a refused read is the normal outcome.
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
const dynamic_array<const RuntimeTypeRecord*>& ManagerTypes()
{
    static const dynamic_array<const RuntimeTypeRecord*> types = [] {
        InitializeEngineClassList();
        dynamic_array<const RuntimeTypeRecord*> found;
        FindAllDerivedTypes(GlobalGameManager::GetClassRuntimeType(), found, kFindDerivedTypesSkipAbstract);
        return found;
    }();
    return types;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<const RuntimeTypeRecord*>& types = ManagerTypes();
    if (size == 0 || types.empty())
        return 0;
    const RuntimeTypeRecord* type = types[data[0] % types.size()];
    Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (ReadObjectFromMemory(*object, bytes, 0))
    {
        object->AwakeFromLoad(kAwakeAfterLoading);
        object->CheckConsistency();
    }
    DeleteObjectInternal(object);
    return 0;
}
