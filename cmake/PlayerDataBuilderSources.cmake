# The data builder's sources, one list for every program that builds them in: the builder itself,
# its tests, the loading benchmark (which makes its scenes with the builder's writer) and the
# description fuzz target. A source of the list may call any other, so the list is taken whole.
#
# PLAYER_DATA_BUILDER_AREAS are the engine areas the sources need (the script classes for the
# script side, the writers and the object kinds they make); a program adds its own beside them.
set(_builder_dir ${CMAKE_SOURCE_DIR}/Tools/PlayerDataBuilder)
set(PLAYER_DATA_BUILDER_SOURCES
    ${_builder_dir}/PlayerDataDescription.cpp
    ${_builder_dir}/PlayerDataTextureList.cpp
    ${_builder_dir}/PlayerDataSprites.cpp
    ${_builder_dir}/PlayerDataSplash.cpp
    ${_builder_dir}/PlayerDataAnimationClips.cpp
    ${_builder_dir}/PlayerDataAudioClips.cpp
    ${_builder_dir}/PlayerDataVideoClips.cpp
    ${_builder_dir}/PlayerDataRenderTextures.cpp
    ${_builder_dir}/PlayerDataAnimatorControllers.cpp
    ${_builder_dir}/PlayerDataAvatars.cpp
    ${_builder_dir}/PlayerDataMeshes.cpp
    ${_builder_dir}/PlayerDataFlares.cpp
    ${_builder_dir}/PlayerDataPhysicMaterials.cpp
    ${_builder_dir}/PlayerDataAudioMixers.cpp
    ${_builder_dir}/PlayerDataFonts.cpp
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
    ${_builder_dir}/PlayerDataPhysicMaterialAssets.cpp
    ${_builder_dir}/PlayerDataAudioMixerAssets.cpp
    ${_builder_dir}/PlayerDataFontAssets.cpp
    ${_builder_dir}/PlayerDataSdfFonts.cpp
    ${_builder_dir}/PlayerDataGUISkin.cpp
    ${_builder_dir}/PlayerDataLightProbeCells.cpp
    ${_builder_dir}/PlayerDataRealtimeGI.cpp)
unset(_builder_dir)
set(PLAYER_DATA_BUILDER_AREAS Mono Export ManagedCoreModule ManagedSamples GameFlow Writer ArchiveWriter Audio
    ShaderWriter ParticleSystem TextRendering IMGUI ManagedIMGUIModule AnimationLegacy Animator DirectorModule
    ManagedDirectorSamples Physics Physics2D ManagedPhysicsModule ManagedPhysics2DModule ManagedPhysicsSamples ManagedPhysics2DSamples GIRuntime
    CloudWebServices ConnectSettings ManagedAudioSamples DurezAnalytics Video VideoEncoders ManagedVideoModule)

# engine_player_data_builder_sources(<target>): the list built into `target` with what it needs:
# RapidJSON, the texture tool's operations, fontconfig and FreeType (SDF fonts), and the areas. The
# list is compiled once per build tree (the object library PlayerDataBuilderObjects), whichever
# programs take it.
function(engine_player_data_builder_sources target)
    if(NOT TARGET PlayerDataBuilderObjects)
        add_library(PlayerDataBuilderObjects OBJECT ${PLAYER_DATA_BUILDER_SOURCES})
        engine_use_rapidjson(PlayerDataBuilderObjects)
        target_link_libraries(PlayerDataBuilderObjects PRIVATE TextureToolOperations AudioEncoders
            PkgConfig::FONTCONFIG PkgConfig::FREETYPE)
        engine_link_areas(PlayerDataBuilderObjects ${PLAYER_DATA_BUILDER_AREAS})
    endif()
    # Its headers include RapidJSON's.
    engine_use_rapidjson(${target})
    target_link_libraries(${target} PRIVATE PlayerDataBuilderObjects TextureToolOperations AudioEncoders
        PkgConfig::FONTCONFIG PkgConfig::FREETYPE)
    engine_link_areas(${target} ${PLAYER_DATA_BUILDER_AREAS})
endfunction()
