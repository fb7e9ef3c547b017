/*
 * Reads delimited text, .xlsx workbooks, SQLite databases and JSON into one shape: header texts
 * plus rows of cell texts, with no view on what a column means. leer lets tipo_de choose the
 * reader by extension, after the live database has been refused; for workbooks and databases
 * `parte` names the sheet or table, and a name that does not match falls back to the first one
 * listed. Refusals are thrown by negar as NoSePuedeLeer with a sentence ready to show, and leer
 * turns other standard exceptions into the same type. Limits are checked while data comes in, with
 * Medida counting the cells and bytes held. partes_de lists the names that can be passed as
 * `parte`.
 */
#include "oficina/lectores_tabla.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "plataforma/causas.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace velmora::lectores_tabla {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The limits stand here in words and are not built from the TOPE_ constants that the checks use,
// so a change to those needs a change here as well.
const char* const DEMASIADO_GRANDE =
    "Esa tabla es demasiado grande para leerla: más de 16384 columnas, de 4,000,000 "
    "celdas o una celda de más de 32767 caracteres.";
const char* const EXCEL_GRANDE = "Ese Excel no se pudo abrir (una parte del archivo es demasiado grande).";

// Being noreturn, it may end a function that has a return type, as tipo_de and leer do.
[[noreturn]] void negar(const std::string& frase) { throw NoSePuedeLeer(frase); }

// Puts each value into the next "%s" by plain search, without printf formatting. Surplus values
// are dropped and surplus marks stay in the text.
std::string llenar(std::string plantilla, std::initializer_list<std::string> valores)
{
    for (const auto& v : valores) {
        const auto p = plantilla.find("%s");
        if (p == std::string::npos) {
            break;
        }
        plantilla.replace(p, 2, v);
    }
    return plantilla;
}

// The length is passed along, so a zero character inside the text does not cut it short.
std::string a_utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString de_utf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "año" has
// four bytes and gives 3.
std::size_t caracteres(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

// Everything a reader holds is counted here, so no file can make it hold too much.
class Medida
{
  public:
    // Call it once for every cell held, padding included. Since a text never has more characters
    // than bytes, the slower character count runs only for cells whose byte size is already over
    // the limit. Exactly TOPE_CELDAS cells pass and the next one is refused.
    void celda(const std::string& texto)
    {
        m_bytes += static_cast<std::int64_t>(texto.size());
        if (++m_celdas > TOPE_CELDAS || m_bytes > TOPE_BYTES_TABLA ||
            (texto.size() > TOPE_CARACTERES_CELDA && caracteres(texto) > TOPE_CARACTERES_CELDA)) {
            negar(DEMASIADO_GRANDE);
        }
    }
    // Static because it looks at the width of a single row and adds nothing to the running totals.
    static void columnas(std::size_t n)
    {
        if (n > static_cast<std::size_t>(TOPE_COLUMNAS)) {
            negar(DEMASIADO_GRANDE);
        }
    }

  private:
    std::int64_t m_celdas = 0;
    // One shared string may be named by every cell of a sheet: the text held is counted too.
    std::int64_t m_bytes = 0;
};

std::string leer_bytes(const std::string& ruta, std::int64_t tope)
{
    std::error_code ec;
    const auto tam = fs::file_size(ruta, ec);
    // An early refusal that spares reading a huge file. The size query may fail or the file may
    // grow meanwhile, so the loop below checks the same limit on the bytes really read.
    if (!ec && static_cast<std::int64_t>(tam) > tope) {
        negar("Ese archivo pesa más de 64 MB; guarda solo la tabla de productos en un archivo aparte.");
    }
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        negar("No encuentro ese archivo.");
    }
    std::string bytes;
    char buf[65536];
    // The last read usually comes up short and sets the fail bit, but gcount still tells how many
    // bytes arrived. Without that second test the tail of the file would be lost.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        bytes.append(buf, static_cast<std::size_t>(f.gcount()));
        if (static_cast<std::int64_t>(bytes.size()) > tope) {
            negar("Ese archivo pesa más de 64 MB; guarda solo la tabla de productos en un archivo aparte.");
        }
    }
    return bytes;
}

// ---- text encodings ----

bool utf8_estricto(const std::string& bytes, std::string& salida)
{
    // Stateless makes a character cut off at the end of the bytes count as an error instead of
    // being kept for a later call. decode does its work when the result is turned into a QString,
    // so hasError has to be asked after that. On failure `salida` is left untouched.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString t = d.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (d.hasError()) {
        return false;
    }
    salida = a_utf8(t);
    return true;
}

// Windows-1252 by its own table: the five bytes it leaves undefined refuse it.
bool windows_1252(const std::string& bytes, std::string& salida)
{
    static const char16_t ALTOS[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString t;
    t.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        // Only bytes 0x80 to 0x9F need the table. Elsewhere the byte value is already the code
        // point, as in Latin-1.
        if (c >= 0x80 && c < 0xA0) {
            const char16_t u = ALTOS[c - 0x80];
            if (u == 0) {
                return false;
            }
            t.append(QChar(u));
        } else {
            t.append(QChar(static_cast<char16_t>(c)));
        }
    }
    salida = a_utf8(t);
    return true;
}

