# Main window, dialog and start-up tests.
