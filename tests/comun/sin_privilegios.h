#pragma once
// Runs a stretch of a test as an ordinary user when the tests run as root, who may write any
// file whatever its permissions: a read-only file or folder is then read-only for the code
// under test too. Outside root it does nothing. Only the effective ids change, so the test
// gets root back at the end of the scope.
#include <gtest/gtest.h>

#include <unistd.h>

namespace velmora::pruebas {

class SinPrivilegios
{
  public:
    SinPrivilegios()
    {
        if (::geteuid() != 0) {
            return;
        }
        // nobody/nogroup on Debian.
        m_cambiado = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        EXPECT_TRUE(m_cambiado) << "could not drop to an ordinary user";
    }
    ~SinPrivilegios()
    {
        if (m_cambiado) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    SinPrivilegios(const SinPrivilegios&) = delete;
    SinPrivilegios& operator=(const SinPrivilegios&) = delete;

  private:
    bool m_cambiado = false;
};

} // namespace velmora::pruebas