std::string latin1(const std::string& bytes)
{
    return a_utf8(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Tries the strictest encoding first. Accented text in a one-byte encoding is seldom valid UTF-8,
// so UTF-8 gives a reliable refusal, whereas Windows-1252 accepts almost anything and would turn
// UTF-8 accents into pairs of wrong letters if it came first. Latin-1 has a character for each
// byte, so the last step cannot fail.
std::string decodificar(std::string bytes)
{
    // The byte-order mark is cut off so that it does not stick to the first header. If the rest is
    // not valid UTF-8, the steps below decode the bytes with the mark still there.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        std::string t;
        if (utf8_estricto(bytes.substr(3), t)) {
            return t;
        }
    }
    std::string t;
    if (utf8_estricto(bytes, t) || windows_1252(bytes, t)) {
        return t;
    }
    return latin1(bytes);
}

// ---- delimited text ----

// Where the first line ends (a line break of any kind).
std::size_t fin_de_primera_linea(const std::string& s)
{
    // This wider set of line breaks serves only to pick the separator. leer_texto itself ends rows
    // at carriage returns and line feeds alone.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x1C || c == 0x1D || c == 0x1E) {
            return i;
        }
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
            return i;
        }
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            return i;
        }
    }
    return s.size();
}

char separador_de(const std::string& texto)
{
    const std::string linea = texto.substr(0, fin_de_primera_linea(texto));
    const char candidatos[] = {';', ',', '\t', '|'};
    char mejor = ',';
    long mas = 0;
    for (char c : candidatos) {
        const long n = std::count(linea.begin(), linea.end(), c);
        // Strictly greater, so on a tie the earlier candidate wins, and a first line with none of
        // them keeps the comma. "Nombre;Precio, venta;Costo" has two semicolons against one comma
        // and gives ';'.
        if (n > mas) {
            mas = n;
            mejor = c;
        }
    }
    return mejor;
}

// Walks the text one character at a time with one main state, inside or outside quotes. A quoted
// field may hold separators and line breaks, so the text cannot simply be split into lines first.
// The first row becomes the header, and rows may differ in length.
TablaLeida leer_texto(const std::string& ruta)
{
    std::string bytes = leer_bytes(ruta, TOPE_TEXTO_BYTES);
    // Text saved as UTF-16 has zero bytes around its plain letters, and binary files mostly have
    // them too. The sentence tells the user which format to save instead.
    if (bytes.find('\0') != std::string::npos) {
        negar("Ese archivo no es texto simple: guárdalo como «CSV UTF-8 (delimitado por comas)» o como "
              "«Libro de "
              "Excel (*.xlsx)».");
    }
    const std::string texto = decodificar(std::move(bytes));
    if (de_utf8(texto).trimmed().isEmpty()) {
        negar("El archivo está vacío.");
    }
    const char sep = separador_de(texto);
    Medida medida;
    std::vector<std::vector<std::string>> filas;
    std::vector<std::string> fila;
    std::string campo;
    bool en_comillas = false;
    bool hubo_campo = false; // the row has at least one field (a blank line has none)
    int linea = 1;
    int linea_comilla = 0;
    std::size_t i = 0;
    const std::size_t n = texto.size();
    // The cell is measured before it moves into the row. The clear after the move gives `campo` a
    // known empty state for the next field.
    auto cerrar_campo = [&] {
        medida.celda(campo);
        fila.push_back(std::move(campo));
        campo.clear();
        Medida::columnas(fila.size());
    };
    // A blank line is kept as a row without cells, so the rows after it keep their numbers. "a;"
    // closes with two cells, the second empty, because the separator has already put one into the
    // row.
    auto cerrar_fila = [&] {
        if (hubo_campo || !fila.empty()) {
            cerrar_campo();
        }
        filas.push_back(std::move(fila));
        fila.clear();
        hubo_campo = false;
    };
    bool al_inicio_de_campo = true;
    // The header counts as one of the rows, so reading stops once TOPE_RENGLONES data rows are
    // held besides it.
    while (i < n && static_cast<int>(filas.size()) <= TOPE_RENGLONES) {
        const char c = texto[i];
        if (en_comillas) {
            // Inside quotes a doubled quote stands for one, and a single one closes the field.
            // Whatever follows the closing quote is added as plain text, so "a"b gives ab.
            if (c == '"') {
                if (i + 1 < n && texto[i + 1] == '"') {
                    campo += '"';
                    i += 2;
                    continue;
                }
                en_comillas = false;
                ++i;
                continue;
            }
            // Counts line breaks inside a quoted field. Of a CR LF pair only the LF is counted, so
            // the pair adds one line.
            if (c == '\n' || (c == '\r' && !(i + 1 < n && texto[i + 1] == '\n'))) {
                ++linea;
            }
            campo += c;
            ++i;
            continue;
        }
        if (c == sep) {
            hubo_campo = true;
            cerrar_campo();
            al_inicio_de_campo = true;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            cerrar_fila();
            al_inicio_de_campo = true;
            i += (c == '\r' && i + 1 < n && texto[i + 1] == '\n') ? 2 : 1;
            ++linea;
            continue;
        }
        // A quote opens a quoted field only as its first character, so an inch mark as in Pizza
        // 12" stays part of the text.
        if (c == '"' && al_inicio_de_campo) {
            en_comillas = true;
            hubo_campo = true;
            linea_comilla = linea;
            al_inicio_de_campo = false;
            ++i;
            continue;
        }
        campo += c;
        hubo_campo = true;
        al_inicio_de_campo = false;
        ++i;
    }
    // The message names the line where the quote opened, since the unclosed field has swallowed
    // everything from there to the end of the text.
    if (en_comillas) {
        negar("Unas comillas del renglón " + std::to_string(linea_comilla) +
              " nunca se cierran; corrige ese renglón y vuelve a intentarlo.");
    }
    // The last line may lack its line break and still has to be closed here. After a final line
    // break there is nothing pending, so no extra blank row appears.
    if ((hubo_campo || !fila.empty()) && static_cast<int>(filas.size()) <= TOPE_RENGLONES) {
        cerrar_fila();
    }
    TablaLeida t;
    if (filas.empty()) {
        return t;
    }
    for (auto& c : filas.front()) {
        t.encabezados.push_back(recortar(c));
    }
    const std::size_t cuantos = std::min<std::size_t>(filas.size() - 1, TOPE_RENGLONES);
    t.renglones.assign(std::make_move_iterator(filas.begin() + 1),
                       std::make_move_iterator(filas.begin() + 1 + static_cast<std::ptrdiff_t>(cuantos)));
    return t;
}

