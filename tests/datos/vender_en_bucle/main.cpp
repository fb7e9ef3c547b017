// Test-only program: records sales in a loop on the file it is given, printing the id of
// each sale once it is committed. The crash-safety test kills it at random moments.
#include "datos/database.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "uso: vender_en_bucle <archivo> <variante_a> <variante_b> [ventas]\n");
        return 2;
    }
    try {
        velmora::Database db(argv[1]);
        const std::int64_t a = std::atoll(argv[2]);
        const std::int64_t b = std::atoll(argv[3]);
        std::vector<velmora::RenglonCarrito> carrito(3);
        carrito[0].nombre = "Taco";
        carrito[0].variante_id = a;
        carrito[0].cantidad = 1;
        carrito[0].precio_unitario = 25.5;
        carrito[1].nombre = "Refresco";
        carrito[1].variante_id = b;
        carrito[1].cantidad = 2;
        carrito[1].precio_unitario = 18.0;
        carrito[2].nombre = "Envío";
        carrito[2].precio_unitario = 30.0;
        // Bounded, so a child the test failed to kill still ends.
        const int ventas = argc > 4 ? std::atoi(argv[4]) : 20000;
        if (ventas <= 0) {
            std::fprintf(stderr, "la cantidad de ventas debe ser un entero positivo\n");
            return 2;
        }
        for (int i = 0; i < ventas; ++i) {
            const auto id =
                db.registrar_venta(carrito, "Efectivo", std::string("Público en general"), std::nullopt);
            std::printf("OK %lld\n", static_cast<long long>(id));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
