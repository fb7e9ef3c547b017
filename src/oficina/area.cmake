# Workbooks are ZIP archives read with libzip; databases through SQLite's own API.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(velmora_oficina PUBLIC PkgConfig::LIBZIP SQLite::SQLite3 nlohmann_json::nlohmann_json)
