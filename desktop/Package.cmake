# `cpack -G DEB` in the build folder: a Debian package of the install tree, its dependencies
# computed from the binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME vellumtone)
set(CPACK_PACKAGE_VENDOR "The ${VT_TITLE} developers")
set(CPACK_PACKAGE_CONTACT "The ${VT_TITLE} developers <packages@vellumtone.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audio editor with a batch command-line front end")
# Each line of the extended description within Debian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Open one audio or video file, select, play, cut, copy, paste, insert silence
or another file, fade, remove silent stretches, undo and redo any step, and
export an MP3. vellumtone-cli runs the same engine without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's own texts for its dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The SVG image plugin, which draws every icon of the window, is loaded, not linked; it comes
# with libqt6svg6, which dpkg-shlibdeps already names (with its version) for the linked Qt SVG
# library, so it is not named a second time here.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VT_WEB_URL}")
include(CPack)
