# The Debian package: `cpack -G DEB` in a build folder (scripts/package) gives
# stapelmaus_<version>_<arch>.deb with everything the install rules put under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stapelmaus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Stapelmaus")
# The maintainer named in the package and its changelog. The project has no public contact
# address yet: the default is a reserved, undeliverable one; set the real one when there is.
set(STAPELMAUS_PACKAGE_CONTACT "Stapelmaus <stapelmaus@stapelmaus.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${STAPELMAUS_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Packstation für Billbee-Bestellungen")
set(CPACK_PACKAGE_DESCRIPTION
    "Steps through the open Billbee orders at the packing table: one key buys the\n\
shipping label, prints it through CUPS and marks the order shipped.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The desktop entry names the executable by its final path, which the install rule writes
# below $DESTDIR: the package is staged with DESTDIR and the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the program links come from dpkg-shlibdeps; what it runs or loads by name is
# listed here: lp and lpstat, Qt's German texts, the colour flags.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "cups-client, qt6-translations-l10n, fonts-noto-color-emoji")
# Credentials live in a Secret Service keyring; the printer may be on another machine; a
# Wayland desktop runs it natively with Qt's Wayland plugin, else through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc, cups, xdg-utils, qt6-wayland")

# What Debian asks of every package's documentation folder: the licences of the program, the
# fonts and the symbols in the machine-readable copyright format, and a changelog (of a native
# package: changelog.gz, compressed without a name or time stamp).
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION share/doc/stapelmaus)
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "stapelmaus (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Stapelmaus ${PROJECT_VERSION}.\n\n"
     " -- ${STAPELMAUS_PACKAGE_CONTACT}  ${package_date}\n")
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/stapelmaus)
include(CPack)
