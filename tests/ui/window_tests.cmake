# Main window, dialog and start-up tests. The widgets run under the offscreen platform (the
# tests also choose it themselves when run directly without QT_QPA_PLATFORM).
vt_add_test(window_tests
  SOURCES ui/MainDlgTest.cpp ui/MainDlgKeysTest.cpp ui/WindowLookTest.cpp ui/DialogsTest.cpp ui/SingleInstanceTest.cpp
    ui/UpdateCheckTest.cpp ui/PlaybackWindowTest.cpp ui/LanguageTest.cpp ui/DesktopMimeTypesTest.cpp ui/RestoreWindowTest.cpp
    ui/EndAndStartTest.cpp ui/SessionControllerTest.cpp ui/SelectionInputTest.cpp
  LIBS vt_app vt_loopback_http Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
add_dependencies(window_tests vellumtone)
target_compile_definitions(window_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Pictures of each page and dialog (tools/ui-screenshots.sh runs it under Xvfb).
add_executable(vt_ui_shots ui/Screenshots.cpp)
target_link_libraries(vt_ui_shots PRIVATE vt_ui)
