/*
 * Builds the inputs of the reader tests, above all .xlsx packages put together part by part. Four
 * helpers return the XML of the workbook, relationships, sheet and shared strings, and the archive
 * writers store such texts under the member names the caller gives. A part too large to hold is
 * described by its repeated pieces and generated by a libzip callback while the archive is being
 * closed. Text goes into the XML unescaped, so callers can pass markup, broken markup included.
 * The default workbook names rId1, which the relationships point to worksheets/sheet1.xml, so a
 * sheet meant to be found belongs at xl/worksheets/sheet1.xml.
 */
#pragma once
// Fixture files for the table readers, written by the test itself.
#include <zip.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::pruebas {

inline void escribir(const std::string& ruta, const std::string& bytes)
{
    // Binary mode keeps line endings and NUL bytes as given; a file already there is replaced.
    std::ofstream f(ruta, std::ios::binary);
    f << bytes;
}

// An .xlsx with the given members (name, XML text), written by libzip.
inline void escribir_zip(const std::string& ruta,
                         const std::vector<std::pair<std::string, std::string>>& miembros)
{
    int error = 0;
    // ZIP_TRUNCATE drops the old members, so a test can write the same path several times.
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [nombre, texto] : miembros) {
        auto* copia = new std::string(texto);
        // The final 0 tells libzip not to free the buffer; ownership stays on this side.
        zip_source_t* s = zip_source_buffer(z, copia->data(), copia->size(), 0);
        zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, zip_name_locate(z, nombre.c_str(), 0), ZIP_CM_DEFLATE, 9);
        // libzip reads the buffer at zip_close: keep it alive until then.
        static std::vector<std::unique_ptr<std::string>> vivos;
        // The vector holds pointers, not strings: when it grows, the text handed to libzip keeps
        // its address, even a short one stored inside the string object.
        vivos.emplace_back(copia);
    }
    zip_close(z);
}

// A member too big to hold: `cabeza`, then `cuerpo` `veces` times, then `cola`, produced while
// libzip deflates it.
struct Repetido
{
    std::string cabeza, cuerpo;
    std::int64_t veces = 0;
    std::string cola;
};

// The read position within one Repetido. It keeps its own copy of the pieces, as libzip reads them
// later, at zip_close.
struct Cursor
{
    Repetido r;
    std::int64_t pos = 0;
};

// Answers libzip's commands for one generated member. A read maps the position to head, body or
// tail and copies from there, so memory use does not grow with the member.
inline zip_int64_t producir_repetido(void* estado, void* datos, zip_uint64_t largo, zip_source_cmd_t orden)
{
    auto* c = static_cast<Cursor*>(estado);
    const std::int64_t total = static_cast<std::int64_t>(c->r.cabeza.size() + c->r.cola.size()) +
                               static_cast<std::int64_t>(c->r.cuerpo.size()) * c->r.veces;
    switch (orden) {
    case ZIP_SOURCE_OPEN:
        // Starting over at each open lets libzip read the member more than once.
        c->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(datos);
        const auto cab = static_cast<std::int64_t>(c->r.cabeza.size());
        const auto paso = static_cast<std::int64_t>(c->r.cuerpo.size());
        const std::int64_t cuerpo_fin = cab + paso * c->r.veces;
        std::int64_t n = 0;
        // One call may cross several pieces; it stops when the buffer is full or the member ends,
        // and then 0 bytes mean the end.
        while (n < static_cast<std::int64_t>(largo) && c->pos < total) {
            const char* desde;
            std::int64_t cuanto;
            if (c->pos < cab) {
                desde = c->r.cabeza.data() + c->pos;
                cuanto = cab - c->pos;
            } else if (c->pos < cuerpo_fin) {
                // With a head of 100 bytes and a body of 6, position 115 is 15 into the body, so
                // en is 3 and 3 bytes remain in that copy. An empty body never gets here, because
                // cuerpo_fin then equals cab and the division by zero is avoided.
                const std::int64_t en = (c->pos - cab) % paso;
                desde = c->r.cuerpo.data() + en;
                cuanto = paso - en;
            } else {
                desde = c->r.cola.data() + (c->pos - cuerpo_fin);
                cuanto = total - c->pos;
            }
            cuanto = std::min(cuanto, static_cast<std::int64_t>(largo) - n);
            std::memcpy(out + n, desde, static_cast<std::size_t>(cuanto));
            n += cuanto;
            c->pos += cuanto;
        }
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(datos);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(total);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // Matches the new in escribir_zip_grande: libzip owns the Cursor until it sends this
        // command.
        delete c;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// Like escribir_zip, plus members produced on the fly (deflated hard, so a small archive holds a big part).
inline void escribir_zip_grande(const std::string& ruta,
                                const std::vector<std::pair<std::string, std::string>>& miembros,
                                const std::vector<std::pair<std::string, Repetido>>& grandes)
{
    // The small members are written and closed first; the archive is then reopened without
    // ZIP_TRUNCATE, which would lose them.
    escribir_zip(ruta, miembros);
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), 0, &error);
    for (const auto& [nombre, r] : grandes) {
        zip_source_t* s = zip_source_function(z, &producir_repetido, new Cursor{r, 0});
        const auto i = zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    // The callback runs here, so the large members are generated and deflated during this call.
    zip_close(z);
}

inline std::string
libro(const std::string& hojas_xml = R"(<sheet name="Productos" sheetId="1" r:id="rId1"/>)")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
           hojas_xml + "</sheets></workbook>";
}

// rId1 is present whatever extra holds; its target is relative to the xl folder.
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

// The position in textos is the number that a t="s" cell uses to name the string.
inline std::string cadenas(const std::vector<std::string>& textos)
{
    std::string s =
        R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const auto& t : textos) {
        s += "<si><t>" + t + "</t></si>";
    }
    return s + "</sst>";
}

} // namespace velmora::pruebas
