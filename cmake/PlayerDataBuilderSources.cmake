# The data builder's sources, one list for every program that builds them in: the builder itself,
# its tests, the loading benchmark (which makes its scenes with the builder's writer) and the
# description fuzz target.
#
# PLAYER_DATA_DESCRIPTION_SOURCES read and check a description and need no engine area beyond
# Graphics (the quality levels' defaults); PLAYER_DATA_BUILDER_SOURCES are those and the writers that make the objects.
set(_builder_dir ${CMAKE_SOURCE_DIR}/Tools/PlayerDataBuilder)
set(PLAYER_DATA_DESCRIPTION_SOURCES
    ${_builder_dir}/PlayerDataDescription.cpp
    ${_builder_dir}/PlayerDataTextureList.cpp
    ${_builder_dir}/PlayerDataSprites.cpp
    ${_builder_dir}/PlayerDataSplash.cpp
    ${_builder_dir}/PlayerDataAnimationClips.cpp
    ${_builder_dir}/PlayerDataAnimatorControllers.cpp
    ${_builder_dir}/PlayerDataMeshes.cpp
    ${_builder_dir}/PlayerDataFlares.cpp
    ${_builder_dir}/PlayerDataFonts.cpp)
set(PLAYER_DATA_BUILDER_SOURCES
    ${PLAYER_DATA_DESCRIPTION_SOURCES}
    ${_builder_dir}/PlayerDataScripts.cpp
    ${_builder_dir}/PlayerDataComponents.cpp
    ${_builder_dir}/PlayerDataParticles.cpp
    ${_builder_dir}/PlayerDataWriter.cpp
    ${_builder_dir}/PlayerDataShaders.cpp
    ${_builder_dir}/PlayerDataTextures.cpp
    ${_builder_dir}/PlayerDataSpriteAssets.cpp
    ${_builder_dir}/PlayerDataSplashAssets.cpp
    ${_builder_dir}/PlayerDataAnimationClipAssets.cpp
    ${_builder_dir}/PlayerDataAnimatorControllerAssets.cpp
    ${_builder_dir}/PlayerDataMeshAssets.cpp
    ${_builder_dir}/PlayerDataBuiltinMeshes.cpp
    ${_builder_dir}/PlayerDataFlareAssets.cpp
    ${_builder_dir}/PlayerDataFontAssets.cpp
    ${_builder_dir}/PlayerDataSdfFonts.cpp
    ${_builder_dir}/PlayerDataGUISkin.cpp)
unset(_builder_dir)
