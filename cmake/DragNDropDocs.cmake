# HTML documentation of the public headers, made by `cmake --build BUILD
# --target docs` into BUILD/docs/html. Any Doxygen warning fails the target:
# an undocumented public name, a wrong parameter name or a broken reference.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    add_custom_target(docs
        COMMAND ${CMAKE_COMMAND} -E echo "docs: install doxygen to build the API documentation"
        COMMAND ${CMAKE_COMMAND} -E false)
    return()
endif()

set(DRAGNDROP_DOC_INPUTS
    ${PROJECT_SOURCE_DIR}/docs/api.md
    ${PROJECT_SOURCE_DIR}/libdragndrop/filemanip.h
    ${PROJECT_SOURCE_DIR}/libdragndrop/uri_drag.h
    ${PROJECT_SOURCE_DIR}/libdragndrop/icon_drag.h
    ${PROJECT_SOURCE_DIR}/libdragndrop/file_icon_drag.h
    ${PROJECT_SOURCE_DIR}/host/logging/logger.h
    ${PROJECT_SOURCE_DIR}/host/logging/qtlogsink.h)
list(JOIN DRAGNDROP_DOC_INPUTS " " DRAGNDROP_DOC_INPUT)
set(DRAGNDROP_DOC_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${DRAGNDROP_DOC_OUTPUT}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${DRAGNDROP_DOC_OUTPUT}
    COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
    DEPENDS ${DRAGNDROP_DOC_INPUTS} ${PROJECT_BINARY_DIR}/Doxyfile
    COMMENT "Building the API documentation"
    VERBATIM)
add_custom_target(docs DEPENDS ${DRAGNDROP_DOC_OUTPUT}/html/index.html)
