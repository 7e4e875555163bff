# Test helpers shared by every folder.
#
# korvane_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [DB] [QT] [TONDRA])
#   one GoogleTest program, one CTest test. DB: the test needs the
#   throwaway MariaDB server of the run. QT: the program's main creates a
#   QApplication (offscreen) before the tests run: the one of
#   KORVANE_QT_TEST_MAIN, a library with main() (the explorer's tests set
#   it to theirs, which makes the program's own application object). TONDRA: the test creates
#   ProgressBar2, so the build registers Tondra first. Its label is its top
#   folder's (the top CMakeLists.txt).
# Every test program starts with its settings store, user registry and home
# in a fresh temp folder (testsupport/testmain.cpp); its system registry is
# the build tree's, with Tondra in it.

set(KORVANE_TESTDB_DIR ${CMAKE_BINARY_DIR}/testdb)
set(KORVANE_TEST_USER korvane_test)
set(KORVANE_TEST_PASSWORD korvane-test-pw)

add_test(NAME testdb_setup
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/testdb.sh setup ${KORVANE_TESTDB_DIR})
add_test(NAME testdb_cleanup
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/testdb.sh cleanup ${KORVANE_TESTDB_DIR})
set_tests_properties(testdb_setup PROPERTIES FIXTURES_SETUP testdb
  ENVIRONMENT "KORVANE_TEST_USER=${KORVANE_TEST_USER};KORVANE_TEST_PASSWORD=${KORVANE_TEST_PASSWORD}")
set_tests_properties(testdb_cleanup PROPERTIES FIXTURES_CLEANUP testdb)

# A second throwaway server that offers TLS, with certificates made at
# setup (scripts/testdb.sh setup-tls). Tests that need it add the fixture
# tlsdb to their FIXTURES_REQUIRED and find it through KORVANE_TLSDB_DIR.
set(KORVANE_TLSDB_DIR ${CMAKE_BINARY_DIR}/tlsdb)
add_test(NAME tlsdb_setup
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/testdb.sh setup-tls ${KORVANE_TLSDB_DIR})
add_test(NAME tlsdb_cleanup
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/testdb.sh cleanup ${KORVANE_TLSDB_DIR})
set_tests_properties(tlsdb_setup PROPERTIES FIXTURES_SETUP tlsdb
  ENVIRONMENT "KORVANE_TEST_USER=${KORVANE_TEST_USER};KORVANE_TEST_PASSWORD=${KORVANE_TEST_PASSWORD}")
set_tests_properties(tlsdb_cleanup PROPERTIES FIXTURES_CLEANUP tlsdb)

set(KORVANE_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "KORVANE_TESTDB_DIR=${KORVANE_TESTDB_DIR}"
  "KORVANE_TLSDB_DIR=${KORVANE_TLSDB_DIR}"
  "KORVANE_TEST_USER=${KORVANE_TEST_USER}"
  "KORVANE_TEST_PASSWORD=${KORVANE_TEST_PASSWORD}"
  "KORVANE_BIN_DIR=${KORVANE_BIN_DIR}"
  "KORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

set(KORVANE_QT_TEST_MAIN korvane_test_qt_main)

function(korvane_add_test)
  cmake_parse_arguments(T "DB;QT;TONDRA" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${KORVANE_QT_TEST_MAIN} Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE korvane_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${KORVANE_TEST_ENV}" TIMEOUT 900)
  if(T_DB)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED testdb)
  endif()
  if(T_TONDRA)
    add_dependencies(${T_NAME} register_tondra)
  endif()
endfunction()