// ---- workbooks ----

const QString NS_PRINCIPAL = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString NS_RELACIONES =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// zip_discard drops the archive without trying to write anything, which suits a file that is only
// read.
struct CerrarZip
{
    void operator()(zip_t* z) const noexcept { zip_discard(z); }
};
struct CerrarArchivoZip
{
    void operator()(zip_file_t* f) const noexcept { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, CerrarZip>;
using ArchivoZip = std::unique_ptr<zip_file_t, CerrarArchivoZip>;

[[noreturn]] void excel_no_abre(const std::string& porque)
{
    negar(llenar("Ese Excel no se pudo abrir (%s).", {porque}));
}

Zip abrir_zip(const std::string& ruta)
{
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        // The text is fetched before zip_error_fini releases what `e` holds, and the release comes
        // before excel_no_abre because that call throws.
        const std::string texto = causas::de_zip(error, zip_error_strerror(&e));
        zip_error_fini(&e);
        excel_no_abre(texto);
    }
    return Zip(z);
}

bool hay_miembro(zip_t* z, const std::string& nombre) { return zip_name_locate(z, nombre.c_str(), 0) >= 0; }

// Inflates a member in chunks, counting what comes out (never the archive's own claim); each
// chunk goes to `dar`, which returns false to stop early.
template <class F> void inflar(zip_t* z, const std::string& nombre, std::int64_t tope, F&& dar)
{
    ArchivoZip f(zip_fopen(z, nombre.c_str(), 0));
    if (!f) {
        excel_no_abre(causas::de_zip(zip_error_code_zip(zip_get_error(z)), zip_strerror(z)));
    }
    std::int64_t total = 0;
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
        if (n < 0) {
            excel_no_abre(
                causas::de_zip(zip_error_code_zip(zip_file_get_error(f.get())), zip_file_strerror(f.get())));
        }
        if (n == 0) {
            return;
        }
        // The total is checked before the chunk is handed on, so `dar` is never given more than
        // `tope` bytes in all.
        total += n;
        if (total > tope) {
            negar(EXCEL_GRANDE);
        }
        if (!dar(QByteArray(buf, static_cast<qsizetype>(n)))) {
            return;
        }
    }
}

// For small members that are simpler to parse in one piece; `tope` bounds the memory they can
// take.
QByteArray miembro_entero(zip_t* z, const std::string& nombre, std::int64_t tope)
{
    QByteArray todo;
    inflar(z, nombre, tope, [&](const QByteArray& b) {
        todo += b;
        return true;
    });
    return todo;
}

[[noreturn]] void xml_malo(const QXmlStreamReader& x) { excel_no_abre(a_utf8(x.errorString())); }

// Runs the reader over a member fed in chunks; `cada` sees each token and returns false to stop.
template <class F> void recorrer_xml(zip_t* z, const std::string& nombre, std::int64_t tope, F&& cada)
{
    QXmlStreamReader x;
    bool seguir = true;
    inflar(z, nombre, tope, [&](const QByteArray& b) {
        x.addData(b);
        while (seguir) {
            x.readNext();
            if (x.hasError()) {
                // Running out of data in the middle of the document is no failure yet: returning
                // true asks inflar for the next chunk, and addData lets the reader go on from
                // where it stood.
                if (x.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    return true; // wants more bytes
                }
                xml_malo(x);
            }
            if (x.atEnd()) {
                return false;
            }
            seguir = cada(x);
        }
        return false;
    });
    // `cada` stopped on purpose, so the rest of the document was not read and must not be checked
    // for completeness.
    if (!seguir) {
        return;
    }
    // End of the member: the document must be complete, so a premature end is now an error too
    // (the reader counts it as "at end").
    for (;;) {
        if (x.hasError()) {
            xml_malo(x);
        }
        if (x.atEnd()) {
            return;
        }
        x.readNext();
        if (!x.hasError() && !cada(x)) {
            return;
        }
    }
}

std::vector<std::pair<std::string, std::string>> hojas(zip_t* z)
{
    for (const char* m : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels"}) {
        if (!hay_miembro(z, m)) {
            excel_no_abre(std::string("no encontré ") + m);
        }
    }
    std::map<QString, QString> relaciones;
    {
        QXmlStreamReader x(miembro_entero(z, "xl/_rels/workbook.xml.rels", TOPE_XML_LIBRO));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                relaciones[x.attributes().value(QLatin1String("Id")).toString()] =
                    x.attributes().value(QLatin1String("Target")).toString();
            }
        }
        if (x.hasError()) {
            xml_malo(x);
        }
    }
    std::vector<std::pair<std::string, std::string>> lista;
    QXmlStreamReader x(miembro_entero(z, "xl/workbook.xml", TOPE_XML_LIBRO));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet") && x.namespaceUri() == NS_PRINCIPAL) {
            const auto a = x.attributes();
            QString nombre = a.hasAttribute(QLatin1String("name")) ? a.value(QLatin1String("name")).toString()
                                                                   : QStringLiteral("Hoja");
            // Targets come absolute or relative to xl/. Both "/xl/worksheets/sheet1.xml" and
            // "worksheets/sheet1.xml" end up as "xl/worksheets/sheet1.xml", the form the archive
            // lookup needs.
            QString destino = relaciones[a.value(NS_RELACIONES, QLatin1String("id")).toString()];
            if (destino.startsWith('/')) {
                destino.remove(0, 1);
            }
            if (!destino.startsWith(QLatin1String("xl/"))) {
                destino.prepend(QLatin1String("xl/"));
            }
            lista.emplace_back(a_utf8(nombre), a_utf8(destino));
        }
    }
    if (x.hasError()) {
        xml_malo(x);
    }
    return lista;
}

