target_link_libraries(pruebas_qt_ui PRIVATE Qt6::Widgets)
