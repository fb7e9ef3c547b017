find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(pruebas_qt_ui PRIVATE Qt6::Widgets Qt6::Test)
