# korva_module(NAME [EXCLUDE file...] LIBS ...): the static library of one src/ folder, built from
# every .cpp of the folder (EXCLUDE names files that belong to other targets), with the common
# precompiled Qt headers.
function(korva_module name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    if(KORVA_PCH)
        target_precompile_headers(${name} PRIVATE <QString> <QVariant> <QList> <QHash>)
    endif()
endfunction()

# korva_test(NAME LIBS ...): the QtTest binary of one tests/ folder, built from every *_test.cpp of
# the folder, running against the private cluster of the test run.
function(korva_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(${name} PRIVATE korva_test_support ${ARG_LIBS} Qt6::Test)
    if(KORVA_PCH)
        target_precompile_headers(${name} PRIVATE <QtTest> <QString> <QVariant>)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED korva_pg
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVA_VAR=${KORVA_TEST_VAR};KORVA_TEST_SOCKET=${KORVA_TEST_VAR}/run"
        TIMEOUT 600)
endfunction()
