# The Debian package: what cmake --install lays down under /usr, its library dependencies
# found by dpkg-shlibdeps. scripts/package builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qirt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qirt developers")
set(CPACK_PACKAGE_CONTACT "The qirt developers <qirt@qirt.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Named for the release it is built on (QIRT_PACKAGE_RELEASE); its dependencies come from that
# release's dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QIRT_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://qirt.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-wayland")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read a text file one line at a time in a thin bar")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qirt shows a plain text file one line at a time in a window that is hardly
more than a bar. Drop a file on it and turn the mouse wheel to step through
the lines; a line too long for the bar scrolls sideways first. A slider picks
any line, and auto-advance moves on by itself at 0.1 to 2 seconds a line.

Each file's encoding is found when it loads: UTF-8, Shift-JIS, EUC-JP,
GB18030, Big5, Korean or a single-byte code page. Screen readers speak each
new line.")
include(CPack)
