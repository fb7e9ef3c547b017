target_link_libraries(velmora_qt_ui PUBLIC Qt6::Widgets velmora_escritorio)
set_target_properties(velmora_qt_ui PROPERTIES AUTOMOC ON)
# The register's cart and the outside services' clients.
target_link_libraries(velmora_qt_ui PUBLIC velmora_caja)
