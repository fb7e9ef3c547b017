/*
 * Gives the code that writes audit entries one spelling for each action, so a mistyped code fails
 * to compile instead of being stored. The constants are inline, which lets many sources include
 * the header without clashing definitions. Apart from CONFIRMAR_ORDEN, each text equals its
 * constant's name.
 */
#pragma once
// The action codes of the audit log, for the operations that write them.
namespace velmora::accion {

// These are plain character pointers: == between two of them compares addresses, so compare as
// std::string. Changing a text also separates new entries from those already stored under the old
// one.
inline constexpr const char* OPTIMIZAR_BD = "OPTIMIZAR_BD";
inline constexpr const char* BORRAR_HISTORIAL = "BORRAR_HISTORIAL";
inline constexpr const char* ELIMINAR_AUDITORIA_ANTIGUA = "ELIMINAR_AUDITORIA_ANTIGUA";
inline constexpr const char* EDITAR_PERMISOS = "EDITAR_PERMISOS";
inline constexpr const char* EDITAR_EMPLEADO = "EDITAR_EMPLEADO";
inline constexpr const char* ELIMINAR_EMPLEADO = "ELIMINAR_EMPLEADO";
// ELIMINAR_EMPLEADO is a prefix of this text, so a prefix search for the shorter code finds both;
// exact comparison keeps them apart.
inline constexpr const char* ELIMINAR_EMPLEADO_PERMANENTE = "ELIMINAR_EMPLEADO_PERMANENTE";
inline constexpr const char* AGREGAR_AREA = "AGREGAR_AREA";
inline constexpr const char* EDITAR_AREA = "EDITAR_AREA";
inline constexpr const char* GUARDAR_IMAGEN = "GUARDAR_IMAGEN";
inline constexpr const char* QUITAR_IMAGEN = "QUITAR_IMAGEN";
inline constexpr const char* IMPORTAR_MENU = "IMPORTAR_MENU";
inline constexpr const char* EDITAR_PRODUCTO = "EDITAR_PRODUCTO";
inline constexpr const char* ELIMINAR_PRODUCTO = "ELIMINAR_PRODUCTO";
inline constexpr const char* EDITAR_VARIANTE = "EDITAR_VARIANTE";
inline constexpr const char* ELIMINAR_VARIANTE = "ELIMINAR_VARIANTE";
inline constexpr const char* ELIMINAR_CLIENTE = "ELIMINAR_CLIENTE";
inline constexpr const char* ELIMINAR_PROVEEDOR = "ELIMINAR_PROVEEDOR";
inline constexpr const char* AGREGAR_PROMOCION = "AGREGAR_PROMOCION";
inline constexpr const char* ELIMINAR_PROMOCION = "ELIMINAR_PROMOCION";
// Starts with a noun, so grouping codes by a leading verb leaves it out.
inline constexpr const char* FALTANTE_CAJA = "FALTANTE_CAJA";
inline constexpr const char* ELIMINAR_LISTA_COMPRA = "ELIMINAR_LISTA_COMPRA";
inline constexpr const char* AGREGAR_TIPO_MESA = "AGREGAR_TIPO_MESA";
inline constexpr const char* EDITAR_TIPO_MESA = "EDITAR_TIPO_MESA";
inline constexpr const char* AGREGAR_MESA = "AGREGAR_MESA";
inline constexpr const char* EDITAR_MESA = "EDITAR_MESA";
inline constexpr const char* JUNTAR_MESAS = "JUNTAR_MESAS";
inline constexpr const char* SEPARAR_MESAS = "SEPARAR_MESAS";
inline constexpr const char* DESVINCULAR_DISPOSITIVO = "DESVINCULAR_DISPOSITIVO";
inline constexpr const char* AGREGAR_MESERO = "AGREGAR_MESERO";
inline constexpr const char* EDITAR_MESERO = "EDITAR_MESERO";
inline constexpr const char* AGREGAR_RESERVACION = "AGREGAR_RESERVACION";
inline constexpr const char* EDITAR_RESERVACION = "EDITAR_RESERVACION";
inline constexpr const char* CANCELAR_RESERVACION = "CANCELAR_RESERVACION";
inline constexpr const char* SENTAR_RESERVACION = "SENTAR_RESERVACION";
inline constexpr const char* CANCELAR_COMANDA = "CANCELAR_COMANDA";
inline constexpr const char* PEDIR_COBRO = "PEDIR_COBRO";
// A search for the text "CONFIRMAR_ORDEN" does not find these entries, and neither does a filter
// that expects capitals and underscores.
inline constexpr const char* CONFIRMAR_ORDEN = "Confirmar orden"; // the one code in plain words
inline constexpr const char* CANCELAR_LINEA = "CANCELAR_LINEA";
inline constexpr const char* COBRAR_CUENTA = "COBRAR_CUENTA";
inline constexpr const char* DEPURAR_ARCHIVOS = "DEPURAR_ARCHIVOS";

} // namespace velmora::accion