// "BC" -> 54; nothing when the reference has no letters.
std::optional<std::size_t> columna_de(QStringView ref)
{
    std::size_t col = 0;
    bool alguna = false;
    for (QChar ch : ref) {
        const char16_t c = ch.toUpper().unicode();
        if (c < 'A' || c > 'Z') {
            break;
        }
        alguna = true;
        // Base 26 with digits 1 to 26 instead of 0 to 25: for "BC7", B gives 2, C gives 2 * 26 + 3
        // = 55, the 7 ends the loop, and one less is the 0-based 54. The limit is checked at each
        // letter, so a long run of letters cannot overflow.
        col = col * 26 + static_cast<std::size_t>(c - 'A' + 1);
        if (col > static_cast<std::size_t>(TOPE_COLUMNAS)) {
            negar(DEMASIADO_GRANDE); // past XFD
        }
    }
    if (!alguna) {
        return std::nullopt;
    }
    return col - 1;
}

std::string numero_o_texto(const QString& v)
{
    const std::string s = a_utf8(v.trimmed());
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole trimmed text has to be a finite number to be rewritten: "12.50" becomes "12.5" and
    // "1E3" becomes "1000". Anything else is returned as it came, blanks included.
    if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d)) {
        return texto_de(d);
    }
    return a_utf8(v);
}

// Reads the shared strings first because cells refer to them by index, then streams the chosen
// sheet and builds rows as elements close. Both passes count towards limits, so neither member is
// held whole as XML.
TablaLeida leer_excel(const std::string& ruta, const std::string& parte)
{
    Zip z = abrir_zip(ruta);
    const auto lista = hojas(z.get());
    if (lista.empty()) {
        negar("Ese Excel no tiene ninguna hoja.");
    }
    // The first sheet stands unless one carries exactly the name asked for.
    auto hoja = lista.front();
    for (const auto& h : lista) {
        if (h.first == parte) {
            hoja = h;
            break;
        }
    }
    Medida medida;
    std::vector<std::string> cadenas;
    // A workbook without shared strings may leave this member out, so its absence is no error.
    if (hay_miembro(z.get(), "xl/sharedStrings.xml")) {
        int profundidad = 0;
        bool en_si = false;
        bool en_t = false;
        std::string actual;
        recorrer_xml(z.get(), "xl/sharedStrings.xml", TOPE_XML_CADENAS, [&](QXmlStreamReader& x) {
            if (x.isStartElement()) {
                ++profundidad;
                // Only `si` elements directly under the root count, and each adds exactly one
                // entry, even an empty one; a skipped entry would shift the index of all that
                // follow. Several `t` pieces inside one `si`, as in text with mixed formatting,
                // join into one string.
                if (profundidad == 2 && x.name() == QLatin1String("si")) {
                    en_si = true;
                    actual.clear();
                } else if (en_si && x.name() == QLatin1String("t")) {
                    en_t = true;
                }
            } else if (x.isEndElement()) {
                if (en_t && x.name() == QLatin1String("t")) {
                    en_t = false;
                }
                // Tested before the depth is lowered, so `profundidad` is still that of the
                // element being closed.
                if (profundidad == 2 && en_si) {
                    en_si = false;
                    if (static_cast<std::int64_t>(cadenas.size()) >= TOPE_CADENAS) {
                        negar(EXCEL_GRANDE);
                    }
                    cadenas.push_back(std::move(actual));
                    actual.clear();
                }
                --profundidad;
            } else if (en_t && x.isCharacters()) {
                actual += a_utf8(x.text().toString());
                // Measured in bytes while the text grows, at the four bytes a UTF-8 character can
                // take at most, so an overlong string is stopped before it is complete.
                if (static_cast<std::int64_t>(actual.size()) > TOPE_CARACTERES_CELDA * 4) {
                    negar(DEMASIADO_GRANDE);
                }
            }
            return true;
        });
    }
    if (!hay_miembro(z.get(), hoja.second)) {
        negar(llenar("La hoja «%s» no está dentro del archivo.", {hoja.first}));
    }
    std::vector<std::vector<std::string>> filas;
    std::vector<std::string> fila;
    bool en_fila = false;
    bool en_celda = false;
    bool en_v = false;
    // Set once a cell's first `v` has closed, so a second one in the same cell is not appended to
    // the value.
    bool v_visto = false;
    bool en_t = false;
    QString tipo;
    QString valor;
    std::optional<std::size_t> col;
    recorrer_xml(z.get(), hoja.second, TOPE_XML_HOJA, [&](QXmlStreamReader& x) {
        if (x.isStartElement()) {
            const auto nombre = x.name();
            if (nombre == QLatin1String("row")) {
                en_fila = true;
                fila.clear();
            } else if (en_fila && nombre == QLatin1String("c")) {
                en_celda = true;
                v_visto = false;
                // The type is kept until the cell closes, because only then is the collected text
                // complete enough to be read as an index, a truth value, a number or inline text.
                tipo = x.attributes().value(QLatin1String("t")).toString();
                valor.clear();
                col = columna_de(x.attributes().value(QLatin1String("r")));
            } else if (en_celda && nombre == QLatin1String("v") && !v_visto &&
                       tipo != QLatin1String("inlineStr")) {
                en_v = true;
            } else if (en_celda && nombre == QLatin1String("t") && tipo == QLatin1String("inlineStr")) {
                en_t = true;
            }
        } else if (x.isCharacters()) {
            if (en_v || en_t) {
                valor += x.text();
                if (valor.size() > TOPE_CARACTERES_CELDA) {
                    negar(DEMASIADO_GRANDE);
                }
            }
        } else if (x.isEndElement()) {
            const auto nombre = x.name();
            if (en_v && nombre == QLatin1String("v")) {
                en_v = false;
                v_visto = true;
            } else if (en_t && nombre == QLatin1String("t")) {
                en_t = false;
            } else if (en_celda && nombre == QLatin1String("c")) {
                en_celda = false;
                std::string texto;
                if (tipo == QLatin1String("inlineStr")) {
                    texto = a_utf8(valor);
                } else if (tipo == QLatin1String("s")) {
                    bool ok = false;
                    const qlonglong i = valor.trimmed().toLongLong(&ok);
                    // An index that is not a number or lies outside the list leaves the cell empty
                    // instead of refusing the workbook.
                    texto = (ok && i >= 0 && static_cast<std::size_t>(i) < cadenas.size())
                                ? cadenas[static_cast<std::size_t>(i)]
                                : std::string();
                } else if (tipo == QLatin1String("b")) {
                    texto = valor == QLatin1String("1") ? "1" : "0";
                } else {
                    texto = numero_o_texto(valor);
                }
                // Sheets leave out empty cells, so the gap is filled from the cell's reference:
                // after A1, a cell D1 finds one cell in the row and needs two blanks to land at
                // index 3. The width is checked before the filling, so a far-off reference is
                // refused before any blank is made. A cell without a reference goes to the next
                // place.
                if (col && *col >= fila.size()) {
                    Medida::columnas(*col + 1);
                    while (fila.size() < *col) {
                        medida.celda({});
                        fila.emplace_back();
                    }
                }
                medida.celda(texto);
                fila.push_back(std::move(texto));
                Medida::columnas(fila.size());
            } else if (en_fila && nombre == QLatin1String("row")) {
                en_fila = false;
                filas.push_back(std::move(fila));
                fila.clear();
                if (static_cast<int>(filas.size()) > TOPE_RENGLONES) {
                    return false; // the header and 20000 rows are held
                }
            }
        }
        return true;
    });
    if (filas.empty()) {
        negar("Esa hoja está vacía.");
    }
    TablaLeida t;
    for (auto& c : filas.front()) {
        t.encabezados.push_back(recortar(c));
    }
    t.renglones.assign(std::make_move_iterator(filas.begin() + 1), std::make_move_iterator(filas.end()));
    return t;
}

