target_link_libraries(velmora_qt_ui PUBLIC Qt6::Widgets velmora_escritorio)
set_target_properties(velmora_qt_ui PROPERTIES AUTOMOC ON)
# The Tablets screen drives the tablet service.
target_link_libraries(velmora_qt_ui PUBLIC velmora_piso)
