# Fails when a file under ${ROOT}/engine includes a path that climbs out of its folder ("../..."); otherwise writes
# ${STAMP}. Run by the build (cmake/EngineLayers.cmake) before the plug-in's code is compiled.
file(GLOB_RECURSE files ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/engine/*.inc)
set(found "")
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(APPEND found "  ${name}: ${line}\n")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Engine files include past their folder; include by folder from the layer's root instead "
                        "(\"frame/FrameValues.h\"):\n${found}")
endif()
file(TOUCH ${STAMP})
