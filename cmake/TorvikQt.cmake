include_guard(DIRECTORY)

# torvik_find_qt()
# Finds the Qt modules of the user interface. Only src/ui, src/widgets, apps/torvik and the ui
# tests call it: the core below them never sees Qt.
macro(torvik_find_qt)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Qml Quick QuickControls2 Svg DBus Pdf Test)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  # Only for the names of key symbols (the portal's shortcut triggers).
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endmacro()

# Options of every Qt target of ours: connections always name a context object (the define is
# enforced by the compiler from Qt 6.7 on and by tests/ui's source check before that), and
# strings never convert from or to char* silently.
function(torvik_qt_options target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CONTEXTLESS_CONNECT QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS
    QT_NO_URL_CAST_FROM_STRING)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# torvik_add_ui_library(<target> [URI <uri>] [RESOURCES <files>...] [LINK <libraries>...])
# One folder of src/ui as a static library: the C++ sources beside this CMakeLists.txt and, with
# a URI, the QML files in its qml/ folder as that QML module. Every module's build output sits
# under one import folder, so the QML compiler finds the modules a file imports.
function(torvik_add_ui_library target)
  cmake_parse_arguments(arg "" "URI" "RESOURCES;LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  torvik_unity_batches(sources ${target} ${PROJECT_SOURCE_DIR}/src ${sources})
  list(APPEND sources ${headers})
  qt_add_library(${target} STATIC)
  # Type registration reads moc's output, so moc must run before a module is declared.
  torvik_qt_options(${target})
  if(arg_URI)
    file(GLOB qml RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml)
    foreach(file IN LISTS qml)
      # The module's files sit at its root in the resources, whatever folder holds them here.
      get_filename_component(name ${file} NAME)
      set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
    endforeach()
    string(REPLACE "." "/" uriPath ${arg_URI})
    qt_add_qml_module(${target}
      URI ${arg_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uriPath}
      IMPORT_PATH ${PROJECT_BINARY_DIR}/qml
      QML_FILES ${qml}
      SOURCES ${sources}
      RESOURCES ${arg_RESOURCES})
    torvik_qt_options(${target}plugin)
    # The QML files are compiled ahead to byte code only, not to C++: the C++ the QML compiler
    # writes for a file takes several seconds to compile, a sixth of the release tree's build, and
    # Qt's interpreter and JIT run these views' bindings fast enough. The byte code still spares
    # the start its parsing.
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
  else()
    target_sources(${target} PRIVATE ${sources})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC torvik_options ${arg_LINK})
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtGui/QColor> <QtGui/QImage> <QtQml/QQmlEngine>
    <QtQuick/QQuickItem>)
endfunction()
