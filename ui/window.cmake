# Sources of the main window, dialogs, drop handling and start-up.
target_sources(vt_ui PRIVATE
)
