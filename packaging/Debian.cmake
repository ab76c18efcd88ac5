# SPDX-License-Identifier: MIT
# make deb: a Debian package of the installed files, built by CPack.
# Its shared-library dependencies come from dpkg-shlibdeps. As Debian wants
# of games, make deb configures CMAKE_INSTALL_BINDIR=games.

set(COINGRAB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/coingrab)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${COINGRAB_DOC_DIR})
add_custom_command(OUTPUT changelog.gz
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > changelog.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(debian_changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${COINGRAB_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME coingrab)
set(CPACK_PACKAGE_VENDOR "The Coin Grab developers")
set(CPACK_PACKAGE_CONTACT "Coin Grab developers <coingrab@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coin-grabbing game behind a password window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${COINGRAB_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Not linked, so not found by dpkg-shlibdeps: Qt's SVG image plugin draws
# the pictures. Debian 13 ships it in qt6-svg-plugins, Debian 12 in
# libqt6svg6 itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-svg-plugins | libqt6svg6 (<< 6.5~)")
# Times New Roman is drawn in its metric twin, Liberation Serif, where
# present; qt6-wayland gives native windows in a Wayland session, where Qt
# would otherwise fall back to Xwayland with a warning.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
set(CPACK_PACKAGE_DESCRIPTION
    "Coin Grab opens a password window; one of two accepted passwords, kept
as argon2id hashes in a settings file, opens the game window. Spin draws
a hidden number, and each Grab button takes its pile of gold coins when
the number matches. Taking all three piles wins the game.")
# Packages of one commit are the same bytes, whenever they are made.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
set(CPACK_COINGRAB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
