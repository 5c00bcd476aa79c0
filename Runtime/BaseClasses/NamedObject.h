#pragma once
// NamedObject: the base of every asset class that carries its own name (materials, textures, meshes,
// shaders, clips, fonts ...). It adds the name and the serialized field "m_Name", which every such
// class writes first (its Transfer calls Super::Transfer before its own fields).
//
// The name is a ConstantString owned by the object, stored under the object's memory label. Like
// every object, main thread or the loading thread that reads it.

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/CoreString.h"

class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_TRANSFER(NamedObject)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the text under the object's label unless it equals the current name (null: empty).
    void SetName(const char* name) override;

private:
    // "m_Name" goes through a temporary string (label String) that starts as the current name, so a
    // field that is not stored leaves the name as it was.
    template <class TransferFunction>
    void TransferName(TransferFunction& transfer);

    ConstantString m_Name;
};

template <class TransferFunction>
void NamedObject::TransferName(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemString);
    transfer.Transfer(name, "m_Name");
    // A read name is stored under the String label, like every text read from data.
    if constexpr (TransferFunction::IsReading())
    {
        if (std::strcmp(name.c_str(), m_Name.c_str()) != 0)
            m_Name.assign(name.c_str(), kMemString);
    }
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferName(transfer);
}
