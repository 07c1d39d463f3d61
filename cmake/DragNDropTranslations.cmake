# The translations of the library's texts, built and installed with the
# library whether or not the application is built. One catalogue per language
# holds the texts of the library and of the application: the template is
# extracted from both anew whenever a source changes, and the shipped
# translations in translations/ are compiled into the build tree where they
# install (share/<package>/translations), so that the application finds them
# by one path relative to itself in the build tree and once installed.
find_package(${DRAGNDROP_QT_PACKAGE} ${DRAGNDROP_QT_MIN_VERSION} REQUIRED COMPONENTS LinguistTools)

set(DRAGNDROP_LUPDATE ${DRAGNDROP_QT_PACKAGE}::lupdate)
set(DRAGNDROP_LRELEASE ${DRAGNDROP_QT_PACKAGE}::lrelease)
file(GLOB DRAGNDROP_TRANSLATED_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/libdragndrop/*.cpp ${PROJECT_SOURCE_DIR}/libdragndrop/*.h
    ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h)
set(DRAGNDROP_TRANSLATIONS_BUILD_DIR ${PROJECT_BINARY_DIR}/${DRAGNDROP_TRANSLATIONS_INSTALL_DIR})
set(DRAGNDROP_TRANSLATION_TEMPLATE ${PROJECT_BINARY_DIR}/translations/dragndrop.ts)
add_custom_command(OUTPUT ${DRAGNDROP_TRANSLATION_TEMPLATE}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${DRAGNDROP_TRANSLATION_TEMPLATE}
    COMMAND ${DRAGNDROP_LUPDATE} -silent -locations none ${DRAGNDROP_TRANSLATED_SOURCES}
        -ts ${DRAGNDROP_TRANSLATION_TEMPLATE}
    DEPENDS ${DRAGNDROP_TRANSLATED_SOURCES}
    COMMENT "Extracting the translation template"
    VERBATIM)
set(DRAGNDROP_QM_FILES)
file(GLOB DRAGNDROP_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/dragndrop_*.ts)
foreach(ts_file IN LISTS DRAGNDROP_TS_FILES)
    get_filename_component(ts_name ${ts_file} NAME_WE)
    # A copy beside the compiled one, for the tests: the test user may be
    # unable to read the source tree.
    configure_file(${ts_file} ${DRAGNDROP_TRANSLATIONS_BUILD_DIR}/${ts_name}.ts COPYONLY)
    set(qm_file ${DRAGNDROP_TRANSLATIONS_BUILD_DIR}/${ts_name}.qm)
    add_custom_command(OUTPUT ${qm_file}
        COMMAND ${DRAGNDROP_LRELEASE} -silent ${ts_file} -qm ${qm_file}
        DEPENDS ${ts_file}
        VERBATIM)
    list(APPEND DRAGNDROP_QM_FILES ${qm_file})
endforeach()
add_custom_target(dragndrop_translations ALL
    DEPENDS ${DRAGNDROP_TRANSLATION_TEMPLATE} ${DRAGNDROP_QM_FILES})

# Brings new and changed texts into the shipped translations (run by hand,
# then translate what lupdate marks unfinished).
add_custom_target(dragndrop_update_translations
    COMMAND ${DRAGNDROP_LUPDATE} -no-obsolete -locations none ${DRAGNDROP_TRANSLATED_SOURCES}
        -ts ${DRAGNDROP_TS_FILES}
    VERBATIM)

# In the runtime package, beside the library whose boxes they translate.
install(FILES ${DRAGNDROP_QM_FILES} DESTINATION ${DRAGNDROP_TRANSLATIONS_INSTALL_DIR}
    COMPONENT runtime)
