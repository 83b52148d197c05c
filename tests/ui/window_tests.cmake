# Main window, dialog and start-up tests.

# Pictures of each page and dialog (tools/ui-screenshots.sh runs it under Xvfb).
add_executable(vt_ui_shots ui/Screenshots.cpp)
target_link_libraries(vt_ui_shots PRIVATE vt_ui)
