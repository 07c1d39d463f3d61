# Debian packages of a finished build tree: `cpack -G DEB` in it. The Qt 6
# build gives libdragndrop1, libdragndrop-dev and dragndrop-panes, the Qt 5
# build libdragndrop-qt5-1 and libdragndrop-qt5-dev; the two builds' packages
# install side by side. Run-time dependencies come from dpkg-shlibdeps.
if(DRAGNDROP_QT5)
    set(deb_base dragndrop-qt5)
    set(qt_dev_package qtbase5-dev)
else()
    set(deb_base dragndrop)
    set(qt_dev_package qt6-base-dev)
endif()
set(deb_runtime lib${deb_base}${PROJECT_VERSION_MAJOR})
if(deb_base MATCHES "[0-9]$")
    set(deb_runtime lib${deb_base}-${PROJECT_VERSION_MAJOR})
endif()

set(CPACK_PACKAGE_NAME ${DRAGNDROP_LOWER_NAME})
set(CPACK_PACKAGE_VENDOR "DragNDrop developers")
set(CPACK_PACKAGE_CONTACT "DragNDrop developers <dragndrop@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file operations and file-list drag objects for Qt file managers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries come from the runtime package (a component
# dependency), not from the system: dpkg-shlibdeps finds them in the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/libdragndrop
    ${PROJECT_BINARY_DIR}/host/logging ${PROJECT_BINARY_DIR}/host/stringtools
    ${PROJECT_BINARY_DIR}/host/commonutils ${PROJECT_BINARY_DIR}/host/widgets)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(DRAGNDROP_INSTALL_APP)
    list(APPEND CPACK_COMPONENTS_ALL application)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "DragNDrop for Qt ${QT_VERSION_MAJOR}: file operations and drag objects
 Copy, move, remove, rename and measure files and folder trees with
 confirmation questions, warning boxes, one progress dialog with cancel
 and a log record for every failure; drag objects that carry file lists
 as escaped file: URI lists. With the host libraries and translations.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME lib${deb_base}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ${qt_dev_package})
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "DragNDrop for Qt ${QT_VERSION_MAJOR}: development files
 Headers, CMake package (find_package(${DRAGNDROP_NAME})) and pkg-config
 file (${DRAGNDROP_NAME}) of the DragNDrop libraries.")

set(CPACK_DEBIAN_APPLICATION_PACKAGE_NAME dragndrop-panes)
set(CPACK_DEBIAN_APPLICATION_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_APPLICATION_DEPENDS runtime)
# An icon theme with icons for file types: without one every file shows the
# same plain icon. The desktop's opener (xdg-open) opens files in their
# applications: without it every Open ends in the box that offers Open With.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_RECOMMENDS "adwaita-icon-theme, xdg-utils")
set(CPACK_COMPONENT_APPLICATION_DESCRIPTION
    "two icon panes that copy and move files by drag and drop
 DragNDrop Panes shows two folders as icons; files are copied and moved
 between them by drag and drop or copy and paste, with the DragNDrop
 library doing every file operation.")

include(CPack)
