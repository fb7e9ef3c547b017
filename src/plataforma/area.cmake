# The interface font mapping needs QFont.
target_link_libraries(velmora_plataforma PUBLIC Qt6::Gui)
