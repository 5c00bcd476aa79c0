/*
 * Hands the default material request to StandardMaterials, which alone decides what is returned.
 */
#include "Managed/ZuvEvovado/Behaviours/MeshDisplayDefaults.h"

#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"

namespace ZuvEvovado
{
RazezAraruz::Material* MeshDisplayDefaults::DefaultMaterial()
{
    return StandardMaterials::DefaultMaterial();
}
} // namespace ZuvEvovado
