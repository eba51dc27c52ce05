include_guard(GLOBAL)
include(GNUInstallDirs)

# The Debian package, made from the install rules: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR torvik)
# The project has no mail domain of its own; example.org is reserved for exactly such a stand-in,
# so the address claims no one's domain and still names a host, as Debian's checks ask.
set(CPACK_PACKAGE_CONTACT "torvik developers <torvik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watches the MCP servers of your AI coding agents")
# Lines of at most 80 characters, as Debian's checks want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A desktop tray application that finds the MCP servers AI coding agents are set"
  "up to use, checks them with the MCP handshake and serves their status to agents"
  "through torvik-mcp; torvik-widgets shows it on the desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package and cpack's work folder go into the build folder wherever cpack is run from, so a
# run from the source folder leaves nothing there.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the executables link (Qt, ICU, libcurl, libwayland-client, toml++, libyaml, …) are
# read from them by dpkg-shlibdeps; only what they load at run time is named here, so that no
# package is listed twice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml-workerscript")
# The user-interface font, and the platform plugin of Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, qt6-wayland")

# Files written here at configure time, so that `cmake --install` finds them whichever targets
# were built. gzip -n leaves out the name and time, so the same text gives the same package.
set(torvik_docs_dir ${PROJECT_BINARY_DIR}/package-docs)
function(torvik_gzip source target)
  execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${source} OUTPUT_FILE ${target}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
endfunction()

# The manual pages, one beside each executable's main.cpp.
foreach(exe torvik torvik-mcp torvik-widgets)
  configure_file(${PROJECT_SOURCE_DIR}/apps/${exe}/${exe}.1.in ${torvik_docs_dir}/${exe}.1 @ONLY)
  torvik_gzip(${torvik_docs_dir}/${exe}.1 ${torvik_docs_dir}/${exe}.1.gz)
  install(FILES ${torvik_docs_dir}/${exe}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The changelog, in Debian's format, under the name of a package that is its own upstream.
torvik_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${torvik_docs_dir}/changelog.gz)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)

# The copyright file, machine-readable, with the licences of the icons compiled into the
# executables. Which set each icon comes from is read from the lists the icons are copied by.
set(icons src/ui/base/icons)
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/icons/symbols.tsv symbol_rows REGEX "^[^#]")
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/icons/logos.tsv logo_rows REGEX "^[^#]")
# Lucide's licence names its icons that are derived from Feather's, which keep Feather's licence.
file(READ ${PROJECT_SOURCE_DIR}/${icons}/LICENSES/lucide-static-ISC.txt lucide_licence)
if(NOT lucide_licence MATCHES "derived from the Feather project:\n\n([^\n]+)")
  message(FATAL_ERROR "the Lucide licence no longer lists the icons derived from Feather")
endif()
string(REPLACE ", " ";" feather_icons "${CMAKE_MATCH_1}")
set(lucide_files "")
set(feather_files "")
set(tabler_files "")
set(simple_icons_files "")
set(lobe_icons_files "")
foreach(row IN LISTS symbol_rows)
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 symbol)
  list(GET fields 1 set)
  list(GET fields 2 icon)
  set(file ${icons}/symbols/${symbol}.svg)
  if(set STREQUAL "tabler-filled")
    list(APPEND tabler_files ${file})
  elseif(NOT set STREQUAL "lucide")
    message(FATAL_ERROR "symbols.tsv: ${symbol} comes from ${set}, whose licence is not known here")
  elseif(icon IN_LIST feather_icons)
    list(APPEND feather_files ${file})
  else()
    list(APPEND lucide_files ${file})
  endif()
endforeach()
foreach(row IN LISTS logo_rows)
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 asset)
  list(GET fields 1 brand)
  list(LENGTH fields columns)
  set(file ${icons}/logos/${asset}.svg)
  if(brand STREQUAL "-")
    # No logo in either set: the view draws the name's monogram.
  elseif(columns GREATER 2)
    list(GET fields 2 set)
    if(NOT set STREQUAL "lobe-icons")
      message(FATAL_ERROR "logos.tsv: ${asset} comes from ${set}, whose licence is not known here")
    endif()
    list(APPEND lobe_icons_files ${file})
  else()
    list(APPEND simple_icons_files ${file})
  endif()
endforeach()
foreach(set lucide feather tabler simple_icons lobe_icons)
  string(TOUPPER ${set} name)
  list(JOIN ${set}_files "\n " TORVIK_${name}_FILES)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${torvik_docs_dir}/copyright @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/scripts/icons/symbols.tsv ${PROJECT_SOURCE_DIR}/scripts/icons/logos.tsv
  ${PROJECT_SOURCE_DIR}/${icons}/LICENSES/lucide-static-ISC.txt)
install(FILES ${torvik_docs_dir}/copyright ${torvik_docs_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
