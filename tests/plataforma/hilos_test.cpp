// Detached threads with a stack of a chosen size, as the tablet service starts one per connection.
#include "plataforma/hilos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <pthread.h>

namespace velmora::plataforma {
namespace {

TEST(LanzarDesprendido, CorreEnOtroHiloConLaPilaPedida)
{
    constexpr std::size_t PILA = 1024 * 1024;
    struct Visto
    {
        std::thread::id hilo;
        std::size_t pila = 0;
    };
    // Shared: the detached thread may still be leaving set_value when the test goes on.
    auto visto = std::make_shared<std::promise<Visto>>();
    auto llegada = visto->get_future();
    ASSERT_TRUE(lanzar_desprendido(
        [visto] {
            Visto v;
            v.hilo = std::this_thread::get_id();
            pthread_attr_t atributos;
            if (pthread_getattr_np(pthread_self(), &atributos) == 0) {
                pthread_attr_getstacksize(&atributos, &v.pila);
                pthread_attr_destroy(&atributos);
            }
            visto->set_value(v);
        },
        PILA));
    ASSERT_EQ(llegada.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Visto v = llegada.get();
    EXPECT_NE(v.hilo, std::this_thread::get_id());
    // The C library may round the size up to whole pages, never down nor to its 8 MiB default.
    EXPECT_GE(v.pila, PILA);
    EXPECT_LT(v.pila, 2 * PILA);
}

} // namespace
} // namespace velmora::plataforma
