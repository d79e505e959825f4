# One QtTest executable, registered with CTest to run on the offscreen platform. Any Qt
# warning, at exit too, fails it.

# Qt wants a private runtime folder; without one it warns, and warnings are fatal here.
set(TARVELO_TEST_RUNTIME_DIR "${PROJECT_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${TARVELO_TEST_RUNTIME_DIR}")
file(CHMOD "${TARVELO_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(tarvelo_add_test name)
    qt_add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvelo_test_support)
    target_precompile_headers(${name} REUSE_FROM tarvelo_test_support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_REGEXP_JIT=0;QT_FATAL_WARNINGS=1;XDG_RUNTIME_DIR=${TARVELO_TEST_RUNTIME_DIR}"
        TIMEOUT 600)
endfunction()
