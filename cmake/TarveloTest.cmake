# One QtTest executable, registered with CTest to run on the offscreen platform. Any Qt
# warning, at exit too, fails it.
#
#   tarvelo_add_test(name source... [SCREENS config.json] [PLATFORM platform] [RUN_WITH script])
#
# SCREENS gives the offscreen platform its screens (names, geometry, DPI) from a JSON file.
# PLATFORM runs it on another platform instead, e.g. the Windows one for Windows' own dialogs.
# RUN_WITH runs it through a script that starts what it needs first (script COMMAND...).

function(tarvelo_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCREENS;PLATFORM;RUN_WITH" "")
    qt_add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE tarvelo_test_support)
    target_precompile_headers(${name} REUSE_FROM tarvelo_test_support)
    set(platform offscreen)
    if(arg_SCREENS)
        # A plain absolute path: Wine opens it on drive Z:, and a drive letter's colon would
        # end the platform's option.
        set(platform "offscreen:configfile=${arg_SCREENS}")
    endif()
    if(arg_PLATFORM)
        set(platform "${arg_PLATFORM}")
    endif()
    set(environment QT_QPA_PLATFORM=${platform} QT_ENABLE_REGEXP_JIT=0 QT_FATAL_WARNINGS=1
                    XDG_RUNTIME_DIR=${TARVELO_RUNTIME_DIR})
    if(WIN32)
        # A static Qt links only the platforms named; the tests draw offscreen, as on Linux.
        qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        if(arg_PLATFORM)
            qt_import_plugins(${name} INCLUDE Qt6::QWindowsIntegrationPlugin)
        endif()
        # Run under Wine; messages go to the console even where Wine shows none.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                              "${PROJECT_SOURCE_DIR}/tests/windows/wine-env.sh")
        list(APPEND environment QT_FORCE_STDERR_LOGGING=1)
    endif()
    if(arg_RUN_WITH AND WIN32)
        add_test(NAME ${name} COMMAND bash "${arg_RUN_WITH}"
                 "${PROJECT_SOURCE_DIR}/tests/windows/wine-env.sh" $<TARGET_FILE:${name}>)
    elseif(arg_RUN_WITH)
        add_test(NAME ${name} COMMAND bash "${arg_RUN_WITH}" $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()
