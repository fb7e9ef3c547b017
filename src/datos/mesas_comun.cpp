#include "datos/mesas_comun.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmora {

bool es_forma_de_mesa(std::string_view forma)
{
    return std::any_of(FORMAS_MESA.begin(), FORMAS_MESA.end(), [&](const char* f) { return forma == f; });
}

namespace mesas_comun {

namespace {

// Code points of a UTF-8 text.
std::u32string puntos_de(std::string_view texto)
{
    const auto ucs4 = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string utf8_de(const std::u32string& puntos)
{
    return QString::fromUcs4(puntos.data(), static_cast<qsizetype>(puntos.size())).toStdString();
}

} // namespace

std::optional<std::string> nombre_de_forma(std::string_view forma)
{
    for (const auto& par : NOMBRE_DE_FORMA) {
        if (forma == par.forma) {
            return std::string(par.nombre);
        }
    }
    return std::nullopt;
}

std::string forma_de_nombre(std::string_view nombre)
{
    for (const auto& par : NOMBRE_DE_FORMA) {
        if (nombre == par.nombre) {
            return par.forma;
        }
    }
    return "redonda";
}

int radio_de(std::int64_t capacidad)
{
    const std::int64_t extra = std::max<std::int64_t>(capacidad, 1) - 1;
    return static_cast<int>(std::min<std::int64_t>(RADIO_MESA + PASO_POR_PERSONA * std::min<std::int64_t>(extra, 100),
                                                   RADIO_MESA_MAXIMO));
}

int radio_de(const Fila& mesa)
{
    const std::int64_t capacidad = mesa.tiene("capacidad") ? mesa.entero("capacidad", 0) : 0;
    return radio_de(capacidad == 0 ? 1 : capacidad);
}

std::int64_t capacidad_de_grupo(const std::vector<std::optional<std::int64_t>>& capacidades)
{
    std::int64_t suma = 0;
    std::int64_t mayor = 0;
    for (const auto& c : capacidades) {
        const std::int64_t v = c.value_or(0);
        suma += v;
        mayor = std::max(mayor, v);
    }
    if (capacidades.size() < 2) {
        return suma;
    }
    return std::max(mayor, suma - LUGARES_QUE_CUESTA_JUNTAR);
}

std::string texto_de_tipo(const Fila& tipo)
{
    const auto etiqueta = nombre_de_forma(tipo.texto("forma"));
    const std::string forma = etiqueta ? QString::fromStdString(*etiqueta).toLower().toStdString() : "redonda";
    return tipo.texto("nombre") + " — " + std::to_string(tipo.entero("capacidad")) + " personas — " + forma;
}

ColoresZona color_de_zona(std::string_view zona)
{
    std::uint64_t suma = 0;
    for (char32_t ch : puntos_de(zona)) {
        suma = (suma + ch) % 100003;
    }
    return COLORES_ZONA[suma % COLORES_ZONA.size()];
}

std::vector<LugarEnZona> _lugares_en_la_zona(std::string_view modo, const Filas& mesas, double izquierda,
                                             double derecha, double arriba, double abajo)
{
    std::vector<LugarEnZona> lugares;
    if (mesas.empty()) {
        return lugares;
    }
    const double ancho = derecha - izquierda;
    const double alto = abajo - arriba;
    const auto n = static_cast<std::int64_t>(mesas.size());
    auto celda = [&](std::int64_t col, std::int64_t fila, std::int64_t cols, std::int64_t filas) {
        const double x = cols > 1 ? izquierda + ancho * (static_cast<double>(col) + 0.5) / static_cast<double>(cols)
                                  : (izquierda + derecha) / 2;
        const double y = filas > 1 ? arriba + alto * (static_cast<double>(fila) + 0.5) / static_cast<double>(filas)
                                   : (arriba + abajo) / 2;
        return std::pair{x, y};
    };
    const bool hileras = modo == "hileras" || (modo == "orilla" && n <= 4);
    for (std::int64_t j = 0; j < n; ++j) {
        std::pair<double, double> p;
        if (hileras) {
            p = celda(j, 0, n, 1);
        } else if (modo == "columnas") {
            p = celda(0, j, 1, n);
        } else if (modo == "orilla") {
            const double perimetro = 2 * (ancho + alto);
            const double d = perimetro * static_cast<double>(j) / static_cast<double>(n);
            if (d <= ancho) {
                p = {izquierda + d, arriba};
            } else if (d <= ancho + alto) {
                p = {derecha, arriba + d - ancho};
            } else if (d <= 2 * ancho + alto) {
                p = {derecha - (d - ancho - alto), abajo};
            } else {
                p = {izquierda, abajo - (d - 2 * ancho - alto)};
            }
        } else {
            const std::int64_t cols = std::max<std::int64_t>(1, std::min<std::int64_t>(3, n));
            const std::int64_t filas = (n + cols - 1) / cols;
            p = celda(j % cols, j / cols, cols, filas);
        }
        lugares.push_back({mesas[static_cast<std::size_t>(j)], p.first, p.second});
    }
    return lugares;
}

std::string _apartada_para(const Fila& reservacion)
{
    const auto puntos = puntos_de(reservacion.tiene("fecha_hora") ? reservacion.texto("fecha_hora") : "");
    const std::u32string hora = puntos.size() > 11 ? puntos.substr(11, 5) : std::u32string();
    return "⏰ " + utf8_de(hora);
}

bool _mandada_a_cobrar(const Fila& comanda)
{
    return comanda.tiene("cobro_pedido_en") && !comanda.texto("cobro_pedido_en").empty();
}

Estado estado_que_gana(bool mandada_a_cobrar, bool ocupada, bool reservada)
{
    if (ocupada && mandada_a_cobrar) {
        return Estado::mandada_a_cobrar;
    }
    if (ocupada) {
        return Estado::ocupada;
    }
    return reservada ? Estado::reservada : Estado::libre;
}

namespace {

std::optional<std::int64_t> capacidad_opt(const Fila& mesa)
{
    auto c = mesa.tiene("capacidad") ? mesa.entero_opt("capacidad") : std::nullopt;
    if (c && *c <= 0) {
        return std::nullopt;
    }
    return c;
}

// Every state but a free one reads the same for a table and for a group.
EstadoDeMesa estado_comun(const Fila* comanda, const Fila* reservacion)
{
    EstadoDeMesa e;
    e.estado =
        estado_que_gana(comanda && _mandada_a_cobrar(*comanda), comanda != nullptr, reservacion != nullptr);
    switch (e.estado) {
    case Estado::mandada_a_cobrar:
    case Estado::ocupada:
        e.relleno = e.estado == Estado::ocupada ? COLOR_OCUPADA : COLOR_MANDADA_A_COBRAR;
        e.color_texto = TEXTO_CLARO;
        e.segunda_linea = "#" + comanda->texto("numero_orden");
        break;
    case Estado::reservada:
        e.relleno = COLOR_RESERVADA;
        e.color_texto = TEXTO_OSCURO;
        e.segunda_linea = _apartada_para(*reservacion);
        break;
    case Estado::libre:
        e.color_texto = TEXTO_CLARO;
        break;
    }
    return e;
}

} // namespace

EstadoDeMesa estado_de_mesa(const Fila& mesa, const Fila* comanda, const Fila* reservacion)
{
    EstadoDeMesa e = estado_comun(comanda, reservacion);
    if (e.estado == Estado::libre) {
        e.relleno = COLOR_LIBRE;
        if (const auto c = capacidad_opt(mesa)) {
            e.segunda_linea = std::to_string(*c) + " pers.";
        }
    }
    return e;
}

EstadoDeMesa estado_de_grupo(const Filas& mesas, const Fila* comanda, const Fila* reservacion)
{
    EstadoDeMesa e = estado_comun(comanda, reservacion);
    if (e.estado == Estado::libre) {
        e.relleno = COLOR_GRUPO;
        std::vector<std::optional<std::int64_t>> capacidades;
        for (const auto& m : mesas) {
            capacidades.push_back(capacidad_opt(m));
        }
        e.segunda_linea = std::to_string(capacidad_de_grupo(capacidades)) + " pers.";
    }
    return e;
}

BloqueDeGrupo bloque_de_grupo(const Filas& mesas_colocadas, double ancho, double alto)
{
    BloqueDeGrupo b{0, 0, 0, 0};
    if (mesas_colocadas.empty()) {
        return b;
    }
    for (const auto& m : mesas_colocadas) {
        const int r = radio_de(m);
        b.cx += m.real("pos_x") * ancho;
        b.cy += m.real("pos_y") * alto;
        b.medio_ancho += r;
        b.medio_alto = std::max<double>(b.medio_alto, r);
    }
    b.cx /= static_cast<double>(mesas_colocadas.size());
    b.cy /= static_cast<double>(mesas_colocadas.size());
    return b;
}

std::vector<Punto> lugares_de_comensales(double cx, double cy, double radio, std::int64_t n)
{
    std::vector<Punto> puntos;
    const double distancia = radio + RADIO_COMENSAL - 2;
    for (std::int64_t i = 0; i < n; ++i) {
        const double angulo = (-90.0 + 360.0 * static_cast<double>(i) / static_cast<double>(n)) * M_PI / 180.0;
        puntos.push_back({cx + distancia * std::cos(angulo), cy + distancia * std::sin(angulo)});
    }
    return puntos;
}

std::vector<double> centros_en_bandeja(const Filas& mesas)
{
    std::vector<double> centros;
    double x = X_INICIAL_BANDEJA;
    for (const auto& m : mesas) {
        const int r = radio_de(m);
        x += r;
        centros.push_back(x);
        x += r + SEPARACION_BANDEJA;
    }
    return centros;
}

double largo_de_bandeja(const Filas& mesas)
{
    double x = X_INICIAL_BANDEJA;
    for (const auto& m : mesas) {
        x += 2 * radio_de(m) + SEPARACION_BANDEJA;
    }
    return x + X_INICIAL_BANDEJA - SEPARACION_BANDEJA;
}

std::vector<RegionDeZona> regiones_de_zonas(const Filas& mesas_colocadas, double ancho, double alto)
{
    std::vector<RegionDeZona> regiones;
    for (const auto& m : mesas_colocadas) {
        const std::string zona = m.texto("zona");
        if (zona.empty()) {
            continue;
        }
        const double r = radio_de(m);
        const double x = m.real("pos_x") * ancho;
        const double y = m.real("pos_y") * alto;
        auto it = std::find_if(regiones.begin(), regiones.end(), [&](const RegionDeZona& z) { return z.zona == zona; });
        if (it == regiones.end()) {
            regiones.push_back({zona, x - r, x + r, y - r, y + r});
        } else {
            it->izquierda = std::min(it->izquierda, x - r);
            it->derecha = std::max(it->derecha, x + r);
            it->arriba = std::min(it->arriba, y - r);
            it->abajo = std::max(it->abajo, y + r);
        }
    }
    for (auto& z : regiones) {
        z.izquierda = std::max(z.izquierda - MARGEN_ZONA, 4.0);
        z.arriba = std::max(z.arriba - MARGEN_ZONA, 4.0);
        z.derecha = std::min(z.derecha + MARGEN_ZONA, ancho - 4);
        z.abajo = std::min(z.abajo + MARGEN_ZONA, alto - 4);
    }
    return regiones;
}

std::vector<PosicionDeMesa> posiciones_pegadas(const Filas& grupo, double ancho_plano)
{
    std::vector<PosicionDeMesa> posiciones;
    if (grupo.empty() || !grupo[0].es_nulo("unida_a") || grupo[0].es_nulo("pos_x") || grupo[0].es_nulo("pos_y")) {
        return posiciones;
    }
    int mayor = 0;
    for (const auto& m : grupo) {
        mayor = std::max(mayor, radio_de(m));
    }
    const double paso = 2.0 * mayor / std::max(ancho_plano, 1.0);
    const double x0 = grupo[0].real("pos_x");
    const double y0 = grupo[0].real("pos_y");
    const double direccion = x0 + paso * static_cast<double>(grupo.size() - 1) <= 1.0 ? 1.0 : -1.0;
    for (std::size_t i = 1; i < grupo.size(); ++i) {
        posiciones.push_back({grupo[i].entero("id"), x0 + paso * static_cast<double>(i) * direccion, y0});
    }
    return posiciones;
}

Filas mesas_que_se_acomodan(const Filas& mesas)
{
    Filas acomodadas;
    for (const auto& m : mesas) {
        if (m.es_nulo("unida_a") && m.entero("activa", 1) != 0) {
            acomodadas.push_back(m);
        }
    }
    return acomodadas;
}

std::vector<std::pair<std::string, Filas>> zonas_para_acomodar(const Filas& acomodadas)
{
    // UTF-8 bytes compare in code-point order.
    std::map<std::string, Filas> por_zona;
    Filas sin_zona;
    for (const auto& m : acomodadas) {
        const std::string zona = m.texto("zona");
        (zona.empty() ? sin_zona : por_zona[zona]).push_back(m);
    }
    std::vector<std::pair<std::string, Filas>> zonas(por_zona.begin(), por_zona.end());
    if (!sin_zona.empty()) {
        zonas.emplace_back(std::string(), std::move(sin_zona));
    }
    return zonas;
}

std::vector<PosicionDeMesa> posiciones_por_zonas(std::string_view modo, const Filas& mesas, double ancho,
                                                 double alto)
{
    std::vector<PosicionDeMesa> posiciones;
    const Filas acomodadas = mesas_que_se_acomodan(mesas);
    if (acomodadas.empty()) {
        return posiciones;
    }
    ancho = std::max(ancho, 1.0);
    alto = std::max(alto, 1.0);
    const auto zonas = zonas_para_acomodar(acomodadas);
    int mayor = 0;
    for (const auto& m : acomodadas) {
        mayor = std::max(mayor, radio_de(m));
    }
    const double minima = 2.0 * (MARGEN_ZONA + mayor) + 16;
    const auto z = static_cast<std::int64_t>(zonas.size());
    std::int64_t columnas = std::max<std::int64_t>(1, std::min<std::int64_t>(z, static_cast<std::int64_t>(ancho / minima)));
    std::int64_t filas = (z + columnas - 1) / columnas;
    const std::int64_t filas_que_caben = std::max<std::int64_t>(1, static_cast<std::int64_t>(alto / minima));
    if (filas > filas_que_caben) {
        filas = filas_que_caben;
        columnas = (z + filas - 1) / filas;
    }
    const double ancho_celda = ancho / static_cast<double>(columnas);
    const double alto_celda = alto / static_cast<double>(filas);
    for (std::int64_t i = 0; i < z; ++i) {
        const auto& tablas = zonas[static_cast<std::size_t>(i)].second;
        int mayor_zona = 0;
        for (const auto& m : tablas) {
            mayor_zona = std::max(mayor_zona, radio_de(m));
        }
        const double e = MARGEN_ZONA + mayor_zona + 4;
        const double celda_izq = static_cast<double>(i % columnas) * ancho_celda;
        const double celda_arr = static_cast<double>(i / columnas) * alto_celda;
        double izq = celda_izq + e;
        double der = celda_izq + ancho_celda - e;
        double arr = celda_arr + e + 14;
        double aba = celda_arr + alto_celda - e;
        if (der <= izq) {
            izq = der = celda_izq + ancho_celda / 2;
        }
        if (aba <= arr) {
            arr = aba = celda_arr + alto_celda / 2;
        }
        for (const auto& lugar : _lugares_en_la_zona(modo, tablas, izq, der, arr, aba)) {
            const double r = radio_de(lugar.mesa);
            const double x = std::clamp(lugar.x, MARGEN_ZONA + r, std::max(ancho - MARGEN_ZONA - r, MARGEN_ZONA + r));
            const double y = std::clamp(lugar.y, MARGEN_ZONA + r, std::max(alto - MARGEN_ZONA - r, MARGEN_ZONA + r));
            posiciones.push_back({lugar.mesa.entero("id"), x / ancho, y / alto});
        }
    }
    return posiciones;
}

std::string _sin_espacios(std::string_view etiqueta)
{
    std::u32string puntos = puntos_de(etiqueta);
    for (char32_t& ch : puntos) {
        if (!QChar::isLetterOrNumber(ch)) {
            ch = U'_';
        }
    }
    const auto inicio = puntos.find_first_not_of(U'_');
    if (inicio == std::u32string::npos) {
        return {};
    }
    const auto fin = puntos.find_last_not_of(U'_');
    return utf8_de(puntos.substr(inicio, fin - inicio + 1).substr(0, 40));
}

} // namespace mesas_comun
} // namespace velmora
