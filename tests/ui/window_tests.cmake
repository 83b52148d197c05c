# Main window, dialog, look and start-up tests. The widgets run under the offscreen platform (the
# tests also choose it themselves when run directly without QT_QPA_PLATFORM).
vt_add_test(window_tests
  SOURCES ui/window/MainDlgTest.cpp ui/window/MainDlgKeysTest.cpp ui/window/SingleInstanceTest.cpp
    ui/window/PlaybackWindowTest.cpp ui/window/DesktopMimeTypesTest.cpp ui/window/RestoreWindowTest.cpp
    ui/window/EndAndStartTest.cpp ui/window/SessionControllerTest.cpp ui/window/SelectionInputTest.cpp
    ui/window/RecentFilesTest.cpp ui/window/TypedTimeFramesTest.cpp
    ui/dialogs/DialogsTest.cpp ui/dialogs/UpdateCheckTest.cpp
    ui/look/WindowLookTest.cpp ui/look/LanguageTest.cpp
  LIBS vt_app vt_loopback_http Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
add_dependencies(window_tests vellumtone)
target_compile_definitions(window_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The progress window on a real X display: the test starts Xvfb itself and runs under xcb.
vt_add_test(screen_window_tests
  SOURCES ui/window/ProgressOnScreenTest.cpp
  LIBS vt_app Qt6::Test)

# Pictures of each page and dialog (tools/ui-screenshots.sh runs it under Xvfb).
add_executable(vt_ui_shots ui/window/Screenshots.cpp)
target_link_libraries(vt_ui_shots PRIVATE vt_ui)

# The real window as a screen reader reads it: under Xvfb and a private session bus with the
# AT-SPI registry, Tab walked with xdotool, every stop named, the selection times editable texts
# holding the exact time, one written through AT-SPI (tools/a11y-walk.sh).
add_test(NAME a11y_walk COMMAND bash ${PROJECT_SOURCE_DIR}/tools/a11y-walk.sh)
set_tests_properties(a11y_walk PROPERTIES ENVIRONMENT "VT_BUILD_DIR=${CMAKE_BINARY_DIR}" TIMEOUT 300)
