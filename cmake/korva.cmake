# korva_module(NAME folder SOURCES... LIBS ...): one static library per src/ folder, with the
# common precompiled Qt headers.
function(korva_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE <QString> <QVariant> <QList> <QHash>)
endfunction()

# korva_test(NAME SOURCES... LIBS ...): one QtTest binary per module, run against the
# ephemeral cluster of the test run.
function(korva_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(${name} PRIVATE korva_test_support ${ARG_LIBS} Qt6::Test)
    target_precompile_headers(${name} PRIVATE <QtTest> <QString> <QVariant>)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED korva_pg
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVA_VAR=${KORVA_TEST_VAR};KORVA_TEST_SOCKET=${KORVA_TEST_VAR}/run"
        TIMEOUT 600)
endfunction()
