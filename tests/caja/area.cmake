# The fake outside services speak HTTP(S) through cpp-httplib.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(pruebas_caja PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL)
