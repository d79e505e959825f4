# One QtTest executable, registered with CTest to run on the offscreen platform.
function(tarvelo_add_test name)
    qt_add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvelo_test_support)
    target_precompile_headers(${name} REUSE_FROM tarvelo_test_support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_REGEXP_JIT=0"
        TIMEOUT 600)
endfunction()