// ---- SQLite ----

struct CerrarSqlite
{
    // close_v2 puts off the real closing until the last statement is finalised, so the order in
    // which connection and statements are destroyed does not matter.
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Conexion = std::unique_ptr<sqlite3, CerrarSqlite>;
struct Finalizar
{
    void operator()(sqlite3_stmt* st) const noexcept { sqlite3_finalize(st); }
};
using Sentencia = std::unique_ptr<sqlite3_stmt, Finalizar>;

// `vencido` records that the deadline caused the stop, since SQLite itself reports only an
// interruption.
struct Plazo
{
    std::chrono::steady_clock::time_point limite;
    bool vencido = false;
};

// SQLite calls this while a statement runs; a value other than zero interrupts that statement.
int vigilar_plazo(void* p)
{
    auto* plazo = static_cast<Plazo*>(p);
    if (std::chrono::steady_clock::now() > plazo->limite) {
        plazo->vencido = true;
        return 1;
    }
    return 0;
}

// SQLite's complaint in the user's words when its cause is known.
std::string error_de(sqlite3* h) { return causas::de_sqlite(sqlite3_extended_errcode(h), sqlite3_errmsg(h)); }

struct Base
{
    Conexion db;
    // Kept on the heap because the progress handler holds its raw address. A Base is returned by
    // value, and a member held directly would change its address when the object is moved.
    std::unique_ptr<Plazo> plazo = std::make_unique<Plazo>();

