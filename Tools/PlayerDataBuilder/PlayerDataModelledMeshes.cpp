// The data builder's check of the modelling package's mesh components: a described mesh whose faces
// or groups name vertices outside its positions (or a face without indexes) is refused, so stored
// data never holds one.
#include <string>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Tools/PlayerDataBuilder/PlayerDataScripts.h"

namespace
{
bool CheckEditableMesh(scripting::Object& instance, std::string& error)
{
    return static_cast<ZuvEvovado::EditableMesh&>(instance).CheckStoredGeometry(error);
}

[[maybe_unused]] const bool g_EditableMeshCheckAdded = []
{
    RegisterScriptFieldCheck("ZuvEvovado.EditableMesh", &CheckEditableMesh);
    return true;
}();
} // namespace
