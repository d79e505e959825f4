# One QtTest executable, registered with CTest to run on the offscreen platform. Any Qt
# warning, at exit too, fails it.

function(tarvelo_add_test name)
    qt_add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvelo_test_support)
    target_precompile_headers(${name} REUSE_FROM tarvelo_test_support)
    if(WIN32)
        # A static Qt links only the platforms named; the tests draw offscreen, as on Linux.
        qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_REGEXP_JIT=0;QT_FATAL_WARNINGS=1;XDG_RUNTIME_DIR=${TARVELO_RUNTIME_DIR}"
        TIMEOUT 600)
endfunction()