    // Call it before preparing each query. Otherwise the query inherits what is left of the
    // previous one's time and may be interrupted at once.
    void nueva_consulta()
    {
        plazo->limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(MS_POR_CONSULTA);
        plazo->vencido = false;
    }
};

Base abrir_base(const std::string& ruta)
{
    const fs::path absoluta = fs::absolute(ruta);
    const std::string p = absoluta.string();
    // Without -wal and -shm the file is opened immutable, so reading leaves none behind.
    std::error_code ec;
    // With either file beside it, the database may have rows that are still only in the log, so it
    // is then opened in the ordinary read-only way.
    const bool con_diario = fs::exists(p + "-wal", ec) || fs::exists(p + "-shm", ec);
    // Encoded because '?', '#' or '%' in a folder or file name would otherwise be read as part of
    // the URI's syntax. The slashes stay.
    const QByteArray codificada = QUrl::toPercentEncoding(de_utf8(p), "/");
    std::string uri =
        "file:" + std::string(codificada.constData(), static_cast<std::size_t>(codificada.size())) +
        "?mode=ro";
    if (!con_diario) {
        uri += "&immutable=1";
    }
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Base b;
    // The handle gets its owner before the result is checked, as SQLite usually hands one out even
    // when opening fails, and it still has to be closed. When there is none, the message comes
    // from the result code alone.
    b.db.reset(h);
    if (rc != SQLITE_OK) {
        const std::string texto = causas::de_sqlite(h ? sqlite3_extended_errcode(h) : rc,
                                                    h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
        negar(llenar("Esa base no se pudo abrir (%s).", {texto}));
    }
    // The schema comes from another system: extensions stay off, and its views may not call
    // functions or virtual tables that are not marked innocuous.
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The handler runs about every 1000 virtual machine steps. The deadline is set right after,
    // because its default value lies in the past and would stop the first statement.
    sqlite3_progress_handler(h, 1000, &vigilar_plazo, b.plazo.get());
    b.nueva_consulta();
    return b;
}

// A table name cannot be bound as a parameter, so it is quoted as an identifier with inner quotes
// doubled: a"b becomes "a""b".
std::string citado(const std::string& nombre)
{
    std::string s = "\"";
    for (char c : nombre) {
        s += c;
        if (c == '"') {
            s += '"';
        }
    }
    return s + "\"";
}

int puntaje(const std::string& nombre)
{
    const std::string m = a_utf8(de_utf8(nombre).toLower());
    int p = 0;
    // An exact match gives 2 and a name that merely contains a word gives 1. The loop goes on
    // after a partial match because a later word may still match exactly.
    for (const char* w : _SUENAN_A_PRODUCTOS) {
        if (m == w) {
            return 2;
        }
        if (m.find(w) != std::string::npos) {
            p = 1;
        }
    }
    return p;
}

std::string texto_de_columna(sqlite3_stmt* st, int i)
{
    // More bytes than four per character allowed is too long whatever it holds: refused unread.
    if (sqlite3_column_bytes(st, i) > 4 * TOPE_CARACTERES_CELDA) {
        negar(DEMASIADO_GRANDE);
    }
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return texto_de(sqlite3_column_double(st, i));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        const int n = sqlite3_column_bytes(st, i);
        std::string bytes(p ? p : "", static_cast<std::size_t>(n));
        std::string t;
        // Bytes that are not valid UTF-8 are read as Latin-1, so an old one-byte database still
        // yields text. A zero-length blob comes as a null pointer, which the line above turns into
        // an empty string.
        return utf8_estricto(bytes, t) ? t : latin1(bytes);
    }
    default: {
        // The pointer is fetched before the length because the text call may convert the value,
        // and the length has to be that of the converted form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        std::string bytes(p ? p : "", static_cast<std::size_t>(n));
        std::string t;
        return utf8_estricto(bytes, t) ? t : latin1(bytes);
    }
    }
}

// Collects the names first and counts the rows afterwards, one query per table. With `contar`
// false the counts are all 0 and mean nothing.
std::vector<std::pair<std::string, std::int64_t>> listar_tablas(Base& b, bool contar = true)
{
    std::vector<std::pair<std::string, std::int64_t>> lista;
    sqlite3_stmt* crudo = nullptr;
    b.nueva_consulta();
    int rc =
        sqlite3_prepare_v2(b.db.get(),
                           "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
                           "'sqlite_%' ORDER BY name",
                           -1, &crudo, nullptr);
    Sentencia st(crudo);
    if (rc != SQLITE_OK) {
        negar(llenar("Esa base no se pudo leer (%s).", {error_de(b.db.get())}));
    }
    std::vector<std::string> nombres;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        nombres.push_back(texto_de_columna(st.get(), 0));
    }
    if (rc != SQLITE_DONE) {
        negar(llenar("Esa base no se pudo leer (%s).", {error_de(b.db.get())}));
    }
    for (const auto& n : nombres) {
        std::int64_t cuenta = 0;
        if (!contar) {
            lista.emplace_back(n, cuenta);
            continue;
        }
        sqlite3_stmt* c = nullptr;
        // Each count gets its own time. A view that cannot be prepared or a count that runs too
        // long leaves 0 beside that name, and the rest of the list survives.
        b.nueva_consulta();
        const std::string sql = "SELECT COUNT(*) FROM " + citado(n);
        if (sqlite3_prepare_v2(b.db.get(), sql.c_str(), -1, &c, nullptr) == SQLITE_OK) {
            Sentencia cs(c);
            if (sqlite3_step(cs.get()) == SQLITE_ROW) {
                cuenta = sqlite3_column_int64(cs.get(), 0);
            }
        } else {
            sqlite3_finalize(c);
        }
        lista.emplace_back(n, cuenta);
    }
    // Names that sound like products come first, then alphabetical order. leer_sqlite relies on
    // this, taking the front entry when no table has the name asked for.
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b2) {
        const int pa = puntaje(a.first);
        const int pb = puntaje(b2.first);
        return pa != pb ? pa > pb : a.first < b2.first;
    });
    return lista;
}

