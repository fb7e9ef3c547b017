#pragma once
// Fixture files for the table readers, written by the test itself.
#include <zip.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::pruebas {

inline void escribir(const std::string& ruta, const std::string& bytes)
{
    std::ofstream f(ruta, std::ios::binary);
    f << bytes;
}

// An .xlsx with the given members (name, XML text), written by libzip.
inline void escribir_zip(const std::string& ruta, const std::vector<std::pair<std::string, std::string>>& miembros)
{
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [nombre, texto] : miembros) {
        auto* copia = new std::string(texto);
        zip_source_t* s = zip_source_buffer(z, copia->data(), copia->size(), 0);
        zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, zip_name_locate(z, nombre.c_str(), 0), ZIP_CM_DEFLATE, 9);
        // libzip reads the buffer at zip_close: keep it alive until then.
        static std::vector<std::unique_ptr<std::string>> vivos;
        vivos.emplace_back(copia);
    }
    zip_close(z);
}

inline std::string libro(const std::string& hojas_xml = R"(<sheet name="Productos" sheetId="1" r:id="rId1"/>)")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
           hojas_xml + "</sheets></workbook>";
}

inline std::string relaciones(const std::string& extra = "")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml"/>)" +
           extra + "</Relationships>";
}

inline std::string hoja(const std::string& filas)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           filas + "</sheetData></worksheet>";
}

inline std::string cadenas(const std::vector<std::string>& textos)
{
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const auto& t : textos) {
        s += "<si><t>" + t + "</t></si>";
    }
    return s + "</sst>";
}

} // namespace velmora::pruebas
