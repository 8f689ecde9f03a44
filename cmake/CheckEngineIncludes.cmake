# Fails when a file under ${ROOT}/engine, whatever its extension, includes a path that climbs out of its folder
# ("../...") or an absolute one ("/...", "C:..."): either reaches past the include roots that keep the engine's
# layers apart and the rest of the checkout out of its reach. Otherwise writes ${STAMP}. Run by the build
# (cmake/EngineLayers.cmake) before the plug-in's code is compiled.
file(GLOB_RECURSE files ${ROOT}/engine/*)
set(found "")
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*\\.\\.|/|[A-Za-z]:)")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(APPEND found "  ${name}: ${line}\n")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Engine files include past their folder or by an absolute path; include by folder from the "
                        "layer's root instead (\"frame/FrameValues.h\"):\n${found}")
endif()
file(TOUCH ${STAMP})
