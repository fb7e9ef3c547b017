target_link_libraries(velmora_qt_ui PUBLIC Qt6::Widgets velmora_escritorio)
