/*
 * Looks up a clip's curve records by scanning a list front to back; the typed functions forward to
 * two templates, and the pointer they return aims into the list's storage, so growing the list can
 * leave it dangling.
 */
#include "Runtime/Animation/Vovoraz/CurveRecords.h"

#include <cstring>

namespace
{
// A null b is replaced before the call because strcmp on null is undefined; the match is by bytes,
// so case counts.
bool SameText(const core::string& a, const char* b)
{
    return std::strcmp(a.c_str(), b != nullptr ? b : "") == 0;
}

template <class Record>
Record* FindByPath(dynamic_array<Record, 16>& list, const char* path)
{
    for (Record& record : list)
        if (SameText(record.path, path))
            return &record;
    return nullptr;
}

template <class Record>
Record* FindProperty(dynamic_array<Record, 16>& list, const char* path, const char* attribute,
                     const RuntimeTypeRecord* type)
{
    // Types match by record address, tested first to skip the text compares; a null type matches
    // just the records whose classID is null.
    for (Record& record : list)
        if (record.classID == type && SameText(record.path, path) && SameText(record.attribute, attribute))
            return &record;
    return nullptr;
}
} // namespace

QuaternionCurve* FindQuaternionCurve(QuaternionCurves& list, const char* path)
{
    return FindByPath(list, path);
}

Vector3Curve* FindVector3Curve(Vector3Curves& list, const char* path)
{
    return FindByPath(list, path);
}

FloatCurve* FindFloatCurve(FloatCurves& list, const char* path, const char* attribute,
                           const RuntimeTypeRecord* type)
{
    return FindProperty(list, path, attribute, type);
}

// The script is not part of the key, here or for float curves: of two records differing only
// there, the earlier is returned.
PPtrCurve* FindPPtrCurve(PPtrCurves& list, const char* path, const char* attribute,
                         const RuntimeTypeRecord* type)
{
    return FindProperty(list, path, attribute, type);
}
