# `make package`: a Debian package of everything the install rules install,
# for prefix /usr. Included last by the top-level CMakeLists.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vela-pro-software)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# xz, as Debian's own packages: the skins (mostly flat colour) shrink far
# more than with CPack's default gzip.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration program and library of the Vela PRO gaming mouse")
set(CPACK_PACKAGE_DESCRIPTION "Sets the buttons, macros, DPI stages, lighting, polling rate and the five
on-board profiles of the Vela PRO wired gaming mouse, without root. The
package holds the program, the device library libVela_pro_dll with its C
header and pkg-config file, the command line vela-pro-ctl, and the udev rule
that gives the logged-in user access to the mouse.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vela PRO Software for Linux developers <linux@velapro.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELA_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the HID backend, Qt's
# X11 platform plugin, and the font the skins are laid out for. Qt's Wayland
# plugin lets a Wayland session run the program natively (else through XWayland).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libhidapi-hidraw0, qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/postrm
  ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
