# Documents draw with QImage/QPainter (Qt Gui only) and the fixed colours of paleta.
target_link_libraries(velmora_documentos PUBLIC velmora_escritorio velmora_plataforma Qt6::Gui)
if(WIN32)
  # Printer enumeration and the printer's device context.
  target_link_libraries(velmora_documentos PUBLIC winspool gdi32)
endif()
