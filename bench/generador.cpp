/*
 * Builds the data the benchmarks run on and reads back statements and the process's own memory
 * figures. The logo and the year's database are made inside function-local statics, so the first
 * call pays for the work and later calls get the same path. Both are written into folders from
 * carpeta_temporal, which a static list keeps alive until the process ends. llenar_menu instead
 * writes through a connection the caller owns and keeps nothing. The sales come from a fixed seed,
 * so repeated runs of one build measure the same rows.
 */
#include "generador.h"

#include "datos/database.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>

#include <unistd.h>

namespace velmora::bench {

std::string carpeta_temporal()
{
    // The lock covers both the push and the read of back(): a push from another thread in between
    // would hand this caller the wrong folder. The path is returned by value, so later growth of
    // the list cannot disturb it.
    static std::mutex m;
    static std::vector<std::unique_ptr<QTemporaryDir>> carpetas;
    std::lock_guard lock(m);
    carpetas.push_back(std::make_unique<QTemporaryDir>());
    return carpetas.back()->path().toStdString();
}

const std::filesystem::path& logo_de_muestra()
{
    static const std::filesystem::path ruta = [] {
        QImage logo(400, 200, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        {
            // The inner block destroys the painter before the image is saved, so all drawing has
            // ended by then.
            QPainter p(&logo);
            p.setBrush(QColor(21, 101, 192));
            p.drawEllipse(20, 20, 360, 160);
        }
        const std::string r = carpeta_temporal() + "/logo.png";
        logo.save(QString::fromStdString(r));
        return std::filesystem::path(r);
    }();
    return ruta;
}

const std::string& base_de_un_anio()
{
    static const std::string ruta = [] {
        std::string r = carpeta_temporal() + "/anio.db";
        Database db(r);
        auto& c = db.conn();
        {
            // One transaction holds about half a million inserts (50 + 200 + 100 000 + 400 000);
            // without it SQLite would commit each of them separately.
            Transaccion tx(c);
            std::mt19937 gen(20260101);
            constexpr int productos = 50;
            constexpr int por_producto = 4;
            {
                SQLite::Statement p(
                    c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, area_id, "
                       "controla_stock) VALUES (?, ?, ?, ?, 1, 1)");
                SQLite::Statement v(
                    c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, precio_venta) "
                       "VALUES (?, ?, ?, 100000, ?)");
                for (int i = 0; i < productos; ++i) {
                    p.bind(1, "Platillo " + std::to_string(i));
                    p.bind(2, i % 2 ? "Comida" : "Bebidas");
                    p.bind(3, 50.0 + i);
                    p.bind(4, 20.0 + i);
                    p.exec();
                    p.reset();
                    // Read before the presentations go in, because each of their inserts replaces
                    // the last row id.
                    const std::int64_t pid = c.getLastInsertRowid();
                    for (int j = 0; j < por_producto; ++j) {
                        v.bind(1, pid);
                        v.bind(2, "Tam " + std::to_string(j));
                        v.bind(3, "C" + std::to_string(i) + "-" + std::to_string(j));
                        // Product 3 with j = 2 sells at 50 + 3 + 10 = 63.
                        v.bind(4, 50.0 + i + 5 * j);
                        v.exec();
                        v.reset();
                    }
                }
            }
            SQLite::Statement venta(
                c, "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, recibido, cambio, "
                   "empleado_usuario) VALUES (?, ?, ?, ?, ?, 0, 'admin')");
            SQLite::Statement linea(
                c, "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, variante_desc, "
                   "cantidad, precio_unitario, costo_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            const QDateTime inicio(QDate(2025, 1, 1), QTime(9, 0));
            // Sales pick presentation ids straight from 1 to 200, which relies on the rows above
            // having been numbered from 1 without gaps.
            std::uniform_int_distribution<int> var(1, productos * por_producto);
            std::uniform_int_distribution<int> cant(1, 3);
            const char* metodos[] = {"Efectivo", "Tarjeta", "Transferencia"};
            for (int s = 0; s < 100000; ++s) {
                // One sale every 315 seconds: the last, s = 99 999, falls about 364.6 days after
                // the first, on the evening of 31 December 2025.
                const QDateTime cuando = inicio.addSecs(static_cast<qint64>(s) * 315);
                double total = 0;
                int ids[4];
                int cants[4];
                // The lines are drawn before the sale is inserted because its row needs the total,
                // while the lines need its id; the arrays carry them across. Quantities 1, 2, 3
                // and 1 give 7 x 60 = 420, with a cost of 168, which matches 7 x 24 in the lines.
                for (int k = 0; k < 4; ++k) {
                    ids[k] = var(gen);
                    cants[k] = cant(gen);
                    total += cants[k] * 60.0;
                }
                venta.bind(1, cuando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
                venta.bind(2, total);
                venta.bind(3, total * 0.4);
                venta.bind(4, metodos[s % 3]);
                venta.bind(5, total);
                venta.exec();
                venta.reset();
                const std::int64_t vid = c.getLastInsertRowid();
                for (int k = 0; k < 4; ++k) {
                    linea.bind(1, vid);
                    linea.bind(2, ids[k]);
                    linea.bind(3, "Platillo");
                    linea.bind(4, "Tam");
                    linea.bind(5, cants[k]);
                    linea.bind(6, 60.0);
                    linea.bind(7, 24.0);
                    linea.bind(8, cants[k] * 60.0);
                    linea.exec();
                    linea.reset();
                }
            }
            // Committing inside the block lets the sale and line statements be finalized at its
            // end, before the connection is closed.
            tx.commit();
        }
        db.close();
        // A hundred megabytes just written would still be going to the disk while the first
        // benchmarks run, and every flush of theirs would wait behind it.
        ::sync();
        return r;
    }();
    return ruta;
}

void llenar_menu(SQLite::Database& c, const Menu& m)
{
    SQLite::Statement p(
        c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, controla_stock) "
           "VALUES (?, ?, ?, 20, ?)");
    SQLite::Statement v(c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, precio_venta) "
                           "VALUES (?, ?, ?, ?, ?)");
    // One buffer serves every text in turn: bind copies the string, so it can be overwritten
    // before exec.
    char texto[64];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(texto, sizeof texto, "Platillo %04d%s", i, m.marca_xqz && i % 20 == 0 ? " xqz" : "");
        p.reset();
        p.bind(1, texto);
        std::snprintf(texto, sizeof texto, "Categoria %02d", i % 37);
        p.bind(2, texto);
        p.bind(3, 50.0 + i % 100);
        // The condition groups as (flag and i % 3) ? 1 : 0. With the flag on, products 0, 3, 6...
        // get 0 and the others 1.
        p.bind(4, m.controla_stock_alterno && i % 3 ? 1 : 0);
        p.exec();
        const auto producto = c.getLastInsertRowid();
        for (int k = 0; k < 20; ++k) {
            v.reset();
            // reset keeps the bound values. Without this, the 80 bound for k = 0 would carry over
            // to k = 1 and 2, which must store a null price.
            v.clearBindings();
            v.bind(1, producto);
            std::snprintf(texto, sizeof texto, "Porcion %02d", k);
            v.bind(2, texto);
            // i * 20 + k runs from 0 to 19 999 without repeats: i = 2, k = 5 gives 45 and the code
            // "750000045".
            std::snprintf(texto, sizeof texto, "75%07d", i * 20 + k);
            v.bind(3, texto);
            v.bind(4, m.stock);
            if (m.precio_propio_cada_tercera && k % 3 == 0) {
                v.bind(5, 80.0);
            }
            v.exec();
        }
    }
}

