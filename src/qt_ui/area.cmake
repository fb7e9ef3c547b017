# The interface in rooms, one static library each. Links point one way, so a room that needs
# a room above it fails to link; scripts/revisar-salas checks the includes themselves:
#   kit <- salida <- caja, piso, oficina <- ventana
function(velmora_sala sala)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/${sala}/*.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/${sala}/*.h)
  add_library(velmora_qt_${sala} STATIC ${_src})
  target_include_directories(velmora_qt_${sala} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # Headers are listed with the sources, so a header whose class lives in a differently
  # named source is moc'ed too.
  set_target_properties(velmora_qt_${sala} PROPERTIES AUTOMOC ON)
  target_link_libraries(velmora_qt_${sala} PUBLIC velmora_opciones ${ARGN})
endfunction()

# Styles, message boxes, fields, tables, the list-screen base, dialogs, icons, the logo, the
# work helper and the error hook.
velmora_sala(kit velmora_datos velmora_escritorio velmora_documentos Qt6::Widgets)
# Arrows of spin boxes and drop-downs: once the sheet styles a box, the native ones no longer draw.
qt_add_resources(velmora_qt_kit "flechas" PREFIX "/estilos" BASE ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos
                 FILES ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_arriba_claro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_abajo_claro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_arriba_oscuro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_abajo_oscuro.svg)
# The ticket and report output dialogs.
velmora_sala(salida velmora_qt_kit velmora_documentos)
# The register: cart and checkout arithmetic, terminals and invoicing.
velmora_sala(caja velmora_qt_salida velmora_caja)
# The floor: the tablet service, the kitchen tickets.
velmora_sala(piso velmora_qt_salida velmora_piso)
# The back office: table readers and the menu import rules; purchases use the register's rules.
velmora_sala(oficina velmora_qt_salida velmora_oficina velmora_caja)
# Start-up, sign-in, the main window and its registry, settings, maintenance, "Ver" pages.
velmora_sala(ventana velmora_qt_caja velmora_qt_piso velmora_qt_oficina)

# The whole interface, for the program, the tests and the benchmarks.
add_library(velmora_qt_ui INTERFACE)
target_link_libraries(velmora_qt_ui INTERFACE velmora_qt_ventana)
