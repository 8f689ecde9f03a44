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

# Gives each source of `sources` the include root its place allows: the module layer's root to engine/modules/,
# the whole of engine/ to everything else (the engine's top, and the core, editor and describe that use it).
function(kelvane_set_engine_include_roots root sources)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(source MATCHES "^${root}/engine/modules/")
            set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${KELVANE_ENGINE_LAYER_ROOTS}/modules)
        elseif(source MATCHES "^${root}/engine/(dsp|frame)/")
            message(FATAL_ERROR "${source}: give its layer's sources their include root")
        else()
            set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${root}/engine)
        endif()
    endforeach()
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
