// The menu bar plugged into the real main window. Apart from configuracion_qt.cpp so the menu
// and its dialogs can be built and tested without the whole window.
#include "qt_ui/app_qt.h"
#include "qt_ui/configuracion_qt.h"

#include <QMenuBar>

namespace velmora::configuracion_qt {

Ventana ventana_de(VentanaPrincipal& v)
{
    Ventana w;
    w.widget = &v;
    w.barra = v.barra_de_menu();
    w.oscuro = [&v] { return v.oscuro(); };
    w.cambiar_tema = [&v](bool oscuro) { v.cambiar_tema(oscuro); };
    w.repintar = [&v] { v.repintar(); };
    w.tras_configurar = [&v] { v.tras_configurar(); };
    w.aplicar_atajos = [&v] { v.aplicar_atajos(); };
    w.paginas = [&v] { return v.paginas(); };
    w.pagina_en = [&v](int n) { return v.pagina_en(n); };
    w.idents = [&v] { return v.idents(); };
    w.etiqueta_de = [](std::string_view ident) { return VentanaPrincipal::etiqueta_de(ident); };
    w.cerrar_tras_importar = [&v] { v.cerrar_sin_reglas(); };
    w.cerrar = [&v] { v.close(); };
    return w;
}

void armar_menu_de(VentanaPrincipal& v, QMenuBar* barra)
{
    Ventana w = ventana_de(v);
    if (barra) {
        w.barra = barra;
    }
    armar_menu(std::move(w), v.db(), v.es_admin(), v.empleado_getter());
}

} // namespace velmora::configuracion_qt
