include_guard(GLOBAL)

# The Debian package, made from the install rules: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR torvik)
set(CPACK_PACKAGE_CONTACT "torvik maintainers <torvik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watches the MCP servers of your AI coding agents")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop tray application that finds the MCP servers AI coding agents are set up to use, checks them with the MCP handshake and serves their status to agents through torvik-mcp; torvik-widgets shows it on the desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package and cpack's work folder go into the build folder wherever cpack is run from, so a
# run from the source folder leaves nothing there.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the executables need, read from them by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml-workerscript")
# torvik asks a Wayland compositor for its globals before Qt starts, with the Wayland client library.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libwayland-client0")
# The strict TOML and YAML readers the config switches check their edits with.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libtomlplusplus3, libyaml-0-2")
# The user-interface font, and the platform plugin of Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, qt6-wayland")
include(CPack)
