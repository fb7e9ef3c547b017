target_link_libraries(velmora_qt_ui PUBLIC Qt6::Widgets velmora_escritorio)
set_target_properties(velmora_qt_ui PROPERTIES AUTOMOC ON)
# The output dialog prints, writes PDFs and mails the documents it shows.
target_link_libraries(velmora_qt_ui PUBLIC velmora_documentos)
