# The child program of the crash-safety test: it records sales until it is killed.
add_executable(vender_en_bucle ${CMAKE_CURRENT_SOURCE_DIR}/datos/vender_en_bucle/main.cpp)
target_link_libraries(vender_en_bucle PRIVATE velmora_opciones velmora_datos)
add_dependencies(pruebas_datos vender_en_bucle)
target_compile_definitions(pruebas_datos PRIVATE VELMORA_VENDER_EN_BUCLE="$<TARGET_FILE:vender_en_bucle>")
# The child program of the simultaneous-start test: one copy of the program opening the file.
add_executable(abrir_base ${CMAKE_CURRENT_SOURCE_DIR}/datos/abrir_base/main.cpp)
target_link_libraries(abrir_base PRIVATE velmora_opciones velmora_datos)
add_dependencies(pruebas_datos abrir_base)
target_compile_definitions(pruebas_datos PRIVATE VELMORA_ABRIR_BASE="$<TARGET_FILE:abrir_base>")
