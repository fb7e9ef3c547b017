# The tablet service speaks HTTP through cpp-httplib (a compiled library: its flags must match).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(velmora_piso PUBLIC velmora_documentos PkgConfig::HTTPLIB OpenSSL::Crypto)
# The pairing QR code.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(velmora_piso PUBLIC PkgConfig::QRENCODE)
