# Public headers: installed under a folder of the package, so that a host
# includes <DragNDrop/filemanip.h> or the class-named <DragNDrop/FileManip>,
# and mirrored in the build tree's include folder by one-line forwarding
# headers, so that code built against the build tree includes the same names.
#
#   dragndrop_public_headers(TARGET FOLDER
#       [HEADERS header.h...]            (in the current source folder)
#       [GENERATED header.h...]          (in the current binary folder)
#       [CLASSES ClassName=header.h...]) (Qt-style headers)
set(DRAGNDROP_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

function(dragndrop_public_headers target folder)
    cmake_parse_arguments(arg "" "" "HEADERS;GENERATED;CLASSES" ${ARGN})
    set(build_dir ${DRAGNDROP_BUILD_INCLUDE_DIR}/${folder})
    set(install_dir ${DRAGNDROP_INCLUDE_INSTALL_DIR}/${folder})
    set(installed)

    foreach(header IN LISTS arg_HEADERS arg_GENERATED)
        if(header IN_LIST arg_GENERATED)
            set(DRAGNDROP_FORWARD_TO ${CMAKE_CURRENT_BINARY_DIR}/${header})
        else()
            set(DRAGNDROP_FORWARD_TO ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        endif()
        configure_file(${PROJECT_SOURCE_DIR}/cmake/forward.h.in ${build_dir}/${header} @ONLY)
        list(APPEND installed ${DRAGNDROP_FORWARD_TO})
    endforeach()

    # A class-named header includes its header by the name beside it, which
    # is the forwarding header in the build tree and the header once installed.
    foreach(entry IN LISTS arg_CLASSES)
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 class_name)
        list(GET pair 1 DRAGNDROP_FORWARD_TO)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/forward.h.in ${build_dir}/${class_name} @ONLY)
        list(APPEND installed ${build_dir}/${class_name})
    endforeach()

    install(FILES ${installed} DESTINATION ${install_dir} COMPONENT development)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${DRAGNDROP_BUILD_INCLUDE_DIR}>
        $<INSTALL_INTERFACE:${DRAGNDROP_INCLUDE_INSTALL_DIR}>)
endfunction()
