# What the tests and the benchmarks share: a local HTTPS server with throw-away certificates,
# a network manager that sends the app's addresses to it, a fake picker, pictures made on the spot.
# Called once, from tests/, for the tests and the benchmarks alike.
function(tarvelo_add_test_support)
find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
message(STATUS "openssl, for the tests' certificates: ${OPENSSL_EXECUTABLE}")
set(dir "${PROJECT_SOURCE_DIR}/tests/support")
add_library(tarvelo_test_support STATIC
    ${dir}/https_server.h ${dir}/https_server.cpp
    ${dir}/local_network.h ${dir}/local_network.cpp
    ${dir}/fake_services.h ${dir}/fake_services.cpp
    ${dir}/fixtures.h ${dir}/fixtures.cpp
    ${dir}/photo_faults.h ${dir}/photo_faults.cpp
    ${dir}/bad_files.h ${dir}/bad_files.cpp
    ${dir}/grid_fixture.h
    ${dir}/hosted.h
    ${dir}/app_test.h ${dir}/app_test.cpp
    ${dir}/toolkit_test.h ${dir}/toolkit_test.cpp
    ${dir}/child_test.h ${dir}/child_test.cpp
    ${dir}/warning_test.h ${dir}/warning_test.cpp
)
target_include_directories(tarvelo_test_support PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(tarvelo_test_support PUBLIC tarvelo_screens Qt6::Test)
target_compile_definitions(tarvelo_test_support PUBLIC TARVELO_OPENSSL="${OPENSSL_EXECUTABLE}")
if(TARGET tarvelo_decoder_helper)
    # This build's decoder helper, and a test build of it that misbehaves on request.
    add_executable(tarvelo_decoder_faulty "${PROJECT_SOURCE_DIR}/src/decoder/decoder_main.cpp"
                   "${PROJECT_SOURCE_DIR}/src/decoder/confinement_linux.cpp")
    target_compile_definitions(tarvelo_decoder_faulty PRIVATE TARVELO_DECODER_FAULTS)
    target_link_libraries(tarvelo_decoder_faulty PRIVATE tarvelo_decoder tarvelo_large_blocks)
    add_dependencies(tarvelo_test_support tarvelo_decoder_helper tarvelo_decoder_faulty)
    target_compile_definitions(tarvelo_test_support PUBLIC
        TARVELO_DECODER_PROGRAM="$<TARGET_FILE:tarvelo_decoder_helper>"
        TARVELO_FAULTY_DECODER_PROGRAM="$<TARGET_FILE:tarvelo_decoder_faulty>")
endif()
target_precompile_headers(tarvelo_test_support PRIVATE <QtWidgets> <QtNetwork> <QtTest>)
if(NOT WIN32)
    # The stand-in photo hosts that the end-to-end runs and the benchmarks start.
    qt_add_executable(tarvelo_photo_server ${dir}/photo_server.cpp)
    target_link_libraries(tarvelo_photo_server PRIVATE tarvelo_test_support)
    # The TLS side of the suites' photo server for the Windows suites under Wine.
    qt_add_executable(tarvelo_tls_relay ${dir}/tls_relay.cpp)
    target_link_libraries(tarvelo_tls_relay PRIVATE Qt6::Network)
endif()
endfunction()
