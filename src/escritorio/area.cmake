# The update check's catalogue query speaks HTTPS through libcurl (set up in plataforma).
target_link_libraries(velmora_escritorio PUBLIC velmora_plataforma nlohmann_json::nlohmann_json)
