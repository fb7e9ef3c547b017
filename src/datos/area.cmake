# libwebp directly: Qt's WebP writer has no setting for the encoder effort.
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(velmora_datos PUBLIC PkgConfig::WEBP)
