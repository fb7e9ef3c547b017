# The interface font mapping needs QFont.
target_link_libraries(velmora_plataforma PUBLIC Qt6::Gui)
# libcurl for every outside service (mail, update check, card terminals, invoicing).
find_package(CURL REQUIRED)
target_link_libraries(velmora_plataforma PUBLIC CURL::libcurl)