TablaLeida leer_sqlite(const std::string& ruta, const std::string& parte)
{
    // The name is chosen from the database's own list, so `parte` never reaches the SQL unless a
    // table or view has exactly that name. The listing connection closes with this block, before
    // the reading one opens.
    std::string tabla;
    {
        Base b = abrir_base(ruta);
        const auto lista = listar_tablas(b, false); // which one to read needs no counts
        if (lista.empty()) {
            negar("Esa base no tiene ninguna tabla.");
        }
        tabla = lista.front().first;
        for (const auto& [n, c] : lista) {
            if (n == parte) {
                tabla = n;
                break;
            }
        }
    }
    Base b = abrir_base(ruta);
    // It does not return, but its declared type lets callers write `return fallo(...)` and so end
    // their path.
    auto fallo = [&](const std::string& porque) -> TablaLeida {
        negar(llenar("No se pudo leer la tabla «%s» (%s).", {tabla, porque}));
    };
    sqlite3_stmt* crudo = nullptr;
    b.nueva_consulta();
    const std::string sql = "SELECT * FROM " + citado(tabla) + " LIMIT " + std::to_string(TOPE_RENGLONES);
    if (sqlite3_prepare_v2(b.db.get(), sql.c_str(), -1, &crudo, nullptr) != SQLITE_OK) {
        sqlite3_finalize(crudo);
        return fallo(b.plazo->vencido ? std::string("tardó demasiado") : error_de(b.db.get()));
    }
    Sentencia st(crudo);
    TablaLeida t;
    const int columnas = sqlite3_column_count(st.get());
    Medida::columnas(static_cast<std::size_t>(columnas));
    for (int i = 0; i < columnas; ++i) {
        const char* n = sqlite3_column_name(st.get(), i);
        t.encabezados.emplace_back(n ? n : "");
    }
    Medida medida;
    int rc = 0;
    // One deadline, set before the statement was prepared, covers all the steps of this loop
    // together.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        std::vector<std::string> fila;
        fila.reserve(static_cast<std::size_t>(columnas));
        for (int i = 0; i < columnas; ++i) {
            fila.push_back(texto_de_columna(st.get(), i));
            medida.celda(fila.back());
        }
        t.renglones.push_back(std::move(fila));
    }
    // Anything but SQLITE_DONE means the rows are incomplete, so the whole table is refused rather
    // than returned in part.
    if (rc != SQLITE_DONE) {
        return fallo(b.plazo->vencido ? std::string("tardó demasiado") : error_de(b.db.get()));
    }
    return t;
}

// ---- JSON ----

struct DemasiadoHondo
{
};

TablaLeida leer_json(const std::string& ruta)
{
    std::string bytes;
    try {
        bytes = leer_bytes(ruta, TOPE_TEXTO_BYTES);
    } catch (const NoSePuedeLeer& e) {
        // Tells the size refusal from the others by its wording: a change to the "64 MB" sentence
        // in leer_bytes has to be made here too.
        if (std::string(e.what()).find("64 MB") != std::string::npos) {
            throw;
        }
        negar(llenar("Ese JSON no se pudo leer (%s).", {"no se pudo abrir el archivo"}));
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    std::string comprobado;
    // Only the verdict is used; the parser below reads the original bytes.
    if (!utf8_estricto(bytes, comprobado)) {
        negar(llenar("Ese JSON no se pudo leer (%s).", {"el texto no es UTF-8"}));
    }
    ordered_json raiz;
    try {
        // The parser reports its depth at each event, so nesting past the limit stops the parse
        // before the deeper tree is built. The type thrown is not a std::exception, which gives it
        // a handler and a sentence of its own.
        raiz = ordered_json::parse(bytes, [](int profundidad, ordered_json::parse_event_t, ordered_json&) {
            if (profundidad > TOPE_PROFUNDIDAD_JSON) {
                throw DemasiadoHondo{};
            }
            return true;
        });
    } catch (const DemasiadoHondo&) {
        negar("Ese JSON no se pudo leer (tiene más de 512 niveles anidados).");
    } catch (const std::exception& e) {
        negar(llenar("Ese JSON no se pudo leer (%s).", {e.what()}));
    }
    const ordered_json* datos = nullptr;
    if (raiz.is_object()) {
        // Under an object root, the first member that is a list starting with an object is taken,
        // in file order because ordered_json keeps it: {"total": 2, "productos": [{...}]} yields
        // the list in "productos".
        for (const auto& v : raiz) {
            if (v.is_array() && !v.empty() && v.front().is_object()) {
                datos = &v;
                break;
            }
        }
    } else {
        datos = &raiz;
    }
    const char* sin_lista = "Ese JSON no trae una lista de productos.";
    if (!datos || !datos->is_array() || datos->empty()) {
        negar(sin_lista);
    }
    const std::size_t cuantos = std::min<std::size_t>(datos->size(), TOPE_RENGLONES);
    TablaLeida t;
    std::map<std::string, std::size_t> posicion;
    for (std::size_t i = 0; i < cuantos; ++i) {
        const auto& o = (*datos)[i];
        if (!o.is_object()) {
            negar(sin_lista);
        }
        // Headers are the union of all keys in the order they first appear. [{"a":1},{"b":2}]
        // gives headers a and b with the rows "1","" and "","2".
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (posicion.emplace(it.key(), t.encabezados.size()).second) {
                t.encabezados.push_back(it.key());
                Medida::columnas(t.encabezados.size());
            }
        }
    }
    // Each row will be as wide as the header, however few keys its object has, so the product is
    // the real cell count and can be refused before any row is built.
    if (static_cast<std::int64_t>(cuantos) * static_cast<std::int64_t>(t.encabezados.size()) > TOPE_CELDAS) {
        negar(DEMASIADO_GRANDE);
    }
    Medida medida;
    for (std::size_t i = 0; i < cuantos; ++i) {
        const auto& o = (*datos)[i];
        std::vector<std::string> fila(t.encabezados.size());
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The first pass has entered all these keys in `posicion`, so the lookup adds none.
            // Keys an object lacks leave their cell empty.
            fila[posicion[it.key()]] = texto_de(it.value());
        }
        for (const auto& c : fila) {
            medida.celda(c);
        }
        t.renglones.push_back(std::move(fila));
    }
    return t;
}

enum class Tipo { texto, excel, sqlite, json };

// Every reader asks first: the live database, opened by anything but the store's SQLite
// connections, would lose its locks.
void sin_la_base_viva(const std::string& ruta)
{
    if (Database::es_archivo_en_uso(ruta)) {
        negar(Database::FRASE_ARCHIVO_EN_USO);
    }
}

