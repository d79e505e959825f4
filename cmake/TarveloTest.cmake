# One QtTest executable, registered with CTest to run on the offscreen platform. Any Qt
# warning, at exit too, fails it.
#
#   tarvelo_add_test(name source... [SCREENS config.json] [PLATFORM platform] [RUN_WITH script])
#
# SCREENS gives the offscreen platform its screens (names, geometry, DPI) from a JSON file.
# PLATFORM runs it on another platform instead, e.g. the Windows one for Windows' own dialogs.
# RUN_WITH runs it through a script that starts what it needs first (script COMMAND...).

# Qt's warnings that only Wine causes, off in the suites under Wine. Qt's Schannel backend cannot
# list the cipher suites (Wine's BCryptEnumContextFunctions is a stub). On the Windows platform,
# too: Qt cannot set the DPI awareness it is asked for (Wine has already made the process
# per-monitor aware, and has no version 2, Qt's default), nor open a monitor's device interface
# for its name. The looks check the scale and the geometry they get themselves.
# And Wine 8 has no EnableNonClientDpiScaling, of which Qt warns without a category: the
# Windows-platform suites under Wine do not abort on warnings (QT_FATAL_WARNINGS); instead each
# of their tests fails on any warning but that one line (support/warning_test.h).
set(TARVELO_WINE_QUIET qt.tlsbackend.schannel.warning=false)
set(TARVELO_WINE_QUIET_WINDOWS ${TARVELO_WINE_QUIET} qt.qpa.window.warning=false
                               qt.qpa.screen.warning=false)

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
        # Run under Wine, finding Qt's DLLs in the toolchain (Qt finds its plugins from there);
        # messages go to the console even where Wine shows none. Under Wine, Qt warns of what
        # Wine lacks and Windows has (TARVELO_WINE_QUIET): those categories' warnings are off.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                              "${PROJECT_SOURCE_DIR}/tests/windows/wine-env.sh")
        set(quiet "${TARVELO_WINE_QUIET}")
        if(arg_PLATFORM)
            set(quiet "${TARVELO_WINE_QUIET_WINDOWS}")
            list(REMOVE_ITEM environment QT_FATAL_WARNINGS=1)
        endif()
        list(JOIN quiet "\\;" quiet)
        list(APPEND environment QT_FORCE_STDERR_LOGGING=1 "WINEPATH=Z:${TARVELO_WINDOWS_QT}/bin"
             "QT_LOGGING_RULES=${quiet}")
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