// Values are appended row after row without clearing the vector, so from an empty start row f,
// column c sits at f * columns + c. The type is chosen per cell, since SQLite columns may mix
// them; text and blobs both arrive as strings.
std::size_t leer_todo(SQLite::Statement& st, std::vector<Valor>& valores)
{
    std::size_t filas = 0;
    while (st.executeStep()) {
        for (int i = 0; i < st.getColumnCount(); ++i) {
            const auto col = st.getColumn(i);
            if (col.isNull()) {
                valores.emplace_back(Nulo{});
            } else if (col.isInteger()) {
                valores.emplace_back(col.getInt64());
            } else if (col.isFloat()) {
                valores.emplace_back(col.getDouble());
            } else {
                valores.emplace_back(col.getString());
            }
        }
        ++filas;
    }
    return filas;
}

long campo_de_estado_kb(std::string_view campo)
{
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea)) {
        if (linea.rfind(campo, 0) == 0) {
            // The field must include its colon: "VmRSS:   2048 kB" leaves "   2048 kB", where stol
            // skips the blanks and stops at the unit. A field whose value is not a number makes it
            // throw.
            return std::stol(linea.substr(campo.size()));
        }
    }
    return 0;
}

long memoria_residente_kb() { return campo_de_estado_kb("VmRSS:"); }

double memoria_residente_mb() { return static_cast<double>(memoria_residente_kb()) / 1024.0; }

} // namespace velmora::bench
