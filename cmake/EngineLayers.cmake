# The engine's layers, lowest first: dsp/ (the building blocks), frame/ (what every module shares), modules/, and
# the engine itself at the top of engine/. Headers are included by folder ("dsp/Lanes.h"). Each layer's code is
# compiled against an include root that holds links to its own folder and the folders below it and nothing else,
# so an include the wrong way (a module header from dsp/, the engine from a module) fails to build.

set(KELVANE_ENGINE_LAYERS dsp frame modules)

# Makes <binary dir>/engine-layers/<layer>/ for each layer, holding links to that layer's folder and those below.
function(kelvane_make_engine_layer_roots root)
    set(layers_dir ${CMAKE_BINARY_DIR}/engine-layers)
    set(visible "")
    foreach(layer IN LISTS KELVANE_ENGINE_LAYERS)
        list(APPEND visible ${layer})
        file(MAKE_DIRECTORY ${layers_dir}/${layer})
        foreach(folder IN LISTS visible)
            file(CREATE_LINK ${root}/engine/${folder} ${layers_dir}/${layer}/${folder} SYMBOLIC)
        endforeach()
    endforeach()
    set(KELVANE_ENGINE_LAYER_ROOTS ${layers_dir} PARENT_SCOPE)
endfunction()

# Gives each source of `sources` the include roots its place allows: the module layer's root to engine/modules/, the
# whole of engine/ to the engine's top; the core, describe and editor sources their own folders and engine/. No
# engine source has a folder outside engine/ in reach, so an engine file that includes a core header fails to build.
function(kelvane_set_engine_include_roots root sources)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(source MATCHES "^${root}/engine/modules/")
            set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${KELVANE_ENGINE_LAYER_ROOTS}/modules)
        elseif(source MATCHES "^${root}/engine/(dsp|frame)/")
            message(FATAL_ERROR "${source}: give its layer's sources their include root")
        elseif(source MATCHES "^${root}/engine/")
            set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${root}/engine)
        else()
            set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES
                "${root}/core;${root}/describe;${root}/editor;${root}/engine")
        endif()
    endforeach()
endfunction()

# A quoted include resolves against the including file's own folder first, whatever the include roots, so
# "../StutterEngine.h" would reach past a layer's root, and an absolute path reaches anything. A build step that
# `target` depends on fails when any file under engine/, whatever its extension, includes a path with ".." or an
# absolute one.
function(kelvane_add_engine_include_check root target)
    file(GLOB_RECURSE engine_files CONFIGURE_DEPENDS ${root}/engine/*)
    set(stamp ${CMAKE_BINARY_DIR}/engine-layers/includes-checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DSTAMP=${stamp} -P ${root}/cmake/CheckEngineIncludes.cmake
        DEPENDS ${engine_files} ${root}/cmake/CheckEngineIncludes.cmake
        COMMENT "Checking that no engine file includes past its folder or by an absolute path"
        VERBATIM)
    add_custom_target(KelvaneEngineIncludeCheck DEPENDS ${stamp})
    add_dependencies(${target} KelvaneEngineIncludeCheck)
endfunction()

# An object library that compiles every header of each layer against that layer's root (dsp/ and frame/ have no
# sources of their own to do it), with `definitions` and `include_dirs` for JUCE.
function(kelvane_add_engine_layer_check root definitions include_dirs)
    set(check_sources "")
    foreach(layer IN LISTS KELVANE_ENGINE_LAYERS)
        file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${root}/engine ${root}/engine/${layer}/*.h)
        list(SORT headers)
        set(text "// Every header of engine/${layer}/, compiled with only its layer and those below it in reach.\n")
        foreach(header IN LISTS headers)
            string(APPEND text "#include \"${header}\"\n")
        endforeach()
        set(source ${CMAKE_BINARY_DIR}/engine-layers/check-${layer}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
        set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${KELVANE_ENGINE_LAYER_ROOTS}/${layer})
        list(APPEND check_sources ${source})
    endforeach()
    add_library(KelvaneEngineLayerCheck OBJECT ${check_sources})
    target_compile_definitions(KelvaneEngineLayerCheck PRIVATE ${definitions})
    target_include_directories(KelvaneEngineLayerCheck PRIVATE ${include_dirs})
    kelvane_warnings(KelvaneEngineLayerCheck)
endfunction()
