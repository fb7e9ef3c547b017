target_link_libraries(velmora_qt_ui PUBLIC Qt6::Widgets velmora_escritorio)
set_target_properties(velmora_qt_ui PROPERTIES AUTOMOC ON)
# The register's screens: the cart and checkout arithmetic, the receipt drawer and printing.
target_link_libraries(velmora_qt_ui PUBLIC velmora_caja velmora_documentos)
# A header whose classes live in differently named sources is moc'ed only when listed.
target_sources(velmora_qt_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/caja_qt.h)
# The Tablets screen drives the tablet service.
target_link_libraries(velmora_qt_ui PUBLIC velmora_piso)
# The "Ver" menu's page texts, the table readers and the menu import rules.
target_link_libraries(velmora_qt_ui PUBLIC velmora_oficina)
# Arrows of spin boxes and drop-downs: once the sheet styles a box, the native ones no longer draw.
qt_add_resources(velmora_qt_ui "flechas" PREFIX "/estilos" BASE ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos
                 FILES ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_arriba_claro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_abajo_claro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_arriba_oscuro.svg
                       ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/recursos/flecha_abajo_oscuro.svg)
