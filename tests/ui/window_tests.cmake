# Main window, dialog, look and start-up tests. The widgets run under the offscreen platform (the
# tests also choose it themselves when run directly without QT_QPA_PLATFORM).
vt_add_test(window_tests
  SOURCES ui/window/MainDlgTest.cpp ui/window/MainDlgKeysTest.cpp ui/window/SingleInstanceTest.cpp
    ui/window/PlaybackWindowTest.cpp ui/window/DesktopMimeTypesTest.cpp ui/window/RestoreWindowTest.cpp
    ui/window/EndAndStartTest.cpp ui/window/SessionControllerTest.cpp ui/window/SelectionInputTest.cpp
    ui/window/TypedTimeFramesTest.cpp
    ui/dialogs/DialogsTest.cpp ui/dialogs/UpdateCheckTest.cpp
    ui/look/WindowLookTest.cpp ui/look/LanguageTest.cpp
  LIBS vt_app vt_loopback_http Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
add_dependencies(window_tests vellumtone)
target_compile_definitions(window_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Pictures of each page and dialog (tools/ui-screenshots.sh runs it under Xvfb).
add_executable(vt_ui_shots ui/window/Screenshots.cpp)
target_link_libraries(vt_ui_shots PRIVATE vt_ui)
