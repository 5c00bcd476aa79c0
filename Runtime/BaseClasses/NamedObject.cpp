/*
 * Registers NamedObject as an abstract class and sets object names, leaving the stored string
 * untouched when the text is equal.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(NamedObject, 130, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}