// Goes by the extension alone, in any letter case, and does not look into the file. A name without
// extension is treated as text. Known formats that cannot be read get a sentence saying how to
// convert them, and the rest get the list of accepted extensions.
Tipo tipo_de(const std::string& ruta)
{
    sin_la_base_viva(ruta);
    std::error_code ec;
    if (!fs::is_regular_file(ruta, ec)) {
        negar("No encuentro ese archivo.");
    }
    const std::string ext = minusculas_ascii(fs::path(ruta).extension().string());
    if (ext == ".xlsx") {
        return Tipo::excel;
    }
    if (ext == ".db" || ext == ".sqlite" || ext == ".sqlite3") {
        return Tipo::sqlite;
    }
    if (ext == ".json") {
        return Tipo::json;
    }
    if (ext == ".csv" || ext == ".txt" || ext.empty()) {
        return Tipo::texto;
    }
    if (ext == ".xls") {
        negar("Ese es un Excel viejo (.xls). Ábrelo en Excel y guárdalo como «Libro de Excel (*.xlsx)» o "
              "como CSV.");
    }
    if (ext == ".mdb" || ext == ".accdb") {
        negar("Ese es un archivo de Access. Ábrelo, elige la tabla de productos y expórtala a Excel o CSV.");
    }
    if (ext == ".bak") {
        negar("Ese es un respaldo de SQL Server: hace falta un SQL Server para abrirlo. Pídele a tu "
              "proveedor el "
              "menú en Excel o CSV.");
    }
    std::string aceptadas;
    for (const char* e : EXTENSIONES) {
        aceptadas += (aceptadas.empty() ? "" : ", ") + std::string(e);
    }
    negar(llenar("No sé leer los archivos «%s». Se aceptan: %s.", {ext, aceptadas}));
}

} // namespace

std::string texto_de(double v)
{
    if (!std::isfinite(v)) {
        // NaN is the one value that differs from itself, which is what the first test uses.
        return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
    }
    char buf[400];
    if (v == std::floor(v)) {
        // Whole numbers are written out in full, without exponent or decimals: 45.0 gives "45".
        // The largest double has 309 digits, so the buffer holds them all. Negative zero loses its
        // sign.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
        std::string s(buf, r.ptr);
        return s == "-0" ? "0" : s;
    }
    // Without a format to_chars gives the shortest text that reads back as the same double, so 0.1
    // stays "0.1" with no stray digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string texto_de(const ordered_json& v)
{
    switch (v.type()) {
    case ordered_json::value_t::null:
    case ordered_json::value_t::discarded:
        return {};
    case ordered_json::value_t::boolean:
        return v.get<bool>() ? "True" : "False";
    case ordered_json::value_t::number_integer:
        return std::to_string(v.get<std::int64_t>());
    case ordered_json::value_t::number_unsigned:
        return std::to_string(v.get<std::uint64_t>());
    case ordered_json::value_t::number_float:
        return texto_de(v.get<double>());
    case ordered_json::value_t::string:
        return v.get<std::string>();
    default:
        // Lists and objects inside a cell become compact JSON on one line. Invalid UTF-8 in them
        // is replaced, since the default handler would throw.
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
}

TablaLeida leer(const std::string& ruta, const std::string& parte)
{
    try {
        switch (tipo_de(ruta)) {
        case Tipo::excel:
            return leer_excel(ruta, parte);
        case Tipo::sqlite:
            return leer_sqlite(ruta, parte);
        case Tipo::json:
            return leer_json(ruta);
        case Tipo::texto:
            return leer_texto(ruta);
        }
    } catch (const NoSePuedeLeer&) {
        // Passed on unchanged, so a sentence that is already finished is not wrapped in another
        // one.
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a table that is too large, which tells the user
        // more than the exception's own text.
        negar(DEMASIADO_GRANDE);
    } catch (const std::exception& e) {
        negar(llenar("No se pudo leer el archivo (%s).", {e.what()}));
    }
    negar("No encuentro ese archivo.");
}

std::vector<std::pair<std::string, std::string>> hojas_de_excel(const std::string& ruta)
{
    // Asked here as well, because this function can be called directly, without tipo_de having
    // checked the path.
    sin_la_base_viva(ruta);
    try {
        Zip z = abrir_zip(ruta);
        return hojas(z.get());
    } catch (const NoSePuedeLeer&) {
        throw;
    } catch (const std::exception& e) {
        negar(llenar("Ese Excel no se pudo abrir (%s).", {e.what()}));
    }
}

std::vector<std::pair<std::string, std::int64_t>> tablas_de_sqlite(const std::string& ruta)
{
    sin_la_base_viva(ruta);
    try {
        Base b = abrir_base(ruta);
        return listar_tablas(b);
    } catch (const NoSePuedeLeer&) {
        throw;
    } catch (const std::exception& e) {
        negar(llenar("Esa base no se pudo leer (%s).", {e.what()}));
    }
}

// Lists what the user can choose inside a file, with names that fit leer's `parte`. Sheets carry
// no row count, so theirs is nullopt, not 0. Text and JSON files have nothing to choose and give
// an empty list.
std::vector<std::pair<std::string, std::optional<std::int64_t>>> partes_de(const std::string& ruta)
{
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> partes;
    switch (tipo_de(ruta)) {
    case Tipo::excel:
        for (auto& [n, p] : hojas_de_excel(ruta)) {
            partes.emplace_back(n, std::nullopt);
        }
        break;
    case Tipo::sqlite:
        for (auto& [n, c] : tablas_de_sqlite(ruta)) {
            partes.emplace_back(n, c);
        }
        break;
    default:
        break;
    }
    return partes;
}

} // namespace velmora::lectores_tabla
