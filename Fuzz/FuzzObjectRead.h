#pragma once
// The object readers of the fuzz targets: one mode byte picks the streamed read (bit 0 clear) or
// the type-checked read over the stored form's type tree (bit 0 set; bit 1 reads the bytes as a file
// of the other byte order). The entry points read each input into a fresh object, use it and delete
// it (FuzzReadUseDelete).

#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

inline void FuzzReadObject(Object& object, const TypeTree& tree, uint8_t mode, const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data, data + size);
    if ((mode & 1) == 0)
    {
        ReadObjectFromMemory(object, stored, 0);
        return;
    }
    MemoryCacheReader backend(stored);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(stored.size()),
                (mode & 2) != 0 ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, object);
}

// The type tree of the prototype's current stored form (as a type-checked read expects it); the
// prototype is deleted.
inline TypeTree* FuzzTypeTreeOf(Object* prototype)
{
    TypeTree* tree = new TypeTree();
    BuildObjectTypeTree(*prototype, *tree, 0);
    DeleteObjectInternal(prototype);
    return tree;
}

// Deletes an object an input was read into. A component's stored owner may name a game object that
// lives on between inputs (the renderers' shared identity-transform object, say), and the
// component's consistency check then adds it to that object's list: it leaves the list first, so
// no later input finds the deleted component there.
inline void FuzzDeleteReadObject(Object* object)
{
    if (auto* component = dynamic_cast<Component*>(object))
        if (GameObject* owner = component->GetGameObjectPtr())
        {
            const ptrdiff_t index = GameObjectFindComponentIndex(*owner, component);
            if (index >= 0)
                GameObjectRemoveComponentAt(*owner, size_t(index));
        }
    DeleteObjectInternal(object);
}

// One input of an object reader: its first byte is the mode of FuzzReadObject, the rest the stored
// bytes. A fresh object from `make` reads them against `tree`, `use` exercises what was read, and the
// object is deleted. An empty input does nothing.
template <class Make, class Use>
void FuzzReadUseDelete(const uint8_t* data, size_t size, const TypeTree& tree, Make make, Use use)
{
    if (size == 0)
        return;
    auto* object = make();
    FuzzReadObject(*object, tree, data[0], data + 1, size - 1);
    use(*object);
    FuzzDeleteReadObject(object);
}
