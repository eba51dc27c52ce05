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
