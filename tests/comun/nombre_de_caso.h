#pragma once
// Names for the cases of a parameterised suite, so a failure's name says which case failed:
// the case's number, then the text that tells it apart, reduced to what GoogleTest accepts.
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora::pruebas {

// "3_Telefono_55_1234_5678": letters and digits of the text (accents dropped), each other run
// of characters one "_", at most 48 of them ("vacio" when none); the number first keeps every
// name unique.
std::string nombre_de_caso(std::size_t indice, std::string_view texto);
inline std::string nombre_de_caso(std::size_t indice, const QString& texto)
{
    return nombre_de_caso(indice, std::string_view(texto.toStdString()));
}
inline std::string nombre_de_caso(std::size_t indice, const char* texto)
{
    return nombre_de_caso(indice, std::string_view(texto ? texto : ""));
}
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string nombre_de_caso(std::size_t indice, T valor)
{
    if constexpr (std::is_enum_v<T>) {
        return nombre_de_caso(indice, std::to_string(static_cast<long long>(valor)));
    } else {
        return nombre_de_caso(indice, std::to_string(valor));
    }
}
template <class T> std::string nombre_de_caso(std::size_t indice, const std::optional<T>& valor)
{
    return valor ? nombre_de_caso(indice, *valor) : nombre_de_caso(indice, std::string_view("ninguno"));
}

// The generator for a case type with a member that tells the cases apart:
// INSTANTIATE_TEST_SUITE_P(A, B, Values(...), NombrePor<&Caso::nombre>{});
template <auto Campo> struct NombrePor
{
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return nombre_de_caso(info.index, info.param.*Campo);
    }
};

// The generator for a case type whose PrintTo already says the case.
struct NombrePorImpresion
{
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return nombre_de_caso(info.index, std::string_view(::testing::PrintToString(info.param)));
    }
};

// The generator for cases that are themselves a text or a number.
struct NombrePorValor
{
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return nombre_de_caso(info.index, info.param);
    }
};

} // namespace velmora::pruebas
