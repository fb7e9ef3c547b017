find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(pruebas_qt_ui PRIVATE Qt6::Widgets Qt6::Test)
# The screen measures once more on a 125 % screen: device pixels, not the toolkit's logical ones.
add_test(NAME MedidasDePantalla.Escala125 COMMAND pruebas_qt_ui --gtest_filter=MedidasDePantalla.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(MedidasDePantalla.Escala125 PROPERTIES ENVIRONMENT
                     "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.25;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-config")
# The tests mirror the rooms of src/qt_ui; the shared helpers and main.cpp stay here.
file(GLOB VELMORA_SALAS_PRUEBAS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui/*/*.cpp)
target_sources(pruebas_qt_ui PRIVATE ${VELMORA_SALAS_PRUEBAS})
target_include_directories(pruebas_qt_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/qt_ui)
# No include between the rooms points against the direction.
add_test(NAME Salas.IncluyenEnUnSentido COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/revisar-salas ${PROJECT_SOURCE_DIR})
