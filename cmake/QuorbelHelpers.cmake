# Build helpers shared by every folder: warnings, sanitizers, one static library per
# source folder, and test executables with their CTest labels.

add_library(quorbel_warnings INTERFACE)
target_compile_options(quorbel_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>
    $<$<BOOL:${QUORBEL_WERROR}>:-Werror>)

add_library(quorbel_sanitizers INTERFACE)
if(QUORBEL_SANITIZE)
    target_compile_options(quorbel_sanitizers INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quorbel_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# quorbel_add_library(<target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [RESOURCES <qrc...>])
# Builds every .cpp/.h of the calling folder into one static library. The include root is
# src/, so code includes "platform/picture/Picture.h", "editor/TMainWin.h" and so on.
function(quorbel_add_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;RESOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        # A folder that holds no code yet still provides its target, so dependants can name it.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${sources} ${ARG_RESOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target}
        PUBLIC ${ARG_DEPS}
        PRIVATE ${ARG_PRIVATE_DEPS} quorbel_warnings quorbel_sanitizers)
endfunction()

# quorbel_add_test(<target> LABEL <unit|widget|x11|wayland|print> SOURCES <files...> DEPS <targets...>
#                  [A11Y])
# unit and widget tests run on Qt's offscreen platform, one CTest entry per test case.
# x11 tests run as one CTest entry per executable inside a private Xvfb with openbox;
# wayland tests beside a private headless sway; print tests inside a private CUPS server with a
# PDF printer. A11Y runs an x11 test on a private session bus with the accessibility bus.
function(quorbel_add_test target)
    cmake_parse_arguments(ARG "A11Y" "LABEL;TIMEOUT" "SOURCES;DEPS;DISPLAY_ARGS" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "quorbel_add_test(${target}): LABEL is required")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} quorbel_testsupport
        quorbel_warnings quorbel_sanitizers)
    set(data_env "QUORBEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    if(ARG_LABEL STREQUAL "unit" OR ARG_LABEL STREQUAL "widget")
        gtest_discover_tests(${target}
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${data_env}")
    elseif(ARG_LABEL STREQUAL "x11")
        set(bus_wrapper)
        if(ARG_A11Y)
            set(bus_wrapper ${PROJECT_SOURCE_DIR}/scripts/with-a11y.sh)
        endif()
        add_test(NAME ${target}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/xdisplay.sh ${ARG_DISPLAY_ARGS} --
                    ${bus_wrapper} $<TARGET_FILE:${target}>)
        set_tests_properties(${target} PROPERTIES LABELS x11 TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;${data_env}")
    elseif(ARG_LABEL STREQUAL "wayland")
        # Qt runs on sway's XWayland, as the program does there.
        add_test(NAME ${target}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-sway.sh $<TARGET_FILE:${target}>)
        set_tests_properties(${target} PROPERTIES LABELS wayland TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;${data_env}")
    elseif(ARG_LABEL STREQUAL "print")
        add_test(NAME ${target}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-cups.sh $<TARGET_FILE:${target}>)
        set_tests_properties(${target} PROPERTIES LABELS print TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${data_env}" RUN_SERIAL TRUE)
    else()
        message(FATAL_ERROR "quorbel_add_test(${target}): unknown label ${ARG_LABEL}")
    endif()
endfunction()
